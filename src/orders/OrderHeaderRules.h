#pragma once
// The order header as the header editor's OK fills it, for the editor window and the
// order-import command alike: the customer looked up in the customer table (vevo.dbf, VKOD),
// the shop code and the default agent from the settings, the issue date and time.
#include "Dataset.h"
#include "MainIni.h"
#include "UtilMegfej.h"

#include <QDateTime>
#include <QString>

// A customer row of vevo.dbf.
struct TVevo {
    QString VKOD, VNEV, VIRS, VVAR, VUTC;
};

// Makes the customer table's row with VKOD exactly code (letter case counts) its current row and
// reads it; false (current row unchanged, customer emptied) when the code is empty or no listed
// row has it. A null or closed table finds nothing.
bool FindCustomer(TDataSet* customers, const QString& code, TVevo& customer);
// The current row of the customer table.
TVevo CurrentCustomer(const TDataSet* customers);
// The three lines shown under the customer's name: VNEV, CR LF, VIRS + " " + VVAR, CR LF, VUTC.
QString CustomerInfoText(const TVevo& customer);

// What the user typed or chose in the header editor.
struct TOrderHeaderInput {
    QString UgyfelKod;       // customer code field
    QString UgynokKod;       // agent code field (used only when the settings show it)
    QDateTime SzallHat;      // deadline; invalid = none
    QString Megj1, Megj2;
    double Netto = 0, Brutto = 0;  // totals of all items of the order
};

// Whether OK must refuse an empty customer code. The code is mandatory only when the setting
// asks for it and the customer field is shown (UseUgyfelKod): a hidden field could never be
// filled, so the check is then skipped.
bool CustomerCodeRequired(const TMainIni& settings);
// "Kötelező mező" / "Kötelező az ügyfélkód kitöltése!" when required and empty (shown through
// ShowMsg); true when the header may be stored.
bool CheckOrderHeaderInput(const TMainIni& settings, const TOrderHeaderInput& input);

// The header as OK stores it. UGYFELKOD := the code (empty when UseUgyfelKod is off, and so are
// the name and address); UGYFELNEV, IRSZAM, VAROS, UTCA from the customer with that VKOD (empty
// when none); BOLTKOD := DefBoltKod; UGYNOKKOD := the agent field when UseUgynokKod is on, else
// DefUgynokKod; KELT := now's date (00:00); IDO := now as "hh:nn"; SZALLHAT, MEGJ1, MEGJ2,
// NETTO, BRUTTO from the input; SRCKOD, SRCNEV empty. The customer table's current row moves to
// the customer found.
TMegFej MakeOrderHeader(const TMainIni& settings, const TOrderHeaderInput& input, TDataSet* customers,
                        const QDateTime& now);

// The editor's start values by mode: New: only the agent := DefUgynokKod; Modify: from the
// order's header (deadline, agent, customer, remarks); SaveAsNew: everything empty.
TOrderHeaderInput InitialOrderHeaderInput(TOrderSaveMode mode, const TMainIni& settings, const TMegFej& current);

// "Nettó: " + net + "  Bruttó:" + gross, in the system's number format with two decimals.
QString OrderTotalsText(double netto, double brutto);
