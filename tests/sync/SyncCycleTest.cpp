// The sync timer's tick against real files in a temporary program folder: megfej.dbf, status
// files, master tables and archives, markers. The seams are the process test and program starts.
#include "DebugLog.h"
#include "FtpTransfer.h"
#include "Launcher.h"
#include "MainIni.h"
#include "ProcessList.h"
#include "Paths.h"
#include "StoreSupport.h"
#include "TestSupport.h"
#include "UtilFtpSettings.h"
#include "UtilMegfej.h"
#include "UtilSync.h"
#include "Utils.h"
#include "ZipArchive.h"
#include "dMainData.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QThread>
#include <gtest/gtest.h>

namespace {
// Column layouts for the product and customer test tables built with MakeDbfTable.
const QVector<TTestColumn> kProductCols = {{"KOD", TFieldType::String, 20, 0}, {"NEV", TFieldType::String, 40, 0},
                                    {"UGYKOD", TFieldType::String, 10, 0}, {"UGYNEV", TFieldType::String, 50, 0}};
const QVector<TTestColumn> kCustomerCols = {{"KOD", TFieldType::String, 10, 0}, {"NEV", TFieldType::String, 40, 0},
                                     {"VTP2", TFieldType::String, 3, 0}};

// Fixture for one sync tick. Starts go into started, and the process check asks the running set.
// busy and hooks are what SyncTimerTick receives, and headerChanges counts how often the order
// headers are reported changed.
struct TSyncCycle : ::testing::Test {
    TTempProgramDir dir;
    TRecordingMessages messages;
    TMainData data;
    bool busy = false;
    TSyncHooks hooks;
    int headerChanges = 0;
    QSet<QString> running;  // executables the process test finds
    QVector<TStartRequest> started;

    void SetUp() override
    {
        // The folders and order tables must exist before AddOrder opens megfej.dbf.
        CreateStartupFolders();
        ASSERT_TRUE(data.CreateOrderTables());
        hooks.OrderHeadersChanged = [this] { ++headerChanges; };
        SetStartHandler([this](const TStartRequest& r) {
            started << r;
            return true;
        });
        SetSyncProcessCheck([this](const QString& name) { return running.contains(name); });
        // SyncRequested is global, so it is cleared here and again in TearDown, keeping one test's
        // request out of the next.
        SyncRequested = false;
    }
    void TearDown() override
    {
        // Handlers go back to null, which other tests use to mean the real program start and the
        // real process list.
        SetStartHandler(nullptr);
        SetSyncProcessCheck(nullptr);
        SyncRequested = false;
    }
    void Tick() { SyncTimerTick(data, busy, hooks); }

    // Appends a row to megfej.dbf on disk only. The in-memory view sees it only after
    // LoadOrderHeaders or a tick.
    static void AddOrder(const QString& biz, int state, const QString& megj = QString())
    {
        TDbf t;
        ASSERT_TRUE(t.Open(MegfejFileName(), 1250));
        t.Append();
        t.SetFieldValue("BIZSORSZAM", biz);
        t.SetFieldValue("STATE", state);
        t.SetFieldValue("KELT", QDate(2026, 12, 1));
        t.SetFieldValue("MEGJ1", megj);
        t.Post();
    }
    // What the transfer tool does to a sent order's row.
    static void MarkSent(const QString& biz, const QDate& when, const QString& megj = QString())
    {
        TDbf t;
        ASSERT_TRUE(t.Open(MegfejFileName(), 1250));
        ASSERT_TRUE(t.Locate("BIZSORSZAM", biz));
        t.Edit();
        t.SetFieldValue("STATE", 1);
        t.SetFieldValue("ELKULDVE", when);
        if (!megj.isEmpty()) t.SetFieldValue("MEGJ1", megj);
        t.Post();
    }
    // FTPSync active, its settings file fetched into the program folder.
    TMainIni ClientSettings() const
    {
        TMainIni ini;
        ini.Active = true;
        ini.IniFileName = "KeloFtpSync.ini";
        EXPECT_TRUE(WriteMainIni(ini));
        dir.Write("KeloFtpSync.ini", "[Main]\r\n");
        return ini;
    }
    // Status files are empty files in Data/Sync. StatusFiles lists GetSyncDir sorted by name, so
    // the tests rely on the two being the same folder.
    void Status(const QString& name) const { dir.Write("Data/Sync/" + name, ""); }
    QStringList StatusFiles() const { return QDir(GetSyncDir()).entryList(QDir::Files, QDir::Name); }
    // The rows of the in-memory view as "BIZSORSZAM:STATE", without moving the current row.
    QStringList MemoryRows() const
    {
        QStringList out;
        const TRxMemoryData& m = data.rxmdMegfej;
        const int biz = m.FieldIndex("BIZSORSZAM"), state = m.FieldIndex("STATE");
        for (int r = 0; r < m.RecordCount(); ++r)
            out << m.ValueAt(r, biz).toString() + ":" + QString::number(m.ValueAt(r, state).toInt());
        return out;
    }
    QString CurrentOrder() const { return data.rxmdMegfej.FieldValue("BIZSORSZAM").toString(); }
    QByteArray DebugLog() const { return dir.Read("Data/debug.txt"); }
    // Writes termek.dbf directly. A reload happens only when a marker file asks for it.
    void MakeProducts(const QString& kod) const
    {
        ASSERT_TRUE(MakeDbfTable(dir.File("Data/termek.dbf"), kProductCols, {{kod, "alma", "G1", "Gyarto"}}, 1250));
    }
    // vevo.zip holding a customer table with one active and one passive customer, or bytes given.
    void MakeCustomerArchive(const QString& activeKod, const QByteArray& dbfBytes = QByteArray()) const
    {
        const QString staged = dir.File("staged/vevo.dbf");
        QDir().mkpath(dir.File("staged"));
        if (dbfBytes.isEmpty())
            ASSERT_TRUE(MakeDbfTable(staged, kCustomerCols, {{activeKod, QStringLiteral("Vevő Kft."), "AKT"}, {"P1", "Passzív", "PAS"}}, 852));
        else
            dir.Write("staged/vevo.dbf", dbfBytes);
        QFile::remove(dir.File("Data/vevo.zip"));
        ASSERT_TRUE(ZipAddFiles(dir.File("Data/vevo.zip"), {{staged, "vevo.dbf"}}));
    }
};
}

TEST_F(TSyncCycle, StatusFilesUpdateTheirOrdersKeepTheCurrentRowAndGo)
{
    AddOrder("BOLT01-26-00001", 0);
    AddOrder("BOLT01-26-00002", 0);
    AddOrder("BOLT01-26-00003", 0);
    data.LoadOrderHeaders();
    // The order list shows new orders only, with the second one selected.
    data.rxmdMegfej.SetOnFilterRecord([](TDataSet& d) { return d.FieldValue("STATE").toInt() == 0; });
    data.rxmdMegfej.SetFiltered(true);
    ASSERT_TRUE(data.rxmdMegfej.Locate("BIZSORSZAM", "BOLT01-26-00002"));

    // The tool sent the first order; an order stored meanwhile by another path is not in memory
    // yet; a status file names an order megfej.dbf does not have.
    MarkSent("BOLT01-26-00001", QDate(2026, 12, 12));
    AddOrder("BOLT01-26-00004", 1);
    // Three status files: one for an order just sent, one with an upper-case extension for a row
    // memory does not have yet, and one for an order megfej.dbf lacks. The tick removes all three.
    for (const char* f : {"BOLT01-26-00001.syn", "BOLT01-26-00004.SYN", "BOLT01-26-09999.syn"}) Status(f);
    Tick();

    EXPECT_TRUE(StatusFiles().isEmpty());
    EXPECT_FALSE(busy);
    EXPECT_EQ(headerChanges, 1);  // the order list recounts once
    EXPECT_EQ(CurrentOrder(), "BOLT01-26-00002");
    EXPECT_TRUE(data.rxmdMegfej.Filtered());
    // Two rows remain: 00001 now has STATE 1, and 00004 arrived with STATE 1, so both are hidden.
    // The row for 09999 was never added.
    EXPECT_EQ(data.rxmdMegfej.RecordCount(), 2);  // the sent order left the "new" view
    data.rxmdMegfej.SetFiltered(false);
    EXPECT_EQ(MemoryRows(), QStringList({"BOLT01-26-00001:1", "BOLT01-26-00002:0", "BOLT01-26-00003:0", "BOLT01-26-00004:1"}));
    ASSERT_TRUE(data.rxmdMegfej.Locate("BIZSORSZAM", "BOLT01-26-00001"));
    EXPECT_EQ(data.rxmdMegfej.FieldValue("ELKULDVE").toDate(), QDate(2026, 12, 12));

    // A second status file for an order the filter hides updates that row; it is never added twice.
    data.rxmdMegfej.SetFiltered(true);
    ASSERT_TRUE(data.rxmdMegfej.Locate("BIZSORSZAM", "BOLT01-26-00003"));
    MarkSent("BOLT01-26-00001", QDate(2026, 12, 13), QStringLiteral("újraküldve"));
    Status("BOLT01-26-00001.syn");
    Tick();
    EXPECT_EQ(CurrentOrder(), "BOLT01-26-00003");
    data.rxmdMegfej.SetFiltered(false);
    EXPECT_EQ(MemoryRows().size(), 4);
    ASSERT_TRUE(data.rxmdMegfej.Locate("BIZSORSZAM", "BOLT01-26-00001"));
    EXPECT_EQ(data.rxmdMegfej.FieldValue("MEGJ1").toString(), QStringLiteral("újraküldve"));
    EXPECT_EQ(data.rxmdMegfej.FieldValue("ELKULDVE").toDate(), QDate(2026, 12, 13));
    EXPECT_TRUE(StatusFiles().isEmpty());
}

// Within one tick the status files come first, then the products, then the customers. The status
// bar is refreshed after each reload, so the two refreshes show what had arrived by then.
TEST_F(TSyncCycle, StatusFilesFirstThenProductsThenCustomersInOneTick)
{
    AddOrder("BOLT01-26-00001", 0);
    data.LoadOrderHeaders();
    MarkSent("BOLT01-26-00001", QDate(2026, 12, 12));
    Status("BOLT01-26-00001.syn");
    MakeProducts("T1");
    MakeCustomerArchive("V1");
    dir.Write("Data/termek.zip.ftp", "");
    dir.Write("Data/vevo.zip.ftp", "");

    QStringList seen;  // at each status bar refresh: what had arrived by then
    // -1 stands for a customer table that is not open yet. The first refresh shows it still closed
    // after the products loaded.
    data.OnUpdateStatusBar = [&] {
        seen << QStringLiteral("order %1, products %2, customers %3")
                    .arg(data.rxmdMegfej.FieldValue("STATE").toInt())
                    .arg(data.rxmdTermek.RecordCount())
                    .arg(data.dbfVevo.Active() ? data.dbfVevo.RecordCount() : -1);
    };
    Tick();
    EXPECT_EQ(seen, QStringList({"order 1, products 1, customers -1", "order 1, products 1, customers 1"}));
    QStringList waits;
    for (const TShownMessage& m : messages.shown)
        if (m.kind == "Wait") waits << m.text;
    EXPECT_EQ(waits, QStringList({QStringLiteral("Termékek frissítése folyamatban..."), QStringLiteral("Ügyféltörzs frissítése folyamatban...")}));
    EXPECT_FALSE(QFile::exists(dir.File("Data/termek.zip.ftp")));
    EXPECT_FALSE(QFile::exists(dir.File("Data/vevo.zip.ftp")));
    // The table was unpacked from the archive into Data.
    EXPECT_TRUE(QFile::exists(dir.File("Data/vevo.dbf")));  // unpacked from the archive
    EXPECT_EQ(data.dbfVevo.FieldValue("KOD").toString(), "V1");
    EXPECT_TRUE(StatusFiles().isEmpty());

    // Markers spelt in upper case are found too; nothing else happens without markers.
    MakeProducts("T2");
    dir.Write("Data/TERMEK.ZIP.FTP", "");
    seen.clear();
    // Two ticks give one refresh. The second tick finds no marker and reloads nothing.
    Tick();
    Tick();
    EXPECT_EQ(seen.size(), 1);
    EXPECT_EQ(data.rxmdTermek.FieldValue("KOD").toString(), "T2");
    EXPECT_FALSE(QFile::exists(dir.File("Data/TERMEK.ZIP.FTP")));
}

TEST_F(TSyncCycle, AFailingReloadKeepsItsMarkerForTheNextTick)
{
    MakeProducts("T1");
    QFile f(dir.File("Data/termek.dbf"));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // Cutting the file to 60 bytes leaves a table that cannot be loaded.
    f.resize(60);  // a damaged table
    f.close();
    MakeCustomerArchive("V1");
    dir.Write("Data/termek.zip.ftp", "");
    dir.Write("Data/vevo.zip.ftp", "");
    // The product failure ends the tick: busy is cleared again, and the customer marker is not
    // handled either.
    Tick();
    EXPECT_FALSE(busy);
    EXPECT_TRUE(DebugLog().contains("] Sync error : A term\xE9kek nem t\xF6lthet\xF5k be"));
    // The rest of the tick was skipped: both markers wait.
    EXPECT_TRUE(QFile::exists(dir.File("Data/termek.zip.ftp")));
    EXPECT_TRUE(QFile::exists(dir.File("Data/vevo.zip.ftp")));

    // Once the table is repaired, the next tick handles both markers.
    MakeProducts("T1");
    Tick();
    EXPECT_EQ(data.rxmdTermek.RecordCount(), 1);
    EXPECT_FALSE(QFile::exists(dir.File("Data/termek.zip.ftp")));
    EXPECT_FALSE(QFile::exists(dir.File("Data/vevo.zip.ftp")));
    EXPECT_TRUE(data.dbfVevo.Active());

    // A customer archive holding a damaged table: the marker stays as well.
    MakeCustomerArchive("V2", QByteArray(40, 'x'));
    dir.Write("Data/vevo.zip.ftp", "");
    Tick();
    EXPECT_TRUE(QFile::exists(dir.File("Data/vevo.zip.ftp")));
    EXPECT_TRUE(DebugLog().contains("Sync error : Az \xFCgyf\xE9lt\xF6rzs (vevo.dbf) nem nyithat\xF3 meg."));
    MakeCustomerArchive("V3");
    Tick();
    EXPECT_FALSE(QFile::exists(dir.File("Data/vevo.zip.ftp")));
    EXPECT_EQ(data.dbfVevo.FieldValue("KOD").toString(), "V3");
}

TEST_F(TSyncCycle, StatusFilesThatCannotBeAppliedAreLoggedAndWait)
{
    AddOrder("BOLT01-26-00001", 0);
    data.LoadOrderHeaders();
    Status("BOLT01-26-00001.syn");
    const QByteArray good = dir.Read("Data/megfej.dbf");
    // Cutting megfej.dbf to 20 bytes makes it unopenable. The status file stays, but the product
    // marker is still handled in the same tick.
    dir.Write("Data/megfej.dbf", good.left(20));
    MakeProducts("T1");
    dir.Write("Data/termek.zip.ftp", "");
    Tick();
    EXPECT_FALSE(busy);
    EXPECT_TRUE(DebugLog().contains("Sync error : A megfej.dbf nem nyithat\xF3 meg"));
    EXPECT_EQ(StatusFiles(), QStringList({"BOLT01-26-00001.syn"}));
    // The markers are still applied in the same tick.
    EXPECT_FALSE(QFile::exists(dir.File("Data/termek.zip.ftp")));

    // With the table restored and the order marked sent, the waiting status file is applied and
    // removed.
    dir.Write("Data/megfej.dbf", good);
    MarkSent("BOLT01-26-00001", QDate(2026, 12, 12));
    Tick();
    EXPECT_TRUE(StatusFiles().isEmpty());
    EXPECT_EQ(data.rxmdMegfej.FieldValue("STATE").toInt(), 1);
}

TEST_F(TSyncCycle, ATickArrivingDuringAReloadReturnsAtOnce)
{
    MakeProducts("T1");
    MakeCustomerArchive("V1");
    dir.Write("Data/termek.zip.ftp", "");
    dir.Write("Data/vevo.zip.ftp", "");
    // SyncRequested is set as well, so the nested tick arrives while more work is pending.
    SyncRequested = true;
    int refreshes = 0;
    bool busyInside = false;
    bool customerMarkerAfterNested = false;
    // The first refresh comes after the products loaded, while the tick is still running. From
    // there a nested tick is run and the customer marker is checked.
    data.OnUpdateStatusBar = [&] {
        if (++refreshes > 1) return;
        // The wait window lets the timer through while the products load.
        busyInside = busy;
        Tick();
        customerMarkerAfterNested = QFile::exists(dir.File("Data/vevo.zip.ftp"));
    };
    Tick();
    EXPECT_TRUE(busyInside);
    EXPECT_TRUE(customerMarkerAfterNested);
    // Two refreshes come from the outer tick alone: one after the products and one after the
    // customers. The nested tick returned before reloading anything.
    EXPECT_EQ(refreshes, 2);  // the nested tick reloaded nothing
    EXPECT_FALSE(busy);
    EXPECT_FALSE(QFile::exists(dir.File("Data/vevo.zip.ftp")));
}

// A follow-up download starts only when it was requested, the transfer tool is no longer running,
// and FTPSync is active. The request is kept only while the tool still runs.
TEST_F(TSyncCycle, FollowUpRunOnceTheToolHasEndedOnlyWithFtpSyncActive)
{
    struct {
        const char* name;
        bool requested, toolRunning, active;
        bool expectStart, expectRequestedAfter;
    } cases[] = {
        {"tool still running", true, true, true, false, true},
        {"FTPSync inactive", true, false, false, false, false},
        {"FTPSync active", true, false, true, true, false},
        {"not requested", false, false, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TMainIni ini;
        ReadMainIni(ini);
        ini.Active = c.active;
        ini.Server = "sync.example.hu";
        ini.IniFilePath = "/konfig/";
        ini.IniFileName = "KeloFtpSync.ini";
        ASSERT_TRUE(WriteMainIni(ini));
        // Both files are removed first, so their existence afterwards shows whether this case
        // wrote them.
        QFile::remove(dir.File("KeloFtpSync.txt"));
        QFile::remove(dir.File("KeloFtpSyncIni.ini"));
        started.clear();
        running.clear();
        // "KeloFtp.exe" is the name the process check is asked about for the transfer tool.
        if (c.toolRunning) running << "KeloFtp.exe";
        SyncRequested = c.requested;
        Tick();
        EXPECT_EQ(SyncRequested, c.expectRequestedAfter);
        ASSERT_EQ(started.size(), c.expectStart ? 1 : 0);
        EXPECT_EQ(QFile::exists(dir.File("KeloFtpSync.txt")), c.expectStart);
        if (!c.expectStart) continue;
        EXPECT_EQ(started[0].program, dir.File("KeloFtp"));
        EXPECT_EQ(started[0].parameters,
                  "\\finishfile=keloftpsync.dat \\useinifile  \\inifile=KeloFtpSyncIni.ini  \\cmdfile=KeloFtpSync.txt");
        EXPECT_EQ(started[0].show, TShowMode::Normal);
        EXPECT_EQ(dir.Read("KeloFtpSync.txt"), "GET /konfig/KeloFtpSync.ini;..\\KeloFtpSync.ini\r\n");
        EXPECT_EQ(ReadFtpIni(dir.File("KeloFtpSyncIni.ini")).Server, "sync.example.hu");
    }
}

// A finish file is always consumed. The sync client starts hidden, with no parameters, only when
// FTPSync is active, its settings file and the client both exist, and no client is running.
TEST_F(TSyncCycle, FinishFileStartsTheSyncClientOnceWhatever)
{
    TMainIni ini = ClientSettings();
    dir.Write("KeloFtpSyncClient", "");

    struct {
        const char* name;
        bool active, iniPresent, clientPresent, clientRunning;
        bool expectStart;
    } cases[] = {
        {"everything in place", true, true, true, false, true},
        {"client already running", true, true, true, true, false},
        {"FTPSync inactive", false, true, true, false, false},
        {"no settings file", true, false, true, false, false},
        {"no client", true, true, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ini.Active = c.active;
        ASSERT_TRUE(WriteMainIni(ini));
        if (c.iniPresent) dir.Write("KeloFtpSync.ini", "[Main]\r\n"); else QFile::remove(dir.File("KeloFtpSync.ini"));
        if (c.clientPresent) dir.Write("KeloFtpSyncClient", ""); else QFile::remove(dir.File("KeloFtpSyncClient"));
        running.clear();
        if (c.clientRunning) running << "KeloFtpSyncClient.exe";
        started.clear();
        // Written in upper case, while the next test writes the name in lower case, so the finish
        // file is found in either spelling.
        dir.Write("KeloFtpSync.DAT", "");
        Tick();
        EXPECT_FALSE(QFile::exists(dir.File("KeloFtpSync.DAT")));
        ASSERT_EQ(started.size(), c.expectStart ? 1 : 0);
        if (!c.expectStart) continue;
        EXPECT_EQ(started[0].program, dir.File("KeloFtpSyncClient"));
        EXPECT_TRUE(started[0].parameters.isEmpty());
        EXPECT_EQ(started[0].show, TShowMode::Hidden);
    }
}

TEST_F(TSyncCycle, ASecondFinishFileWhileARealClientRunsStartsNoSecondOne)
{
    ClientSettings();
    // A real process whose executable is the program folder's KeloFtpSyncClient.
    const QString client = dir.File("KeloFtpSyncClient");
    // /bin/sleep copied under the client's name gives a real process with that executable name.
    // Its argument of 60 keeps it alive for the check.
    ASSERT_TRUE(QFile::copy("/bin/sleep", client));
    QFile::setPermissions(client, QFile::permissions(client) | QFile::ExeOwner);
    SetSyncProcessCheck(nullptr);  // the real process list
    QProcess proc;
    proc.start(client, {"60"});
    ASSERT_TRUE(proc.waitForStarted(10000));
    dir.Write("keloftpsync.dat", "");
    // With the real process list, the running copy blocks the start, but the finish file is still
    // removed.
    Tick();
    proc.kill();
    proc.waitForFinished(10000);
    EXPECT_FALSE(QFile::exists(dir.File("keloftpsync.dat")));
    EXPECT_TRUE(started.isEmpty());

    // The check goes by the program's name: a sync client another test runs beside this one (from
    // its own folder) would stop the start as well, so it is waited out first.
    QElapsedTimer waited;
    waited.start();
    while (IsProcessRunning("KeloFtpSyncClient.exe") && waited.elapsed() < 120000) QThread::msleep(100);
    ASSERT_FALSE(IsProcessRunning("KeloFtpSyncClient.exe")) << "another KeloFtpSyncClient runs for over two minutes";
    dir.Write("keloftpsync.dat", "");
    Tick();
    ASSERT_EQ(started.size(), 1);
    EXPECT_EQ(started[0].program, client);
}

// The in-memory view has never been loaded, so a status file makes the tick take the row from
// megfej.dbf, MEGJ1 included, and open the view.
TEST_F(TSyncCycle, AHeaderTableNeverLoadedTakesTheRowFromTheTable)
{
    AddOrder("BOLT01-26-00001", 1, QStringLiteral("elküldve"));
    ASSERT_FALSE(data.rxmdMegfej.Active());
    Status("BOLT01-26-00001.syn");
    Tick();
    EXPECT_TRUE(StatusFiles().isEmpty());
    ASSERT_TRUE(data.rxmdMegfej.Active());
    EXPECT_EQ(MemoryRows(), QStringList({"BOLT01-26-00001:1"}));
    EXPECT_EQ(data.rxmdMegfej.FieldValue("MEGJ1").toString(), QStringLiteral("elküldve"));
}

// The user marks orders for sending while the tool's status files for them arrive: the marks
// live only in memory and stay; an order that memory did not have takes the table's (empty) mark.
TEST_F(TSyncCycle, AStatusFileKeepsTheUsersMarkForSending)
{
    AddOrder("BOLT01-26-00001", 0);
    AddOrder("BOLT01-26-00002", 0);
    data.LoadOrderHeaders();
    TRxMemoryData& m = data.rxmdMegfej;
    // JELOL is set only in memory, on both rows. megfej.dbf never holds these marks.
    for (const char* biz : {"BOLT01-26-00001", "BOLT01-26-00002"}) {
        ASSERT_TRUE(m.Locate("BIZSORSZAM", biz));
        m.Edit();
        m.SetFieldValue("JELOL", true);
        m.Post();
    }
    MarkSent("BOLT01-26-00001", QDate(2026, 12, 12));
    AddOrder("BOLT01-26-00003", 1);
    Status("BOLT01-26-00001.syn");
    Status("BOLT01-26-00003.syn");
    Tick();
    const struct {
        const char* biz;
        int state;
        bool marked;
    } expected[] = {{"BOLT01-26-00001", 1, true}, {"BOLT01-26-00002", 0, true}, {"BOLT01-26-00003", 1, false}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e.biz);
        ASSERT_TRUE(m.Locate("BIZSORSZAM", e.biz));
        EXPECT_EQ(m.FieldValue("STATE").toInt(), e.state);
        EXPECT_EQ(m.FieldValue("JELOL").toBool(), e.marked);
    }
}
