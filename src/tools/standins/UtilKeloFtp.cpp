/*
 * Implements the transfer program. RunKeloFtp logs its start, parses the switches, checks the
 * connection INI and the command files, waits for a per-folder lock, connects, and feeds each line
 * of each command file through SplitCommandLine to TKeloFtpRun::RunCommand. TKeloFtpRun owns the
 * FTP client and the send date. Its GET and GETZIPFILE handlers download into a temporary file
 * that is renamed over the target. PUTMEGREND claims, uploads and marks each order file in
 * megfej.dbf before writing its .syn file. A failing command only clears the run's success flag,
 * so later commands still run, and every step reports to KeloFtp.log.
 */
#include "UtilKeloFtp.h"

#include "SaveFile.h"
#include "CodePage.h"
#include "FileLookup.h"
#include "IniFile.h"
#include "ProgramDir.h"
#include "SingleInstance.h"
#include "UtilDBF.h"
#include "UtilFtpClient.h"
#include "UtilFtpList.h"
#include "ValueCipher.h"
#include "ZipArchive.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QThread>
#include <climits>

namespace {

const int kDbfOpenTries = 100;  // megfej.dbf busy (packed by the archiving): up to ten seconds
const int kDbfOpenPauseMs = 100;
// Ten minutes in milliseconds: the longest RunKeloFtp polls for the folder lock before giving up.
const int kOtherRunWaitMs = 10 * 60 * 1000;

// Creates a file whole (a marker, a status or a finish file).
bool CreateWholeFile(const QString& path, const QByteArray& content)
{
    // QSaveFile writes to a temporary file and renames it on commit, so readers never see a
    // partial file. A short write cancels it and leaves any previous file as it was.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    if (f.write(content) != content.size()) {
        f.cancelWriting();
        return false;
    }
    return CommitSaveFile(f);
}

// An existing file's spelling in its folder, else the name as given.
QString LocalTarget(const QString& folder, const QString& name)
{
    return FindFileCI(QDir(folder).filePath(name));
}

class TKeloFtpRun {
public:
    // Only copies the connection settings into the client; nothing touches the network until
    // Connect.
    TKeloFtpRun(const TKeloFtpConnection& conn, const QDate& today) : FToday(today)
    {
        FFtp.SetHost(conn.Server);
        FFtp.SetUser(conn.User);
        FFtp.SetPassword(conn.Password);
        FFtp.SetPort(conn.Port);
        FFtp.SetPassive(conn.Passive);
        FFtp.SetTls(conn.Tls);
        FFtp.SetTimeouts(30, 60);
    }

    bool Connect(QString* error) { return FFtp.Connect(error); }
    bool TlsRefused() const { return FFtp.TlsRefused(); }
    void Disconnect() { FFtp.Disconnect(); }

    bool RunCommand(const QString& command, const QStringList& fields)
    {
        // The command word is matched case-insensitively and extra fields are ignored. A line with
        // too few fields fails without a log entry here; RunKeloFtp then logs the whole line as
        // failed.
        const QString word = command.toUpper();
        if (word == QLatin1String("GETZIPFILE")) return fields.size() >= 2 && GetZipFile(fields[0], fields[1]);
        if (word == QLatin1String("PUTMEGREND")) return fields.size() >= 4 && PutMegrend(fields[0], fields[1], fields[2], fields[3]);
        if (word == QLatin1String("GET")) return fields.size() >= 2 && Get(fields[0], fields[1]);
        WriteKeloFtpLog(QStringLiteral("Ismeretlen parancs: %1").arg(command));
        return false;
    }

private:
    QString RemoteAbs(const QString& text) const
    {
        // Backslashes become slashes. An absolute path is cleaned as is, while a relative one is
        // first joined to the login folder. For example, "in\a.zip" with login folder "/home"
        // becomes CleanRemotePath("/home/in/a.zip").
        const QString t = QString(text).replace(QLatin1Char('\\'), QLatin1Char('/'));
        return t.startsWith(QLatin1Char('/')) ? CleanRemotePath(t) : CleanRemotePath(FFtp.LoginDir() + QLatin1Char('/') + t);
    }

    // The listing entry of a remote file (exact name first, then letter case ignored).
    bool FindRemoteFile(const QString& absDir, const QString& name, TFtpListEntry* out)
    {
        QByteArray text;
        bool mlsd = false;
        if (!FFtp.List(absDir, &text, &mlsd)) {
            WriteKeloFtpLog(QStringLiteral("A távoli mappa nem olvasható: %1 (%2)").arg(absDir, FFtp.LastError()));
            return false;
        }
        const TFtpListing listing = ParseFtpListing(text, mlsd);
        const TFtpListEntry* folded = nullptr;
        // Only regular files count. An exact match returns at once, even after an earlier
        // case-folded match; otherwise the first case-folded match is used.
        for (const TFtpListEntry& e : listing.Entries) {
            if (e.Kind != TFtpEntryKind::File) continue;
            if (e.Name == name) {
                *out = e;
                return true;
            }
            if (!folded && e.Name.compare(name, Qt::CaseInsensitive) == 0) folded = &e;
        }
        if (folded) {
            *out = *folded;
            return true;
        }
        // The root folder prints as empty so the message reads "/name" rather than "//name".
        WriteKeloFtpLog(QStringLiteral("A távoli fájl nem található: %1/%2").arg(absDir == QLatin1String("/") ? QString() : absDir, name));
        return false;
    }

    // Fetches the remote file (a path as the command file gives it) into a temporary file of
    // folder; answers its path, or empty after a failure (nothing left behind, the reason in
    // the log). Stops as soon as more than the listed size arrives.
    QString FetchToTemp(const QString& remote, const QString& folder, TFtpListEntry* entry)
    {
        const QString abs = RemoteAbs(remote);
        // For "/in/data.zip", dir is CleanRemotePath("/in/data.zip/..") and name is "data.zip". A
        // path ending in "/" gives an empty name and fails without a log entry.
        const QString dir = CleanRemotePath(abs + QStringLiteral("/.."));
        const QString name = abs.mid(abs.lastIndexOf(QLatin1Char('/')) + 1);
        if (name.isEmpty() || !IsSafeFileName(name) || !FindRemoteFile(dir, name, entry)) return QString();
        if (!QDir().mkpath(folder)) {
            WriteKeloFtpLog(QStringLiteral("A helyi mappa nem hozható létre: %1").arg(folder));
            return QString();
        }
        QString error;
        // Passes the listing's RawName and Size, so the server's own spelling is requested and the
        // listed size bounds the transfer.
        const QString temp = DownloadToTempFile(FFtp, dir, entry->RawName, entry->Size, folder, QStringLiteral(".~keloftp-"),
                                                QDateTime(), &error);
        if (temp.isEmpty()) WriteKeloFtpLog(QStringLiteral("Sikertelen letöltés: %1 (%2)").arg(abs, error));
        return temp;
    }

    // Puts a complete temporary file in place of target.
    bool PutInPlace(const QString& temp, const QString& target)
    {
        if (ReplaceFileWith(temp, target)) return true;
        // Removes the temporary file after a failed replace so that nothing is left behind in the
        // folder.
        QFile::remove(temp);
        WriteKeloFtpLog(QStringLiteral("Nem írható: %1").arg(target));
        return false;
    }

    bool GetZipFile(const QString& remote, const QString& localDirText)
    {
        const QString folder = CommandLocalPath(localDirText);
        TFtpListEntry entry;
        const QString temp = FetchToTemp(remote, folder, &entry);
        if (temp.isEmpty()) return false;
        // Local names (archive, .inf, .ftp) follow the name as written in the command, not the
        // listing's spelling.
        const QString name = RemoteAbs(remote).section(QLatin1Char('/'), -1);
        // A damaged archive replaces nothing: the previous archive and its data stay.
        if (!ZipVerify(temp)) {
            QFile::remove(temp);
            WriteKeloFtpLog(QStringLiteral("Sérült archívum, nem kerül felhasználásra: %1").arg(name));
            return false;
        }
        const QString archive = LocalTarget(folder, name);
        if (!PutInPlace(temp, archive)) return false;
        QStringList extracted;
        // Extraction reads the archive already in place under its final name, not the temporary
        // file.
        if (!ZipExtractAll(archive, folder, &extracted)) {
            WriteKeloFtpLog(QStringLiteral("Az archívum nem bontható ki: %1").arg(archive));
            return false;
        }
        // Only the last extension is stripped: "termek.zip" gives "termek" and "a.b.zip" gives
        // "a.b".
        const QString base = name.contains(QLatin1Char('.')) ? name.left(name.lastIndexOf(QLatin1Char('.'))) : name;
        TIniFile inf(LocalTarget(folder, base + QStringLiteral(".inf")));
        // Starts from empty text so the saved INF holds only the File section written below.
        inf.SetText(QString());
        inf.WriteString(QStringLiteral("File"), QStringLiteral("FileName"), name);
        // WriteInteger takes an int, so the size is clamped; a 3 GB file is recorded as
        // 2147483647.
        inf.WriteInteger(QStringLiteral("File"), QStringLiteral("Size"), int(qBound(qint64(0), entry.Size, qint64(INT_MAX))));
        // A listing without a usable time records the current time instead.
        const QDateTime when = entry.DateTime.isValid() ? entry.DateTime : QDateTime::currentDateTime();
        inf.WriteString(QStringLiteral("File"), QStringLiteral("DateTime"), QString::number(DelphiDateTime(when), 'f', 8));
        // The .ftp marker is created only after the INF is saved, because || stops at the first
        // failure. A reader who sees the marker finds the archive, its files and the INF already
        // in place.
        if (!inf.Save() || !CreateWholeFile(LocalTarget(folder, name + QStringLiteral(".ftp")), QByteArray())) {
            WriteKeloFtpLog(QStringLiteral("Nem írható a fájlinformáció vagy a jelzőfájl: %1").arg(folder));
            return false;
        }
        WriteKeloFtpLog(QStringLiteral("Letöltve és kibontva: %1 (%2 bájt, %3 fájl)").arg(name).arg(entry.Size).arg(extracted.size()));
        return true;
    }

    bool Get(const QString& remote, const QString& localText)
    {
        // The temporary file is created in the target's own folder, so PutInPlace renames within
        // one folder.
        const QFileInfo local(CommandLocalPath(localText));
        TFtpListEntry entry;
        const QString temp = FetchToTemp(remote, local.path(), &entry);
        if (temp.isEmpty()) return false;
        const QString target = LocalTarget(local.path(), local.fileName());
        if (!PutInPlace(temp, target)) return false;
        WriteKeloFtpLog(QStringLiteral("Letöltve: %1 -> %2").arg(remote, target));
        return true;
    }

    enum class TMark { Marked, NotFound, Failed };

    // The order's row of megfej.dbf: STATE 1, ELKULDVE today. One row, written in one piece
    // under the table's shared lock, as KeloBolt writes it.
    TMark MarkOrderSent(const QString& megfej, const QString& bizSorszam)
    {
        TDbf dbf;
        bool opened = false;
        for (int i = 0; i < kDbfOpenTries && !opened; ++i) {
            // The path is resolved again on each try and opened with code page 1250. Failed opens
            // pause kDbfOpenPauseMs between the kDbfOpenTries attempts.
            opened = OpenDBF(dbf, FindFileCI(megfej), 1250);
            if (!opened) QThread::msleep(kDbfOpenPauseMs);
        }
        if (!opened) {
            WriteKeloFtpLog(QStringLiteral("A megrendelések táblája nem nyitható meg: %1 (%2)").arg(megfej, dbf.LastError()));
            return TMark::Failed;
        }
        // Only the row Locate finds is changed. A missing row yields NotFound, which PutMegrend
        // counts as sent but unmarked.
        if (!dbf.Locate(QStringLiteral("BIZSORSZAM"), bizSorszam)) {
            dbf.Close();
            return TMark::NotFound;
        }
        // Exceptions from Edit, SetFieldValue or Post are caught, so the table is always closed
        // and Failed returned.
        try {
            dbf.Edit();
            dbf.SetFieldValue(QStringLiteral("STATE"), 1);
            dbf.SetFieldValue(QStringLiteral("ELKULDVE"), FToday);
            dbf.Post();
        } catch (const std::exception& e) {
            WriteKeloFtpLog(QStringLiteral("A megrendelés állapota nem írható (%1): %2").arg(bizSorszam, QString::fromUtf8(e.what())));
            dbf.Close();
            return TMark::Failed;
        }
        dbf.Close();
        return TMark::Marked;
    }

    bool PutMegrend(const QString& docsText, const QString& remoteDirText, const QString& megfejText, const QString& synDirText)
    {
        const QString docs = CommandLocalPath(docsText);
        const QString folder = FindFileCI(QFileInfo(docs).path());
        // The mask is the file-name part of the documents path, for example "*.mgr" from
        // "..\Ftp\Send\*.mgr".
        const QString mask = QFileInfo(docs).fileName();
        const QString remoteDir = RemoteAbs(remoteDirText);
        const QString megfej = CommandLocalPath(megfejText);
        const QString synDir = CommandLocalPath(synDirText);
        bool ok = true;
        int sent = 0;
        // A document is claimed before its upload: renamed to ".~<name>.sending" beside it (names
        // beginning with "." are never sent). KeloBolt may meanwhile put a newer copy under the
        // name, or withdraw the old one; the claimed copy is the one uploaded and marked, and a
        // newer copy waits for the next run instead of being removed unsent. A claim left by a
        // stopped run goes back under its name, unless a newer copy is there.
        const auto giveBack = [](const QString& claimed, const QString& original) {
            if (!QFile::rename(claimed, original)) QFile::remove(claimed);  // rename never replaces: a newer copy stays
        };
        // This first pass includes hidden files and returns claims left by a stopped run.
        // ".~A123.mgr.sending" has 17 characters, so mid(2, 7) gives "A123.mgr". size > 10
        // requires at least one character between ".~" and ".sending".
        for (const QFileInfo& fi : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Name)) {
            const QString name = fi.fileName();
            if (name.startsWith(QStringLiteral(".~")) && name.endsWith(QStringLiteral(".sending")) && name.size() > 10)
                giveBack(fi.absoluteFilePath(), QDir(folder).filePath(name.mid(2, name.size() - 10)));
        }
        // Listed after the give-back pass so that returned copies are sent in this run. Dot names
        // are skipped below even where QDir does not treat them as hidden.
        const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::NoSymLinks, QDir::Name);
        for (const QFileInfo& fi : files) {
            const QString name = fi.fileName();
            if (!MatchesMask(name, mask) || !IsSafeFileName(name) || name.startsWith(QLatin1Char('.'))) continue;
            const QString claimed = QDir(folder).filePath(QStringLiteral(".~") + name + QStringLiteral(".sending"));
            if (!ReplaceFileWith(fi.absoluteFilePath(), claimed)) {
                if (!QFileInfo::exists(fi.absoluteFilePath())) continue;  // withdrawn by KeloBolt meanwhile
                WriteKeloFtpLog(QStringLiteral("Nem olvasható: %1").arg(fi.absoluteFilePath()));
                ok = false;
                continue;
            }
            QFile in(claimed);
            if (!in.open(QIODevice::ReadOnly)) {
                // The log names the original file while the claimed copy is given back under that
                // name.
                WriteKeloFtpLog(QStringLiteral("Nem olvasható: %1").arg(fi.absoluteFilePath()));
                giveBack(claimed, fi.absoluteFilePath());
                ok = false;
                continue;
            }
            // Passes the final remote name together with a ".~…part" temporary remote name for the
            // transfer.
            const bool uploaded = FFtp.Upload(remoteDir, name, QStringLiteral(".~") + name + QStringLiteral(".part"), &in);
            in.close();
            if (!uploaded) {
                WriteKeloFtpLog(QStringLiteral("Sikertelen feltöltés: %1 (%2), a megrendelés nem került elküldésre").arg(name, FFtp.LastError()));
                giveBack(claimed, fi.absoluteFilePath());
                ok = false;
                continue;
            }
            // completeBaseName strips only the last suffix: "A123.mgr" gives "A123", the
            // BIZSORSZAM looked up.
            const QString biz = fi.completeBaseName();
            switch (MarkOrderSent(megfej, biz)) {
            case TMark::Failed:
                giveBack(claimed, fi.absoluteFilePath());
                ok = false;
                continue;  // not marked: the copy goes back, the next run sends it again
            // The order was uploaded, so its claimed copy is still deleted and counted as sent
            // even though no row changed.
            case TMark::NotFound:
                WriteKeloFtpLog(QStringLiteral("Feltöltve, de nincs ilyen megrendelés a táblában: %1").arg(biz));
                break;
            case TMark::Marked:
                // The .syn file holds the send date as yyyy.MM.dd in Latin-1. If it cannot be
                // written, ok is cleared, but the row stays marked and the copy is still removed.
                if (!QDir().mkpath(synDir) ||
                    !CreateWholeFile(LocalTarget(synDir, biz + QStringLiteral(".syn")), FToday.toString(QStringLiteral("yyyy.MM.dd")).toLatin1())) {
                    WriteKeloFtpLog(QStringLiteral("Az állapotfájl nem írható: %1").arg(biz));
                    ok = false;
                }
                break;
            }
            if (!QFile::remove(claimed)) WriteKeloFtpLog(QStringLiteral("Az elküldött példány nem törölhető: %1").arg(name));
            WriteKeloFtpLog(QStringLiteral("Elküldve: %1").arg(name));
            ++sent;
        }
        // The count includes NotFound orders, since only Failed marks and failed uploads skip the
        // increment.
        WriteKeloFtpLog(QStringLiteral("Elküldött megrendelések: %1").arg(sent));
        return ok;
    }

    TFtpClient FFtp;
    QDate FToday;
};

} // namespace

TKeloFtpSwitches ParseKeloFtpSwitches(const QStringList& arguments)
{
    TKeloFtpSwitches s;
    // KeloBolt passes one parameter text; split it at blanks whatever reached us as arguments.
    const QStringList words = arguments.join(QLatin1Char(' ')).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    for (const QString& w : words) {
        if (!w.startsWith(QLatin1Char('\\')) && !w.startsWith(QLatin1Char('/'))) continue;
        const QString body = w.mid(1);
        const qsizetype eq = body.indexOf(QLatin1Char('='));
        const QString name = (eq < 0 ? body : body.left(eq)).toLower();
        const QString value = eq < 0 ? QString() : body.mid(eq + 1);
        if (name == QLatin1String("useinifile")) s.UseIniFile = true;
        else if (name == QLatin1String("inifile") && !value.isEmpty()) s.IniFile = value;
        else if (name == QLatin1String("finishfile")) s.FinishFile = value;
        else if (name == QLatin1String("cmdfile"))
            for (const QString& f : value.split(QLatin1Char(';'), Qt::SkipEmptyParts))
                if (!f.trimmed().isEmpty()) s.CmdFiles << f.trimmed();
    }
    return s;
}

TKeloFtpConnection ReadKeloFtpConnection(const QString& iniFile)
{
    const TIniFile ini(iniFile);
    const QString section = QStringLiteral("FTP");
    TKeloFtpConnection c;
    c.Server = ini.ReadString(section, QStringLiteral("Server"));
    c.User = ini.ReadString(section, QStringLiteral("User"));
    // Absent keys give an empty server and user, port 21 and active mode. The stored password is
    // passed through DecryptValue with KeyFtp.
    c.Password = DecryptValue(ini.ReadString(section, QStringLiteral("Password")), KeyFtp);
    c.Port = ini.ReadInteger(section, QStringLiteral("Port"), 21);
    c.Passive = ini.ReadBool(section, QStringLiteral("Passive"), false);
    c.Tls = ReadFtpTls(ini, section);
    return c;
}

bool SplitCommandLine(const QString& line, QString* command, QStringList* fields)
{
    const QString t = line.trimmed();
    if (t.isEmpty()) return false;
    // Only the first space separates the command word; a tab does not. "GET  a ; b ;" gives "GET"
    // with fields ["a", "b"]. The trailing empty field is dropped, while empty fields in the
    // middle stay.
    const qsizetype blank = t.indexOf(QLatin1Char(' '));
    *command = blank < 0 ? t : t.left(blank);
    fields->clear();
    if (blank < 0) return true;
    for (const QString& f : t.mid(blank + 1).split(QLatin1Char(';'))) fields->append(f.trimmed());
    while (!fields->isEmpty() && fields->last().isEmpty()) fields->removeLast();
    return true;
}

QString CommandLocalPath(const QString& text)
{
    QString t = text.trimmed();
    // "..Data\x" becomes ProgramDir() + "Data\x" before ProgramDirPath resolves it; text without a
    // leading ".." goes to ProgramDirPath unchanged.
    if (t.startsWith(QLatin1String(".."))) t = ProgramDir() + t.mid(2);
    return ProgramDirPath(t);
}

void WriteKeloFtpLog(const QString& text)
{
    const QString line = QLatin1Char('[') + QDateTime::currentDateTime().toString(QStringLiteral("yyyy.MM.dd. HH:mm:ss")) +
                         QStringLiteral("] ") + text;
    // The log is opened and closed for each line. If it cannot be opened, the line is dropped
    // silently.
    QFile f(FindFileCI(ProgramDir() + QStringLiteral("KeloFtp.log")));
    if (f.open(QIODevice::WriteOnly | QIODevice::Append)) f.write(EncodeCodePage(line, 1250) + "\r\n");
}

double DelphiDateTime(const QDateTime& dt)
{
    // Whole days since 30 December 1899 plus the time of day as a fraction; 06:00 adds 0.25.
    // Earlier dates give negative days.
    const qint64 days = QDate(1899, 12, 30).daysTo(dt.date());
    return double(days) + dt.time().msecsSinceStartOfDay() / 86400000.0;
}

int RunKeloFtp(const QStringList& arguments, const QDate& today)
{
    WriteKeloFtpLog(QStringLiteral("Indítás: %1").arg(arguments.join(QLatin1Char(' '))));
    const TKeloFtpSwitches sw = ParseKeloFtpSwitches(arguments);
    // The INI name from the switches, KeloFtp.ini by default, is looked up in the program folder.
    const QString iniFile = FindFileCI(ProgramDir() + sw.IniFile);
    if (!QFileInfo(iniFile).isFile()) {
        WriteKeloFtpLog(QStringLiteral("Nem található a kapcsolódási beállítás: %1").arg(iniFile));
        return 1;
    }
    if (sw.CmdFiles.isEmpty()) {
        WriteKeloFtpLog(QStringLiteral("Nincs megadva parancsfájl."));
        return 1;
    }
    // One run at a time per program folder: a second start (two sends in quick succession)
    // waits for the first rather than sending the same orders beside it.
    TSingleInstanceLock lock(QStringLiteral("KeloFtp-%1").arg(qHash(ProgramDir()), 0, 16));
    QElapsedTimer waited;
    waited.start();
    while (!lock.Acquire()) {
        if (waited.elapsed() > kOtherRunWaitMs) {
            WriteKeloFtpLog(QStringLiteral("Egy másik KeloFtp fut ebben a mappában, ez a futás elmarad."));
            return 1;
        }
        QThread::msleep(200);
    }
    const TKeloFtpConnection conn = ReadKeloFtpConnection(iniFile);
    TKeloFtpRun run(conn, today);
    QString error;
    if (!run.Connect(&error)) {
        WriteKeloFtpLog(QStringLiteral("Nem sikerült kapcsolódni (kiszolgáló: %1:%2, felhasználó: %3, %4): %5%6")
                            .arg(conn.Server)
                            .arg(conn.Port)
                            .arg(conn.User, FtpTlsModeName(conn.Tls.Mode), error,
                                 run.TlsRefused() ? QStringLiteral("; a jelszó nem lett elküldve") : QString()));
        return 1;
    }
    if (conn.Tls.Mode != 0)
        WriteKeloFtpLog(QStringLiteral("Titkosított kapcsolat: %1, kiszolgáló: %2:%3, a tanúsítvány ellenőrizve")
                            .arg(FtpTlsModeName(conn.Tls.Mode), conn.Server)
                            .arg(conn.Port));
    bool ok = true;
    // An unreadable command file clears ok, but the remaining files still run, in the given order.
    for (const QString& name : sw.CmdFiles) {
        QFile f(FindFileCI(ProgramDir() + name));
        if (!f.open(QIODevice::ReadOnly)) {
            WriteKeloFtpLog(QStringLiteral("A parancsfájl nem olvasható: %1").arg(f.fileName()));
            ok = false;
            continue;
        }
        // Decoded from code page 1250 and split at CR LF, CR or LF; blank lines are skipped by
        // SplitCommandLine.
        const QStringList lines = DecodeCodePage(f.readAll(), 1250).split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
        for (const QString& line : lines) {
            QString command;
            QStringList fields;
            if (!SplitCommandLine(line, &command, &fields)) continue;
            if (!run.RunCommand(command, fields)) {
                WriteKeloFtpLog(QStringLiteral("Sikertelen parancs: %1").arg(line.trimmed()));
                ok = false;
            }
        }
    }
    run.Disconnect();
    // The finish file is written after disconnecting and only when every command, file and status
    // write succeeded.
    if (ok && !sw.FinishFile.isEmpty()) {
        if (!CreateWholeFile(FindFileCI(ProgramDir() + sw.FinishFile), QByteArray())) {
            WriteKeloFtpLog(QStringLiteral("A befejezést jelző fájl nem írható: %1").arg(sw.FinishFile));
            ok = false;
        }
    }
    WriteKeloFtpLog(ok ? QStringLiteral("Vége: sikeres") : QStringLiteral("Vége: hibákkal"));
    return ok ? 0 : 1;
}
