/*
 * Runs the sync client's timed cycle. Each tick takes the next active FTP item in turn, connects,
 * and plans downloads and deletions for every active folder pair and file mask. It then carries
 * out the plan and logs everything to a daily file in the FtpSync folder. FRemoteDir tracks the
 * remote folder as computed paths. ListRemote caches one listing per absolute folder for a
 * connection, and FtpConnect clears that cache. A download goes to a hidden temporary file in the
 * target folder and replaces the target only when it is complete. StopRequested or a lost
 * connection ends a run between entries.
 */
#include "UtilConsoleSync.h"

#include "CodePage.h"
#include "FileLookup.h"
#include "ProgramDir.h"
#include "UtilFtpList.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>
#include <climits>

// ExecuteSyncList stops before the first entry while this is set, so it must be cleared before
// anything is transferred or deleted.
bool StopRequested = true;

namespace {

std::function<void(const QString&)>& LogEcho()
{
    static std::function<void(const QString&)> echo;
    return echo;
}

// An empty function means the system time. SetSyncClock fills it, and WriteSyncLog reads it
// through Now().
std::function<QDateTime()>& Clock()
{
    static std::function<QDateTime()> clock;
    return clock;
}

QDateTime Now()
{
    return Clock() ? Clock()() : QDateTime::currentDateTime();
}

// Only A–Z are folded, so names that differ only in the case of accented letters count as
// different files.
QString AsciiLower(const QString& s)
{
    QString out = s;
    for (QChar& c : out)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) c = QChar(c.unicode() + 32);
    return out;
}

// Our own temporaries in a target folder: hidden, so no mask lists them.
const QString kTempPrefix = QStringLiteral(".~kfsync-");
const QString kTempSuffix = QStringLiteral(".part");  // as DownloadToTempFile names them
// 900 seconds. A temporary file modified more recently than this is left alone.
const int kTempStaleSecs = 15 * 60;

bool IsOurTemp(const QString& name)
{
    return name.startsWith(kTempPrefix) && name.endsWith(kTempSuffix);
}

// Removes temporaries that a run which ended abruptly left behind (untouched for a while, so
// a transfer of another running copy is not disturbed).
void CleanLeftoverTemps(const QString& folder)
{
    QDir dir(folder);
    if (!dir.exists()) return;
    // Uses the system time directly, so the clock set by SetSyncClock does not affect which
    // temporaries count as stale.
    const QDateTime limit = QDateTime::currentDateTime().addSecs(-kTempStaleSecs);
    const QFileInfoList list =
        dir.entryInfoList({kTempPrefix + QLatin1Char('*') + kTempSuffix}, QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo& fi : list)
        if (IsOurTemp(fi.fileName()) && fi.lastModified() < limit) QFile::remove(fi.absoluteFilePath());
}

QString RemoteParent(const QString& path)
{
    return CleanRemotePath(path + QLatin1String("/.."));
}

QString JoinLocal(const QString& dir, const QString& name)
{
    return dir.endsWith(QLatin1Char('/')) ? dir + name : dir + QLatin1Char('/') + name;
}

QDateTime PackedFileTime(const QDateTime& dt)
{
    // Packed file dates hold even seconds only.
    const QTime t = dt.time();
    // Drops an odd second and the milliseconds: 10:15:37.500 becomes 10:15:36.
    return QDateTime(dt.date(), QTime(t.hour(), t.minute(), t.second() - t.second() % 2));
}

void ProcessPendingMessages()
{
    // Runs pending events only when an application object exists.
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

} // namespace

void SetSyncLogEcho(std::function<void(const QString&)> echo) { LogEcho() = std::move(echo); }
void SetSyncClock(std::function<QDateTime()> clock) { Clock() = std::move(clock); }

QString NormalizePath(const QString& path)
{
    QString s = path;
    s.remove(QLatin1Char(' '));
    static const QRegularExpression backslashes(QStringLiteral("\\\\{2,}"));
    static const QRegularExpression slashes(QStringLiteral("/{2,}"));
    s.replace(backslashes, QStringLiteral("\\"));
    s.replace(slashes, QStringLiteral("/"));
    if (s.size() > 1 && (s.endsWith(QLatin1Char('\\')) || s.endsWith(QLatin1Char('/')))) s.chop(1);
    return s;
}

QString SyncLocalFolder(const QString& localDir)
{
    QString s = localDir;
    // Each ".." is replaced by the program folder's text before ProgramDirPath is applied to the
    // result.
    s.replace(QLatin1String(".."), ProgramDir());
    return ProgramDirPath(s);
}

void WriteSyncLog(const QString& text, bool withTime)
{
    // Empty text writes nothing. Otherwise the text is split on any line ending, and a single
    // trailing empty line is dropped, so "a\n" logs one line. Every line gets the same stamp, is
    // passed to the echo, and is stored in code page 1250 with CRLF.
    if (text.isEmpty()) return;
    QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    if (lines.size() > 1 && lines.last().isEmpty()) lines.removeLast();
    const QDateTime now = Now();
    const QString stamp = QLatin1Char('[') + now.toString(QStringLiteral("yyyy.MM.dd. HH:mm:ss")) + QStringLiteral("] ");
    QByteArray bytes;
    for (const QString& line : lines) {
        const QString out = withTime ? stamp + line : line;
        if (LogEcho()) LogEcho()(out);
        bytes += EncodeCodePage(out, 1250) + "\r\n";
    }
    // One file per day, named yyyyMMdd.log, in the FtpSync folder. Both are found
    // case-insensitively. When the folder cannot be made or the file cannot be opened, only the
    // echo receives the lines.
    const QString folder = FindFileCI(ProgramDir() + QStringLiteral("FtpSync"));
    if (!QDir().mkpath(folder)) return;
    QFile f(FindFileCI(folder + QLatin1Char('/') + now.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".log")));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) return;
    f.write(bytes);
}

TConsoleSync::TConsoleSync() : FTimer(new QTimer(this)), FFtp(new TFtpClient)
{
    // A repeating timer, although TimerTick stops it and starts it again around every run.
    FTimer->setSingleShot(false);
    connect(FTimer, &QTimer::timeout, this, &TConsoleSync::TimerTick);
}

TConsoleSync::~TConsoleSync() = default;

namespace {
int IntervalMs(int refreshSec)
{
    // Computed in 64 bits: 3,000,000 seconds gives 3,000,000,000 ms, which is above INT_MAX and is
    // cut to INT_MAX.
    const qint64 ms = qint64(refreshSec) * 1000;
    return ms > INT_MAX ? INT_MAX : int(ms);
}
}

// Rereads the configuration on every call, from FConfigFileName when one is set. A broken file
// still lets a stop succeed; a start then logs the error and stays inactive. FIndex is not reset,
// so a restart continues the rotation where it stood.
bool TConsoleSync::SetActive(bool value, QString* error)
{
    FActive = value;
    FTimer->stop();
    try {
        FBeallitas = ReadSyncConfig(FConfigFileName.isEmpty() ? SyncConfigFileName() : FConfigFileName);
    } catch (const ESyncConfigError& e) {
        if (error) *error = e.Message();
        if (!value) return true;  // stopping needs nothing from the file
        FActive = false;
        WriteSyncLog(QStringLiteral("Beállítási hiba, a szinkronizálás nem indul: ") + e.Message(), true);
        return false;
    }
    if (value) {
        FItems = ActiveItems(FBeallitas);
        // An interval of 0 would fire without pause; 0 means no run ever.
        if (FBeallitas.RefreshSec > 0) FTimer->start(IntervalMs(FBeallitas.RefreshSec));
    }
    return true;
}

void TConsoleSync::TimerTick()
{
    // Stopping first keeps a run longer than the interval from queueing further ticks. The next
    // interval counts from the end of the run, and only while the cycle is still active.
    FTimer->stop();
    // A Start given between two files of a run re-arms the timer; the run still never nests.
    if (!FBusy) {
        FBusy = true;
        // Every exception is swallowed so that FBusy is always cleared.
        try {
            SyncNext();
        } catch (...) {
        }
        FBusy = false;
    }
    if (FActive && FBeallitas.RefreshSec > 0) FTimer->start(IntervalMs(FBeallitas.RefreshSec));
}

void TConsoleSync::SyncNext()
{
    if (FItems.isEmpty()) return;
    // FIndex is advanced before use and wraps to 0 when it falls outside the list, including after
    // a Start shrank the list. With 3 items the order is 0, 1, 2, 0 and so on.
    ++FIndex;
    if (FIndex >= FItems.size() || FIndex < 0) FIndex = 0;
    // A copy: a Start during the run may replace FItems.
    const TFTPSyncItem item = FItems[FIndex];
    try {
        SyncItem(item);
    } catch (...) {
    }
}

// Logs a separator, the connect line and then ERROR or OK. On success the guard disconnects on
// every exit, including exceptions from planning. The method returns the entries actually carried
// out and logs them.
TListHashFile TConsoleSync::SyncItem(const TFTPSyncItem& item)
{
    TListHashFile done;
    WriteSyncLog(QString(74, QLatin1Char('-')), false);
    WriteSyncLog(QStringLiteral("Connect to %1 (server: %2 user: %3)")
                     .arg(item.Tls.Mode != 0 ? QStringLiteral("FTPS") : QStringLiteral("FTP"), item.Server, item.User),
                 true);
    if (!FtpConnect(item)) {
        // A refused encryption is a setting or a server to look at: the reason goes to the log.
        if (FFtp->TlsRefused())
            WriteSyncLog(QStringLiteral("A kapcsolat elutasítva, a jelszó nem lett elküldve: %1").arg(FFtp->LastError()), true);
        WriteSyncLog(QStringLiteral("ERROR"), true);
    } else {
        WriteSyncLog(QStringLiteral("OK"), true);
        struct TDisconnect {
            TFtpClient& ftp;
            ~TDisconnect() { ftp.Disconnect(); }
        } guard{*FFtp};
        // The whole plan is built before any file is changed.
        const TListHashFile plan = BuildSyncList(item);
        if (!plan.isEmpty()) done = ExecuteSyncList(plan);
        if (!done.isEmpty()) {
            WriteSyncLog(QStringLiteral("Files: %1").arg(done.size()), true);
            for (const THashFile& f : done) WriteSyncLog(JoinLocal(f.Dir, f.FileName), true);
        }
    }
    WriteSyncLog(QStringLiteral(" "), false);
    return done;
}

bool TConsoleSync::FtpConnect(const TFTPSyncItem& item)
{
    // Clearing the cache keeps a new connection from reusing another server's listings. Both path
    // fields start at the login folder.
    FListings.clear();
    FFtp->SetHost(item.Server);
    FFtp->SetUser(item.User);
    FFtp->SetPassword(item.Password);
    FFtp->SetPort(item.Port);
    FFtp->SetPassive(item.Passive);
    FFtp->SetTls(item.Tls);
    if (!FFtp->Connect()) return false;
    FRemoteDir = CleanRemotePath(FFtp->LoginDir());
    FRemoteDirBeforeCwd = FRemoteDir;
    return true;
}

// Climbs one level from the tracked folder and resolves ftpDir against that base. With the folder
// at /home/u and ftpDir "in", the base is /home and FRemoteDir becomes /home/in. Backslashes count
// as slashes. A blank ftpDir throws after the base has been recorded.
void TConsoleSync::FtpChangeDir(const QString& ftpDir)
{
    // PWD; CDUP unless at "/"; CWD ftpDir. Only one level is climbed.
    const QString base = FRemoteDir == QLatin1String("/") ? FRemoteDir : RemoteParent(FRemoteDir);
    FRemoteDir = base;
    FRemoteDirBeforeCwd = base;
    QString target = ftpDir;
    target.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (target.trimmed().isEmpty()) throw std::runtime_error("CWD without a folder");
    FRemoteDir = target.startsWith(QLatin1Char('/')) ? CleanRemotePath(target) : CleanRemotePath(base + QLatin1Char('/') + target);
}

bool TConsoleSync::ListRemote(const QString& absDir, TListHashFile* files, bool* readable)
{
    // Matches the absolute path exactly. Failed listings are not cached, so they are tried again.
    for (const TCachedListing& c : FListings) {
        if (c.dir == absDir) {
            *files = c.files;
            *readable = c.readable;
            return true;
        }
    }
    QByteArray text;
    bool mlsd = false;
    // On failure FRemoteDir goes back to the base recorded before the CWD. The failure is logged
    // only while the connection is still up.
    if (!FFtp->List(absDir, &text, &mlsd)) {
        // The folder could not be entered: the server stays where the CDUP left it. Said in
        // the log, or a misspelt or wrongly encoded folder would go unnoticed for ever.
        FRemoteDir = FRemoteDirBeforeCwd;
        if (FFtp->Connected())
            WriteSyncLog((FFtp->FolderRefused() ? QStringLiteral("A mappa nem nyitható meg: %1")
                                                : QStringLiteral("A mappa listája nem olvasható: %1"))
                             .arg(absDir),
                         true);
        return false;
    }
    const TFtpListing listing = ParseFtpListing(text, mlsd);
    TListHashFile out;
    for (const TFtpListEntry& e : listing.Entries) {
        if (e.Kind != TFtpEntryKind::File) continue;
        THashFile f;
        f.Dir = absDir;
        f.FileName = e.Name.left(128);
        f.Size = e.Size;
        f.DateTime = e.DateTime;
        f.State = hfListed;
        f.FtpName = e.RawName;
        // A cut name would address another file; such names are not used at all.
        if (e.Name.size() > 128) continue;
        out.append(f);
    }
    // Cached together with its readability, so every mask of a pair reuses one listing.
    // UnreadableLines above 0 marks the listing as not understood.
    FListings.append({absDir, out, listing.UnreadableLines == 0});
    *files = out;
    *readable = listing.UnreadableLines == 0;
    return true;
}

TListHashFile TConsoleSync::CompareFolder(const QString& localFolder, const QString& ftpDir, const QString& mask, bool* mayDelete)
{
    TListHashFile plan;
    // Set to false first, so a throw from the remote steps leaves the caller's flag false.
    if (mayDelete) *mayDelete = false;

    // 1. Local listing: plain files matching the mask.
    TListHashFile local;
    {
        QDir dir(localFolder);
        // A missing folder gives an empty local list. Every matching remote file is then planned,
        // and DownloadFile refuses it because the folder is not created.
        const QFileInfoList list = dir.exists() ? dir.entryInfoList(QDir::Files | QDir::NoSymLinks, QDir::NoSort) : QFileInfoList();
        for (const QFileInfo& fi : list) {
            const QString name = fi.fileName();
            // Symbolic links, unsafe names and this program's temporary files are never planned,
            // neither for download nor for deletion.
            if (fi.isSymLink() || !fi.isFile() || !IsSafeFileName(name) || IsOurTemp(name)) continue;
            if (!MatchesMask(name, mask)) continue;
            THashFile f;
            f.Dir = localFolder;
            f.FileName = name.left(128);
            f.Size = fi.size();
            f.DateTime = fi.lastModified();
            f.State = hfListed;
            if (name.size() > 128) continue;
            local.append(f);
        }
    }

    // 2. Remote listing of the folder.
    FtpChangeDir(ftpDir);
    const QString absDir = FRemoteDir;
    TListHashFile all;
    bool readable = true;
    if (!ListRemote(absDir, &all, &readable)) throw std::runtime_error("remote folder cannot be listed");
    TListHashFile remote;
    for (const THashFile& f : all) {
        // Remote names starting with a dot are skipped as well, so hidden server files are never
        // downloaded.
        if (!IsSafeFileName(f.FileName) || IsOurTemp(f.FileName) || f.FileName.startsWith(QLatin1Char('.'))) continue;
        if (MatchesMask(f.FileName, mask)) remote.append(f);
    }

    // 3. Downloads: missing locally, or another size, or another day. Names are looked up
    // exactly first, then without regard to ASCII letter case.
    QHash<QString, int> localExact, localFolded;
    // Walking backwards means that for equal keys the lowest index is inserted last, so the first
    // file in listing order wins.
    for (int i = local.size() - 1; i >= 0; --i) {
        localExact.insert(local[i].FileName, i);
        localFolded.insert(AsciiLower(local[i].FileName), i);
    }
    QSet<QString> remoteFolded;
    for (const THashFile& r : all) remoteFolded.insert(AsciiLower(r.FileName));
    for (const THashFile& r : remote) {
        int at = localExact.value(r.FileName, -1);
        if (at < 0) at = localFolded.value(AsciiLower(r.FileName), -1);
        const THashFile* l = at >= 0 ? &local[at] : nullptr;
        // Counts as the same version only with an equal size and the same calendar day: 100 bytes
        // at 08:00 locally and 100 bytes at 23:00 on that day remotely is skipped. A remote file
        // without a valid time is always downloaded.
        const bool sameVersion = l && l->Size == r.Size && r.DateTime.isValid() && l->DateTime.date() == r.DateTime.date();
        if (sameVersion) continue;
        THashFile p = r;
        p.Dir = localFolder;
        if (l) p.FileName = l->FileName;  // replace the existing file, whatever its letter case
        p.FtpDir = absDir;
        p.State = hfDownload;
        plan.append(p);
    }

    // 4. Deletions: local files the server no longer has, unless the listing was not understood.
    // Any remote file of the name counts as present, also one refused for its name.
    if (readable) {
        for (const THashFile& l : local) {
            if (remoteFolded.contains(AsciiLower(l.FileName))) continue;
            THashFile p = l;
            p.FtpDir = absDir;
            p.State = hfDelete;
            plan.append(p);
        }
    }
    // Tells the caller whether deletions were allowed for this listing.
    if (mayDelete) *mayDelete = readable;
    return plan;
}

// Works pair by pair. Masks are separated by ';' and blank ones are skipped. A failure ends only
// that pair, keeping what it had planned. The pair's deletions are dropped when any of its
// listings was not understood. The merged list is then made unique and cut at the size limit.
TListHashFile TConsoleSync::BuildSyncList(const TFTPSyncItem& item)
{
    TListHashFile raw;
    for (const TFTPSyncDirItem& pair : item.Dirs) {
        if (!pair.Active) continue;
        TListHashFile pairPlan;
        bool pairReadable = true;
        QString pairBase;
        try {
            FtpChangeDir(pair.FtpDir);
            // The base recorded before the CWD; the catch restores it so the next pair climbs from
            // there.
            pairBase = FRemoteDirBeforeCwd;
            const QString localFolder = SyncLocalFolder(pair.LocalDir);
            CleanLeftoverTemps(localFolder);
            for (const QString& m : pair.FileMask.split(QLatin1Char(';'))) {
                const QString mask = m.trimmed();
                if (mask.isEmpty()) continue;
                bool mayDelete = true;
                pairPlan += CompareFolder(localFolder, pair.FtpDir, mask, &mayDelete);
                if (!mayDelete) pairReadable = false;
            }
        } catch (...) {
            // The work on this pair ends; what it planned so far stays. A folder that could not
            // be entered leaves the server where the pair's first CDUP took it.
            if (!pairBase.isEmpty()) FRemoteDir = pairBase;
        }
        for (const THashFile& f : pairPlan)
            if (pairReadable || f.State != hfDelete) raw.append(f);
    }

    TListHashFile result;
    QSet<QString> seen;
    qint64 total = 0;
    for (const THashFile& f : raw) {
        // The limit is checked before each entry, so the entry that crosses it is still taken.
        // With a 100 KB limit and downloads of 80 and 50 KB both are taken, and a third stops the
        // list at 130. Deletions after that point are dropped too. Sizes count in whole KB, so a
        // 1000-byte file adds 0.
        if (item.MaxSizeInKBytes > 0 && total > item.MaxSizeInKBytes) break;
        // Folder spellings are compared loosely, names exactly (but for ASCII letter case).
        const QString key = AsciiLower(NormalizePath(f.Dir) + QLatin1Char('/') + f.FileName);
        if (seen.contains(key)) continue;
        seen.insert(key);
        if (f.State == hfDownload) total += f.Size / 1024;
        result.append(f);
    }
    return result;
}

bool TConsoleSync::DownloadFile(const THashFile& entry)
{
    // Refuses unsafe names, entries without the server's raw name, folders that do not exist, and
    // a target that is a real directory.
    if (!IsSafeFileName(entry.FileName) || entry.FtpName.isEmpty()) return false;
    const QDir dir(entry.Dir);
    if (!dir.exists()) return false;  // never created
    const QString target = JoinLocal(entry.Dir, entry.FileName);
    const QFileInfo targetInfo(target);
    if (targetInfo.exists() && targetInfo.isDir() && !targetInfo.isSymLink()) return false;

    const QString temp = DownloadToTempFile(*FFtp, entry.FtpDir, entry.FtpName, entry.Size, entry.Dir, kTempPrefix,
                                            entry.DateTime.isValid() ? PackedFileTime(entry.DateTime) : QDateTime());
    if (temp.isEmpty()) return false;
    // The target is replaced only by a complete temporary file; when the replacement fails the
    // temporary file is removed.
    if (ReplaceFileWith(temp, target)) return true;
    QFile::remove(temp);
    return false;
}

TListHashFile TConsoleSync::ExecuteSyncList(const TListHashFile& plan)
{
    TListHashFile done;
    for (const THashFile& entry : plan) {
        // Checked before each entry: a stop request or a lost connection leaves the remaining
        // entries, deletions included, undone.
        if (!FFtp->Connected() || StopRequested) break;
        if (entry.State == hfDownload) {
            if (FFtp->Connected() && DownloadFile(entry)) done.append(entry);
        } else if (entry.State == hfDelete) {
            const QString path = JoinLocal(entry.Dir, entry.FileName);
            const QFileInfo fi(path);
            // Only regular files that are not links are deleted. A failed removal is left out of
            // the result.
            if (IsSafeFileName(entry.FileName) && fi.isFile() && !fi.isSymLink() && QFile::remove(path)) done.append(entry);
        }
        // Lets queued events run between entries. A tick they deliver finds FBusy set and only
        // re-arms the timer.
        ProcessPendingMessages();
    }
    return done;
}
