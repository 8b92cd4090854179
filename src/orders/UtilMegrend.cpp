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
