#include "TextOrder.h"

#include <QCollator>
#include <QHash>
#include <QLocale>
#include <QString>
#include <QThreadPool>
#include <QtEndian>

#include <unicode/ucol.h>
#include <unicode/ucoleitr.h>
#include <unicode/uset.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace {
const QCollator& Collator()
{
    static const QCollator collator = [] {
        QCollator c(QLocale(QLocale::Hungarian, QLocale::Hungary));
        c.setCaseSensitivity(Qt::CaseInsensitive);
        c.setNumericMode(false);
        c.setIgnorePunctuation(false);
        return c;
    }();
    return collator;
}

// ---- Sort keys of our own ------------------------------------------------------------------
//
// The collator above compares two texts by their collation elements (ICU): first the sequence
// of primary weights (the letters), then the sequence of secondary weights (the accents); case
// is not looked at. THuKeys writes a byte string per text whose plain byte order is that
// comparison, so a column is ordered by comparing bytes.
//
// Building a key through ICU costs about half a microsecond per text; a product column of
// 100,000 different names would take longer than the whole sort may. So the collation elements
// of every UTF-16 unit below U+0180 (Latin-1 and Latin Extended-A: everything a Hungarian
// product list holds) and of every contraction made of such units ("cs", "dzs", "ggy", ...) are
// asked from ICU once, and a text made of those units only is turned into a key by table
// look-ups: the longest contraction that starts at a position wins, as in ICU. Any other text
// (Cyrillic, combining accents, ...) gets its collation elements from ICU's own iterator. Both
// write the weights in the same code, so the keys of both kinds compare with each other.
//
// Key layout: an empty text is the single byte 0 (the collator puts it before every other text,
// even one of ignorable characters only). Any other text: byte 1, the primary codes, a level
// separator (a code unit of zero bytes), the secondary codes. A weight found in the table is one
// code unit (2j+2 for the j-th weight of the table, in weight order); any other weight is the
// unit of the gap it falls in (2j+1) followed by the weight itself, big-endian. Code units are
// one byte while the table has at most 126 weights of a level, else two.
// Keys one after the other in one buffer; Room hands out space at the end without clearing it.
struct TKeyBytes {
    std::vector<quint8> Bytes;  // Bytes[0 .. Used) are written
    size_t Used = 0;
    quint8* Room(size_t n)
    {
        if (Used + n > Bytes.size()) Bytes.resize(std::max(Bytes.size() * 2, Used + n + 4096));
        return Bytes.data() + Used;
    }
    void Append(const quint8* data, size_t n)
    {
        if (n) std::memcpy(Room(n), data, n);
        Used += n;
    }
};

class THuKeys {
public:
    static const THuKeys* Instance()
    {
        static const std::unique_ptr<THuKeys> keys = Build();
        return keys.get();
    }
    ~THuKeys()
    {
        if (FCollator) ucol_close(FCollator);
    }

    // Appends the key of the text to out; sec is scratch room.
    void AppendKey(QStringView text, TKeyBytes& out, std::vector<quint8>& sec) const
    {
        if (text.isEmpty()) {
            const quint8 empty = 0;
            out.Append(&empty, 1);
            return;
        }
        const char16_t* p = text.utf16();
        const qsizetype n = text.size();
        for (qsizetype i = 0; i < n; ++i)
            if (p[i] >= kUnits) {
                AppendKeyByIcu(text, out, sec);
                return;
            }
        // Room for the longest key the table can give: no unit or contraction writes more
        // than FMaxPLen / FMaxSLen bytes per unit it takes.
        quint8* const begin = out.Room(1 + size_t(n) * FMaxPLen + size_t(FPrimaryUnit) + size_t(n) * FMaxSLen + 4);
        if (sec.size() < size_t(n) * FMaxSLen + 4) sec.resize(size_t(n) * FMaxSLen + 4);
        quint8* o = begin;
        quint8* so = sec.data();
        const quint8* bytes = FCodeBytes.data();
        *o++ = 1;
        for (qsizetype i = 0; i < n;) {
            const TUnit& unit = FUnits[p[i]];
            const TCodes* codes = &unit.Codes;
            qsizetype used = 1;
            const bool mayContract = unit.ContractionCount && i + 1 < n && (unit.Seconds[p[i + 1] / 64] >> (p[i + 1] % 64)) & 1;
            for (quint16 k = 0; mayContract && k < unit.ContractionCount; ++k) {
                const TContraction& c = FContractions[unit.FirstContraction + k];
                const qsizetype len = qsizetype(c.Text.size());
                if (len <= n - i && c.Text[1] == p[i + 1] && std::equal(c.Text.begin() + 2, c.Text.end(), p + i + 2)) {
                    codes = &c.Codes;
                    used = len;
                    break;
                }
            }
            if (codes->PLen <= 4) std::memcpy(o, codes->PShort, 4);  // the room has 4 bytes to spare
            else std::memcpy(o, bytes + codes->P, codes->PLen);
            o += codes->PLen;
            if (codes->SLen <= 4) std::memcpy(so, codes->SShort, 4);
            else std::memcpy(so, bytes + codes->S, codes->SLen);
            so += codes->SLen;
            i += used;
        }
        for (int b = 0; b < FPrimaryUnit; ++b) *o++ = 0;
        const size_t secLen = size_t(so - sec.data());
        std::memcpy(o, sec.data(), secLen);
        o += secLen;
        out.Used += size_t(o - begin);
    }

private:
    static constexpr char16_t kUnits = 0x180;
    struct TCe {
        quint32 P;
        quint16 S;
    };
    struct TCodes {
        quint32 P = 0, S = 0;  // offsets into FCodeBytes
        quint16 PLen = 0, SLen = 0;
        quint8 PShort[4] = {}, SShort[4] = {};  // the bytes themselves when they are at most 4
    };
    struct TUnit {
        TCodes Codes;
        quint16 FirstContraction = 0, ContractionCount = 0;
        std::array<quint64, kUnits / 64> Seconds{};  // the second units of its contractions
    };
    struct TContraction {
        std::u16string Text;
        TCodes Codes;
    };

    // The collation elements of a text as ICU's comparison sees them: 32-bit primary and 16-bit
    // secondary weights (the iterator hands them out in halves; a second half is marked 0xC0).
    std::vector<TCe> IcuElements(const UChar* text, int32_t len) const
    {
        std::vector<TCe> ces;
        UErrorCode status = U_ZERO_ERROR;
        UCollationElements* it = ucol_openElements(FCollator, text, len, &status);
        if (U_FAILURE(status)) return ces;
        quint32 pending = 0;
        bool havePending = false;
        auto flush = [&](quint32 first, quint32 second) {
            ces.push_back({(first & 0xFFFF0000u) | (second >> 16), quint16((((first >> 8) & 0xFF) << 8) | ((second >> 8) & 0xFF))});
        };
        for (;;) {
            const int32_t ce = ucol_next(it, &status);
            if (ce == UCOL_NULLORDER || U_FAILURE(status)) break;
            const quint32 v = quint32(ce);
            if ((v & 0xC0) == 0xC0 && havePending) {
                flush(pending, v);
                havePending = false;
                continue;
            }
            if (havePending) flush(pending, 0);
            pending = v;
            havePending = true;
        }
        if (havePending) flush(pending, 0);
        ucol_closeElements(it);
        return ces;
    }

    static void AppendCode(std::vector<quint8>& out, const std::vector<quint32>& table, int unit, quint32 weight, int weightBytes)
    {
        const auto at = std::lower_bound(table.begin(), table.end(), weight);
        const quint32 j = quint32(at - table.begin());
        const bool known = at != table.end() && *at == weight;
        const quint32 code = known ? 2 * j + 2 : 2 * j + 1;
        if (unit == 2) out.push_back(quint8(code >> 8));
        out.push_back(quint8(code));
        if (!known)
            for (int b = weightBytes - 1; b >= 0; --b) out.push_back(quint8(weight >> (8 * b)));
    }
    void AppendElements(const std::vector<TCe>& ces, std::vector<quint8>& p, std::vector<quint8>& s) const
    {
        for (const TCe& ce : ces) {
            if (ce.P != 0) AppendCode(p, FPrimaries, FPrimaryUnit, ce.P, 4);
            if (ce.S != 0) AppendCode(s, FSecondaries, FSecondaryUnit, ce.S, 2);
        }
    }
    void AppendKeyByIcu(QStringView text, TKeyBytes& out, std::vector<quint8>& sec) const
    {
        std::vector<quint8> key{1};
        sec.clear();
        AppendElements(IcuElements(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size())), key, sec);
        key.insert(key.end(), size_t(FPrimaryUnit), 0);
        key.insert(key.end(), sec.begin(), sec.end());
        out.Append(key.data(), key.size());
    }
    TCodes CodesOf(const std::vector<TCe>& ces)
    {
        std::vector<quint8> p, s;
        AppendElements(ces, p, s);
        TCodes c;
        c.P = quint32(FCodeBytes.size());
        c.PLen = quint16(p.size());
        FCodeBytes.insert(FCodeBytes.end(), p.begin(), p.end());
        c.S = quint32(FCodeBytes.size());
        c.SLen = quint16(s.size());
        FCodeBytes.insert(FCodeBytes.end(), s.begin(), s.end());
        std::copy_n(p.begin(), std::min<size_t>(4, p.size()), c.PShort);
        std::copy_n(s.begin(), std::min<size_t>(4, s.size()), c.SShort);
        return c;
    }

    // The collator with the settings of Collator() above; null when ICU has no Hungarian
    // collation or its settings are not the ones these keys assume (the caller then uses the
    // collator's own keys).
    static std::unique_ptr<THuKeys> Build()
    {
        auto keys = std::make_unique<THuKeys>();
        UErrorCode status = U_ZERO_ERROR;
        keys->FCollator = ucol_open("hu_HU", &status);
        if (U_FAILURE(status) || !keys->FCollator) return nullptr;
        UCollator* coll = keys->FCollator;
        ucol_setAttribute(coll, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
        ucol_setAttribute(coll, UCOL_STRENGTH, UCOL_SECONDARY, &status);
        ucol_setAttribute(coll, UCOL_NUMERIC_COLLATION, UCOL_OFF, &status);
        ucol_setAttribute(coll, UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &status);
        if (U_FAILURE(status) || ucol_getAttribute(coll, UCOL_FRENCH_COLLATION, &status) != UCOL_OFF ||
            ucol_getAttribute(coll, UCOL_CASE_LEVEL, &status) != UCOL_OFF || U_FAILURE(status))
            return nullptr;

        // Contractions made of table units only, with their collation elements.
        USet* contractions = uset_openEmpty();
        ucol_getContractionsAndExpansions(coll, contractions, nullptr, true, &status);
        if (U_FAILURE(status)) {
            uset_close(contractions);
            return nullptr;
        }
        std::vector<std::u16string> texts;
        const int32_t items = uset_getItemCount(contractions);
        bool ok = true;
        for (int32_t i = 0; i < items && ok; ++i) {
            UChar32 from = 0, to = 0;
            UChar buf[64];
            UErrorCode itemStatus = U_ZERO_ERROR;
            const int32_t len = uset_getItem(contractions, i, &from, &to, buf, 64, &itemStatus);
            if (U_FAILURE(itemStatus)) ok = false;  // a contraction longer than 64 units: no table then
            if (!ok || len < 2) continue;
            if (std::all_of(buf, buf + len, [](UChar u) { return u < kUnits; })) texts.emplace_back(buf, buf + len);
        }
        uset_close(contractions);
        if (!ok) return nullptr;

        std::vector<std::vector<TCe>> unitCes(kUnits);
        for (char16_t u = 0; u < kUnits; ++u) {
            const UChar c = u;
            unitCes[u] = keys->IcuElements(&c, 1);
        }
        std::vector<std::vector<TCe>> textCes;
        for (const std::u16string& t : texts)
            textCes.push_back(keys->IcuElements(reinterpret_cast<const UChar*>(t.data()), int32_t(t.size())));

        // The weights of the table, in order; they decide the code units.
        for (const auto* all : {&unitCes, &textCes})
            for (const std::vector<TCe>& ces : *all)
                for (const TCe& ce : ces) {
                    if (ce.P) keys->FPrimaries.push_back(ce.P);
                    if (ce.S) keys->FSecondaries.push_back(ce.S);
                }
        for (std::vector<quint32>* w : {&keys->FPrimaries, &keys->FSecondaries}) {
            std::sort(w->begin(), w->end());
            w->erase(std::unique(w->begin(), w->end()), w->end());
            if (w->size() > 32000) return nullptr;
        }
        keys->FPrimaryUnit = keys->FPrimaries.size() <= 126 ? 1 : 2;
        keys->FSecondaryUnit = keys->FSecondaries.size() <= 126 ? 1 : 2;

        keys->FUnits.resize(kUnits);
        for (const auto* all : {&unitCes, &textCes})
            for (const std::vector<TCe>& ces : *all) {
                // per unit a contraction takes, at most its whole length on one unit
                size_t pBytes = 0, sBytes = 0;
                for (const TCe& ce : ces) {
                    if (ce.P) pBytes += size_t(keys->FPrimaryUnit) + 4;
                    if (ce.S) sBytes += size_t(keys->FSecondaryUnit) + 2;
                }
                keys->FMaxPLen = std::max(keys->FMaxPLen, pBytes);
                keys->FMaxSLen = std::max(keys->FMaxSLen, sBytes);
            }
        for (char16_t u = 0; u < kUnits; ++u) keys->FUnits[u].Codes = keys->CodesOf(unitCes[u]);
        // Longest first within a starting unit: the first match is the one ICU takes.
        std::vector<size_t> order(texts.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            if (texts[a][0] != texts[b][0]) return texts[a][0] < texts[b][0];
            if (texts[a].size() != texts[b].size()) return texts[a].size() > texts[b].size();
            return texts[a] < texts[b];
        });
        for (size_t i : order) {
            TUnit& unit = keys->FUnits[texts[i][0]];
            if (unit.ContractionCount == 0) unit.FirstContraction = quint16(keys->FContractions.size());
            ++unit.ContractionCount;
            unit.Seconds[texts[i][1] / 64] |= 1ull << (texts[i][1] % 64);
            keys->FContractions.push_back({texts[i], keys->CodesOf(textCes[i])});
        }
        return keys;
    }

    UCollator* FCollator = nullptr;
    std::vector<quint32> FPrimaries, FSecondaries;  // the table's weights, ascending
    int FPrimaryUnit = 1, FSecondaryUnit = 1;       // bytes of a code unit
    size_t FMaxPLen = 0, FMaxSLen = 0;              // most code bytes of a unit or contraction
    std::vector<quint8> FCodeBytes;
    std::vector<TUnit> FUnits;
    std::vector<TContraction> FContractions;
};

// ---- Distinct values -------------------------------------------------------------------------

quint64 HashText(QStringView t)
{
    const char16_t* p = t.utf16();
    qsizetype n = t.size();
    quint64 h = 0x9E3779B97F4A7C15ull ^ quint64(n);
    while (n >= 4) {
        quint64 w;
        std::memcpy(&w, p, 8);
        h = (h ^ w) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
        p += 4;
        n -= 4;
    }
    while (n > 0) {
        h = (h ^ *p++) * 0xC4CEB9FE1A85EC53ull;
        --n;
    }
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    return h ^ (h >> 32);
}

// The distinct texts and, per text, the number of its distinct value.
void Distinct(const QVector<QStringView>& texts, std::vector<QStringView>& distinct, std::vector<quint32>& distinctOf)
{
    size_t tableSize = 16;
    while (tableSize < size_t(texts.size()) * 2) tableSize *= 2;
    std::vector<quint32> table(tableSize, 0);  // distinct number + 1; 0 = free
    distinctOf.resize(size_t(texts.size()));
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const QStringView t = texts[i];
        size_t s = size_t(HashText(t)) & (tableSize - 1);
        for (;;) {
            const quint32 d = table[s];
            if (d == 0) {
                distinct.push_back(t);
                table[s] = quint32(distinct.size());
                distinctOf[size_t(i)] = quint32(distinct.size() - 1);
                break;
            }
            const QStringView o = distinct[d - 1];
            if (o.size() == t.size() && (t.isEmpty() || std::memcmp(o.utf16(), t.utf16(), size_t(t.size()) * 2) == 0)) {
                distinctOf[size_t(i)] = d - 1;
                break;
            }
            s = (s + 1) & (tableSize - 1);
        }
    }
}

// ---- Ordering byte keys ------------------------------------------------------------------------

struct TKeys {
    TKeyBytes Bytes;             // the keys one after the other, then 8 zero bytes
    std::vector<quint32> Start;  // key i: Bytes[Start[i] .. Start[i + 1])
    quint32 Length(quint32 i) const { return Start[i + 1] - Start[i]; }
    // Eight key bytes from depth on, big-endian, zeros past the end.
    quint64 Chunk(quint32 i, quint32 depth) const
    {
        const quint32 len = Length(i);
        if (depth >= len) return 0;
        const quint64 v = qFromBigEndian<quint64>(Bytes.Bytes.data() + Start[i] + depth);
        const quint32 left = len - depth;
        return left >= 8 ? v : v & ~(~0ull >> (8 * left));
    }
    bool Equal(quint32 a, quint32 b) const
    {
        return Length(a) == Length(b) && std::memcmp(Bytes.Bytes.data() + Start[a], Bytes.Bytes.data() + Start[b], Length(a)) == 0;
    }
};

struct TItem {
    quint64 Chunk;
    quint32 Id;
};

// Sorts by Chunk: least significant byte first, one counting pass per byte that differs.
void RadixSort(std::vector<TItem>& a, size_t from, size_t to, std::vector<TItem>& tmp)
{
    const size_t n = to - from;
    std::array<std::array<quint32, 256>, 8> counts{};
    for (size_t i = from; i < to; ++i)
        for (int b = 0; b < 8; ++b) ++counts[size_t(b)][(a[i].Chunk >> (8 * b)) & 0xFF];
    tmp.resize(std::max(tmp.size(), n));
    TItem* src = a.data() + from;
    TItem* dst = tmp.data();
    for (int b = 0; b < 8; ++b) {
        std::array<quint32, 256>& c = counts[size_t(b)];
        if (std::find(c.begin(), c.end(), quint32(n)) != c.end()) continue;  // one value: nothing to do
        quint32 sum = 0;
        for (quint32& x : c) {
            const quint32 k = x;
            x = sum;
            sum += k;
        }
        for (size_t i = 0; i < n; ++i) dst[c[(src[i].Chunk >> (8 * b)) & 0xFF]++] = src[i];
        std::swap(src, dst);
    }
    if (src != a.data() + from) std::copy(src, src + n, a.data() + from);
}

// Orders items [from, to) by their keys from depth on (the bytes before depth are equal).
void SortKeys(const TKeys& keys, std::vector<TItem>& a, size_t from, size_t to, quint32 depth, std::vector<TItem>& tmp)
{
    for (size_t i = from; i < to; ++i) a[i].Chunk = keys.Chunk(a[i].Id, depth);
    if (to - from > 512) RadixSort(a, from, to, tmp);
    else std::sort(a.begin() + qsizetype(from), a.begin() + qsizetype(to), [](const TItem& x, const TItem& y) { return x.Chunk < y.Chunk; });
    for (size_t s = from; s < to;) {
        size_t e = s + 1;
        while (e < to && a[e].Chunk == a[s].Chunk) ++e;
        if (e - s > 1) {
            // Keys that end within these eight bytes come first, shorter before longer (the
            // padding zeros are not key bytes); the others go on with the next eight bytes.
            const quint32 end = depth + 8;
            const auto first = a.begin() + qsizetype(s), last = a.begin() + qsizetype(e);
            const auto go = std::partition(first, last, [&](const TItem& x) { return keys.Length(x.Id) <= end; });
            std::sort(first, go, [&](const TItem& x, const TItem& y) { return keys.Length(x.Id) < keys.Length(y.Id); });
            if (last - go > 1) SortKeys(keys, a, size_t(go - a.begin()), e, end, tmp);
        }
        s = e;
    }
}

// The previous way, through the collator's own keys: when ICU cannot give the table above.
void RankWithCollatorKeys(const std::vector<QStringView>& distinct, std::vector<quint32>& rankOfDistinct)
{
    const QCollator& collator = Collator();
    std::vector<QCollatorSortKey> keys;
    keys.reserve(distinct.size());
    for (QStringView t : distinct) keys.push_back(collator.sortKey(QString::fromRawData(t.data(), t.size())));
    std::vector<quint32> byKey(distinct.size());
    for (quint32 d = 0; d < byKey.size(); ++d) byKey[d] = d;
    std::sort(byKey.begin(), byKey.end(), [&](quint32 x, quint32 y) {
        // The collator puts an empty text first; its key may equal one of ignorable characters.
        if (distinct[x].isEmpty() != distinct[y].isEmpty()) return distinct[x].isEmpty();
        return keys[x].compare(keys[y]) < 0;
    });
    rankOfDistinct.assign(distinct.size(), 0);
    quint32 rank = 0;
    for (size_t i = 0; i < byKey.size(); ++i) {
        if (i > 0 && (distinct[byKey[i - 1]].isEmpty() != distinct[byKey[i]].isEmpty() ||
                      keys[byKey[i - 1]].compare(keys[byKey[i]]) != 0))
            ++rank;
        rankOfDistinct[byKey[i]] = rank;
    }
}
}  // namespace

int CompareTextHu(QStringView a, QStringView b)
{
    const int c = Collator().compare(a, b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

void PrepareTextOrderHu()
{
    static std::once_flag started;
    std::call_once(started, [] { QThreadPool::globalInstance()->start([] { THuKeys::Instance(); }); });
}

QVector<quint32> RankTextsHu(const QVector<QStringView>& texts)
{
    // Distinct values first: product tables repeat units, groups and makers many times.
    std::vector<QStringView> distinct;
    std::vector<quint32> distinctOf;
    Distinct(texts, distinct, distinctOf);

    std::vector<quint32> rankOfDistinct;
    if (const THuKeys* hu = THuKeys::Instance()) {
        TKeys keys;
        keys.Start.reserve(distinct.size() + 1);
        keys.Bytes.Room(distinct.size() * 32);
        std::vector<quint8> scratch;
        for (QStringView t : distinct) {
            keys.Start.push_back(quint32(keys.Bytes.Used));
            hu->AppendKey(t, keys.Bytes, scratch);
        }
        keys.Start.push_back(quint32(keys.Bytes.Used));
        const quint8 zeros[8] = {};
        keys.Bytes.Append(zeros, 8);  // a chunk may read past the last key
        std::vector<TItem> items(distinct.size()), tmp;
        for (quint32 d = 0; d < items.size(); ++d) items[d] = {0, d};
        SortKeys(keys, items, 0, items.size(), 0, tmp);
        rankOfDistinct.resize(distinct.size());
        quint32 rank = 0;
        for (size_t i = 0; i < items.size(); ++i) {
            if (i > 0 && !keys.Equal(items[i - 1].Id, items[i].Id)) ++rank;
            rankOfDistinct[items[i].Id] = rank;
        }
    } else {
        RankWithCollatorKeys(distinct, rankOfDistinct);
    }
    QVector<quint32> ranks(texts.size());
    for (qsizetype i = 0; i < texts.size(); ++i) ranks[i] = rankOfDistinct[distinctOf[size_t(i)]];
    return ranks;
}
