/*
 * Keeps the in-memory table column by column: each column holds a typed array, a null bit mask
 * and, for texts, one shared UTF-16 pool that rows address by offset and length. GrowTo sizes
 * every array together, ahead of FRows, so AddRow and the inline loaders write into room that
 * already exists. Text columns cache per-row sort ranks in Rank; every text write clears them, and
 * a row count that no longer matches also marks them stale, so sorting and comparing rebuild them
 * when needed. Deletion only flags a row, and the row stays stored until InitColumns resets
 * everything.
 */
#include "MemData.h"

#include "TextOrder.h"

#include <algorithm>
#include <cstring>


TRxMemoryData::TRxMemoryData(QObject* parent) : TDataSet(parent) {}

// Drops every row and every array, so a later GrowTo starts from zero. An Integer is wide when its
// Size is not 1..9: 9 digits (999,999,999) fit in a qint32, 10 digits may not.
void TRxMemoryData::InitColumns()
{
    FCols.clear();
    FCols.resize(FDefs.size());
    for (int f = 0; f < FDefs.size(); ++f) {
        FCols[f].Type = FDefs[f].Type;
        FCols[f].Wide = FDefs[f].Type == TFieldType::Integer && (FDefs[f].Size <= 0 || FDefs[f].Size > 9);
    }
    FDeleted.clear();
    FRows = 0;
    FAllocated = 0;
}

void TRxMemoryData::CreateTable(const TFieldDefs& fields)
{
    CloseView();
    FDefs = fields;
    InitColumns();
    SetFieldDefs(FDefs);
    OpenView();
}

void TRxMemoryData::Open()
{
    CreateTable(FDefs);
}

// Only a table that is open is emptied; FDefs is kept, so the same columns come back with no rows.
void TRxMemoryData::EmptyTable()
{
    if (!Active()) return;
    InitColumns();
    OpenView();
}

void TRxMemoryData::Close()
{
    CloseView();
    InitColumns();
}

void TRxMemoryData::BeginLoad(const TFieldDefs& fields, qint64 expectedRows)
{
    CloseView();
    FDefs = fields;
    InitColumns();
    // A negative expected count reserves nothing; with a good estimate, AddRow never reallocates
    // during the load.
    GrowTo(qMax<qint64>(0, expectedRows));
}

void TRxMemoryData::ReservePool(int field, qint64 chars)
{
    if (field >= 0 && field < int(FCols.size()) && chars > 0) FCols[size_t(field)].Pool.reserve(size_t(chars));
}

qint64 TRxMemoryData::PoolSize(int field) const
{
    return field >= 0 && field < int(FCols.size()) ? qint64(FCols[size_t(field)].Pool.size()) : 0;
}

void TRxMemoryData::EndLoad()
{
    // Shrinks only when spare room is more than a quarter of the used size plus 1024. For example,
    // size 10,000 and capacity 14,000 exceed the limit of 13,524 and shrink.
    for (TColumn& c : FCols)
        if (c.Pool.capacity() > c.Pool.size() + c.Pool.size() / 4 + 1024) c.Pool.shrink_to_fit();
    SetFieldDefs(FDefs);
    OpenView();
}

void TRxMemoryData::GrowTo(qint64 rows)
{
    if (rows <= FAllocated) return;
    // Grows by at least half again plus 16 rows. For example, 100 allocated and 101 asked gives
    // 166; from 0 it gives at least 16.
    const size_t n = size_t(qMax<qint64>(rows, FAllocated + FAllocated / 2 + 16));
    FAllocated = qint64(n);
    FDeleted.resize(n, 0);
    for (TColumn& c : FCols) {
        const size_t bytes = (n + 7) / 8;
        // New mask bytes are 0xFF, so every new row is null until a loader clears its bit; bytes
        // that already exist keep their bits.
        if (c.Null.size() < bytes) c.Null.resize(bytes, 0xFF);
        switch (c.Type) {
        case TFieldType::String: c.Off.resize(n, 0); c.Len.resize(n, 0); break;
        case TFieldType::Float: c.F.resize(n, 0); break;
        case TFieldType::DateTime: c.I64.resize(n, 0); break;
        case TFieldType::Integer: if (c.Wide) c.I64.resize(n, 0); else c.I32.resize(n, 0); break;
        // Boolean and Date share the 32-bit array.
        default: c.I32.resize(n, 0); break;
        }
    }
}

qint64 TRxMemoryData::AddRow()
{
    // Rows past FRows are null in every column (the masks grow filled with ones).
    const qint64 row = FRows++;
    GrowTo(FRows);
    return row;
}

bool TRxMemoryData::StoredDeleted(qint64 row) const
{
    // A row outside the stored range counts as deleted.
    return row < 0 || row >= FRows || FDeleted[size_t(row)] != 0;
}

bool TRxMemoryData::NullAt(qint64 row, int field) const
{
    if (row < 0 || row >= FRows || field < 0 || field >= int(FCols.size())) return true;
    // The byte is row >> 3 and the bit is row & 7; row 10 is byte 1, bit 2.
    return (FCols[size_t(field)].Null[size_t(row >> 3)] >> (row & 7)) & 1;
}

QStringView TRxMemoryData::TextAt(qint64 row, int field) const
{
    if (NullAt(row, field)) return {};
    const TColumn& c = FCols[size_t(field)];
    if (c.Type != TFieldType::String) return {};
    // Points into Pool, so a later load that makes the pool reallocate invalidates it.
    return QStringView(c.Pool.data() + c.Off[size_t(row)], qsizetype(c.Len[size_t(row)]));
}

double TRxMemoryData::NumberAt(qint64 row, int field) const
{
    if (NullAt(row, field)) return 0;
    const TColumn& c = FCols[size_t(field)];
    switch (c.Type) {
    case TFieldType::Float: return c.F[size_t(row)];
    case TFieldType::Integer: return c.Wide ? double(c.I64[size_t(row)]) : double(c.I32[size_t(row)]);
    case TFieldType::Boolean: return c.I32[size_t(row)];
    default: return 0;
    }
}

QVariant TRxMemoryData::StoredValue(qint64 row, int field) const
{
    if (NullAt(row, field)) return {};
    const TColumn& c = FCols[size_t(field)];
    const size_t r = size_t(row);
    switch (c.Type) {
    case TFieldType::String: return QString(reinterpret_cast<const QChar*>(c.Pool.data() + c.Off[r]), qsizetype(c.Len[r]));
    case TFieldType::Integer: return qlonglong(c.Wide ? c.I64[r] : c.I32[r]);
    case TFieldType::Float: return c.F[r];
    case TFieldType::Boolean: return c.I32[r] != 0;
    case TFieldType::Date: return QDate::fromJulianDay(c.I32[r]);
    case TFieldType::DateTime: return QDateTime::fromMSecsSinceEpoch(c.I64[r]);
    }
    return {};
}

void TRxMemoryData::PutValue(qint64 row, int field, const QVariant& v)
{
    TColumn& c = FCols[size_t(field)];
    // An invalid variant makes the cell null. The old offset and length stay but are never read.
    if (!v.isValid()) {
        SetNull(c, row, true);
        c.Rank.clear();
        return;
    }
    switch (c.Type) {
    case TFieldType::String: {
        const QString s = v.toString();
        // The text is appended even when it replaces an old value; the old characters stay in the
        // pool.
        LoadText(row, field, reinterpret_cast<const char16_t*>(s.utf16()), s.size());
        return;
    }
    case TFieldType::Integer: LoadInteger(row, field, v.toLongLong()); return;
    case TFieldType::Float: LoadFloat(row, field, v.toDouble()); return;
    case TFieldType::Boolean: LoadBoolean(row, field, v.toBool()); return;
    case TFieldType::Date: LoadDate(row, field, v.toDate().toJulianDay()); return;
    case TFieldType::DateTime: LoadDateTime(row, field, v.toDateTime().toMSecsSinceEpoch()); return;
    }
}

qint64 TRxMemoryData::StoreRow(qint64 row, const QVector<QVariant>& values)
{
    // A negative row appends a new one. Fields missing from values get an invalid QVariant and so
    // become null.
    if (row < 0) row = AddRow();
    for (int f = 0; f < int(FCols.size()); ++f) PutValue(row, f, values.value(f));
    return row;
}

void TRxMemoryData::DeleteStored(qint64 row)
{
    // Only flags the row; it still counts in StoredCount.
    if (row >= 0 && row < FRows) FDeleted[size_t(row)] = 1;
}

const std::vector<quint32>& TRxMemoryData::TextRanks(int field)
{
    TColumn& c = FCols[size_t(field)];
    // Ranks are current only while there is one per row; AddRow changes FRows, so ranks built
    // earlier are rebuilt.
    if (c.Rank.size() == size_t(FRows)) return c.Rank;
    QVector<QStringView> texts(FRows);
    for (qint64 r = 0; r < FRows; ++r) texts[r] = TextAt(r, field);  // null rows rank as "" (never read)
    const QVector<quint32> ranks = RankTextsHu(texts);
    c.Rank.assign(ranks.begin(), ranks.end());
    return c.Rank;
}

void TRxMemoryData::PrepareCompare(const QVector<int>& fields)
{
    // Builds the text ranks up front, so CompareStored can compare numbers instead of calling the
    // collator.
    for (int f : fields)
        if (FCols[size_t(f)].Type == TFieldType::String) TextRanks(f);
}

void TRxMemoryData::FinishCompare() {}

bool TRxMemoryData::SortOrder(QVector<qint64>& order, const QVector<int>& fields, bool descending)
{
    // Only single-field sorts are done here; for more fields it answers false and leaves order
    // untouched.
    if (fields.size() != 1) return false;
    const int f = fields[0];
    const TColumn& c = FCols[size_t(f)];
    struct TKey {
        quint64 Value;  // text: the row's rank; numbers: order-preserving bits
        qint64 Row;
        bool Null;
    };
    std::vector<TKey> keys;
    // The counting sort needs the rows in ascending stored order, so that filling the buckets in
    // sequence keeps the stored order within each bucket. For example, rows 0–3 holding "b", "a",
    // null, "a" go into buckets 2, 1, 0, 1 and sort to 2, 1, 3, 0; descending flips the buckets to
    // 0, 1, 2, 1 and gives 0, 1, 3, 2.
    if (c.Type == TFieldType::String && std::is_sorted(order.begin(), order.end())) {
        // Ranks are small numbers without gaps: a counting sort, one bucket per rank and one for
        // the nulls, keeps the rows of a bucket in stored order, in both directions.
        const std::vector<quint32>& rank = TextRanks(f);
        std::vector<quint32> bucketOf(size_t(order.size()));  // 0: null; k: rank k - 1
        quint32 top = 0;
        for (qsizetype i = 0; i < order.size(); ++i) {
            const qint64 r = order[i];
            const quint32 b = (c.Null[size_t(r >> 3)] >> (r & 7)) & 1 ? 0 : rank[size_t(r)] + 1;
            bucketOf[size_t(i)] = b;
            top = std::max(top, b);
        }
        if (descending)
            for (quint32& b : bucketOf) b = top - b;
        // Entry b + 1 counts bucket b; the prefix sums then give the first slot of each bucket.
        std::vector<quint32> start(size_t(top) + 2, 0);
        for (quint32 b : bucketOf) ++start[b + 1];
        for (size_t b = 1; b < start.size(); ++b) start[b] += start[b - 1];
        QVector<qint64> sorted(order.size());
        for (qsizetype i = 0; i < order.size(); ++i) sorted[start[bucketOf[size_t(i)]]++] = order[i];
        order.swap(sorted);
        return true;
    }
    keys.reserve(size_t(order.size()));
    if (c.Type == TFieldType::String) {
        const std::vector<quint32>& rank = TextRanks(f);
        for (qint64 r : order) {
            const bool null = NullAt(r, f);
            keys.push_back({null ? 0 : rank[size_t(r)], r, null});
        }
    } else {
        for (qint64 r : order) {
            quint64 bits = 0;
            const bool null = NullAt(r, f);
            if (!null) {
                // A double's bits, flipped so that unsigned comparison follows numeric order.
                const double d = c.Type == TFieldType::DateTime ? double(c.I64[size_t(r)])
                                 : c.Type == TFieldType::Date    ? double(c.I32[size_t(r)])
                                                                 : NumberAt(r, f);
                std::memcpy(&bits, &d, 8);
                // A negative value has all its bits flipped, and a positive one gets its sign bit
                // set. -0.0 becomes 0x7FFF… and +0.0 becomes 0x8000…, so -0 comes just before +0.
                bits = (bits & 0x8000000000000000ull) ? ~bits : (bits | 0x8000000000000000ull);
            }
            keys.push_back({bits, r, null});
        }
    }
    // Equal values keep their stored order, in both directions.
    std::sort(keys.begin(), keys.end(), [descending](const TKey& a, const TKey& b) {
        int cmp = 0;
        // Nulls are lowest: first when ascending, last when descending.
        if (a.Null != b.Null) cmp = a.Null ? -1 : 1;
        else if (a.Value != b.Value) cmp = a.Value < b.Value ? -1 : 1;
        if (cmp != 0) return descending ? cmp > 0 : cmp < 0;
        // Ties keep ascending row ids in either direction, so the order is the same as a stable
        // sort.
        return a.Row < b.Row;
    });
    for (size_t i = 0; i < keys.size(); ++i) order[qsizetype(i)] = keys[i].Row;
    return true;
}

int TRxMemoryData::CompareStored(qint64 a, qint64 b, int field) const
{
    const bool na = NullAt(a, field), nb = NullAt(b, field);
    // A null sorts before any value, and two nulls are equal.
    if (na || nb) return na == nb ? 0 : (na ? -1 : 1);
    const TColumn& c = FCols[size_t(field)];
    switch (c.Type) {
    case TFieldType::String:
        // Uses the cached ranks only while they are current; otherwise it falls back to the
        // collator.
        if (c.Rank.size() == size_t(FRows)) {
            const quint32 x = c.Rank[size_t(a)], y = c.Rank[size_t(b)];
            return x < y ? -1 : x > y;
        }
        return CompareTextHu(TextAt(a, field), TextAt(b, field));
    case TFieldType::Float: {
        const double x = c.F[size_t(a)], y = c.F[size_t(b)];
        return x < y ? -1 : x > y;
    }
    case TFieldType::Integer:
    case TFieldType::DateTime:
        // DateTime is always 64-bit; a narrow Integer falls through to the 32-bit compare.
        if (c.Wide || c.Type == TFieldType::DateTime) {
            const qint64 x = c.I64[size_t(a)], y = c.I64[size_t(b)];
            return x < y ? -1 : x > y;
        }
        [[fallthrough]];
    default: {
        const qint32 x = c.I32[size_t(a)], y = c.I32[size_t(b)];
        return x < y ? -1 : x > y;
    }
    }
}

int TRxMemoryData::LoadFromDataSet(TDataSet& source)
{
    TFieldDefs defs = source.Fields();
    // Rows are read by view index through ValueAt, so the source's filter and sort decide which
    // rows come over and in what order.
    const int n = source.RecordCount();
    BeginLoad(defs, n);
    for (int r = 0; r < n; ++r) {
        const qint64 row = AddRow();
        for (int f = 0; f < defs.size(); ++f) PutValue(row, f, source.ValueAt(r, f));
    }
    EndLoad();
    return n;
}

qint64 TRxMemoryData::MemoryUsage() const
{
    // Counts capacity rather than size. Pool characters take two bytes each, and FDeleted takes
    // one byte per row.
    qint64 bytes = qint64(FDeleted.capacity());
    for (const TColumn& c : FCols)
        bytes += qint64(c.Null.capacity() + c.I32.capacity() * 4 + c.I64.capacity() * 8 + c.F.capacity() * 8 +
                        c.Off.capacity() * 4 + c.Len.capacity() * 4 + c.Pool.capacity() * 2 + c.Rank.capacity() * 4);
    return bytes;
}
