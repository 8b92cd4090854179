/*
 * Reads the sync client's settings file into a fresh TBeallitas. SyncConfigFileName picks the file
 * in the program folder, ReadSyncConfig loads it through TIniFile, and ActiveItems filters the
 * result. ReadSyncConfig fills the desktop flags and one TFTPSyncItem for each section whose name
 * starts with FTPITEM. Each section's password is deciphered with KeySync. A failed decipher or a
 * failed load throws ESyncConfigError, so no partial settings are ever returned. Folder pairs come
 * from numbered keys (FileMask1, Active1, FtpDir1, LocalDir1 and so on), up to the capped
 * DirCount, and strings are cut to fixed lengths.
 */
#include "UtilSyncConfig.h"

#include "FileLookup.h"
#include "IniFile.h"
#include "ProgramDir.h"
#include "ValueCipher.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {
const char* const kDefaultName = "KeloFtpSync.ini";
// Upper bound on DirCount: a stored count of 20000 reads only pairs 1 to 10000.
const int kMaxDirCount = 10000;

// left() returns a shorter string whole, so values are only ever shortened, never padded.
QString Cut(const QString& s, int len) { return s.left(len); }

bool ReadFlag(const TIniFile& ini, const QString& section, const QString& key, bool def)
{
    return ini.ReadBool(section, key, def);
}
}

QString SyncConfigFileName(const QStringList& arguments)
{
    const QString dir = ProgramDir();
    if (arguments.size() == 1) {
        const QString name = arguments.first();
        // Only a plain file name counts. "sub/x.ini", "a\b.ini", "." or ".." make bare false, and
        // the default name is used instead.
        const bool bare = !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
                          && name != QLatin1String(".") && name != QLatin1String("..");
        // The bare name must also exist, looked up without regard to letter case; otherwise the
        // default file name is used.
        if (bare && FileExistsCI(dir + name)) return FindFileCI(dir + name);
    }
    return FindFileCI(dir + QLatin1String(kDefaultName));
}

QString SyncConfigFileName()
{
    // Without a QCoreApplication instance the argument list is empty. The first argument is the
    // program's own name and is dropped before the choice is made.
    QStringList args = QCoreApplication::instance() ? QCoreApplication::arguments() : QStringList();
    if (!args.isEmpty()) args.removeFirst();
    return SyncConfigFileName(args);
}

TBeallitas ReadSyncConfig(const QString& fileName)
{
    TBeallitas b;
    TIniFile ini(fileName);
    if (!ini.Load())
        throw ESyncConfigError(
            QStringLiteral("A beállítási fájl nem olvasható: %1 (%2)").arg(QFileInfo(fileName).fileName(), ini.ErrorText()));

    const QString desktop = QStringLiteral("Desktop");
    b.AutoStart = ReadFlag(ini, desktop, QStringLiteral("AutoStart"), false);
    b.AutoTray = ReadFlag(ini, desktop, QStringLiteral("AutoTray"), false);
    b.RefreshSec = ini.ReadInteger(desktop, QStringLiteral("RefreshSec"), 0);

    QStringList seen;
    for (const QString& section : ini.Sections()) {
        // Matching ignores letter case, so "FtpItem1" and "ftpitem_x" are both read as items.
        if (!section.toUpper().startsWith(QLatin1String("FTPITEM"))) continue;
        // The profile rules give the first of two same-named sections; read each name once.
        if (seen.contains(section, Qt::CaseInsensitive)) continue;
        seen.append(section);

        TFTPSyncItem item;
        item.Server = Cut(ini.ReadString(section, QStringLiteral("Server")), 128);
        item.User = Cut(ini.ReadString(section, QStringLiteral("User")), 128);
        const QString stored = ini.ReadString(section, QStringLiteral("Password"));
        try {
            // A decipher failure becomes ESyncConfigError naming the section; a deciphered
            // password is cut to 128 characters.
            item.Password = Cut(DecryptValueRaising(stored, KeySync), 128);
        } catch (const std::exception&) {
            throw ESyncConfigError(
                QStringLiteral("A(z) [%1] szakasz jelszava (Password) nem fejthető vissza, a beállítási fájl (%2) hibás.")
                    .arg(section, QFileInfo(fileName).fileName()));
        }
        // Missing keys fall back to port 21, active mode, no budget and item off.
        item.Port = ini.ReadInteger(section, QStringLiteral("Port"), 21);
        item.Passive = ReadFlag(ini, section, QStringLiteral("Passive"), false);
        item.MaxSizeInKBytes = ini.ReadInteger(section, QStringLiteral("MaxSizeInKBytes"), 0);
        item.Active = ReadFlag(ini, section, QStringLiteral("Active"), false);
        item.Tls = ReadFtpTls(ini, section);
        // Pairs past the keys present are empty and off; a mistyped huge count must not hang
        // the client, so it is capped.
        const int count = qMin(ini.ReadInteger(section, QStringLiteral("DirCount"), 0), kMaxDirCount);
        // Pairs are numbered from 1: DirCount 3 reads the suffixes 1, 2 and 3. A zero or negative
        // count reads no pairs.
        for (int n = 1; n <= count; ++n) {
            const QString num = QString::number(n);
            TFTPSyncDirItem dir;
            dir.FileMask = Cut(ini.ReadString(section, QStringLiteral("FileMask") + num), 255);
            dir.Active = ReadFlag(ini, section, QStringLiteral("Active") + num, false);
            dir.FtpDir = Cut(ini.ReadString(section, QStringLiteral("FtpDir") + num), 255);
            dir.LocalDir = Cut(ini.ReadString(section, QStringLiteral("LocalDir") + num), 255);
            item.Dirs.append(dir);
        }
        // The item is kept even when it or all its pairs are off; only ActiveItems filters.
        b.Items.append(item);
    }
    return b;
}

TBeallitas ReadSyncConfig()
{
    return ReadSyncConfig(SyncConfigFileName());
}

TListFTPSyncItem ActiveItems(const TBeallitas& beallitas)
{
    TListFTPSyncItem out;
    // The result is a compacted copy, so an index into it is not an index into beallitas.Items.
    for (const TFTPSyncItem& item : beallitas.Items)
        if (item.Active) out.append(item);
    return out;
}
