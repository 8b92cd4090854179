// The archive pass and the archive zip on real tables in a temporary program folder, read back
// by an independent reader (python3-dbfread) and by libzip.
#include "MainIni.h"
#include "Paths.h"
#include "TestSupport.h"
#include "UtilArhiv.h"
#include "UtilMegfej.h"
#include "UtilMegrend.h"
#include "ZipArchive.h"
#include "dMainData.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {
// One header row. An invalid kelt leaves KELT empty and writes EV as 2024.
struct TOrderRow {
    QString number;
    QDate kelt;
    int state = 1;
    int serial = 1;
};

// ASSERT_TRUE in a void helper returns only from the helper, so after a failed open the calling
// test goes on and fails at its own checks.
void AppendRows(const QString& file, const QVector<TOrderRow>& rows)
{
    TDbf dbf;
    ASSERT_TRUE(OpenDBF(dbf, file, 1250)) << dbf.LastError().toStdString();
    for (const TOrderRow& r : rows) {
        dbf.Append();
        dbf.SetFieldValue("BIZSORSZAM", r.number);
        dbf.SetFieldValue("EV", r.kelt.isValid() ? r.kelt.year() : 2024);
        dbf.SetFieldValue("SORSZAM", r.serial);
        dbf.SetFieldValue("UGYFELNEV", QStringLiteral("Őrült Űrhajó Kft."));
        if (r.kelt.isValid()) dbf.SetFieldValue("KELT", r.kelt);
        dbf.SetFieldValue("STATE", r.state);
        // NETTO and UGYFELNEV are the same in every row. Rows differ only in number, issue date,
        // state and serial.
        dbf.SetFieldValue("NETTO", 1200.5);
        dbf.Post();
    }
}

// Every row of a table as dbfread reads it: {"live": [...numbers], "deleted": n, "rows": [...]}.
QJsonObject ReadWithDbfread(const QString& file)
{
    // Strict decoding makes any byte the table's code page cannot decode end the script with an
    // error, which the exit code check catches. Dates become ISO strings so they survive JSON.
    // "deleted" counts rows that are marked deleted but are still in the file.
    const QString script = QStringLiteral(R"(
import dbfread, json, sys
t = dbfread.DBF(sys.argv[1], char_decode_errors="strict")
rows = [{k: (v.isoformat() if hasattr(v, "isoformat") else v) for k, v in r.items()} for r in t]
print(json.dumps({"live": [r["BIZSORSZAM"] for r in rows], "deleted": len(list(t.deleted)), "rows": rows}))
)");
    QProcess p;
    p.start("/usr/bin/python3", {"-c", script, file});
    // On a timeout the process is killed and an empty object is returned. Live then gives an empty
    // list, so the test fails instead of hanging.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished(5000);
        ADD_FAILURE() << "dbfread did not finish within 60 s";
        return {};
    }
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// The order numbers of the live rows, in file order. This is empty for an object without "live".
QStringList Live(const QJsonObject& o)
{
    QStringList out;
    for (const QJsonValue& v : o["live"].toArray()) out << v.toString();
    return out;
}

// A minimal order document. The number in parentheses is the value's length: "BOLT01-24-00001" has
// 15 characters, giving "BIZSORSZAM(15)=BOLT01-24-00001". Tests compare moved files byte for byte
// with it.
QByteArray Document(const QString& number)
{
    return "[REC.FEJ]\r\nBIZSORSZAM(" + QByteArray::number(number.size()) + ")=" + number.toLatin1() +
           "\r\n[<MEGRENDELES_VEGE>]";
}

// Reads, changes and writes back the main settings, so only ArhivNap changes.
void SetArhivNap(int days)
{
    TMainIni ini;
    ReadMainIni(ini);
    ini.ArhivNap = days;
    ASSERT_TRUE(WriteMainIni(ini));
}

// dir is constructed before SetUp runs, so the start folders and both header tables are created
// after it. messages and data live for the whole test.
class TArchiveFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        CreateStartupFolders();
        ASSERT_TRUE(CreateOrderHeaderTables());
    }
    // dir.Write and dir.Read take paths relative to the program folder, so the document path the
    // program uses is made relative first.
    QString Rel(const QString& path) const { return QDir(dir.Path()).relativeFilePath(path); }
    void WriteDocument(const QString& number) const { dir.Write(Rel(OrderDocumentPath(number)), Document(number)); }

    TTempProgramDir dir;
    TRecordingMessages messages;
    TMainData data;
};
}  // namespace

TEST_F(TArchiveFixture, MovesSentOrdersOlderThanArhivNapDays)
{
    // today is fixed so the boundaries are exact. 14 Jan is 61 days before 15 Mar 2024 and 15 Jan
    // is exactly 60, so an order moves only when older than ArhivNap days. In the leap year, 13
    // Feb is 31 days back and 14 Feb 30.
    const QDate today(2024, 3, 15);
    struct {
        const char* name;
        int arhivNap;  // -1: no setting in the file (60)
        QDate kelt;
        int state;
        bool moved;
    } cases[] = {
        {"60 days: 14 January is moved", -1, QDate(2024, 1, 14), 1, true},
        {"60 days: 15 January stays", -1, QDate(2024, 1, 15), 1, false},
        {"60 days: years old but never sent stays", -1, QDate(2020, 1, 1), 0, false},
        {"60 days: sent yesterday stays", -1, QDate(2024, 3, 14), 1, false},
        {"no issue date: its age is unknown, it stays", -1, QDate(), 1, false},
        {"0 days: yesterday is moved", 0, QDate(2024, 3, 14), 1, true},
        {"0 days: today stays", 0, QDate(2024, 3, 15), 1, false},
        {"0 days: old but new stays", 0, QDate(2023, 1, 1), 0, false},
        {"30 days (leap year): 13 February is moved", 30, QDate(2024, 2, 13), 1, true},
        {"30 days (leap year): 14 February stays", 30, QDate(2024, 2, 14), 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh program folder per case, so no case sees another case's tables, documents or
        // setting.
        TTempProgramDir fresh;
        CreateStartupFolders();
        ASSERT_TRUE(CreateOrderHeaderTables());
        if (c.arhivNap >= 0) SetArhivNap(c.arhivNap);
        // The second order, sent and issued today, stays in every case.
        AppendRows(MegfejFileName(), {{"BOLT01-24-00001", c.kelt, c.state, 1}, {"BOLT01-24-00002", today, 1, 2}});
        fresh.Write("Data/Tetel/BOLT01-24-00001.mgr", Document("BOLT01-24-00001"));

        // The result is the number of orders moved.
        EXPECT_EQ(ArchiveOldOrders(data, today), c.moved ? 1 : 0);

        const QJsonObject megfej = ReadWithDbfread(MegfejFileName());
        const QJsonObject arhiv = ReadWithDbfread(ArhivMegfejFileName());
        const QStringList kept = c.moved ? QStringList{"BOLT01-24-00002"} : QStringList{"BOLT01-24-00001", "BOLT01-24-00002"};
        EXPECT_EQ(Live(megfej), kept);
        // A moved row leaves the file entirely, not just marked deleted.
        EXPECT_EQ(megfej["deleted"].toInt(), 0);  // compacted
        EXPECT_EQ(Live(arhiv), c.moved ? QStringList{"BOLT01-24-00001"} : QStringList{});
        EXPECT_EQ(QFileInfo::exists(OrderDocumentPath("BOLT01-24-00001")), !c.moved);
        EXPECT_EQ(QFileInfo::exists(ArchivedOrderDocumentPath("BOLT01-24-00001")), c.moved);
    }
}

// Whole rows as dbfread reads them are compared before and after, so every column, including the
// code page 1250 customer name, survives the copy into the archive table.
TEST_F(TArchiveFixture, MovedRowKeepsEveryColumnAndTheDocumentItsBytes)
{
    AppendRows(MegfejFileName(), {{"BOLT01-24-00007", QDate(2024, 1, 2), 1, 7}});
    WriteDocument("BOLT01-24-00007");
    // A stale archived copy of the same document is replaced.
    dir.Write("Data/Tetel/Arhiv/BOLT01-24-00007.mgr", "régi");
    const QJsonObject before = ReadWithDbfread(MegfejFileName());

    ASSERT_EQ(ArchiveOldOrders(data, QDate(2024, 6, 1)), 1);

    const QJsonObject after = ReadWithDbfread(ArhivMegfejFileName());
    ASSERT_EQ(after["rows"].toArray().size(), 1);
    EXPECT_EQ(after["rows"][0], before["rows"][0]);
    EXPECT_EQ(after["rows"][0]["UGYFELNEV"].toString(), QStringLiteral("Őrült Űrhajó Kft."));
    EXPECT_EQ(dir.Read("Data/Tetel/Arhiv/BOLT01-24-00007.mgr"), Document("BOLT01-24-00007"));
    EXPECT_FALSE(QFileInfo::exists(OrderDocumentPath("BOLT01-24-00007")));
    // Nothing but the documents is left in the archive folder (no half-written copies).
    EXPECT_EQ(QDir(GetTetelArhivDir()).entryList(QDir::Files | QDir::Hidden), QStringList{"BOLT01-24-00007.mgr"});
}

// Both rows move (2) even though only 00002 has a document. Only that document appears in the
// archive folder.
TEST_F(TArchiveFixture, MissingDocumentStillMovesTheRow)
{
    AppendRows(MegfejFileName(), {{"BOLT01-24-00001", QDate(2024, 1, 2), 1, 1}, {"BOLT01-24-00002", QDate(2024, 1, 3), 1, 2}});
    WriteDocument("BOLT01-24-00002");
    EXPECT_EQ(ArchiveOldOrders(data, QDate(2024, 6, 1)), 2);
    EXPECT_EQ(Live(ReadWithDbfread(MegfejFileName())), QStringList{});
    EXPECT_EQ(Live(ReadWithDbfread(ArhivMegfejFileName())), (QStringList{"BOLT01-24-00001", "BOLT01-24-00002"}));
    EXPECT_TRUE(QFileInfo::exists(ArchivedOrderDocumentPath("BOLT01-24-00002")));
    EXPECT_FALSE(QFileInfo::exists(ArchivedOrderDocumentPath("BOLT01-24-00001")));
}

// The document is found whatever its letter case. The archived copy keeps the name it already had
// ("Bolt01...") but takes the moved document's bytes.
TEST_F(TArchiveFixture, DocumentsInAnotherLetterCaseAreFound)
{
    AppendRows(MegfejFileName(), {{"BOLT01-24-00001", QDate(2024, 1, 2), 1, 1}});
    dir.Write("Data/Tetel/bolt01-24-00001.MGR", Document("BOLT01-24-00001"));
    dir.Write("Data/Tetel/Arhiv/Bolt01-24-00001.mgr", "régi");  // replaced, not kept beside
    EXPECT_EQ(ArchiveOldOrders(data, QDate(2024, 6, 1)), 1);
    EXPECT_EQ(QDir(GetTetelDir()).entryList(QDir::Files), QStringList{});
    EXPECT_EQ(QDir(GetTetelArhivDir()).entryList(QDir::Files), QStringList{"Bolt01-24-00001.mgr"});
    EXPECT_EQ(dir.Read("Data/Tetel/Arhiv/Bolt01-24-00001.mgr"), Document("BOLT01-24-00001"));
}

// Uses the default 60 days. On 1 Mar, 00001 (2 Jan) is 59 days old and nothing moves, so the
// loaded table keeps 2 rows. On 15 Apr it is 104 days old and moves, while 00002 (2 Mar, 44 days)
// stays.
TEST_F(TArchiveFixture, ReloadsTheInMemoryTablesOnlyWhenSomethingMoved)
{
    AppendRows(MegfejFileName(), {{"BOLT01-24-00001", QDate(2024, 1, 2), 1, 1}, {"BOLT01-24-00002", QDate(2024, 3, 2), 1, 2}});
    data.LoadOrderHeaders();
    ASSERT_EQ(data.rxmdMegfej.RecordCount(), 2);

    EXPECT_EQ(ArchiveOldOrders(data, QDate(2024, 3, 1)), 0);
    EXPECT_EQ(data.rxmdMegfej.RecordCount(), 2);

    EXPECT_EQ(ArchiveOldOrders(data, QDate(2024, 4, 15)), 1);
    EXPECT_EQ(data.rxmdMegfej.RecordCount(), 1);
    EXPECT_EQ(data.rxmdMegfej_Arhiv.RecordCount(), 1);
    EXPECT_EQ(data.rxmdMegfej_Arhiv.FieldValue("BIZSORSZAM").toString().trimmed(), "BOLT01-24-00001");
    // Nothing keeps the tables open afterwards.
    EXPECT_FALSE(data.dbfTemp.Active());
    EXPECT_FALSE(data.dbfTemp2.Active());
}

// Both orders are STATE 0, so nothing moves and the count is 0. The pass still compacts the header
// table, and the row marked deleted leaves the file.
TEST_F(TArchiveFixture, RowsDeletedEarlierLeaveTheFileForGood)
{
    AppendRows(MegfejFileName(), {{"BOLT01-24-00001", QDate(2024, 3, 2), 0, 1}, {"BOLT01-24-00002", QDate(2024, 3, 2), 0, 2}});
    {
        TDbf dbf;
        ASSERT_TRUE(OpenDBF(dbf, MegfejFileName(), 1250));
        dbf.First();
        // This marks 00001 deleted. Only 00002 is live from here on.
        dbf.Delete();  // as the order list deletes an order
    }
    ASSERT_EQ(ReadWithDbfread(MegfejFileName())["deleted"].toInt(), 1);
    EXPECT_EQ(ArchiveOldOrders(data, QDate(2024, 3, 15)), 0);
    const QJsonObject megfej = ReadWithDbfread(MegfejFileName());
    EXPECT_EQ(megfej["deleted"].toInt(), 0);
    EXPECT_EQ(Live(megfej), QStringList{"BOLT01-24-00002"});
}

TEST_F(TArchiveFixture, ATableHeldByAnotherProgramIsLeftForTheNextStart)
{
    AppendRows(MegfejFileName(), {{"BOLT01-24-00001", QDate(2024, 1, 2), 1, 1}});
    WriteDocument("BOLT01-24-00001");
    QString skipped;
    {
        TDbf other;  // the transfer tool has the table open
        ASSERT_TRUE(OpenDBF(other, MegfejFileName(), 1250));
        // While other has the table open, the pass moves nothing and puts a reason into skipped.
        EXPECT_EQ(ArchiveOldOrders(data, QDate(2024, 6, 1), &skipped), 0);
    }
    EXPECT_FALSE(skipped.isEmpty());
    EXPECT_EQ(Live(ReadWithDbfread(MegfejFileName())), QStringList{"BOLT01-24-00001"});
    EXPECT_TRUE(QFileInfo::exists(OrderDocumentPath("BOLT01-24-00001")));
    // Once other is out of scope the table is free, and the same call moves the order.
    EXPECT_EQ(ArchiveOldOrders(data, QDate(2024, 6, 1)), 1);

    // Without the archive table nothing moves either.
    AppendRows(MegfejFileName(), {{"BOLT01-24-00002", QDate(2024, 1, 2), 1, 2}});
    // With the archive table removed, the next pass has nowhere to copy the row, so 00002 stays in
    // the header table.
    QFile::remove(ArhivMegfejFileName());
    EXPECT_EQ(ArchiveOldOrders(data, QDate(2024, 6, 1), &skipped), 0);
    EXPECT_EQ(Live(ReadWithDbfread(MegfejFileName())), QStringList{"BOLT01-24-00002"});
}

// What a pass stopped between copying a row and deleting it leaves behind: the order in both
// tables, its document perhaps in both folders. The next pass finishes the move, also when the
// order would no longer be old enough (ArhivNap raised meanwhile); an unrelated order that only
// shares the number is not touched, and an order that is not sent (STATE 0) is never moved.
TEST_F(TArchiveFixture, NextPassFinishesAMoveThatWasCutShort)
{
    // 00001 is in both tables with its document in both folders. 00002 is in both tables with its
    // document only in the archive. The archive's 00003 has a 2023 date, so it is a different
    // order. The archive's 00004 is STATE 1, but the header's is STATE 0. At 365 days no order is
    // old enough by age, so the 2 moved are 00001 and 00002.
    const QVector<TOrderRow> rows = {{"BOLT01-24-00001", QDate(2024, 1, 2), 1, 1},
                                     {"BOLT01-24-00002", QDate(2024, 1, 3), 1, 2},
                                     {"BOLT01-24-00003", QDate(2024, 3, 10), 1, 3},
                                     {"BOLT01-24-00004", QDate(2024, 1, 4), 0, 4}};
    AppendRows(MegfejFileName(), rows);
    AppendRows(ArhivMegfejFileName(), {rows[0], rows[1], {"BOLT01-24-00003", QDate(2023, 3, 10), 1, 3},
                                       {"BOLT01-24-00004", QDate(2024, 1, 4), 1, 4}});
    WriteDocument("BOLT01-24-00001");
    dir.Write("Data/Tetel/Arhiv/BOLT01-24-00001.mgr", Document("BOLT01-24-00001"));
    dir.Write("Data/Tetel/Arhiv/BOLT01-24-00002.mgr", Document("BOLT01-24-00002"));
    WriteDocument("BOLT01-24-00003");
    SetArhivNap(365);

    EXPECT_EQ(ArchiveOldOrders(data, QDate(2024, 3, 15)), 2);

    EXPECT_EQ(Live(ReadWithDbfread(MegfejFileName())), (QStringList{"BOLT01-24-00003", "BOLT01-24-00004"}));
    // Still four archive rows: finishing a move adds no second copy of a row already there.
    EXPECT_EQ(Live(ReadWithDbfread(ArhivMegfejFileName())),
              (QStringList{"BOLT01-24-00001", "BOLT01-24-00002", "BOLT01-24-00003", "BOLT01-24-00004"}));
    EXPECT_FALSE(QFileInfo::exists(OrderDocumentPath("BOLT01-24-00001")));
    EXPECT_EQ(dir.Read("Data/Tetel/Arhiv/BOLT01-24-00001.mgr"), Document("BOLT01-24-00001"));
    EXPECT_TRUE(QFileInfo::exists(OrderDocumentPath("BOLT01-24-00003")));
}

// ---------------------------------------------------------------- zip

namespace {
// Extracts into `into` and reads back each member the extraction reports. QMap orders its keys, so
// keys() comes back sorted by name.
QMap<QString, QByteArray> Unzipped(const QString& zipFile, const QString& into)
{
    QMap<QString, QByteArray> out;
    QStringList names;
    EXPECT_TRUE(ZipExtractAll(zipFile, into, &names));
    for (const QString& n : names) {
        QFile f(QDir(into).filePath(n));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        out.insert(n, f.readAll());
    }
    return out;
}
}  // namespace

// The count 2 is the number of .mgr documents. notes.txt is neither zipped nor deleted. The
// archive table is zipped with its exact bytes and then removed.
TEST_F(TArchiveFixture, ZipHoldsEveryArchivedDocumentAndTheTableThenTheyAreGone)
{
    AppendRows(ArhivMegfejFileName(), {{"BOLT01-24-00001", QDate(2024, 1, 2), 1, 1}});
    const QByteArray table = dir.Read("Data/arhivmegfej.dbf");
    dir.Write("Data/Tetel/Arhiv/BOLT01-24-00001.mgr", Document("BOLT01-24-00001"));
    dir.Write("Data/Tetel/Arhiv/BOLT01-24-00002.mgr", Document("BOLT01-24-00002"));
    dir.Write("Data/Tetel/Arhiv/notes.txt", "not a document");

    QString zipFile;
    const QDateTime at(QDate(2024, 3, 15), QTime(14, 5, 7, 123));
    EXPECT_EQ(ZipArchivedOrders(at, &zipFile), 2);

    // The name is built from the timestamp as yyyyMMdd_hhmm plus seconds and milliseconds in five
    // digits: 14:05:07.123 gives 20240315_1405_07123.
    EXPECT_EQ(zipFile, dir.File("ArchivData/20240315_1405_07123.zip"));
    const QMap<QString, QByteArray> members = Unzipped(zipFile, dir.File("unzipped"));
    EXPECT_EQ(members.keys(), (QStringList{"BOLT01-24-00001.mgr", "BOLT01-24-00002.mgr", "arhivmegfej.dbf"}));
    EXPECT_EQ(members.value("BOLT01-24-00002.mgr"), Document("BOLT01-24-00002"));
    EXPECT_EQ(members.value("arhivmegfej.dbf"), table);
    EXPECT_EQ(QDir(GetTetelArhivDir()).entryList({"*.mgr"}, QDir::Files), QStringList{});
    EXPECT_TRUE(QFileInfo::exists(dir.File("Data/Tetel/Arhiv/notes.txt")));
    EXPECT_FALSE(QFileInfo::exists(ArhivMegfejFileName()));
}

TEST_F(TArchiveFixture, TwoZipsInOneSecondGetDifferentNames)
{
    const QDateTime at(QDate(2024, 3, 15), QTime(14, 5, 7, 999));
    QStringList names;
    for (int round = 0; round < 2; ++round) {
        dir.Write("Data/Tetel/Arhiv/BOLT01-24-0000" + QByteArray::number(round) + ".mgr", "x");
        QString zipFile;
        ASSERT_EQ(ZipArchivedOrders(at, &zipFile), 1);
        names << QFileInfo(zipFile).fileName();
    }
    // The name 07999 is already taken, so the second zip gets the next millisecond, 08000,
    // carrying into the seconds.
    EXPECT_EQ(names, (QStringList{"20240315_1405_07999.zip", "20240315_1405_08000.zip"}));
    // The first zip took the archive table along; the second finds none and zips the document alone.
    EXPECT_EQ(ZipMemberNames(dir.File("ArchivData/" + names[0])), (QStringList{"BOLT01-24-00000.mgr", "arhivmegfej.dbf"}));
    EXPECT_EQ(ZipMemberNames(dir.File("ArchivData/" + names[1])), QStringList{"BOLT01-24-00001.mgr"});
    // At the real clock as well: each call makes a zip of its own.
    const QRegularExpression form("^\\d{8}_\\d{4}_\\d{5}\\.zip$");
    for (int round = 0; round < 3; ++round) {
        dir.Write("Data/Tetel/Arhiv/X" + QByteArray::number(round) + ".mgr", "x");
        QString zipFile;
        ASSERT_EQ(ZipArchivedOrders(QDateTime::currentDateTime(), &zipFile), 1);
        EXPECT_TRUE(form.match(QFileInfo(zipFile).fileName()).hasMatch()) << zipFile.toStdString();
    }
    // The total is 5: two zips at the fixed time and three at the real clock.
    EXPECT_EQ(QDir(GetArchivDataDir()).entryList({"*.zip"}, QDir::Files).size(), 5);
}

TEST_F(TArchiveFixture, NothingIsDeletedUnlessTheZipIsWritten)
{
    struct {
        const char* name;
        bool document;
        bool zipAvailable;
        bool unreadableZipFolder;
    } cases[] = {
        {"no archived document: 0, the table stays", false, true, false},
        {"zipping not available", true, false, false},
        {"the zip cannot be written", true, true, true},
    };
    // Each case makes a fresh folder. When no zip is written, the count is 0, no zip name is
    // returned, and both the table and any document remain.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTempProgramDir fresh;
        CreateStartupFolders();
        ASSERT_TRUE(CreateOrderHeaderTables());
        if (c.document) fresh.Write("Data/Tetel/Arhiv/BOLT01-24-00001.mgr", "x");
        if (c.unreadableZipFolder) {
            // A file where the zip folder should be: the zip cannot be created.
            QDir(fresh.File("ArchivData")).removeRecursively();
            fresh.Write("ArchivData", "in the way");
        }
        QString zipFile;
        // The third argument says whether zipping is available.
        EXPECT_EQ(ZipArchivedOrders(QDateTime::currentDateTime(), &zipFile, c.zipAvailable), 0);
        EXPECT_TRUE(zipFile.isEmpty());
        EXPECT_TRUE(QFileInfo::exists(ArhivMegfejFileName()));
        EXPECT_EQ(QFileInfo::exists(fresh.File("Data/Tetel/Arhiv/BOLT01-24-00001.mgr")), c.document);
    }
}

TEST(ZipReadBack, ADamagedMemberDoesNotReadBackWhole)
{
    TTempProgramDir dir;
    QByteArray content;
    // 2000 lines whose numbers repeat in a scrambled order, so the member compresses to something
    // larger than a few bytes.
    for (int i = 0; i < 2000; ++i) content += "sor " + QByteArray::number(i * 7919 % 1000) + "\r\n";
    dir.Write("a.mgr", content);
    ASSERT_TRUE(ZipAddFiles(dir.File("t.zip"), {{dir.File("a.mgr"), "a.mgr"}}));
    EXPECT_EQ(ZipReadBackSizes(dir.File("t.zip")).value("a.mgr"), content.size());
    // Spoil a byte in the middle of the compressed data.
    QByteArray zip = dir.Read("t.zip");
    ASSERT_GT(zip.size(), 400);
    // XOR with 0x55 always changes the byte.
    zip[zip.size() / 2] = char(zip[zip.size() / 2] ^ 0x55);
    dir.Write("t.zip", zip);
    // -2 as the default keeps a missing entry apart from the -1 the reader may report. Either way
    // the result must differ from the true size.
    EXPECT_NE(ZipReadBackSizes(dir.File("t.zip")).value("a.mgr", -2), content.size());
}
