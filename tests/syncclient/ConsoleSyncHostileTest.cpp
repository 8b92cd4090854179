// The engine against the scripted fake server: what a well-behaved server never does.
#include "SyncTestSupport.h"
#include "TestSupport.h"
#include "UtilConsoleSync.h"

#include <QBuffer>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// Builds one active sync item with a single active folder entry. It points at the fake server on
// the loopback address in passive mode, with the same "u"/"p" credentials that Script writes into
// the server's script.
TFTPSyncItem FakeItem(int port, const QString& local, const QString& ftpDir, const QString& mask)
{
    TFTPSyncItem i;
    i.Server = QStringLiteral("127.0.0.1");
    i.User = QStringLiteral("u");
    i.Password = QStringLiteral("p");
    i.Port = port;
    i.Passive = true;
    TFTPSyncDirItem d;
    d.LocalDir = local;
    d.FtpDir = ftpDir;
    d.FileMask = mask;
    d.Active = true;
    i.Dirs = {d};
    i.Active = true;
    return i;
}

// Builds a Unix long-listing line with a fixed date. The size is right-aligned in a 10-character
// field, so 16 becomes eight blanks followed by "16".
QString UnixLine(const QString& name, qint64 size) { return QStringLiteral("-rw-r--r--   1 ftp      ftp  %1 Mar  1  2026 %2").arg(size, 10).arg(name); }

// The script has login folder "/" and one folder "/pub", holding the listing lines the server
// sends and a per-file object that sets what each download does.
QByteArray Script(const QJsonArray& listing, const QJsonObject& files)
{
    QJsonObject folder{{"listing", listing}, {"files", files}};
    QJsonObject root{{"user", "u"}, {"password", "p"}, {"login_dir", "/"}, {"folders", QJsonObject{{"/pub", folder}}}};
    return QJsonDocument(root).toJson();
}

bool Retrieved(const TTestFtpServer& s, const QByteArray& name)
{
    // The match is on the exact "RETR name" line, byte for byte, so a name the client altered
    // before sending would not count as retrieved.
    for (const QByteArray& c : s.Commands())
        if (c == "RETR " + name) return true;
    return false;
}

// The client logged in to the fake server as its script's user, passive.
bool ConnectFake(TFtpClient& ftp, const TTestFtpServer& server)
{
    ftp.SetHost(QStringLiteral("127.0.0.1"));
    ftp.SetPort(server.Port());
    ftp.SetUser(QStringLiteral("u"));
    ftp.SetPassword(QStringLiteral("p"));
    ftp.SetPassive(true);
    return ftp.Connect();
}

// The first command line beginning with prefix, waited for up to ten seconds (the fake server
// logs some lines from its data thread, a moment after the client has moved on).
QByteArray WaitForCommand(const TTestFtpServer& s, const QByteArray& prefix)
{
    // 500 tries of 20 ms each make the ten-second wait.
    for (int i = 0; i < 500; ++i) {
        for (const QByteArray& c : s.Commands())
            if (c.startsWith(prefix)) return c;
        QThread::msleep(20);
    }
    // The failure is recorded but not fatal, and the empty result lets the caller stop with its
    // own assertion.
    ADD_FAILURE() << "the server never logged " << prefix.constData();
    return QByteArray();
}

class ConsoleSyncHostile : public ::testing::Test {
protected:
    // StopRequested is set to true at teardown, so it must be cleared here, or every test after
    // the first would start with it already set.
    void SetUp() override { StopRequested = false; }
    void TearDown() override { StopRequested = true; }
    TTempProgramDir FProg;
};

} // namespace

TEST_F(ConsoleSyncHostile, CutOffDownloadKeepsThePreviousCopyAndTheRunGoesOn)
{
    const QByteArray old = "the previous copy, still good";
    // Both cut files are announced at 5000 bytes but break off after 1000 and 1200 bytes. The
    // second one still gets the success reply, so only a size comparison can reveal the shortfall.
    QJsonObject files{{"cut426.dat", QJsonObject{{"size", 5000}, {"cut", 1000}}},
                      {"cut226.dat", QJsonObject{{"size", 5000}, {"cut", 1200}, {"reply", "226 Transfer complete."}}},
                      {"fine.dat", QJsonObject{{"data", "complete"}}}};
    QJsonArray listing{UnixLine("cut426.dat", 5000), UnixLine("cut226.dat", 5000), UnixLine("fine.dat", 8)};
    auto server = TTestFtpServer::StartFake(Script(listing, files));
    const QString local = FProg.File("local");
    WriteFileAt(local + "/cut426.dat", old);
    WriteFileAt(local + "/cut226.dat", old);

    TConsoleSync sync;
    const TFTPSyncItem item = FakeItem(server->Port(), local, "/pub", "*");
    // SyncItem returns only the files it completed, so the two failed downloads must not appear
    // here, and the run must still reach fine.dat afterwards.
    const TListHashFile done = sync.SyncItem(item);
    ASSERT_EQ(done.size(), 1);
    EXPECT_EQ(done[0].FileName, QStringLiteral("fine.dat"));
    EXPECT_EQ(ReadWholeFile(local + "/cut426.dat"), old);
    EXPECT_EQ(ReadWholeFile(local + "/cut226.dat"), old);  // the server claimed success: the size says otherwise
    EXPECT_EQ(ReadWholeFile(local + "/fine.dat"), QByteArray("complete"));
    // Hidden is included so that a leftover dot-named temporary would be counted. Three entries
    // are the two old copies plus fine.dat.
    EXPECT_EQ(QDir(local).entryList(QDir::Files | QDir::Hidden).size(), 3);  // no temporaries left

    // The next run tries the cut files again (they still differ), and only those.
    ASSERT_TRUE(sync.FtpConnect(item));
    // BuildSyncList only plans. It lists the remote folder through the connection opened just
    // above, and its order follows the listing.
    const TListHashFile plan = sync.BuildSyncList(item);
    // This session was opened outside SyncItem, so the test closes it itself.
    sync.Ftp().Disconnect();
    ASSERT_EQ(plan.size(), 2);
    EXPECT_EQ(plan[0].FileName, QStringLiteral("cut426.dat"));
    EXPECT_EQ(plan[1].FileName, QStringLiteral("cut226.dat"));
}

TEST_F(ConsoleSyncHostile, DownloadLargerThanListedIsStoppedAtTheListedSize)
{
    // The server lists 16 bytes and then streams 64 MB.
    const qint64 flood = 64LL * 1024 * 1024;
    // "stream" makes the server send this many bytes for a file listed at 16. The value goes
    // through a JSON double, which holds 67108864 exactly.
    QJsonObject files{{"tiny.dat", QJsonObject{{"stream", double(flood)}}}, {"fine.dat", QJsonObject{{"data", "complete"}}}};
    auto server = TTestFtpServer::StartFake(Script(QJsonArray{UnixLine("tiny.dat", 16), UnixLine("fine.dat", 8)}, files));
    const QString local = FProg.File("local");
    const QByteArray old = "the old copy";
    WriteFileAt(local + "/tiny.dat", old);

    TConsoleSync sync;
    const TListHashFile done = sync.SyncItem(FakeItem(server->Port(), local, "/pub", "*.dat"));
    ASSERT_EQ(done.size(), 1);
    EXPECT_EQ(done[0].FileName, QStringLiteral("fine.dat"));
    EXPECT_EQ(ReadWholeFile(local + "/tiny.dat"), old);
    // The two files are tiny.dat's old copy and the new fine.dat.
    EXPECT_EQ(QDir(local).entryList(QDir::Files | QDir::Hidden).size(), 2);  // no temporary left

    // The transfer itself was stopped, not fetched whole and thrown away: the server got out
    // no more than the socket buffers between the two hold.
    const QByteArray sent = WaitForCommand(*server, "SENT ");
    ASSERT_FALSE(sent.isEmpty());
    // The server logs "SENT <bytes>"; mid(5) skips that prefix. The total must stay below a
    // quarter of the flood, 16 MiB.
    EXPECT_LT(sent.mid(5).toLongLong(), flood / 4);
    // The byte count is also stored as a property in the test's result output, for inspection.
    RecordProperty("server_sent_bytes", sent.mid(5).toStdString());

    // What the client hands to its device never passes the cap.
    TFtpClient ftp;
    ASSERT_TRUE(ConnectFake(ftp, *server));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    qint64 received = 0;
    // The last argument caps the download at 16 bytes. More data than that makes Download fail,
    // and neither the device nor the received count may go past the cap.
    EXPECT_FALSE(ftp.Download(QStringLiteral("/pub"), "tiny.dat", &buffer, &received, 16));
    EXPECT_LE(buffer.size(), 16);
    EXPECT_LE(received, 16);
}

TEST_F(ConsoleSyncHostile, NightlyFilesListedInTheSkippedHourAreMirrored)
{
    // A server listing in UTC shows its nightly files at 02:30 on the last Sunday of March; the
    // Unix form without a year falls in this year's or last year's March.
    auto lastSundayOfMarch = [](int year) {
        // Starts at 31 March and steps back to the first day whose dayOfWeek is 7 (Sunday). For
        // 2026, 31 March is a Tuesday, so the result is 29 March, the date in the DOS line below.
        QDate d(year, 3, 31);
        while (d.dayOfWeek() != 7) d = d.addDays(-1);
        return d;
    };
    const QDate today = QDate::currentDate();
    QDate gapDay = lastSundayOfMarch(today.year());
    // A yearless Unix date is read as the current or the previous March. So this year's Sunday is
    // used only if it is at most one day ahead; otherwise last year's is used.
    if (gapDay > today.addDays(1)) gapDay = lastSundayOfMarch(today.year() - 1);
    // The first line is in the DOS/IIS form with a full date, and the second is in the Unix form
    // with the day filled in but no year.
    const QJsonArray listing{QStringLiteral("03-29-26  02:30AM                   16 nightly.zip"),
                             QStringLiteral("-rw-r--r--   1 ftp      ftp            16 Mar %1 02:30 unix.zip").arg(gapDay.day()),
                             UnixLine("ordinary.zip", 16)};
    const QJsonObject files{{"nightly.zip", QJsonObject{{"data", "nightly archive!"}}},
                            {"unix.zip", QJsonObject{{"data", "unix    archive!"}}},
                            {"ordinary.zip", QJsonObject{{"data", "ordinary archive"}}}};
    auto server = TTestFtpServer::StartFake(Script(listing, files));
    // Each zone gets its own local folder and a fresh TConsoleSync, while the one fake server is
    // shared by all of them.
    for (const char* zone : kTestTimeZones) {
        SCOPED_TRACE(zone);
        const TScopedTimeZone tz(zone);
        // Slashes in a zone name would make nested folders, so they are replaced to keep one
        // folder per zone.
        const QString local = FProg.File(QStringLiteral("local-") + QString::fromLatin1(zone).replace('/', '-'));
        // This file is missing from the listing, so each run must report it as a deletion ("-")
        // after the three downloads ("+").
        WriteFileAt(local + "/withdrawn.zip", "no longer on the server");
        TConsoleSync sync;
        const TListHashFile done = sync.SyncItem(FakeItem(server->Port(), local, "/pub", "*.zip"));
        QStringList names;
        for (const THashFile& f : done) names << f.FileName + (f.State == hfDelete ? "-" : "+");
        EXPECT_EQ(names, (QStringList{"nightly.zip+", "unix.zip+", "ordinary.zip+", "withdrawn.zip-"}));
        EXPECT_EQ(ReadWholeFile(local + "/nightly.zip"), QByteArray("nightly archive!"));
        EXPECT_EQ(ReadWholeFile(local + "/unix.zip"), QByteArray("unix    archive!"));
        EXPECT_FALSE(QFile::exists(local + "/withdrawn.zip"));
        // In UTC the stored time is the listed 02:30. For every other zone in the list the test
        // expects 03:00, the first time that exists locally after the skipped hour.
        const QTime expected = QByteArray(zone) == "UTC" ? QTime(2, 30) : QTime(3, 0);
        EXPECT_EQ(FileMTime(local + "/nightly.zip"), QDateTime(QDate(2026, 3, 29), expected));
    }
}

TEST_F(ConsoleSyncHostile, UnreadableListingLineDeletesNothing)
{
    // The second line is garbled on purpose. The readable first line must still be processed.
    QJsonArray listing{UnixLine("new.txt", 3), "?? garbled line the parser cannot read ??"};
    auto server = TTestFtpServer::StartFake(Script(listing, QJsonObject{{"new.txt", QJsonObject{{"data", "new"}}}}));
    const QString local = FProg.File("local");
    WriteFileAt(local + "/perhaps-listed.txt", "keep me");
    TConsoleSync sync;
    const TListHashFile done = sync.SyncItem(FakeItem(server->Port(), local, "/pub", "*.txt"));
    ASSERT_EQ(done.size(), 1);  // the readable entry is still fetched
    EXPECT_EQ(done[0].State, hfDownload);
    // The unreadable line might have named this file, so the run deletes nothing, and the local
    // file survives.
    EXPECT_EQ(ReadWholeFile(local + "/perhaps-listed.txt"), QByteArray("keep me"));
}

TEST_F(ConsoleSyncHostile, HostileNamesAreNeverFetchedNorWrittenOutside)
{
    // Unsafe names, and a hidden one (a hidden local file is never listed, so it would come again every run).
    const QStringList hostile{"../escape.txt", "../../escape2.txt", "a/b.txt", "back\\slash.txt", "ctl\x01name.txt", "..", ".",
                              ".profile"};
    // Each hostile name gets a 4-byte listing line and a download that would deliver "evil".
    QJsonArray listing;
    QJsonObject files;
    for (const QString& n : hostile) {
        listing.append(UnixLine(n, 4));
        files.insert(n, QJsonObject{{"data", "evil"}});
    }
    // Only this IIS-form entry is acceptable. A blank inside a name is allowed, unlike path
    // separators, control characters, dot names or a leading dot.
    listing.append(QStringLiteral("02-14-26  03:04PM                    4 dos name.txt"));  // IIS form, blank in the name
    files.insert("dos name.txt", QJsonObject{{"data", "good"}});
    auto server = TTestFtpServer::StartFake(Script(listing, files));

    const QString local = FProg.File("shop/local");
    QDir().mkpath(local);
    FProg.Write("shop/escape.txt", "outside, untouched");
    // A snapshot of the whole program folder, including shop/escape.txt one level above the local
    // folder, so any write outside the local folder shows up in the comparison.
    const QMap<QString, QByteArray> before = SnapshotTree(FProg.Path());
    TConsoleSync sync;
    const TListHashFile done = sync.SyncItem(FakeItem(server->Port(), local, "/pub", "*"));
    ASSERT_EQ(done.size(), 1);
    EXPECT_EQ(done[0].FileName, QStringLiteral("dos name.txt"));
    EXPECT_EQ(ReadWholeFile(local + "/dos name.txt"), QByteArray("good"));
    // No hostile name may be even requested, which is stricter than merely not writing it.
    for (const QString& n : hostile) EXPECT_FALSE(Retrieved(*server, n.toUtf8())) << n.toStdString();
    EXPECT_TRUE(Retrieved(*server, "dos name.txt"));

    QMap<QString, QByteArray> after = SnapshotTree(FProg.Path());
    // The one expected new file is removed from the comparison, along with anything under FtpSync/
    // (dropped by the loop below).
    after.remove(QStringLiteral("shop/local/dos name.txt"));
    // erase returns the following iterator, so the loop advances only when nothing was erased.
    for (auto it = after.begin(); it != after.end();)
        it = it.key().startsWith(QLatin1String("FtpSync/")) ? after.erase(it) : std::next(it);
    EXPECT_EQ(after, before);
    // Lines are uppercased before comparing, so lowercase forms of the upload, delete, rename and
    // folder commands also fail the test.
    for (const QString& c : QStringList{"STOR", "DELE", "RNFR", "MKD", "RMD"})
        for (const QByteArray& line : server->Commands()) EXPECT_FALSE(line.toUpper().startsWith(c.toLatin1())) << line.constData();
}

TEST_F(ConsoleSyncHostile, LeftoverTemporariesAreCleaned)
{
    // An empty listing and no files: the only work the run can do is cleaning the local folder.
    auto server = TTestFtpServer::StartFake(Script(QJsonArray{}, QJsonObject{}));
    const QString local = FProg.File("local");
    // The two part files differ only in age. The one dated an hour back is removed, while the one
    // written just now is kept, as it may still be in use. .hidden lacks the prefix and is left
    // alone.
    WriteFileAt(local + "/.~kfsync-abc.part", "left by a crash", QDateTime::currentDateTime().addSecs(-3600));
    WriteFileAt(local + "/.~kfsync-new.part", "another copy is writing it", QDateTime::currentDateTime());
    WriteFileAt(local + "/.hidden", "not ours, hidden: left alone");
    TConsoleSync sync;
    sync.SyncItem(FakeItem(server->Port(), local, "/pub", "*"));
    EXPECT_FALSE(QFile::exists(local + "/.~kfsync-abc.part"));
    EXPECT_TRUE(QFile::exists(local + "/.~kfsync-new.part"));
    EXPECT_TRUE(QFile::exists(local + "/.hidden"));
}

TEST_F(ConsoleSyncHostile, ChangeDirClimbsOneLevelOnly)
{
    // Login folder /home/shop: "pub" is reached as /home/pub, again and again; "a/b" drifts.
    QJsonObject root{{"login_dir", "/home/shop"}, {"folders", QJsonObject{}}};
    // The login folder is /home/shop and no folders are scripted; only changes of folder are
    // exercised.
    auto server = TTestFtpServer::StartFake(QJsonDocument(root).toJson());
    TConsoleSync sync;
    ASSERT_TRUE(sync.FtpConnect(FakeItem(server->Port(), FProg.Path(), "/pub", "*")));
    EXPECT_EQ(sync.CurrentRemoteDir(), QStringLiteral("/home/shop"));
    // A relative name is resolved from the parent of the current folder: /home/shop gives /home +
    // pub. Repeating it from /home/pub gives /home/pub again.
    sync.FtpChangeDir(QStringLiteral("pub"));
    EXPECT_EQ(sync.CurrentRemoteDir(), QStringLiteral("/home/pub"));
    sync.FtpChangeDir(QStringLiteral("pub"));
    EXPECT_EQ(sync.CurrentRemoteDir(), QStringLiteral("/home/pub"));
    sync.FtpChangeDir(QStringLiteral("/abs/dir"));
    EXPECT_EQ(sync.CurrentRemoteDir(), QStringLiteral("/abs/dir"));
    sync.FtpChangeDir(QStringLiteral("/abs/dir"));
    EXPECT_EQ(sync.CurrentRemoteDir(), QStringLiteral("/abs/dir"));
    // From /abs/dir, "a/b" gives /abs/a/b. Repeating it takes the parent /abs/a and appends a/b,
    // giving /abs/a/a/b.
    sync.FtpChangeDir(QStringLiteral("a/b"));
    EXPECT_EQ(sync.CurrentRemoteDir(), QStringLiteral("/abs/a/b"));
    sync.FtpChangeDir(QStringLiteral("a/b"));
    EXPECT_EQ(sync.CurrentRemoteDir(), QStringLiteral("/abs/a/a/b"));
    sync.Ftp().Disconnect();
}

TEST_F(ConsoleSyncHostile, LinksInTheLocalFolderAreNeverFollowed)
{
    QJsonArray listing{UnixLine("linked.txt", 3)};
    auto server = TTestFtpServer::StartFake(Script(listing, QJsonObject{{"linked.txt", QJsonObject{{"data", "new"}}}}));
    const QString local = FProg.File("local");
    FProg.Write("outside.txt", "outside");
    FProg.Write("outside2.txt", "outside too");
    QDir().mkpath(local);
    // Both links point outside the local folder. linked.txt is listed on the server, gone.txt is
    // not.
    ASSERT_TRUE(QFile::link(FProg.File("outside.txt"), local + "/linked.txt"));
    ASSERT_TRUE(QFile::link(FProg.File("outside2.txt"), local + "/gone.txt"));
    TConsoleSync sync;
    const TListHashFile done = sync.SyncItem(FakeItem(server->Port(), local, "/pub", "*.txt"));
    ASSERT_EQ(done.size(), 1);  // linked.txt fetched; gone.txt is no plain file: not deleted
    EXPECT_EQ(ReadWholeFile(FProg.File("outside.txt")), QByteArray("outside"));
    EXPECT_EQ(ReadWholeFile(FProg.File("outside2.txt")), QByteArray("outside too"));
    // The download replaced the link itself rather than writing through it, so outside.txt keeps
    // its content.
    EXPECT_FALSE(QFileInfo(local + "/linked.txt").isSymLink());  // the link itself was replaced
    EXPECT_EQ(ReadWholeFile(local + "/linked.txt"), QByteArray("new"));
    // gone.txt is absent from the server, but it is a link rather than a plain file, so it is not
    // deleted.
    EXPECT_TRUE(QFileInfo(local + "/gone.txt").isSymLink());
}

namespace {
// A device that refuses everything after its first few bytes, as a full disk does.
class TFullDisk : public QBuffer {
public:
    qint64 writeData(const char* data, qint64 len) override
    {
        // Any write that would take the buffer past 100 bytes is refused with -1, the QIODevice
        // error value. The first 100 bytes are accepted.
        if (size() + len > 100) return -1;
        return QBuffer::writeData(data, len);
    }
};
}

TEST_F(ConsoleSyncHostile, FailedLocalWriteFailsTheTransferAndTheClientGoesOn)
{
    // The listing is empty because Download is called directly by name without listing first.
    // big.dat is far larger than the 100-byte device.
    QJsonObject files{{"big.dat", QJsonObject{{"size", 50000}}}, {"small.dat", QJsonObject{{"data", "ok"}}}};
    auto server = TTestFtpServer::StartFake(Script(QJsonArray{}, files));
    TFtpClient ftp;
    ASSERT_TRUE(ConnectFake(ftp, *server));
    TFullDisk full;
    full.open(QIODevice::WriteOnly);
    qint64 received = 0;
    EXPECT_FALSE(ftp.Download(QStringLiteral("/pub"), "big.dat", &full, &received));
    EXPECT_LE(received, 100);
    QBuffer good;
    good.open(QIODevice::WriteOnly);
    // The same session serves the next download after the failed one, and the connection stays up.
    EXPECT_TRUE(ftp.Download(QStringLiteral("/pub"), "small.dat", &good, &received));
    EXPECT_EQ(good.data(), QByteArray("ok"));
    EXPECT_TRUE(ftp.Connected());

    // Reconnecting with a wrong password must fail, leave the client disconnected and fill in the
    // error text.
    ftp.SetPassword(QStringLiteral("wrong"));
    QString error;
    EXPECT_FALSE(ftp.Connect(&error));
    EXPECT_FALSE(ftp.Connected());
    EXPECT_FALSE(error.isEmpty());
}
