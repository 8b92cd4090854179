// Encrypted connections (FTPS) of the engine against pyftpdlib's TLS handler on loopback, with
// certificates made here by openssl: a certification authority of our own and a server
// certificate it signed for 127.0.0.1, which no system authority knows.
#include "CodePage.h"
#include "FtpTls.h"
#include "SyncTestSupport.h"
#include "TestSupport.h"
#include "UtilConsoleSync.h"
#include "UtilSyncConfig.h"

#include <QCryptographicHash>
#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// Fixes the day, so every run logs into FtpSync/20260615.log, which LogLines reads.
const QDateTime kClock(QDate(2026, 6, 15), QTime(10, 20, 30));
// File i holds 1000 + 700·i bytes of one letter, so each download can be checked by content.
const int kManyFiles = 6;  // in the server's folder /sok

// Runs openssl in dir and returns its stdout. A failure to start, a timeout after 30 s or a
// nonzero exit throws, with stderr in the message.
QByteArray RunOpenssl(const QStringList& args, const QString& dir)
{
    QProcess p;
    p.setWorkingDirectory(dir);
    p.start(QStringLiteral("openssl"), args);
    if (!p.waitForStarted(10000)) throw std::runtime_error("openssl did not start");
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        throw std::runtime_error("openssl " + args.join(QLatin1Char(' ')).toStdString() + ": " + p.readAllStandardError().toStdString());
    return p.readAllStandardOutput();
}

// ca.pem, srv.pem (certificate and key of the server, for pyftpdlib), other.pem (a second,
// self-signed certificate), and the SHA-256 of the server's public key in hex.
struct TCertificates {
    QTemporaryDir dir;
    QString fingerprint;
    QString otherFingerprint;

    QString Path(const char* name) const { return dir.filePath(QLatin1String(name)); }

    TCertificates()
    {
        const QString d = dir.path();
        const QStringList ec{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                             QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
        RunOpenssl(QStringList{"req", "-x509"} + ec + QStringList{"-keyout", "ca.key", "-out", "ca.pem", "-days", "3", "-subj", "/CN=Nagyker teszt CA"}, d);
        RunOpenssl(QStringList{"req"} + ec + QStringList{"-keyout", "srv.key", "-out", "srv.csr", "-subj", "/CN=127.0.0.1"}, d);
        QFile ext(dir.filePath(QStringLiteral("ext")));
        if (!ext.open(QIODevice::WriteOnly)) throw std::runtime_error("ext");
        ext.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n");
        ext.close();
        RunOpenssl({"x509", "-req", "-in", "srv.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial", "-out", "srv.crt",
                    "-days", "3", "-extfile", "ext"},
                   d);
        RunOpenssl(QStringList{"req", "-x509"} + ec + QStringList{"-keyout", "other.key", "-out", "other.pem", "-days", "3", "-subj", "/CN=127.0.0.1"}, d);
        WriteFileAt(Path("srv.pem"), ReadWholeFile(Path("srv.crt")) + ReadWholeFile(Path("srv.key")));
        fingerprint = KeyHash("srv.crt");
        otherFingerprint = KeyHash("other.pem");
    }

    // The SHA-256 of a certificate's public key (DER SubjectPublicKeyInfo), hex.
    QString KeyHash(const char* cert) const
    {
        const QByteArray pub = RunOpenssl({"x509", "-in", QLatin1String(cert), "-pubkey", "-noout"}, dir.path());
        WriteFileAt(Path("pub.pem"), pub);
        const QByteArray der = RunOpenssl({"pkey", "-pubin", "-in", "pub.pem", "-outform", "der"}, dir.path());
        return QString::fromLatin1(QCryptographicHash::hash(der, QCryptographicHash::Sha256).toHex());
    }
};

QStringList LogLines(const TTempProgramDir& prog)
{
    QStringList lines = DecodeCodePage(prog.Read("FtpSync/20260615.log"), 1250).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

// Upper-cases and joins byte pairs: "ab12" gives "AB:12".
QString WithColons(const QString& hex)
{
    QStringList pairs;
    for (int i = 0; i < hex.size(); i += 2) pairs << hex.mid(i, 2).toUpper();
    return pairs.join(QLatin1Char(':'));
}

class Ftps : public ::testing::Test {
protected:
    // One certificate set and root per suite: /arak holds one file and /sok holds kManyFiles
    // files. Three servers share the root: explicit TLS, implicit TLS and plain, all with a
    // command log. The TLS servers also log each session. Teardown frees the servers before the
    // root and the certificates they use.
    static void SetUpTestSuite()
    {
        FCerts = new TCertificates;
        FRoot = new QTemporaryDir;
        WriteFileAt(FRoot->path() + "/arak/arlista.txt", "titkos árlista", QDateTime(QDate(2026, 3, 1), QTime(10, 0)));
        for (int i = 0; i < kManyFiles; ++i)
            WriteFileAt(FRoot->path() + QStringLiteral("/sok/tetel%1.txt").arg(i), QByteArray(1000 + i * 700, char('a' + i)),
                        QDateTime(QDate(2026, 3, 2), QTime(9, i)));
        const auto start = [](const char* mode) {
            QStringList options{QStringLiteral("--command-log=@DIR@/commands.log")};
            if (*mode)
                options << QStringLiteral("--tls=") + QLatin1String(mode) << QStringLiteral("--cert=") + FCerts->Path("srv.pem")
                        << QStringLiteral("--tls-log=@DIR@/tls.log");
            return TTestFtpServer::StartPyftpd(FRoot->path(), {QStringLiteral("u")}, true, options).release();
        };
        FExplicit = start("explicit");
        FImplicit = start("implicit");
        FPlain = start("");
    }
    static void TearDownTestSuite()
    {
        delete FExplicit;
        delete FImplicit;
        delete FPlain;
        delete FRoot;
        delete FCerts;
    }
    void SetUp() override
    {
        SetSyncClock([] { return kClock; });
        StopRequested = false;
        // CAFile values are names inside the program folder, so the CA is placed there before each
        // test.
        FProg.Write("nagyker-ca.pem", ReadWholeFile(FCerts->Path("ca.pem")));
    }
    void TearDown() override
    {
        SetSyncClock({});
        StopRequested = true;
    }
    // Builds one pair, /arak to ..Data\Arak with mask *.txt, and takes the given Tls settings.
    // TFtpTls holds mode, CAFile and fingerprint; mode 1 is explicit and 2 implicit, as the cases
    // show.
    static TFTPSyncItem Item(const TTestFtpServer* server, const TFtpTls& tls)
    {
        TFTPSyncItem i;
        i.Server = QStringLiteral("127.0.0.1");
        i.User = QStringLiteral("u");
        i.Password = QStringLiteral("p");
        i.Port = server->Port();
        i.Passive = true;
        i.Tls = tls;
        TFTPSyncDirItem d;
        d.LocalDir = QStringLiteral("..Data\\Arak");
        d.FtpDir = QStringLiteral("/arak");
        d.FileMask = QStringLiteral("*.txt");
        d.Active = true;
        i.Dirs = {d};
        i.Active = true;
        return i;
    }

    static inline TCertificates* FCerts = nullptr;
    static inline QTemporaryDir* FRoot = nullptr;
    static inline TTestFtpServer *FExplicit = nullptr, *FImplicit = nullptr, *FPlain = nullptr;
    TTempProgramDir FProg;
};

} // namespace

// Each way of trusting the server, explicit and implicit: the file arrives and the log says FTPS.
TEST_F(Ftps, MirrorsOverExplicitAndImplicitWithTheCertificateChecked)
{
    const struct {
        const char* name;
        bool implicit;
        TFtpTls tls;
    } cases[] = {
        {"explicit, CAFile", false, {1, "nagyker-ca.pem", ""}},
        {"implicit, CAFile", true, {2, "NAGYKER-CA.PEM", ""}},  // the name's letter case does not matter
        {"explicit, key fingerprint", false, {1, "", FCerts->fingerprint}},
        {"implicit, key fingerprint with colons", true, {2, "", WithColons(FCerts->fingerprint)}},
        {"explicit, curl's pin form", false, {1, "", QString::fromLatin1(FingerprintPin(FCerts->fingerprint))}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(FProg.File("Data")).removeRecursively();
        QDir().mkpath(FProg.File("Data/Arak"));
        QFile::remove(FProg.File("FtpSync/20260615.log"));
        TConsoleSync sync;
        const TListHashFile done = sync.SyncItem(Item(c.implicit ? FImplicit : FExplicit, c.tls));
        ASSERT_EQ(done.size(), 1) << LogLines(FProg).join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(ReadWholeFile(FProg.File("Data/Arak/arlista.txt")), QByteArray("titkos árlista"));
        const QStringList log = LogLines(FProg);
        ASSERT_GE(log.size(), 3);
        // The connect line names FTPS instead of FTP.
        EXPECT_TRUE(log.at(1).endsWith(QStringLiteral("Connect to FTPS (server: 127.0.0.1 user: u)"))) << log.at(1).toStdString();
        EXPECT_TRUE(log.at(2).endsWith(QStringLiteral("OK"))) << log.at(2).toStdString();
    }
}

// A mirror of several files costs one login and one full handshake: every listing and file
// travels on a data connection that resumes the control connection's TLS session, which the
// server confirms for each one.
TEST_F(Ftps, OneLoginAndResumedSessionsForAWholeMirror)
{
    for (const bool implicit : {false, true}) {
        SCOPED_TRACE(implicit ? "implicit" : "explicit");
        TTestFtpServer* server = implicit ? FImplicit : FExplicit;
        QDir(FProg.File("Data")).removeRecursively();
        QDir().mkpath(FProg.File("Data/Arak"));
        const qsizetype commandsBefore = server->Commands().size();
        const qsizetype sessionsBefore = server->LogLines(QStringLiteral("tls.log")).size();
        TFTPSyncItem item = Item(server, {implicit ? 2 : 1, "nagyker-ca.pem", ""});
        item.Dirs[0].FtpDir = QStringLiteral("/sok");
        TConsoleSync sync;
        ASSERT_EQ(sync.SyncItem(item).size(), kManyFiles) << LogLines(FProg).join(QLatin1Char('\n')).toStdString();
        for (int i = 0; i < kManyFiles; ++i)
            EXPECT_EQ(ReadWholeFile(FProg.File(QStringLiteral("Data/Arak/tetel%1.txt").arg(i))), QByteArray(1000 + i * 700, char('a' + i)));

        // Counts verbs from this mirror only. AUTH appears only on the explicit server. One USER
        // and one PASS prove a single login, and six RETR prove one fetch per file.
        QMap<QByteArray, int> verbs;
        for (const QByteArray& command : server->Commands().mid(commandsBefore - 1))
            if (!command.isEmpty()) ++verbs[command.split(' ').first().toUpper()];
        EXPECT_EQ(verbs.value("AUTH"), implicit ? 0 : 1);
        EXPECT_EQ(verbs.value("USER"), 1);
        EXPECT_EQ(verbs.value("PASS"), 1);
        EXPECT_EQ(verbs.value("RETR"), kManyFiles);
        const int listings = verbs.value("MLSD") + verbs.value("LIST") + verbs.value("NLST");
        EXPECT_GE(listings, 1);

        QList<QByteArray> sessions = server->LogLines(QStringLiteral("tls.log")).mid(sessionsBefore - 1);
        sessions.removeAll(QByteArray());
        // One TLS session for the control connection plus one per file and per listing. Only the
        // first is a full handshake; every later one must be a resumed data session.
        ASSERT_EQ(sessions.size(), 1 + kManyFiles + listings) << sessions.join('\n').constData();
        EXPECT_TRUE(sessions.first().startsWith("control new ")) << sessions.first().constData();
        for (const QByteArray& data : sessions.mid(1)) EXPECT_TRUE(data.startsWith("data resumed ")) << data.constData();
    }
}

// A server that cannot be trusted, or settings that cannot check it: refused with the reason in
// the log, and the server never sees the user name or the password.
TEST_F(Ftps, RefusesBeforeTheLoginWhenTheServerCannotBeTrusted)
{
    const struct {
        const char* name;
        TTestFtpServer* server;
        TFtpTls tls;
        const char* reason;
    } cases[] = {
        {"unknown authority", FExplicit, {1, "", ""}, "a kiszolgáló tanúsítványa nem fogadható el"},
        {"unknown authority, implicit", FImplicit, {2, "", ""}, "a kiszolgáló tanúsítványa nem fogadható el"},
        {"wrong fingerprint", FExplicit, {1, "", FCerts->otherFingerprint}, "nem egyezik a beállított ujjlenyomattal"},
        {"wrong fingerprint, implicit", FImplicit, {2, "", FCerts->otherFingerprint}, "nem egyezik a beállított ujjlenyomattal"},
        {"fingerprint right, CAFile of another authority", FExplicit, {1, "other.pem", FCerts->fingerprint},
         "a kiszolgáló tanúsítványa nem fogadható el"},
        {"malformed fingerprint", FExplicit, {1, "", "12:34"}, "a Fingerprint értéke nem SHA-256 ujjlenyomat"},
        {"missing CAFile", FExplicit, {1, "nincs-ilyen.pem", ""}, "a tanúsítványfájl (CAFile) nem található: nincs-ilyen.pem"},
        {"unknown TLS value", FExplicit, {3, "", ""}, "ismeretlen TLS érték: 3"},
        {"plain server, TLS asked", FPlain, {1, "nagyker-ca.pem", ""}, "a kiszolgáló nem vállalja a titkosított kapcsolatot"},
    };
    // Lets the "CAFile of another authority" case name other.pem inside the program folder.
    FProg.Write("other.pem", ReadWholeFile(FCerts->Path("other.pem")));
    // Every case is refused before USER and PASS are sent: the connection is dropped and no file
    // arrives. The five log lines are dash, connect, the refusal with its reason, ERROR and blank.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(FProg.File("FtpSync/20260615.log"));
        const qsizetype before = c.server->Commands().size();
        TConsoleSync sync;
        EXPECT_TRUE(sync.SyncItem(Item(c.server, c.tls)).isEmpty());
        EXPECT_FALSE(sync.Ftp().Connected());
        const QList<QByteArray> seen = c.server->Commands().mid(before - 1);
        for (const QByteArray& command : seen) {
            EXPECT_FALSE(command.startsWith("PASS")) << command.constData();
            EXPECT_FALSE(command.startsWith("USER")) << command.constData();
        }
        const QStringList log = LogLines(FProg);
        ASSERT_EQ(log.size(), 5) << log.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(log.at(2).contains(QStringLiteral("A kapcsolat elutasítva, a jelszó nem lett elküldve: "))) << log.at(2).toStdString();
        EXPECT_TRUE(log.at(2).contains(QString::fromUtf8(c.reason))) << log.at(2).toStdString();
        EXPECT_TRUE(log.at(3).endsWith(QStringLiteral("ERROR")));
        EXPECT_FALSE(QFile::exists(FProg.File("Data/Arak/arlista.txt")));
    }
}

// Without the key the connection is plain FTP as ever: no AUTH, the old log line.
TEST_F(Ftps, WithoutTheKeyStaysPlainFtp)
{
    // A section with no TLS keys gives the default TFtpTls. Against the plain server it sends no
    // AUTH, sends PASS in the clear, and logs the plain FTP connect line.
    FProg.Write("KeloFtpSync.ini", "[FTPITEM1]\r\nServer=127.0.0.1\r\n");
    const TBeallitas read = ReadSyncConfig(FProg.File("KeloFtpSync.ini"));
    ASSERT_EQ(read.Items.size(), 1);
    EXPECT_EQ(read.Items.at(0).Tls, TFtpTls{});

    const qsizetype before = FPlain->Commands().size();
    QDir().mkpath(FProg.File("Data/Arak"));
    TConsoleSync sync;
    EXPECT_EQ(sync.SyncItem(Item(FPlain, read.Items.at(0).Tls)).size(), 1);
    const QList<QByteArray> seen = FPlain->Commands().mid(before - 1);
    EXPECT_TRUE(seen.contains("PASS p"));
    for (const QByteArray& command : seen) EXPECT_FALSE(command.startsWith("AUTH")) << command.constData();
    EXPECT_TRUE(LogLines(FProg).at(1).endsWith(QStringLiteral("Connect to FTP (server: 127.0.0.1 user: u)")));
}

// The keys as the settings file holds them.
TEST(FtpTlsKeys, ReadFromTheSyncClientsSettings)
{
    TTempProgramDir prog;
    // Fingerprint is read with its surrounding spaces trimmed. TLS=0 reads the same as no TLS key
    // at all.
    prog.Write("KeloFtpSync.ini", "[FTPITEM1]\r\nServer=a\r\nTLS=2\r\nCAFile=ca.pem\r\nFingerprint= AB:cd \r\n"
                                  "[FTPITEM2]\r\nServer=b\r\nTLS=0\r\n");
    const TBeallitas b = ReadSyncConfig(prog.File("KeloFtpSync.ini"));
    ASSERT_EQ(b.Items.size(), 2);
    EXPECT_EQ(b.Items.at(0).Tls, (TFtpTls{2, "ca.pem", "AB:cd"}));
    EXPECT_EQ(b.Items.at(1).Tls, TFtpTls{});
}

TEST(FtpTlsKeys, FingerprintForms)
{
    // FingerprintPin turns every accepted form into "sha256//" plus base64 of the 32 bytes. It
    // accepts hex in either case, with colons or with spaces and padding, or the pin itself. A
    // wrong length, a non-hex digit, a short or invalid pin, or empty text gives an empty result.
    const QString hex = QStringLiteral("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");
    const QByteArray pin = "sha256//" + QByteArray::fromHex(hex.toLatin1()).toBase64();
    const struct {
        QString text;
        QByteArray pin;
    } cases[] = {
        {hex, pin},
        {hex.toUpper(), pin},
        {WithColons(hex), pin},
        {QStringLiteral(" ") + WithColons(hex).replace(QLatin1Char(':'), QLatin1Char(' ')) + QStringLiteral(" "), pin},
        {QString::fromLatin1(pin), pin},
        {hex.left(62), {}},                       // one byte short
        {hex + QStringLiteral("00"), {}},         // one byte over
        {hex.left(63) + QStringLiteral("g"), {}}, // not a hex digit
        {QStringLiteral("sha256//AAAA"), {}},     // a pin of 3 bytes
        {QStringLiteral("sha256//!!!"), {}},
        {QString(), {}},
    };
    for (const auto& c : cases) EXPECT_EQ(FingerprintPin(c.text), c.pin) << c.text.toStdString();
}
