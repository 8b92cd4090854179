#pragma once
// TOrderEntry: the order-entry rules of the product list, apart from its window. The product
// list window (TFormCikkLista) and the order-import command of kelobolt-admin both drive one of
// these; the window adds only dialogs, keys, filters and focus around it.
//
// It works on the product table as the caller shows it (the shared rxmdTermek, filtered by the
// window's filter boxes): every lookup by code (SetQuantity, barcodes, the inventory import)
// finds only LISTED products, and moves the product table's current row to the product found.
// It owns the item table rxDetail (one row per ordered product) which the window shows as its
// detail grid. Messages go through ShowMsg (Messages.h): the window shows them as dialogs, the
// command prints them.
//
// Typical use (order mode):
//   TOrderEntry entry(&dm.rxmdTermek, params);
//   entry.StartItems();                 // empty item table
//   entry.ClearProductQuantities();     // RENDMENNY of the products emptied
//   entry.LoadOrderItems(...) / entry.LoadWorkingItems();
//   ... entry.CheckSourceRule(); dialog; entry.AcceptQuantity(code, q); ...
//   entry.RecordOrder(header, store);   // after the header editor's OK
#include "MainIni.h"
#include "MemData.h"
#include "UtilDataSet.h"
#include "UtilMegfej.h"
#include "UtilMegrend.h"
#include "Utils.h"

#include <QString>
#include <functional>

// The opening parameters of the product list.
struct TOrderEntryParams {
    bool OrderMode = false;                         // false: browse mode, nothing can be entered
    TOrderSaveMode SaveMode = TOrderSaveMode::New;  // New, Modify FDocNo, or SaveAsNew from FDocNo
    QString DocNo;                                  // BIZSORSZAM of the order changed or copied
    QString SrcKod;  // Modify: SRCKOD of the order being changed (only its products may be entered)
    TMainIni Settings;  // the settings as read when the window opened
    // New orders of the window keep Data/temptetel.fdb; a caller that records on its own (the
    // order-import command) sets this false so that the shop's unfinished order stays untouched.
    bool UseWorkingCopy = true;
};

// Outcome of an inventory import.
struct TInventoryImportResult {
    bool FileRead = false;  // false: missing or unreadable file (Error says why); nothing changed
    QString Error;
    int UsableLines = 0;    // lines with exactly five fields
    int Applied = 0;        // lines that set a quantity
    int UnknownBarcode = 0; // barcode not in the barcode list
    int NotListed = 0;      // product not among the listed products
    int Refused = 0;        // refused by CheckQuantity (only with check) or a negative quantity
};

// Outcome of recording.
struct TRecordOrderResult {
    int Written = 0;                  // orders recorded completely
    TListOrderWriteResult Orders;     // one entry per source company, in order
    QString Message;                  // the text shown (caption "Megrendelés")
};

class TOrderEntry {
public:
    // products: the product table (not owned; must outlive this object).
    TOrderEntry(TDataSet* products, const TOrderEntryParams& params);

    const TOrderEntryParams& Params() const { return FParams; }
    TDataSet* Products() const { return FProducts; }

    // ---- the item table ----
    // KOD (text 50), NEV (50), RENDMENNY, EAR, BRUTTOEAR, NETTO, BRUTTO (float), CEGKOD (20), CEGNEV (50).
    static TFieldDefs ItemFields();
    TRxMemoryData rxDetail;
    // Creates the item table empty (with ItemFields).
    void StartItems();
    // RENDMENNY of every product row that holds a non-zero quantity is set empty.
    void ClearProductQuantities();

    // ---- footer sums of NETTO and BRUTTO ----
    void UpdateSums();
    const TListSumField& Sums() const { return FSums; }
    double NettoSum() const;
    double BruttoSum() const;

    // ---- the working copy of a new order (Data/temptetel.fdb) ----
    static QString WorkingCopyFileName();
    // Whether this entry keeps a working copy: order mode with New (and UseWorkingCopy).
    bool KeepsWorkingCopy() const;
    // Saves the whole item table over the working copy (only when KeepsWorkingCopy). False when
    // the file could not be written (the old file then stays).
    bool SaveWorkingItems();
    // Appends the working copy's rows to the item table (only when KeepsWorkingCopy and the file
    // exists), shows their quantities in the product rows and recomputes the sums. A damaged file
    // is left alone: what was read stays, except rows without a product code or a quantity above
    // 0, which are not items. Answers the number of rows taken.
    int LoadWorkingItems();
    // Modify / SaveAsNew: appends the document's TETEL records to the item table, goes to the
    // first item, shows the quantities; sums recomputed in any case. Errors are ignored; rows
    // without a product code or a quantity above 0 are dropped, as for the working copy.
    int LoadOrderItems(const QString& fileName);
    // Every listed product whose KOD equals an item's KOD (letter case ignored) gets that item's
    // quantity in RENDMENNY. The product table's current row is kept.
    void ShowItemQuantities();

    // ---- the rules ----
    // Modify only: the current product must belong to the order's source (CEGKOD exactly
    // SrcKod); otherwise "Csak saját forrásból lehet rendelni!" (caption "Hiba") and false.
    // True in the other modes.
    bool CheckSourceRule();
    // Minimum quantity, whole cartons, stock, for the current product and the settings; may
    // change q and shows its warnings. True when q is accepted.
    bool CheckQuantity(qint64& q);
    // Locates code among the listed products (stays when it is current); false when absent.
    bool LocateProduct(const QString& code);
    // Sets the ordered quantity of a listed product: the product's RENDMENNY, the priced item row
    // (0 deletes it), the sums and the working copy. False (nothing changed) when code is not
    // listed or the entry is in browse mode.
    bool SetQuantity(const QString& code, qint64 q);
    // After the quantity dialog: CheckQuantity on the product of code, then SetQuantity.
    bool AcceptQuantity(const QString& code, qint64 q);
    // Del on a product: the source rule, then SetQuantity (code, 0).
    bool DeleteQuantity(const QString& code);
    // Deletes the current item row, recomputes the sums and saves the working copy.
    bool DeleteItemRow();
    // The product grid follows the item grid: locates the current item's KOD among the listed
    // products (nothing when it is filtered out).
    void SyncMasterToDetail();

    // Enter / Del on the item grid. With the current item's KOD (nothing when empty): when the
    // product table is filtered and its current product is another one, the filter is lifted for
    // the lookup (position and filter restored afterwards). Found: enterQuantity(code) is called
    // (the window's dialog for Enter, DeleteQuantity for Del). Not found: Del removes the item row;
    // Enter shows "Nem található a termék!" (caption "Hiba").
    enum class TItemKeyResult { Nothing, Entered, RowDeleted, NotFound };
    TItemKeyResult ItemKey(bool isDelete, const std::function<void(const QString& code)>& enterQuantity);

    // ---- barcodes and inventory files ----
    // The product of a barcode among the listed products, made current; empty when the barcode is
    // unknown or its product is not listed ("Nem található az alábbi vonalkód:" + CR LF + barcode,
    // caption "Vonalkód"), or when its entry has no product code (no message).
    QString BarcodeProductCode(const QString& barcode, const TListVonalkod& barcodes);
    // Every usable line of the file sets its product's quantity (SetQuantity); a later line wins,
    // 0 removes. With check, CheckQuantity applies to each line too (its messages shown, refused
    // lines skipped); without it no rule and no source rule applies, as for the window's import.
    // Lines with a negative quantity are skipped.
    TInventoryImportResult ImportInventoryFile(const QString& fileName, const TListVonalkod& barcodes,
                                               bool check = false);

    // ---- recording ----
    bool HasItems() const;
    // After the header editor's OK: the items grouped by source company and written by
    // WriteOrders (one order per company). Then the message (caption "Megrendelés"):
    // "N darab megrendelés rögzítve!", or "Hiba keletkezett rögzítés során!" when none was
    // written; when only some were, it lists which orders were recorded and which were not.
    // Recorded items leave the item table. In New mode the working copy is deleted when every
    // order was recorded, otherwise it keeps exactly the items not recorded; a partly recorded
    // SaveAsNew adds its unrecorded items to the working copy (a product already there gets
    // both quantities). So nothing is lost and nothing is recorded twice.
    TRecordOrderResult RecordOrder(const TMegFej& header, const TOrderStore& store);

private:
    void PriceItem(qint64 q);
    int ItemRowOf(const QString& code);

    TDataSet* FProducts;
    TOrderEntryParams FParams;
    TListSumField FSums;
    bool FSuspendSave = false;  // during an import: one save at the end
};
