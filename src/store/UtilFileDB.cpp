/*
 * Holds a sectioned text database in memory and moves it to and from files and datasets. The text
 * has an [Options] section, [Table] and [Field] declarations, and one [REC] or [REC.table] section
 * per record. Each line is key=value, or key(n)=value where exactly n bytes follow, and all text
 * is in code page 1250. Parse fills DB through AddTable, AddField, AddRecord and AddValue, and
 * SaveToBytes writes DB back in the same form. A record names the first entry of one flat value
 * array, and its values run up to the next record's first entry, so values must be added right
 * after their record.
 */
#include "UtilFileDB.h"

#include "SaveFile.h"
#include "CodePage.h"
#include "FileLookup.h"
#include "Utils.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cstdio>

namespace {
// The code page of every text, key and name in the file.
constexpr int kCodePage = 1250;
// Records and Values grow by this many slots at a time; RecordCount and ValueCount say how many
// slots are in use.
constexpr int kGrowStep = 128;

QByteArray Enc(const QString& s)
{
    return EncodeCodePage(s, kCodePage);
}

QString Dec(const QByteArray& b)
{
    return DecodeCodePage(b, kCodePage);
}

bool IsPrintable(char c)
{
    // Bytes 0x21 through 0x7F count as printable; spaces, line breaks, control bytes and bytes
    // above 0x7F are skipped by ParseLine between lines.
    const uchar u = uchar(c);
    return u >= 0x21 && u <= 0x7F;
}

bool IsAlnum(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Optional sign, digits with an optional "." and an optional exponent; nothing else.
bool ReadDecimal(const QString& text, double& out)
{
    // Characters outside Latin-1 become '?' here and so fail the grammar.
    const QByteArray t = text.toLatin1();
    int i = 0;
    const int n = int(t.size());
    if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
    int digits = 0;
    while (i < n && t[i] >= '0' && t[i] <= '9') ++i, ++digits;
    if (i < n && t[i] == '.') {
        ++i;
        while (i < n && t[i] >= '0' && t[i] <= '9') ++i, ++digits;
    }
    // At least one digit must come before any exponent, so ".", "-" and "e5" all fail.
    if (digits == 0) return false;
    if (i < n && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
        int e = 0;
        while (i < n && t[i] >= '0' && t[i] <= '9') ++i, ++e;
        // An exponent needs its own digits, so "1e" and "1e+" fail.
        if (e == 0) return false;
    }
    if (i != n) return false;
    bool ok = false;
    out = text.toDouble(&ok);
    return ok;
}

QByteArray FloatText(double d)
{
    char buf[64];
    // Eighteen significant digits are more than the 17 a double needs, so the text reads back to
    // the same value.
    std::snprintf(buf, sizeof buf, "%.18g", d);
    QByteArray s(buf);
    // The general format writes the exponent as E followed by its digits ("1E20", "1.5E-7").
    const qsizetype e = s.indexOf('e');
    if (e >= 0) {
        QByteArray mant = s.left(e), exp = s.mid(e + 1);
        const bool neg = exp.startsWith('-');
        if (exp.startsWith('+') || exp.startsWith('-')) exp.remove(0, 1);
        while (exp.size() > 1 && exp.startsWith('0')) exp.remove(0, 1);
        s = mant + "E" + (neg ? "-" : "") + exp;
    }
    return s;
}

// One declaration being read. The keys of a [Table] or [Field] section collect here until the next
// section header, or the end of the data, commits them.
struct TDecl {
    QString Name, SqlTableName, KeyFieldNames, SrcFileName;  // table
    QString Memo, SqlFieldName;                               // field
    qint32 TableIndex = -1;
    TFDBDataType DataType = TFDBDataType::String;
    qint32 Size = 0;
};
}  // namespace

QString FDBDataTypeName(TFDBDataType type)
{
    switch (type) {
    case TFDBDataType::String: return QStringLiteral("String");
    case TFDBDataType::Float: return QStringLiteral("Float");
    case TFDBDataType::Integer: return QStringLiteral("Integer");
    case TFDBDataType::Boolean: return QStringLiteral("Boolean");
    case TFDBDataType::DateTime: return QStringLiteral("DateTime");
    }
    // Reached only for a value outside the enumeration.
    return QStringLiteral("Unknow");
}

TFDBDataType FDBDataTypeFromName(const QString& name)
{
    // Trimmed, with letter case ignored; any unknown name, the empty one included, reads as
    // String.
    const QString n = name.trimmed().toUpper();
    if (n == "FLOAT") return TFDBDataType::Float;
    if (n == "INTEGER") return TFDBDataType::Integer;
    if (n == "BOOLEAN") return TFDBDataType::Boolean;
    if (n == "DATETIME") return TFDBDataType::DateTime;
    return TFDBDataType::String;
}

TFDBDataType FDBDataTypeOfField(TFieldType type)
{
    switch (type) {
    case TFieldType::Integer: return TFDBDataType::Integer;
    case TFieldType::Boolean: return TFDBDataType::Boolean;
    case TFieldType::Float: return TFDBDataType::Float;
    case TFieldType::Date:
    // Date and DateTime both become DateTime, so a date field comes back through FieldTypeOfFDB as
    // DateTime.
    case TFieldType::DateTime: return TFDBDataType::DateTime;
    case TFieldType::String: return TFDBDataType::String;
    }
    return TFDBDataType::String;
}

TFieldType FieldTypeOfFDB(TFDBDataType type)
{
    switch (type) {
    case TFDBDataType::Float: return TFieldType::Float;
    case TFDBDataType::Integer: return TFieldType::Integer;
    case TFDBDataType::Boolean: return TFieldType::Boolean;
    case TFDBDataType::DateTime: return TFieldType::DateTime;
    case TFDBDataType::String: return TFieldType::String;
    }
    return TFieldType::String;
}

QDateTime FDBZeroDateTime()
{
    // The value given for texts that hold no usable date, and the day a bare time of day is placed
    // on.
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0));
}

QDateTime DateTimeFromText(const QString& text)
{
    // A run of digits too long for any date part, or a year the text form cannot hold (four
    // digits), is no usable date: the zero date-time, and the rest of the file still loads.
    constexpr qint64 kTooLarge = 1000000000;
    QVector<qint64> n;
    qint64 cur = -1;
    bool tooLarge = false;
    // The text is cut into runs of digits, and every other character separates them, so "12:30"
    // gives 12 and 30 whatever the separators are.
    for (QChar c : text) {
        if (c >= '0' && c <= '9') {
            cur = (cur < 0 ? 0 : cur) * 10 + (c.unicode() - '0');
            // Runs are clamped at kTooLarge, so the number never overflows and the int casts below
            // stay in range; the flag turns the whole text into the zero date-time.
            if (cur > kTooLarge) {
                tooLarge = true;
                cur = kTooLarge;
            }
        } else if (cur >= 0) {
            n.append(cur);
            cur = -1;
        }
    }
    if (cur >= 0) n.append(cur);
    if (tooLarge) return FDBZeroDateTime();
    auto bad = [&]() -> EFDBConvertError {
        return EFDBConvertError(("'" + text + "' nem érvényes dátum és időpont").toStdString());
    };
    // The count of numbers picks the form. Two numbers are hour and minute, and three are year,
    // month and day. Five, six or seven add hour and minute, then seconds, then milliseconds. Any
    // other count (none, 1, 4, 8 or more) gives the zero date-time without an error.
    switch (n.size()) {
    case 2: {
        // A bare time of day: taken on the zero date.
        const QTime t{int(n[0]), int(n[1])};
        // Numbers that fit a form but make no valid time or date throw EFDBConvertError; "12:75",
        // for example, gives minute 75.
        if (!t.isValid()) throw bad();
        return QDateTime(FDBZeroDateTime().date(), t);
    }
    case 3: case 5: case 6: case 7: {
        if (n[0] > 9999) return FDBZeroDateTime();
        const QDate d{int(n[0]), int(n[1]), int(n[2])};
        const QTime t{n.size() >= 5 ? int(n[3]) : 0, n.size() >= 5 ? int(n[4]) : 0, n.size() >= 6 ? int(n[5]) : 0,
                      n.size() >= 7 ? int(n[6]) : 0};
        if (!d.isValid() || !t.isValid()) throw bad();
        return QDateTime(d, t);
    }
    default: return FDBZeroDateTime();
    }
}

// ---------------------------------------------------------------- declarations

TFDBFile::TFDBFile() = default;

void TFDBFile::Clear()
{
    // Replaces DB with a default one, which drops every table, field, record and value along with
    // Id and HashCode.
    DB = TFDBDataset();
}

int TFDBFile::FindTable(const QString& name) const
{
    // Letter case is ignored and the first match wins.
    for (int i = 0; i < DB.Tables.size(); ++i)
        if (DB.Tables[i].Name.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

int TFDBFile::FindField(const QString& name) const
{
    // Searches the fields of every table, so a name declared in two tables finds the one declared
    // first.
    for (int i = 0; i < DB.Fields.size(); ++i)
        if (DB.Fields[i].Name.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

int TFDBFile::FindTableField(const QString& tableName, const QString& fieldName) const
{
    const int t = FindTable(tableName);
    if (t < 0) return -1;
    for (int i = 0; i < DB.Fields.size(); ++i)
        if (DB.Fields[i].TableIndex == t && DB.Fields[i].Name.compare(fieldName, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

QString TFDBFile::TableNameOf(int index) const
{
    return (index >= 0 && index < DB.Tables.size()) ? DB.Tables[index].Name : QString();
}

int TFDBFile::AddTable(const QString& name, const QString& sqlTableName, const QString& keyFieldNames,
                       const QString& srcFileName)
{
    // Looked up by the name that is kept (its first 64 characters), so that two declarations
    // which differ only beyond that are one table now as they are when the file is read again.
    const QString kept = CutText(name, 64);
    // An existing table keeps its index and has all four values overwritten; a new table goes at
    // the end.
    int i = FindTable(kept);
    if (i < 0) {
        DB.Tables.append(TFDBTableItem());
        i = int(DB.Tables.size()) - 1;
    }
    TFDBTableItem& t = DB.Tables[i];
    t.Name = kept;
    t.SqlTableName = CutText(sqlTableName, 64);
    t.KeyFieldNames = CutText(keyFieldNames, 128);
    t.SrcFileName = CutText(srcFileName, 128);
    return i;
}

int TFDBFile::AddField(const QString& name, TFDBDataType dataType, const QString& memo, qint32 size,
                       const QString& sqlFieldName, qint32 tableIndex)
{
    const QString kept = CutText(name, 64);  // looked up by what is kept, as a table's name
    // Only a field with a table is looked up for update; a field with a table index below zero is
    // always appended, even beside one of the same name.
    int i = tableIndex >= 0 ? FindTableField(TableNameOf(tableIndex), kept) : -1;
    if (i < 0) {
        DB.Fields.append(TFDBFieldItem());
        i = int(DB.Fields.size()) - 1;
    }
    TFDBFieldItem& f = DB.Fields[i];
    f.Name = kept;
    f.TableIndex = tableIndex;
    f.DataType = dataType;
    f.Memo = CutText(memo, 64);
    // Size is kept as given, while the name, memo and SQL field name are cut to 64 characters.
    f.Size = size;
    f.SqlFieldName = CutText(sqlFieldName, 64);
    return i;
}

int TFDBFile::AddTableField(const QString& tableName, const QString& fieldName, const QString& memo, qint32 size,
                            const QString& sqlFieldName, TFDBDataType dataType)
{
    int t = -1;
    // An empty table name gives a field with no table (-1); an unknown table is created with only
    // its name.
    if (!tableName.isEmpty()) {
        t = FindTable(tableName);
        if (t < 0) t = AddTable(tableName);
    }
    return AddField(fieldName, dataType, memo, size, sqlFieldName, t);
}

// ---------------------------------------------------------------- records

void TFDBFile::AddRecord(const QString& tableName)
{
    // Records.size() is the room allocated and RecordCount the records in use; room grows by
    // kGrowStep slots.
    if (DB.RecordCount >= DB.Records.size()) DB.Records.resize(DB.Records.size() + kGrowStep);
    TFDBRecordItem& r = DB.Records[DB.RecordCount];
    // An unknown table name gives table index -1, as an empty one does, and such a record is saved
    // under a plain [REC] header.
    r.TableIndex = tableName.isEmpty() ? -1 : FindTable(tableName);
    // The record's values start at the next free value slot, so every AddValue call until the next
    // AddRecord belongs to this record.
    r.FirstValue = DB.ValueCount;
    ++DB.RecordCount;
}

void TFDBFile::AddValue(const QString& fieldName, const QVariant& value, const QString& tableName)
{
    // With no table name, the value goes to the first field of that name in any table.
    const int f = tableName.isEmpty() ? FindField(fieldName) : FindTableField(tableName, fieldName);
    // A name that resolves to no declared field drops the value silently.
    if (f < 0) return;
    if (DB.ValueCount >= DB.Values.size()) DB.Values.resize(DB.Values.size() + kGrowStep);
    DB.Values[DB.ValueCount] = TFDBDbField{f, value};
    ++DB.ValueCount;
}

QString TFDBFile::RecordTableName(int index) const
{
    if (index < 0 || index >= DB.RecordCount) return {};
    return TableNameOf(DB.Records[index].TableIndex);
}

TListResultField TFDBFile::GetRecordFields(int index) const
{
    TListResultField out;
    if (index < 0 || index >= DB.RecordCount) return out;
    const int first = DB.Records[index].FirstValue;
    // The last record's values end at ValueCount, not at the end of the allocated Values.
    const int end = index + 1 < DB.RecordCount ? DB.Records[index + 1].FirstValue : DB.ValueCount;
    for (int v = first; v < end; ++v) {
        const TFDBDbField& val = DB.Values[v];
        // Value entries that point at no declared field are skipped.
        if (val.FieldIndex < 0 || val.FieldIndex >= DB.Fields.size()) continue;
        const TFDBFieldItem& f = DB.Fields[val.FieldIndex];
        TResultField r;
        r.Name = f.Name;
        r.DataType = f.DataType;
        r.Value = val.Value;
        r.FieldType = FieldTypeOfFDB(f.DataType);
        out.append(r);
    }
    return out;
}

QVariant TFDBFile::GetValue(int index, const QString& fieldName) const
{
    // Answers the first value whose field name matches, with case ignored. It gives an invalid
    // QVariant when the record is out of range or lacks the field.
    for (const TResultField& r : GetRecordFields(index))
        if (r.Name.compare(fieldName, Qt::CaseInsensitive) == 0) return r.Value;
    return {};
}

// ---------------------------------------------------------------- writer

QByteArray TFDBFile::ValueToText(TFDBDataType type, const QVariant& v)
{
    // A null or invalid value becomes empty text, whatever the type.
    if (!v.isValid() || v.isNull()) return {};
    switch (type) {
    case TFDBDataType::String: return Enc(v.toString());
    case TFDBDataType::Float: return FloatText(v.toDouble());
    case TFDBDataType::Integer:
        // A double is rounded to the nearest whole number (2.5 becomes 3) rather than truncated;
        // other values go through toLongLong.
        return QByteArray::number(v.typeId() == QMetaType::Double ? qRound64(v.toDouble()) : v.toLongLong());
    case TFDBDataType::Boolean: return v.toBool() ? "1" : "0";
    case TFDBDataType::DateTime: {
        const QDateTime t = v.typeId() == QMetaType::QDate ? v.toDate().startOfDay() : v.toDateTime();
        if (!t.isValid()) return {};
        // Written to the minute, so seconds and milliseconds are lost; the five numbers read back
        // through DateTimeFromText.
        return t.toString(QStringLiteral("yyyy.MM.dd HH:mm")).toLatin1();
    }
    }
    // Reached only for a type outside the enumeration.
    return Enc(v.toString());
}

QByteArray TFDBFile::SaveToBytes(const QString& fieldFilter, bool include, const QString& separator) const
{
    QByteArray out;
    out.reserve(16384);
    auto put = [&out](const QByteArray& b) {
        // Room grows in whole 16 KB steps. With 16000 bytes held and 1000 to add, 17000 / 16384 =
        // 1, so 32768 bytes are reserved.
        if (out.size() + b.size() > out.capacity()) out.reserve((out.size() + b.size()) / 16384 * 16384 + 16384);
        out.append(b);
    };
    const QByteArray crlf("\r\n");
    // A declaration is one line; a value with a line break in it (only a length-given key of a
    // read file can bring one) is written in the length-given form, so it reads back whole.
    auto decl = [&crlf](const char* key, const QString& value) {
        const QByteArray text = Enc(value);
        if (!text.contains('\r') && !text.contains('\n')) return key + ("=" + text) + crlf;
        return key + ("(" + QByteArray::number(text.size()) + ")=") + text + crlf;
    };
    // Sections follow a fixed order (options, tables, fields, records), each after an empty line.
    // Parse resolves a field's table and a record's table by name when it meets them, so the table
    // must already have been read.
    put(crlf + "[Options]" + crlf + decl("Id", DB.Id) + decl("HashCode", DB.HashCode));
    for (const TFDBTableItem& t : DB.Tables)
        put(crlf + "[Table]" + crlf + decl("NAME", t.Name) + decl("SQLTABLENAME", t.SqlTableName) +
            decl("KEYFIELDNAMES", t.KeyFieldNames) + decl("SRCFILENAME", t.SrcFileName));
    for (const TFDBFieldItem& f : DB.Fields) {
        // The field filter leaves out declarations only; FieldPassesFilter decides how names
        // match.
        if (!FieldPassesFilter(f.Name, fieldFilter, include, separator)) continue;
        put(crlf + "[Field]" + crlf + decl("Table", TableNameOf(f.TableIndex)) + decl("Name", f.Name) +
            "DataType=" + FDBDataTypeName(f.DataType).toLatin1() + crlf + decl("Memo", f.Memo) +
            "Size=" + QByteArray::number(f.Size) + crlf + decl("SqlFieldName", f.SqlFieldName));
    }
    for (int r = 0; r < DB.RecordCount; ++r) {
        const QString table = TableNameOf(DB.Records[r].TableIndex);
        // A record with no table goes under a plain [REC] header.
        put(crlf + (table.isEmpty() ? QByteArray("[REC]") : "[REC." + Enc(table) + "]") + crlf);
        const int end = r + 1 < DB.RecordCount ? DB.Records[r + 1].FirstValue : DB.ValueCount;
        for (int v = DB.Records[r].FirstValue; v < end; ++v) {
            const TFDBDbField& val = DB.Values[v];
            if (val.FieldIndex < 0 || val.FieldIndex >= DB.Fields.size()) continue;
            const TFDBFieldItem& f = DB.Fields[val.FieldIndex];
            const QByteArray text = ValueToText(f.DataType, val.Value);
            QByteArray line = Enc(f.Name);
            // Only text values carry their byte count in the key, so text with line breaks reads
            // back whole. The other types are written as numbers, "1"/"0" or a date-time, none of
            // which holds a line break.
            if (f.DataType == TFDBDataType::String) line += "(" + QByteArray::number(text.size()) + ")";
            put(line + "=" + text + crlf);
        }
    }
    put(Enc(TrailerText));
    return out;
}

bool TFDBFile::SaveToDevice(QIODevice& device, const QString& fieldFilter, bool include, const QString& separator) const
{
    const QByteArray bytes = SaveToBytes(fieldFilter, include, separator);
    // True only when the device took every byte.
    return device.write(bytes) == bytes.size();
}

bool TFDBFile::SaveToFile(const QString& fileName, const QString& fieldFilter, bool include, const QString& separator) const
{
    const QString target = FindFileCI(fileName);
    RemoveSaveLeftovers(target);  // of an earlier save that was cut short
    // QSaveFile writes to a temporary file, so cancelWriting after a failed write leaves any
    // existing file at the target as it was.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly)) return false;
    if (!SaveToDevice(out, fieldFilter, include, separator)) {
        out.cancelWriting();
        return false;
    }
    return CommitSaveFile(out);
}

// ---------------------------------------------------------------- parser

TParseLine TFDBFile::ParseLine(const QByteArray& data, qint32 pos) const
{
    TParseLine l;
    const qint32 n = qint32(data.size());
    qint32 p = pos;
    while (p < n && !IsPrintable(data[p])) ++p;
    if (p >= n) return l;
    const char c = data[p];
    if (c == '[') {
        // The header runs to the first non-printable byte, and only its letters, digits and dots
        // are kept. After upper-casing, "[REC.Orders]" becomes REC.ORDERS. A header that runs to
        // the end of the data keeps nothing.
        qint32 e = p;
        while (e < n && IsPrintable(data[e])) ++e;
        QByteArray token;
        if (e < n) {
            for (qint32 i = p; i < e; ++i)
                if (IsAlnum(data[i]) || data[i] == '.') token += data[i];
        }
        const QString name = QString::fromLatin1(token).trimmed().toUpper();
        l.Kind = TParseKind::Section;
        l.Key = token;
        l.Data = name;
        // Parsing continues right after the header.
        l.Next = e;
        if (name == "OPTIONS") l.Section = TFDBSection::Options;
        else if (name == "TABLE") l.Section = TFDBSection::Table;
        else if (name == "FIELD") l.Section = TFDBSection::Field;
        else if (name.startsWith("REC.")) l.Section = TFDBSection::Record, l.SectionName = name.mid(4);
        else if (name == "REC") l.Section = TFDBSection::Record;
        else l.Section = TFDBSection::Unknown, l.SectionName = name;
        return l;
    }
    // A key line must start with a letter or digit.
    if (!IsAlnum(c)) return l;
    // The key runs to the first '=' after its start.
    const qint32 eq = qint32(data.indexOf('=', p));
    if (eq < 0) return l;
    QByteArray key = data.mid(p, eq - p).trimmed().toUpper();
    // Delphi-style positions: 0 = absent.
    const qsizetype lp = key.indexOf('(') + 1, rp = key.indexOf(')') + 1;
    bool haveLen = false;
    qint64 len = 0;
    if (lp < rp) {
        const QByteArray lenText = key.mid(lp, rp - lp - 1).trimmed();
        key = lp > 0 ? key.left(lp - 1) : QByteArray();
        bool ok = false;
        len = lenText.toLongLong(&ok);
        // When the length text is no number, the key still loses its bracketed part and the value
        // runs to the line end.
        haveLen = ok && !lenText.isEmpty();
    }
    const qint32 vs = eq + 1;
    qint32 ve;
    if (haveLen) {
        // A given length takes exactly that many bytes, line breaks included, cut at the end of
        // the data; a negative length takes none.
        ve = qint32(qMin<qint64>(n, vs + qMax<qint64>(0, len)));
    } else {
        ve = vs;
        while (ve < n && data[ve] != '\r' && data[ve] != '\n') ++ve;
    }
    l.Kind = TParseKind::Key;
    l.Key = key;
    l.Value = data.mid(vs, ve - vs);
    l.Next = ve;
    return l;
}

QVariant TFDBFile::ValueFromText(const QString& key, const QByteArray& text) const
{
    const int f = FindField(key);
    // The type comes from the first field of that name in any table, not from the record's table;
    // an undeclared key reads as text.
    const TFDBDataType type = f >= 0 ? DB.Fields[f].DataType : TFDBDataType::String;
    switch (type) {
    case TFDBDataType::String: return Dec(text);
    case TFDBDataType::Float:
    case TFDBDataType::Integer: {
        if (text.isEmpty()) return {};
        QString t = QString::fromLatin1(text);
        // A comma is read as the decimal point, so "1,5" gives 1.5; Integer fields also come back
        // as double.
        t.replace(',', '.');
        double d = 0;
        // Text that fails ReadDecimal becomes null rather than an error.
        if (!ReadDecimal(t.trimmed(), d)) return {};
        return d;
    }
    case TFDBDataType::Boolean: {
        if (text.isEmpty()) return {};
        const QByteArray t = text.trimmed().toUpper();
        // Only "1" and "TRUE" (trimmed, any case) are true; any other non-empty text is false.
        return t == "1" || t == "TRUE";
    }
    case TFDBDataType::DateTime:
        if (text.isEmpty()) return {};
        // May throw EFDBConvertError, which passes out through Parse and LoadFromBytes.
        return DateTimeFromText(Dec(text));
    }
    return {};
}

void TFDBFile::Parse()
{
    // Parsing starts from an empty database, so loading replaces whatever was held.
    Clear();
    TFDBSection section = TFDBSection::Unknown;
    QString recordTable;
    TDecl decl;
    // A name counts as blank when what is kept of it (its first 64 characters) is blank: a
    // declaration kept with a blank name would be dropped when the saved file is read again.
    auto finish = [&]() {
        const bool blank = CutText(decl.Name, 64).trimmed().isEmpty();
        // A declaration in any other section, or one with a blank name, is dropped.
        if (section == TFDBSection::Table && !blank)
            AddTable(decl.Name, decl.SqlTableName, decl.KeyFieldNames, decl.SrcFileName);
        else if (section == TFDBSection::Field && !blank)
            AddField(decl.Name, decl.DataType, decl.Memo, decl.Size, decl.SqlFieldName, decl.TableIndex);
    };
    qint32 pos = 0;
    for (;;) {
        const TParseLine l = ParseLine(Data, pos);
        if (l.Kind == TParseKind::Section) {
            // A new header first commits the declaration that the previous section collected.
            finish();
            section = l.Section;
            decl = TDecl();
            // The record is created at its header, so a header with no values still gives a
            // record. Its table is matched only among tables whose sections are already finished.
            if (section == TFDBSection::Record) {
                const int t = FindTable(l.SectionName);
                recordTable = t >= 0 ? DB.Tables[t].Name : QString();
                AddRecord(recordTable);
            }
        } else if (l.Kind == TParseKind::Key) {
            // Keys are field names, written in the file's code page like their declarations.
            const QString key = Dec(l.Key);
            switch (section) {
            case TFDBSection::Options:
                // ParseLine upper-cases keys, so these comparisons match whatever case the file
                // uses.
                if (key == "ID") DB.Id = CutText(Dec(l.Value), 128);
                else if (key == "HASHCODE") DB.HashCode = CutText(Dec(l.Value), 128);
                break;
            case TFDBSection::Table:
                if (key == "NAME") decl.Name = Dec(l.Value);
                else if (key == "SQLTABLENAME") decl.SqlTableName = Dec(l.Value);
                else if (key == "KEYFIELDNAMES") decl.KeyFieldNames = Dec(l.Value);
                else if (key == "SRCFILENAME") decl.SrcFileName = Dec(l.Value);
                break;
            case TFDBSection::Field:
                if (key == "NAME") decl.Name = Dec(l.Value);
                else if (key == "MEMO") decl.Memo = Dec(l.Value);
                else if (key == "SQLFIELDNAME") decl.SqlFieldName = Dec(l.Value);
                else if (key == "TABLE") decl.TableIndex = FindTable(Dec(l.Value));
                else if (key == "DATATYPE") decl.DataType = FDBDataTypeFromName(Dec(l.Value));
                else if (key == "SIZE") decl.Size = StrToIntSafe(QString::fromLatin1(l.Value));
                break;
            // Each value is converted by its field's declared type and added to the record that
            // this section's header created.
            case TFDBSection::Record: AddValue(key, ValueFromText(key, l.Value), recordTable); break;
            case TFDBSection::Unknown: break;
            }
        }
        if (l.Next < 0) break;
        pos = l.Next;
    }
    // The last section has no header after it, so its declaration is committed here.
    finish();
}

void TFDBFile::LoadFromBytes(const QByteArray& bytes)
{
    // The bytes are kept in Data, which Parse reads.
    Data = bytes;
    Parse();
}

bool TFDBFile::LoadFromFile(const QString& fileName)
{
    const QString path = FindFileCI(fileName);
    // Answers false when the path FindFileCI gives is no regular file, cannot be opened, or fails
    // to read. Content that reads is parsed and gives true, though a bad date in it can still
    // throw.
    if (!QFileInfo(path).isFile()) return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) return false;
    LoadFromBytes(bytes);
    return true;
}

// ---------------------------------------------------------------- datasets

bool TFDBFile::FieldPassesFilter(const QString& name, const QString& filter, bool include, const QString& separator)
{
    QString f = filter.trimmed();
    // A blank filter lets every name through, whether include or exclude is asked.
    if (f.isEmpty()) return true;
    // The filter gets a trailing separator and the name is looked up with one too. With "A;B" and
    // ";", the text "A;B;" contains "B;", so B is found. The filter is upper-cased; the name is
    // used as given.
    f = f.toUpper() + separator;
    const bool found = f.contains(name + separator);
    return include ? found : !found;
}

void TFDBFile::CopyRecordToDataSet(TDataSet& dataSet, int index) const
{
    for (const TResultField& r : GetRecordFields(index)) {
        const int f = dataSet.FieldIndex(r.Name);
        // Fields are matched by name; read-only fields and names the dataset lacks are left out.
        if (f >= 0 && !dataSet.Fields()[f].ReadOnly) dataSet.SetValue(f, r.Value);
    }
}

int TFDBFile::AppendRecordsToDataSet(TDataSet& dataSet, const QString& fieldFilter, const QString& separator,
                                     const QString& tableName) const
{
    // An empty table name takes the records of every table.
    const int t = tableName.isEmpty() ? -1 : FindTable(tableName);
    int posted = 0;
    for (int r = 0; r < DB.RecordCount; ++r) {
        if (t >= 0 && DB.Records[r].TableIndex != t) continue;
        dataSet.Append();
        int assigned = 0;
        for (const TResultField& v : GetRecordFields(r)) {
            const int f = dataSet.FieldIndex(v.Name);
            // Here the filter always works as an include list.
            if (f < 0 || !FieldPassesFilter(v.Name, fieldFilter, true, separator)) continue;
            dataSet.SetValue(f, v.Value);
            ++assigned;
        }
        // A record that set no field is cancelled, so it adds no empty row; the count answered is
        // of posted rows only.
        if (assigned > 0) {
            dataSet.Post();
            ++posted;
        } else {
            dataSet.Cancel();
        }
    }
    return posted;
}

int TFDBFile::LoadFromDataSet(TDataSet& dataSet, const QString& tableName, bool clearFirst, bool include,
                              const QString& separator, const QString& fieldFilter)
{
    // Without clearFirst, the dataset's table, fields and rows are added to what is already held.
    if (clearFirst) Clear();
    // Id becomes the table name and HashCode is emptied in either case.
    DB.Id = CutText(tableName, 128);
    DB.HashCode.clear();
    if (!tableName.isEmpty()) AddTable(tableName);
    const int t = FindTable(tableName);
    QVector<int> taken;
    for (int f = 0; f < dataSet.FieldCount(); ++f) {
        const TFieldDef& d = dataSet.Fields()[f];
        if (!FieldPassesFilter(d.Name, fieldFilter, include, separator)) continue;
        // Only text fields keep their size; all other fields are declared with size 0.
        AddField(d.Name, FDBDataTypeOfField(d.Type), {}, d.Type == TFieldType::String ? d.Size : 0, {}, t);
        taken.append(f);
    }
    // Controls are detached while rows are read by position through ValueAt, which does not move
    // the cursor.
    TDisableControls off(&dataSet);
    const int rows = dataSet.RecordCount();
    for (int r = 0; r < rows; ++r) {
        AddRecord(tableName);
        // Values are added by field name without a table, so each goes to the first declared field
        // of that name.
        for (int f : taken) AddValue(dataSet.Fields()[f].Name, dataSet.ValueAt(r, f));
    }
    // Answers the number of rows read, whether or not fields were filtered.
    return rows;
}
