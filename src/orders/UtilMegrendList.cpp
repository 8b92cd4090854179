/*
 * Keeps the order-list rules apart from any window. It filters header rows by STATE, turns an
 * order number into its document path, and reads that document into an item table or into totals.
 * It toggles JELOL on the current header row and keeps the caller's list of marked numbers in
 * step, copies documents to the send folder, and deletes orders. Each command finds its order by
 * the trimmed BIZSORSZAM of a row. SendMarkedOrders runs inside TUnfilteredScope, which lifts the
 * header table's filter and then restores it and the order that was current. Every mark write goes
 * through StoreMark, so a failed post leaves the dataset in Browse.
 */
#include "UtilMegrendList.h"

#include "SaveFile.h"
#include "FileLookup.h"
#include "FtpTransfer.h"
#include "Paths.h"
#include "UtilDBF.h"
#include "UtilDataSet.h"
#include "UtilFileDB.h"
#include "UtilMegfej.h"
#include "UtilMegrend.h"
#include "Utils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {
// Column names shared by the lookups, the Locate calls and the mark writes below.
const QString kBizSorszam = QStringLiteral("BIZSORSZAM");
const QString kJelol = QStringLiteral("JELOL");

// A number names a file of its own folder only: no separators, not "." or "..".
bool UsableNumber(const QString& number)
{
    // Rejects any number that could leave the document folder once used as a file name: empty,
    // containing either slash, or one of the two dot names. "R17" passes; "A/2", "A\2" and ".."
    // fail.
    return !number.isEmpty() && !number.contains(QLatin1Char('/')) && !number.contains(QLatin1Char('\\')) &&
           number != QLatin1String(".") && number != QLatin1String("..");
}

// Empty when the table is closed or has no rows, and callers read an empty result as "no current
// order". The value is trimmed, so " R17 " and "R17" name the same order.
QString CurrentNumber(const TDataSet& headers)
{
    if (!headers.Active() || headers.IsEmpty()) return QString();
    return headers.FieldValue(kBizSorszam).toString().trimmed();
}

// Sets JELOL of the current row; false (the row unchanged) when it could not be stored.
bool StoreMark(TDataSet& headers, bool on)
{
    // Edit, set and Post run in this order. If any of them throws EDataSetError, an edit left open
    // is cancelled, so the row keeps its old JELOL and the dataset is back in Browse.
    try {
        headers.Edit();
        headers.SetFieldValue(kJelol, on);
        headers.Post();
        return true;
    } catch (const EDataSetError&) {
        if (headers.State() != TDataSetState::Browse) headers.Cancel();
        return false;
    }
}

// Switches the filter off for a scope and puts the filter and the current order back.
class TUnfilteredScope {
public:
    // Members are built in declaration order: FQuiet is taken first, then the filter flag and the
    // current number are noted while the old filter is still on, and only then does the body lift
    // the filter.
    explicit TUnfilteredScope(TDataSet& ds) : FDs(ds), FQuiet(&ds), FFiltered(ds.Filtered()), FNoted(CurrentNumber(ds))
    {
        FDs.SetFiltered(false);
    }
    // Order matters. A pending edit is cancelled before the filter comes back, and the cursor is
    // placed after that. When no number was noted, or Locate cannot find it again, the cursor goes
    // to the last row instead.
    ~TUnfilteredScope()
    {
        if (FDs.State() != TDataSetState::Browse) FDs.Cancel();
        FDs.SetFiltered(FFiltered);
        if (FDs.Active() && (FNoted.isEmpty() || !FDs.Locate(kBizSorszam, FNoted))) FDs.Last();
    }
    // Copying is forbidden so that each scope restores the filter and the cursor just once.
    TUnfilteredScope(const TUnfilteredScope&) = delete;
    TUnfilteredScope& operator=(const TUnfilteredScope&) = delete;

private:
    // The dataset must outlive the scope, because the destructor works on it.
    TDataSet& FDs;
    TDisableControls FQuiet;
    // The filter flag as it was on entry, put back by the destructor.
    bool FFiltered;
    // The order current on entry; empty when there was none.
    QString FNoted;
};
}  // namespace

// Maps the state box position. 0 gives New and 1 gives Sent; every other index, including -1 and
// 2, gives All.
TOrderStateFilter OrderStateFilterFromIndex(int index)
{
    switch (index) {
    case 0: return TOrderStateFilter::New;
    case 1: return TOrderStateFilter::Sent;
    default: return TOrderStateFilter::All;
    }
}

// A dataset without a STATE column reads as state 0, so every row passes New and none passes Sent.
// Otherwise the enum's value is compared: Sent (1) passes a row whose STATE is 1.
bool OrderStateMatches(const TDataSet& dataSet, TOrderStateFilter filter)
{
    if (filter == TOrderStateFilter::All) return true;
    const int f = dataSet.FieldIndex(QStringLiteral("STATE"));
    const qint64 state = f < 0 ? 0 : dataSet.AsInteger(f);
    return state == qint64(filter);
}

TFieldDefs OrderItemFields()
{
    // The order-entry item columns without the source company.
    return RendeltTetelFields(false);
}

// An unusable number yields an empty path, so no caller builds a file name from it. Otherwise
// FindFileCI resolves the archived or live path.
QString OrderListDocumentPath(const QString& number, bool archived)
{
    if (!UsableNumber(number)) return QString();
    return FindFileCI(archived ? ArchivedOrderDocumentPath(number) : OrderDocumentPath(number));
}

// Field definitions are created only when the table has neither fields nor definitions. The table
// is then emptied before any check, so every false return leaves it empty.
bool LoadOrderItems(const QString& number, bool archived, TRxMemoryData& items)
{
    if (!items.Active()) {
        if (items.FieldCount() == 0 && items.FieldDefs().isEmpty()) items.CreateTable(OrderItemFields());
        items.Open();
    }
    items.EmptyTable();
    const QString path = OrderListDocumentPath(number, archived);
    // A missing document, or a path that names a folder, returns false with the table already
    // empty.
    if (path.isEmpty() || !QFileInfo(path).isFile()) return false;
    try {
        TFDBFile file;
        if (!file.LoadFromFile(path)) return false;
        TDisableControls quiet(&items);
        file.AppendRecordsToDataSet(items, QString(), QStringLiteral(";"), QStringLiteral("TETEL"));
        // After the append the cursor is put on the first item.
        items.First();
        return true;
    } catch (...) {
        // A damaged document shows no items rather than some of them.
        if (items.State() != TDataSetState::Browse) items.Cancel();
        items.EmptyTable();
        return false;
    }
}

// Loads into a private item table, so none of the caller's tables is touched. If loading fails,
// the summary keeps Read false and all-zero values.
TOrderDocumentSummary ReadOrderDocumentSummary(const QString& number, bool archived)
{
    TOrderDocumentSummary s;
    TRxMemoryData items;
    items.CreateTable(OrderItemFields());
    items.Open();
    if (!LoadOrderItems(number, archived, items)) return s;
    s.Read = true;
    s.ItemCount = items.RecordCount();
    TListSumField sums;
    // SumFields fills one entry per listed field. Each entry is matched by name, letter case
    // ignored, and rounded to two decimals: items of 12.345 and 0.004 sum to 12.349, which is
    // stored as 12.35.
    SumFields(&items, QStringLiteral("NETTO;BRUTTO"), sums);
    for (const TSumField& f : sums) {
        if (f.FieldName.compare(QLatin1String("NETTO"), Qt::CaseInsensitive) == 0) s.Netto = RoundDec(2, f.Sum);
        if (f.FieldName.compare(QLatin1String("BRUTTO"), Qt::CaseInsensitive) == 0) s.Brutto = RoundDec(2, f.Sum);
    }
    return s;
}

// Linear scan that answers the first case-insensitive match, so "r17" finds "R17".
int MarkedIndex(const QStringList& marked, const QString& number)
{
    for (int i = 0; i < marked.size(); ++i)
        if (marked[i].compare(number, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// The new mark is the inverse of the stored JELOL. The list changes only after StoreMark succeeds,
// so a failed write leaves both the row and the list as they were. An existing entry is never
// appended twice.
bool ToggleOrderMark(TDataSet& headers, QStringList& marked)
{
    const QString number = CurrentNumber(headers);
    if (number.isEmpty()) return false;
    const int i = MarkedIndex(marked, number);
    const bool on = !headers.FieldValue(kJelol).toBool();
    if (!StoreMark(headers, on)) return false;
    if (on && i < 0) marked.append(number);
    if (!on && i >= 0) marked.removeAt(i);
    return true;
}

bool CopyOrderDocumentToSend(const QString& number, bool fromArchive)
{
    const QString source = OrderListDocumentPath(number, fromArchive);
    if (source.isEmpty()) return false;
    QFile in(source);
    // The whole document is read into memory first. A failed open or read returns before the send
    // folder is touched.
    if (!in.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError) return false;
    QDir().mkpath(GetSendDir());
    // An older copy of any letter case is replaced, never kept beside the new one.
    const QString target = FindFileCI(OutgoingOrderDocumentPath(number));
    // QSaveFile writes to a temporary file and replaces the target only when committed. A short
    // write is therefore cancelled and the old copy stays, and CommitSaveFile's result is the
    // answer.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly)) return false;
    if (out.write(bytes) != bytes.size()) {
        out.cancelWriting();
        return false;
    }
    return CommitSaveFile(out);
}

// The index moves on only when a number is not found. A handled number is removed at i, so the
// next number slides into position i. Each located order is counted whether or not its copy and
// its mark write succeeded.
int SendMarkedOrders(TDataSet& headers, QStringList& marked, bool fromArchive)
{
    if (!headers.Active()) return 0;
    int count = 0;
    TUnfilteredScope scope(headers);
    for (int i = 0; i < marked.size();) {
        if (headers.Locate(kBizSorszam, marked[i], loCaseInsensitive)) {
            // The number comes from the located row rather than from marked[i], so the copy uses
            // the letter case stored in the table.
            CopyOrderDocumentToSend(CurrentNumber(headers), fromArchive);
            StoreMark(headers, false);
            ++count;
            marked.removeAt(i);
        } else {
            ++i;
        }
    }
    return count;
}

int SendOrders(TDataSet& headers, QStringList& marked, bool fromArchive)
{
    // Read before any send, because SendMarkedOrders moves the cursor. The transfer is started
    // whenever the list is non-empty or there is a current order, even when no document was
    // copied.
    const QString number = CurrentNumber(headers);
    int sent = 0;
    if (!marked.isEmpty()) {
        sent = SendMarkedOrders(headers, marked, fromArchive);
    } else if (!number.isEmpty()) {
        if (CopyOrderDocumentToSend(number, fromArchive)) {
            StoreMark(headers, false);
            sent = 1;
        }
    } else {
        return 0;
    }
    StartFtpTransfer(false, true);
    return sent;
}

bool DeleteOrder(const QString& number, TDataSet* headers)
{
    // Trimmed so that it matches the stored key. The file is closed on every path before the
    // in-memory table is touched.
    const QString key = number.trimmed();
    if (key.isEmpty()) return false;
    TDbf dbf;
    if (!OpenDBF(dbf, FindFileCI(MegfejFileName()), 1250)) return false;
    try {
        if (!dbf.Locate(kBizSorszam, key)) {
            dbf.Close();
            return false;
        }
        dbf.Delete();
    } catch (const EDataSetError&) {
        dbf.Close();
        return false;
    }
    dbf.Close();
    // The header row is looked up with the filter off, so a hidden row is found too, and the
    // filter is restored afterwards. A failed delete of that row is swallowed, because the order
    // is already gone from megfej.dbf.
    if (headers && headers->Active()) {
        TDisableControls quiet(headers);
        const bool filtered = headers->Filtered();
        headers->SetFiltered(false);
        if (headers->Locate(kBizSorszam, key)) {
            try {
                headers->Delete();
            } catch (const EDataSetError&) {
            }
        }
        headers->SetFiltered(filtered);
    }
    // The document is removed only for a usable number. The answer stays true whether or not the
    // removal worked.
    if (UsableNumber(key)) QFile::remove(FindFileCI(OrderDocumentPath(key)));
    return true;
}
