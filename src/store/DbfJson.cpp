/*
 * Writes a DBF table's view rows as JSON Lines, one object per row with the field names as keys.
 * JsonString and JsonValue are the general converters from QString and QVariant to JSON text.
 * TDbfJsonLines works out per-byte and per-column data once in its constructor: the escaped UTF-8
 * text of every byte in the table's code page, a key prefix and value kind for each column, and a
 * bound on the length of one line. AppendRecord reserves that bound and fills it field by field
 * through WriteValue. WriteAll collects lines and hands them to the device in chunks of about one
 * MiB.
 */
#include "DbfJson.h"

#include "CodePage.h"
#include "UtilDBF.h"

#include <QFileDevice>
#include <charconv>
#include <cmath>
#include <cstring>

// Wraps the text in double quotes and escapes quote, backslash and control characters, so a tab
// becomes \t.
QString JsonString(const QString& s)
{
    QString out;
    out.reserve(s.size() + 2);
    out += '"';
    for (QChar c : s) {
        switch (c.unicode()) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c.unicode() < 0x20) out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QChar('0'));
            else out += c;
        }
    }
    out += '"';
    return out;
}

namespace {
// to_chars gives the shortest text that reads back as the same double, with a '.' separator
// whatever the locale. NaN and infinities have no JSON form, so they become null.
QString JsonNumber(double d)
{
    if (!std::isfinite(d)) return QStringLiteral("null");
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, d);
    return QString::fromLatin1(buf, r.ptr - buf);
}

// Room for a value the fast kinds do not cover (a time stamp, a FoxPro double or currency, a
// date outside the four-digit years): more when one needs it.
constexpr qsizetype kOtherValueRoom = 64;
// A number written by to_chars: a double needs at most 24 characters, a 64-bit integer 20.
constexpr qsizetype kNumberRoom = 32;
// The bytes handed to the device at a time.
constexpr qsizetype kChunk = qsizetype(1) << 20;

// Writes no terminator. The caller has already reserved the room.
char* WriteNull(char* p)
{
    std::memcpy(p, "null", 4);
    return p + 4;
}

// Fills the digits from right to left with zero padding, so month 3 at width 2 gives "03". Digits
// beyond the width are dropped.
char* WriteDigits(char* p, int value, int width)
{
    for (int i = width - 1; i >= 0; --i, value /= 10) p[i] = char('0' + value % 10);
    return p + width;
}
}  // namespace

QString JsonValue(const QVariant& v)
{
    if (!v.isValid() || v.isNull()) return QStringLiteral("null");
    switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::LongLong:
    case QMetaType::Int: return QString::number(v.toLongLong());
    case QMetaType::Double: return JsonNumber(v.toDouble());
    case QMetaType::QDate: return JsonString(v.toDate().toString(QStringLiteral("yyyy-MM-dd")));
    case QMetaType::QDateTime: return JsonString(v.toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
    default: {
        const QString s = v.toString();
        // An empty text becomes null, the same as the fast text path does for a blank field.
        return s.isEmpty() ? QStringLiteral("null") : JsonString(s);
    }
    }
}

// ---------------------------------------------------------------- TDbfJsonLines

TDbfJsonLines::TDbfJsonLines(const TDbf& dbf) : FDbf(dbf)
{
    // Each byte of a text decoded once: the character of the table's code page, escaped as
    // JsonString escapes it, in UTF-8.
    char bytes[256];
    // All 256 byte values are decoded in one call so that each byte maps to its character in the
    // table's code page.
    for (int b = 0; b < 256; ++b) bytes[b] = char(b);
    const TCodePage* page = TCodePage::Get(dbf.CodePage());
    const QString decoded = page ? page->Decode(bytes, 256) : QString::fromLatin1(bytes, 256);
    for (int b = 0; b < 256; ++b) {
        const QString quoted = JsonString(QString(decoded.at(b)));
        // Strips the quotes that JsonString added and keeps only the escaped body.
        const QByteArray utf8 = quoted.mid(1, quoted.size() - 2).toUtf8();
        TCharText& t = FChars[size_t(b)];
        t.Size = quint8(qMin<qsizetype>(utf8.size(), sizeof t.Bytes));
        std::memcpy(t.Bytes, utf8.constData(), t.Size);
    }

    const QVector<TDbfFieldInfo>& infos = dbf.DbfFields();
    // FMaxLine is an upper bound on the bytes of one line, so AppendRecord can write without
    // bounds checks.
    FMaxLine = 2;  // "}\n"
    for (int f = 0; f < infos.size(); ++f) {
        const TDbfFieldInfo& info = infos[f];
        TColumn c;
        c.Field = f;
        c.Offset = info.Offset;
        c.Length = info.Length;
        // The first column opens the object and later ones add a comma; a field NAME gives
        // {"NAME": for the first column.
        c.Prefix = (f ? QByteArray(",") : QByteArray("{")) + JsonString(info.Name).toUtf8() + ':';
        qsizetype room = kOtherValueRoom;
        if (!info.Memo) {
            switch (info.Type) {
            case 'C':
                c.Kind = 'C';
                // Each byte can take a full slot, plus two quotes. The minimum of 4 leaves room
                // for "null".
                room = qMax<qsizetype>(4, 2 + qsizetype(info.Length) * qsizetype(sizeof TCharText::Bytes));
                break;
            case 'N':
            case 'F':
                // N and F fields whose field type is Integer take the integer path; the rest are
                // written as doubles.
                c.Kind = info.FieldType == TFieldType::Integer ? 'I' : 'N';
                room = kNumberRoom;
                break;
            case 'I': c.Kind = 'I'; room = kNumberRoom; break;
            case 'D': c.Kind = 'D'; break;
            case 'L': c.Kind = 'L'; break;
            default: break;
            }
        }
        FMaxLine += c.Prefix.size() + room;
        FColumns.append(c);
    }
    // An object with no fields still needs its opening brace.
    if (FColumns.isEmpty()) FMaxLine += 1;  // "{"
}

// Writes one field's value at p and returns the position after it. Only the generic path can
// outgrow the reserved room, and it grows out itself.
char* TDbfJsonLines::WriteValue(const TColumn& c, const char* record, char* p, QByteArray& out) const
{
    switch (c.Kind) {
    case 'C': {
        // Trailing blanks and NULs are padding; an empty text is no value.
        const uchar* s = reinterpret_cast<const uchar*>(record + c.Offset);
        int n = c.Length;
        while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\0')) --n;
        if (n == 0) return WriteNull(p);
        *p++ = '"';
        for (int i = 0; i < n; ++i) {
            const TCharText& t = FChars[s[i]];
            // Copying all seven bytes is cheaper than a copy of the exact length; the room
            // reserved for a text holds seven per byte.
            std::memcpy(p, t.Bytes, sizeof t.Bytes);
            // Advancing by the real length lets the next character overwrite the surplus bytes of
            // the slot.
            p += t.Size;
        }
        *p++ = '"';
        return p;
    }
    case 'I': {
        const QVariant v = FDbf.DecodeField(record, c.Field);
        if (!v.isValid()) return WriteNull(p);
        // The output is limited to kNumberRoom characters, the room the constructor reserved for
        // this column.
        return std::to_chars(p, p + kNumberRoom, v.toLongLong()).ptr;
    }
    case 'N': {
        const QVariant v = FDbf.DecodeField(record, c.Field);
        if (!v.isValid()) return WriteNull(p);
        const double d = v.toDouble();
        if (!std::isfinite(d)) return WriteNull(p);
        return std::to_chars(p, p + kNumberRoom, d).ptr;
    }
    case 'L': {
        const QVariant v = FDbf.DecodeField(record, c.Field);
        if (!v.isValid()) return WriteNull(p);
        if (v.toBool()) {
            std::memcpy(p, "true", 4);
            return p + 4;
        }
        std::memcpy(p, "false", 5);
        return p + 5;
    }
    case 'D': {
        const QVariant v = FDbf.DecodeField(record, c.Field);
        if (!v.isValid()) return WriteNull(p);
        const QDate d = v.toDate();
        // Only years 1000 to 9999 fit the fixed "yyyy-MM-dd" form. Other dates fall through to
        // JsonValue.
        if (d.isValid() && d.year() >= 1000 && d.year() <= 9999) {
            *p++ = '"';
            p = WriteDigits(p, d.year(), 4);
            *p++ = '-';
            p = WriteDigits(p, d.month(), 2);
            *p++ = '-';
            p = WriteDigits(p, d.day(), 2);
            *p++ = '"';
            return p;
        }
        break;
    }
    default: break;
    }
    // The generic path covers every kind not handled above, and dates outside the four-digit
    // years.
    const QByteArray text = JsonValue(FDbf.DecodeField(record, c.Field)).toUtf8();
    if (text.size() > kOtherValueRoom) {
        // The room kept for the fields after this one must stay: grow by the whole value.
        const qsizetype at = p - out.data();
        // resize may reallocate the buffer, so p is rebuilt from its offset.
        out.resize(out.size() + text.size());
        p = out.data() + at;
    }
    std::memcpy(p, text.constData(), size_t(text.size()));
    return p + text.size();
}

void TDbfJsonLines::AppendRecord(const char* record, QByteArray& out) const
{
    if (!record) return;
    const qsizetype start = out.size();
    // One extra slot is reserved because the text loop copies a whole slot even for the last byte
    // of the line.
    out.resize(start + FMaxLine + qsizetype(sizeof TCharText::Bytes));
    char* p = out.data() + start;
    if (FColumns.isEmpty()) *p++ = '{';
    for (const TColumn& c : FColumns) {
        std::memcpy(p, c.Prefix.constData(), size_t(c.Prefix.size()));
        p = WriteValue(c, record, p + c.Prefix.size(), out);
    }
    *p++ = '}';
    *p++ = '\n';
    // Trims the buffer to the bytes actually written.
    out.resize(p - out.constData());
}

// Walks the view rows in order through StoredRowAt, so the filter and sort of the dataset both
// apply. Returns false with the device's error text when a write fails.
bool TDbfJsonLines::WriteAll(QIODevice& device, QString* error) const
{
    QByteArray buf;
    // Reserving one line beyond the chunk size lets the line that crosses the threshold be
    // appended without a reallocation.
    buf.reserve(kChunk + FMaxLine + 64);
    auto flush = [&]() {
        if (buf.isEmpty()) return true;
        if (device.write(buf) != buf.size()) {
            if (error) *error = device.errorString();
            return false;
        }
        buf.resize(0);
        return true;
    };
    const int rows = FDbf.RecordCount();
    for (int r = 0; r < rows; ++r) {
        const char* record = FDbf.RecordData(FDbf.StoredRowAt(r));
        if (!record) continue;
        AppendRecord(record, buf);
        // Hands the buffer over once it reaches kChunk bytes (2^20) and stops on the first failed
        // write.
        if (buf.size() >= kChunk && !flush()) return false;
    }
    if (!flush()) return false;
    // For a file, flushing here brings Qt's buffered write errors to light before success is
    // reported.
    if (auto* file = qobject_cast<QFileDevice*>(&device); file && !file->flush()) {
        if (error) *error = file->errorString();
        return false;
    }
    return true;
}
