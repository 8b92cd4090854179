// The FTP settings files: reading the command files back, and every file written, byte for byte.
#include "IniFile.h"
#include "Launcher.h"
#include "MainIni.h"
#include "TestSupport.h"
#include "UtilFtpSettings.h"
#include "ValueCipher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

// Each case feeds GET and PUT lines to the readers. A GETZIPFILE line counts only with exactly two
// ';' fields and a non-empty command word. Its first field, trimmed, goes to Termek when the line
// names termek.zip and otherwise to Ugyfel when it names vevo.zip, in any letter case. A
// PUTMEGREND line needs four fields with ..Data\megfej.dbf (any case) third. A later accepted line
// overwrites an earlier one.
TEST(FtpSettingsReadBack, GetAndPutLines)
{
    // get1 sets Termek, so the cases that follow it show what later lines do to an already set
    // field.
    const QString get1 = "GETZIPFILE /pub/termek.zip ; ..Data\\";
    struct {
        const char* name;
        QStringList get, put;
        TFtpFolders want;
    } cases[] = {
        {"both archives", {get1, "GETZIPFILE  /pub/vevo.zip;..Data\\ "}, {}, {"/pub/termek.zip", "/pub/vevo.zip", ""}},
        {"a line naming neither changes nothing, also after one that did",
         {get1, "GET /konfig/KeloFtpSync.ini;..\\KeloFtpSync.ini"}, {}, {"/pub/termek.zip", "", ""}},
        {"a line naming both archives is the product's", {"GETZIPFILE /x/vevo.zip/termek.zip ; ..Data\\"}, {},
         {"/x/vevo.zip/termek.zip", "", ""}},
        {"any letter case; a later line wins", {get1, "getzipfile /B/TERMEK.ZIP;..Data\\", "GETZIPFILE /c/Vevo.Zip ; d"}, {},
         {"/B/TERMEK.ZIP", "/c/Vevo.Zip", ""}},
        {"three fields or one field give nothing", {"GETZIPFILE /a/termek.zip ; ..Data\\ ; x", "GETZIPFILE /a/vevo.zip"}, {},
         {"", "", ""}},
        {"no command word, nothing after it", {"/a/termek.zip;..Data\\", "GETZIPFILE    ", "GETZIPFILE ;"}, {}, {"", "", ""}},
        {"an empty first field empties the field", {get1, "GETZIPFILE  ; termek.zip"}, {}, {"", "", ""}},
        {"order folder", {}, {"PUTMEGREND ..\\Ftp\\Send\\*.mgr ; /rendeles/ ; ..Data\\megfej.dbf ; ..Data\\Sync"},
         {"", "", "/rendeles/"}},
        {"three and five fields give nothing", {},
         {"PUTMEGREND ..\\Ftp\\Send\\*.mgr ; /a/ ; ..Data\\megfej.dbf",
          "PUTMEGREND ..\\Ftp\\Send\\*.mgr ; /b/ ; ..Data\\megfej.dbf ; ..Data\\Sync ; x"},
         {"", "", ""}},
        {"the table must be named; the last line wins", {},
         {"PUTMEGREND a ; /a/ ; b ; c", "PUTMEGREND ..\\Ftp\\Send\\*.mgr;/b/;..Data\\MEGFEJ.DBF;..Data\\Sync",
          "PUTMEGREND ..\\Ftp\\Send\\*.mgr;/c/;..Data\\megfej.dbf;..Data\\Sync", "PUTMEGREND x ; /d/ ; y"},
         {"", "", "/c/"}},
    };
    // Each case starts from an empty TFtpFolders, so every expected value comes from that case's
    // lines alone.
    for (const auto& c : cases) {
        TFtpFolders f;
        ReadGetLines(c.get, f);
        ReadPutLines(c.put, f);
        EXPECT_EQ(f.Termek, c.want.Termek) << c.name;
        EXPECT_EQ(f.Ugyfel, c.want.Ugyfel) << c.name;
        EXPECT_EQ(f.Megrend, c.want.Megrend) << c.name;
    }
}

namespace {
// Main is read from the main settings first, so keys this sample does not set keep what the file
// already holds. The order folder carries blanks on both sides to show that writing keeps them.
TFtpSettings Sample()
{
    TFtpSettings s;
    s.Account = {"ftp.nagyker.hu", QStringLiteral("bolt"), QStringLiteral("titkos jelszó"), 2121, true, {}};
    s.Folders = {QStringLiteral("/Árak/termek.zip"), "/pub/vevo.zip", " /rendeles/ "};
    ReadMainIni(s.Main);
    s.Main.Server = "sync.nagyker.hu";
    s.Main.User = "kliens";
    s.Main.Password = QStringLiteral("kulcs");
    s.Main.Port = 21;
    s.Main.Passive = false;
    s.Main.Active = true;
    s.Main.IniFilePath = "/konfig/";
    s.Main.IniFileName = "KeloFtpSync.ini";
    return s;
}

// Builds the expected bytes of a connection file: the [FTP] section and five keys in a fixed
// order, each line ending in CRLF. The expected bytes match only if EncryptValue gives the same
// text for the same password on each call.
QByteArray FtpIniBytes(const QByteArray& server, const QByteArray& user, const QString& password, const QByteArray& port,
                       const QByteArray& passive)
{
    return "[FTP]\r\nServer=" + server + "\r\nUser=" + user + "\r\nPassword=" + EncryptValue(password, KeyFtp).toLatin1() +
           "\r\nPort=" + port + "\r\nPassive=" + passive + "\r\n";
}
}

TEST(FtpSettingsFiles, WrittenExactlyAndReadBack)
{
    TTempProgramDir dir;
    // Keys unrelated to FTP are set beforehand, to show that saving the FTP settings leaves them
    // as they were.
    TMainIni before;
    before.RendeloID = "BOLT01";
    before.ArhivNap = 30;
    ASSERT_TRUE(WriteMainIni(before));
    const TFtpSettings s = Sample();
    ASSERT_TRUE(SaveFtpSettings(s));

    EXPECT_EQ(dir.Read("KeloFtp.ini"), FtpIniBytes("ftp.nagyker.hu", "bolt", QStringLiteral("titkos jelszó"), "2121", "1"));
    EXPECT_EQ(dir.Read("get.txt"), "GETZIPFILE /\xC1rak/termek.zip ; ..Data\\\r\nGETZIPFILE /pub/vevo.zip ; ..Data\\\r\n");
    // Texts go into the lines as typed, blanks included.
    EXPECT_EQ(dir.Read("put.txt"), "PUTMEGREND ..\\Ftp\\Send\\*.mgr ;  /rendeles/  ; ..Data\\megfej.dbf ; ..Data\\Sync\r\n");
    // The sync connection file is built from the main settings' fields, with Passive false written
    // as "0".
    EXPECT_EQ(dir.Read("KeloFtpSyncIni.ini"), FtpIniBytes("sync.nagyker.hu", "kliens", "kulcs", "21", "0"));
    EXPECT_EQ(dir.Read("KeloFtpSync.txt"), "GET /konfig/KeloFtpSync.ini;..\\KeloFtpSync.ini\r\n");

    TMainIni after;
    ReadMainIni(after);
    EXPECT_EQ(after, s.Main);
    EXPECT_EQ(after.RendeloID, "BOLT01");  // the rest of the settings stays
    EXPECT_EQ(after.ArhivNap, 30);

    // Reading back trims the order folder to "/rendeles/", although the file holds it with its
    // blanks.
    const TFtpSettings back = LoadFtpSettings();
    EXPECT_EQ(back.Account, s.Account);
    EXPECT_EQ(back.Folders, (TFtpFolders{QStringLiteral("/Árak/termek.zip"), "/pub/vevo.zip", "/rendeles/"}));
    EXPECT_EQ(back.Main, s.Main);
}

// Encryption keys: written once set, kept once present, carried from the main settings'
// [FTPSync] into the sync download's connection; a shop that never set them gets no new line.
TEST(FtpSettingsFiles, EncryptionKeysOnlyWhereSet)
{
    // With no encryption set, the main settings still get an [FTPSync] section, but no file gets a
    // TLS key.
    TTempProgramDir dir;
    ASSERT_TRUE(WriteMainIni(TMainIni()));
    ASSERT_TRUE(SaveFtpSettings(Sample()));
    EXPECT_TRUE(dir.Read("KeloBoltiRendelo.ini").contains("[FTPSync]"));
    EXPECT_FALSE(dir.Read("KeloBoltiRendelo.ini").contains("TLS"));
    EXPECT_FALSE(dir.Read("KeloFtpSyncIni.ini").contains("TLS"));

    TFtpSettings s = Sample();
    // The three fields are mode, CA file and fingerprint, as the expected values below show. The
    // keys are appended after the five connection keys, and a field left empty adds no key, so
    // KeloFtp.ini gets no Fingerprint line and the sync file no CAFile line.
    s.Account.Tls = {1, "nagyker-ca.pem", ""};
    s.Main.TLS = 2;
    s.Main.Fingerprint = "ab:cd";
    ASSERT_TRUE(SaveFtpSettings(s));
    EXPECT_EQ(dir.Read("KeloFtp.ini"), FtpIniBytes("ftp.nagyker.hu", "bolt", QStringLiteral("titkos jelszó"), "2121", "1") +
                                           "TLS=1\r\nCAFile=nagyker-ca.pem\r\n");
    EXPECT_EQ(dir.Read("KeloFtpSyncIni.ini"), FtpIniBytes("sync.nagyker.hu", "kliens", "kulcs", "21", "0") + "TLS=2\r\nFingerprint=ab:cd\r\n");
    EXPECT_EQ(LoadFtpSettings().Account, s.Account);
    TMainIni main;
    ReadMainIni(main);
    // FtpSyncAccount builds the sync connection from the main settings, carrying their TLS mode
    // and fingerprint.
    EXPECT_EQ(FtpSyncAccount(main).Tls, (TFtpTls{2, "", "ab:cd"}));

    // Switched off again: the keys stay, with their cleared values.
    s.Account.Tls = {};
    s.Main.TLS = 0;
    s.Main.Fingerprint.clear();
    // Once written, the keys are kept: a save with encryption off writes "TLS=0" and an empty
    // value instead of dropping the lines.
    ASSERT_TRUE(SaveFtpSettings(s));
    EXPECT_EQ(ReadFtpIni(dir.File("KeloFtp.ini")).Tls, TFtpTls{});
    EXPECT_TRUE(dir.Read("KeloFtp.ini").endsWith("TLS=0\r\nCAFile=\r\n"));
    EXPECT_TRUE(dir.Read("KeloFtpSyncIni.ini").endsWith("TLS=0\r\nFingerprint=\r\n"));
}

TEST(FtpSettingsFiles, LongTextsAreCutAndEmptyFoldersKeepTheOldCommandFiles)
{
    TTempProgramDir dir;
    dir.Write("get.txt", "GETZIPFILE /regi/termek.zip ; ..Data\\\r\n");
    dir.Write("put.txt", "PUTMEGREND ..\\Ftp\\Send\\*.mgr ; /regi/ ; ..Data\\megfej.dbf ; ..Data\\Sync\r\n");
    TFtpSettings s = Sample();
    s.Folders = {};
    // Each text is cut to 128 characters: 200, 130 and 129 all come back as 128.
    s.Account.Server = QString(200, 's');
    s.Account.Password = QString(130, 'p');
    s.Main.User = QString(129, 'u');
    s.Main.Active = false;
    // With every folder empty, get.txt and put.txt keep their old contents byte for byte.
    ASSERT_TRUE(SaveFtpSettings(s));
    EXPECT_EQ(dir.Read("get.txt"), "GETZIPFILE /regi/termek.zip ; ..Data\\\r\n");
    EXPECT_EQ(dir.Read("put.txt"), "PUTMEGREND ..\\Ftp\\Send\\*.mgr ; /regi/ ; ..Data\\megfej.dbf ; ..Data\\Sync\r\n");
    const TFtpAccount a = ReadFtpIni(dir.File("KeloFtp.ini"));
    EXPECT_EQ(a.Server, QString(128, 's'));
    EXPECT_EQ(a.Password, QString(128, 'p'));
    TMainIni m;
    ReadMainIni(m);
    EXPECT_EQ(m.User, QString(128, 'u'));
    // The sync download files are written also when FTPSync is off.
    EXPECT_EQ(ReadFtpIni(dir.File("KeloFtpSyncIni.ini")).User, QString(128, 'u'));
    EXPECT_TRUE(QFile::exists(dir.File("KeloFtpSync.txt")));

    // Only the customer archive: get.txt holds that one line.
    s.Folders.Ugyfel = "/v/vevo.zip";
    // One non-empty archive field is enough to rewrite get.txt. The old product line is gone, and
    // only the customer line is left.
    ASSERT_TRUE(SaveFtpSettings(s));
    EXPECT_EQ(dir.Read("get.txt"), "GETZIPFILE /v/vevo.zip ; ..Data\\\r\n");
}

TEST(FtpSettingsFiles, ReadingMissingAndHandEditedFiles)
{
    TTempProgramDir dir;
    // With no files at all, every value is the type's default, and the port is 21.
    const TFtpSettings none = LoadFtpSettings();
    EXPECT_EQ(none.Account, TFtpAccount());
    EXPECT_EQ(none.Account.Port, 21);
    EXPECT_EQ(none.Folders, TFtpFolders());
    // Another spelling of the file, keys in any case, a password that is not cipher text, an
    // unreadable port, other keys and comments kept on writing.
    dir.Write("keloftp.INI", "; a tool's own comment\r\n[ftp]\r\nserver=h\r\nPASSWORD=zz\r\nPort=abc\r\nPassive=1\r\nTimeout=30\r\n");
    // Asking for "KeloFtp.ini" finds "keloftp.INI", and the keys are read in any case. A password
    // that cannot be decrypted reads as empty, and a port that is not a number reads as 21.
    const TFtpAccount a = ReadFtpIni(dir.File("KeloFtp.ini"));
    EXPECT_EQ(a.Server, "h");
    EXPECT_TRUE(a.Password.isEmpty());
    EXPECT_EQ(a.Port, 21);
    EXPECT_TRUE(a.Passive);
    // Writing goes into the file under its existing spelling. Known keys keep their spelling and
    // place, and the comment and Timeout stay. User, which was missing, is appended at the end of
    // the section.
    ASSERT_TRUE(WriteFtpIni(dir.File("KeloFtp.ini"), TFtpAccount{"h2", "u", "", 990, false, {}}));
    EXPECT_EQ(dir.Read("keloftp.INI"),
              "; a tool's own comment\r\n[ftp]\r\nserver=h2\r\nPASSWORD=\r\nPort=990\r\nPassive=0\r\nTimeout=30\r\nUser=u\r\n");
    // Passes when no separate KeloFtp.ini appeared, or when the name resolves to the same file.
    EXPECT_FALSE(QFile::exists(dir.File("KeloFtp.ini")) && dir.Read("KeloFtp.ini") != dir.Read("keloftp.INI"));
}

TEST(FtpSyncDownload, StartsOnlyWithFtpSyncActive)
{
    TTempProgramDir dir;
    QVector<TStartRequest> started;
    // The handler takes the place of really starting a program, records the request and reports
    // success.
    SetStartHandler([&](const TStartRequest& r) {
        started << r;
        return true;
    });
    // With the main settings not active, nothing starts and no command file is written.
    StartFtpSyncDownload();
    EXPECT_TRUE(started.isEmpty());
    EXPECT_FALSE(QFile::exists(dir.File("KeloFtpSync.txt")));
    TMainIni ini;
    ini.Active = true;
    ini.Server = "s";
    ini.Password = QStringLiteral("jó");
    ini.IniFilePath = "cfg/";
    ini.IniFileName = "a.ini";
    ASSERT_TRUE(WriteMainIni(ini));
    StartFtpSyncDownload();
    // The handler is reset before the assertions, so a failing ASSERT cannot leave it set for
    // later tests.
    SetStartHandler(nullptr);
    ASSERT_EQ(started.size(), 1);
    EXPECT_EQ(started[0].program, dir.File("KeloFtp"));
    // SplitParameters compares the parameters word by word, so the spacing between them does not
    // matter here.
    EXPECT_EQ(SplitParameters(started[0].parameters),
              QStringList({"\\finishfile=keloftpsync.dat", "\\useinifile", "\\inifile=KeloFtpSyncIni.ini", "\\cmdfile=KeloFtpSync.txt"}));
    EXPECT_EQ(dir.Read("KeloFtpSync.txt"), "GET cfg/a.ini;..\\a.ini\r\n");
    EXPECT_EQ(ReadFtpIni(dir.File("KeloFtpSyncIni.ini")).Password, QStringLiteral("jó"));
}

// KeloFtp.ini belongs to the transfer tool too: one that cannot be read is left as it is rather
// than replaced by our five keys.
TEST(FtpSettingsFiles, UnreadableFileIsNeverReplaced)
{
    TTempProgramDir dir;
    // The semicolon padding alone is kMaxIniFileSize bytes, so the file is over the size limit and
    // cannot be read. The [KeloFtp] section stands for content the writer could not carry over.
    QByteArray huge("[FTP]\r\nServer=h\r\n[KeloFtp]\r\nSajat=1\r\n");
    huge += QByteArray(kMaxIniFileSize, ';');
    dir.Write("KeloFtp.ini", huge);
    EXPECT_FALSE(WriteFtpIni(dir.File("KeloFtp.ini"), TFtpAccount{"h2", "u", "", 21, false, {}}));
    EXPECT_EQ(dir.Read("KeloFtp.ini"), huge);
    TFtpSettings s = LoadFtpSettings();
    s.Account.Server = "h3";
    // SaveFtpSettings reports the same failure and also leaves the bytes unchanged.
    EXPECT_FALSE(SaveFtpSettings(s));
    EXPECT_EQ(dir.Read("KeloFtp.ini"), huge);

    QFile::remove(dir.File("KeloFtp.ini"));
    // A folder under the file's name cannot be written either, and it is left in place.
    QDir(dir.Path()).mkdir("KeloFtp.ini");
    EXPECT_FALSE(WriteFtpIni(dir.File("KeloFtp.ini"), TFtpAccount{"h2", "u", "", 21, false, {}}));
    EXPECT_TRUE(QFileInfo(dir.File("KeloFtp.ini")).isDir());
}
