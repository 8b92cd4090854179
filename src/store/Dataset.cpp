/*
 * Gives a record set its shared behaviour over stored rows, which a subclass supplies through
 * StoredCount, StoredValue, StoredDeleted, StoreRow, DeleteStored and the sort and compare hooks.
 * Three indexes connect them: FOrder holds the live stored rows in sort order, FView holds the
 * subset the filter passes, and FCur is a position in FView. Bookmarks are stored-row numbers.
 * Changes collect in FBuffer while in Edit or Insert state and reach storage only on Post, which
 * navigation, sorting, refiltering and Locate call first through PostIfEditing. Signals are held
 * while DisableControls is in effect and sent once by the matching EnableControls.
 */
#include "Dataset.h"

#include "TextOrder.h"

#include <algorithm>
#include <cmath>
#include <vector>

TDataSet::TDataSet(QObject* parent) : QObject(parent) {}
TDataSet::~TDataSet() = default;

void TDataSet::Close()
{
    CloseView();
}

int TDataSet::FieldIndex(const QString& name) const
{
    // The search is linear and case-insensitive. It returns -1 for a closed set (the field list is
    // cleared on close) and for an empty name, so callers treat both as "no such field".
    if (!FActive || name.isEmpty()) return -1;
    for (int i = 0; i < FFields.size(); ++i)
        if (FFields[i].Name.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

int TDataSet::CheckedField(const QString& name) const
{
    const int i = FieldIndex(name);
    if (i < 0) throw EDataSetError(QStringLiteral("Nem található mező: %1").arg(name));
    return i;
}

// ---------------------------------------------------------------- view

void TDataSet::OpenView()
{
    // The subclass must have filled FFields and its storage before this. FActive is set first
    // because BuildOrder resolves the sort fields through FieldIndex. RebuildView(-1) puts the
    // cursor on the first row.
    FActive = true;
    FState = TDataSetState::Browse;
    FBuffer.clear();
    BuildOrder();
    RebuildView(-1);
    FBof = true;
    NotifyDataChanged();
    EmitCurrent();
}

void TDataSet::CloseView()
{
    // DataChanged is sent only if the set was open, so closing twice signals once. No
    // CurrentChanged is sent.
    const bool was = FActive;
    FActive = false;
    FState = TDataSetState::Inactive;
    FBuffer.clear();
    FOrder.clear();
    FView.clear();
    FFields.clear();
    FCur = -1;
    FEof = FBof = true;
    if (was) NotifyDataChanged();
}

namespace {
// Sets FFilterRow for the length of one filter call and resets it to -1 on exit, also when the
// filter throws. While it is set, Value and CurrentStoredRow read that stored row, so the filter
// callback can use the ordinary accessors.
struct TFilterRowGuard {
    qint64& ref;
    TFilterRowGuard(qint64& r, qint64 v) : ref(r) { ref = v; }
    ~TFilterRowGuard() { ref = -1; }
};
}

bool TDataSet::Passes(qint64 row)
{
    // With filtering off, or with no callback, every row passes.
    if (!FFiltered || !FOnFilterRecord) return true;
    TFilterRowGuard guard(FFilterRow, row);
    return FOnFilterRecord(*this);
}

void TDataSet::BuildOrder()
{
    // Drops deleted stored rows and skips sort names that do not resolve; with none left, storage
    // order stands. A subclass's SortOrder may sort FOrder itself and return true. Otherwise a
    // stable sort compares field by field, so rows equal on every field keep storage order.
    // PrepareCompare and FinishCompare bracket the comparisons.
    FOrder.clear();
    const qint64 n = StoredCount();
    FOrder.reserve(n);
    for (qint64 r = 0; r < n; ++r)
        if (!StoredDeleted(r)) FOrder.append(r);
    QVector<int> fields;
    for (const QString& name : FSortFields) {
        const int f = FieldIndex(name);
        if (f >= 0) fields.append(f);
    }
    if (fields.isEmpty()) return;
    const bool desc = FSortDesc;
    if (SortOrder(FOrder, fields, desc)) return;
    PrepareCompare(fields);
    std::stable_sort(FOrder.begin(), FOrder.end(), [&](qint64 a, qint64 b) {
        for (int f : fields) {
            const int c = CompareStored(a, b, f);
            // desc reverses each field's result. For example, c = -1 (a before b ascending)
            // returns false when descending.
            if (c != 0) return desc ? c > 0 : c < 0;
        }
        return false;
    });
    FinishCompare();
}

void TDataSet::RebuildView(qint64 keepRow)
{
    // Runs the filter over FOrder. The cursor stays on keepRow if it still passes, otherwise it
    // goes to the first row, or to -1 on an empty view. Example: FOrder {4,1,7}, a filter
    // rejecting 1 and keepRow 7 give FView {4,7}, FCur 1 and FBof false.
    FView.clear();
    FView.reserve(FOrder.size());
    int keepAt = -1;
    for (qint64 r : FOrder) {
        if (!Passes(r)) continue;
        if (r == keepRow) keepAt = int(FView.size());
        FView.append(r);
    }
    FCur = FView.isEmpty() ? -1 : (keepAt >= 0 ? keepAt : 0);
    FEof = FView.isEmpty();
    FBof = FCur <= 0;
}

void TDataSet::Refilter()
{
    if (!FActive) return;
    // A pending edit is posted first so the filter sees stored values. The cursor is kept on the
    // current stored row if that row still passes.
    PostIfEditing();
    RebuildView(GetBookmark());
    NotifyDataChanged();
    EmitCurrent();
}

void TDataSet::SetOnFilterRecord(TFilterRecord filter)
{
    FOnFilterRecord = std::move(filter);
    // A new callback reruns the filter only while filtering is on.
    if (FFiltered) Refilter();
}

void TDataSet::SetFiltered(bool on)
{
    // Setting the same value returns early and sends no signals.
    if (FFiltered == on) return;
    FFiltered = on;
    Refilter();
}

void TDataSet::SortOnFields(const QStringList& fieldNames, bool descending)
{
    FSortFields = fieldNames;
    FSortDesc = descending;
    // While the set is closed, only the sort is remembered, for the next OpenView.
    if (!FActive) return;
    PostIfEditing();
    const qint64 keep = GetBookmark();
    // The rows in the view stay the same; only their order changes, so the filter is not rerun.
    std::vector<char> inView(size_t(StoredCount()), 0);
    // inView is indexed by stored row, so it is sized to StoredCount.
    for (qint64 r : FView) inView[size_t(r)] = 1;
    BuildOrder();
    FView.clear();
    FCur = -1;
    for (qint64 r : FOrder) {
        if (!inView[size_t(r)]) continue;
        if (r == keep) FCur = int(FView.size());
        FView.append(r);
    }
    // If the kept row is not in the view, the cursor moves to the first row.
    if (FCur < 0 && !FView.isEmpty()) FCur = 0;
    FEof = FView.isEmpty();
    FBof = FCur <= 0;
    NotifyDataChanged();
    EmitCurrent();
}

int TDataSet::CompareStored(qint64 a, qint64 b, int field) const
{
    const QVariant va = StoredValue(a, field), vb = StoredValue(b, field);
    // An empty (invalid) value sorts before any value: valid minus valid gives -1 when only a is
    // empty, 1 when only b is, and 0 when both are. The typed cases below return -1, 0 or 1
    // through the "a < b ? -1 : a > b" form.
    if (!va.isValid() || !vb.isValid()) return int(va.isValid()) - int(vb.isValid());
    switch (FFields[field].Type) {
    case TFieldType::String: return CompareTextHu(va.toString(), vb.toString());
    case TFieldType::Integer: return va.toLongLong() < vb.toLongLong() ? -1 : va.toLongLong() > vb.toLongLong();
    case TFieldType::Float: return va.toDouble() < vb.toDouble() ? -1 : va.toDouble() > vb.toDouble();
    case TFieldType::Boolean: return int(va.toBool()) - int(vb.toBool());
    case TFieldType::Date: return va.toDate() < vb.toDate() ? -1 : va.toDate() > vb.toDate();
    case TFieldType::DateTime: return va.toDateTime() < vb.toDateTime() ? -1 : va.toDateTime() > vb.toDateTime();
    }
    return 0;
}

// ---------------------------------------------------------------- navigation

bool TDataSet::SetRecNo(int recNo)
{
    // recNo is a view position, not a stored row. Out of range, it returns false without posting a
    // pending edit.
    if (recNo < 0 || recNo >= FView.size()) return false;
    PostIfEditing();
    FCur = recNo;
    FEof = FBof = false;
    EmitCurrent();
    return true;
}

void TDataSet::First()
{
    if (!FActive) return;
    PostIfEditing();
    // FBof is set true even on an empty view.
    FCur = FView.isEmpty() ? -1 : 0;
    FBof = true;
    FEof = FView.isEmpty();
    EmitCurrent();
}

void TDataSet::Last()
{
    if (!FActive) return;
    PostIfEditing();
    // On an empty view FCur becomes -1. Last sets FEof on the last row itself, whereas Next sets
    // it only when it cannot move.
    FCur = int(FView.size()) - 1;
    FEof = true;
    FBof = FView.isEmpty();
    EmitCurrent();
}

void TDataSet::Next()
{
    if (!FActive) return;
    PostIfEditing();
    FBof = false;
    // Past the end, FCur stays on the last row, only FEof is set and no CurrentChanged is sent. A
    // "while not Eof: use the row; Next()" loop therefore visits each row once.
    if (FCur + 1 < FView.size()) {
        ++FCur;
        FEof = false;
        EmitCurrent();
    } else {
        FEof = true;
    }
}

void TDataSet::Prior()
{
    if (!FActive) return;
    PostIfEditing();
    FEof = false;
    // At the first row, only FBof is set and the cursor does not move.
    if (FCur > 0) {
        --FCur;
        FBof = false;
        EmitCurrent();
    } else {
        FBof = true;
    }
}

// ---------------------------------------------------------------- values

QVariant TDataSet::Value(int field) const
{
    // Sources in order: the row under a running filter call, then the edit buffer, then the
    // current view row. A closed set, a bad field or no current row give an invalid QVariant.
    if (!FActive || field < 0 || field >= FFields.size()) return {};
    if (FFilterRow >= 0) return StoredValue(FFilterRow, field);
    if (FState == TDataSetState::Edit || FState == TDataSetState::Insert) return FBuffer.value(field);
    if (FCur < 0) return {};
    return StoredValue(FView[FCur], field);
}

QVariant TDataSet::ValueAt(int recNo, int field) const
{
    if (!FActive || field < 0 || field >= FFields.size() || recNo < 0 || recNo >= FView.size()) return {};
    // Only an Edit buffer stands in for its row. During Insert, every recNo reads storage.
    if (recNo == FCur && FState == TDataSetState::Edit) return FBuffer.value(field);
    return StoredValue(FView[recNo], field);
}

qint64 TDataSet::CurrentStoredRow() const
{
    // Returns -1 during Insert, because the new row has no stored number until Post.
    if (FFilterRow >= 0) return FFilterRow;
    if (FState == TDataSetState::Insert || FCur < 0) return -1;
    return FView[FCur];
}

QString TDataSet::AsString(int field) const
{
    const QVariant v = Value(field);
    if (!v.isValid()) return {};
    if (v.typeId() == QMetaType::Bool) return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    // Doubles use up to 15 significant digits, so a stored 0.1 prints as 0.1 rather than with
    // binary noise.
    if (v.typeId() == QMetaType::Double) return QString::number(v.toDouble(), 'g', 15);
    return v.toString();
}

bool TextToNumber(const QString& text, double& out)
{
    bool ok = false;
    // Trims the text and accepts a decimal comma, so " 12,5 " gives 12.5. out is changed only on
    // success.
    const double d = QString(text).trimmed().replace(',', '.').toDouble(&ok);
    // Qt also reads "nan" and "inf": no number a user or a table means.
    if (!ok || !std::isfinite(d)) return false;
    out = d;
    return true;
}

qint64 TDataSet::AsInteger(int field) const
{
    const QVariant v = Value(field);
    if (!v.isValid()) return 0;
    // Doubles round to the nearest integer, so 2.5 gives 3 through qRound64. Text that is not an
    // integer, such as "3,7", goes through TextToNumber and rounds to 4. Anything unreadable gives
    // 0.
    if (v.typeId() == QMetaType::Double) return std::isfinite(v.toDouble()) ? qRound64(v.toDouble()) : 0;
    bool ok = false;
    const qint64 i = v.toLongLong(&ok);
    if (ok) return i;
    double d = 0;
    return TextToNumber(v.toString(), d) ? qRound64(d) : 0;
}

double VariantToFloat(const QVariant& v)
{
    if (!v.isValid()) return 0;
    double d = 0;
    // Text goes through TextToNumber so that a decimal comma is read. Other types must convert and
    // be finite, otherwise the result is 0.
    if (v.typeId() == QMetaType::QString) return TextToNumber(v.toString(), d) ? d : 0;
    bool ok = false;
    d = v.toDouble(&ok);
    return ok && std::isfinite(d) ? d : 0;
}

double TDataSet::AsFloat(int field) const
{
    return VariantToFloat(Value(field));
}

bool TDataSet::AsBoolean(int field) const
{
    const QVariant v = Value(field);
    if (!v.isValid()) return false;
    if (v.typeId() == QMetaType::Bool) return v.toBool();
    // Text is true only for 1, T, TRUE or Y in any case after trimming, so empty text is false.
    // Other types are true when they are non-zero as a number.
    if (v.typeId() == QMetaType::QString) {
        const QString t = v.toString().trimmed().toUpper();
        return t == "1" || t == "T" || t == "TRUE" || t == "Y";
    }
    return v.toDouble() != 0;
}

QVariant TDataSet::Coerce(const TFieldDef& def, const QVariant& value)
{
    // Converts a value to the field's type for storage, and an invalid result means "empty". Null
    // input and blank text become empty without complaint. Unreadable text also becomes invalid,
    // which SetValue turns into an error. For example, "12,6" into an Integer field gives 13. Date
    // and DateTime text must be ISO 8601.
    if (!value.isValid() || value.isNull()) return {};
    bool ok = false;
    switch (def.Type) {
    case TFieldType::String:
        if (value.typeId() == QMetaType::Bool) return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        if (value.typeId() == QMetaType::Double) return QString::number(value.toDouble(), 'g', 15);
        return value.toString();
    case TFieldType::Integer: {
        if (value.typeId() == QMetaType::Double) return QVariant(qlonglong(qRound64(value.toDouble())));
        if (value.typeId() == QMetaType::QString) {
            const QString t = value.toString().trimmed();
            if (t.isEmpty()) return {};
            const qlonglong i = t.toLongLong(&ok);
            if (ok) return i;
            double d = 0;
            return TextToNumber(t, d) ? QVariant(qlonglong(qRound64(d))) : QVariant();
        }
        const qlonglong i = value.toLongLong(&ok);
        return ok ? QVariant(i) : QVariant();
    }
    case TFieldType::Float: {
        if (value.typeId() == QMetaType::QString) {
            double d = 0;
            return TextToNumber(value.toString(), d) ? QVariant(d) : QVariant();
        }
        const double d = value.toDouble(&ok);
        return ok && std::isfinite(d) ? QVariant(d) : QVariant();
    }
    case TFieldType::Boolean:
        if (value.typeId() == QMetaType::QString) {
            const QString t = value.toString().trimmed().toUpper();
            if (t.isEmpty()) return {};
            return QVariant(t == "1" || t == "T" || t == "TRUE" || t == "Y");
        }
        if (value.typeId() == QMetaType::Bool) return value;
        return QVariant(value.toDouble() != 0);
    case TFieldType::Date: {
        QDate d;
        if (value.typeId() == QMetaType::QDate) d = value.toDate();
        else if (value.typeId() == QMetaType::QDateTime) d = value.toDateTime().date();
        else if (value.typeId() == QMetaType::QString) d = QDate::fromString(value.toString().trimmed(), Qt::ISODate);
        return d.isValid() ? QVariant(d) : QVariant();
    }
    case TFieldType::DateTime: {
        QDateTime t;
        if (value.typeId() == QMetaType::QDateTime) t = value.toDateTime();
        else if (value.typeId() == QMetaType::QDate) t = value.toDate().startOfDay();
        else if (value.typeId() == QMetaType::QString) t = QDateTime::fromString(value.toString().trimmed(), Qt::ISODate);
        return t.isValid() ? QVariant(t) : QVariant();
    }
    }
    return {};
}

// ---------------------------------------------------------------- editing

void TDataSet::Edit()
{
    // Calling Edit while already editing or inserting does nothing. BeginEditRow is a subclass
    // hook, paired with EndEditRow in Cancel. The buffer starts as a copy of every stored value of
    // the current row.
    if (FState == TDataSetState::Edit || FState == TDataSetState::Insert) return;
    if (!FActive) throw EDataSetError(QStringLiteral("Az adatkészlet nincs megnyitva."));
    if (FCur < 0) throw EDataSetError(QStringLiteral("Üres adatkészletben nincs szerkeszthető sor."));
    BeginEditRow(FView[FCur]);
    FBuffer.resize(FFields.size());
    for (int f = 0; f < FFields.size(); ++f) FBuffer[f] = StoredValue(FView[FCur], f);
    FState = TDataSetState::Edit;
}

void TDataSet::Append()
{
    if (!FActive) throw EDataSetError(QStringLiteral("Az adatkészlet nincs megnyitva."));
    // Posts a pending edit first. The new buffer holds only empty values, and the cursor does not
    // move until Post.
    PostIfEditing();
    FBuffer = QVector<QVariant>(FFields.size());
    FState = TDataSetState::Insert;
}

void TDataSet::SetValue(int field, const QVariant& value)
{
    if (FState != TDataSetState::Edit && FState != TDataSetState::Insert)
        throw EDataSetError(QStringLiteral("Az adatkészlet nincs szerkesztés alatt."));
    if (field < 0 || field >= FFields.size()) throw EDataSetError(QStringLiteral("Nem létező mező."));
    // Empty input (invalid, null or blank text) clears the field. A non-empty value that cannot be
    // coerced throws, for example "abc" into an Integer field. RowChanged is sent only in Edit,
    // since an inserted row has no view position yet.
    const QVariant v = Coerce(FFields[field], value);
    if (!v.isValid() && value.isValid() && !value.isNull() && !(value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty()))
        throw EDataSetError(QStringLiteral("\"%1\" nem érvényes érték a(z) %2 mezőben.").arg(value.toString(), FFields[field].Name));
    FBuffer[field] = v;
    if (FState == TDataSetState::Edit) EmitRow(FCur);
}

void TDataSet::Post()
{
    if (FState == TDataSetState::Edit) {
        const qint64 row = FView[FCur];
        StoreRow(row, FBuffer);
        FState = TDataSetState::Browse;
        FBuffer.clear();
        // If the edited row no longer passes the filter, it leaves the view. The cursor keeps its
        // position, which lands it on the following row, or on the new last row if it was the
        // last.
        if (!Passes(row)) {
            FView.removeAt(FCur);
            if (FCur >= FView.size()) FCur = int(FView.size()) - 1;
            FEof = FView.isEmpty();
            NotifyDataChanged();
            EmitCurrent();
        } else {
            EmitRow(FCur);
        }
    } else if (FState == TDataSetState::Insert) {
        const qint64 row = StoreRow(-1, FBuffer);
        FState = TDataSetState::Browse;
        FBuffer.clear();
        // StoreRow(-1) returns the new stored row, which goes to the end of FOrder whatever the
        // sort, and becomes current only if it passes the filter.
        FOrder.append(row);
        if (Passes(row)) {
            FView.append(row);
            FCur = int(FView.size()) - 1;
        }
        FEof = FView.isEmpty();
        FBof = false;
        NotifyDataChanged();
        EmitCurrent();
    }
}

void TDataSet::Cancel()
{
    if (FState != TDataSetState::Edit && FState != TDataSetState::Insert) return;
    // Cancelling an Insert just drops the buffer without a signal. Cancelling an Edit also calls
    // EndEditRow and repaints the row from its stored values.
    const bool wasEdit = FState == TDataSetState::Edit;
    FState = TDataSetState::Browse;
    FBuffer.clear();
    if (wasEdit && FCur >= 0 && FCur < FView.size()) EndEditRow(FView[FCur]);
    if (wasEdit) EmitRow(FCur);
}

void TDataSet::Delete()
{
    // During Insert, Delete only cancels the new row.
    if (FState == TDataSetState::Insert) {
        Cancel();
        return;
    }
    if (!FActive || FCur < 0) throw EDataSetError(QStringLiteral("Üres adatkészletből nem lehet törölni."));
    // A pending Edit buffer is discarded here, not posted, before the stored row is deleted. The
    // cursor keeps its view position, or moves to the new last row.
    FState = TDataSetState::Browse;
    FBuffer.clear();
    const qint64 row = FView[FCur];
    DeleteStored(row);
    FView.removeAt(FCur);
    FOrder.removeOne(row);
    if (FCur >= FView.size()) FCur = int(FView.size()) - 1;
    FEof = FView.isEmpty();
    NotifyDataChanged();
    EmitCurrent();
}

void TDataSet::PostIfEditing()
{
    if (FState == TDataSetState::Edit || FState == TDataSetState::Insert) Post();
}

// ---------------------------------------------------------------- locate, bookmarks

namespace {
bool ValuesMatch(const TFieldDef& def, const QVariant& stored, const QVariant& wanted, TLocateOptions opt)
{
    // With loPartialKey, a null wanted value matches any String field. Otherwise an empty stored
    // value matches only a null or empty-text wanted value, and a non-empty stored value never
    // matches a null one.
    const bool wantNull = !wanted.isValid() || wanted.isNull();
    if (!stored.isValid() || wantNull) {
        if (def.Type == TFieldType::String && (opt & loPartialKey) && wantNull) return true;
        return !stored.isValid() && (wantNull || (wanted.typeId() == QMetaType::QString && wanted.toString().isEmpty()));
    }
    switch (def.Type) {
    case TFieldType::String: {
        const Qt::CaseSensitivity cs = (opt & loCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
        const QString s = stored.toString(), w = wanted.toString();
        return (opt & loPartialKey) ? s.startsWith(w, cs) : s.compare(w, cs) == 0;
    }
    case TFieldType::Integer:
    case TFieldType::Float: {
        bool ok = false;
        // The wanted value is read as text with a decimal comma accepted, so "2,5" matches a
        // stored 2.5 in either numeric type.
        const double w = QString(wanted.toString()).replace(',', '.').toDouble(&ok);
        return ok && stored.toDouble() == w;
    }
    case TFieldType::Boolean: return stored.toBool() == wanted.toBool();
    case TFieldType::Date: return stored.toDate() == (wanted.typeId() == QMetaType::QDateTime ? wanted.toDateTime().date() : wanted.toDate());
    case TFieldType::DateTime: return stored.toDateTime() == wanted.toDateTime();
    }
    return false;
}
}

bool TDataSet::Locate(const QStringList& fieldNames, const QVariantList& values, TLocateOptions options)
{
    // Scans the view from its first row, not from the cursor, and stops at the first row where
    // every field matches. An unknown field or mismatched list sizes return false without moving
    // the cursor.
    if (!FActive || fieldNames.isEmpty() || fieldNames.size() != values.size()) return false;
    PostIfEditing();
    QVector<int> fields;
    for (const QString& n : fieldNames) {
        const int f = FieldIndex(n);
        if (f < 0) return false;
        fields.append(f);
    }
    for (int i = 0; i < FView.size(); ++i) {
        bool all = true;
        for (int k = 0; k < fields.size() && all; ++k)
            all = ValuesMatch(FFields[fields[k]], StoredValue(FView[i], fields[k]), values[k], options);
        if (all) {
            FCur = i;
            FEof = FBof = false;
            EmitCurrent();
            return true;
        }
    }
    return false;
}

TBookmark TDataSet::GetBookmark() const
{
    // A bookmark is a stored-row number, so it survives re-sorting and refiltering.
    return (FActive && FCur >= 0) ? FView[FCur] : -1;
}

bool TDataSet::GotoBookmark(TBookmark bookmark)
{
    // Checked before posting, so a failed jump (deleted row, or a row outside the filtered view)
    // leaves a pending edit unposted.
    if (!BookmarkValid(bookmark)) return false;
    const int at = int(FView.indexOf(bookmark));
    if (at < 0) return false;
    PostIfEditing();
    FCur = at;
    FEof = FBof = false;
    EmitCurrent();
    return true;
}

bool TDataSet::BookmarkValid(TBookmark bookmark) const
{
    return FActive && bookmark >= 0 && bookmark < StoredCount() && !StoredDeleted(bookmark);
}

// ---------------------------------------------------------------- controls

void TDataSet::DisableControls()
{
    // Calls nest; only the outermost EnableControls sends the held signals.
    ++FDisableCount;
}

void TDataSet::EnableControls()
{
    if (FDisableCount == 0) return;
    // Any number of held changes collapse into one DataChanged and one CurrentChanged; a held
    // RowChanged is sent as these two.
    if (--FDisableCount == 0 && FPendingNotify) {
        FPendingNotify = false;
        emit DataChanged();
        emit CurrentChanged(FCur);
    }
}

void TDataSet::NotifyDataChanged()
{
    if (FDisableCount > 0) FPendingNotify = true;
    else emit DataChanged();
}

void TDataSet::EmitCurrent()
{
    if (FDisableCount > 0) FPendingNotify = true;
    else emit CurrentChanged(FCur);
}

void TDataSet::EmitRow(int recNo)
{
    // A recNo of -1 sends nothing.
    if (FDisableCount > 0) FPendingNotify = true;
    else if (recNo >= 0) emit RowChanged(recNo);
}
