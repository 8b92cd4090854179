// The bulk paths over DBF records (the product table load, the manufacturer list, the records
// block of a big table) read every value exactly as the dataset reads it one cell at a time.
#include "GTestQt.h"
#include "CodePage.h"
#include "TestSupport.h"
#include "UtilDBF.h"
#include "UtilDataSet.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {
struct TRawField {
    const char* Name;
    char Type;
    int Length;
    int Decimals;
};

// A dBase III table written byte by byte, so that tests control padding and garbage exactly.
QByteArray RawTable(const QVector<TRawField>& fields, const QVector<QByteArray>& records)
{
    int recLen = 1;
    for (const TRawField& f : fields) recLen += f.Length;
    const int headerLen = 32 + 32 * int(fields.size()) + 1;
    QByteArray h(headerLen, '\0');
    h[0] = 0x03;
    const quint32 count = qToLittleEndian(quint32(records.size()));
    std::memcpy(h.data() + 4, &count, 4);
    h[8] = char(headerLen & 0xFF);
    h[9] = char(headerLen >> 8);
    h[10] = char(recLen & 0xFF);
    h[11] = char(recLen >> 8);
    h[29] = char(0xC8);
    for (int k = 0; k < fields.size(); ++k) {
        char* d = h.data() + 32 + 32 * k;
        std::memcpy(d, fields[k].Name, std::strlen(fields[k].Name));
        d[11] = fields[k].Type;
        d[16] = char(fields[k].Length);
        d[17] = char(fields[k].Decimals);
    }
    h[headerLen - 1] = 0x0D;
    QByteArray out = h;
    for (const QByteArray& r : records) {
        EXPECT_EQ(r.size(), recLen) << r.constData();
        out += r;
    }
    return out + char(0x1A);
}

// Left-aligned text or right-aligned number padded with pad to width.
QByteArray Pad(const QByteArray& s, int width, bool right = false, char pad = ' ')
{
    const QByteArray fill(qMax(0, width - int(s.size())), pad);
    return (right ? fill + s : s + fill).left(width);
}

void WriteFile(const QString& name, const QByteArray& bytes)
{
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}
}

// Values that repeat (the load decodes each distinct run of bytes once and shares the texts),
// bytes that decode alike and bytes that nearly agree, garbage, blanks and deleted records:
// the memory table holds what the dataset reads from the file, cell for cell, also after a
// shared text is edited in one row.
TEST(DbfBulkLoad, MemoryTableHoldsWhatTheDatasetReads)
{
    TTempProgramDir dir;
    const QVector<TRawField> fields = {{"NEV", 'C', 30, 0}, {"KOD", 'C', 10, 0}, {"DB", 'N', 10, 0},
                                       {"AR", 'N', 12, 2}, {"NAP", 'D', 8, 0}, {"OK", 'L', 1, 0}};
    const QByteArray cp1250 = EncodeCodePage(QStringLiteral("Őrült Űrhajó"), 1250);
    const QVector<QByteArray> names = {
        Pad("Alma", 30), Pad("Alma", 30, false, '\0'),       // pads differ, the texts agree
        Pad("Alma            X", 30), Pad("Alma            Y", 30),  // the first 16 bytes agree
        Pad("Abcdefghijklmnopq", 30), Pad("Abcdefghijklmnopr", 30),  // differ in the 17th byte only
        Pad("", 30), Pad("", 30, false, '\0'), Pad(cp1250, 30), Pad(EncodeCodePage(QStringLiteral("  behúzva"), 1250), 30)};
    const QVector<QByteArray> codes = {Pad("A1", 10), Pad("A1", 10, false, '\0'), Pad("", 10), Pad("B", 10),
                                       Pad(QByteArray("B\0C", 3), 10), Pad("0123456789", 10)};
    const QVector<QByteArray> counts = {Pad("5", 10, true), Pad("05", 10, true), Pad("-3", 10, true), Pad("abc", 10, true),
                                        Pad("nan", 10, true), Pad("", 10, true), Pad("+7", 10, true), Pad("1.5", 10, true)};
    const QVector<QByteArray> dates = {"20240229", "        ", "20241341", "20230228", "2024022 "};
    const QVector<QByteArray> flags = {"T", "F", "?", " ", "y", "n"};
    QVector<QByteArray> records;
    quint32 seed = 12345;
    const auto next = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 8) % quint32(n));
    };
    // More rows than the load samples before it decides which fields to cache, more distinct
    // prices than the cache holds, and a few deleted records.
    for (int r = 0; r < 1500; ++r) {
        QByteArray price;
        switch (next(4)) {
        case 0: price = Pad(QByteArray::number(next(5000)) + "." + QByteArray::number(10 + next(90)), 12, true); break;
        case 1: price = Pad("12.50", 12, true); break;
        case 2: price = Pad("12.5", 12, true); break;
        default: price = Pad(QList<QByteArray>{"inf", "", "1e5", "-0.125", "1,25"}[next(5)], 12, true); break;
        }
        records << QByteArray(r % 97 == 3 ? "*" : " ") + names[next(names.size())] + codes[next(codes.size())] +
                       counts[next(counts.size())] + price + dates[next(dates.size())] + flags[next(flags.size())];
    }
    const QString file = dir.File("bulk.dbf");
    WriteFile(file, RawTable(fields, records));

    TDbf dbf;
    ASSERT_TRUE(dbf.Open(file, 1250)) << dbf.LastError().toStdString();
    TRxMemoryData m;
    const int n = CopyDbfToMemory(dbf, m);
    ASSERT_EQ(n, dbf.RecordCount());
    ASSERT_LT(n, 1500);
    ASSERT_EQ(m.RecordCount(), n);
    QVector<QVector<QVariant>> expected(n);
    for (int r = 0; r < n; ++r)
        for (int f = 0; f < fields.size(); ++f) expected[r] << dbf.ValueAt(r, f);
    const auto compareAll = [&](const char* when) {
        for (int r = 0; r < n; ++r)
            for (int f = 0; f < fields.size(); ++f) {
                const QVariant want = expected[r][f], got = m.ValueAt(r, f);
                ASSERT_EQ(got.isValid(), want.isValid()) << when << " row " << r << " field " << fields[f].Name;
                ASSERT_EQ(got, want) << when << " row " << r << " field " << fields[f].Name;
            }
    };
    compareAll("after the load");
    // The decoded forms the cases were written for, so that agreement above is not agreement on nothing.
    QSet<QString> texts;
    for (int r = 0; r < n; ++r) texts << expected[r][0].toString();
    EXPECT_TRUE(texts.contains("Alma"));
    EXPECT_TRUE(texts.contains("Alma            X"));
    EXPECT_TRUE(texts.contains("Abcdefghijklmnopr"));
    EXPECT_TRUE(texts.contains(QStringLiteral("Őrült Űrhajó")));
    EXPECT_TRUE(texts.contains(QStringLiteral("  behúzva")));

    // Every row that reads "Alma" shares one stored text with others; editing one row changes that row only.
    int almaRow = -1;
    for (int r = 0; r < n && almaRow < 0; ++r)
        if (expected[r][0].toString() == "Alma") almaRow = r;
    ASSERT_GE(almaRow, 0);
    ASSERT_TRUE(m.SetRecNo(almaRow));
    m.Edit();
    m.SetValue(0, QStringLiteral("Körte"));
    m.Post();
    expected[almaRow][0] = QStringLiteral("Körte");
    compareAll("after an edit");
    m.SortOnFields({"NEV"});
    m.First();
    EXPECT_FALSE(m.Value(0).isValid());  // blanks (null) sort first
}

// The manufacturer list read straight from the records is the one the generic walk over the
// same rows gives: exact IDs cut to 10 characters, the last name of an ID wins (also a name
// that comes back), rows with an empty ID or name are skipped, entries already in the list stay.
TEST(DbfBulkLoad, ManufacturerListFromRecordsMatchesTheGenericWalk)
{
    TTempProgramDir dir;
    const QVector<TRawField> fields = {{"UGYKOD", 'C', 12, 0}, {"UGYNEV", 'C', 20, 0}};
    const QVector<QPair<QByteArray, QByteArray>> rows = {
        {"G1", "Egy"}, {"G2", ""}, {"", "Senki"}, {"G1", "Kettő"}, {"G1", "Egy"}, {"ABCDEFGHIJK1", "Hosszú"},
        {"ABCDEFGHIJK2", "Hosszabb"}, {"G3", "Harmadik"}, {"C", "Régi név"}, {"G2", "Kettes"}};
    QVector<QByteArray> records;
    for (int rep = 0; rep < 40; ++rep)  // repeats, so that the bytes seen before are taken from the cache
        for (const auto& row : rows) {
            const QByteArray name = EncodeCodePage(QString::fromUtf8(row.second), 1250);
            records << " " + Pad(row.first, 12, false, rep % 2 ? '\0' : ' ') + Pad(name, 20);
        }
    const QString file = dir.File("gyarto.dbf");
    WriteFile(file, RawTable(fields, records));
    TDbf dbf;
    ASSERT_TRUE(dbf.Open(file, 1250));
    TRxMemoryData copy;
    CopyDbfToMemory(dbf, copy);

    const TListSimpleID start = {{"C", "Első"}, {"X", "Iksz"}};
    TListSimpleID fromRecords = start, generic = start;
    LoadSimpleIDList(fromRecords, &dbf, "UGYKOD", "UGYNEV");
    LoadSimpleIDList(generic, &copy, "UGYKOD", "UGYNEV");
    const auto text = [](const TListSimpleID& l) {
        QStringList out;
        for (const TSimpleID& e : l) out << e.ID + "=" + e.Name;
        return out;
    };
    EXPECT_EQ(text(fromRecords), text(generic));
    EXPECT_EQ(text(fromRecords), QStringList({QStringLiteral("C=Régi név"), "X=Iksz", "G1=Egy", QStringLiteral("ABCDEFGHIJ=Hosszabb"),
                                              "G3=Harmadik", "G2=Kettes"}));
}

// A table big enough for the records block to be mapped in huge pages: appends grow the block,
// deletes and edits reach the file, and the file reads back complete.
TEST(DbfBulkLoad, BigTableWritesThroughItsRecordsBlock)
{
    TTempProgramDir dir;
    const QString file = dir.File("nagy.dbf");
    TListDBFField l;
    AddDBFField(l, "KOD", TFieldType::String, false, 0, 20);
    AddDBFField(l, "NEV", TFieldType::String, false, 0, 200);
    AddDBFField(l, "DB", TFieldType::Integer, false, 0, 9);
    TDbfWriter w;
    ASSERT_TRUE(w.Begin(file, l, 1250));
    const int rows = 24000;  // 24,000 x 230 bytes: over 5 MB
    for (int r = 0; r < rows; ++r) w.Append({QStringLiteral("K%1").arg(r), QStringLiteral("név %1").arg(r), r});
    ASSERT_TRUE(w.Commit());
    {
        TDbf t;
        ASSERT_TRUE(t.Open(file, 1250));
        ASSERT_EQ(t.RecordCount(), rows);
        EXPECT_EQ(t.ValueAt(rows - 1, 1).toString(), QStringLiteral("név %1").arg(rows - 1));
        for (int k = 0; k < 3; ++k) {
            t.Append();
            t.SetValue(0, QStringLiteral("ÚJ%1").arg(k));
            t.SetValue(2, 1000000 + k);
            t.Post();
        }
        ASSERT_TRUE(t.SetRecNo(5));
        t.Delete();
        ASSERT_TRUE(t.SetRecNo(100));
        t.Edit();
        t.SetValue(1, QStringLiteral("átírva"));
        t.Post();
        EXPECT_EQ(t.PhysicalRecordCount(), rows + 3);
    }
    TDbf t;
    ASSERT_TRUE(t.Open(file, 1250));
    EXPECT_EQ(t.PhysicalRecordCount(), rows + 3);
    ASSERT_EQ(t.RecordCount(), rows + 2);
    EXPECT_EQ(t.ValueAt(5, 0).toString(), "K6");
    EXPECT_EQ(t.ValueAt(100, 1).toString(), QStringLiteral("átírva"));
    EXPECT_EQ(t.ValueAt(rows + 1, 0).toString(), QStringLiteral("ÚJ2"));
    EXPECT_EQ(t.ValueAt(rows + 1, 2).toLongLong(), 1000002);
    EXPECT_EQ(QFileInfo(file).size(), 32 + 32 * 3 + 1 + qint64(rows + 3) * 230 + 1);
}
