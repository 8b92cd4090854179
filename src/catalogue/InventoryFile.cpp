#include "InventoryFile.h"

// TODO: filled in by the next commit.
QString DecodeInventoryText(const QByteArray&) { return {}; }
QStringList SplitInventoryLines(const QString&) { return {}; }
QStringList SplitLineListFields(const QString&) { return {}; }
QVector<TInventoryLine> ParseInventoryText(const QString&) { return {}; }
bool ReadInventoryFile(const QString&, QVector<TInventoryLine>&, QString*) { return false; }
