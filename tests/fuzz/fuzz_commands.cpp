// The command files and switches of the transfer tool stand-in, and the updater's command
// file. What must hold: a command line splits into a command word without blanks and trimmed
// fields; a local path becomes an absolute, clean path, inside the program folder when it
// starts with ".." and climbs no further; command-file switches name bare files.
#include "FuzzCheck.h"

#include "CodePage.h"
#include "ProgramDir.h"
#include "UtilKeloFtp.h"
#include "UtilVavOdedere.h"

#include <QDir>
#include <QRegularExpression>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    static const QString programDir = FuzzFreshDir(QStringLiteral("program")) + QLatin1Char('/');
    SetProgramDirOverride(programDir);

    const QStringList lines = DecodeCodePage(bytes, 1250).split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    for (const QString& line : lines) {
        QString command;
        QStringList fields;
        if (!SplitCommandLine(line, &command, &fields)) {
            FUZZ_CHECK(line.trimmed().isEmpty());
            continue;
        }
        FUZZ_CHECK(!command.isEmpty() && !command.contains(QLatin1Char(' ')));
        for (const QString& f : fields) {
            FUZZ_CHECK(f == f.trimmed() && !f.contains(QLatin1Char(';')));
            const QString local = CommandLocalPath(f);
            FUZZ_CHECK(QDir::isAbsolutePath(local) && local == QDir::cleanPath(local));
            const QString rest = f.mid(2);
            if (f.startsWith(QLatin1String("..")) && !QString(rest).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/')).contains(QLatin1String("..")) &&
                !rest.startsWith(QLatin1Char('.')))
                FUZZ_CHECK((local + QLatin1Char('/')).startsWith(programDir));
        }
    }

    const TKeloFtpSwitches switches = ParseKeloFtpSwitches({DecodeCodePage(bytes, 1250)});
    for (const QString& f : switches.CmdFiles) FUZZ_CHECK(!f.isEmpty() && f == f.trimmed() && !f.contains(QLatin1Char(';')));
    FUZZ_CHECK(!switches.IniFile.isEmpty());

    TVavOdedereCommand cmd;
    if (ReadVavOdedereCommand(FuzzWriteFile(QStringLiteral("VavOdedere.cmd"), bytes), &cmd))
        FUZZ_CHECK(!cmd.Program.isEmpty() && cmd.Program == cmd.Program.trimmed());
    return 0;
}
