/*
 * Keeps the items of an order being entered in the in-memory table rxDetail alongside the product
 * table FProducts. Each quantity set for a product updates that product's RENDMENNY and adds,
 * reprices or removes the matching item row; the sums are then recomputed and, for a new order,
 * saved to the working copy. Items can also come from the working copy, an order file, or an
 * inventory file read through barcodes. RecordOrder writes one order per source company, removes
 * the recorded items and reports on each group. Most methods expect FProducts to be on the product
 * in question, which LocateProduct arranges.
 */
#include "OrderEntry.h"

#include "FileLookup.h"
#include "InventoryFile.h"
#include "Messages.h"
#include "Paths.h"
#include "UtilFileDB.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>

namespace {
// The item fields that UpdateSums totals into FSums.
const QString kItemSums = QStringLiteral("NETTO;BRUTTO");

// On a memory table, reads the stored text of the row behind the record number without building a
// value; other datasets go through ValueAt.
QString ProductCodeAt(TDataSet& ds, int recNo, int kodField)
{
    if (auto* mem = qobject_cast<TRxMemoryData*>(&ds)) return mem->TextAt(ds.StoredRowAt(recNo), kodField).toString();
    return ds.ValueAt(recNo, kodField).toString();
}

// Rows read from a file that cannot be items: no product code, or no quantity (a record cut
// short, or a line of 0 that entry would have removed). Recording them would order nothing, or
// an empty code.
void DropUnusableItems(TRxMemoryData& items)
{
    // Walks from the last row down, so a deletion never shifts rows still to be checked. A row
    // stays only with a non-empty KOD and a RENDMENNY above 0.
    if (!items.Active()) return;
    const int kod = items.FieldIndex("KOD"), menny = items.FieldIndex("RENDMENNY");
    TDisableControls off(&items);
    for (int r = items.RecordCount() - 1; r >= 0; --r) {
        if (!items.ValueAt(r, kod).toString().isEmpty() && VariantToFloat(items.ValueAt(r, menny)) > 0) continue;
        items.SetRecNo(r);
        items.Delete();
    }
}

// Joins company code and name with a space when both exist and uses a fallback text when both are
// empty, then adds the item count: code "12", name "X" and 3 items give "12 X, 3 tétel".
QString GroupLine(const TOrderWriteResult& r)
{
    QString src = r.CEGKOD;
    if (!r.CEGNEV.isEmpty()) src += (src.isEmpty() ? QString() : QStringLiteral(" ")) + r.CEGNEV;
    if (src.isEmpty()) src = QStringLiteral("adatforrás nélkül");
    return src + QStringLiteral(", ") + QString::number(r.ItemCount) + QStringLiteral(" tétel");
}
}  // namespace

TOrderEntry::TOrderEntry(TDataSet* products, const TOrderEntryParams& params) : FProducts(products), FParams(params) {}

TFieldDefs TOrderEntry::ItemFields()
{
    return RendeltTetelFields(true);
}

// Recreates the item table empty and zeroes the sums.
void TOrderEntry::StartItems()
{
    rxDetail.CreateTable(ItemFields());
    UpdateSums();
}

void TOrderEntry::ClearProductQuantities()
{
    ClearFlagField(FProducts, QStringLiteral("RENDMENNY"));
}

// ---------------------------------------------------------------- sums

void TOrderEntry::UpdateSums()
{
    SumFields(&rxDetail, kItemSums, FSums);
}

double TOrderEntry::NettoSum() const
{
    return GetFieldSum(FSums, QStringLiteral("NETTO"));
}

double TOrderEntry::BruttoSum() const
{
    return GetFieldSum(FSums, QStringLiteral("BRUTTO"));
}

// ---------------------------------------------------------------- working copy and documents

QString TOrderEntry::WorkingCopyFileName()
{
    return FindFileCI(GetDataDir() + QStringLiteral("temptetel.fdb"));
}

// Only a new order in order mode with UseWorkingCopy keeps a working copy.
bool TOrderEntry::KeepsWorkingCopy() const
{
    return FParams.OrderMode && FParams.SaveMode == TOrderSaveMode::New && FParams.UseWorkingCopy;
}

// Returns false without writing when there is no working copy or saving is suspended during an
// inventory import; otherwise the whole item table replaces the file.
bool TOrderEntry::SaveWorkingItems()
{
    if (!KeepsWorkingCopy() || FSuspendSave) return false;
    TFDBFile f;
    f.LoadFromDataSet(rxDetail, QString());
    return f.SaveToFile(WorkingCopyFileName());
}

// Appends the working copy's records to the current items. A conversion error while loading still
// appends whatever was parsed, and any other failure cancels a pending edit. Unusable rows are
// then dropped, so the count returned is capped at the table's row count. The products' RENDMENNY
// and the sums are brought up to date afterwards.
int TOrderEntry::LoadWorkingItems()
{
    if (!KeepsWorkingCopy()) return 0;
    TFDBFile f;
    int n = 0;
    try {
        // A damaged date text stops the parse; what was read before it is still taken.
        try {
            if (!f.LoadFromFile(WorkingCopyFileName())) return 0;
        } catch (const EFDBConvertError&) {
        }
        n = f.AppendRecordsToDataSet(rxDetail);
    } catch (const std::exception&) {
        if (rxDetail.State() != TDataSetState::Browse) rxDetail.Cancel();
    }
    DropUnusableItems(rxDetail);
    n = qMin(n, rxDetail.RecordCount());
    ShowItemQuantities();
    UpdateSums();
    return n;
}

// Like LoadWorkingItems but for any file and regardless of the working-copy setting; it also
// leaves the item table on its first row.
int TOrderEntry::LoadOrderItems(const QString& fileName)
{
    TFDBFile f;
    int n = 0;
    try {
        try {
            f.LoadFromFile(fileName);
        } catch (const EFDBConvertError&) {
        }
        n = f.AppendRecordsToDataSet(rxDetail, {}, QStringLiteral(";"), QStringLiteral("TETEL"));
    } catch (const std::exception&) {
        if (rxDetail.State() != TDataSetState::Browse) rxDetail.Cancel();
    }
    DropUnusableItems(rxDetail);
    n = qMin(n, rxDetail.RecordCount());
    rxDetail.First();
    ShowItemQuantities();
    UpdateSums();
    return n;
}

// Copies item quantities onto products whose codes match without regard to case, and fractions are
// cut to whole numbers. Each product row is posted on its own; a row that fails is cancelled and
// skipped. Products without an item keep their quantity, and the product table returns to its
// bookmark.
void TOrderEntry::ShowItemQuantities()
{
    if (!FProducts || !FProducts->Active()) return;
    const int kod = FProducts->FieldIndex("KOD"), menny = FProducts->FieldIndex("RENDMENNY");
    if (kod < 0 || menny < 0) return;
    TListRendeltTetel items;
    CollectOrderedItems(items, rxDetail);
    if (items.isEmpty()) return;
    QHash<QString, double> quantities;
    for (const TRendeltTetel& it : items) {
        const QString key = it.KOD.toUpper();
        if (!quantities.contains(key)) quantities.insert(key, it.RENDMENNY);  // the first item wins
    }
    TDisableControls off(FProducts);
    const TBookmark keep = FProducts->GetBookmark();
    for (int r = 0; r < FProducts->RecordCount(); ++r) {
        const auto it = quantities.constFind(ProductCodeAt(*FProducts, r, kod).toUpper());
        if (it == quantities.constEnd()) continue;
        try {
            FProducts->SetRecNo(r);
            FProducts->Edit();
            FProducts->SetValue(menny, qlonglong(*it));
            FProducts->Post();
        } catch (const EDataSetError&) {
            FProducts->Cancel();
        }
    }
    FProducts->GotoBookmark(keep);
}

// ---------------------------------------------------------------- rules

bool TOrderEntry::CheckSourceRule()
{
    // In modify mode, the current product must come from the order's own source SrcKod; every
    // other mode passes.
    if (FParams.SaveMode != TOrderSaveMode::Modify) return true;
    if (GetFieldString(FProducts, QStringLiteral("CEGKOD")) == FParams.SrcKod) return true;
    ShowMsg(QStringLiteral("Hiba"), QStringLiteral("Csak saját forrásból lehet rendelni!"));
    return false;
}

// May change q in place before the later checks. With minimum 10 and carton 24, q 25 is not a
// whole carton and becomes 20 with a warning; 20 is then not a whole carton either, so CheckKarton
// 2 refuses it. q 48 skips the minimum step as two cartons. With minimum 10 and no carton, q 5
// becomes 10.
bool TOrderEntry::CheckQuantity(qint64& q)
{
    const qint64 minimum = GetFieldInt(FProducts, QStringLiteral("MINRMENNY"));
    const qint64 carton = GetFieldInt(FProducts, QStringLiteral("KARSZORZO"));
    const double stock = GetFieldFloat(FProducts, QStringLiteral("SUMMENNY"));
    const TMainIni& s = FParams.Settings;
    // 1. Minimum quantity: rounded down to a multiple of the minimum, and at least the minimum;
    //    whole cartons are exempt.
    if (s.UseMinRend && minimum > 0 && (carton <= 0 || q % carton != 0)) {
        const qint64 rest = q % minimum;
        if (rest != 0)
            ShowMsg(QStringLiteral("Figyelmeztetés"),
                    QStringLiteral("Min.rendelési menny:") + QLocale::system().toString(minimum));
        q -= rest;
        if (q == 0) q = minimum;
    }
    // 2. Whole cartons.
    if (carton > 0 && q % carton != 0 && (s.CheckKarton == 1 || s.CheckKarton == 2)) {
        const QString text = QStringLiteral("Nem egész karton! 1 karton = ") + QString::number(carton) + QStringLiteral(" db");
        if (s.CheckKarton == 2) {
            ShowMsg(QStringLiteral("Hiba"), text);
            return false;
        }
        ShowMsg(QStringLiteral("Figyelmeztetés"), text);
    }
    // 3. Stock: exactly 0 is out of stock; a negative stock does not count.
    if (stock == 0 && (s.CheckKeszlet == 1 || s.CheckKeszlet == 2)) {
        ShowMsg(QStringLiteral("Figyelmeztetés"), QStringLiteral("Utolsó frissítés szerint nincs raktáron!"));
        if (s.CheckKeszlet == 2) return false;
    }
    return true;
}

// Leaves the product table on the product with this code and returns whether it found one. The
// current row and the memory-table scan compare exactly, case included; other datasets use Locate.
bool TOrderEntry::LocateProduct(const QString& code)
{
    if (!FProducts || !FProducts->Active() || code.isEmpty()) return false;
    const int kod = FProducts->FieldIndex("KOD");
    if (kod < 0) return false;
    const int cur = FProducts->RecNo();
    if (cur >= 0 && ProductCodeAt(*FProducts, cur, kod) == code) return true;
    if (auto* mem = qobject_cast<TRxMemoryData*>(FProducts)) {
        // The product table holds 100,000 rows: compare the stored texts without building values.
        const int n = mem->RecordCount();
        for (int r = 0; r < n; ++r)
            if (mem->TextAt(mem->StoredRowAt(r), kod) == code) return mem->SetRecNo(r);
        return false;
    }
    return FProducts->Locate(QStringLiteral("KOD"), code);
}

// Record number of the first item row whose stored code equals this one exactly, or -1.
int TOrderEntry::ItemRowOf(const QString& code)
{
    if (!rxDetail.Active()) return -1;
    const int kod = rxDetail.FieldIndex("KOD");
    for (int r = 0; r < rxDetail.RecordCount(); ++r)
        if (rxDetail.TextAt(rxDetail.StoredRowAt(r), kod) == code) return r;
    return -1;
}

// Prices by the carton when UseKartonAr is on and q reaches KARSZORZO: with 12 per carton, q 12
// uses KARNEAR and KARBEAR, while q 11 uses DBNEAR and DBBEAR. The code and name of the item row
// are set by the caller.
void TOrderEntry::PriceItem(qint64 q)
{
    // The product table is on the product, the item table's row in edit or insert state.
    const double carton = GetFieldFloat(FProducts, QStringLiteral("KARSZORZO"));
    const bool cartonPrice = FParams.Settings.UseKartonAr && double(q) >= carton;
    const double net = GetFieldFloat(FProducts, cartonPrice ? QStringLiteral("KARNEAR") : QStringLiteral("DBNEAR"));
    const double gross = GetFieldFloat(FProducts, cartonPrice ? QStringLiteral("KARBEAR") : QStringLiteral("DBBEAR"));
    const double netto = RoundProduct(2, double(q), net);
    rxDetail.SetFieldValue("RENDMENNY", double(q));
    rxDetail.SetFieldValue("EAR", net);
    rxDetail.SetFieldValue("BRUTTOEAR", gross);
    rxDetail.SetFieldValue("NETTO", netto);
    // Gross from the net total and the VAT rate, not from the gross unit price.
    rxDetail.SetFieldValue("BRUTTO", AddPercentRounded(2, netto, GetFieldFloat(FProducts, QStringLiteral("AFA_KULCS"))));
    rxDetail.SetFieldValue("CEGKOD", GetFieldString(FProducts, QStringLiteral("CEGKOD")));
    rxDetail.SetFieldValue("CEGNEV", GetFieldString(FProducts, QStringLiteral("CEGNEV")));
}

// q 0 clears the product's RENDMENNY and deletes the item row. Any other q stores the quantity and
// updates the existing item row, or appends one with the code and the name cut to the item width,
// then prices it. A dataset error cancels pending edits in both tables, shows the message, and
// returns false without touching the sums or the working copy.
bool TOrderEntry::SetQuantity(const QString& code, qint64 q)
{
    if (!FParams.OrderMode || !rxDetail.Active() || q < 0 || q > MaxOrderQuantity) return false;
    if (code.size() > RendeltTetelKodWidth) {
        // A code cut to the item's width would name another product, or none.
        ShowMsg(QStringLiteral("Hiba"), QStringLiteral("A termékkód túl hosszú (legfeljebb %1 karakter), nem rendelhető: ")
                                            .arg(RendeltTetelKodWidth) + code);
        return false;
    }
    if (!LocateProduct(code)) return false;
    try {
        const int menny = FProducts->FieldIndex("RENDMENNY");
        if (menny >= 0) {
            FProducts->Edit();
            FProducts->SetValue(menny, q == 0 ? QVariant() : QVariant(qlonglong(q)));
            FProducts->Post();
        }
        const int row = ItemRowOf(code);
        if (q != 0) {
            if (row >= 0) {
                rxDetail.SetRecNo(row);
                rxDetail.Edit();
            } else {
                rxDetail.Append();
                rxDetail.SetFieldValue("KOD", code);
                rxDetail.SetFieldValue("NEV", CutText(GetFieldString(FProducts, QStringLiteral("NEV")), RendeltTetelNevWidth));
            }
            PriceItem(q);
            rxDetail.Post();
        } else if (row >= 0) {
            rxDetail.SetRecNo(row);
            rxDetail.Delete();
        }
    } catch (const EDataSetError& e) {
        if (FProducts->State() != TDataSetState::Browse) FProducts->Cancel();
        if (rxDetail.State() != TDataSetState::Browse) rxDetail.Cancel();
        ShowMsg(QStringLiteral("Hiba"), e.Message());
        return false;
    }
    UpdateSums();
    SaveWorkingItems();
    return true;
}

// For quantities the user enters. A value that is too large gets its own message, a negative one
// is refused silently, and CheckQuantity may adjust q before SetQuantity stores it.
bool TOrderEntry::AcceptQuantity(const QString& code, qint64 q)
{
    if (!FParams.OrderMode || !LocateProduct(code)) return false;
    if (q > MaxOrderQuantity) {
        ShowMsg(QStringLiteral("Hiba"), QStringLiteral("Túl nagy mennyiség!"));
        return false;
    }
    if (q < 0 || !CheckQuantity(q)) return false;
    return SetQuantity(code, q);
}

// Unlike AcceptQuantity, deletion also requires CheckSourceRule.
bool TOrderEntry::DeleteQuantity(const QString& code)
{
    if (!FParams.OrderMode || !LocateProduct(code) || !CheckSourceRule()) return false;
    return SetQuantity(code, 0);
}

// Deletes only the current item row; the product's RENDMENNY is left unchanged.
bool TOrderEntry::DeleteItemRow()
{
    if (!rxDetail.Active() || rxDetail.IsEmpty()) return false;
    rxDetail.Delete();
    UpdateSums();
    SaveWorkingItems();
    return true;
}

// Moves the product table onto the current item's product when it is listed, and leaves it in
// place otherwise.
void TOrderEntry::SyncMasterToDetail()
{
    const QString code = GetFieldString(&rxDetail, QStringLiteral("KOD"));
    if (!code.isEmpty()) LocateProduct(code);
}

// If the product is not current and the product table is filtered, the filter is lifted so that a
// product it hides can still be found; the filter and the old position come back afterwards. A
// found product gets the quantity callback. A delete key on an unlisted product removes its item
// row, and any other key on one shows NotFound.
TOrderEntry::TItemKeyResult TOrderEntry::ItemKey(bool isDelete, const std::function<void(const QString&)>& enterQuantity)
{
    const QString code = GetFieldString(&rxDetail, QStringLiteral("KOD"));
    if (code.isEmpty() || !FProducts || !FProducts->Active()) return TItemKeyResult::Nothing;
    const int kod = FProducts->FieldIndex("KOD");
    const bool isCurrent = FProducts->RecNo() >= 0 && kod >= 0 && ProductCodeAt(*FProducts, FProducts->RecNo(), kod) == code;
    TBookmark keep = -1;
    bool lifted = false;
    if (!isCurrent && FProducts->Filtered()) {
        keep = FProducts->GetBookmark();
        FProducts->SetFiltered(false);
        lifted = true;
    }
    const bool found = isCurrent || LocateProduct(code);
    TItemKeyResult result;
    if (found) {
        if (enterQuantity) enterQuantity(code);
        result = TItemKeyResult::Entered;
    } else if (isDelete) {
        const int row = ItemRowOf(code);
        if (row >= 0) rxDetail.SetRecNo(row);
        DeleteItemRow();
        result = TItemKeyResult::RowDeleted;
    } else {
        ShowMsg(QStringLiteral("Hiba"), QStringLiteral("Nem található a termék!"));
        result = TItemKeyResult::NotFound;
    }
    if (lifted) {
        FProducts->SetFiltered(true);
        FProducts->GotoBookmark(keep);
    }
    return result;
}

// ---------------------------------------------------------------- barcodes and inventory files

QString TOrderEntry::BarcodeProductCode(const QString& barcode, const TListVonalkod& barcodes)
{
    const int idx = FindVonalkodByText(barcodes, barcode);
    const QString code = idx >= 0 ? barcodes[idx].TER_KOD : QString();
    if (idx >= 0 && code.isEmpty()) return {};
    if (idx < 0 || !LocateProduct(code)) {
        ShowMsg(QStringLiteral("Vonalkód"), QStringLiteral("Nem található az alábbi vonalkód:") + QStringLiteral("\r\n") + barcode);
        return {};
    }
    return code;
}

// Puts each usable line into exactly one count: unknown barcode, refused (negative, too large, or
// failing CheckQuantity when check is set), not listed, or applied. A read error leaves FileRead
// false with the reason in Error, and outside order mode the file is only read. Messages from the
// per-line checks can still appear.
TInventoryImportResult TOrderEntry::ImportInventoryFile(const QString& fileName, const TListVonalkod& barcodes, bool check)
{
    TInventoryImportResult res;
    QVector<TInventoryLine> lines;
    if (!ReadInventoryFile(fileName, lines, &res.Error)) return res;
    res.FileRead = true;
    res.UsableLines = int(lines.size());
    if (!FParams.OrderMode) return res;
    {
        TDisableControls offProducts(FProducts);
        TDisableControls offItems(&rxDetail);
        // One save of the working copy at the end instead of one per line.
        FSuspendSave = true;
        for (const TInventoryLine& l : lines) {
            const int idx = FindVonalkodByText(barcodes, l.Barcode);
            if (idx < 0) {
                ++res.UnknownBarcode;
                continue;
            }
            if (l.Negative || l.TooLarge) {
                ++res.Refused;
                continue;
            }
            const QString code = barcodes[idx].TER_KOD;
            if (!LocateProduct(code)) {
                ++res.NotListed;
                continue;
            }
            qint64 q = l.Quantity;
            if (check && !CheckQuantity(q)) {
                ++res.Refused;
                continue;
            }
            if (SetQuantity(code, q)) ++res.Applied;
            else ++res.NotListed;
        }
        // Cleared before the save below, which would be skipped otherwise.
        FSuspendSave = false;
    }
    SaveWorkingItems();
    return res;
}

// ---------------------------------------------------------------- recording

bool TOrderEntry::HasItems() const
{
    // Judged from the current item row's code, so an empty item table gives false.
    return !GetFieldString(&rxDetail, QStringLiteral("KOD")).isEmpty();
}

// Modify mode refuses items from more than one source. Otherwise WriteOrders writes one order per
// company group, and the item rows of every group marked Written are removed, matching CEGKOD
// without case. The message gives the count; on partial success it lists the fate of each group,
// plus a warning for every header left without its document and not undone.
TRecordOrderResult TOrderEntry::RecordOrder(const TMegFej& header, const TOrderStore& store)
{
    TRecordOrderResult res;
    TListRendeltTetel items;
    CollectOrderedItems(items, rxDetail);
    TListCegTermek groups;
    GroupItemsByCompany(groups, items);
    if (FParams.SaveMode == TOrderSaveMode::Modify && groups.size() > 1) {
        // A modified order keeps its one number: items of a second source would overwrite it.
        res.Message = QStringLiteral("Hiba keletkezett rögzítés során!\r\nMódosításkor csak az eredeti adatforrás tételei rögzíthetők.");
        ShowMsg(QStringLiteral("Megrendelés"), res.Message);
        return res;
    }
    res.Written = WriteOrders(FParams.SaveMode, FParams.DocNo, header, groups, store, &res.Orders);

    // Recorded items leave the item table; what was not recorded stays.
    {
        TDisableControls off(&rxDetail);
        for (const TOrderWriteResult& o : res.Orders) {
            if (o.Status != TOrderWriteStatus::Written) continue;
            for (int r = rxDetail.RecordCount() - 1; r >= 0; --r) {
                rxDetail.SetRecNo(r);
                if (GetFieldString(&rxDetail, QStringLiteral("CEGKOD")).compare(o.CEGKOD, Qt::CaseInsensitive) == 0)
                    rxDetail.Delete();
            }
        }
    }
    UpdateSums();
    const bool all = res.Written == groups.size();
    const bool partial = res.Written > 0 && !all;

    QStringList lines;
    if (res.Written <= 0) lines << QStringLiteral("Hiba keletkezett rögzítés során!");
    else lines << QString::number(res.Written) + QStringLiteral(" darab megrendelés rögzítve!");
    if (partial) {
        for (const TOrderWriteResult& o : res.Orders)
            if (o.Status == TOrderWriteStatus::Written)
                lines << QStringLiteral("Rögzítve: ") + o.Sorszam.BIZSORSZAM + QStringLiteral(" (") + GroupLine(o) + QStringLiteral(")");
        for (const TOrderWriteResult& o : res.Orders)
            if (o.Status != TOrderWriteStatus::Written) lines << QStringLiteral("Nem rögzítve: ") + GroupLine(o);
    }
    for (const TOrderWriteResult& o : res.Orders)
        if (o.Status == TOrderWriteStatus::DocumentFailed && !o.HeaderUndone)
            lines << QStringLiteral("A(z) ") + o.Sorszam.BIZSORSZAM +
                         QStringLiteral(" számú megrendelés fejléce dokumentum nélkül maradt, ellenőrizze a megrendelések listájában!");

    // A new order's working copy then holds exactly the unrecorded items, or is removed once every
    // item was recorded.
    if (KeepsWorkingCopy()) {
        if (rxDetail.IsEmpty()) QFile::remove(WorkingCopyFileName());
        else SaveWorkingItems();  // exactly the items not recorded
        if (partial) lines << QStringLiteral("A nem rögzített tételek a következő új megrendelésnél újra megjelennek.");
    } else if (FParams.OrderMode && FParams.UseWorkingCopy && FParams.SaveMode == TOrderSaveMode::SaveAsNew && partial) {
        // The copied order is still there, but the part already recorded must not be recorded
        // again from it: the rest goes to the working copy of the next new order.
        TRxMemoryData keep;
        // For a save-as-new order that was recorded only in part, the unrecorded items are merged
        // into the existing working copy. A code already there has RENDMENNY, NETTO and BRUTTO
        // added, so 5 there plus 3 here gives 8; other items are appended with all their fields.
        keep.CreateTable(ItemFields());
        TFDBFile f;
        try {
            try {
                if (f.LoadFromFile(WorkingCopyFileName())) f.AppendRecordsToDataSet(keep);
            } catch (const EFDBConvertError&) {
            }
            const int kod = keep.FieldIndex("KOD");
            for (int r = 0; r < rxDetail.RecordCount(); ++r) {
                const QString code = rxDetail.ValueAt(r, rxDetail.FieldIndex("KOD")).toString();
                int at = -1;
                for (int k = 0; k < keep.RecordCount() && at < 0; ++k)
                    if (keep.TextAt(keep.StoredRowAt(k), kod) == code) at = k;
                if (at >= 0) {
                    // The unfinished order has the product too: both quantities are kept, as
                    // one line (the next entry of its quantity prices it again).
                    keep.SetRecNo(at);
                    keep.Edit();
                    for (const char* f : {"RENDMENNY", "NETTO", "BRUTTO"})
                        keep.SetFieldValue(f, GetFieldFloat(&keep, f) + VariantToFloat(rxDetail.ValueAt(r, rxDetail.FieldIndex(f))));
                } else {
                    keep.Append();
                    for (int fld = 0; fld < rxDetail.FieldCount(); ++fld)
                        keep.SetFieldValue(rxDetail.Fields()[fld].Name, rxDetail.ValueAt(r, fld));
                }
                keep.Post();
            }
            TFDBFile out;
            out.LoadFromDataSet(keep, QString());
            out.SaveToFile(WorkingCopyFileName());
        } catch (const std::exception&) {
        }
        lines << QStringLiteral("A nem rögzített tételek a következő új megrendelésnél újra megjelennek.");
    }
    // The lines are joined with CR LF for the message box and also returned in res.Message.
    res.Message = lines.join(QStringLiteral("\r\n"));
    ShowMsg(QStringLiteral("Megrendelés"), res.Message);
    return res;
}
