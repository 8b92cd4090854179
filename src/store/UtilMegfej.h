#pragma once
// Order headers and serial numbers: the layouts of megfej.dbf / arhivmegfej.dbf and sorszam.dbf,
// the header record passed between the windows, and the operations that create the tables,
// hand out serial numbers and store a header row. Every table is opened for one operation and
// closed again (code page 1250), because the transfer tool changes megfej.dbf between them.
#include "Dataset.h"
#include "UtilDBF.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

struct TMegFej {
    QString UGYFELKOD, BOLTKOD, UGYNOKKOD, UGYFELNEV, IRSZAM, VAROS, UTCA;
    QDateTime KELT;
    QString IDO;        // at most 5 characters, "hh:nn"
    QDateTime SZALLHAT;  // invalid (or the zero date) = no deadline
    QString MEGJ1, MEGJ2;
    double NETTO = 0;
    double BRUTTO = 0;
    QString SRCKOD, SRCNEV;
};

// The result of storing a header; (-1, -1, "") = nothing was stored.
struct TSorszam {
    qint32 EV = -1;
    qint32 SORSZAM = -1;
    QString BIZSORSZAM;
};

enum class TOrderSaveMode { New = 0, Modify = 1, SaveAsNew = 3 };

constexpr int BizSorszamWidth = 20;  // the BIZSORSZAM column

// Full names in the data folder.
QString MegfejFileName();       // Data/megfej.dbf
QString ArhivMegfejFileName();  // Data/arhivmegfej.dbf
QString SorszamFileName();      // Data/sorszam.dbf

TListDBFField MegfejFields();   // the 22 columns of megfej.dbf and arhivmegfej.dbf, in order
TListDBFField SorszamFields();  // ID C50, SORSZAM N10

// RendeloID-yy-nnnnn (serial padded to at least five digits): BOLT01, 2024, 7 -> BOLT01-24-00007.
QString MakeBizSorszam(const QString& rendeloID, int year, int serial);
// The longest orderer identifier whose document numbers (with five-digit serials) fit the column.
constexpr int MaxRendeloIDLength = BizSorszamWidth - 9;

// Start-up: megfej.dbf then arhivmegfej.dbf, created when missing, restructured when their column
// count differs. False when a table could not be made right (the other is still tried); the full
// names of such files are appended to damaged.
bool CreateOrderHeaderTables(QStringList* damaged = nullptr);
bool CreateSerialNumberTable(QStringList* damaged = nullptr);

// NextSerialNumber's answer for a counter row whose SORSZAM is empty (or not above 0).
constexpr qint32 kSerialRowWithoutNumber = -1;

// The serial number for a key (RendeloID + four-digit year), never below floor; with advance the
// counter then holds the number after it (a new key is stored too). 0 when sorszam.dbf cannot be
// opened, kSerialRowWithoutNumber when the key's row has no number; nothing changes then.
// A failing write throws EDataSetError.
qint32 NextSerialNumber(const QString& key, bool advance, qint32 floor = 0);

// The highest serial already stored for the orderer and year in megfej.dbf and arhivmegfej.dbf:
// rows whose BIZSORSZAM is RendeloID-yy-<digits> and whose EV is the year (or empty); the larger of
// the number's digits and SORSZAM counts. 0 when there is none; a table that cannot be opened
// counts as empty.
qint32 HighestStoredSerial(const QString& rendeloID, int year);

// An order document of that number exists in Data/Tetel, Data/Tetel/Arhiv or Ftp/Send (any case).
bool OrderDocumentExists(const QString& bizSorszam);

// Appends (New, SaveAsNew) or updates (Modify: the row bizSorszam) the header row of megfej.dbf.
// rendeloID is the orderer identifier of the main settings. A new number is above every serial
// stored for the orderer and year (HighestStoredSerial) and skips numbers whose document already
// exists (OrderDocumentExists), so a lost or older sorszam.dbf never gives two orders one number;
// the counter is moved past it. Refused, with (-1, -1, "") and a message through ShowMsg, when the
// serial table cannot be opened or its row has no number (no serial 0, never two orders under one
// number) or when the document number would not fit its 20 characters, or when another writer
// keeps the numbering of megfej.dbf (TDbf::LockSequence) longer than the lock wait. Also
// (-1, -1, "") without a message when megfej.dbf cannot be opened or the row to modify is
// missing. A failing write throws EDataSetError after the tables are closed.
TSorszam StoreOrderHeader(TOrderSaveMode mode, const QString& bizSorszam, const TMegFej& header,
                          const QString& rendeloID);

// Pauses the save path for KB_TEST_SAVE_PAUSE_MS milliseconds (at most one second) between its
// steps, so that the crash tests can stop the program inside a save; unset (always, outside
// those tests) it does nothing.
void SaveStepPause();

// The current row of an order header dataset: UGYFELKOD, UGYFELNEV, BOLTKOD, UGYNOKKOD, MEGJ1,
// MEGJ2, SZALLHAT (invalid when empty), NETTO, BRUTTO, SRCKOD, SRCNEV; the rest stays empty.
TMegFej ReadOrderHeader(const TDataSet* dataSet);
