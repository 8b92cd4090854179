#include "OrderHeaderRules.h"

// TODO: filled in by the next commit.
bool FindCustomer(TDataSet*, const QString&, TVevo& customer) { customer = {}; return false; }
TVevo CurrentCustomer(const TDataSet*) { return {}; }
QString CustomerInfoText(const TVevo&) { return {}; }
bool CustomerCodeRequired(const TMainIni& s) { return s.KotelezoUgyfelkod && s.UseUgyfelKod; }
bool CheckOrderHeaderInput(const TMainIni&, const TOrderHeaderInput&) { return true; }
TMegFej MakeOrderHeader(const TMainIni&, const TOrderHeaderInput&, TDataSet*, const QDateTime&) { return {}; }
TOrderHeaderInput InitialOrderHeaderInput(TOrderSaveMode, const TMainIni&, const TMegFej&) { return {}; }
QString OrderTotalsText(double, double) { return {}; }
