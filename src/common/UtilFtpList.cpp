/*
 * Turns the text of an FTP LIST or MLSD answer into entries, and matches names against masks.
 * ParseFtpListing splits the text into lines and hands each to ParseMlsdLine or ParseListLine.
 * ParseListLine tries each row of kLayouts in turn: it cuts the line into that many tokens, checks
 * each with ReadField into one TParsed, takes the rest of the line as the name and lets
 * BuildDateTime make the local date-time. MatchesMask walks the name and mask together with
 * MatchToken and MatchSet, comparing case-folded letters. DecodeFtpName chooses between UTF-8 and
 * code page 1250 for every name read.
 */
#include "UtilFtpList.h"

#include "CodePage.h"

#include <QTimeZone>
#include <functional>

namespace {

struct TToken {
    QByteArray text;
    // Lets ParseListLine find where the name begins in the original line, so spaces inside a name
    // survive.
    qsizetype end = 0;  // one past the token's last byte in the line
};

// Splits on spaces and tabs but stops after maxTokens tokens, leaving the rest of the line
// unsplit; "a  b c" with maxTokens 2 gives "a" (end 1) and "b" (end 4).
QVector<TToken> Tokenize(const QByteArray& line, int maxTokens)
{
    QVector<TToken> out;
    qsizetype i = 0;
    const qsizetype n = line.size();
    while (i < n && out.size() < maxTokens) {
        while (i < n && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i >= n) break;
        qsizetype start = i;
        while (i < n && line[i] != ' ' && line[i] != '\t') ++i;
        out.append({line.mid(start, i - start), i});
    }
    return out;
}

bool AllDigits(const QByteArray& s)
{
    // An empty token is never a number, so a missing field cannot pass as a digit field.
    if (s.isEmpty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// What a layout collects while it reads a line's fields.
struct TParsed {
    TFtpEntryKind kind = TFtpEntryKind::File;
    bool kindSet = false;
    // -1 until a size field is read.
    qint64 size = -1;
    // year stays -1 until a year field is read; month and day stay 0, which BuildDateTime's QDate
    // rejects if no date field set them.
    int year = -1, month = 0, day = 0, hour = 0, minute = 0;
    // Set when the listing gave a clock time instead of a year; BuildDateTime then picks the year
    // from now.
    bool yearFromClock = false;
};

enum class TField { Perm, Num, Any, Size, Month, Day, TimeOrYear, DosDate, DosTime, DosSize };

bool ReadSize(const QByteArray& t, TParsed& p)
{
    // At most 18 digits, so toLongLong cannot overflow qint64.
    if (!AllDigits(t) || t.size() > 18) return false;
    p.size = t.toLongLong();
    return true;
}

bool ReadField(TField f, const QByteArray& t, TParsed& p)
{
    switch (f) {
    case TField::Perm: {
        // Ten characters of type and permissions, plus an optional eleventh marker, '+', '@' or
        // '.'.
        if (t.size() < 10 || t.size() > 11) return false;
        const char k = t[0];
        if (!QByteArray("-dlbcpsD").contains(k)) return false;
        for (int i = 1; i < 10; ++i)
            if (!QByteArray("-rwxsStTlL").contains(t[i])) return false;
        if (t.size() == 11 && !QByteArray("+@.").contains(t[10])) return false;
        // 'd' and 'D' are folders, 'l' is a link, every other accepted type letter is a file until
        // the next line narrows it.
        p.kind = k == 'd' || k == 'D' ? TFtpEntryKind::Folder : k == 'l' ? TFtpEntryKind::Link : TFtpEntryKind::File;
        // Devices, pipes and sockets are not files to fetch.
        if (k == 'b' || k == 'c' || k == 'p' || k == 's') p.kind = TFtpEntryKind::Link;
        p.kindSet = true;
        return true;
    }
    case TField::Num: return AllDigits(t);
    case TField::Any: return !t.isEmpty();
    case TField::Size: return ReadSize(t, p);
    case TField::Month: {
        static const char* names[] = {"jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
        const QByteArray low = t.toLower();
        for (int i = 0; i < 12; ++i)
            if (low == names[i]) { p.month = i + 1; return true; }
        return false;
    }
    case TField::Day: {
        if (!AllDigits(t) || t.size() > 2) return false;
        p.day = t.toInt();
        return p.day >= 1 && p.day <= 31;
    }
    case TField::TimeOrYear: {
        // A four-digit token is a year; anything else must be a clock time, whose year is found
        // later.
        if (t.size() == 4 && AllDigits(t)) {
            p.year = t.toInt();
            return true;
        }
        const int colon = t.indexOf(':');
        // Colon at index 1 or 2 with exactly two digits after it: "9:05" and "12:05" pass, "12:5"
        // and "123:05" fail.
        if (colon < 1 || colon > 2 || t.size() != colon + 3) return false;
        const QByteArray h = t.left(colon), m = t.mid(colon + 1);
        if (!AllDigits(h) || !AllDigits(m)) return false;
        p.hour = h.toInt();
        p.minute = m.toInt();
        p.yearFromClock = true;
        return p.hour < 24 && p.minute < 60;
    }
    case TField::DosDate: {
        // Month-day-year split on '-' or '/'. The month is not range-checked here; BuildDateTime's
        // QDate rejects "13-01-24".
        const QList<QByteArray> parts = t.split(t.contains('-') ? '-' : '/');
        if (parts.size() != 3) return false;
        for (const QByteArray& x : parts)
            if (!AllDigits(x)) return false;
        if (parts[0].size() > 2 || parts[1].size() > 2) return false;
        p.month = parts[0].toInt();
        p.day = parts[1].toInt();
        if (parts[2].size() == 2) {
            const int y = parts[2].toInt();
            // Two-digit years below 70 fall in the 2000s: "24" -> 2024, "99" -> 1999.
            p.year = y < 70 ? 2000 + y : 1900 + y;
        } else if (parts[2].size() == 4) {
            p.year = parts[2].toInt();
        } else {
            return false;
        }
        return true;
    }
    case TField::DosTime: {
        QByteArray s = t.toUpper();
        int ampm = 0;
        if (s.endsWith("AM")) ampm = 1;
        else if (s.endsWith("PM")) ampm = 2;
        if (ampm) s.chop(2);
        const int colon = s.indexOf(':');
        if (colon < 1 || colon > 2 || s.size() != colon + 3) return false;
        const QByteArray h = s.left(colon), m = s.mid(colon + 1);
        if (!AllDigits(h) || !AllDigits(m)) return false;
        int hour = h.toInt();
        p.minute = m.toInt();
        if (p.minute > 59) return false;
        if (ampm) {
            if (hour < 1 || hour > 12) return false;
            // 12 AM becomes 0 and 12 PM stays 12 (0 + 12); 1 PM becomes 13.
            if (hour == 12) hour = 0;
            if (ampm == 2) hour += 12;
        } else if (hour > 23) {
            return false;
        }
        p.hour = hour;
        return true;
    }
    case TField::DosSize:
        // "<DIR>" stands in the size column for folders, which get size 0.
        if (t.toUpper() == "<DIR>") {
            p.kind = TFtpEntryKind::Folder;
            p.kindSet = true;
            p.size = 0;
            return true;
        }
        return ReadSize(t, p);
    }
    return false;
}

struct TLayout {
    const char* name;
    std::initializer_list<TField> fields;  // followed by the name, the rest of the line
};

// The line layouts, tried in this order; the first that reads every field wins.
const TLayout kLayouts[] = {
    {"unix", {TField::Perm, TField::Num, TField::Any, TField::Any, TField::Size, TField::Month, TField::Day, TField::TimeOrYear}},
    {"unix-nogroup", {TField::Perm, TField::Num, TField::Any, TField::Size, TField::Month, TField::Day, TField::TimeOrYear}},
    {"unix-nolinks", {TField::Perm, TField::Any, TField::Any, TField::Size, TField::Month, TField::Day, TField::TimeOrYear}},
    {"dos", {TField::DosDate, TField::DosTime, TField::DosSize}},
};

// A listed wall-clock time as a local date-time. A time inside the local spring-forward gap
// ("Mar 29 02:30" from a server that lists in UTC, read in Budapest) exists nowhere on the local
// clock; it is taken as the first valid time after the gap, so the file stays readable.
QDateTime LocalDateTime(const QDate& date, const QTime& time)
{
    QDateTime dt(date, time);
    if (dt.isValid()) return dt;
    QDate d = date;
    int minute = time.hour() * 60 + time.minute();
    // Steps one minute at a time for up to two days; answers an invalid date-time if no valid
    // minute is found.
    for (int step = 0; step < 2 * 24 * 60; ++step) {  // no zone skips more than a day
        if (++minute == 24 * 60) {
            minute = 0;
            d = d.addDays(1);
        }
        dt = QDateTime(d, QTime(minute / 60, minute % 60));
        if (dt.isValid()) return dt;
    }
    return QDateTime();
}

bool BuildDateTime(TParsed& p, const QDateTime& now, QDateTime* out)
{
    int year = p.year;
    if (p.yearFromClock) {
        // A year-less date takes the current year unless that puts it more than a day after today:
        // with now 2024-01-03, "Dec 30" becomes 2023-12-30.
        year = now.date().year();
        QDate d(year, p.month, p.day);
        // A date invalid in the current year (Feb 29 in a non-leap year) is not moved back and is
        // rejected below.
        if (d.isValid() && d > now.date().addDays(1)) year -= 1;
    }
    const QDate d(year, p.month, p.day);
    // Also rejects dates such as Apr 31 or a DOS month 13 that ReadField let through.
    if (!d.isValid()) return false;
    *out = LocalDateTime(d, QTime(p.hour, p.minute));
    return out->isValid();
}

} // namespace

bool ParseListLine(const QByteArray& rawLine, const QDateTime& now, TFtpListEntry* entry, bool* skip)
{
    *skip = false;
    QByteArray line = rawLine;
    while (line.endsWith('\r') || line.endsWith('\n')) line.chop(1);
    if (line.trimmed().isEmpty()) { *skip = true; return false; }
    {
        const QVector<TToken> head = Tokenize(line, 3);
        // Exactly two tokens, so "total 12" is skipped but a file line starting with "total" is
        // not.
        if (head.size() == 2 && head[0].text.toLower() == "total" && AllDigits(head[1].text)) { *skip = true; return false; }
    }
    for (const TLayout& layout : kLayouts) {
        const int count = int(layout.fields.size());
        const QVector<TToken> tokens = Tokenize(line, count);
        // Fewer tokens than fields means this layout cannot fit the line.
        if (tokens.size() < count) continue;
        TParsed p;
        bool ok = true;
        int i = 0;
        for (TField f : layout.fields) {
            if (!ReadField(f, tokens[i].text, p)) { ok = false; break; }
            ++i;
        }
        if (!ok) continue;
        // The name starts one byte after the last field; a second space before the name stays part
        // of a file's name.
        const qsizetype nameStart = tokens[count - 1].end + 1;
        // A line that ends right after the fields has no name; the next layout is tried.
        if (nameStart > line.size()) continue;
        QByteArray name = line.mid(nameStart);
        // Only folder names are trimmed; file names keep their bytes so RawName can address them
        // again.
        if (p.kind == TFtpEntryKind::Folder) name = name.trimmed();
        if (p.kind == TFtpEntryKind::Link) {
            // A link line reads "name -> target"; only the name is kept.
            const qsizetype arrow = name.indexOf(" -> ");
            if (arrow >= 0) name = name.left(arrow);
        }
        if (name.isEmpty()) continue;
        QDateTime dt;
        // A field set that reads but makes no valid date-time passes the line to the next layout.
        if (!BuildDateTime(p, now, &dt)) continue;
        // Checked only after a layout has read the line, so a malformed "." line is still counted
        // as unreadable.
        if (name == "." || name == "..") { *skip = true; return false; }
        entry->RawName = name;
        entry->Name = DecodeFtpName(name);
        entry->Kind = p.kind;
        entry->Size = p.size < 0 ? 0 : p.size;
        entry->DateTime = dt;
        return true;
    }
    // No layout fitted; skip stays false, so the caller counts the line.
    return false;
}

bool ParseMlsdLine(const QByteArray& rawLine, TFtpListEntry* entry, bool* skip)
{
    *skip = false;
    QByteArray line = rawLine;
    while (line.endsWith('\r') || line.endsWith('\n')) line.chop(1);
    if (line.trimmed().isEmpty()) { *skip = true; return false; }
    // Facts run up to the first space and the name is everything after it: "type=file;size=12; a
    // b.txt" has the name "a b.txt".
    const qsizetype space = line.indexOf(' ');
    if (space < 0) return false;
    const QByteArray facts = line.left(space);
    const QByteArray name = line.mid(space + 1);
    if (name.isEmpty()) return false;
    QByteArray type;
    qint64 size = -1;
    QDateTime dt;
    bool badFact = false;
    for (const QByteArray& fact : facts.split(';')) {
        if (fact.isEmpty()) continue;
        const qsizetype eq = fact.indexOf('=');
        // A fact with no key marks the line bad but the other facts are still read.
        if (eq <= 0) { badFact = true; continue; }
        const QByteArray key = fact.left(eq).toLower();
        const QByteArray value = fact.mid(eq + 1);
        if (key == "type") {
            type = value.toLower();
        } else if (key == "size") {
            if (!AllDigits(value) || value.size() > 18) badFact = true;
            else size = value.toLongLong();
        } else if (key == "modify") {
            // Fourteen digits YYYYMMDDHHMMSS; a fraction after them is ignored.
            const QByteArray whole = value.left(14);
            if (whole.size() != 14 || !AllDigits(whole)) { badFact = true; continue; }
            const QDate d(whole.left(4).toInt(), whole.mid(4, 2).toInt(), whole.mid(6, 2).toInt());
            const QTime t(whole.mid(8, 2).toInt(), whole.mid(10, 2).toInt(), whole.mid(12, 2).toInt());
            if (!d.isValid() || !t.isValid()) { badFact = true; continue; }
            dt = QDateTime(d, t, QTimeZone::utc()).toLocalTime();
        }
    }
    // Checked before badFact, so a cdir or pdir line is skipped even when its other facts are
    // malformed.
    if (type == "cdir" || type == "pdir") { *skip = true; return false; }
    if (badFact || type.isEmpty()) return false;
    if (name == "." || name == "..") { *skip = true; return false; }
    if (type == "file") {
        // A file without a size fact is unreadable; folders and links may lack it and get 0.
        if (size < 0) return false;
        entry->Kind = TFtpEntryKind::File;
    } else if (type == "dir") {
        entry->Kind = TFtpEntryKind::Folder;
    } else {
        entry->Kind = TFtpEntryKind::Link;  // OS.unix=symlink and the like: never fetched
    }
    entry->RawName = name;
    entry->Name = DecodeFtpName(name);
    entry->Size = size < 0 ? 0 : size;
    entry->DateTime = dt;
    return true;
}

TFtpListing ParseFtpListing(const QByteArray& text, bool mlsd, const QDateTime& now)
{
    TFtpListing out;
    // A trailing newline leaves an empty last piece, which the parsers skip as blank; '\r' is
    // stripped by them.
    for (const QByteArray& line : text.split('\n')) {
        TFtpListEntry e;
        bool skip = false;
        const bool ok = mlsd ? ParseMlsdLine(line, &e, &skip) : ParseListLine(line, now, &e, &skip);
        if (ok) out.Entries.append(e);
        else if (!skip) ++out.UnreadableLines;
    }
    return out;
}

namespace {
// Case folding, not lower case: "µ" and "Μ" fold to the same letter, as do "ſ" and "S".
QChar Fold(QChar c) { return c.toCaseFolded(); }

// Reads a bracketed set at mask[i] ('['); answers the index after ']' or -1 when unclosed.
qsizetype MatchSet(const QString& mask, qsizetype i, QChar c, bool* matched)
{
    qsizetype j = i + 1;
    bool negate = false;
    // A '!' right after '[' negates the set.
    if (j < mask.size() && mask[j] == QLatin1Char('!')) { negate = true; ++j; }
    bool hit = false;
    bool first = true;
    // A ']' first in the set is a member, not its end: "[]a]" matches ']' or 'a'.
    while (j < mask.size() && (mask[j] != QLatin1Char(']') || first)) {
        first = false;
        QChar lo = Fold(mask[j]);
        QChar hi = lo;
        // "x-y" is a range only when the character after '-' is not ']'; in "[a-]" the '-' is a
        // member.
        if (j + 2 < mask.size() && mask[j + 1] == QLatin1Char('-') && mask[j + 2] != QLatin1Char(']')) {
            hi = Fold(mask[j + 2]);
            j += 2;
        }
        const QChar fc = Fold(c);
        if (fc >= lo && fc <= hi) hit = true;
        ++j;
    }
    // Unclosed; MatchToken then compares the '[' as a plain letter.
    if (j >= mask.size()) return -1;
    *matched = hit != negate;
    return j + 1;
}

// One mask token at m against the letter c: the index after the token, or -1 when c does not
// match it. Every token but "*" stands for exactly one letter.
qsizetype MatchToken(const QString& mask, qsizetype m, QChar c)
{
    const QChar mc = mask[m];
    if (mc == QLatin1Char('?')) return m + 1;
    if (mc == QLatin1Char('[')) {
        bool matched = false;
        const qsizetype next = MatchSet(mask, m, c, &matched);
        // With next -1 the set is unclosed and falls through to the literal compare below.
        if (next >= 0) return matched ? next : -1;
    }
    return Fold(mc) == Fold(c) ? m + 1 : -1;
}
} // namespace

bool MatchesMask(const QString& name, const QString& mask)
{
    // Greedy, going back only to the last "*" on a mismatch: as every other token takes one
    // letter, this finds a match whenever there is one, in time proportional to
    // name length x mask length (a mask with many stars never hangs the listing).
    qsizetype n = 0, m = 0, starMask = -1, starName = 0;
    while (n < name.size()) {
        if (m < mask.size() && mask[m] == QLatin1Char('*')) {
            // Remembers where the mask resumes after this star and where in the name the star's
            // run began.
            starMask = ++m;
            starName = n;
            continue;
        }
        const qsizetype next = m < mask.size() ? MatchToken(mask, m, name[n]) : -1;
        if (next >= 0) {
            m = next;
            ++n;
            continue;
        }
        if (starMask < 0) return false;
        // Retries with the star swallowing one more letter: "a*b" against "axb" fails 'x' against
        // 'b', then matches 'b' at the next name letter.
        m = starMask;
        n = ++starName;
    }
    while (m < mask.size() && mask[m] == QLatin1Char('*')) ++m;
    return m == mask.size();
}

bool IsSafeFileName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
    for (QChar c : name) {
        const char16_t u = c.unicode();
        // Rejects C0 controls, DEL and the C1 range 0x80 to 0x9F besides both separators.
        if (u == '/' || u == '\\' || u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0)) return false;
    }
    return true;
}

QString DecodeFtpName(const QByteArray& raw)
{
    const QString utf = QString::fromUtf8(raw);
    // Bytes that are not valid UTF-8 decode with replacement characters and so fail the round
    // trip, falling back to 1250; plain ASCII passes unchanged.
    if (utf.toUtf8() == raw) return utf;
    return DecodeCodePage(raw, 1250);
}
