#pragma once
// DBF records as JSON text: the values as kelobolt-admin's dumps write them, and the fast writer
// of a whole table as JSON lines (one object per record that is not deleted, fields in table
// order).
//
// Value forms: null for no value (an empty text included), texts as JSON strings (", \ and the
// control characters escaped, \u00xx in lower-case hex), integers in full, other numbers in
// their shortest exact form (std::to_chars, so 1e+20 and -0 as well), a number that is not
// finite as null, true/false, dates as "yyyy-MM-dd", time stamps as "yyyy-MM-ddTHH:mm:ss".
#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QVariant>
#include <QVector>
#include <array>

class TDbf;

// A text as a JSON string, quotes included.
QString JsonString(const QString& s);
// A value as the dumps write it.
QString JsonValue(const QVariant& v);

// Writes the records of an open table as JSON lines straight from the record bytes, the same
// text as JsonString/JsonValue of the decoded values, UTF-8.
class TDbfJsonLines {
public:
    explicit TDbfJsonLines(const TDbf& dbf);
    // One record's line, newline included, appended to out (nothing for no record).
    void AppendRecord(const char* record, QByteArray& out) const;
    // Every row of the table's view in order. False when the device refused a write
    // (error() then says why); what was written before stays written.
    bool WriteAll(QIODevice& device, QString* error = nullptr) const;

private:
    struct TColumn {
        int Field = 0;
        int Offset = 0;
        int Length = 0;
        char Kind = 0;      // 'C' text, 'I' integer, 'N' other number, 'D' date, 'L' logical, 0 other
        QByteArray Prefix;  // {"NAME": or ,"NAME":
    };
    // A text byte decoded with the table's code page, escaped and in UTF-8: up to 6 bytes.
    struct TCharText {
        char Bytes[7] = {};
        quint8 Size = 0;
    };
    char* WriteValue(const TColumn& c, const char* record, char* p, QByteArray& out) const;

    const TDbf& FDbf;
    QVector<TColumn> FColumns;
    std::array<TCharText, 256> FChars{};
    qsizetype FMaxLine = 0;  // the longest line a record can give, values of the fast kinds
};
