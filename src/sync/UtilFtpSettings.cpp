/*
 * Reads and writes the transfer tool's settings: the connection INI, get.txt and put.txt, plus the
 * main settings and the sync download files. Loading parses the command files line by line into
 * folder fields. Saving rebuilds those files from the fields, writing each whole through
 * QSaveFile. The save order is KeloFtp.ini, get.txt, put.txt, the main settings, then the sync
 * files, and the first failure stops the rest. The launchers read the main settings afresh and do
 * nothing while FTPSync is inactive.
 */
#include "UtilFtpSettings.h"

#include "SaveFile.h"
#include "CodePage.h"
#include "FileLookup.h"
#include "FtpTransfer.h"
#include "IniFile.h"
#include "Launcher.h"
#include "Paths.h"
#include "ProgramDir.h"
#include "UtilSync.h"
#include "ValueCipher.h"

#include <QFile>
#include <QSaveFile>

namespace {
// Used for KeloFtp.ini and for the sync connection INI alike.
const QString kFtpSection = QStringLiteral("FTP");

QString ProgramFile(const QString& name)
{
    return FindFileCI(GetProgramDir() + name);
}

QString Cut(const QString& text)
{
    // Shorter texts stay as they are; longer ones keep their first 128 characters.
    return text.left(kFtpTextCapacity);
}

// The lines of a command file (code page 1250, any line ends); empty when it is missing.
QStringList ReadLines(const QString& fileName)
{
    QFile f(FindFileCI(fileName));
    if (!f.open(QIODevice::ReadOnly)) return {};
    QString text = DecodeCodePage(f.readAll(), 1250);
    // CR LF is replaced first so that it does not become two breaks with an empty line between;
    // then any lone CR is a break of its own.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    // A final line end would otherwise yield one empty last line; only that one is dropped.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

// Replaces the file whole; the previous file stays when the write fails.
bool WriteWhole(const QString& fileName, const QByteArray& bytes)
{
    QSaveFile f(FindFileCI(fileName));
    if (!f.open(QIODevice::WriteOnly)) return false;
    // A short write cancels, so the target keeps its previous contents.
    if (f.write(bytes) != bytes.size()) {
        f.cancelWriting();
        return false;
    }
    return CommitSaveFile(f);
}

// The text after the command word (after the first blank), trimmed; empty when the line is
// the command word alone.
QString AfterCommandWord(const QString& line)
{
    // Only the first space splits; a tab is not a separator, and extra spaces are removed by the
    // trim.
    const int blank = line.indexOf(QLatin1Char(' '));
    if (blank < 0) return QString();
    return line.mid(blank + 1).trimmed();
}

QByteArray Line(const QString& text)
{
    return EncodeCodePage(text, 1250) + "\r\n";
}
}

TFtpAccount ReadFtpIni(const QString& fileName)
{
    TIniFile ini(FindFileCI(fileName));
    TFtpAccount a;
    a.Server = Cut(ini.ReadString(kFtpSection, QStringLiteral("Server")));
    a.User = Cut(ini.ReadString(kFtpSection, QStringLiteral("User")));
    // The password is deciphered first and then cut.
    a.Password = Cut(DecryptValue(ini.ReadString(kFtpSection, QStringLiteral("Password")), KeyFtp));
    // Defaults apply for a missing key: port 21, passive off.
    a.Port = ini.ReadInteger(kFtpSection, QStringLiteral("Port"), 21);
    a.Passive = ini.ReadBool(kFtpSection, QStringLiteral("Passive"), false);
    a.Tls = ReadFtpTls(ini, kFtpSection);
    return a;
}

bool WriteFtpIni(const QString& fileName, const TFtpAccount& account)
{
    // The transfer tool keeps its own sections in this file: one that cannot be read is never
    // replaced by our few keys.
    TIniFile ini;
    ini.SetFileName(FindFileCI(fileName));
    // A file that cannot be loaded returns before any key is set, so it stays untouched.
    if (!ini.Load()) return false;
    ini.WriteString(kFtpSection, QStringLiteral("Server"), Cut(account.Server));
    ini.WriteString(kFtpSection, QStringLiteral("User"), Cut(account.User));
    // The cut comes before enciphering, so the 128-character limit applies to the plain password.
    ini.WriteString(kFtpSection, QStringLiteral("Password"), EncryptValue(Cut(account.Password), KeyFtp));
    ini.WriteInteger(kFtpSection, QStringLiteral("Port"), account.Port);
    ini.WriteBool(kFtpSection, QStringLiteral("Passive"), account.Passive);
    WriteFtpTls(ini, kFtpSection, account.Tls);
    return ini.Save();
}

void ReadGetLines(const QStringList& lines, TFtpFolders& folders)
{
    for (const QString& line : lines) {
        const QString upper = line.toUpper();
        QString* field = nullptr;
        // TERMEK.ZIP is tested first, so a line naming both archives fills the product field. The
        // test covers the whole line, command word included.
        if (upper.contains(QLatin1String("TERMEK.ZIP")))
            field = &folders.Termek;
        else if (upper.contains(QLatin1String("VEVO.ZIP")))
            field = &folders.Ugyfel;
        else
            continue;
        const QString rest = AfterCommandWord(line);
        if (rest.isEmpty()) continue;
        const QStringList parts = rest.split(QLatin1Char(';'));
        // "GETZIPFILE termek.zip ; ..Data\" splits into two parts, and "termek.zip" goes into the
        // field; any other part count is ignored.
        if (parts.size() == 2) *field = parts.at(0).trimmed();
    }
}

void ReadPutLines(const QStringList& lines, TFtpFolders& folders)
{
    for (const QString& line : lines) {
        const QString rest = AfterCommandWord(line);
        // MEGFEJ.DBF is looked for only after the command word.
        if (rest.isEmpty() || !rest.toUpper().contains(QLatin1String("MEGFEJ.DBF"))) continue;
        const QStringList parts = rest.split(QLatin1Char(';'));
        // A PUTMEGREND line splits into the mask, the folder, megfej.dbf and the Sync folder; the
        // folder is the second part.
        if (parts.size() == 4) folders.Megrend = parts.at(1).trimmed();
    }
}

QByteArray GetTxtText(const TFtpFolders& folders)
{
    QByteArray out;
    // The product archive comes first, then the customer archive; an empty one gives no line.
    for (const QString* archive : {&folders.Termek, &folders.Ugyfel})
        if (!archive->isEmpty()) out += Line(QStringLiteral("GETZIPFILE %1 ; ..Data\\").arg(*archive));
    return out;
}

QByteArray PutTxtText(const TFtpFolders& folders)
{
    // The empty result tells SaveFtpSettings to leave put.txt alone.
    if (folders.Megrend.isEmpty()) return QByteArray();
    return Line(QStringLiteral("PUTMEGREND ..\\Ftp\\Send\\*.mgr ; %1 ; ..Data\\megfej.dbf ; ..Data\\Sync").arg(folders.Megrend));
}

TFtpSettings LoadFtpSettings()
{
    TFtpSettings s;
    ReadMainIni(s.Main);
    s.Account = ReadFtpIni(GetProgramDir() + QStringLiteral("KeloFtp.ini"));
    ReadGetLines(ReadLines(GetProgramDir() + QStringLiteral("get.txt")), s.Folders);
    ReadPutLines(ReadLines(GetProgramDir() + QStringLiteral("put.txt")), s.Folders);
    return s;
}

bool SaveFtpSettings(const TFtpSettings& settings)
{
    if (!WriteFtpIni(GetProgramDir() + QStringLiteral("KeloFtp.ini"), settings.Account)) return false;
    const QByteArray get = GetTxtText(settings.Folders);
    // Nothing to write keeps the existing get.txt in force rather than emptying it.
    if (!get.isEmpty() && !WriteWhole(GetProgramDir() + QStringLiteral("get.txt"), get)) return false;
    const QByteArray put = PutTxtText(settings.Folders);
    if (!put.isEmpty() && !WriteWhole(GetProgramDir() + QStringLiteral("put.txt"), put)) return false;
    // Works on a copy, so the caller's settings are not cut.
    TMainIni main = settings.Main;
    main.Server = Cut(main.Server);
    main.User = Cut(main.User);
    main.Password = Cut(main.Password);
    if (!WriteMainIni(main)) return false;
    // Runs last because WriteFtpSyncFiles rereads the main settings from disk and so sees the
    // values written just above.
    return WriteFtpSyncFiles();
}

TFtpAccount FtpSyncAccount(const TMainIni& ini)
{
    return TFtpAccount{ini.Server, ini.User, ini.Password, ini.Port, ini.Passive, TFtpTls{ini.TLS, ini.CAFile, ini.Fingerprint}};
}

void SetFtpSyncAccount(TMainIni& ini, const TFtpAccount& account)
{
    ini.Server = account.Server;
    ini.User = account.User;
    ini.Password = account.Password;
    ini.Port = account.Port;
    ini.Passive = account.Passive;
    ini.TLS = account.Tls.Mode;
    ini.CAFile = account.Tls.CAFile;
    ini.Fingerprint = account.Tls.Fingerprint;
}

QByteArray FtpSyncCommandText(const TMainIni& ini)
{
    // The path is joined as typed: it carries its own trailing separator.
    return Line(QStringLiteral("GET ") + ini.IniFilePath + ini.IniFileName + QStringLiteral(";..\\") + ini.IniFileName);
}

bool WriteFtpSyncFiles()
{
    TMainIni ini;
    ReadMainIni(ini);
    // The INI comes first; when it fails, the command file is not written.
    if (!WriteFtpIni(GetSyncIniFileName(), FtpSyncAccount(ini))) return false;
    return WriteWhole(GetProgramDir() + QStringLiteral("KeloFtpSync.txt"), FtpSyncCommandText(ini));
}

QString FtpSyncDownloadParameters()
{
    return QStringLiteral("\\finishfile=keloftpsync.dat \\useinifile  \\inifile=KeloFtpSyncIni.ini  \\cmdfile=KeloFtpSync.txt");
}

void StartFtpSyncDownload()
{
    TMainIni ini;
    ReadMainIni(ini);
    if (!ini.Active) return;
    // The result is ignored: the tool starts even when the files could not be written.
    WriteFtpSyncFiles();
    StartProgram(TStartRequest{FtpToolFileName(), FtpSyncDownloadParameters(), TShowMode::Normal});
}

QString SyncClientFileName()
{
    return ProgramFile(ExecutableName(QStringLiteral("KeloFtpSyncClient.exe")));
}

void StartSyncClient()
{
    TMainIni ini;
    ReadMainIni(ini);
    if (!ini.Active) return;
    // An empty IniFileName is rejected first, so the existence check never gets the bare program
    // folder.
    if (ini.IniFileName.isEmpty() || !FileExistsCI(GetProgramDir() + ini.IniFileName)) return;
    const QString client = SyncClientFileName();
    if (!FileExistsCI(client)) return;
    // An already running client is not started a second time.
    if (SyncProcessRunning(QStringLiteral("KeloFtpSyncClient.exe"))) return;
    StartProgram(TStartRequest{client, QString(), TShowMode::Hidden});
}
