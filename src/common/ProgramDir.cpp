/*
 * Finds the running program's folder and resolves paths against it. ProgramDir returns the
 * override from SetProgramDirOverride when set; otherwise it computes the executable's folder once
 * and caches it. Every folder it returns ends in "/". ProgramDirPath builds on ProgramDir.
 */
#include "ProgramDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {
// Shared by SetProgramDirOverride and ProgramDir; empty means no override.
QString& Override()
{
    static QString dir;
    return dir;
}

QString WithSeparator(QString dir)
{
    if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
    return dir;
}
}

void SetProgramDirOverride(const QString& dir)
{
    Override() = dir.isEmpty() ? QString() : WithSeparator(QDir::cleanPath(QFileInfo(dir).absoluteFilePath()));
}

QString ProgramDir()
{
    if (!Override().isEmpty()) return Override();
    static QString cached;
    if (cached.isEmpty()) {
        QString dir;
        if (QCoreApplication::instance()) dir = QCoreApplication::applicationDirPath();
        // Fallback when no QCoreApplication exists or it gives an empty path.
        if (dir.isEmpty()) dir = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
        cached = WithSeparator(QDir::cleanPath(dir));
    }
    return cached;
}

QString JoinDir(const QString& base, std::initializer_list<const char*> parts)
{
    QString out = WithSeparator(base);
    // Each part gets its own "/": JoinDir("/a", {"b", "c"}) gives "/a/b/c/".
    for (const char* p : parts) out += QString::fromUtf8(p) + QLatin1Char('/');
    return out;
}

QString ProgramDirPath(const QString& path)
{
    QString p = path;
    // "sub\\a.ini" becomes "sub/a.ini", then ProgramDir() + "sub/a.ini".
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (p.startsWith(QLatin1Char(':')) || QDir::isRelativePath(p)) p = ProgramDir() + p;
    return QDir::cleanPath(p);
}

QString ExecutableName(const QString& windowsName)
{
    QString name = windowsName;
#ifdef Q_OS_WIN
    if (!name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive)) name += QLatin1String(".exe");
#else
    // Case-insensitive, so "Tool.EXE" becomes "Tool".
    if (name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive)) name.chop(4);
#endif
    return name;
}
