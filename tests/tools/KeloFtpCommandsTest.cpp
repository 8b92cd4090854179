// The transfer tool's reading of its switches and command lines.
#include "ProgramDir.h"
#include "TestSupport.h"
#include "UtilKeloFtp.h"

#include <gtest/gtest.h>

TEST(KeloFtpCommands, SwitchesAsKeloBoltGivesThem)
{
    // Switches may come one per argument or several in one argument separated by blanks. Either
    // "\" or "/" may start a switch, and names match in any letter case. An empty "\inifile="
    // keeps "KeloFtp.ini", and stray or unknown words are ignored.
    struct {
        QStringList args;
        bool useIni;
        const char* iniFile;
        QStringList cmdFiles;
        const char* finishFile;
    } cases[] = {
        {{"\\useinifile", "\\cmdfile=get.txt;"}, true, "KeloFtp.ini", {"get.txt"}, ""},
        {{"\\useinifile \\cmdfile=get.txt;put.txt;"}, true, "KeloFtp.ini", {"get.txt", "put.txt"}, ""},
        // The follow-up run's line, two blanks and all, in one piece or split.
        {{"\\finishfile=keloftpsync.dat \\useinifile  \\inifile=KeloFtpSyncIni.ini  \\cmdfile=KeloFtpSync.txt"}, true,
         "KeloFtpSyncIni.ini", {"KeloFtpSync.txt"}, "keloftpsync.dat"},
        {{"\\FinishFile=x.dat", "\\INIFILE=a.ini", "\\CmdFile=;;b.txt; ;"}, false, "a.ini", {"b.txt"}, "x.dat"},
        {{"/useinifile", "stray", "\\unknown=1", "\\inifile="}, true, "KeloFtp.ini", {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char('|')).toStdString());
        const TKeloFtpSwitches s = ParseKeloFtpSwitches(c.args);
        EXPECT_EQ(s.UseIniFile, c.useIni);
        EXPECT_EQ(s.IniFile, QString::fromUtf8(c.iniFile));
        EXPECT_EQ(s.CmdFiles, c.cmdFiles);
        EXPECT_EQ(s.FinishFile, QString::fromUtf8(c.finishFile));
    }
}

// The first word is the command and the rest is split on ";". Each field is trimmed, but blanks
// inside a field stay, and a trailing "\r" is dropped.
TEST(KeloFtpCommands, CommandLinesAndLocalPaths)
{
    TTempProgramDir prog;
    const QString dir = ProgramDir();
    struct {
        const char* line;
        const char* command;
        QStringList fields;
    } cases[] = {
        {"GETZIPFILE /pub/termek.zip ; ..Data\\", "GETZIPFILE", {"/pub/termek.zip", "..Data\\"}},
        {"PUTMEGREND ..\\Ftp\\Send\\*.mgr ; /rend ; ..Data\\megfej.dbf ; ..Data\\Sync", "PUTMEGREND",
         {"..\\Ftp\\Send\\*.mgr", "/rend", "..Data\\megfej.dbf", "..Data\\Sync"}},
        {"GET /sync/KeloFtpSync.ini;..\\KeloFtpSync.ini", "GET", {"/sync/KeloFtpSync.ini", "..\\KeloFtpSync.ini"}},
        {"  GET   a b.txt ;  ..\\c d.txt  \r", "GET", {"a b.txt", "..\\c d.txt"}},
        {"NOOP", "NOOP", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        QString command;
        QStringList fields;
        ASSERT_TRUE(SplitCommandLine(QString::fromUtf8(c.line), &command, &fields));
        EXPECT_EQ(command, QString::fromUtf8(c.command));
        EXPECT_EQ(fields, c.fields);
    }
    QString command;
    QStringList fields;
    // A blank line yields no command, so the call returns false.
    EXPECT_FALSE(SplitCommandLine(QStringLiteral("   "), &command, &fields));

    // ProgramDir() ends with a separator. "..Data\" and "..\" both resolve against it, backslashes
    // become "/", and the trailing separator is dropped.
    EXPECT_EQ(CommandLocalPath(QStringLiteral("..Data\\")), dir + QStringLiteral("Data"));
    // Wildcards are kept as they stand for the caller to expand.
    EXPECT_EQ(CommandLocalPath(QStringLiteral("..\\Ftp\\Send\\*.mgr")), dir + QStringLiteral("Ftp/Send/*.mgr"));
    EXPECT_EQ(CommandLocalPath(QStringLiteral("..\\KeloFtpSync.ini")), dir + QStringLiteral("KeloFtpSync.ini"));
    EXPECT_EQ(CommandLocalPath(QStringLiteral("Data\\vevo.inf")), dir + QStringLiteral("Data/vevo.inf"));
    // A leading ":" is part of a relative name; it once left the path relative and uncleaned.
    EXPECT_EQ(CommandLocalPath(QStringLiteral(": ..\\..\\.txt")), dir + QStringLiteral(".txt"));
    EXPECT_EQ(CommandLocalPath(QStringLiteral(":Data\\vevo.inf")), dir + QStringLiteral(":Data/vevo.inf"));
}
