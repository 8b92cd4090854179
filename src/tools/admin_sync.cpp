// kelobolt-admin's transfer-tool settings: the same files the FTP settings dialog writes
// (KeloFtp.ini, get.txt, put.txt, and the sync download files), through the same functions.
#include "AdminCommand.h"

#include "FileLookup.h"
#include "FtpTls.h"
#include "IniFile.h"
#include "ProgramDir.h"
#include "UtilFtpSettings.h"

#include <QFileInfo>
#include <QMap>

namespace {
// Writes one "Key=value" line per setting in a fixed order. The TLS line gives the numeric mode
// followed by FtpTlsModeName in parentheses. It is used both for the plain listing and for the
// read-back after a save.
void PrintSettings(const TFtpSettings& s, QTextStream& out)
{
    out << "Server=" << s.Account.Server << "\n"
        << "User=" << s.Account.User << "\n"
        << "Password=" << s.Account.Password << "\n"
        << "Port=" << s.Account.Port << "\n"
        << "Passive=" << (s.Account.Passive ? "1" : "0") << "\n"
        << "TLS=" << s.Account.Tls.Mode << " (" << FtpTlsModeName(s.Account.Tls.Mode) << ")\n"
        << "CAFile=" << s.Account.Tls.CAFile << "\n"
        << "Fingerprint=" << s.Account.Tls.Fingerprint << "\n"
        << "Termek=" << s.Folders.Termek << "\n"
        << "Ugyfel=" << s.Folders.Ugyfel << "\n"
        << "Megrend=" << s.Folders.Megrend << "\n";
}

// Restores the program folder when the command ends.
struct TProgramDirScope {
    // Sets the override to dir on construction and to an empty QString on destruction. Every
    // return of RunFtpSettings, including error returns, therefore undoes it.
    explicit TProgramDirScope(const QString& dir) { SetProgramDirOverride(dir); }
    ~TProgramDirScope() { SetProgramDirOverride(QString()); }
};

// Parses the switches and loads the settings from the chosen folder. With no switch other than
// --dir it prints them. Otherwise it validates and applies the given values, saves, and prints
// what a fresh load returns. Exit code is 0 on success, 1 on any rejected argument or failed save.
int RunFtpSettings(const QStringList& args, QTextStream& out, QTextStream& err)
{
    // Switch names without the leading "--"; any other name ends the command with exit code 1
    // before anything is loaded.
    const QStringList names = {"dir", "server", "user", "password", "port", "passive", "tls", "cafile", "fingerprint", "termek", "ugyfel", "megrend"};
    QMap<QString, QString> given;
    for (int i = 0; i < args.size(); ++i) {
        QString a = args.at(i);
        QString value;
        const int eq = a.indexOf(QLatin1Char('='));
        // Accepts both "--port=21" and "--port 21"; the second form consumes the next argument. A
        // word without "--", or a bare "--port" as the last argument, is rejected. "--=x" passes
        // here but then fails the name check because its name is empty.
        if (a.startsWith(QLatin1String("--")) && eq > 0) {
            value = a.mid(eq + 1);
            a = a.left(eq);
        } else if (a.startsWith(QLatin1String("--")) && i + 1 < args.size()) {
            value = args.at(++i);
        } else {
            err << "Ismeretlen vagy hiányos argumentum: " << a << "\n";
            return 1;
        }
        const QString name = a.mid(2);
        if (!names.contains(name)) {
            err << "Ismeretlen kapcsoló: " << a << " (ismertek: --" << names.join(QStringLiteral(", --")) << ")\n";
            return 1;
        }
        // A repeated switch keeps its last value, since QMap::insert replaces the earlier one.
        given.insert(name, value);
    }
    QString dir = given.value(QStringLiteral("dir"), ProgramDir());
    if (!QFileInfo(dir).isDir()) {
        err << "A mappa nem létezik: " << dir << "\n";
        return 1;
    }
    // Adds the trailing slash so that appending a file name, as the probe below does with
    // ProgramDir() + name, gives a path inside the folder.
    if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
    // The scope must be in place before LoadFtpSettings so that loading, saving and the probes all
    // work in dir.
    TProgramDirScope scope(dir);
    TFtpSettings s = LoadFtpSettings();
    // --dir is dropped before the emptiness test, so "--dir X" alone only prints that folder's
    // settings.
    given.remove(QStringLiteral("dir"));
    if (given.isEmpty()) {
        PrintSettings(s, out);
        return 0;
    }
    bool ok = true;
    if (given.contains("port")) {
        // A non-integer value such as "abc" leaves ok false and aborts before anything is saved.
        s.Account.Port = given.value("port").toInt(&ok);
        if (!ok) {
            err << "A port egész szám legyen: " << given.value("port") << "\n";
            return 1;
        }
    }
    if (given.contains("passive")) {
        const QString p = given.value("passive");
        if (p != QLatin1String("0") && p != QLatin1String("1")) {
            err << "A --passive értéke 0 vagy 1 lehet: " << p << "\n";
            return 1;
        }
        s.Account.Passive = p == QLatin1String("1");
    }
    if (given.contains("tls")) {
        const QString t = given.value("tls");
        if (t != QLatin1String("0") && t != QLatin1String("1") && t != QLatin1String("2")) {
            err << "A --tls értéke 0 (nincs), 1 (FTPS explicit) vagy 2 (FTPS implicit) lehet: " << t << "\n";
            return 1;
        }
        // t is already one of "0", "1" or "2" here, so toInt cannot fail.
        s.Account.Tls.Mode = t.toInt();
    }
    if (given.contains("fingerprint")) {
        const QString f = given.value("fingerprint").trimmed();
        // An empty value is accepted and stored, clearing the fingerprint. A non-empty one must
        // yield a non-empty FingerprintPin result.
        if (!f.isEmpty() && FingerprintPin(f).isEmpty()) {
            err << "A --fingerprint értéke a kiszolgáló kulcsának SHA-256 ujjlenyomata legyen (64 hexadecimális jegy): " << f
                << "\n";
            return 1;
        }
        s.Account.Tls.Fingerprint = f;
    }
    // Switches not given keep the loaded values. Only cafile is trimmed; the other text values are
    // stored exactly as typed.
    s.Account.Tls.CAFile = given.value("cafile", s.Account.Tls.CAFile).trimmed();
    s.Account.Server = given.value("server", s.Account.Server);
    s.Account.User = given.value("user", s.Account.User);
    s.Account.Password = given.value("password", s.Account.Password);
    s.Folders.Termek = given.value("termek", s.Folders.Termek);
    s.Folders.Ugyfel = given.value("ugyfel", s.Folders.Ugyfel);
    s.Folders.Megrend = given.value("megrend", s.Folders.Megrend);
    if (!SaveFtpSettings(s)) {
        // On a failed save, each INI that cannot be loaded is reported with its own error text
        // before the general message. This shows whether an unreadable file blocked the write.
        for (const QString& name : {QStringLiteral("KeloFtp.ini"), QStringLiteral("KeloBoltiRendelo.ini")}) {
            TIniFile probe;
            probe.SetFileName(FindFileCI(ProgramDir() + name));
            if (!probe.Load())
                err << "A beállításfájl nem olvasható, ezért a program nem írja felül: " << probe.FileName() << " ("
                    << probe.ErrorText() << ")\n";
        }
        err << "Nem sikerült írni az FTP beállításokat ide: " << dir << "\n";
        return 1;
    }
    // Prints a fresh load rather than s, so the output shows what was actually stored.
    PrintSettings(LoadFtpSettings(), out);
    return 0;
}
}

// The four arguments correspond to the name, usage, summary and run fields that kelobolt-admin's
// Usage and main read from each TAdminCommand.
KB_ADMIN_COMMAND("ftp-settings",
                 "ftp-settings [--dir DIR] [--server S] [--user U] [--password P] [--port N] [--passive 0|1] "
                 "[--tls 0|1|2] [--cafile FILE] [--fingerprint SHA256] "
                 "[--termek REMOTE.zip] [--ugyfel REMOTE.zip] [--megrend FOLDER]",
                 "Az átviteli program beállításai (KeloFtp.ini, get.txt, put.txt), ahogy az FTP beállítás ablak írja; "
                 "kapcsolók nélkül kiírja őket.",
                 RunFtpSettings);
