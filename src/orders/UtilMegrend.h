#pragma once
// Order documents: the three places a document <BIZSORSZAM>.mgr lives in.
#include <QString>

// Data/Tetel/<number>.mgr: the document of every current order.
QString OrderDocumentPath(const QString& number);
// Data/Tetel/Arhiv/<number>.mgr: documents of archived orders.
QString ArchivedOrderDocumentPath(const QString& number);
// Ftp/Send/<number>.mgr: copies waiting to be uploaded.
QString OutgoingOrderDocumentPath(const QString& number);
