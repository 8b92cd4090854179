/*
 * Tests for the path helpers and the debug log. The path functions resolve fixed folder and file
 * names under the program folder and match entries already on disk in any letter case, preferring
 * the exact spelling. CreateStartupFolders then makes whatever is missing. The debug log writes
 * nothing until the Data folder exists, stamps each line from a clock that can be replaced, and
 * passes a write failure on to the caller as EFileWriteError. Each test works inside a
 * TTempProgramDir, so every path points into a throwaway folder.
 */
#include "DebugLog.h"
#include "Paths.h"
#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

TEST(Paths, FolderTreeUnderTheProgramFolder)
{
    // While this object lives, GetProgramDir returns its path, as the first check shows, so every
    // path below is built on it.
    TTempProgramDir dir;
    const QString p = dir.Path();
    EXPECT_EQ(GetProgramDir(), p);
    EXPECT_EQ(GetDataDir(), p + "Data/");
    EXPECT_EQ(GetTetelDir(), p + "Data/Tetel/");
    EXPECT_EQ(GetTetelArhivDir(), p + "Data/Tetel/Arhiv/");
    EXPECT_EQ(GetPicDir(), p + "Data/Pic/");
    EXPECT_EQ(GetSyncDir(), p + "Data/Sync/");
    EXPECT_EQ(GetSendDir(), p + "Ftp/Send/");
    EXPECT_EQ(GetArchivDataDir(), p + "ArchivData/");
    EXPECT_EQ(GetMainIniFileName(), p + "KeloBoltiRendelo.ini");
    EXPECT_EQ(GetSyncIniFileName(), p + "KeloFtpSyncIni.ini");
    EXPECT_FALSE(QDir(GetDataDir()).exists());  // the path functions create nothing
    // CreateStartupFolders must build each folder that StartupFolders lists; the streamed path
    // names any folder that is still missing.
    CreateStartupFolders();
    for (const QString& f : StartupFolders()) EXPECT_TRUE(QDir(f).exists()) << f.toStdString();
}

TEST(Paths, FixedFoldersAndFilesAreFoundInAnyLetterCase)
{
    // A program folder copied from Windows: folders and files in other spellings.
    struct {
        const char* name;
        QStringList onDisk;  // folders (ending in "/") and files to lay out first
        // The resolver under test; it is called only after the case's entries are laid out.
        QString (*path)();
        const char* expected;
    } cases[] = {
        {"Data as DATA", {"DATA/"}, GetDataDir, "DATA/"},
        {"Tetel inside DATA, itself missing", {"DATA/"}, GetTetelDir, "DATA/Tetel/"},
        {"every level spelt otherwise", {"data/TETEL/arhiv/"}, GetTetelArhivDir, "data/TETEL/arhiv/"},
        {"Pic", {"Data/PIC/"}, GetPicDir, "Data/PIC/"},
        {"Sync", {"DATA/sync/"}, GetSyncDir, "DATA/sync/"},
        {"Ftp and Send", {"FTP/send/"}, GetSendDir, "FTP/send/"},
        {"ArchivData", {"ARCHIVDATA/"}, GetArchivDataDir, "ARCHIVDATA/"},
        {"FtpSync", {"ftpsync/"}, GetFtpSyncDir, "ftpsync/"},
        {"the exact spelling wins", {"Data/", "DATA/"}, GetDataDir, "Data/"},
        {"a file named Data is no folder", {"data"}, GetDataDir, "Data/"},
        {"main settings", {"KELOBOLTIRENDELO.INI"}, GetMainIniFileName, "KELOBOLTIRENDELO.INI"},
        {"sync settings", {"keloftpsyncini.ini"}, GetSyncIniFileName, "keloftpsyncini.ini"},
        {"missing: documented spelling", {}, GetSyncIniFileName, "KeloFtpSyncIni.ini"},
    };
    for (const auto& c : cases) {
        // A fresh folder for each case, so entries left by one case cannot satisfy the next.
        TTempProgramDir dir;
        for (const QString& e : c.onDisk) {
            if (e.endsWith('/')) QDir().mkpath(dir.File(e));
            else dir.Write(e, "x");
        }
        // The expected path is the spelling found on disk. For example, laying out DATA/ makes
        // GetDataDir() return the folder plus "DATA/". When no folder matches, the documented
        // spelling comes back, and a plain file named data does not count.
        EXPECT_EQ(c.path(), dir.File(c.expected)) << c.name;
    }
    // Start-up creates nothing beside a folder that exists in another spelling, and the new
    // folders inside it get their documented names.
    TTempProgramDir dir;
    QDir().mkpath(dir.File("DATA/TETEL"));
    QDir().mkpath(dir.File("ftp"));
    dir.Write("DATA/TERMEK.INF", "x");
    CreateStartupFolders();
    // Only ArchivData is new at the top level; DATA and ftp were reused instead of being
    // duplicated as Data and Ftp.
    EXPECT_EQ(QDir(dir.Path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
              QStringList({"ArchivData", "DATA", "ftp"}));
    EXPECT_EQ(QDir(dir.File("DATA")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
              QStringList({"Pic", "Sync", "TERMEK.INF", "TETEL"}));
    EXPECT_EQ(QDir(dir.File("DATA/TETEL")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList({"Arhiv"}));
    EXPECT_EQ(QDir(dir.File("ftp")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList({"Send"}));
    // DataFileName finds an existing file in any case (termek.inf finds TERMEK.INF) and keeps the
    // given spelling for a file that is not there, inside the folder as spelt on disk.
    EXPECT_EQ(DataFileName("termek.inf"), dir.File("DATA/TERMEK.INF"));
    EXPECT_EQ(DataFileName("vevo.inf"), dir.File("DATA/vevo.inf"));
    WriteDebugLog("start");
    // The log follows the data folder as it is spelt on disk, here DATA.
    EXPECT_TRUE(QFileInfo::exists(dir.File("DATA/debug.txt")));
}

TEST(DebugLog, ExactLineAndNothingWithoutTheDataFolder)
{
    TTempProgramDir dir;
    // A fixed clock makes the timestamp exact; its 32 milliseconds show as ".032".
    SetDebugLogClock([] { return QDateTime(QDate(2026, 3, 7), QTime(9, 5, 4, 32)); });
    WriteDebugLog("start");  // no Data folder: nothing, no error
    EXPECT_FALSE(QFileInfo::exists(dir.File("Data/debug.txt")));
    CreateStartupFolders();
    WriteDebugLog("start");
    WriteDebugLog("Exception:árvíztűrő");
    // Reset before the checks so the fake clock does not leak into later tests.
    SetDebugLogClock(nullptr);
    // Each line is the bracketed timestamp, a space, the text, a trailing space and CRLF, and the
    // non-ASCII text must come out as exactly these bytes. Only the two calls made after
    // CreateStartupFolders appear.
    EXPECT_EQ(dir.Read("Data/debug.txt"),
              QByteArray("[2026.03.07 09:05:04.032] start \r\n[2026.03.07 09:05:04.032] Exception:\xE1rv\xEDzt\xFBr\xF5 \r\n"));
}

TEST(DebugLog, WriteFailureReachesTheCaller)
{
    TTempProgramDir dir;
    CreateStartupFolders();
    QDir().mkpath(dir.File("Data/debug.txt"));  // a folder where the file should be
    // Unlike the missing-folder case, which stays silent, a failed write is thrown to the caller.
    EXPECT_THROW(WriteDebugLog("x"), EFileWriteError);
}
