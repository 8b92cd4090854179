#include "UtilMegrend.h"

#include "Paths.h"

namespace {
QString DocumentName(const QString& number)
{
    return number + QStringLiteral(".mgr");
}
}

QString OrderDocumentPath(const QString& number)
{
    return GetTetelDir() + DocumentName(number);
}

QString ArchivedOrderDocumentPath(const QString& number)
{
    return GetTetelArhivDir() + DocumentName(number);
}

QString OutgoingOrderDocumentPath(const QString& number)
{
    return GetSendDir() + DocumentName(number);
}

// TODO: filled in by the next commit.
void CollectOrderedItems(TListRendeltTetel&, TDataSet&) {}
int FindOrderedItem(const TListRendeltTetel&, const QString&) { return -1; }
void GroupItemsByCompany(TListCegTermek&, const TListRendeltTetel&) {}
void BuildOrderDocument(TFDBFile&, const TSorszam&, const TMegFej&, const TListRendeltTetel&) {}
TOrderWriteStatus WriteOrderDocument(TOrderSaveMode, const QString&, const TMegFej&, TSorszam& result,
                                     const TListRendeltTetel&, const TOrderStore&, bool*)
{
    result = {};
    return TOrderWriteStatus::NoNumber;
}
int WriteOrders(TOrderSaveMode, const QString&, const TMegFej&, const TListCegTermek&, const TOrderStore&,
                TListOrderWriteResult*)
{
    return 0;
}
