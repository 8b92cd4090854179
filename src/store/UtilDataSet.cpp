/*
 * Reads and writes dataset fields by name. Each by-name helper first resolves the field through
 * FieldOf. When that index is below zero, a read answers a neutral value (null, empty text, 0 or
 * false) and a write does nothing. Beyond single values, the file clears a flag column across the
 * view, sums named columns over the view rows, and merges ID/name pairs from a dataset into a
 * list. That merge reads raw record bytes when the dataset is a browsing TDbf whose two fields are
 * dBase character fields.
 */
#include "UtilDataSet.h"

#include "RawFieldCache.h"
#include "UtilDBF.h"

#include <QHash>
#include <cstring>
#include <vector>

namespace {
// Answers -1 for a null dataset, an inactive dataset or an empty name; otherwise it answers what
// FieldIndex gives, and callers treat any negative index as absent.
int FieldOf(const TDataSet* ds, const QString& name)
{
    return (ds && ds->Active() && !name.isEmpty()) ? ds->FieldIndex(name) : -1;
}

}

QVariant GetFieldValue(const TDataSet* ds, const QString& name)
{
    const int f = FieldOf(ds, name);
    return f < 0 ? QVariant() : ds->Value(f);
}

QString GetFieldString(const TDataSet* ds, const QString& name)
{
    const int f = FieldOf(ds, name);
    return f < 0 ? QString() : ds->AsString(f);
}

qint32 GetFieldInt(const TDataSet* ds, const QString& name)
{
    const int f = FieldOf(ds, name);
    return f < 0 ? 0 : qint32(ds->AsInteger(f));
}

double GetFieldFloat(const TDataSet* ds, const QString& name)
{
    return VariantToFloat(GetFieldValue(ds, name));
}

bool GetFieldBool(const TDataSet* ds, const QString& name)
{
    const QVariant v = GetFieldValue(ds, name);
    // An invalid value, or one whose text is empty (a null field), is false before its type is
    // looked at.
    if (!v.isValid() || v.toString().isEmpty()) return false;
    if (v.typeId() == QMetaType::Bool) return v.toBool();
    if (v.typeId() == QMetaType::QString) {
        const QString t = v.toString().trimmed().toUpper();
        // Text is compared trimmed and upper-cased, so " y " and "true" are true; any other text,
        // "0" included, is false.
        return t == "1" || t == "T" || t == "TRUE" || t == "Y" || t == "IGEN";
    }
    // Other types are true when their numeric value is not zero, so 2 and -0.5 are true.
    return VariantToFloat(v) != 0;
}

void SetFieldValue(TDataSet* ds, const QString& name, const QVariant& value)
{
    const int f = FieldOf(ds, name);
    if (f >= 0) ds->SetValue(f, value);
}

void SetFieldInt(TDataSet* ds, const QString& name, qint32 value)
{
    SetFieldValue(ds, name, QVariant(qlonglong(value)));
}

void SetFieldFloat(TDataSet* ds, const QString& name, double value)
{
    SetFieldValue(ds, name, QVariant(value));
}

void ClearFlagField(TDataSet* ds, const QString& name)
{
    const int f = FieldOf(ds, name);
    if (f < 0) return;
    // Controls are detached and the starting row is bookmarked, so the cursor ends where it was,
    // or on the first row when that row has left the view.
    TDisableControls off(ds);
    const TBookmark keep = ds->GetBookmark();
    ds->First();
    // The emptiness check stops the loop once every row has left the view.
    while (!ds->Eof() && !ds->IsEmpty()) {
        if (ds->AsInteger(f) != 0) {
            const TBookmark row = ds->GetBookmark();
            ds->Edit();
            ds->SetValue(f, QVariant());
            ds->Post();
            // Calling Next here would skip the following row without checking it.
            if (ds->GetBookmark() != row) continue;  // the row left the view; the next one is current
        }
        ds->Next();
    }
    if (!ds->GotoBookmark(keep)) ds->First();
}

int CountRecords(const TDataSet* ds)
{
    return (ds && ds->Active()) ? ds->RecordCount() : 0;
}

void SumFields(const TDataSet* ds, const QString& fieldList, TListSumField& result)
{
    result.clear();
    QVector<int> fields;
    for (const QString& name : fieldList.split(';')) {
        // Each listed name gets one entry, in list order, even when the dataset lacks that field;
        // such an entry keeps sum 0, so the result lines up with the list. Names are stored cut to
        // 128 characters.
        result.append(TSumField{CutText(name, 128), 0});
        fields.append(FieldOf(ds, name));
    }
    if (!ds || !ds->Active()) return;
    const int rows = ds->RecordCount();
    // Sums run over the view rows by position through ValueAt, so the cursor does not move.
    for (int r = 0; r < rows; ++r)
        for (int k = 0; k < fields.size(); ++k)
            if (fields[k] >= 0) result[k].Sum += VariantToFloat(ds->ValueAt(r, fields[k]));
}

int FindSumField(const TListSumField& list, const QString& name)
{
    for (int i = 0; i < list.size(); ++i)
        if (list[i].FieldName.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

double GetFieldSum(const TListSumField& list, const QString& name)
{
    const int i = FindSumField(list, name);
    return i < 0 ? 0 : list[i].Sum;
}

void LoadSimpleIDList(TListSimpleID& list, const TDataSet* ds, const QString& idField, const QString& nameField)
{
    const int fi = FieldOf(ds, idField), fn = FieldOf(ds, nameField);
    if (!ds || !ds->Active()) return;
    // AddSimpleID's rule (exact ID, last name wins), with an index so that 100,000 rows stay fast.
    QHash<QString, int> at;
    // Only the first occurrence of an ID already in the list is indexed, so rows update that
    // entry.
    for (int i = 0; i < list.size(); ++i)
        if (!at.contains(list[i].ID)) at.insert(list[i].ID, i);
    const int rows = ds->RecordCount();
    const auto* dbf = qobject_cast<const TDbf*>(ds);
    // The raw path is taken only for a TDbf in browse state whose ID and name are both dBase
    // character fields; any other dataset uses the QVariant loop below.
    if (dbf && dbf->State() == TDataSetState::Browse && fi >= 0 && fn >= 0 && dbf->DbfFields()[fi].Type == 'C' &&
        dbf->DbfFields()[fn].Type == 'C') {
        // Straight from the records: an ID's bytes met before need no decoding and no lookup, and
        // a name whose bytes equal those that gave the entry its name leaves the entry as it is.
        const TDbfFieldInfo& idInfo = dbf->DbfFields()[fi];
        const TDbfFieldInfo& nameInfo = dbf->DbfFields()[fn];
        // The cache maps the raw bytes of an ID field to the list index they produced. It also
        // stores -1 for IDs whose text is empty, so later rows with those bytes are skipped
        // without decoding.
        TRawFieldCache<int> idCache(idInfo.Length, dbf->RecordsEnd());
        // nameBytes[i] points into the record block at the name bytes that last set entry i's
        // name. Entries present before the call start at nullptr, and the vector grows with each
        // appended entry, so it stays parallel to the list.
        std::vector<const char*> nameBytes(size_t(list.size()), nullptr);
        const auto blank = [](const char* p, int len) {
            for (int k = 0; k < len; ++k)
                if (p[k] != ' ' && p[k] != '\0') return false;
            return true;
        };
        for (int r = 0; r < rows; ++r) {
            const char* rec = dbf->RecordData(dbf->StoredRowAt(r));
            const char* name = rec + nameInfo.Offset;
            // A blank name (only spaces or NULs) skips the row before its ID is looked up, so the
            // row neither adds nor changes an entry, as an empty name does in the loop below.
            if (blank(name, nameInfo.Length)) continue;
            int i;
            if (const int* hit = idCache.Find(rec + idInfo.Offset)) {
                i = *hit;
            } else {
                const QString idText = dbf->FieldText(rec, fi);
                i = -1;
                if (!idText.isEmpty()) {
                    // IDs are kept and looked up by their first 10 characters, so two IDs that
                    // differ only beyond that share one entry.
                    const QString cutId = CutText(idText, 10);
                    auto it = at.constFind(cutId);
                    if (it == at.constEnd()) {
                        list.append(TSimpleID{cutId, QString()});
                        nameBytes.push_back(nullptr);
                        i = int(list.size()) - 1;
                        at.insert(cutId, i);
                    } else {
                        i = it.value();
                    }
                }
                idCache.Put(i);
            }
            if (i < 0) continue;
            // Bytes equal to those that gave the current name would decode to the same text, so
            // the entry is left alone; different bytes replace the name, so the last row wins.
            if (nameBytes[size_t(i)] && std::memcmp(nameBytes[size_t(i)], name, size_t(nameInfo.Length)) == 0) continue;
            list[i].Name = CutText(dbf->FieldText(rec, fn), 50);
            nameBytes[size_t(i)] = name;
        }
        return;
    }
    // Generic path with the same rules, through values: a row needs both a non-empty ID text and a
    // non-empty name text.
    for (int r = 0; r < rows; ++r) {
        const QVariant id = fi < 0 ? QVariant() : ds->ValueAt(r, fi);
        const QVariant nm = fn < 0 ? QVariant() : ds->ValueAt(r, fn);
        const QString idText = id.isValid() ? id.toString() : QString();
        const QString nameText = nm.isValid() ? nm.toString() : QString();
        if (idText.isEmpty() || nameText.isEmpty()) continue;
        const QString cutId = CutText(idText, 10);
        auto it = at.constFind(cutId);
        int i;
        if (it == at.constEnd()) {
            list.append(TSimpleID{cutId, QString()});
            i = int(list.size()) - 1;
            at.insert(cutId, i);
        } else {
            i = it.value();
        }
        // Names are cut to 50 characters, and a later row with the same ID overwrites the earlier
        // name.
        list[i].Name = CutText(nameText, 50);
    }
}
