/*
 * Starts the updater with a command file. The file holds the program file name in code page 1250
 * and a fixed switch line, each ending in CR LF. A missing updater shows a message and gives
 * false. Otherwise the updater is started and true is returned, even when the command file could
 * not be written.
 */
#include "Upgrade.h"

#include "SaveFile.h"
#include "CodePage.h"
#include "FileLookup.h"
#include "Launcher.h"
#include "Messages.h"
#include "ProgramDir.h"

#include <QSaveFile>

QByteArray UpgradeCommandFileText(const QString& programFile)
{
    return EncodeCodePage(programFile, 1250) + "\r\n/vavodedere\r\n";
}

bool StartUpgrade(const QString& programFile)
{
    const QString updater = FindFileCI(ProgramDir() + ExecutableName(QStringLiteral("VavOdedere.exe")));
    if (!FileExistsCI(updater)) {
        ShowMsg(QStringLiteral("Frissítés"), QStringLiteral("Nem található az vavodedere.exe!"));
        return false;
    }
    QSaveFile cmd(FindFileCI(ProgramDir() + QStringLiteral("VavOdedere.cmd")));
    if (cmd.open(QIODevice::WriteOnly)) {
        cmd.write(UpgradeCommandFileText(programFile));
        CommitSaveFile(cmd);
    }
    StartProgram(TStartRequest{updater, QStringLiteral("/M=AUTO /E={cmd}"), TShowMode::Normal});
    return true;
}
