/*
 * Resolves paths on a case-sensitive file system by matching each path component without regard to
 * letter case against a listing of its parent folder, and deletes stale temporaries left by
 * whole-file saves. FindFileCI cleans the path and walks it component by component through
 * EntryCI, which tries the exact spelling before it scans the folder. ResolveDirCI walks the same
 * way below a known base, but a match only counts when it is a folder. Both walkers stop matching
 * at the first component found in no spelling and append the rest as given. FileExistsCI and
 * DirExistsCI resolve through FindFileCI and then test what kind of entry the result is.
 */
#include "FileLookup.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
QString Join(const QString& folder, const QString& name)
{
    // An empty folder stands for the current directory, so the name comes back bare rather than as
    // "/name".
    if (folder.isEmpty()) return name;
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// The on-disk spelling of name in folder: the exact name when it exists, else the first entry
// that matches without regard to letter case; empty when there is none.
QString EntryCI(const QString& folder, const QString& name)
{
    const QString exact = Join(folder, name);
    // An exact hit skips listing the folder.
    if (QFileInfo::exists(exact)) return name;
    const QStringList entries =
        QDir(folder.isEmpty() ? QStringLiteral(".") : folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // When several entries differ only in case, for example "Data" and "DATA" looked up as "data",
    // the first one in the listing wins.
    for (const QString& e : entries)
        if (e.compare(name, Qt::CaseInsensitive) == 0) return e;
    return {};
}
}

QString FindFileCI(const QString& path)
{
    // An empty path, or one that exists exactly as written, is returned unchanged without any
    // folder listing.
    if (path.isEmpty() || QFileInfo::exists(path)) return path;
    // Backslashes become "/" and "." and doubled separators collapse, so "a\\.\\b" splits into "a"
    // and "b"; a relative path can still start with "..".
    const QString clean = QDir::cleanPath(QDir::fromNativeSeparators(path));
    const bool absolute = clean.startsWith(QLatin1Char('/'));
    const QStringList parts = clean.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // An absolute path starts at "/", so the first EntryCI lists the root folder.
    QString current = absolute ? QStringLiteral("/") : QString();
    bool missing = false;  // once a component is missing, the rest keep the given spelling
    for (const QString& part : parts) {
        // "." and ".." cannot be matched against a folder listing, so they are joined as written.
        if (!missing && part != QLatin1String(".") && part != QLatin1String("..")) {
            const QString found = EntryCI(current, part);
            if (!found.isEmpty()) {
                current = Join(current, found);
                continue;
            }
            missing = true;
        }
        // Example: for "data/Sub/x.dbf" where only "DATA" exists, current becomes "DATA", "Sub"
        // sets missing, and the result is "DATA/Sub/x.dbf".
        current = Join(current, part);
    }
    // cleanPath and SkipEmptyParts both drop a trailing "/", so it is restored here when the
    // caller gave one.
    if (path.endsWith(QLatin1Char('/')) && !current.endsWith(QLatin1Char('/'))) current += QLatin1Char('/');
    return current;
}

QString ResolveDirCI(const QString& base, const QStringList& parts)
{
    // The base is made to end in "/", so current + found is a usable path and each step appends
    // "name/".
    QString current = base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/');
    bool missing = false;
    for (const QString& part : parts) {
        QString name = part;
        if (!missing) {
            const QString found = EntryCI(current, part);
            // A match that is a file rather than a folder counts as missing, so this part and all
            // later parts keep their given spelling.
            if (found.isEmpty() || !QFileInfo(current + found).isDir()) missing = true;
            else name = found;
        }
        current += name + QLatin1Char('/');
    }
    return current;
}

bool FileExistsCI(const QString& path)
{
    const QFileInfo fi(FindFileCI(path));
    return fi.exists() && fi.isFile();
}

bool DirExistsCI(const QString& path)
{
    const QFileInfo fi(FindFileCI(path));
    return fi.exists() && fi.isDir();
}

int RemoveSaveLeftovers(const QString& fileName)
{
    const QFileInfo target(fileName);
    const QString base = target.fileName();
    if (base.isEmpty()) return 0;
    // Only temporaries last modified before this moment, one minute ago, are removed.
    const QDateTime limit = QDateTime::currentDateTime().addSecs(-60);
    int removed = 0;
    const QFileInfoList list =
        target.dir().entryInfoList({base + QStringLiteral(".??????")}, QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo& fi : list) {
        const QString tail = fi.fileName().mid(base.size() + 1);
        // The prefix and length are checked again here instead of relying on the pattern.
        bool ours = fi.fileName().startsWith(base) && tail.size() == 6;
        // Each of the six characters must be an ASCII letter or digit: "shop.ini.a1B2c3"
        // qualifies, while "shop.ini.bak~12" does not because of the "~".
        for (QChar c : tail) ours = ours && c.unicode() < 128 && c.isLetterOrNumber();
        // Only successful removals are counted; a file that cannot be removed is skipped silently.
        if (ours && fi.lastModified() < limit && QFile::remove(fi.absoluteFilePath())) ++removed;
    }
    return removed;
}
