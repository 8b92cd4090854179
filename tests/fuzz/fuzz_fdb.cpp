// FDB text tables (order documents, the product list's working copy, grid layouts).
// What must hold:
// - any bytes parse without a crash (an impossible date is refused with EFDBConvertError), and
//   what the parser took in, written and parsed again, writes the same bytes;
// - a file written by the writer from values of every type parses back to the same values
//   (date-times to the minute, which is what the text form holds; an empty text and no text
//   are one).
#include "FuzzCheck.h"

#include "CodePage.h"
#include "UtilFileDB.h"

#include <QDateTime>
#include <cmath>
#include <cstring>

namespace {

// A reader over the fuzz input that never fails. Past the end, Byte yields 0 without moving FPos,
// so an input of any length still drives WrittenParsesBack to its end. Empty turns true once every
// byte has been taken.
class TBytes {
public:
    TBytes(const uint8_t* data, size_t size) : FData(data), FSize(size) {}
    bool Empty() const { return FPos >= FSize; }
    quint8 Byte() { return FPos < FSize ? FData[FPos++] : 0; }
    quint64 Bits(int bytes)
    {
        quint64 v = 0;
        // The bytes are read big-endian. Bytes 0x12 0x34 give Bits(2) = 0x1234. Past the end,
        // zeros shift in: Bits(3) with only 0xAB left gives 0xAB0000.
        for (int i = 0; i < bytes; ++i) v = (v << 8) | Byte();
        return v;
    }
    QByteArray Take(size_t n)
    {
        // n is cut to what is left, so Take(10) with 3 bytes left returns those 3 and leaves the
        // reader Empty. The inner min keeps the unsigned subtraction from wrapping.
        n = std::min(n, FSize - std::min(FPos, FSize));
        QByteArray b(reinterpret_cast<const char*>(FData + FPos), qsizetype(n));
        FPos += n;
        return b;
    }

private:
    const uint8_t* FData;
    size_t FSize;
    size_t FPos = 0;
};

// Only the first load may refuse the input. The second load is not guarded, so anything
// SaveToBytes emits must parse. The check is that one save is a fixed point: saving again gives
// the same bytes. It does not claim that the first save equals the input.
void ParsedWritesTheSame(const QByteArray& bytes)
{
    TFDBFile first;
    try {
        first.LoadFromBytes(bytes);
    } catch (const EFDBConvertError&) {
        return;
    }
    const QByteArray written = first.SaveToBytes();
    TFDBFile second;
    second.LoadFromBytes(written);
    FUZZ_CHECK(second.RecordCount() == first.RecordCount());
    FUZZ_CHECK(second.SaveToBytes() == written);
}

// Builds table TETEL with fields F0 to F4, one per type in types[], each 50 long. Each record
// starts with a presence byte whose bit t says whether field t gets a value. An absent field stays
// an invalid QVariant in expected.
void WrittenParsesBack(const uint8_t* data, size_t size)
{
    static const TFDBDataType types[] = {TFDBDataType::String, TFDBDataType::Float, TFDBDataType::Integer,
                                         TFDBDataType::Boolean, TFDBDataType::DateTime};
    TFDBFile file;
    file.AddTable(QStringLiteral("TETEL"));
    for (int t = 0; t < 5; ++t)
        file.AddTableField(QStringLiteral("TETEL"), QStringLiteral("F%1").arg(t), QString(), 50, QString(), types[t]);
    TBytes in(data, size);
    QVector<QVector<QVariant>> expected;
    // Stops at 64 records or when the input runs out. A record is still added when its presence
    // byte is the last byte, and then its values come from zeros.
    while (!in.Empty() && expected.size() < 64) {
        file.AddRecord(QStringLiteral("TETEL"));
        QVector<QVariant> row(5);
        // For example, 0x05 sets F0 (text) and F2 (integer) and leaves the other three empty.
        const quint8 present = in.Byte();
        for (int t = 0; t < 5; ++t) {
            if (!(present & (1u << t))) continue;
            QVariant v, want;
            switch (types[t]) {
            case TFDBDataType::String:
                // A one-byte length (0 to 255) of raw bytes, decoded as code page 1250.
                v = want = DecodeCodePage(in.Take(in.Byte()), 1250);
                break;
            case TFDBDataType::Float: {
                const quint64 bits = in.Bits(8);
                double d;
                // Eight raw bytes are reinterpreted as a double. NaN and infinities become 0, so
                // only finite values are written.
                std::memcpy(&d, &bits, 8);
                if (!std::isfinite(d)) d = 0;
                v = want = d;
                break;
            }
            case TFDBDataType::Integer: {
                // Seven bytes give 0 to 2^56-1. Subtracting 2^55 centres this on zero: all zero
                // bytes give -36028797018963968. The value is written as an integer, but want
                // holds it as a double, the form the comparison expects back.
                const qint64 i = qint64(in.Bits(7)) - (qint64(1) << 55);
                v = qlonglong(i);
                want = double(i);
                break;
            }
            case TFDBDataType::Boolean: v = want = bool(in.Byte() & 1); break;
            case TFDBDataType::DateTime: {
                // 3652059 is the day count of years 1 to 9999, so the date stays between 1 Jan 1
                // and 31 Dec 9999. The time is taken modulo the 86400000 ms of a day. want then
                // drops the seconds and milliseconds.
                const QDate d = QDate(1, 1, 1).addDays(qint64(in.Bits(3) % 3652059));
                const QTime tm = QTime::fromMSecsSinceStartOfDay(int(in.Bits(4) % 86400000));
                v = QDateTime(d, tm);
                want = QDateTime(d, QTime(tm.hour(), tm.minute()));
                break;
            }
            }
            file.AddValue(QStringLiteral("F%1").arg(t), v, QStringLiteral("TETEL"));
            row[t] = want;
        }
        expected << row;
    }
    TFDBFile back;
    back.LoadFromBytes(file.SaveToBytes());
    FUZZ_CHECK(back.RecordCount() == expected.size());
    for (int r = 0; r < expected.size(); ++r)
        for (int t = 0; t < 5; ++t) {
            const QVariant got = back.GetValue(r, QStringLiteral("F%1").arg(t));
            const QVariant& want = expected[r][t];
            // A string field also counts as the same when both sides give the same text. An
            // invalid value gives empty text, so an empty string and no value match.
            const bool same = (!got.isValid() && !want.isValid()) ||
                              (types[t] == TFDBDataType::String && got.toString() == want.toString()) ||
                              (got.isValid() && want.isValid() && (types[t] == TFDBDataType::DateTime
                                                                       ? got.toDateTime() == want.toDateTime()
                                                                       : got == want));
            if (!same) {
                // The hex of the UTF-8 makes invisible differences, such as control or look-alike
                // characters, visible in the report.
                std::fprintf(stderr, "record %d field F%d: wrote %s (%s, type %d), read %s (%s, type %d)\n", r, t, qPrintable(want.toString()),
                             want.toString().toUtf8().toHex().constData(), want.typeId(), qPrintable(got.toString()),
                             got.toString().toUtf8().toHex().constData(), got.typeId());
                FUZZ_CHECK(false);
            }
        }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The same input is used twice: first as a file's text, then as a recipe for values to write.
    ParsedWritesTheSame(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    WrittenParsesBack(data, size);
    return 0;
}
