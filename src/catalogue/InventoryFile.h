#pragma once
// Inventory files (.ltr) of hand-held terminals: one record per line, fields separated by ";",
// field 2 the barcode and field 5 the quantity in pieces.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

// The text of an inventory file: UTF-8 when the bytes are valid UTF-8 (a byte-order mark is
// dropped), otherwise code page 1250.
QString DecodeInventoryText(const QByteArray& bytes);
// Lines ending in CR LF, LF or CR (each one line end); a last line without an end counts, an
// empty text has no lines.
QStringList SplitInventoryLines(const QString& text);
// Fields of a line split at every ";" (no quoting). The text after the last ";" is a field only
// when it is not empty; empty fields before it count. "a;b;" -> 2 fields, "a;;b" -> 3.
QStringList SplitLineListFields(const QString& line);

struct TInventoryLine {
    int LineNo = 0;    // 1-based line of the file
    QString Barcode;   // field 2, as written
    qint64 Quantity = 0;  // field 5 as a whole number of pieces; 0 when it is not one
    bool Negative = false;  // field 5 was a negative whole number (Quantity is then 0)
    bool TooLarge = false;  // field 5 was above MaxOrderQuantity (Quantity is then 0)
};

// The largest quantity an item can hold (the product table's RENDMENNY column).
constexpr qint64 MaxOrderQuantity = 999999999;

// The usable lines (exactly five fields), in file order; other lines are left out.
QVector<TInventoryLine> ParseInventoryText(const QString& text);

// Reads a file whole; false with a Hungarian reason when it does not exist or cannot be read.
bool ReadInventoryFile(const QString& fileName, QVector<TInventoryLine>& lines, QString* error = nullptr);
