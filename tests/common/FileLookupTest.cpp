#include "FileLookup.h"
#include "ProgramDir.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(FileLookup, FoldsCaseOfEveryComponentAndPrefersTheExactName)
{
    QTemporaryDir tmp;
    const QString root = tmp.path() + QLatin1Char('/');
    QDir().mkpath(root + "Data/Sync");
    QFile(root + "Data/termek.zip").open(QIODevice::WriteOnly);
    QFile(root + "Data/MEGFEJ.DBF").open(QIODevice::WriteOnly);
    QFile(root + "Data/megfej.dbf").open(QIODevice::WriteOnly);

    EXPECT_EQ(FindFileCI(root + "DATA/TERMEK.ZIP"), root + "Data/termek.zip");
    EXPECT_EQ(FindFileCI(root + "Data/megfej.dbf"), root + "Data/megfej.dbf");
    EXPECT_EQ(FindFileCI(root + "data/sync/"), root + "Data/Sync/");
    EXPECT_TRUE(FileExistsCI(root + "data/Termek.Zip"));
    EXPECT_FALSE(FileExistsCI(root + "data/sync"));
    EXPECT_TRUE(DirExistsCI(root + "data/sync"));
    // Nothing matches: the path comes back as given, ready to be created.
    EXPECT_EQ(FindFileCI(root + "Data/vevo.zip"), root + "Data/vevo.zip");
    EXPECT_FALSE(FileExistsCI(root + "Data/vevo.zip"));
    // Folders that exist keep their spelling; from the first missing one on, the given spelling.
    EXPECT_EQ(FindFileCI(root + "DATA/Tetel/X.mgr"), root + "Data/Tetel/X.mgr");
    EXPECT_EQ(FindFileCI(root + "data/SYNC/a.syn"), root + "Data/Sync/a.syn");
    EXPECT_EQ(ResolveDirCI(root, {"DATA", "sync", "Arhiv"}), root + "Data/Sync/Arhiv/");
    EXPECT_EQ(ResolveDirCI(root, {"data", "termek.zip"}), root + "Data/termek.zip/");  // a file is no folder
}

TEST(ProgramDir, OverrideEndsInOneSeparatorAndExecutableNames)
{
    QTemporaryDir tmp;
    SetProgramDirOverride(tmp.path() + "//");
    EXPECT_EQ(ProgramDir(), QDir::cleanPath(tmp.path()) + "/");
    EXPECT_EQ(JoinDir(ProgramDir(), {"Data", "Tetel"}), ProgramDir() + "Data/Tetel/");
    SetProgramDirOverride(QString());
    EXPECT_TRUE(ProgramDir().endsWith('/'));
    EXPECT_NE(ProgramDir(), QDir::cleanPath(tmp.path()) + "/");
#ifndef Q_OS_WIN
    EXPECT_EQ(ExecutableName("KeloFtp.exe"), "KeloFtp");
    EXPECT_EQ(ExecutableName("KeloFtpSyncClient"), "KeloFtpSyncClient");
#endif
}

#include "ZipArchive.h"

TEST(ZipArchive, AddsAndExtractsOverwritingAndRefusesMembersThatLeaveTheFolder)
{
    QTemporaryDir tmp;
    const QString root = tmp.path() + "/";
    {
        QFile f(root + "termek.dbf");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(10000, 'x'));
    }
    ASSERT_TRUE(ZipAddFiles(root + "termek.zip", {{root + "termek.dbf", "termek.dbf"}, {root + "termek.dbf", "../evil.dbf"}}));
    EXPECT_EQ(ZipMemberNames(root + "termek.zip"), QStringList({"termek.dbf", "../evil.dbf"}));
    QDir().mkpath(root + "out");
    {
        QFile old(root + "out/termek.dbf");
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    QStringList got;
    EXPECT_TRUE(ZipExtractAll(root + "termek.zip", root + "out", &got));
    EXPECT_EQ(got, QStringList({"termek.dbf"}));
    EXPECT_EQ(QFileInfo(root + "out/termek.dbf").size(), 10000);
    EXPECT_FALSE(QFileInfo::exists(root + "evil.dbf"));
    EXPECT_FALSE(ZipExtractAll(root + "missing.zip", root + "out"));
}

// A member name that begins with ":" is an ordinary relative name here; it once reached the
// working folder because the joined path was taken for a resource path.
TEST(ZipArchive, MemberNameBeginningWithColonStaysInTheFolder)
{
    QTemporaryDir tmp;
    const QString root = tmp.path() + "/";
    QDir().mkpath(root + "cwd");
    {
        QFile f(root + "a.txt");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("abc");
    }
    ASSERT_TRUE(ZipAddFiles(root + "a.zip", {{root + "a.txt", ":kint/a.txt"}, {root + "a.txt", ":b.txt"}}));
    const QString oldCwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(root + "cwd"));
    QStringList got;
    const bool ok = ZipExtractAll(root + "a.zip", root + "out", &got);
    QDir::setCurrent(oldCwd);
    EXPECT_TRUE(ok);
    EXPECT_EQ(got, QStringList({":kint/a.txt", ":b.txt"}));
    EXPECT_EQ(QFileInfo(root + "out/:kint/a.txt").size(), 3);
    EXPECT_EQ(QFileInfo(root + "out/:b.txt").size(), 3);
    EXPECT_TRUE(QDir(root + "cwd").isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

// Member names with "." or empty parts: a last part "." names no file and once wrote its data
// over the folder's own name while being reported under a name that was no file.
TEST(ZipArchive, MemberNamesWithDotPartsAreWrittenAndReportedAsTheFileTheyName)
{
    QTemporaryDir tmp;
    const QString root = tmp.path() + "/";
    for (const auto& [file, text] : {std::pair{"three.txt", "abc"}, std::pair{"five.txt", "zzzzz"}}) {
        QFile f(root + file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    const struct {
        const char* member;
        const char* written;  // nullptr: no file is written for it
    } cases[] = {
        {"x", "x"},     {"x/.", nullptr},           {")/.", nullptr},        {".", nullptr},
        {"f/", nullptr}, {"a/./b.txt", "a/b.txt"}, {"d//e.txt", "d/e.txt"}, {"g\\.\\h.txt", "g/h.txt"},
    };
    QVector<QPair<QString, QString>> members;
    QStringList expected;
    for (const auto& c : cases) {
        members.append({root + (c.written ? "three.txt" : "five.txt"), QString::fromUtf8(c.member)});
        if (c.written) expected << QString::fromUtf8(c.written);
    }
    ASSERT_TRUE(ZipAddFiles(root + "a.zip", members));
    QStringList got;
    EXPECT_TRUE(ZipExtractAll(root + "a.zip", root + "out", &got));
    EXPECT_EQ(got, expected);
    for (const QString& rel : expected) EXPECT_EQ(QFileInfo(root + "out/" + rel).size(), 3) << rel.toStdString();
    EXPECT_TRUE(QFileInfo(root + "out/f").isDir());
    EXPECT_FALSE(QFileInfo::exists(root + "out/)"));
}

// What a killed whole-file save leaves beside its file, and what the next save removes.
TEST(FileLookup, RemoveSaveLeftoversTakesOnlyOldTemporariesOfThatFile)
{
    QTemporaryDir tmp;
    const QString root = tmp.path() + QLatin1Char('/');
    const QDateTime old = QDateTime::currentDateTime().addSecs(-120);
    const struct {
        const char* name;
        bool old;
        bool removed;
    } cases[] = {
        {"grids.ini", true, false},           // the file itself
        {"grids.ini.Ab12Cd", true, true},     // a save's temporary, two minutes old
        {"grids.ini.Zx98Yw", false, false},   // a save under way, maybe of another program
        {"grids.ini.bak", true, false},       // not six characters
        {"grids.ini.Ab12C-", true, false},    // not letters and digits
        {"grids.ini.Ab12Cd.x", true, false},  // something else
        {"vevo.ini.Ab12Cd", true, false},     // another file's
    };
    for (const auto& c : cases) {
        QFile f(root + c.name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        if (c.old) {
            ASSERT_TRUE(f.setFileTime(old, QFileDevice::FileModificationTime));
        }
    }
    EXPECT_EQ(RemoveSaveLeftovers(root + "grids.ini"), 1);
    for (const auto& c : cases) EXPECT_EQ(QFile::exists(root + c.name), !c.removed) << c.name;
    EXPECT_EQ(RemoveSaveLeftovers(root + "nincs/ilyen.ini"), 0);
}
