// kelobolt-admin's settings commands: the value cipher, the administrator password, and reading
// and writing the main settings file in its stored forms.
#include "AdminCommand.h"

#include "AdminPassword.h"
#include "FileLookup.h"
#include "IniFile.h"
#include "MainIni.h"
#include "ProgramDir.h"
#include "ValueCipher.h"

#include <QDateTime>
#include <QFileInfo>

namespace {
// "--key settings|ftp|sync": the key text, or a null text for an unknown name.
QString KeyByName(const QString& name)
{
    // KeyByName answers a null QString for any other name, and KeyAndArgument checks isNull() on
    // that answer to report an unknown key.
    if (name == QLatin1String("settings")) return KeySettings;
    if (name == QLatin1String("ftp")) return KeyFtp;
    if (name == QLatin1String("sync")) return KeySync;
    return QString();
}

// Parses "--key NAME ARG" (the option may also follow the argument, or be "--key=NAME").
bool KeyAndArgument(const QStringList& args, QString* key, QString* arg, QTextStream& err)
{
    // keyName holds the last --key given, so a repeated --key overrides the earlier one. rest
    // collects every other token, including unknown options.
    QString keyName;
    QStringList rest;
    bool onlyArgs = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        // After a bare "--", every later token goes to rest, even "--key", so a value that starts
        // with dashes can still be passed.
        if (!onlyArgs && a == QLatin1String("--")) {
            onlyArgs = true;
        } else if (!onlyArgs && a == QLatin1String("--key")) {
            // "--key" as the last token has no name after it, which is an error rather than a
            // missing key.
            if (i + 1 >= args.size()) {
                err << "A --key után meg kell adni a kulcs nevét (settings, ftp vagy sync).\n";
                return false;
            }
            keyName = args.at(++i);
        } else if (!onlyArgs && a.startsWith(QLatin1String("--key="))) {
            // "--key=" with nothing after it leaves keyName empty and ends in the missing-key
            // message below.
            keyName = a.mid(6);
        } else {
            rest << a;
        }
    }
    if (keyName.isEmpty()) {
        err << "Hiányzik a kulcs: --key settings, --key ftp vagy --key sync.\n";
        return false;
    }
    *key = KeyByName(keyName);
    if (key->isNull()) {
        err << "Ismeretlen kulcs: " << keyName << " (settings, ftp vagy sync lehet).\n";
        return false;
    }
    // Exactly one non-option token must remain. For example, "--key ftp a b" is rejected, and so
    // is "--key ftp" alone.
    if (rest.size() != 1) {
        err << "Pontosan egy értéket kell megadni.\n";
        return false;
    }
    *arg = rest.first();
    return true;
}

int RunEncrypt(const QStringList& args, QTextStream& out, QTextStream& err)
{
    QString key, value;
    if (!KeyAndArgument(args, &key, &value, err)) return 1;
    // The stored form is written on its own line to out; the exit code is 0 on success and 1 on
    // any argument error.
    out << EncryptValue(value, key) << "\n";
    return 0;
}

int RunDecrypt(const QStringList& args, QTextStream& out, QTextStream& err)
{
    QString key, stored;
    if (!KeyAndArgument(args, &key, &stored, err)) return 1;
    // Only EDecryptError is caught and becomes exit code 1 with its message; any other exception
    // passes through.
    try {
        out << DecryptValueRaising(stored, key) << "\n";
    } catch (const EDecryptError& e) {
        err << QString::fromUtf8(e.what()) << "\n";
        return 1;
    }
    return 0;
}

int RunAdminPassword(const QStringList& args, QTextStream& out, QTextStream& err)
{
    if (!args.isEmpty()) {
        err << "Az admin-password parancsnak nincs argumentuma.\n";
        return 1;
    }
    // The password is built from the current local date and time, so the output depends on when
    // the command runs.
    out << BuildAdminPassword(QDateTime::currentDateTime()) << "\n";
    return 0;
}

// Takes "--dir DIR" (or "--dir=DIR") out of args; answers the settings file's name in that
// folder (default: the tool's own folder), or a null text after an error.
QString SettingsFileFromArgs(QStringList& args, QTextStream& err)
{
    // Without --dir, the folder from ProgramDir() is used.
    QString dir = ProgramDir();
    for (int i = 0; i < args.size(); ++i) {
        const QString a = args.at(i);
        // Only the "--" marker itself is removed. Tokens after it stay in args untouched, even one
        // spelled "--dir".
        if (a == QLatin1String("--")) {
            args.removeAt(i);
            break;
        }
        // The last --dir wins. Example: ["--dir", "/a", "x", "--dir=/b"] leaves dir "/b" and args
        // ["x"].
        if (a == QLatin1String("--dir") || a.startsWith(QLatin1String("--dir="))) {
            if (a == QLatin1String("--dir")) {
                if (i + 1 >= args.size()) {
                    err << "A --dir után meg kell adni a program mappáját.\n";
                    return QString();
                }
                dir = args.at(i + 1);
                args.remove(i, 2);
            } else {
                dir = a.mid(6);
                args.removeAt(i);
            }
            // The matched tokens were removed, so the index steps back to look again at whatever
            // now sits at position i.
            --i;
        }
    }
    if (!QFileInfo(dir).isDir()) {
        err << "A mappa nem létezik: " << dir << "\n";
        return QString();
    }
    // A trailing '/' is added only when missing, so the file name is joined with exactly one
    // separator.
    if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
    return FindFileCI(dir + QStringLiteral("KeloBoltiRendelo.ini"));
}

// The field named by key, or -1 after an error message.
int FieldFromName(const QString& key, QTextStream& err)
{
    const int field = FindMainIniField(key);
    if (field >= 0) return field;
    QStringList names;
    // On an unknown key, every valid key from MainIniFields() is listed in the error message.
    for (const TMainIniField& f : MainIniFields()) names << f.key;
    err << "Ismeretlen beállítás: " << key << "\nA beállítások: " << names.join(QStringLiteral(", ")) << "\n";
    return -1;
}

int RunShowSettings(const QStringList& arguments, QTextStream& out, QTextStream& err)
{
    // SettingsFileFromArgs removes the --dir tokens from its list, so it works on a copy of the
    // arguments.
    QStringList args = arguments;
    const QString file = SettingsFileFromArgs(args, err);
    if (file.isNull()) return 1;
    if (!args.isEmpty()) {
        err << "Fölösleges argumentum: " << args.first() << "\n";
        return 1;
    }
    TIniFile probe;
    probe.SetFileName(file);
    // The probe only chooses a warning on err. An unreadable file and a missing file (Load
    // succeeding but no regular file there) both still lead to listing the values ReadMainIniFile
    // produced, with exit code 0.
    if (!probe.Load()) err << "A beállításfájl nem olvasható (" << file << ": " << probe.ErrorText() << "), az alapértékek következnek.\n";
    else if (!QFileInfo(file).isFile()) err << "Nincs beállításfájl (" << file << "), az alapértékek következnek.\n";
    TMainIni ini;
    ReadMainIniFile(file, ini);
    // Every field is printed in MainIniFields() order as key=value, through MainIniFieldValue.
    for (int i = 0; i < MainIniFields().size(); ++i) out << MainIniFields().at(i).key << "=" << MainIniFieldValue(ini, i) << "\n";
    return 0;
}

int RunSetSetting(const QStringList& arguments, QTextStream& out, QTextStream& err)
{
    QStringList args = arguments;
    const QString file = SettingsFileFromArgs(args, err);
    if (file.isNull()) return 1;
    if (args.size() != 2) {
        err << "Használat: set-setting [--dir MAPPA] KULCS ÉRTÉK\n";
        return 1;
    }
    const int field = FieldFromName(args.at(0), err);
    if (field < 0) return 1;
    TMainIni ini;
    // The whole file is read first, so that ini holds the current values of all fields before one
    // of them is changed.
    ReadMainIniFile(file, ini);
    QString why;
    // SetMainIniFieldValue can reject the text; its reason in why is printed and nothing is
    // written.
    if (!SetMainIniFieldValue(ini, field, args.at(1), &why)) {
        err << why << "\n";
        return 1;
    }
    // WriteMainIniField is given the single field index. After a failed write, a fresh load
    // decides which message applies: unreadable file versus failed write.
    if (!WriteMainIniField(file, ini, field)) {
        TIniFile probe;
        probe.SetFileName(file);
        if (!probe.Load())
            err << "A beállításfájl nem olvasható, ezért a program nem írja felül: " << file << " (" << probe.ErrorText() << ")\n";
        else
            err << "Nem sikerült írni a beállításfájlt: " << file << "\n";
        return 1;
    }
    // What the file holds now, read back: a character code page 1250 cannot hold was stored as "?".
    TMainIni stored;
    ReadMainIniFile(file, stored);
    out << MainIniFields().at(field).key << "=" << MainIniFieldValue(stored, field) << "\n";
    return 0;
}

int RunUpgradeLine(const QStringList& args, QTextStream& out, QTextStream& err)
{
    if (args.size() != 2) {
        err << "Használat: upgrade-line KULCS ÉRTÉK\n";
        return 1;
    }
    const int field = FieldFromName(args.at(0), err);
    if (field < 0) return 1;
    // No file is read here: the value is stored into a default TMainIni, and only that field's
    // stored form is printed.
    TMainIni ini;
    QString why;
    if (!SetMainIniFieldValue(ini, field, args.at(1), &why)) {
        err << why << "\n";
        return 1;
    }
    const TMainIniField& f = MainIniFields().at(field);
    // The output is two lines, "[section]" and "key=stored value", using the field's section and
    // key from MainIniFields().
    out << "[" << f.section << "]\n" << f.key << "=" << MainIniStoredValue(ini, field) << "\n";
    return 0;
}
}

// Each registration gives the command name, its usage line, its description and the handler, which
// takes the remaining arguments and answers the exit code.
KB_ADMIN_COMMAND("encrypt", "encrypt --key settings|ftp|sync ÉRTÉK", "Az érték titkosított (tárolt) alakja a megadott kulccsal.", RunEncrypt);
KB_ADMIN_COMMAND("decrypt", "decrypt --key settings|ftp|sync TÁROLT", "Egy tárolt (titkosított) érték visszafejtése a megadott kulccsal.", RunDecrypt);
KB_ADMIN_COMMAND("admin-password", "admin-password", "A most érvényes adminisztrátori jelszó.", RunAdminPassword);
KB_ADMIN_COMMAND("show-settings", "show-settings [--dir MAPPA]", "A KeloBoltiRendelo.ini minden beállítása visszafejtve, Kulcs=Érték soronként.", RunShowSettings);
KB_ADMIN_COMMAND("set-setting", "set-setting [--dir MAPPA] KULCS ÉRTÉK", "Egy beállítás írása tárolt alakjában; a fájl többi része változatlan marad.", RunSetSetting);
KB_ADMIN_COMMAND("upgrade-line", "upgrade-line KULCS ÉRTÉK", "Az iniupgrade.ini-be írandó szakasz- és Kulcs=tárolt sor egy beállításhoz.", RunUpgradeLine);
