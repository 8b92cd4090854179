#include "DbfJson.h"
#include "GTestQt.h"
#include "TestSupport.h"
#include "UtilDBF.h"

#include <QBuffer>
#include <gtest/gtest.h>

namespace {
// The fixture holds every field type we read with the values that go wrong easily: quotes,
// backslashes and control characters, NULs inside and after a text, every byte 1..255, numbers
// with a comma, a sign, an exponent, garbage, "nan" and "inf", impossible dates, years below
// 1000, every logical letter, FoxPro integers, doubles (NaN, infinity, -0), currency, time
// stamps with milliseconds out of range, a memo, and a deleted record.
const char* const kOddValues = "store-dbf-dump-every-field-type-and-odd-values.dbf";

// What the dump writes, built value by value the plain way: each field decoded into a QVariant
// through the dataset and written by JsonString/JsonValue, the line encoded as UTF-8.
QByteArray PlainLines(TDbf& dbf)
{
    QByteArray out;
    for (int r = 0; r < dbf.RecordCount(); ++r) {
        QString line = "{";
        for (int f = 0; f < dbf.FieldCount(); ++f) {
            if (f) line += ',';
            line += JsonString(dbf.Fields()[f].Name) + ':' + JsonValue(dbf.ValueAt(r, f));
        }
        out += (line + "}\n").toUtf8();
    }
    return out;
}
}  // namespace

TEST(DbfJsonLines, WritesWhatTheValuesSayForEveryCodePage)
{
    for (int codePage : {0, 1250, 852, 437, 1252, 28592}) {
        SCOPED_TRACE(codePage);
        TDbf dbf;
        ASSERT_TRUE(dbf.Open(FixturePath(kOddValues), codePage)) << dbf.LastError();
        ASSERT_EQ(dbf.RecordCount(), 8);  // the deleted one is not in the view
        const QByteArray expected = PlainLines(dbf);
        const TDbfJsonLines lines(dbf);

        QBuffer device;
        device.open(QIODevice::WriteOnly);
        QString why;
        ASSERT_TRUE(lines.WriteAll(device, &why)) << why;
        EXPECT_EQ(device.data(), expected);

        // Line by line into a buffer that already holds text: appended, nothing else touched.
        QByteArray appended = "előtte\n";
        for (int r = 0; r < dbf.RecordCount(); ++r) lines.AppendRecord(dbf.RecordData(dbf.StoredRowAt(r)), appended);
        EXPECT_EQ(appended, "előtte\n" + expected);
    }
}

TEST(DbfJsonLines, WideEscapedTextsAndEarlyDates)
{
    // Texts of 254 bytes that all need escaping (six bytes each, or two and a quote) and a date
    // before the year 1000 (written the plain way) come out whole.
    TTempProgramDir dir;
    TListDBFField fields;
    AddDBFField(fields, "SZOVEG", TFieldType::String, false, 0, 254);
    AddDBFField(fields, "NAP", TFieldType::Date, false, 0, 0);
    const QString file = dir.File("szeles.dbf");
    TDbfWriter writer;
    ASSERT_TRUE(writer.Begin(file, fields, 1250));
    // About 1.5 MB of text: more than one chunk handed to the device.
    for (int i = 0; i < 1000; ++i) writer.Append({QString(254, QChar(0x01)), QDate(2024, 2, 29)});
    writer.Append({QString(253, QChar('"')) + QStringLiteral("ő"), QDate(999, 1, 2)});
    writer.Append({QString(), QVariant()});
    ASSERT_TRUE(writer.Commit());
    TDbf dbf;
    ASSERT_TRUE(dbf.Open(file));
    QBuffer device;
    device.open(QIODevice::WriteOnly);
    ASSERT_TRUE(TDbfJsonLines(dbf).WriteAll(device));
    EXPECT_GT(device.data().size(), 1500000);
    EXPECT_EQ(device.data(), PlainLines(dbf));
    EXPECT_TRUE(device.data().startsWith("{\"SZOVEG\":\"\\u0001\\u0001"));
    EXPECT_TRUE(device.data().endsWith("{\"SZOVEG\":null,\"NAP\":null}\n"));
}

TEST(DbfJsonLines, AWriteTheDeviceRefusesIsAFailure)
{
    TDbf dbf;
    ASSERT_TRUE(dbf.Open(FixturePath(kOddValues)));
    QByteArray held;
    QBuffer readOnly(&held);
    readOnly.open(QIODevice::ReadOnly);
    QString why;
    EXPECT_FALSE(TDbfJsonLines(dbf).WriteAll(readOnly, &why));
    EXPECT_FALSE(why.isEmpty());
}
