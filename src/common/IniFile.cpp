/*
 * Keeps an INI file in memory as a list of text lines, so reads and writes find sections and keys
 * by scanning those lines, and a save writes them back with comments, blank lines and order
 * preserved. Load decodes the bytes (honouring a byte order mark, then UTF-8 without one, else
 * code page 1250) and splits them into FLines. FindSection gives the line range of a section and
 * FindKey gives a key's line within that range; the read, write and delete methods use these two
 * helpers. Section and key names match without regard to case. Save encodes each line in code page
 * 1250, ends it with CRLF and writes the whole file through QSaveFile.
 */
#include "IniFile.h"

#include "SaveFile.h"
#include "CodePage.h"
#include "FileLookup.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <algorithm>
#include <cstdint>
#include <utility>

namespace {
const int kIniCodePage = 1250;

bool IsSectionLine(const QString& trimmed, QString* name)
{
    if (!trimmed.startsWith(QLatin1Char('['))) return false;
    const int close = trimmed.indexOf(QLatin1Char(']'));
    // Without a "]" the rest of the line becomes the name; "[ Main ]x" gives mid(1, close - 1) = "
    // Main ", trimmed to "Main".
    if (name) *name = (close < 0 ? trimmed.mid(1) : trimmed.mid(1, close - 1)).trimmed();
    return true;
}

QString Unquote(const QString& v)
{
    if (v.size() >= 2) {
        const QChar f = v.front();
        // Only a matching pair of quotes is stripped: "'abc'" gives abc, while a value that opens
        // with " and closes with ' stays as it is.
        if ((f == QLatin1Char('"') || f == QLatin1Char('\'')) && v.back() == f) return v.mid(1, v.size() - 2);
    }
    return v;
}

// A written name or value stays on its one line.
QString OneLine(const QString& s)
{
    if (!s.contains(QLatin1Char('\r')) && !s.contains(QLatin1Char('\n'))) return s;
    QString t = s;
    // CRLF is replaced first, so it becomes one space rather than two.
    t.replace(QLatin1String("\r\n"), QLatin1String(" "));
    t.replace(QLatin1Char('\r'), QLatin1Char(' '));
    t.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return t;
}

}  // namespace

bool IsUtf8WithHighBytes(const QByteArray& bytes, QString* text)
{
    // Pure ASCII answers false, because it reads the same in code page 1250 and the caller can
    // fall back to that.
    if (std::none_of(bytes.cbegin(), bytes.cend(), [](char c) { return uchar(c) >= 0x80; })) return false;
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString decoded = utf8.decode(bytes);
    // The decoder is stateless and runs once over all the bytes, so hasError tells whether every
    // sequence was valid UTF-8; a lone code page 1250 accent byte fails.
    if (utf8.hasError()) return false;
    if (text) *text = std::move(decoded);
    return true;
}

namespace {

QString DecodeFile(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE")) return QStringDecoder(QStringConverter::Utf16LE).decode(bytes.mid(2));
    if (bytes.startsWith("\xFE\xFF")) return QStringDecoder(QStringConverter::Utf16BE).decode(bytes.mid(2));
    // An editor that writes UTF-8 without a byte order mark (saved in code page 1250 like every
    // other file).
    QString utf8;
    if (IsUtf8WithHighBytes(bytes, &utf8)) return utf8;
    return DecodeCodePage(bytes, kIniCodePage);
}

bool ParseInteger(const QString& s, int* out)
{
    if (s.isEmpty()) return false;
    int pos = 0;
    bool negative = false;
    if (s.at(0) == QLatin1Char('-') || s.at(0) == QLatin1Char('+')) {
        negative = s.at(0) == QLatin1Char('-');
        pos = 1;
    }
    bool hex = false;
    // "$" or "0x" marks hexadecimal, and it may follow a sign: "-$10" parses 16 and negates it.
    if (s.mid(pos, 1) == QLatin1String("$")) {
        hex = true;
        pos += 1;
    } else if (s.mid(pos, 2).compare(QLatin1String("0x"), Qt::CaseInsensitive) == 0) {
        hex = true;
        pos += 2;
    }
    const QString digits = s.mid(pos);
    if (digits.isEmpty()) return false;
    qint64 v = 0;
    for (QChar c : digits) {
        int d = -1;
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) d = c.unicode() - '0';
        else if (hex && c >= QLatin1Char('a') && c <= QLatin1Char('f')) d = c.unicode() - 'a' + 10;
        else if (hex && c >= QLatin1Char('A') && c <= QLatin1Char('F')) d = c.unicode() - 'A' + 10;
        if (d < 0) return false;
        v = v * (hex ? 16 : 10) + d;
        // Accumulation stops above 32 bits, which keeps the qint64 from overflowing on long
        // inputs.
        if (v > qint64(UINT32_MAX)) return false;
    }
    if (hex) {
        // 32 bits of hexadecimal are the integer's bit pattern.
        const qint32 bits = static_cast<qint32>(static_cast<quint32>(v));
        *out = static_cast<qint32>(negative ? -qint64(bits) : qint64(bits));
        return true;
    }
    if (negative) v = -v;
    // A decimal value must fit in an int: "2147483648" is refused, while "-2147483648" is
    // accepted.
    if (v < INT32_MIN || v > INT32_MAX) return false;
    *out = static_cast<int>(v);
    return true;
}
}

bool SplitIniLine(const QString& line, QString* name, QString* value)
{
    const QString t = line.trimmed();
    // Comment and section lines are never key lines, and neither is a line without "=".
    if (t.isEmpty() || t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('['))) return false;
    // The split is at the first "=", so a value may itself contain "=".
    const int eq = t.indexOf(QLatin1Char('='));
    if (eq < 0) return false;
    if (name) *name = t.left(eq).trimmed();
    if (value) *value = t.mid(eq + 1).trimmed();
    return true;
}

TIniFile::TIniFile(const QString& fileName) : FFileName(fileName)
{
    // The constructor ignores Load's result; the outcome is kept in FError.
    Load();
}

void TIniFile::SetText(const QString& text)
{
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    FLines = t.split(QLatin1Char('\n'));
    // A text ending in a newline leaves an empty last element, and dropping it keeps each save
    // from adding one more blank line.
    if (!FLines.isEmpty() && FLines.back().isEmpty()) FLines.removeLast();
}

bool TIniFile::Load()
{
    FLines.clear();
    FError.clear();
    const QFileInfo info(FFileName);
    // A missing file is not an error: the file starts empty and Save creates it.
    if (!info.exists()) return true;
    if (info.isDir()) {
        FError = QStringLiteral("a fájl helyén egy mappa van");
        return false;
    }
    if (info.size() > kMaxIniFileSize) {
        FError = QStringLiteral("a fájl túl nagy (%1 bájt, legfeljebb %2 lehet)").arg(info.size()).arg(kMaxIniFileSize);
        return false;
    }
    QFile f(FFileName);
    if (!f.open(QIODevice::ReadOnly)) {
        FError = info.isReadable() ? QStringLiteral("a fájl nem nyitható meg olvasásra")
                                   : QStringLiteral("nincs jog a fájl olvasásához");
        return false;
    }
    // One byte beyond the limit is requested, so a file that grew after the size check is still
    // caught.
    const QByteArray bytes = f.read(kMaxIniFileSize + 1);
    if (f.error() != QFileDevice::NoError || bytes.size() > kMaxIniFileSize) {
        FError = bytes.size() > kMaxIniFileSize ? QStringLiteral("a fájl túl nagy (legfeljebb %1 bájt lehet)").arg(kMaxIniFileSize)
                                                : QStringLiteral("a fájl olvasása megszakadt");
        return false;
    }
    SetText(DecodeFile(bytes));
    return true;
}

bool TIniFile::Write(QIODevice& device) const
{
    QByteArray data;
    for (const QString& l : FLines) {
        data += EncodeCodePage(l, kIniCodePage);
        data += "\r\n";
    }
    return device.write(data) == data.size();
}

bool TIniFile::Save() const
{
    RemoveSaveLeftovers(FFileName);  // of an earlier save that was cut short
    QSaveFile f(FFileName);
    if (!f.open(QIODevice::WriteOnly)) return false;
    if (!Write(f)) {
        // Cancelling discards the partial temporary and leaves the existing file untouched.
        f.cancelWriting();
        return false;
    }
    return CommitSaveFile(f);
}

TIniFile::Range TIniFile::FindSection(const QString& section) const
{
    Range r;
    // The first header with a matching name wins, and the range ends at the next header of any
    // name; a repeated section with the same name lies outside this range.
    for (int i = 0; i < FLines.size(); ++i) {
        QString name;
        if (!IsSectionLine(FLines.at(i).trimmed(), &name)) continue;
        if (r.header >= 0) {
            r.end = i;
            return r;
        }
        if (name.compare(section, Qt::CaseInsensitive) == 0) r.header = i;
    }
    // The last section of the file runs to the end of the file.
    if (r.header >= 0) r.end = FLines.size();
    return r;
}

int TIniFile::FindKey(const Range& r, const QString& key) const
{
    if (r.header < 0) return -1;
    for (int i = r.header + 1; i < r.end; ++i) {
        QString name;
        if (SplitIniLine(FLines.at(i), &name, nullptr) && name.compare(key, Qt::CaseInsensitive) == 0) return i;
    }
    return -1;
}

QString TIniFile::ReadRawString(const QString& section, const QString& key, const QString& def) const
{
    const int i = FindKey(FindSection(section), key);
    if (i < 0) return def;
    QString value;
    // Unlike ReadString, the raw value keeps any surrounding quotes.
    SplitIniLine(FLines.at(i), nullptr, &value);
    return value;
}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& def) const
{
    const int i = FindKey(FindSection(section), key);
    if (i < 0) return def;
    QString value;
    SplitIniLine(FLines.at(i), nullptr, &value);
    return Unquote(value);
}

int TIniFile::ReadInteger(const QString& section, const QString& key, int def) const
{
    int v = 0;
    // An empty or non-numeric value gives def: "abc" gives def, while "$1F" gives 31.
    return ParseInteger(ReadString(section, key, QString()), &v) ? v : def;
}

bool TIniFile::ReadBool(const QString& section, const QString& key, bool def) const
{
    // Any non-zero integer reads as true; a text such as "yes" is not an integer and gives def.
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

bool TIniFile::SectionExists(const QString& section) const
{
    return FindSection(section).header >= 0;
}

bool TIniFile::ValueExists(const QString& section, const QString& key) const
{
    return FindKey(FindSection(section), key) >= 0;
}

QStringList TIniFile::Sections() const
{
    QStringList out;
    for (const QString& l : FLines) {
        QString name;
        // A repeated section is listed once, under the spelling of its first header.
        if (IsSectionLine(l.trimmed(), &name) && !out.contains(name, Qt::CaseInsensitive)) out << name;
    }
    return out;
}

QStringList TIniFile::Keys(const QString& section) const
{
    QStringList out;
    const Range r = FindSection(section);
    if (r.header < 0) return out;
    for (int i = r.header + 1; i < r.end; ++i) {
        QString name;
        if (SplitIniLine(FLines.at(i), &name, nullptr) && !out.contains(name, Qt::CaseInsensitive)) out << name;
    }
    return out;
}

QVector<TIniEntry> TIniFile::Entries() const
{
    QVector<TIniEntry> out;
    QString section;
    bool inSection = false;
    for (const QString& l : FLines) {
        QString name, value;
        if (IsSectionLine(l.trimmed(), &name)) {
            section = name;
            inSection = true;
        } else if (inSection && SplitIniLine(l, &name, &value)) {
            // Keys that come before the first section header are skipped; repeated sections each
            // report their own keys.
            out.push_back({section, name, value});
        }
    }
    return out;
}

void TIniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    // Newlines are turned into spaces, so no name or value can spill onto extra lines of the file.
    const QString sec = OneLine(section);
    const QString k = OneLine(key);
    const QString v = OneLine(value);
    Range r = FindSection(sec);
    if (r.header < 0) {
        // A blank line separates the new section from the text in front of it.
        if (!FLines.isEmpty() && !FLines.back().trimmed().isEmpty()) FLines << QString();
        FLines << QLatin1Char('[') + sec + QLatin1Char(']');
        FLines << k + QLatin1Char('=') + v;
        return;
    }
    const int i = FindKey(r, k);
    if (i >= 0) {
        QString name;
        SplitIniLine(FLines.at(i), &name, nullptr);
        // The key keeps its existing spelling and only the value changes; the rest of the old line
        // is replaced as a whole.
        FLines[i] = name + QLatin1Char('=') + v;
        return;
    }
    // After the section's last key, so that blank lines and the comments in front of the next
    // section stay where they were; a section without keys gets it after its last non-blank line.
    int at = -1;
    for (int j = r.header + 1; j < r.end; ++j)
        if (SplitIniLine(FLines.at(j), nullptr, nullptr)) at = j + 1;
    if (at < 0) {
        at = r.end;
        while (at - 1 > r.header && FLines.at(at - 1).trimmed().isEmpty()) --at;
    }
    FLines.insert(at, k + QLatin1Char('=') + v);
}

void TIniFile::WriteInteger(const QString& section, const QString& key, int value)
{
    WriteString(section, key, QString::number(value));
}

void TIniFile::WriteBool(const QString& section, const QString& key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TIniFile::DeleteKey(const QString& section, const QString& key)
{
    const int i = FindKey(FindSection(section), key);
    // Only the first occurrence of the key in the first matching section is removed.
    if (i >= 0) FLines.removeAt(i);
}

void TIniFile::EraseSection(const QString& section)
{
    // FindSection finds only the first section with this name, so the loop repeats until every
    // section of that name is erased.
    for (;;) {
        const Range r = FindSection(section);
        if (r.header < 0) return;
        FLines.erase(FLines.begin() + r.header, FLines.begin() + r.end);
    }
}
