#pragma once
// The rules of the order list that are not window code: which rows the state filter keeps, the
// items and totals of an order's document, marking, sending and deleting orders. The order list
// window and kelobolt-admin's orders command both call these.
//
// Orders are always found by their document number (BIZSORSZAM), never by a row position: the
// transfer tool rewrites megfej.dbf and the sync timer updates the in-memory header table while
// the list is open, so a row position may name another order by the time a command runs.
#include "Dataset.h"
#include "MemData.h"

#include <QString>
#include <QStringList>

// The items of "Megr.állapot" in their order; the position is the STATE the row must have.
enum class TOrderStateFilter { All = -1, New = 0, Sent = 1 };

// The state filter for a position of the state box: -1 (nothing selected) and 2 ("Összes") keep
// every row.
TOrderStateFilter OrderStateFilterFromIndex(int index);
// The current row passes the state filter: All keeps everything; otherwise STATE (read as an
// integer, empty = 0, so rows just saved count as new) equals the filter's value.
bool OrderStateMatches(const TDataSet& dataSet, TOrderStateFilter filter);

// The item table of the order list: KOD, NEV (text 50), RENDMENNY, EAR, BRUTTOEAR, NETTO, BRUTTO.
TFieldDefs OrderItemFields();

// The document of an order: Data/Tetel/Arhiv/<number>.mgr for archived orders, else
// Data/Tetel/<number>.mgr (an existing file of another letter case is found).
QString OrderListDocumentPath(const QString& number, bool archived);

// Empties items and appends the TETEL records of the order's document. False, with items left
// empty, when the document is missing or cannot be read (never throws).
bool LoadOrderItems(const QString& number, bool archived, TRxMemoryData& items);

// What an order's document holds: the number of items and the sums of their NETTO and BRUTTO.
struct TOrderDocumentSummary {
    bool Read = false;  // the document exists and was read
    int ItemCount = 0;
    double Netto = 0;
    double Brutto = 0;
};
TOrderDocumentSummary ReadOrderDocumentSummary(const QString& number, bool archived);

// Index of the number in the marked list, letter case ignored; -1 when absent.
int MarkedIndex(const QStringList& marked, const QString& number);

// "Jelöl": inverts JELOL of the current row and keeps marked in step (the number added when the
// row is now marked, removed when it is no longer). False when there is no current order (empty
// number) or the row could not be stored; nothing changes then.
bool ToggleOrderMark(TDataSet& headers, QStringList& marked);

// Copies the order's document (from the archive folder when fromArchive) to Ftp/Send, replacing
// a copy already there. False when the document is missing or the copy failed; a failed copy
// leaves no partial file behind.
bool CopyOrderDocumentToSend(const QString& number, bool fromArchive);

// Copies the document of every marked order that is in the header table (the filter is off
// meanwhile, so hidden rows are found too) to Ftp/Send, clears its JELOL and removes it from
// marked; numbers not in the table stay in marked. The current order stays current (the last row
// when it is gone). Answers the number of orders handled.
int SendMarkedOrders(TDataSet& headers, QStringList& marked, bool fromArchive);

// "Küld": the marked orders when there are any, else the current order (its mark cleared only
// when its document was copied); then the transfer tool is started with put.txt. Nothing at all
// when nothing is marked and there is no current order. Answers the number of documents handed
// to Ftp/Send.
int SendOrders(TDataSet& headers, QStringList& marked, bool fromArchive);

// "Töröl": the row of megfej.dbf whose BIZSORSZAM is the number is deleted (it stays in the file
// as a deleted record until the archive pass packs the table), then the row of that number in the
// header table (when given; found with its filter off) and the document in Data/Tetel. Nothing is
// deleted, and false is answered, when megfej.dbf cannot be opened or holds no such row. A copy in
// Ftp/Send is kept.
bool DeleteOrder(const QString& number, TDataSet* headers);
