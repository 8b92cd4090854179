/*
 * Exercises the dBase table store from the file's bytes upward. The fixture creates a five-field
 * table in code page 1250 and appends three rows, so that each test starts from a file whose exact
 * size and layout are known. Bytes and WriteBytes read and replace the whole file, which lets a
 * test plant a damaged header or a cut-off record and then reopen it through TDbf. Names opens a
 * separate handle, so each check sees what another reader finds on disk, not what the writing
 * handle holds in memory.
 */
#include "CodePage.h"
#include "GTestQt.h"
#include "TestSupport.h"
#include "UtilDBF.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {
// Five fields, not three. The stored record is 1 deletion byte + 30 + 10 + 6 + 8 + 1 = 56 bytes.
// The date is requested with width 99, but it is stored in 8 bytes (its size reads back as 0 in
// EnsureCreatesOnceAndCountsFields). The fifth argument is the number of decimals and the sixth is
// the width.
TListDBFField ThreeFields()
{
    TListDBFField l;
    AddDBFField(l, "NEV", TFieldType::String, false, 0, 30);
    AddDBFField(l, "AR", TFieldType::Float, false, 2, 10);
    AddDBFField(l, "DB", TFieldType::Float, false, 0, 6);
    AddDBFField(l, "NAP", TFieldType::Date, false, 0, 99);
    AddDBFField(l, "OK", TFieldType::Boolean, false, 0, 1);
    return l;
}

// Sets values by field position and posts. An invalid QVariant writes a null (blank) cell. If Post
// throws, the dataset is left appending, so a caller that catches must call Cancel.
void AddRow(TDbf& t, const QVariantList& v)
{
    t.Append();
    for (int i = 0; i < v.size(); ++i) t.SetValue(i, v[i]);
    t.Post();
}

// On a failed open it returns a one-entry marker list instead of an empty one, so that a
// comparison against an expected empty list still fails. Code page 0 means the code page stored in
// the file.
QStringList Names(const QString& file, int cp = 1250)
{
    TDbf t;
    QStringList out;
    if (!t.Open(file, cp)) return {"<nem nyílt meg>"};
    for (t.First(); !t.Eof(); t.Next()) out << t.AsString(0);
    return out;
}

// Each test gets its own temporary program directory, so the table file and the Data/debug.txt log
// never leak between tests.
struct DbfFixture : ::testing::Test {
    TTempProgramDir dir;
    QString file;
    void SetUp() override
    {
        file = dir.File("t.dbf");
        ASSERT_TRUE(CreateDBFTable(file, ThreeFields(), 1250));
        TDbf t;
        ASSERT_TRUE(t.Open(file, 1250));
        // Row one fills every field with non-ASCII text. Row two leaves all but the name null. Row
        // three carries negative numbers and a value that must round.
        AddRow(t, {QStringLiteral("Őrült Űrhajó"), 1234.5, 3, QDate(2024, 2, 29), true});
        AddRow(t, {"alma", QVariant(), QVariant(), QVariant(), QVariant()});
        AddRow(t, {"körte", -0.125, -7, QDate(1999, 12, 31), false});
    }
    // Whole-file read with no check on the open: a missing file yields an empty array.
    QByteArray Bytes() const
    {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
    // Truncates and rewrites the whole file; the tests use it to plant damaged or shortened
    // tables.
    void WriteBytes(const QByteArray& b) const
    {
        QFile f(file);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(b);
    }
};
}

TEST_F(DbfFixture, HeaderLayoutAndValues)
{
    const QByteArray b = Bytes();
    // 56 bytes, the same sum as in ThreeFields.
    const int recLen = 1 + 30 + 10 + 6 + 8 + 1;
    EXPECT_EQ(uchar(b[0]), 0x03);
    EXPECT_EQ(uchar(b[29]), 0xC8);
    EXPECT_EQ(uchar(b[4]), 3);
    // Header length is 32 + 5 descriptors × 32 + 1 terminator byte = 193.
    EXPECT_EQ(uchar(b[8]) | (uchar(b[9]) << 8), 32 + 5 * 32 + 1);
    EXPECT_EQ(uchar(b[10]) | (uchar(b[11]) << 8), recLen);
    // 193 + 3 records × 56 + 1 end-marker byte = 362.
    EXPECT_EQ(b.size(), 32 + 5 * 32 + 1 + 3 * recLen + 1);
    EXPECT_EQ(uchar(b.back()), 0x1A);
    const QByteArray rec1 = b.mid(32 + 5 * 32 + 1, recLen);
    // The deletion flag is a space. The text is in its single-byte form, left-aligned and
    // space-padded to 30. AR is right-aligned to 10 with two decimals (1234.5 becomes "1234.50"),
    // DB is right-aligned to 6, the date is YYYYMMDD, and the logical is T.
    EXPECT_EQ(rec1, QByteArray(" ") + QByteArray("\xD5r\xFClt \xDBrhaj\xF3").leftJustified(30, ' ') + "   1234.50" + "     3" + "20240229" + "T");

    TDbf t;
    // Code page 0 makes the open take the code page from header byte 29, which reads back as 1250.
    ASSERT_TRUE(t.Open(file, 0));  // the file's own code page
    EXPECT_EQ(t.CodePage(), 1250);
    ASSERT_EQ(t.FieldCount(), 5);
    EXPECT_EQ(t.Fields()[1].Type, TFieldType::Float);
    // DB was created as Float with no decimals and reads back typed as Integer.
    EXPECT_EQ(t.Fields()[2].Type, TFieldType::Integer);
    EXPECT_EQ(t.FieldValue("NEV").toString(), QStringLiteral("Őrült Űrhajó"));
    EXPECT_EQ(t.FieldValue("DB").toLongLong(), 3);
    EXPECT_EQ(t.FieldValue("NAP").toDate(), QDate(2024, 2, 29));
    t.Next();
    // Blank numeric, date and logical cells in row two read as invalid QVariants, not as zero or
    // false.
    for (int f = 1; f < 5; ++f) EXPECT_FALSE(t.Value(f).isValid()) << f;
    t.Next();
    // -0.125 is written with two decimals as -0.13, so the exact double comparison holds.
    EXPECT_EQ(t.FieldValue("AR").toDouble(), -0.13);  // two decimals, half away from zero
    EXPECT_EQ(t.FieldValue("OK").toBool(), false);
}

TEST_F(DbfFixture, EveryWriteLeavesAValidFile)
{
    TDbf t;
    ASSERT_TRUE(t.Open(file, 1250));
    ASSERT_TRUE(t.Locate("NEV", "alma"));
    t.Edit();
    // The new name is longer than 30 characters; the file keeps only the first 30.
    t.SetFieldValue("NEV", QStringLiteral("alma és szilva, ami hosszabb harminc karakternél"));
    t.Post();
    EXPECT_EQ(Names(file), QStringList({QStringLiteral("Őrült Űrhajó"), QStringLiteral("alma és szilva, ami hosszabb h"), "körte"}));
    t.First();
    // Delete only marks the row. A fresh reader skips it, but PhysicalRecordCount still counts it
    // below: 3 original rows + 1 appended = 4.
    t.Delete();
    EXPECT_EQ(Names(file), QStringList({QStringLiteral("alma és szilva, ami hosszabb h"), "körte"}));
    AddRow(t, {"új", 1, 1, QDate(2025, 1, 1), true});
    EXPECT_EQ(Names(file).size(), 3);
    TDbf other;
    ASSERT_TRUE(other.Open(file));
    EXPECT_EQ(other.PhysicalRecordCount(), 4);  // the deleted row stays until packed
    // A number too wide for its column is refused; nothing reaches the file.
    const QByteArray before = Bytes();
    t.Append();
    t.SetFieldValue("NEV", "túl nagy");
    // 1234567 has 7 digits and DB is 6 wide, so Post must throw and leave the file byte for byte
    // as before.
    t.SetFieldValue("DB", 1234567);
    EXPECT_THROW(t.Post(), EDataSetError);
    t.Cancel();
    EXPECT_EQ(Bytes(), before);
    t.Close();
    // t is closed but other still holds the table, so packing is refused.
    EXPECT_FALSE(PackDBFTable(file));  // another user still has it open
    other.Close();
    EXPECT_TRUE(PackDBFTable(file));
    TDbf packed;
    ASSERT_TRUE(packed.Open(file));
    EXPECT_EQ(packed.PhysicalRecordCount(), 3);
    EXPECT_EQ(packed.RecordCount(), 3);
}

// A disk that fills up in the middle of a new record (here: a file size limit, which cuts the
// write the same way): the append fails, and the file is as before, end marker included, so
// that readers that read up to the marker see no half row either.
TEST_F(DbfFixture, AppendCutShortByAFullDiskLeavesTheFileAsItWas)
{
    const QByteArray before = Bytes();
    TDbf t;
    ASSERT_TRUE(t.Open(file, 1250));
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Ignoring SIGXFSZ turns a write past the size limit into a short write instead of ending the
    // process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // The limit is 10 bytes over the current size, less than one 56-byte record, so the append's
    // write is cut in the middle of the record.
    small.rlim_cur = rlim_t(before.size() + 10);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool threw = false;
    try {
        AddRow(t, {"teli lemez", 1, 1, QDate(2025, 1, 1), true});
    } catch (const EDataSetError&) {
        threw = true;
        t.Cancel();
    }
    // Restored before the next AddRow, which needs the room again.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_TRUE(threw);
    EXPECT_EQ(Bytes(), before);
    EXPECT_EQ(t.PhysicalRecordCount(), 3);
    // Room again: the next row goes where the failed one would have.
    AddRow(t, {"van hely", 1, 1, QDate(2025, 1, 1), true});
    t.Close();
    EXPECT_EQ(Names(file), QStringList({QStringLiteral("Őrült Űrhajó"), "alma", QStringLiteral("körte"), "van hely"}));
    EXPECT_EQ(Bytes().right(1), QByteArray("\x1a"));
}

// An append killed after its record was written and before the header's count was: the record
// after the counted ones is no row (the count is what dBase readers go by), and the next append
// writes over it, so that readers that read up to the end marker never see it as a lasting row.
TEST_F(DbfFixture, RecordOfAnAppendKilledBeforeItsCountIsNoRowAndTheNextAppendWritesOverIt)
{
    QByteArray b = Bytes();
    const int hdr = 32 + 5 * 32 + 1, recLen = 1 + 30 + 10 + 6 + 8 + 1;
    ASSERT_EQ(b.size(), hdr + 3 * recLen + 1);
    // Header count lowered to 2 while the third record's bytes stay in place, as after an append
    // killed between writing its record and writing the count.
    b[4] = char(2);
    WriteBytes(b);
    {
        TDbf t;
        ASSERT_TRUE(t.Open(file, 1250));
        EXPECT_EQ(t.RecordCount(), 2);
        // One whole record before the end marker beyond the count is not treated as a cut-short
        // table.
        EXPECT_FALSE(t.CutShort());
        AddRow(t, {"utána", 1, 1, QDate(2025, 1, 1), true});
    }
    const QByteArray after = Bytes();
    // Size unchanged: the new row overwrote the uncounted record instead of being added after it.
    EXPECT_EQ(after.size(), hdr + 3 * recLen + 1);
    EXPECT_EQ(uchar(after[4]), 3);
    EXPECT_EQ(Names(file), QStringList({QStringLiteral("Őrült Űrhajó"), "alma", QStringLiteral("utána")}));
}

TEST_F(DbfFixture, SharedAndExclusiveOpening)
{
    TDbf shared, exclusive, second;
    ASSERT_TRUE(shared.Open(file));
    // An exclusive open fails while any shared handle is open, and it leaves an error text.
    EXPECT_FALSE(exclusive.Open(file, 0, TDbfOpenMode::Exclusive));
    EXPECT_FALSE(exclusive.Active());
    EXPECT_FALSE(exclusive.LastError().isEmpty());
    EXPECT_TRUE(second.Open(file));
    // Pack needs the only handle; with two shared handles open it throws.
    EXPECT_THROW(shared.Pack(), EDataSetError);  // packing needs the table alone
    shared.Close();
    second.Close();
    ASSERT_TRUE(exclusive.Open(file, 0, TDbfOpenMode::Exclusive));
    // Once the exclusive handle holds the table, shared opens, packing and restructuring are all
    // refused.
    EXPECT_FALSE(shared.Open(file));
    EXPECT_FALSE(PackDBFTable(file));
    EXPECT_FALSE(RestructureDBFTable(file, ThreeFields().mid(0, 2), 1250));
    exclusive.Close();
    EXPECT_TRUE(shared.Open(file));
}

TEST_F(DbfFixture, RestructureKeepsSameNamedFields)
{
    {
        TDbf t;
        ASSERT_TRUE(t.Open(file));
        t.Last();
        // Marks körte deleted so the restructure can be checked to copy deleted records as
        // deleted.
        t.Delete();
    }
    TListDBFField l;
    // Matched to AR regardless of case; the stored name is upper case, width 12, three decimals.
    AddDBFField(l, "ar", TFieldType::Float, false, 3, 12);  // same name, other width
    AddDBFField(l, "NEV", TFieldType::String, false, 0, 5);
    AddDBFField(l, "UJ", TFieldType::Date, false, 0, 0);
    ASSERT_TRUE(RestructureDBFTable(file, l, 1250));
    TDbf t;
    ASSERT_TRUE(t.Open(file));
    ASSERT_EQ(t.FieldCount(), 3);
    EXPECT_EQ(t.DbfFields()[0].Name, "AR");
    EXPECT_EQ(t.DbfFields()[0].Length, 12);
    EXPECT_EQ(t.PhysicalRecordCount(), 3);  // the deleted record is kept, still deleted
    EXPECT_EQ(t.RecordCount(), 2);
    // 1234.5 fits the wider AR field and is copied unchanged.
    EXPECT_EQ(t.FieldValue("AR").toDouble(), 1234.5);
    // NEV is cut to the new width of 5 characters.
    EXPECT_EQ(t.FieldValue("NEV").toString(), QStringLiteral("Őrült"));
    // A field that did not exist before starts out null; DB, which is missing from the new list,
    // is dropped.
    EXPECT_FALSE(t.FieldValue("UJ").isValid());
    EXPECT_FALSE(t.HasField("DB"));
}

TEST_F(DbfFixture, EnsureCreatesOnceAndCountsFields)
{
    const QString fresh = dir.File("uj.dbf");
    ASSERT_TRUE(EnsureDBFTable(fresh, ThreeFields(), 1250));
    const QByteArray created = [&] { QFile f(fresh); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    // A second Ensure on a matching table leaves every byte as it was.
    ASSERT_TRUE(EnsureDBFTable(fresh, ThreeFields(), 1250));
    QFile f(fresh);
    f.open(QIODevice::ReadOnly);
    EXPECT_EQ(f.readAll(), created);

    TListDBFField renamed = ThreeFields();
    // EnsureDBFTable compares field counts, not names: a renamed field with the same count causes
    // no rebuild.
    renamed[0].FieldName = "MAS";  // same count: left as it is
    const QByteArray before = Bytes();
    EXPECT_TRUE(EnsureDBFTable(file, renamed, 1250));
    EXPECT_EQ(Bytes(), before);
    TListDBFField more = ThreeFields();
    AddDBFField(more, "UJMEZO", TFieldType::String, false, 0, 10);
    // Found through the upper-case name; the extra field makes the count differ, so the table is
    // rebuilt and its three rows are kept.
    EXPECT_TRUE(EnsureDBFTable(dir.File("T.DBF"), more, 1250));  // found without regard to case
    TListDBFField read;
    ReadDBFFields(file, read);
    ASSERT_EQ(read.size(), 6);
    EXPECT_EQ(read[5].FieldName, "UJMEZO");
    EXPECT_EQ(read[3].FieldType, TFieldType::Date);
    // Date fields report size 0 whatever width was asked for (99 here).
    EXPECT_EQ(read[3].Size, 0);
    EXPECT_EQ(read[1].Precision, 2);
    EXPECT_EQ(Names(file).size(), 3);

    TListDBFField l;
    // Names over 64 characters are cut to 64, and the requested date width 12 becomes 0.
    AddDBFField(l, QString(70, 'X'), TFieldType::Date, false, 0, 12);
    EXPECT_EQ(l[0].FieldName.size(), 64);
    EXPECT_EQ(l[0].Size, 0);
    EXPECT_EQ(FindDBFField(more, "ujmezo"), 5);
    EXPECT_EQ(FindDBFField(more, "nincs"), -1);
    TDbf t;
    // A missing file fails to open and leaves the handle inactive; reading its fields yields an
    // empty list.
    EXPECT_FALSE(OpenDBF(t, dir.File("nincs.dbf"), 1250));
    EXPECT_FALSE(t.Active());
    ReadDBFFields(dir.File("nincs.dbf"), read);
    EXPECT_TRUE(read.isEmpty());
    // An empty field list is refused, and no file is left behind.
    EXPECT_FALSE(CreateDBFTable(dir.File("rossz.dbf"), {}, 1250));
    EXPECT_FALSE(QFileInfo::exists(dir.File("rossz.dbf")));
}

TEST_F(DbfFixture, DamagedFilesFailCleanly)
{
    const QByteArray good = Bytes();
    const int hdr = 32 + 5 * 32 + 1;
    // Copy of the good file with one byte replaced.
    auto with = [&](int pos, char c) { QByteArray b = good; b[pos] = c; return b; };
    struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"header only half", good.left(20)},
        {"header length past the end", with(9, char(0x70))},
        {"record length disagrees", with(10, char(50))},
        {"unknown field type", with(32 + 11, 'Q')},
        {"zero-length field", with(32 + 16, 0)},
        {"no field descriptors", with(32, char(0x0D))},
    };
    for (const auto& c : cases) {
        WriteBytes(c.bytes);
        TDbf t;
        EXPECT_FALSE(t.Open(file)) << c.name;
        EXPECT_FALSE(t.Active()) << c.name;
        EXPECT_EQ(t.RecordCount(), 0) << c.name;
        TListDBFField l;
        ReadDBFFields(file, l);
        EXPECT_TRUE(l.isEmpty()) << c.name;
        // Ensure must fail on a damaged table instead of rebuilding it, so its bytes stay for
        // inspection.
        EXPECT_FALSE(EnsureDBFTable(file, ThreeFields(), 1250)) << c.name;
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        EXPECT_EQ(f.readAll(), c.bytes) << c.name << ": a damaged table must not be rewritten";
    }
    // Garbage in numeric, date and logical fields reads as null; so do the texts a number parser
    // would take for not-a-number or infinity (the workbook export showed them).
    for (const char* text : {"       nan", "       inf", " -infinity", "  INFINITY", "      +Inf", "       NaN"}) {
        QByteArray b = good;
        b.replace(hdr + 31, 10, text);
        b.replace(hdr + 41, 6, QByteArray(text).right(6));
        WriteBytes(b);
        TDbf t;
        ASSERT_TRUE(t.Open(file)) << text;
        EXPECT_FALSE(t.Value(1).isValid()) << text;
        EXPECT_FALSE(t.Value(2).isValid()) << text;
        TRxMemoryData m;
        // The bulk copy into memory must give the same nulls as the cell-by-cell reads.
        CopyDbfToMemory(t, m);
        EXPECT_FALSE(m.FieldValue("AR").isValid()) << text;
        EXPECT_FALSE(m.FieldValue("DB").isValid()) << text;
    }
    QByteArray b = good;
    const int rec = hdr;
    // A number with a letter, a row of overflow stars, month 13, and a logical '?': each of the
    // four reads as null.
    b.replace(rec + 31, 10, "  12x.5   ");
    b.replace(rec + 41, 6, "******");
    b.replace(rec + 47, 8, "20241341");
    b[rec + 55] = '?';
    WriteBytes(b);
    TDbf t;
    ASSERT_TRUE(t.Open(file));
    for (int f = 1; f < 5; ++f) EXPECT_FALSE(t.Value(f).isValid()) << f;
    // A null read through AsFloat gives 0.0.
    EXPECT_EQ(t.AsFloat(1), 0.0);
    // A memo field reads as empty text and is left alone by writes.
    b = good;
    // NEV's descriptor type becomes M with its width unchanged. The field becomes read-only and
    // its value is not valid.
    b[32 + 11] = 'M';
    WriteBytes(b);
    ASSERT_TRUE(t.Open(file));
    EXPECT_FALSE(t.FieldValue("NEV").isValid());
    EXPECT_TRUE(t.Fields()[0].ReadOnly);
}

TEST_F(DbfFixture, FilterAndCopyIntoMemory)
{
    TDbf t;
    // Keeps rows whose OK is false. The null OK of alma also passes, because an invalid QVariant
    // converts to false.
    t.SetOnFilterRecord([](TDataSet& ds) { return ds.FieldValue("OK").toBool() == false; });
    t.SetFiltered(true);
    // The filter is set before OpenDBF and still applies after the open.
    ASSERT_TRUE(OpenDBF(t, file, 1250));  // the filter survives the reopen
    EXPECT_EQ(t.RecordCount(), 2);
    TRxMemoryData m;
    // Only the two rows that pass the filter are copied.
    EXPECT_EQ(CopyDbfToMemory(t, m), 2);
    EXPECT_EQ(m.FieldCount(), 5);
    m.First();
    EXPECT_EQ(m.FieldValue("NEV").toString(), "alma");
    EXPECT_FALSE(m.FieldValue("AR").isValid());
    m.Next();
    EXPECT_EQ(m.FieldValue("NEV").toString(), "körte");
    EXPECT_EQ(m.FieldValue("DB").toLongLong(), -7);
    EXPECT_EQ(m.FieldValue("NAP").toDate(), QDate(1999, 12, 31));
    EXPECT_EQ(m.FieldValue("OK").toBool(), false);
    // A stored F reads as a valid false, unlike alma's null.
    EXPECT_TRUE(m.FieldValue("OK").isValid());

    TRxMemoryData dst;
    dst.CreateTable({{"NEV", TFieldType::String, 50}, {"DB", TFieldType::Float}, {"MAS", TFieldType::String, 5}});
    dst.Append();
    // Fills fields by name: NEV and DB from t's current row. MAS has no match and stays untouched.
    // DB is null because alma's DB is blank.
    CopyMatchingFields(t, dst);
    dst.Post();
    EXPECT_EQ(dst.FieldValue("NEV").toString(), "alma");
    EXPECT_FALSE(dst.FieldValue("DB").isValid());
}

TEST_F(DbfFixture, TextsInCodePage852)
{
    const QString f852 = dir.File("v.dbf");
    TListDBFField l;
    AddDBFField(l, "VNEV", TFieldType::String, false, 0, 20);
    ASSERT_TRUE(CreateDBFTable(f852, l, 852));
    {
        TDbf t;
        ASSERT_TRUE(t.Open(f852, 852));
        AddRow(t, {QStringLiteral("ŐŰőű Árvíz €")});
    }
    QFile raw(f852);
    raw.open(QIODevice::ReadOnly);
    const QByteArray b = raw.readAll();
    // Header byte 29 records 852, as 0xC8 records 1250 in HeaderLayoutAndValues.
    EXPECT_EQ(uchar(b[29]), 0x64);
    // Skips the 65-byte header and the deletion flag. A character with no 852 form is written as
    // '?'.
    EXPECT_EQ(b.mid(32 + 32 + 1 + 1, 12), QByteArray("\x8A\xEB\x8B\xFB \xB5rv\xA1z ?"));
    EXPECT_EQ(Names(f852, 0), QStringList({QStringLiteral("ŐŰőű Árvíz ?")}));
    // Forcing 1250 on an 852 file decodes the same bytes into different text.
    EXPECT_NE(Names(f852, 1250), QStringList({QStringLiteral("ŐŰőű Árvíz ?")}));
}

TEST_F(DbfFixture, LastRecordCutShortReadsTheCompleteOnesAndTheFirstWriteMendsTheFile)
{
    const QByteArray good = Bytes();
    const int hdr = 32 + 5 * 32 + 1, recLen = 1 + 30 + 10 + 6 + 8 + 1;
    auto with = [&](int pos, char c) { QByteArray b = good; b[pos] = c; return b; };
    struct {
        const char* name;
        QByteArray bytes;
        int complete;
    } cases[] = {
        {"last record half written", good.left(hdr + 2 * recLen + recLen / 2), 2},
        {"first record cut short", good.left(hdr + 40), 0},
        {"no end marker, one record short", good.left(hdr + 2 * recLen), 2},
        {"record count too high", with(4, char(200)), 3},
        {"record count huge", with(7, char(0x7F)), 3},
    };
    for (const auto& c : cases) {
        WriteBytes(c.bytes);
        {
            TDbf t;
            ASSERT_TRUE(t.Open(file, 1250)) << c.name << ": " << t.LastError().toStdString();
            EXPECT_TRUE(t.CutShort()) << c.name;
            EXPECT_EQ(t.RecordCount(), c.complete) << c.name;
            if (c.complete > 0) {
                EXPECT_EQ(t.AsString(0), QStringLiteral("Őrült Űrhajó")) << c.name;
            }
        }
        // Opening a cut-short table must not touch the file; only a write mends it.
        EXPECT_EQ(Bytes(), c.bytes) << c.name << ": reading must not change the file";
        // A field count that matches is not a reason to rebuild.
        EXPECT_TRUE(EnsureDBFTable(file, ThreeFields(), 1250)) << c.name;
        EXPECT_EQ(Bytes(), c.bytes) << c.name;
        {
            TDbf t;
            ASSERT_TRUE(t.Open(file, 1250)) << c.name;
            // The first write cuts away the partial bytes, puts the new row after the complete
            // ones, and rewrites the count and the end marker.
            AddRow(t, {"új sor", 1.5, 2, QDate(2024, 5, 6), false});
            EXPECT_FALSE(t.CutShort()) << c.name;
        }
        const QByteArray mended = Bytes();
        const int rows = c.complete + 1;
        EXPECT_EQ(mended.size(), hdr + rows * recLen + 1) << c.name;
        EXPECT_EQ(uchar(mended.back()), 0x1A) << c.name;
        EXPECT_EQ(uchar(mended[4]) | (uchar(mended[5]) << 8) | (uchar(mended[6]) << 16) | (uchar(mended[7]) << 24), rows)
            << c.name;
        // Compares from byte 32 on, past the header's first 32 bytes where the count lives, so the
        // descriptors and every complete record must be unchanged.
        EXPECT_EQ(mended.left(hdr + c.complete * recLen).mid(32), good.left(hdr + c.complete * recLen).mid(32)) << c.name;
        QStringList expected = QStringList({QStringLiteral("Őrült Űrhajó"), "alma", QStringLiteral("körte")}).mid(0, c.complete);
        expected << QStringLiteral("új sor");
        EXPECT_EQ(Names(file), expected) << c.name;
    }
    // Changing a row in place mends the count as well.
    WriteBytes(good.left(hdr + 2 * recLen + 7));
    {
        TDbf t;
        ASSERT_TRUE(t.Open(file, 1250));
        t.Edit();
        t.SetValue(0, "alma2");
        t.Post();
    }
    EXPECT_EQ(Bytes().size(), hdr + 2 * recLen + 1);
    EXPECT_EQ(uchar(Bytes()[4]), 2);
    EXPECT_EQ(Names(file), QStringList({"alma2", "alma"}));
    // Support finds the mend in the debug log.
    QDir().mkpath(dir.File("Data"));
    // One whole record plus 3 bytes. The delete mends the file and writes the message below to the
    // debug log; the only row is now deleted, so Names is empty.
    WriteBytes(good.left(hdr + recLen + 3));
    {
        TDbf t;
        ASSERT_TRUE(t.Open(file, 1250));
        t.Delete();
    }
    EXPECT_TRUE(DecodeCodePage(dir.Read("Data/debug.txt"), 1250)
                    .contains(QStringLiteral("A tábla utolsó rekordja csonka volt, levágva; 1 teljes rekord maradt: ") + file));
    EXPECT_EQ(Bytes().size(), hdr + recLen + 1);
    EXPECT_EQ(Names(file), QStringList());
    // A table of an older layout whose last record is cut short is rebuilt with its complete rows.
    WriteBytes(good.left(hdr + 2 * recLen + 9));
    TListDBFField two;
    AddDBFField(two, "NEV", TFieldType::String, false, 0, 30);
    AddDBFField(two, "UJ", TFieldType::String, false, 0, 5);
    ASSERT_TRUE(EnsureDBFTable(file, two, 1250));
    EXPECT_EQ(Names(file), QStringList({QStringLiteral("Őrült Űrhajó"), "alma"}));
    EXPECT_EQ(Bytes().size(), 32 + 2 * 32 + 1 + 2 * (1 + 30 + 5) + 1);
}

TEST_F(DbfFixture, RestructureKeepsRowsWhoseValuesDoNotFitTheNewType)
{
    QDir().mkpath(dir.File("Data"));
    TListDBFField old;
    AddDBFField(old, "KOD", TFieldType::String, false, 0, 10);
    AddDBFField(old, "MENNY", TFieldType::String, false, 0, 10);
    AddDBFField(old, "AR", TFieldType::Float, false, 2, 12);
    const QString f = dir.File("r.dbf");
    ASSERT_TRUE(CreateDBFTable(f, old, 1250));
    {
        TDbf t;
        ASSERT_TRUE(t.Open(f, 1250));
        // MENNY is text here and becomes a number below. "sok" and "nan" cannot convert, and
        // 123456789.50 needs 12 characters where the new AR holds 8.
        AddRow(t, {"A", "12", 15.5});
        AddRow(t, {"B", "sok", 99.25});        // text that is no number
        AddRow(t, {"C", "7", 123456789.5});   // a price too wide for the new width
        AddRow(t, {"D", "nan", 1.0});         // not-a-number text
    }
    TListDBFField now;
    AddDBFField(now, "KOD", TFieldType::String, false, 0, 10);
    // Zero decimals, so the converted values read back as integers (12LL).
    AddDBFField(now, "MENNY", TFieldType::Float, false, 0, 6);
    AddDBFField(now, "AR", TFieldType::Float, false, 2, 8);
    ASSERT_TRUE(RestructureDBFTable(f, now, 1250));
    TDbf t;
    ASSERT_TRUE(t.Open(f, 1250));
    struct {
        const char* kod;
        QVariant menny, ar;
    } rows[] = {
        {"A", 12LL, 15.5},
        {"B", QVariant(), 99.25},
        {"C", 7LL, QVariant()},
        {"D", QVariant(), 1.0},
    };
    ASSERT_EQ(t.RecordCount(), 4);
    t.First();
    for (const auto& r : rows) {
        EXPECT_EQ(t.AsString(0), r.kod);
        EXPECT_EQ(t.Value(1), r.menny) << r.kod;
        EXPECT_EQ(t.Value(2), r.ar) << r.kod;
        t.Next();
    }
    const QString log = DecodeCodePage(dir.Read("Data/debug.txt"), 1250);
    // One log entry for each value that did not fit: B's MENNY, C's AR and D's MENNY. The rows
    // themselves are kept with those fields null.
    EXPECT_EQ(log.count(QStringLiteral("Táblaátalakítás")), 3) << log.toStdString();
    // Records are numbered from 1 in the log, so B, the second row, is record 2.
    EXPECT_TRUE(log.contains(QStringLiteral("2. rekord MENNY mezőjének értéke (sok)"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("3. rekord AR mezőjének"))) << log.toStdString();
}
