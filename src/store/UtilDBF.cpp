/*
 * Reads and writes dBase tables. TDbf::Open takes a whole-file flock, reads the header, the field
 * descriptors and every record into one TDbfRecordBlock in memory, and builds a byte-to-UTF-16
 * table for the code page; field values are then decoded from those bytes on demand. Edits and
 * deletions go back to the file one record at a time under fcntl byte-range locks shared with
 * other programs. Appends take the whole lock range, pick up rows others appended, write the
 * record with the end marker and only then the count. Create, restructure, pack and TDbfWriter
 * instead build a header with BuildHeader and replace the whole file through QSaveFile, and
 * CopyDbfToMemory bulk-loads a table into a memory dataset.
 */
#include "UtilDBF.h"

#include "SaveFile.h"
#include "CodePage.h"
#include "DebugLog.h"
#include "FileLookup.h"
#include "RawFieldCache.h"

#include <QDate>
#include <QtEndian>
#include <QFileInfo>
#include <QSaveFile>
#include <charconv>
#include <cmath>
#include <cstring>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#include <QElapsedTimer>
#include <QThread>
#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif
#include <cstdlib>
#include <new>

namespace {

// One language-driver byte (header byte 29) paired with a code page. Both lookups below scan
// kLangDrivers in order and return the first match, so reading accepts every byte listed for a
// code page, while writing always uses that code page's earliest entry.
struct TLangDriver {
    int Byte;
    int CodePage;
};
// The usual dBase / FoxPro language drivers; the first entry of a code page is the one we write.
const TLangDriver kLangDrivers[] = {
    {0xC8, 1250}, {0x64, 852},  {0x03, 1252}, {0x01, 437},  {0x02, 850},  {0xC9, 1251}, {0xCA, 1254},
    {0xCB, 1253}, {0xCC, 1257}, {0x26, 866},  {0x65, 866},  {0x57, 1252}, {0x58, 1252}, {0x59, 1252},
    {0x1F, 852},  {0x22, 852},  {0x23, 852},  {0x40, 852},  {0x87, 852},  {0x09, 437},  {0x0B, 437},
    {0x0D, 437},  {0x0F, 437},  {0x11, 437},  {0x15, 437},  {0x18, 437},  {0x19, 437},  {0x1B, 437},
    {0x0A, 850},  {0x0E, 850},  {0x10, 850},  {0x12, 850},  {0x14, 850},  {0x16, 850},  {0x1A, 850},
    {0x1D, 850},  {0x25, 850},  {0x37, 850},  {0x08, 865},  {0x17, 865},  {0x66, 865},  {0x1C, 863},
    {0x6C, 863},  {0x24, 860},  {0x67, 861},  {0x6A, 737},  {0x6B, 857},  {0x88, 857},  {0x7D, 1255},
    {0x7E, 1256}, {0x50, 874},  {0x7C, 874},
};

// Any exception from the debug log is swallowed, so a log line written during a repair or a
// restructure can never make that table operation fail.
void LogQuietly(const QString& line)
{
    try {
        WriteDebugLog(line);
    } catch (...) {
    }
}

// Upper bound on the record block that Open reads into memory (2 GiB). A header whose count times
// record length is larger fails as a corrupt table before any allocation is tried.
constexpr qint64 kMaxRecordBytes = qint64(2) * 1024 * 1024 * 1024;

// True when each of the len bytes is a space or a NUL, and also for len 0; the date path of
// CopyDbfToMemory uses it so that a blank date stays null without reaching ParseDate.
bool IsBlank(const char* p, int len)
{
    for (int i = 0; i < len; ++i)
        if (p[i] != ' ' && p[i] != '\0') return false;
    return true;
}

// Trims blanks (and NULs) on both sides of a numeric or date field.
void TrimRange(const char*& b, const char*& e)
{
    while (b < e && (*b == ' ' || *b == '\0')) ++b;
    while (e > b && (e[-1] == ' ' || e[-1] == '\0')) --e;
}

// Blanks (spaces and NULs) at the start or the end of a field, eight spaces at a time first:
// numbers stand right-aligned in wide fields, texts left-aligned.
const char* SkipBlanks(const char* b, const char* e)
{
    // Eight ASCII spaces in one word. Only a run of real spaces takes the fast loop; a word
    // holding a NUL stops it, and the byte loop below then handles the NULs. memcpy keeps the
    // 8-byte read free of alignment demands.
    constexpr quint64 kSpaces = 0x2020202020202020ull;
    while (e - b >= 8) {
        quint64 w;
        std::memcpy(&w, b, 8);
        if (w != kSpaces) break;
        b += 8;
    }
    while (b < e && (*b == ' ' || *b == '\0')) ++b;
    return b;
}

// Length of the field without its trailing spaces and NULs, checking the last eight bytes at a
// time. "ABC" in a 20-byte field: bytes 12..19 are spaces, n = 12; bytes 4..11 are spaces, n = 4;
// the byte loop then drops p[3], giving 3.
int TrimmedLength(const char* p, int n)
{
    constexpr quint64 kSpaces = 0x2020202020202020ull;
    while (n >= 8) {
        quint64 w;
        std::memcpy(&w, p + n - 8, 8);
        if (w != kSpaces) break;
        n -= 8;
    }
    while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == '\0')) --n;
    return n;
}

// The common form of a numeric field, blanks around "-123.45": up to 15 digits, read exactly as
// an integer over a power of ten (one correctly rounded division, the same double as a full
// parse). Answers false for anything else, which then goes through the full parse.
bool ParseSimpleDecimal(const char* b, const char* e, double& out)
{
    // frac can never exceed 15, because digits, which includes frac, is refused above 15, so the
    // index always stays inside the table.
    static const double kPow10[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    b = SkipBlanks(b, e);
    bool neg = false;
    if (b < e && (*b == '-' || *b == '+')) neg = *b++ == '-';
    quint64 m = 0;  // unsigned: a long run of digits wraps harmlessly before it is refused
    const char* start = b;
    for (; b < e; ++b) {
        const unsigned d = unsigned(uchar(*b)) - '0';
        if (d > 9) break;
        m = m * 10 + d;
    }
    // The integer part is refused beyond 15 digits before any fraction is read, so m stays below
    // 10^15 and converts to double exactly.
    int digits = int(b - start), frac = 0;
    if (digits > 15) return false;
    // Both a dot and a comma are taken as the decimal separator.
    if (b < e && (*b == '.' || *b == ',')) {
        const char* f = ++b;
        for (; b < e; ++b) {
            const unsigned d = unsigned(uchar(*b)) - '0';
            if (d > 9) break;
            m = m * 10 + d;
        }
        frac = int(b - f);
        digits += frac;
        if (digits > 15) return false;
    }
    b = SkipBlanks(b, e);
    // Leftover text (an exponent, a second sign, letters) or no digits at all, as in a bare "-" or
    // ".", sends the field to the full parse in ParseDouble.
    if (b != e || digits == 0) return false;
    // " -123.45 ": m = 12345 and frac = 2, so out = 12345 / 100 = 123.45, then the sign makes it
    // -123.45.
    out = double(m) / kPow10[frac];
    if (neg) out = -out;
    return true;
}

// Forms the fast path refuses are trimmed and copied into a 64-byte buffer with commas turned into
// dots, and a leading '+' is dropped because from_chars rejects it. A trimmed text of 64 bytes or
// more is refused, and the whole text must be consumed.
bool ParseDouble(const char* b, const char* e, double& out)
{
    if (ParseSimpleDecimal(b, e, out)) return true;
    TrimRange(b, e);
    if (b == e) return false;
    char buf[64];
    const qsizetype n = e - b;
    if (n >= qsizetype(sizeof buf)) return false;
    for (qsizetype i = 0; i < n; ++i) buf[i] = b[i] == ',' ? '.' : b[i];
    const char* s = buf;
    if (*s == '+') ++s;
    const auto r = std::from_chars(s, buf + n, out);
    // from_chars also takes "nan", "inf" and "infinity": garbage in a numeric field, read as null.
    return r.ec == std::errc() && r.ptr == buf + n && std::isfinite(out);
}

// Three stages, cheapest first: plain digits in one pass, then from_chars for longer integers,
// then ParseDouble with rounding, which takes "12.6" to 13. Values beyond ±9.2e18 are refused
// rather than wrapped.
bool ParseInteger(const char* b, const char* e, qint64& out)
{
    {
        // Blanks around plain digits with an optional sign: the usual content, in one pass.
        const char* p = b;
        p = SkipBlanks(p, e);
        const bool neg = p < e && *p == '-';
        if (p < e && (*p == '-' || *p == '+')) ++p;
        qint64 v = 0;
        int n = 0;
        while (p < e && *p >= '0' && *p <= '9' && n < 18) v = v * 10 + (*p++ - '0'), ++n;
        p = SkipBlanks(p, e);
        if (p == e && n > 0) {
            out = neg ? -v : v;
            return true;
        }
    }
    TrimRange(b, e);
    if (b == e) return false;
    const char* s = b;
    if (*s == '+') ++s;
    const auto r = std::from_chars(s, e, out);
    if (r.ec == std::errc() && r.ptr == e) return true;
    double d = 0;
    if (!ParseDouble(b, e, d) || d > 9.2e18 || d < -9.2e18) return false;
    out = qRound64(d);
    return true;
}

// yyyymmdd; false for blanks and for anything that is not a real date.
bool ParseDate(const char* p, qint64& julian)
{
    // Reads exactly eight bytes from p with no length of its own, so callers must hold eight
    // bytes; DecodeField checks f.Length >= 8 first. Any blank or non-digit fails, and QDate then
    // refuses impossible dates such as month 13.
    int v[3] = {0, 0, 0};
    const int widths[3] = {4, 2, 2};
    int pos = 0;
    for (int k = 0; k < 3; ++k) {
        for (int i = 0; i < widths[k]; ++i, ++pos) {
            const char c = p[pos];
            if (c < '0' || c > '9') return false;
            v[k] = v[k] * 10 + (c - '0');
        }
    }
    const QDate d(v[0], v[1], v[2]);
    if (!d.isValid()) return false;
    julian = d.toJulianDay();
    return true;
}

// The binary fields are little-endian in the file. memcpy reads them at any alignment, and
// qFromLittleEndian swaps the bytes only on big-endian hosts.
qint32 ReadI32(const char* p)
{
    quint32 v;
    std::memcpy(&v, p, 4);
    return qint32(qFromLittleEndian(v));
}

qint64 ReadI64(const char* p)
{
    quint64 v;
    std::memcpy(&v, p, 8);
    return qint64(qFromLittleEndian(v));
}

// The 64 bits are taken as an IEEE double just as they stand, with no conversion of their value.
double ReadDouble(const char* p)
{
    const qint64 bits = ReadI64(p);
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

void WriteI32(char* p, qint32 v)
{
    const quint32 le = qToLittleEndian(quint32(v));
    std::memcpy(p, &le, 4);
}

void WriteI64(char* p, qint64 v)
{
    const quint64 le = qToLittleEndian(quint64(v));
    std::memcpy(p, &le, 8);
}

// Error text naming the field, the value that was refused and the field's length.
QString FieldTooWide(const TDbfFieldInfo& f, const QString& text)
{
    return QStringLiteral("A(z) %1 mező értéke (%2) nem fér el a %3 karakteres mezőben.").arg(f.Name, text).arg(f.Length);
}

// Writes one value into its place in a record buffer. Null: blanks (binary types: zeros).
void EncodeField(char* dst, const TDbfFieldInfo& f, const QVariant& v, const TCodePage* cp)
{
    // Memo fields are never written, so the bytes already in the buffer (the old record, or the
    // blanks of a new one) stay.
    if (f.Memo) return;
    const bool null = !v.isValid() || v.isNull();
    switch (f.Type) {
    // Text is blank-padded and encoded through the code page; encoded bytes beyond the field
    // length are cut off without an error.
    case 'C': {
        std::memset(dst, ' ', size_t(f.Length));
        if (null) return;
        const QByteArray b = cp->Encode(v.toString());
        std::memcpy(dst, b.constData(), size_t(qMin<qsizetype>(b.size(), f.Length)));
        return;
    }
    case 'N':
    case 'F': {
        std::memset(dst, ' ', size_t(f.Length));
        if (null) return;
        bool ok = false;
        // Strings are trimmed and a comma becomes a dot before conversion, so "3,5" is read as
        // 3.5; other variant types convert through QVariant.
        double d = v.typeId() == QMetaType::QString ? v.toString().trimmed().replace(',', '.').toDouble(&ok) : v.toDouble(&ok);
        if (!ok || !std::isfinite(d)) {
            // A blank string counts as null and leaves the field blank; any other value that is
            // not a finite number throws.
            if (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty()) return;
            throw EDataSetError(QStringLiteral("\"%1\" nem szám (%2 mező).").arg(v.toString(), f.Name));
        }
        // A whole number beyond 64 bits (a wide N field) is formatted as it stands, never
        // squeezed into an integer.
        QByteArray text = f.Decimals > 0 || std::fabs(d) >= 9.2e18 ? QByteArray::number(d, 'f', f.Decimals)
                                                                   : QByteArray::number(qRound64(d));
        // With no decimals the value is rounded (12.5 gives "13", -0.4 gives "-0", written as
        // "0"); with Decimals 2, 3.14159 gives "3.14". The text is then right-aligned: "13" in a
        // 5-byte field lands at offsets 3 and 4.
        if (text == "-0") text = "0";
        // A value too long for the field throws rather than being cut, since a cut number would
        // read back as a different number.
        if (text.size() > f.Length) throw EDataSetError(FieldTooWide(f, QString::fromLatin1(text)));
        std::memcpy(dst + (f.Length - text.size()), text.constData(), size_t(text.size()));
        return;
    }
    case 'D': {
        std::memset(dst, ' ', 8);
        if (null) return;
        const QDate d = v.typeId() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate();
        // An invalid date or a year outside 1..9999 leaves the field blank without an error.
        if (!d.isValid() || d.year() < 1 || d.year() > 9999) return;
        const QByteArray t = d.toString(QStringLiteral("yyyyMMdd")).toLatin1();
        std::memcpy(dst, t.constData(), 8);
        return;
    }
    // Logical fields store 'T' or 'F', and a space for null.
    case 'L':
        *dst = null ? ' ' : (v.toBool() ? 'T' : 'F');
        return;
    case 'I':
        // The value is narrowed to 32 bits, and null is written as 0, so a stored null reads back
        // as zero.
        WriteI32(dst, null ? 0 : qint32(v.toLongLong()));
        return;
    case 'B': {
        const double d = null ? 0.0 : v.toDouble();
        qint64 bits;
        std::memcpy(&bits, &d, 8);
        WriteI64(dst, bits);
        return;
    }
    case 'Y':
        // Currency is stored scaled by 10,000 and rounded: 1.23456 becomes 12346.
        WriteI64(dst, null ? 0 : qRound64(v.toDouble() * 10000.0));
        return;
    case 'T': {
        if (null) {
            std::memset(dst, 0, 8);
            return;
        }
        // A date becomes the start of its day. The Julian day and the milliseconds since midnight
        // are stored as two 32-bit values; null is all zeros, which DecodeField reads back as null
        // because the day is not positive.
        const QDateTime t = v.typeId() == QMetaType::QDate ? v.toDate().startOfDay() : v.toDateTime();
        WriteI32(dst, qint32(t.date().toJulianDay()));
        WriteI32(dst + 4, t.time().msecsSinceStartOfDay());
        return;
    }
    // Types without a case leave the bytes in the buffer as they are.
    default:
        return;
    }
}

// Field descriptors of a field list for writing. False (with a reason) for lists we cannot write.
bool InfosOfList(const TListDBFField& list, QVector<TDbfFieldInfo>& infos, QString& why)
{
    // Names are cut to 10 characters and upper-cased, and only ASCII names pass, because for any
    // other character the Latin-1 and UTF-8 forms differ. Duplicates are checked after the cut, so
    // two long names sharing their first ten characters are refused.
    infos.clear();
    int offset = 1;
    for (const TDBFField& f : list) {
        TDbfFieldInfo i;
        i.Name = f.FieldName.left(10).toUpper();
        if (i.Name.isEmpty() || i.Name.toLatin1() != i.Name.toUtf8()) {
            why = QStringLiteral("érvénytelen mezőnév: %1").arg(f.FieldName);
            return false;
        }
        for (const TDbfFieldInfo& o : infos)
            if (o.Name == i.Name) {
                why = QStringLiteral("kétszer szereplő mezőnév: %1").arg(i.Name);
                return false;
            }
        i.FieldType = f.FieldType;
        switch (f.FieldType) {
        // Each type case fixes the dBase type; Date, DateTime and Boolean ignore the list's size
        // and use fixed lengths.
        case TFieldType::String: i.Type = 'C'; i.Length = f.Size; break;
        case TFieldType::Boolean: i.Type = 'L'; i.Length = 1; break;
        case TFieldType::Date: i.Type = 'D'; i.Length = 8; break;
        case TFieldType::DateTime: i.Type = 'T'; i.Length = 8; break;
        case TFieldType::Float: i.Type = 'N'; i.Length = f.Size; i.Decimals = f.Precision; break;
        case TFieldType::Integer: i.Type = 'N'; i.Length = f.Size; break;
        }
        // Lengths must be 1..254, and the decimals must be fewer than the length: N(5,2) passes,
        // N(2,2) is refused.
        if (i.Length < 1 || i.Length > 254 || i.Decimals < 0 || (i.Decimals > 0 && i.Decimals >= i.Length)) {
            why = QStringLiteral("érvénytelen mezőméret: %1").arg(i.Name);
            return false;
        }
        // The same rule Open applies when reading, so the type kept here matches what the table
        // will report later: a Float with no decimals and length 18 or less comes back as Integer.
        if (i.Type == 'N') i.FieldType = (i.Decimals > 0 || i.Length > 18) ? TFieldType::Float : TFieldType::Integer;
        // Offsets start at 1 because byte 0 of each record is the deletion flag.
        i.Offset = offset;
        offset += i.Length;
        infos.append(i);
    }
    if (infos.isEmpty()) {
        why = QStringLiteral("nincs mező");
        return false;
    }
    return true;
}

// The deletion-flag byte plus every field length: C(10) and N(5,2) give 1 + 10 + 5 = 16.
int RecordLengthOf(const QVector<TDbfFieldInfo>& infos)
{
    int n = 1;
    for (const TDbfFieldInfo& i : infos) n += i.Length;
    return n;
}

// Header bytes 1..3: years since 1900 clamped to 0..255, then month, then day. The caller's buffer
// needs at least four bytes.
void PutHeaderDate(char* h)
{
    const QDate today = QDate::currentDate();
    h[1] = char(qBound(0, today.year() - 1900, 255));
    h[2] = char(today.month());
    h[3] = char(today.day());
}

// A 32-byte prefix, 32 bytes per field and one terminator byte: three fields give 32 + 96 + 1 =
// 129. The header and record lengths are stored as 16-bit little-endian values, the record count
// as 32 bits.
QByteArray BuildHeader(const QVector<TDbfFieldInfo>& infos, int codePage, qint64 records)
{
    const int headerLen = 32 + 32 * int(infos.size()) + 1;
    QByteArray h(headerLen, '\0');
    h[0] = 0x03;
    PutHeaderDate(h.data());
    WriteI32(h.data() + 4, qint32(records));
    h[8] = char(headerLen & 0xFF);
    h[9] = char(headerLen >> 8);
    const int recLen = RecordLengthOf(infos);
    h[10] = char(recLen & 0xFF);
    h[11] = char(recLen >> 8);
    // A code page with no entry in kLangDrivers writes 0 here.
    h[29] = char(LanguageDriverOfCodePage(codePage));
    for (int k = 0; k < infos.size(); ++k) {
        char* d = h.data() + 32 + 32 * k;
        const QByteArray name = infos[k].Name.toLatin1();
        // The array starts zeroed, so names shorter than ten bytes end up NUL-padded.
        std::memcpy(d, name.constData(), size_t(qMin<qsizetype>(name.size(), 10)));
        d[11] = infos[k].Type;
        d[16] = char(infos[k].Length);
        d[17] = char(infos[k].Decimals);
    }
    h[headerLen - 1] = 0x0D;
    return h;
}

// Writes up to three parts into one QSaveFile, so the old file keeps its name until the commit;
// any short write cancels, and the old file stays as it was.
bool WriteWhole(const QString& fileName, const QByteArray& a, const QByteArray& b = {}, const QByteArray& c = {})
{
    QSaveFile out(fileName);
    if (!out.open(QIODevice::WriteOnly)) return false;
    if (out.write(a) != a.size() || out.write(b) != b.size() || out.write(c) != c.size()) {
        out.cancelWriting();
        return false;
    }
    return CommitSaveFile(out);
}

// Zero, negative and unknown code pages fall back to 1250.
int EffectiveCodePage(int codePage)
{
    return (codePage > 0 && TCodePage::Get(codePage)) ? codePage : 1250;
}

}  // namespace

// Returns 0 for a byte missing from the table; Open then falls back to 1250.
int CodePageOfLanguageDriver(int ld)
{
    for (const TLangDriver& d : kLangDrivers)
        if (d.Byte == ld) return d.CodePage;
    return 0;
}

// Returns 0 for a code page missing from the table; BuildHeader writes that 0 as it is.
int LanguageDriverOfCodePage(int cp)
{
    for (const TLangDriver& d : kLangDrivers)
        if (d.CodePage == cp) return d.Byte;
    return 0;
}

// ---------------------------------------------------------------- TDbfRecordBlock

namespace {
// 2 MiB; Reserve switches to an aligned anonymous mapping for capacities of at least two of these.
constexpr qint64 kHugePage = qint64(2) * 1024 * 1024;
}

// Frees the block the way it was obtained, munmap for a mapping and free otherwise (free of a null
// pointer does nothing), so FMapped must always describe the current block.
void TDbfRecordBlock::Clear()
{
#ifdef Q_OS_LINUX
    if (FMapped && FData) munmap(FData, size_t(FCapacity));
#endif
    if (!FMapped) std::free(FData);
    FData = nullptr;
    FSize = FCapacity = 0;
    FMapped = false;
}

void TDbfRecordBlock::Reserve(qint64 capacity)
{
    // Reserve only ever grows; a smaller or equal request keeps the block as it is.
    if (capacity <= FCapacity) return;
#ifdef Q_OS_LINUX
    if (capacity >= 2 * kHugePage) {
        // Aligned to a huge page: map one more than needed and give back the ends.
        const qint64 len = (capacity + kHugePage - 1) / kHugePage * kHugePage;
        // Maps one huge page beyond the rounded length, so an aligned start with len bytes after
        // it always fits. Capacity 5 MiB: len is 6 MiB, 8 MiB are mapped, and the unaligned head
        // and tail are given back below.
        void* raw = mmap(nullptr, size_t(len + kHugePage), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw == MAP_FAILED) throw std::bad_alloc();
        char* base = static_cast<char*>(raw);
        char* aligned = reinterpret_cast<char*>((quintptr(base) + quintptr(kHugePage - 1)) & ~quintptr(kHugePage - 1));
        if (aligned > base) munmap(base, size_t(aligned - base));
        // The tail beyond aligned + len is unmapped as well, leaving exactly len bytes mapped.
        if (base + len + kHugePage > aligned + len) munmap(aligned + len, size_t(base + len + kHugePage - (aligned + len)));
        // Only a hint to the kernel; its result is not checked, and the block works without huge
        // pages too.
        madvise(aligned, size_t(len), MADV_HUGEPAGE);
        // The old contents are copied before Clear, because Clear frees the old block according to
        // the old FMapped flag.
        if (FSize > 0) std::memcpy(aligned, FData, size_t(FSize));
        const qint64 size = FSize;
        Clear();
        FData = aligned;
        FSize = size;
        FCapacity = len;
        FMapped = true;
        return;
    }
#endif
    if (FMapped) {
        // Never shrinks from a mapping to malloc: Reserve only grows.
        return;
    }
    // realloc keeps the contents; on failure the old block stays valid and bad_alloc is thrown.
    char* grown = static_cast<char*>(std::realloc(FData, size_t(capacity)));
    if (!grown) throw std::bad_alloc();
    FData = grown;
    FCapacity = capacity;
}

// Discards the current contents first. Zero bytes give an empty block and true, negative counts
// false. The loop repeats because QIODevice::read may return fewer bytes than asked, and a short
// total clears the block and answers false.
bool TDbfRecordBlock::ReadFrom(QIODevice& device, qint64 bytes)
{
    Clear();
    if (bytes <= 0) return bytes == 0;
    Reserve(bytes);
    qint64 got = 0;
    while (got < bytes) {
        const qint64 n = device.read(FData + got, bytes - got);
        if (n <= 0) break;
        got += n;
    }
    if (got != bytes) {
        Clear();
        return false;
    }
    FSize = bytes;
    return true;
}

void TDbfRecordBlock::Append(const char* bytes, qint64 n)
{
    // Grows by at least half of the capacity plus 4096 bytes, so repeated appends do not
    // reallocate each time; on Linux a growth past 4 MiB moves the block into a mapping.
    if (FSize + n > FCapacity) Reserve(qMax(FSize + n, FCapacity + FCapacity / 2 + 4096));
    std::memcpy(FData + FSize, bytes, size_t(n));
    FSize += n;
}

// ---------------------------------------------------------------- TDbf

TDbf::TDbf(QObject* parent) : TDataSet(parent) {}

// Releasing the file also drops its flock and every byte-range lock.
TDbf::~TDbf()
{
    ReleaseFile();
}

// Keeps the message, drops the file and the view, and answers false, so that Open can end with
// "return Fail(...)".
bool TDbf::Fail(const QString& message)
{
    FError = message;
    ReleaseFile();
    CloseView();
    return false;
}

// The flock is released before the QFile closes. FFileName and FCodePage are kept; Pack reads them
// again before reopening.
void TDbf::ReleaseFile()
{
#ifdef Q_OS_UNIX
    if (FFile && FFile->isOpen()) flock(FFile->handle(), LOCK_UN);
#endif
    FLockedRow = -1;  // closing the file drops its byte-range locks
    FFile.reset();
    FCutShort = false;
    FRecords.Clear();
    FHeader.clear();
    FInfo.clear();
    FRecCount = 0;
}

// A pending edit or insert is cancelled first, so none survives the file it belongs to.
void TDbf::Close()
{
    if (State() == TDataSetState::Edit || State() == TDataSetState::Insert) Cancel();
    CloseView();
    ReleaseFile();
}

int TDbf::FileCodePage() const
{
    return CodePageOfLanguageDriver(FLangDriver);
}

// Opening runs in stages: a read-write open with a read-only fallback, a whole-file flock
// (exclusive or shared, never waiting), a check that the locked file still has the name, a read
// lock on the record range while the header and records are read, descriptor parsing, and finally
// the code page and the field definitions. Every failure goes through Fail and leaves the dataset
// closed.
bool TDbf::Open(const QString& fileName, int codePage, TDbfOpenMode mode)
{
    Close();
    FError.clear();
    FFileName = fileName;
    FMode = mode;
    if (!QFileInfo(fileName).isFile()) return Fail(QStringLiteral("A tábla nem található: %1").arg(fileName));
    // Up to 21 attempts; each retry happens only when the name turned out to point at a different
    // file than the one locked.
    for (int attempt = 0;; ++attempt) {
        FFile = std::make_unique<QFile>(fileName);
        if (!FFile->open(QIODevice::ReadWrite) && !FFile->open(QIODevice::ReadOnly))
            return Fail(QStringLiteral("A tábla nem nyitható meg: %1").arg(fileName));
#ifdef Q_OS_UNIX
        // LOCK_NB makes the lock fail at once when another holder conflicts, so a table opened
        // exclusively elsewhere fails here instead of waiting.
        if (flock(FFile->handle(), (mode == TDbfOpenMode::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0)
            return Fail(QStringLiteral("A táblát más használja: %1").arg(fileName));
        // A pack or restructure puts a new file in place of the table while holding it alone; one
        // that did so between our open and our lock left us the old, unlinked file, whose rows
        // nobody reads any more. Open again then, on the file that now has the name.
        struct stat held {}, named {};
        // The locked handle and the path are compared by inode and device; a difference means the
        // name now points at a newer file.
        if (fstat(FFile->handle(), &held) == 0 && ::stat(QFile::encodeName(fileName).constData(), &named) == 0 &&
            (held.st_ino != named.st_ino || held.st_dev != named.st_dev)) {
            ReleaseFile();
            if (attempt >= 20) return Fail(QStringLiteral("A táblát más használja: %1").arg(fileName));
            continue;
        }
#endif
        break;
    }
    // Header and records are read while no locking writer is half-way through a record.
    if (!TryLockRange(DbfLockBase, DbfLockSpan, false, DbfLockWaitMs))
        return Fail(QStringLiteral("A táblát más használja: %1").arg(fileName));
    // Guard that drops the read lock at every return below, Fail paths included; it checks FFile
    // because Fail has already released the file by then.
    struct TReadUnlock {
        TDbf* self;
        ~TReadUnlock()
        {
            if (self->FFile && self->FFile->isOpen()) self->UnlockRange(DbfLockBase, DbfLockSpan);
        }
    } readUnlock{this};
    // 33 bytes is the smallest possible header: 32 bytes and the terminator.
    const qint64 size = FFile->size();
    if (size < 33) return Fail(QStringLiteral("Sérült tábla (túl rövid): %1").arg(fileName));
    FHeader = FFile->read(32);
    if (FHeader.size() != 32) return Fail(QStringLiteral("A tábla nem olvasható: %1").arg(fileName));
    const uchar* h = reinterpret_cast<const uchar*>(FHeader.constData());
    FVersion = h[0];
    // The record count is an unsigned 32-bit value, widened before any multiplication.
    FRecCount = qint64(quint32(ReadI32(FHeader.constData() + 4)));
    FHeaderLen = h[8] | (h[9] << 8);
    FRecordLen = h[10] | (h[11] << 8);
    FLangDriver = h[29];
    // The header length must cover at least the terminator and fit in the file, and the record
    // length must hold the deletion flag.
    if (FHeaderLen < 33 || FHeaderLen > size || FRecordLen < 1)
        return Fail(QStringLiteral("Sérült tábla (fejléc): %1").arg(fileName));
    FHeader += FFile->read(FHeaderLen - 32);
    if (FHeader.size() != FHeaderLen) return Fail(QStringLiteral("A tábla nem olvasható: %1").arg(fileName));

    // Field descriptors up to the 0x0D terminator.
    int offset = 1;
    // Walks the 32-byte descriptors until the terminator or the end of the header.
    for (int pos = 32; pos + 32 <= FHeaderLen && uchar(FHeader[pos]) != 0x0D; pos += 32) {
        const char* d = FHeader.constData() + pos;
        TDbfFieldInfo f;
        int nameLen = 0;
        while (nameLen < 11 && d[nameLen] != '\0') ++nameLen;
        // Name bytes up to the first NUL, at most 11, then trimmed.
        f.Name = QString::fromLatin1(d, nameLen).trimmed();
        // The type byte is upper-cased, so lower-case types are accepted.
        f.Type = char(QChar::fromLatin1(d[11]).toUpper().toLatin1());
        f.Length = uchar(d[16]);
        f.Decimals = uchar(d[17]);
        f.Offset = offset;
        // Bit 0 of descriptor byte 18 marks a system field.
        const bool system = (uchar(d[18]) & 0x01) != 0;
        switch (f.Type) {
        case 'C': f.FieldType = TFieldType::String; break;
        // N fields with decimals or wider than 18 characters are read as Float, which keeps
        // Integer values within what ParseInteger handles.
        case 'N': f.FieldType = (f.Decimals > 0 || f.Length > 18) ? TFieldType::Float : TFieldType::Integer; break;
        case 'F': f.FieldType = TFieldType::Float; break;
        case 'D': f.FieldType = TFieldType::Date; break;
        case 'L': f.FieldType = TFieldType::Boolean; break;
        case 'I': f.FieldType = TFieldType::Integer; if (f.Length != 4) return Fail(QStringLiteral("Sérült tábla (mezőhossz %1): %2").arg(f.Name, fileName)); break;
        case 'Y': f.FieldType = TFieldType::Float; if (f.Length != 8) return Fail(QStringLiteral("Sérült tábla (mezőhossz %1): %2").arg(f.Name, fileName)); break;
        case 'T': f.FieldType = TFieldType::DateTime; if (f.Length != 8) return Fail(QStringLiteral("Sérült tábla (mezőhossz %1): %2").arg(f.Name, fileName)); break;
        // A B field of length 8 is a double; any other length is treated as a memo and reads as
        // null.
        case 'B': if (f.Length == 8) f.FieldType = TFieldType::Float; else f.Memo = true; break;
        case 'M': case 'G': case 'P': f.Memo = true; break;
        case '0': break;  // FoxPro's hidden null-flags column
        default:
            return Fail(QStringLiteral("Ismeretlen mezőtípus (%1) a(z) %2 mezőben: %3").arg(QChar::fromLatin1(f.Type), f.Name, fileName));
        }
        // A zero-length or unnamed field makes the header unusable, since every later offset
        // depends on it.
        if (f.Length == 0 || f.Name.isEmpty()) return Fail(QStringLiteral("Sérült tábla (mezőleíró): %1").arg(fileName));
        offset += f.Length;
        // Hidden null-flag columns and system fields named with '_' still advance the offset, so
        // later fields keep their place, but they are not exposed.
        if (f.Type == '0' || (system && f.Name.startsWith('_'))) continue;
        FInfo.append(f);
    }
    if (FInfo.isEmpty()) return Fail(QStringLiteral("Sérült tábla (nincs mező): %1").arg(fileName));
    // The deletion flag plus every field length, hidden ones included, must equal the header's
    // record length.
    if (offset != FRecordLen) return Fail(QStringLiteral("Sérült tábla (rekordhossz): %1").arg(fileName));
    // A header that counts more records than the file holds (the last one half written when the
    // power went): the complete records are read, as other dBase readers do; the first write puts
    // the count right (RepairCutShort).
    FCutShort = false;
    if (FHeaderLen + FRecCount * FRecordLen > size) {
        // Header 129 bytes, records of 16, a count of 10, a file of 279 bytes: 129 + 160 > 279, so
        // the count becomes (279 - 129) / 16 = 9 and FCutShort is set.
        FRecCount = (size - FHeaderLen) / FRecordLen;
        FCutShort = true;
    }
    const qint64 need = FRecCount * FRecordLen;
    if (need > kMaxRecordBytes)
        return Fail(QStringLiteral("Sérült tábla (a rekordszám nem egyezik a fájl méretével): %1").arg(fileName));
    // The record block starts right after the header, whose length came from bytes 8..9.
    FFile->seek(FHeaderLen);
    if (!FRecords.ReadFrom(*FFile, need)) return Fail(QStringLiteral("A tábla nem olvasható: %1").arg(fileName));

    // Code page precedence: the caller's argument, then the file's language driver, then 1250.
    int cp = codePage > 0 ? codePage : CodePageOfLanguageDriver(FLangDriver);
    if (cp <= 0) cp = 1250;
    const TCodePage* table = TCodePage::Get(cp);
    if (!table) return Fail(QStringLiteral("Ismeretlen kódlap: %1").arg(cp));
    FCodePage = cp;
    char bytes[256];
    for (int b = 0; b < 256; ++b) bytes[b] = char(b);
    // All 256 byte values are decoded in one call. If that does not give exactly 256 UTF-16 units,
    // each byte maps to itself instead, so FDecode is always a one-to-one table that FieldText can
    // use without the code page.
    const QString all = table->Decode(bytes, 256);
    for (int b = 0; b < 256; ++b) FDecode[size_t(b)] = all.size() == 256 ? all.at(b).unicode() : char16_t(b);

    TFieldDefs defs;
    for (const TDbfFieldInfo& f : FInfo) {
        TFieldDef d;
        d.Name = f.Name;
        d.Type = f.FieldType;
        d.Size = f.Length;
        d.Precision = f.Decimals;
        // Memo fields are exposed read-only, since EncodeField never writes them.
        d.ReadOnly = f.Memo;
        defs.append(d);
    }
    SetFieldDefs(defs);
    OpenView();
    return true;
}

// Null for rows outside 0..FRecCount-1. The pointer is into FRecords, which Append may move, so it
// must not be kept across an append.
const char* TDbf::RecordData(qint64 row) const
{
    if (row < 0 || row >= FRecCount) return nullptr;
    return FRecords.constData() + row * FRecordLen;
}

// A row that does not exist counts as deleted.
bool TDbf::StoredDeleted(qint64 row) const
{
    const char* r = RecordData(row);
    return !r || *r == '*';
}

// Null for a missing record or field, a blank text, an unparsable number or date, and an unknown
// logical byte.
QVariant TDbf::DecodeField(const char* rec, int field) const
{
    if (!rec || field < 0 || field >= FInfo.size()) return {};
    const TDbfFieldInfo& f = FInfo[field];
    const char* p = rec + f.Offset;
    switch (f.Type) {
    case 'C': {
        QString s = FieldText(rec, field);
        if (s.isEmpty()) return {};
        return s;
    }
    case 'N':
    case 'F':
        if (f.FieldType == TFieldType::Integer) {
            qint64 i = 0;
            return ParseInteger(p, p + f.Length, i) ? QVariant(qlonglong(i)) : QVariant();
        } else {
            double d = 0;
            return ParseDouble(p, p + f.Length, d) ? QVariant(d) : QVariant();
        }
    case 'D': {
        qint64 jd = 0;
        // The length check comes first because ParseDate reads eight bytes whatever the field
        // length.
        if (f.Length < 8 || !ParseDate(p, jd)) return {};
        return QDate::fromJulianDay(jd);
    }
    case 'L':
        switch (*p) {
        case 'T': case 't': case 'Y': case 'y': return true;
        case 'F': case 'f': case 'N': case 'n': return false;
        default: return {};
        }
    // Integer and currency fields have no blank form, so they always give a number and never null.
    case 'I': return qlonglong(ReadI32(p));
    case 'B': return f.Memo ? QVariant() : QVariant(ReadDouble(p));
    case 'Y': return double(ReadI64(p)) / 10000.0;
    case 'T': {
        const qint32 jd = ReadI32(p), ms = ReadI32(p + 4);
        // A zero or negative day is null, and the milliseconds are clamped into one day so that
        // QTime gets a valid time.
        if (jd <= 0) return {};
        const QDate d = QDate::fromJulianDay(jd);
        const QTime t = QTime::fromMSecsSinceStartOfDay(qBound(0, ms, 86399999));
        if (!d.isValid()) return {};
        return QDateTime(d, t);
    }
    default: return {};
    }
}

// Text fields map each byte through FDecode after dropping trailing blanks (leading blanks stay);
// other types go through DecodeField and toString.
QString TDbf::FieldText(const char* rec, int field) const
{
    if (!rec || field < 0 || field >= FInfo.size()) return {};
    const TDbfFieldInfo& f = FInfo[field];
    if (f.Type != 'C') return DecodeField(rec, field).toString();
    const char* p = rec + f.Offset;
    const int n = TrimmedLength(p, f.Length);
    if (n == 0) return {};
    QString s(n, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(s.data());
    for (int i = 0; i < n; ++i) out[i] = FDecode[uchar(p[i])];
    return s;
}

// Numeric fields are parsed straight from the bytes without a QVariant; other types convert their
// decoded variant, and null or unconvertible values answer false.
bool TDbf::FieldNumber(const char* rec, int field, double& out) const
{
    if (!rec || field < 0 || field >= FInfo.size()) return false;
    const TDbfFieldInfo& f = FInfo[field];
    const char* p = rec + f.Offset;
    if (f.Type == 'N' || f.Type == 'F') {
        if (f.FieldType == TFieldType::Integer) {
            qint64 i = 0;
            if (!ParseInteger(p, p + f.Length, i)) return false;
            out = double(i);
            return true;
        }
        return ParseDouble(p, p + f.Length, out);
    }
    const QVariant v = DecodeField(rec, field);
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!v.isValid() || !ok) return false;
    out = d;
    return true;
}

QVariant TDbf::StoredValue(qint64 row, int field) const
{
    return DecodeField(RecordData(row), field);
}

// An existing record is copied, so memo bytes and hidden columns keep their contents. A new one
// starts blank, and the raw descriptors, hidden null-flag columns included, mark which bytes must
// start as zeros.
QByteArray TDbf::EncodeRecord(const QVector<QVariant>& values, const char* old) const
{
    QByteArray rec = old ? QByteArray(old, FRecordLen) : QByteArray(FRecordLen, ' ');
    if (!old) {
        // Binary fields and FoxPro's null flags start as zeros in a new record.
        int offset = 1;
        for (int pos = 32; pos + 32 <= FHeaderLen && uchar(FHeader[pos]) != 0x0D; pos += 32) {
            const char t = FHeader[pos + 11];
            const int len = uchar(FHeader[pos + 16]);
            if (t == '0' || t == 'I' || t == 'Y' || t == 'T' || (t == 'B' && len == 8))
                std::memset(rec.data() + offset, 0, size_t(len));
            offset += len;
        }
    }
    // Storing a record always clears its deletion flag.
    rec[0] = ' ';
    const TCodePage* cp = TCodePage::Get(FCodePage);
    // values.value gives an invalid QVariant for a missing index, so values missing at the end are
    // stored as null.
    for (int f = 0; f < FInfo.size(); ++f) EncodeField(rec.data() + FInfo[f].Offset, FInfo[f], values.value(f), cp);
    return rec;
}

// Fails for a table opened read-only and throws on any write that does not complete.
void TDbf::WriteAt(qint64 pos, const QByteArray& bytes)
{
    if (!FFile || !FFile->isOpen() || !FFile->isWritable())
        throw EDataSetError(QStringLiteral("A tábla csak olvasható: %1").arg(FFileName));
#ifdef Q_OS_UNIX
    // Straight to the file, unbuffered: a write cut short by a full disk is seen here, and no
    // bytes stay behind in a buffer to land later at a stale position.
    const char* p = bytes.constData();
    qint64 left = bytes.size(), at = pos;
    while (left > 0) {
        // pwrite may write fewer bytes than asked; the loop continues from where it stopped,
        // retries on EINTR, and throws on an error or a zero-byte write.
        const ssize_t n = ::pwrite(FFile->handle(), p, size_t(left), off_t(at));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw EDataSetError(QStringLiteral("Nem sikerült írni a táblába: %1").arg(FFileName));
        p += n;
        left -= n;
        at += n;
    }
#else
    // Elsewhere a seek, a buffered write and a flush, with any failure thrown.
    if (!FFile->seek(pos) || FFile->write(bytes) != bytes.size() || !FFile->flush())
        throw EDataSetError(QStringLiteral("Nem sikerült írni a táblába: %1").arg(FFileName));
#endif
}

// Writes bytes 1..7 in one call, then copies the same bytes into FHeader, so the header in memory
// matches the file.
void TDbf::WriteHeaderCount()
{
    // Bytes 1..7 of the header: date of the last change and the record count.
    char h[8] = {0};
    PutHeaderDate(h);
    WriteI32(h + 4, qint32(FRecCount));
    const QByteArray part(h + 1, 7);
    WriteAt(1, part);
    std::memcpy(FHeader.data() + 1, part.constData(), 7);
}

// Truncates the file to its last complete record, puts the end marker there, then the count.
// FCutShort is cleared afterwards, so it runs at most once per Open.
void TDbf::RepairCutShort()
{
    if (!FCutShort) return;
    // Drop the cut-short bytes after the last complete record, then the end marker and the count.
    const qint64 end = FHeaderLen + FRecCount * FRecordLen;
    if (!FFile || !FFile->isWritable() || !FFile->resize(end))
        throw EDataSetError(QStringLiteral("Nem sikerült írni a táblába: %1").arg(FFileName));
    WriteAt(end, QByteArray(1, char(0x1A)));
    WriteHeaderCount();
    FCutShort = false;
    LogQuietly(QStringLiteral("A tábla utolsó rekordja csonka volt, levágva; %1 teljes rekord maradt: %2").arg(FRecCount).arg(FFileName));
}

// ---------------------------------------------------------------- locks shared with other programs

bool TDbf::TryLockRange(qint64 start, qint64 length, bool exclusive, int waitMs)
{
#ifdef Q_OS_UNIX
    // Answers true wherever locking cannot apply (no file system locks, a write lock on a
    // read-only table, platforms other than Unix), so callers go on; false only when a conflicting
    // lock outlasts waitMs, polled every 5 ms.
    if (!FFile || !FFile->isOpen()) return false;
    // A write lock needs a file open for writing; a table we may only read is never written.
    if (exclusive && !FFile->isWritable()) return true;
    struct flock l {};
    l.l_type = short(exclusive ? F_WRLCK : F_RDLCK);
    l.l_whence = SEEK_SET;
    l.l_start = off_t(start);
    l.l_len = off_t(length);
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        // Locks of the open file (not of the process), so two tables of one program open on the
        // same file keep each other out as two programs do; classic record locks of another
        // program (fcntl, lockf, a Windows share's byte-range locks) conflict with them.
#ifdef F_OFD_SETLK
        l.l_pid = 0;
        int rc = fcntl(FFile->handle(), F_OFD_SETLK, &l);
        // Kernels without open-file locks answer EINVAL, and the process-wide fcntl lock is used
        // instead.
        if (rc != 0 && errno == EINVAL) rc = fcntl(FFile->handle(), F_SETLK, &l);
#else
        const int rc = fcntl(FFile->handle(), F_SETLK, &l);
#endif
        if (rc == 0) return true;
        if (errno != EAGAIN && errno != EACCES && errno != EINTR) return true;  // no locks on this file system
        if (waited.elapsed() >= waitMs) return false;
        QThread::msleep(5);
    }
#else
    Q_UNUSED(start); Q_UNUSED(length); Q_UNUSED(exclusive); Q_UNUSED(waitMs);
    return true;
#endif
}

// The throwing form of TryLockRange, used on write paths where a busy table must stop the
// operation.
void TDbf::LockRange(qint64 start, qint64 length, bool exclusive)
{
    if (!TryLockRange(start, length, exclusive, DbfLockWaitMs))
        throw EDataSetError(QStringLiteral("A táblát más használja (zárolva): %1").arg(FFileName));
}

// Errors are ignored; closing the file releases the lock anyway.
void TDbf::UnlockRange(qint64 start, qint64 length)
{
#ifdef Q_OS_UNIX
    if (!FFile || !FFile->isOpen()) return;
    struct flock l {};
    l.l_type = F_UNLCK;
    l.l_whence = SEEK_SET;
    l.l_start = off_t(start);
    l.l_len = off_t(length);
#ifdef F_OFD_SETLK
    if (fcntl(FFile->handle(), F_OFD_SETLK, &l) != 0 && errno == EINVAL) fcntl(FFile->handle(), F_SETLK, &l);
#else
    fcntl(FFile->handle(), F_SETLK, &l);
#endif
#else
    Q_UNUSED(start); Q_UNUSED(length);
#endif
}

// One exclusive byte just below DbfLockBase, separate from the table range and the record bytes.
bool TDbf::LockSequence()
{
    return TryLockRange(DbfLockBase - 1, 1, true, DbfLockWaitMs);
}

void TDbf::UnlockSequence()
{
    UnlockRange(DbfLockBase - 1, 1);
}

// Holds at most one record lock: locking the same row again does nothing, and a different row
// releases the previous one first. The row's byte is DbfLockBase + row + 1.
void TDbf::LockRecord(qint64 row)
{
    if (FLockedRow == row) return;
    UnlockRecord();
    LockRange(DbfLockBase + row + 1, 1, true);
    FLockedRow = row;
}

void TDbf::UnlockRecord()
{
    if (FLockedRow < 0) return;
    UnlockRange(DbfLockBase + FLockedRow + 1, 1);
    FLockedRow = -1;
}

namespace {
// Bytes as the file holds them now: past any buffer of the QFile, which may still hold what an
// earlier read saw.
QByteArray ReadFresh(QFile& file, qint64 pos, qint64 length)
{
    // pread reads the file directly, so bytes a QFile buffer still holds from an earlier read do
    // not mask changes. A short read at end of file or on an error gives a shorter array, which
    // callers check.
    QByteArray out(length, Qt::Uninitialized);
#ifdef Q_OS_UNIX
    qint64 done = 0;
    while (done < length) {
        const ssize_t n = pread(file.handle(), out.data() + done, size_t(length - done), off_t(pos + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += n;
    }
    out.resize(done);
#else
    if (!file.seek(pos)) return {};
    out = file.read(length);
#endif
    return out;
}
}

// Overwrites the cached row with its bytes in the file now; false for rows out of range or a short
// read.
bool TDbf::RereadRecord(qint64 row)
{
    if (!FFile || !RecordData(row)) return false;
    const QByteArray fresh = ReadFresh(*FFile, FHeaderLen + row * FRecordLen, FRecordLen);
    if (fresh.size() != FRecordLen) return false;
    std::memcpy(FRecords.data() + row * FRecordLen, fresh.constData(), size_t(FRecordLen));
    return true;
}

// Reads the count at header bytes 4..7 from the file, caps it at the whole records the file size
// holds, and appends only the rows beyond FRecCount. Ours 100, header 103, file holding 102 whole
// records: rows 100 and 101 are read and FRecCount becomes 102.
void TDbf::CatchUpAppends()
{
    if (!FFile) return;
    const QByteArray c = ReadFresh(*FFile, 4, 4);
    if (c.size() != 4) return;
    qint64 count = qint64(quint32(ReadI32(c.constData())));
    const qint64 whole = (FFile->size() - FHeaderLen) / FRecordLen;
    count = qMin(count, whole);
    if (count <= FRecCount) return;
    const QByteArray more = ReadFresh(*FFile, FHeaderLen + FRecCount * FRecordLen, (count - FRecCount) * FRecordLen);
    if (more.size() != (count - FRecCount) * FRecordLen) return;
    FRecords.Append(more.constData(), more.size());
    FRecCount = count;
    std::memcpy(FHeader.data() + 4, c.constData(), 4);
}

// The lock comes before the reread, so nobody can change the row between the reread and our write.
void TDbf::BeginEditRow(qint64 row)
{
    LockRecord(row);
    // The row as it is now, not as it was at Open: another program may have changed it since.
    const bool read = RereadRecord(row);
    if (!read || *RecordData(row) == '*') {
        UnlockRecord();
        throw EDataSetError(read ? QStringLiteral("A rekordot közben törölték: %1").arg(FFileName)
                                 : QStringLiteral("A tábla nem olvasható: %1").arg(FFileName));
    }
}

// The row is not needed: whatever record lock is held is released.
void TDbf::EndEditRow(qint64 row)
{
    Q_UNUSED(row);
    UnlockRecord();
}

// A non-negative row overwrites that record; a negative row appends a new one and answers its
// index.
qint64 TDbf::StoreRow(qint64 row, const QVector<QVariant>& values)
{
    if (row >= 0) {
        // Edit took the lock; a row stored without Edit takes it here.
        if (FLockedRow != row) BeginEditRow(row);
        try {
            // The cut-short tail is repaired before the first write, so that write also leaves a
            // correct count.
            RepairCutShort();
            const QByteArray rec = EncodeRecord(values, RecordData(row));
            WriteAt(FHeaderLen + row * FRecordLen, rec);
            // The cache copy changes only after the file write succeeded, so a failed write keeps
            // memory and file alike.
            std::memcpy(FRecords.data() + row * FRecordLen, rec.constData(), size_t(FRecordLen));
        } catch (...) {
            UnlockRecord();
            throw;
        }
        UnlockRecord();
        return row;
    }
    // Encoded before the lock is taken, so a value that cannot be encoded throws without blocking
    // others.
    const QByteArray rec = EncodeRecord(values, nullptr);
    // The whole range, exclusive, so no other writer appends or edits while the new row and the
    // count go in.
    LockRange(DbfLockBase, DbfLockSpan, true);
    struct TUnlock {
        TDbf* self;
        ~TUnlock()
        {
            self->UnlockRange(DbfLockBase, DbfLockSpan);
            self->FLockedRow = -1;  // the table lock covered (and its release dropped) any record lock
        }
    } unlock{this};
    RepairCutShort();
    // Rows that another program appended since our Open stay: ours goes after them.
    CatchUpAppends();
    // The new row goes after any rows CatchUpAppends just picked up.
    const qint64 newRow = FRecCount;
    const qint64 end = FHeaderLen + newRow * FRecordLen;
    try {
        // The record and the end marker go out in one write.
        WriteAt(end, rec + char(0x1A));
    } catch (const EDataSetError&) {
        // A record cut short by a full disk must not stay where the end marker was: readers that
        // read up to the marker rather than the header's count would take it for a row.
        if (FFile->resize(end)) {
            try {
                WriteAt(end, QByteArray(1, char(0x1A)));
            } catch (const EDataSetError&) {
            }
        }
        // The original write error is rethrown whether or not the file could be restored.
        throw;
    }
    // The count in the header is written last, so a reader using it never counts a row not yet in
    // the file.
    FRecords.Append(rec.constData(), rec.size());
    FRecCount = newRow + 1;
    WriteHeaderCount();
    return newRow;
}

// Only the deletion-flag byte is written. Rows out of range are ignored. The row is reread first,
// so a row another program already deleted is not written again; the flag in memory is set in
// either case.
void TDbf::DeleteStored(qint64 row)
{
    if (!RecordData(row)) return;
    LockRecord(row);
    try {
        RepairCutShort();
        RereadRecord(row);
        if (*RecordData(row) != '*') WriteAt(FHeaderLen + row * FRecordLen, QByteArray(1, '*'));
        FRecords.data()[row * FRecordLen] = '*';
    } catch (...) {
        UnlockRecord();
        throw;
    }
    UnlockRecord();
}

// Needs an exclusive open. The non-deleted rows are taken from memory, the header gets today's
// date and the new count, and the whole file is replaced and reopened exclusively, which reloads
// every row from the new file.
void TDbf::Pack()
{
    if (!Active()) throw EDataSetError(QStringLiteral("A tábla nincs megnyitva."));
    if (FMode != TDbfOpenMode::Exclusive)
        throw EDataSetError(QStringLiteral("A tábla tömörítéséhez kizárólagos megnyitás kell: %1").arg(FFileName));
    QByteArray records;
    qint64 live = 0;
    for (qint64 r = 0; r < FRecCount; ++r) {
        const char* p = RecordData(r);
        if (*p == '*') continue;
        records.append(p, FRecordLen);
        ++live;
    }
    QByteArray header = FHeader;
    char tmp[8] = {0};
    PutHeaderDate(tmp);
    header[1] = tmp[1];
    header[2] = tmp[2];
    header[3] = tmp[3];
    WriteI32(header.data() + 4, qint32(live));
    if (!WriteWhole(FFileName, header, records, QByteArray(1, char(0x1A))))
        throw EDataSetError(QStringLiteral("Nem sikerült tömöríteni a táblát: %1").arg(FFileName));
    const QString name = FFileName;
    const int cp = FCodePage;
    if (!Open(name, cp, TDbfOpenMode::Exclusive))
        throw EDataSetError(QStringLiteral("A tömörített tábla nem nyitható meg: %1").arg(name));
}

// ---------------------------------------------------------------- helpers

void AddDBFField(TListDBFField& list, const QString& name, TFieldType type, bool required, int precision, int size)
{
    // The name is kept up to 64 characters (InfosOfList cuts it to 10 later); a Date's size is
    // always 0.
    TDBFField f;
    f.FieldName = name.left(64);
    f.FieldType = type;
    f.Required = required;
    f.Precision = precision;
    f.Size = type == TFieldType::Date ? 0 : size;
    list.append(f);
}

// First case-insensitive match, or -1.
int FindDBFField(const TListDBFField& list, const QString& name)
{
    for (int i = 0; i < list.size(); ++i)
        if (list[i].FieldName.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// The file name is resolved case-insensitively with FindFileCI and the table is opened shared.
bool OpenDBF(TDbf& dbf, const QString& fileName, int codePage)
{
    dbf.Close();
    return dbf.Open(FindFileCI(fileName), codePage, TDbfOpenMode::Shared);
}

// Writes a header with no records plus the end marker, replacing any file of that name. Lists that
// InfosOfList refuses answer false, and its reason is dropped.
bool CreateDBFTable(const QString& fileName, const TListDBFField& fields, int codePage)
{
    QVector<TDbfFieldInfo> infos;
    QString why;
    if (!InfosOfList(fields, infos, why)) return false;
    return WriteWhole(fileName, BuildHeader(infos, EffectiveCodePage(codePage), 0), QByteArray(1, char(0x1A)));
}

// Leaves the list empty when the table does not open. The list holds the exposed fields only,
// because DbfFields holds FInfo without the hidden ones.
void ReadDBFFields(const QString& fileName, TListDBFField& fields)
{
    fields.clear();
    TDbf dbf;
    if (!dbf.Open(FindFileCI(fileName), 0)) return;
    for (const TDbfFieldInfo& i : dbf.DbfFields()) {
        TDBFField f;
        f.FieldName = i.Name;
        f.FieldType = i.FieldType;
        f.Size = i.FieldType == TFieldType::Date ? 0 : i.Length;
        f.Precision = i.Decimals;
        fields.append(f);
    }
    dbf.Close();
}

// New fields are matched to old ones by case-insensitive name. Identical type, length and decimals
// copy the raw bytes; others are decoded and re-encoded, with failures left blank and logged.
// Deleted rows and their flag carry over, so the count stays the physical one.
bool RestructureDBFTable(const QString& fileName, const TListDBFField& fields, int codePage)
{
    QVector<TDbfFieldInfo> infos;
    QString why;
    if (!InfosOfList(fields, infos, why)) return false;
    const QString path = FindFileCI(fileName);
    const int cp = EffectiveCodePage(codePage);
    // Alone on the table: a row that another program wrote into the old file after we read it
    // would be lost with the old file.
    TDbf old;
    // The exclusive open keeps other programs out until the new file is in place.
    if (!old.Open(path, cp, TDbfOpenMode::Exclusive)) return false;
    const TCodePage* table = TCodePage::Get(cp);
    const int recLen = RecordLengthOf(infos);
    const qint64 count = old.PhysicalRecordCount();
    QVector<int> from(infos.size(), -1);
    for (int k = 0; k < infos.size(); ++k)
        for (int o = 0; o < old.DbfFields().size(); ++o)
            if (old.DbfFields()[o].Name.compare(infos[k].Name, Qt::CaseInsensitive) == 0) from[k] = o;
    QByteArray records;
    try {
        records.reserve(qsizetype(count * recLen));
        QByteArray rec(recLen, ' ');
        for (qint64 r = 0; r < count; ++r) {
            const char* src = old.RecordData(r);
            rec.fill(' ');
            rec[0] = src[0] == '*' ? '*' : ' ';
            for (int k = 0; k < infos.size(); ++k) {
                const TDbfFieldInfo& ni = infos[k];
                if (from[k] >= 0) {
                    const TDbfFieldInfo& oi = old.DbfFields()[from[k]];
                    if (oi.Type == ni.Type && oi.Length == ni.Length && oi.Decimals == ni.Decimals && !oi.Memo) {
                        std::memcpy(rec.data() + ni.Offset, src + oi.Offset, size_t(ni.Length));
                        continue;
                    }
                    const QVariant value = old.DecodeField(src, from[k]);
                    try {
                        EncodeField(rec.data() + ni.Offset, ni, value, table);
                    } catch (const EDataSetError& e) {
                        // One value that does not fit its new type must not cost the row: it
                        // becomes empty, and the log says which.
                        EncodeField(rec.data() + ni.Offset, ni, QVariant(), table);
                        LogQuietly(QStringLiteral("Táblaátalakítás (%1): a(z) %2. rekord %3 mezőjének értéke (%4) nem "
                                                  "alakítható át, üres marad. %5")
                                       .arg(path)
                                       .arg(r + 1)
                                       .arg(ni.Name, value.toString(), QString::fromUtf8(e.what())));
                    }
                } else {
                    EncodeField(rec.data() + ni.Offset, ni, QVariant(), table);
                }
            }
            records.append(rec);
        }
    } catch (const EDataSetError&) {
        return false;
    }
    // The new file is written while the old one is still held exclusively. QSaveFile puts it in
    // place under the name, so anyone holding the old file is left with an unlinked one, which
    // Open's inode check catches.
    const bool written = WriteWhole(path, BuildHeader(infos, cp, count), records, QByteArray(1, char(0x1A)));
    old.Close();
    return written;
}

// Creates a missing table. Otherwise only the number of fields is compared: a table with as many
// fields as the list is left as it stands, whatever their types or names.
bool EnsureDBFTable(const QString& fileName, const TListDBFField& fields, int codePage)
{
    const QString path = FindFileCI(fileName);
    if (!QFileInfo::exists(path)) return CreateDBFTable(fileName, fields, codePage);
    int count = 0;
    {
        TDbf dbf;
        if (!dbf.Open(path, codePage)) return false;
        count = dbf.FieldCount();
    }
    if (count == fields.size()) return true;
    return RestructureDBFTable(path, fields, codePage);
}

// Pack throws on failure; here that becomes false, as does a failed exclusive open.
bool PackDBFTable(const QString& fileName)
{
    TDbf dbf;
    if (!dbf.Open(FindFileCI(fileName), 0, TDbfOpenMode::Exclusive)) return false;
    try {
        dbf.Pack();
    } catch (const EDataSetError&) {
        return false;
    }
    return true;
}

// Copies by field name into the destination's current record, skipping names it lacks and fields
// it marks read-only.
void CopyMatchingFields(TDataSet& source, TDataSet& destination)
{
    for (int f = 0; f < source.FieldCount(); ++f) {
        const int d = destination.FieldIndex(source.Fields()[f].Name);
        if (d < 0 || destination.Fields()[d].ReadOnly) continue;
        destination.SetValue(d, source.Value(f));
    }
}

// Bulk load that skips the QVariant path for common types. Each field gets a plan with a cache
// keyed on its raw bytes, so a repeated value is parsed once and text is shared by the row that
// first held it. Rows come through StoredRowAt, and the return value is RecordCount.
int CopyDbfToMemory(TDbf& dbf, TRxMemoryData& memory)
{
    const TFieldDefs defs = dbf.Fields();
    const QVector<TDbfFieldInfo>& infos = dbf.DbfFields();
    const int n = dbf.RecordCount();
    memory.BeginLoad(defs, n);
    const char16_t* decode = dbf.DecodeTable();
    const char* end = dbf.RecordsEnd();
    // What a field's bytes came to: a number, a date, or the row whose text they gave.
    struct TCell {
        bool Null = true;
        qint64 I = 0;  // integer, Julian day, or the row holding the text
        double D = 0;
    };
    enum class TKind { Text, Integer, Float, Date, Logical, Other };
    struct TPlan {
        TKind Kind;
        int Offset, Length;
        TRawFieldCache<TCell> Cache;
        bool Cached = true;  // off when the first rows show that the values seldom repeat
        int Hits = 0;
    };
    std::vector<TPlan> plan;
    plan.reserve(size_t(infos.size()));
    for (const TDbfFieldInfo& fi : infos) {
        TKind kind = TKind::Other;
        if (fi.Type == 'C') kind = TKind::Text;
        else if (fi.Type == 'N' || fi.Type == 'F') kind = fi.FieldType == TFieldType::Integer ? TKind::Integer : TKind::Float;
        else if (fi.Type == 'D' && fi.Length >= 8) kind = TKind::Date;
        else if (fi.Type == 'L') kind = TKind::Logical;
        // Each cache entry stands for one field's Length raw bytes.
        plan.push_back(TPlan{kind, fi.Offset, fi.Length, TRawFieldCache<TCell>(fi.Length, end)});
    }
    // Room for the texts, estimated from the first rows, so the pools are not copied while they grow.
    const int sample = qMin(n, 512);
    for (int r = 0; r < n; ++r) {
        if (r == sample && sample < n) {
            for (int f = 0; f < infos.size(); ++f) {
                TPlan& pl = plan[size_t(f)];
                // A field with fewer hits than one in eight sample rows drops its cache: with 512
                // rows the limit is 64.
                if (pl.Hits < sample / 8) pl.Cached = false;
                if (pl.Kind != TKind::Text) continue;
                const qint64 chars = memory.PoolSize(f);
                // Text room is the sample's count scaled to every row plus an eighth: 10,000
                // characters in 512 of 51,200 rows give 1,000,000 + 125,000 + 64.
                memory.ReservePool(f, chars * n / sample + chars * n / sample / 8 + 64);
            }
        }
        const char* rec = dbf.RecordData(dbf.StoredRowAt(r));
        const qint64 row = memory.AddRow();
        for (int f = 0; f < int(plan.size()); ++f) {
            TPlan& pl = plan[size_t(f)];
            const char* p = rec + pl.Offset;
            // Logical fields are a single byte and skip the cache.
            if (pl.Kind == TKind::Logical) {
                switch (*p) {
                case 'T': case 't': case 'Y': case 'y': memory.LoadBoolean(row, f, true); break;
                case 'F': case 'f': case 'N': case 'n': memory.LoadBoolean(row, f, false); break;
                default: break;
                }
                continue;
            }
            // Types without a fast path are decoded through DecodeField and loaded by their field
            // type; nulls are skipped.
            if (pl.Kind == TKind::Other) {
                const QVariant v = dbf.DecodeField(rec, f);
                if (!v.isValid()) continue;
                switch (infos[f].FieldType) {
                case TFieldType::Boolean: memory.LoadBoolean(row, f, v.toBool()); break;
                case TFieldType::Integer: memory.LoadInteger(row, f, v.toLongLong()); break;
                case TFieldType::Float: memory.LoadFloat(row, f, v.toDouble()); break;
                case TFieldType::DateTime: memory.LoadDateTime(row, f, v.toDateTime().toMSecsSinceEpoch()); break;
                case TFieldType::Date: memory.LoadDate(row, f, v.toDate().toJulianDay()); break;
                case TFieldType::String: {
                    const QString s = v.toString();
                    memory.LoadText(row, f, reinterpret_cast<const char16_t*>(s.utf16()), s.size());
                    break;
                }
                }
                continue;
            }
            // On a hit, text shares the stored row's string by its index, and numbers and dates
            // reuse the parsed value; a cached null leaves the cell empty.
            const TCell* hit = pl.Cached ? pl.Cache.Find(p) : nullptr;
            TCell cell;
            if (hit) {
                ++pl.Hits;
                cell = *hit;
                if (cell.Null) continue;
                switch (pl.Kind) {
                case TKind::Text: memory.ShareText(row, f, cell.I); break;
                case TKind::Integer: memory.LoadInteger(row, f, cell.I); break;
                case TKind::Float: memory.LoadFloat(row, f, cell.D); break;
                case TKind::Date: memory.LoadDate(row, f, cell.I); break;
                default: break;
                }
                continue;
            }
            switch (pl.Kind) {
            case TKind::Text: {
                const int len = TrimmedLength(p, pl.Length);
                if (len == 0) break;
                memory.LoadTextBytes(row, f, p, len, decode);
                // The cell keeps the row of this text, so later equal bytes share it instead of
                // decoding again.
                cell = TCell{false, row, 0};
                break;
            }
            case TKind::Integer: {
                qint64 v = 0;
                if (!ParseInteger(p, p + pl.Length, v)) break;
                memory.LoadInteger(row, f, v);
                cell = TCell{false, v, 0};
                break;
            }
            case TKind::Float: {
                double d = 0;
                if (!ParseDouble(p, p + pl.Length, d)) break;
                memory.LoadFloat(row, f, d);
                cell = TCell{false, 0, d};
                break;
            }
            case TKind::Date: {
                qint64 jd = 0;
                if (IsBlank(p, 8) || !ParseDate(p, jd)) break;
                memory.LoadDate(row, f, jd);
                cell = TCell{false, jd, 0};
                break;
            }
            default: break;
            }
            // The cell is cached even when it stayed null, so the next blank or unparsable copy of
            // these bytes is a hit.
            if (pl.Cached) pl.Cache.Put(cell);
        }
    }
    memory.EndLoad();
    return n;
}

// ---------------------------------------------------------------- writer

bool TDbfWriter::Begin(const QString& fileName, const TListDBFField& fields, int codePage)
{
    // Resets the writer for a new file. False for a field list that InfosOfList refuses; its
    // reason is dropped.
    FFileName = fileName;
    FCodePage = EffectiveCodePage(codePage);
    FRecords.clear();
    FCount = 0;
    QString why;
    return InfosOfList(fields, FInfo, why);
}

// Records build up in memory until Commit. EncodeField may throw, and then the record is not
// added.
void TDbfWriter::Append(const QVector<QVariant>& values)
{
    const int recLen = RecordLengthOf(FInfo);
    QByteArray rec(recLen, ' ');
    const TCodePage* cp = TCodePage::Get(FCodePage);
    for (int f = 0; f < FInfo.size(); ++f) EncodeField(rec.data() + FInfo[f].Offset, FInfo[f], values.value(f), cp);
    FRecords.append(rec);
    ++FCount;
}

// Writes the header, every record and the end marker through one QSaveFile. With no fields it
// answers false; the records are cleared after any write attempt, but FCount is kept.
bool TDbfWriter::Commit()
{
    if (FInfo.isEmpty()) return false;
    const bool ok = WriteWhole(FFileName, BuildHeader(FInfo, FCodePage, FCount), FRecords, QByteArray(1, char(0x1A)));
    FRecords.clear();
    return ok;
}
