#pragma once
// Order documents and the save path.
//
// An order leaves the shop as the document <BIZSORSZAM>.mgr, an FDB text file with one header
// record (table FEJ) and one record per item (table TETEL), closed by "[<MEGRENDELES_VEGE>]".
// Recording takes the entered items (CollectOrderedItems), groups them by source company
// (GroupItemsByCompany) and writes one order per group (WriteOrders): a header row in megfej.dbf
// with its serial number (StoreOrderHeader of the store), the document, and a row of the
// in-memory header table.
//
// Nothing here shows a message; WriteOrders answers per group what happened, and the caller
// (the product list's record step, the order-import command) tells the user.
#include "Dataset.h"
#include "MemData.h"
#include "UtilFileDB.h"
#include "UtilMegfej.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

// Data/Tetel/<number>.mgr: the document of every current order.
QString OrderDocumentPath(const QString& number);
// Data/Tetel/Arhiv/<number>.mgr: documents of archived orders.
QString ArchivedOrderDocumentPath(const QString& number);
// Ftp/Send/<number>.mgr: copies waiting to be uploaded.
QString OutgoingOrderDocumentPath(const QString& number);

// The last bytes of every document.
inline constexpr char OrderDocumentTrailer[] = "[<MEGRENDELES_VEGE>]";

// Widths of an ordered item's texts. The product code is kept as wide as the item table's KOD
// column: a code is never shortened, since a cut code would name another product (or none).
constexpr int RendeltTetelKodWidth = 50;
constexpr int RendeltTetelNevWidth = 50;
constexpr int RendeltTetelCegKodWidth = 20;
constexpr int RendeltTetelCegNevWidth = 50;
// The columns of an item table in these widths: KOD, NEV, RENDMENNY, EAR, BRUTTOEAR, NETTO,
// BRUTTO, then (withSourceCompany) CEGKOD and CEGNEV.
TFieldDefs RendeltTetelFields(bool withSourceCompany);

// One ordered item.
struct TRendeltTetel {
    QString NEV;  // at most RendeltTetelNevWidth characters (cut when taken)
    QString KOD;  // at most RendeltTetelKodWidth characters (never cut: see CollectOrderedItems)
    double RENDMENNY = 0;
    double EAR = 0;
    double BRUTTOEAR = 0;
    double NETTO = 0;
    double BRUTTO = 0;
    QString CEGKOD;  // at most 20
    QString CEGNEV;  // at most 50
};
using TListRendeltTetel = QVector<TRendeltTetel>;

// The items of one source company.
struct TCegTermek {
    QString CEGKOD;  // at most 20
    QString CEGNEV;  // at most 50
    qint32 Count = 0;
    double Netto = 0;   // sum of the items' NETTO
    double Brutto = 0;  // sum of the items' BRUTTO
    TListRendeltTetel Items;
};
using TListCegTermek = QVector<TCegTermek>;

// Appends one item per row of the item dataset (KOD, NEV, RENDMENNY, EAR, BRUTTOEAR, NETTO,
// BRUTTO, CEGKOD, CEGNEV; missing values empty / 0), first row to last. Controls are disabled
// meanwhile and the current row is restored. Texts are cut to their widths except KOD, which
// the item table already holds in RendeltTetelKodWidth characters.
void CollectOrderedItems(TListRendeltTetel& items, TDataSet& dataSet);
// The first item whose KOD equals kod, letter case ignored; -1 when none.
int FindOrderedItem(const TListRendeltTetel& items, const QString& kod);
// Appends the items to groups of the same CEGKOD (letter case ignored), in order of first
// appearance; a new group takes the item's CEGKOD and CEGNEV. Counts and sums grow per item.
void GroupItemsByCompany(TListCegTermek& groups, const TListRendeltTetel& items);

// Fills an empty FDB file with the document of one order: declarations of FEJ (20 fields) and
// TETEL (9 fields), the header record (SZALLHAT only when a deadline is given), one record per
// item and the trailer. The number, year and serial come from r.
void BuildOrderDocument(TFDBFile& file, const TSorszam& r, const TMegFej& header, const TListRendeltTetel& items);

// What happened to one group of WriteOrders.
enum class TOrderWriteStatus {
    Written,         // header row, document and in-memory row are in place
    NoNumber,        // the header was refused (no serial number, order to modify missing, ...)
    DocumentFailed,  // the document could not be written; see HeaderUndone
};
struct TOrderWriteResult {
    QString CEGKOD, CEGNEV;  // the group's source company
    qint32 ItemCount = 0;
    double Netto = 0, Brutto = 0;
    TOrderWriteStatus Status = TOrderWriteStatus::NoNumber;
    TSorszam Sorszam;  // the number the order got (also for DocumentFailed)
    // DocumentFailed: the header row was taken back (New, SaveAsNew: the row is deleted from
    // megfej.dbf; Modify: the row gets its earlier values back), so no header is left without a
    // document. False when even that failed; the caller must then name the number to the user.
    bool HeaderUndone = false;
};
using TListOrderWriteResult = QVector<TOrderWriteResult>;

// Where an order is stored: the orderer identifier of the settings (the prefix of document
// numbers) and the in-memory order header table that gains or updates the order's row (the
// windows pass dmMain->rxmdMegfej; the order-import command its own TMainData's table after
// LoadOrderHeaders). The table is not owned.
struct TOrderStore {
    QString RendeloID;
    TRxMemoryData* Megfej = nullptr;  // may be null: then no in-memory row is kept
};

// Stores one order: StoreOrderHeader (a new number for New / SaveAsNew, the old one for Modify),
// the document at OrderDocumentPath (New / SaveAsNew never overwrite an existing file: such a
// document counts as not written), the withdrawal of a waiting copy in Ftp/Send, and the
// in-memory row (New / SaveAsNew: appended; Modify: the row with that BIZSORSZAM updated).
// result is the number the order got (Written, DocumentFailed), (-1, -1, "") for NoNumber. A
// document that cannot be written takes its header row back (see TOrderWriteResult). Never throws; shows no message
// (StoreOrderHeader itself may show its refusals).
TOrderWriteStatus WriteOrderDocument(TOrderSaveMode mode, const QString& bizSorszam, const TMegFej& header,
                                     TSorszam& result, const TListRendeltTetel& items, const TOrderStore& store,
                                     bool* headerUndone = nullptr);

// One order per group, in order: a copy of header with SRCKOD, SRCNEV := the group's CEGKOD,
// CEGNEV and NETTO, BRUTTO := its sums, stored by WriteOrderDocument. Answers the number of
// orders written completely; results (when given) gets one entry per group. A failing group
// does not stop the others. Modify writes only the first group (an order keeps its one number);
// any further group is NoNumber.
int WriteOrders(TOrderSaveMode mode, const QString& bizSorszam, const TMegFej& header, const TListCegTermek& groups,
                const TOrderStore& store, TListOrderWriteResult* results = nullptr);

// Saves that ended abruptly (the program was killed, or the machine stopped, between storing an
// order's header row and putting its document in place), as found at the next start.
struct TUnfinishedOrders {
    QStringList Completed;        // documents that had been written whole under their side name, now in place
    QStringList WithoutDocument;  // header rows in state new whose document is nowhere
    int LeftoversRemoved = 0;     // side files of interrupted saves that were removed
};

// Side files younger than this are left alone: another program (the window, kelobolt-admin) may
// be saving right now.
constexpr int kSideFileMinAgeSecs = 60;

// Looks at Data/Tetel and megfej.dbf after a save may have been cut short. A side file
// "<number>.mgr.uj" is complete (it gets that name only once written whole): when megfej.dbf has
// the number's row and no document of it exists, it becomes the document; otherwise it is
// removed. Partial side files ("<number>.mgr.uj.XXXXXX", "<number>.mgr.XXXXXX") are removed.
// Then every row of megfej.dbf in state new (STATE 0 or empty) that has no document in Data/Tetel,
// Data/Tetel/Arhiv or Ftp/Send (and no side file younger than the minimum age) is listed: such an order cannot be sent, and the user decides in
// the order list (it is not taken back here, because another program's save may be half-way).
// Each completed or listed order gets a line in the debug log. Never throws; a missing megfej.dbf
// or Tetel folder is nothing to report.
TUnfinishedOrders CheckUnfinishedOrders(const QDateTime& now = QDateTime::currentDateTime());

// What the user is told about CheckUnfinishedOrders's findings (Hungarian, lines joined by CR LF);
// empty when there is nothing to tell.
QString UnfinishedOrdersText(const TUnfinishedOrders& found);
