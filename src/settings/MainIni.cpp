/*
 * Keeps a table that ties each key of the main settings file (its section, key, stored form and,
 * for ciphered flags and numbers, a suffix) to a member of TMainIni with its character cap or
 * range. Reading and writing walk this table: ReadField turns each stored value into its member,
 * falling back to a default-constructed TMainIni, and StoredValue turns the member back into
 * stored text. The single-field functions take an index into the same table, found by key with
 * FindMainIniField or by position in MainIniFields, which keeps the table's order. MergeIniFile
 * copies every key of one ini file into another, and ApplyIniUpgrade uses it to fold an upgrade
 * file into the main file.
 */
#include "MainIni.h"

#include "FileLookup.h"
#include "IniFile.h"
#include "Paths.h"
#include "ProgramDir.h"
#include "ValueCipher.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace {
const QString kMain = QStringLiteral("Main");
const QString kUser = QStringLiteral("User");
const QString kFtpSync = QStringLiteral("FTPSync");

// Where a field lives in the record, with its default and range.
struct TFieldSlot {
    // The builders below set exactly one of these three pointers, and MainIniFieldValue and
    // SetMainIniFieldValue pick the kind by testing them in this order: text, flag, number.
    QString TMainIni::*text = nullptr;
    bool TMainIni::*flag = nullptr;
    int TMainIni::*number = nullptr;
    int capacity = -1;  // texts: at most this many characters (-1: no limit)
    // The range is checked only in SetMainIniFieldValue; values read from the file are taken as
    // they are.
    int min = INT32_MIN;
    int max = INT32_MAX;
    bool optional = false;  // written only when set or already in the file
};

struct TFieldDef {
    TMainIniField field;
    TFieldSlot slot;
};

TFieldSlot Text(QString TMainIni::*m, int capacity = -1) { TFieldSlot s; s.text = m; s.capacity = capacity; return s; }
TFieldSlot Flag(bool TMainIni::*m) { TFieldSlot s; s.flag = m; return s; }
TFieldSlot Number(int TMainIni::*m, int min = INT32_MIN, int max = INT32_MAX)
{
    TFieldSlot s;
    s.number = m;
    s.min = min;
    s.max = max;
    return s;
}

TFieldSlot Optional(TFieldSlot s)
{
    s.optional = true;
    return s;
}

// Built once, on the first call; its order is the order of reading and writing and the index space
// of the per-field functions.
const QVector<TFieldDef>& Defs()
{
    using F = TMainIniForm;
    static const QVector<TFieldDef> defs = {
        {{kMain, "RendeloID", F::ProtectedText, {}}, Text(&TMainIni::RendeloID)},
        {{kMain, "DefBoltKod", F::ProtectedText, {}}, Text(&TMainIni::DefBoltKod)},
        {{kMain, "DefUgynokKod", F::ProtectedText, {}}, Text(&TMainIni::DefUgynokKod)},
        {{kMain, "UseUgyfelKod", F::ProtectedBool, "_UseBoltKod"}, Flag(&TMainIni::UseUgyfelKod)},
        {{kMain, "UseUgynokKod", F::ProtectedBool, "_UseUgynokKod"}, Flag(&TMainIni::UseUgynokKod)},
        {{kMain, "CheckKarton", F::ProtectedInt, "_CheckKarton"}, Number(&TMainIni::CheckKarton, 0, 2)},
        {{kMain, "CheckKeszlet", F::ProtectedInt, "_CheckKeszlet"}, Number(&TMainIni::CheckKeszlet, 0, 2)},
        {{kMain, "UseMinRend", F::ProtectedBool, "_UseMinRend"}, Flag(&TMainIni::UseMinRend)},
        {{kMain, "ArhivNap", F::PlainInt, {}}, Number(&TMainIni::ArhivNap)},
        {{kMain, "KotelezoUgyfelkod", F::ProtectedBool, "_KotelezoUgyfelkod"}, Flag(&TMainIni::KotelezoUgyfelkod)},
        {{kUser, "AutoDataSync", F::PlainBool, {}}, Flag(&TMainIni::AutoDataSync)},
        {{kUser, "DefState", F::PlainInt, {}}, Number(&TMainIni::DefState, -1, 2)},
        {{kUser, "PicWidth", F::PlainInt, {}}, Number(&TMainIni::PicWidth)},
        {{kUser, "TermekTipus", F::PlainInt, {}}, Number(&TMainIni::TermekTipus, 0, 6)},
        {{kMain, "AutoProgramSync", F::ProtectedBool, "_AutoProgramSync"}, Flag(&TMainIni::AutoProgramSync)},
        {{kMain, "UseKartonAr", F::ProtectedBool, "_UseKartonAr"}, Flag(&TMainIni::UseKartonAr)},
        {{kFtpSync, "Server", F::PlainText, {}}, Text(&TMainIni::Server, kMainIniFtpTextCapacity)},
        {{kFtpSync, "User", F::PlainText, {}}, Text(&TMainIni::User, kMainIniFtpTextCapacity)},
        {{kFtpSync, "Password", F::FtpPassword, {}}, Text(&TMainIni::Password, kMainIniFtpTextCapacity)},
        {{kFtpSync, "Port", F::PlainInt, {}}, Number(&TMainIni::Port, 0, 65535)},
        {{kFtpSync, "Passive", F::PlainBool, {}}, Flag(&TMainIni::Passive)},
        {{kFtpSync, "Active", F::PlainBool, {}}, Flag(&TMainIni::Active)},
        {{kFtpSync, "IniFilePath", F::PlainText, {}}, Text(&TMainIni::IniFilePath)},
        {{kFtpSync, "IniFileName", F::PlainText, {}}, Text(&TMainIni::IniFileName)},
        {{kFtpSync, "TLS", F::PlainInt, {}}, Optional(Number(&TMainIni::TLS, 0, 2))},
        {{kFtpSync, "CAFile", F::PlainText, {}}, Optional(Text(&TMainIni::CAFile))},
        {{kFtpSync, "Fingerprint", F::PlainText, {}}, Optional(Text(&TMainIni::Fingerprint))},
    };
    return defs;
}

// A negative capacity means no limit; a capacity of 0 yields an empty string.
QString Capped(const QString& s, int capacity)
{
    return capacity >= 0 ? s.left(capacity) : s;
}

// Optional sign and decimal digits, within 32 bits.
bool ParseDecimal(const QString& s, int* out)
{
    bool ok = false;
    // Leading or trailing whitespace rejects the text rather than being ignored.
    if (s.isEmpty() || s.trimmed() != s) return false;
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        // Only ASCII digits pass, so other Unicode digits that isDigit accepts are refused; a sign
        // is allowed only in the first position.
        if (!(c.isDigit() && c.unicode() < 128) && !(i == 0 && (c == QLatin1Char('-') || c == QLatin1Char('+')))) return false;
    }
    // A lone "-" or "+" passes the loop, but toInt rejects it, as it rejects "2147483648", which
    // does not fit in 32 bits.
    const int v = s.toInt(&ok, 10);
    if (ok) *out = v;
    return ok;
}

void ReadField(const TIniFile& file, TMainIni& ini, const TFieldDef& d)
{
    // Supplies the fallback for each key that is missing from the file.
    static const TMainIni defaults;
    const TMainIniField& f = d.field;
    const TFieldSlot& s = d.slot;
    switch (f.form) {
    case TMainIniForm::ProtectedText:
        ini.*s.text = Capped(DecryptValue(file.ReadString(f.section, f.key), KeySettings), s.capacity);
        break;
    case TMainIniForm::ProtectedBool:
        // Only the first character of the deciphered text decides the flag; the suffix is passed
        // but not checked.
        ini.*s.flag = DecryptBoolValue(file.ReadString(f.section, f.key), KeySettings, f.suffix, defaults.*s.flag);
        break;
    case TMainIniForm::ProtectedInt:
        // A missing key stands for the cipher of the default's digits (CheckKeszlet reads 1);
        // a key that is present but empty reads 0.
        ini.*s.number = DecryptIntValue(file.ReadString(f.section, f.key, EncryptValue(QString::number(defaults.*s.number), KeySettings)),
                                        KeySettings, f.suffix);
        break;
    case TMainIniForm::PlainText:
        ini.*s.text = Capped(file.ReadString(f.section, f.key), s.capacity);
        break;
    case TMainIniForm::PlainInt:
        // No range check here, so for example a hand-edited TermekTipus of 9 is kept.
        ini.*s.number = file.ReadInteger(f.section, f.key, defaults.*s.number);
        break;
    case TMainIniForm::PlainBool:
        ini.*s.flag = file.ReadBool(f.section, f.key, defaults.*s.flag);
        break;
    case TMainIniForm::FtpPassword:
        ini.*s.text = Capped(DecryptValue(file.ReadString(f.section, f.key), KeyFtp), s.capacity);
        break;
    }
}

QString StoredValue(const TMainIni& ini, const TFieldDef& d)
{
    const TMainIniField& f = d.field;
    const TFieldSlot& s = d.slot;
    switch (f.form) {
    // Text is capped before it is ciphered, so an over-long member is stored truncated.
    case TMainIniForm::ProtectedText: return EncryptValue(Capped(ini.*s.text, s.capacity), KeySettings);
    case TMainIniForm::ProtectedBool: return EncryptBoolValue(ini.*s.flag, KeySettings, f.suffix);
    case TMainIniForm::ProtectedInt: return EncryptIntValue(ini.*s.number, KeySettings, f.suffix);
    case TMainIniForm::PlainText: return Capped(ini.*s.text, s.capacity);
    case TMainIniForm::PlainInt: return QString::number(ini.*s.number);
    case TMainIniForm::PlainBool: return ini.*s.flag ? QStringLiteral("1") : QStringLiteral("0");
    case TMainIniForm::FtpPassword: return EncryptValue(Capped(ini.*s.text, s.capacity), KeyFtp);
    }
    // Reached only for a form value outside the enumeration.
    return QString();
}

QString MainIniPath()
{
    return FindFileCI(GetMainIniFileName());
}
}

QString EncryptBoolValue(bool value, const QString& key, const QString& suffix)
{
    // For example, true with the suffix "_UseMinRend" ciphers the text "1_UseMinRend".
    return EncryptValue((value ? QStringLiteral("1") : QStringLiteral("0")) + suffix, key);
}

bool DecryptBoolValue(const QString& stored, const QString& key, const QString& /*suffix*/, bool def)
{
    const QString plain = DecryptValue(stored, key);
    // An empty deciphered text gives the caller's default; any text starting with '1' is true, and
    // anything else is false.
    if (plain.isEmpty()) return def;
    return plain.at(0) == QLatin1Char('1');
}

QString EncryptIntValue(int value, const QString& key, const QString& suffix)
{
    return EncryptValue(QString::number(value) + suffix, key);
}

int DecryptIntValue(const QString& stored, const QString& key, const QString& suffix)
{
    // Returning before deciphering is what makes a present but empty key read 0, while a missing
    // key reads the ciphered default given to ReadString.
    if (stored.isEmpty()) return 0;
    QString plain = DecryptValue(stored, key);
    if (!suffix.isEmpty()) {
        // The first occurrence of the suffix is removed wherever it stands; for example
        // "2_CheckKarton" becomes "2", which reads 2, and text that does not parse reads 0.
        const qsizetype at = plain.indexOf(suffix, 0, Qt::CaseSensitive);
        if (at >= 0) plain.remove(at, suffix.size());
    }
    int v = 0;
    return ParseDecimal(plain, &v) ? v : 0;
}

void ReadMainIniFile(const QString& fileName, TMainIni& ini)
{
    const TIniFile file(fileName);
    for (const TFieldDef& d : Defs()) ReadField(file, ini, d);
}

bool WriteMainIniFile(const QString& fileName, const TMainIni& ini)
{
    TIniFile file;
    file.SetFileName(fileName);
    // The existing file is loaded first, so keys outside the table survive; if loading fails,
    // nothing is written.
    if (!file.Load()) return false;
    static const TMainIni defaults;
    for (const TFieldDef& d : Defs()) {
        const QString value = StoredValue(ini, d);
        // An optional field is left out only while it still stores the default's text and the file
        // has no such key; once the key exists, it is rewritten on every save.
        if (d.slot.optional && value == StoredValue(defaults, d) && !file.ValueExists(d.field.section, d.field.key)) continue;
        file.WriteString(d.field.section, d.field.key, value);
    }
    return file.Save();
}

void ReadMainIni(TMainIni& ini)
{
    ReadMainIniFile(MainIniPath(), ini);
}

bool WriteMainIni(const TMainIni& ini)
{
    return WriteMainIniFile(MainIniPath(), ini);
}

bool MergeIniFile(const QString& source, const QString& target, bool deleteSource)
{
    // Both files must already exist; the target is never created.
    if (!QFileInfo(source).isFile() || !QFileInfo(target).isFile()) return false;
    TIniFile from, to;
    from.SetFileName(source);
    to.SetFileName(target);
    if (!from.Load() || !to.Load()) return false;
    // Walks the lines rather than the lookups, so that a section repeated further down (as when
    // upgrade lines are appended one after another) counts too; a repeated key keeps its first value.
    QSet<QString> done;
    for (const TIniEntry& e : from.Entries()) {
        // The lowercased section and key make the identity case-insensitive, and the newline
        // between them keeps pairs such as "a"/"bc" and "ab"/"c" apart.
        const QString id = e.section.toLower() + QLatin1Char('\n') + e.key.toLower();
        // Entries with an empty key are skipped.
        if (e.key.isEmpty() || done.contains(id)) continue;
        done.insert(id);
        // Values are copied verbatim, with no ciphering, and overwrite the target's value for the
        // same key.
        to.WriteString(e.section, e.key, e.value);
    }
    if (!to.Save()) return false;
    // The source is removed only after the target has been saved, and the result of the removal is
    // not checked.
    if (deleteSource) QFile::remove(source);
    return true;
}

bool ApplyIniUpgrade()
{
    // When the program directory has no upgrade file, MergeIniFile fails and the function returns
    // false without touching the main file.
    const QString source = FindFileCI(ProgramDir() + QStringLiteral("iniupgrade.ini"));
    if (!MergeIniFile(source, MainIniPath(), true)) return false;
    QFile::remove(source);
    return true;
}

const QVector<TMainIniField>& MainIniFields()
{
    // Copied once from the table, so a position here is a valid index for the per-field functions.
    static const QVector<TMainIniField> fields = [] {
        QVector<TMainIniField> out;
        for (const TFieldDef& d : Defs()) out << d.field;
        return out;
    }();
    return fields;
}

int FindMainIniField(const QString& key)
{
    const auto& defs = Defs();
    for (int i = 0; i < defs.size(); ++i)
        if (defs.at(i).field.key.compare(key, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

QString MainIniFieldValue(const TMainIni& ini, int field)
{
    const TFieldSlot& s = Defs().at(field).slot;
    // Returns the member itself, neither capped nor ciphered.
    if (s.text) return ini.*s.text;
    if (s.flag) return ini.*s.flag ? QStringLiteral("1") : QStringLiteral("0");
    return QString::number(ini.*s.number);
}

bool SetMainIniFieldValue(TMainIni& ini, int field, const QString& text, QString* error)
{
    const TFieldDef& d = Defs().at(field);
    const TFieldSlot& s = d.slot;
    QString why;
    if (s.text) {
        // Over-long text is refused here, whereas reading from the file truncates it.
        if (s.capacity >= 0 && text.size() > s.capacity)
            why = QStringLiteral("A(z) %1 legfeljebb %2 karakter lehet.").arg(d.field.key).arg(s.capacity);
        else
            ini.*s.text = text;
    } else if (s.flag) {
        // After trimming and lowercasing, only the words listed are accepted, so "YES" or "2"
        // produce the error.
        const QString t = text.trimmed().toLower();
        if (t == QLatin1String("1") || t == QLatin1String("igen") || t == QLatin1String("true"))
            ini.*s.flag = true;
        else if (t == QLatin1String("0") || t == QLatin1String("nem") || t == QLatin1String("false"))
            ini.*s.flag = false;
        else
            why = QStringLiteral("A(z) %1 értéke 1 vagy 0 (igen vagy nem) lehet.").arg(d.field.key);
    } else {
        int v = 0;
        // For example, CheckKarton set to "3" parses but fails the 0 to 2 range, and " 1 " passes
        // because it is trimmed first.
        if (!ParseDecimal(text.trimmed(), &v))
            why = QStringLiteral("A(z) %1 értéke egész szám kell legyen.").arg(d.field.key);
        else if (v < s.min || v > s.max)
            why = QStringLiteral("A(z) %1 értéke %2 és %3 között lehet.").arg(d.field.key).arg(s.min).arg(s.max);
        else
            ini.*s.number = v;
    }
    // On failure the member keeps its old value, and the message is written only when the caller
    // passed a pointer.
    if (why.isEmpty()) return true;
    if (error) *error = why;
    return false;
}

QString MainIniStoredValue(const TMainIni& ini, int field)
{
    // Gives the field exactly as WriteMainIniFile would store it, ciphered where its form
    // requires.
    return StoredValue(ini, Defs().at(field));
}

bool WriteMainIniField(const QString& fileName, const TMainIni& ini, int field)
{
    const TFieldDef& d = Defs().at(field);
    TIniFile file;
    file.SetFileName(fileName);
    if (!file.Load()) return false;
    // Unlike WriteMainIniFile, the field is written even when it is optional, still at its default
    // and absent from the file.
    file.WriteString(d.field.section, d.field.key, StoredValue(ini, d));
    return file.Save();
}
