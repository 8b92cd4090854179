/*
 * Answers the program's fixed folders and files relative to the program folder, each in whichever
 * letter case exists on disk. It also creates the start-up folders and explains in Hungarian each
 * one that could not be made.
 */
#include "Paths.h"

#include "FileLookup.h"
#include "ProgramDir.h"

#include <QDir>
#include <QFileInfo>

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
// Plain concatenation: ProgramDir and GetDataDir end in a separator, so name must not begin with
// one.
QString ProgramFileName(const QString& name) { return FindFileCI(ProgramDir() + name); }
QString DataFileName(const QString& name) { return FindFileCI(GetDataDir() + name); }

QStringList StartupFolders()
{
    return {GetDataDir(), GetTetelDir(), GetTetelArhivDir(), GetPicDir(), GetSendDir(), GetSyncDir(), GetArchivDataDir()};
}

QString FolderProblem(const QString& dir)
{
    // Walks up from dir to the nearest existing entry and explains from it. Example: for /a/b/c
    // where only /a exists and is not writable, c and b are passed over and the answer names /a as
    // lacking write permission; if /a is writable, a full disk is suggested.
    QString path = QDir::cleanPath(dir);
    for (;;) {
        const QFileInfo info(path);
        if (info.exists() && !info.isDir())
            return QStringLiteral("a mappa helyén egy fájl van (%1)").arg(QDir::toNativeSeparators(path));
        if (info.isDir())
            return info.isWritable() ? QStringLiteral("a mappa nem hozható létre (megtelt a lemez?)")
                                     : QStringLiteral("nincs írási jog ebben a mappában: %1").arg(QDir::toNativeSeparators(path));
        const QString parent = info.path();
        // At the root, path() returns the path itself, ending the walk with the plain message.
        if (parent == path) return QStringLiteral("a mappa nem hozható létre");
        path = parent;
    }
}

QStringList CreateStartupFolders()
{
    QStringList problems;
    for (const QString& dir : StartupFolders()) {
        // An existing folder is skipped; mkpath creates missing parents too.
        if (QFileInfo(dir).isDir() || QDir().mkpath(dir)) continue;
        problems << QDir::toNativeSeparators(dir) + QStringLiteral(": ") + FolderProblem(dir);
    }
    return problems;
}
