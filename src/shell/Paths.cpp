#include "Paths.h"

#include "FileLookup.h"
#include "ProgramDir.h"

#include <QDir>

namespace {
// A fixed folder below the program folder, in the spelling it has on disk (a program folder
// copied from Windows may hold DATA or data), else in its documented spelling.
QString FixedDir(const QStringList& parts)
{
    return ResolveDirCI(ProgramDir(), parts);
}
}

QString GetProgramDir() { return ProgramDir(); }
QString GetDataDir() { return FixedDir({"Data"}); }
QString GetTetelDir() { return FixedDir({"Data", "Tetel"}); }
QString GetTetelArhivDir() { return FixedDir({"Data", "Tetel", "Arhiv"}); }
QString GetPicDir() { return FixedDir({"Data", "Pic"}); }
QString GetSyncDir() { return FixedDir({"Data", "Sync"}); }
QString GetSendDir() { return FixedDir({"Ftp", "Send"}); }
QString GetArchivDataDir() { return FixedDir({"ArchivData"}); }
QString GetFtpSyncDir() { return FixedDir({"FtpSync"}); }
QString GetMainIniFileName() { return ProgramFileName(QStringLiteral("KeloBoltiRendelo.ini")); }
QString GetSyncIniFileName() { return ProgramFileName(QStringLiteral("KeloFtpSyncIni.ini")); }
QString ProgramFileName(const QString& name) { return FindFileCI(ProgramDir() + name); }
QString DataFileName(const QString& name) { return FindFileCI(GetDataDir() + name); }

QStringList StartupFolders()
{
    return {GetDataDir(), GetTetelDir(), GetTetelArhivDir(), GetPicDir(), GetSendDir(), GetSyncDir(), GetArchivDataDir()};
}

void CreateStartupFolders()
{
    for (const QString& dir : StartupFolders())
        if (!QDir(dir).exists()) QDir().mkpath(dir);
}
