#pragma once
// TFormCikkLista: the product list. In browse mode the shop looks through the wholesaler's
// catalogue (filters, sorting, Excel export, pictures); in order mode it also types an order:
// quantities through the quantity dialog, barcodes, inventory files, and "Rögzít (F2)", which asks
// for the order header and records one order per source company.
//
// The window is thin: every rule of entering and recording an order lives in TOrderEntry
// (OrderEntry.h), which the order-import command of kelobolt-admin drives as well. The window
// adds the filter boxes, the keys of both grids, the dialogs and the pictures.
//
// The product table is the shared one of the main data (rxmdTermek); the window clears its
// quantities when it opens and leaves it unfiltered when it closes.
#include "MainIni.h"
#include "OrderEntry.h"
#include "UtilDBF.h"
#include "UtilMegfej.h"
#include "Utils.h"
#include "frmBaseList.h"

#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class TMainData;

class TFormCikkLista : public TFormBaseList {
    Q_OBJECT
public:
    TFormCikkLista(TMainData& data, bool orderMode, TOrderSaveMode saveMode, const QString& docNo,
                   QWidget* parent = nullptr);
    ~TFormCikkLista() override;

    // ---- the steps ----
    void InitForm() override;
    void OpenTables(bool open) override;
    void FilterMaster(TDataSet& dataSet, bool& accept) override;
    void GetMasterSource(TDatasetSource& source) override;
    void GetDetailSource(TDatasetSource& source) override;
    void QueryMaster() override;
    void ApplyFilter(bool onlyIfDirty) override;
    void DetailFooterSum(const QString& fieldName, const QString& format, QString& text) override;

    // ---- order entry ----
    enum class TEntryKey { Enter, Delete };
    void EnterQuantity(const QString& code, TEntryKey key);
    void SyncMasterToDetail();
    QString CurrentProductCode() const;
    void FillAkciosItems();
    TOrderEntry* Entry() const { return FEntry.get(); }
    bool OrderMode() const { return FOrderMode; }
    TOrderSaveMode SaveMode() const { return FSaveMode; }
    bool PicturesReady() const { return FPicturesReady; }
    bool GyartoClicked() const { return FGyartoClicked; }
    QString TipusField() const { return FTipusField; }

    // ---- the window's parts ----
    QComboBox* cbForras = nullptr;
    QComboBox* cbGyarto = nullptr;
    QLineEdit* edtNev = nullptr;
    QComboBox* cbAkcios = nullptr;
    QComboBox* cbTipus = nullptr;
    QLabel* lblForras = nullptr;
    QLabel* lblGyarto = nullptr;
    QLabel* lblNev = nullptr;
    QLabel* lblAkcios = nullptr;
    QLabel* lblTipus = nullptr;
    QLabel* lblHelp = nullptr;
    QPushButton* btnTetelBeemel = nullptr;
    QPushButton* btnVonalkod = nullptr;
    QPushButton* btnTovabb = nullptr;
    QAction* actTovabb = nullptr;
    QAction* actVonalkod = nullptr;
    QAction* actTetelBeemel = nullptr;
    QMenu* pmMain = nullptr;
    QAction* pmTovabb = nullptr;
    TDbf dbfCeg;

    // ---- handlers ----
    void actTovabbExecute();
    void actVonalkodExecute();
    void actTetelBeemelExecute();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void done(int result) override;

private:
    // The filter boxes' values, taken once per filtering run rather than once per product.
    struct TFilterState {
        QString Source;
        QString Name;
        QString Gyarto;
        bool HasType = false;
        qint64 Type = 0;
        int Akcios = -1;
        QString AkciosText;
        const void* Fields = nullptr;  // the field list the indexes below were found in
        int CegKod = -1, Akc = -1, TipusNev = -1, TipusField = -1;
    };
    void PrepareFilter();
    void BuildHeader();
    void ShowCurrentPicture();
    void ProductGridKey(TEntryKey key);
    void ItemGridKey(TEntryKey key);
    void RefreshDetail();
    QString CurrentOrderSource() const;

    TMainData& FData;
    bool FOrderMode;
    TOrderSaveMode FSaveMode;
    QString FDocNo;
    TMainIni FSettings;
    TMegFej FCurrentHeader;  // the order being changed (Modify) as the order header table holds it
    bool FPicturesReady = false;
    bool FGyartoClicked = false;
    TListSzotarTetel FAkciosTypes;
    TListSzotarTetel FTipusList;
    QString FTipusField;
    QStringList FSourceCodes;  // KOD of each entry of the source box
    TFilterState FFilter;
    std::unique_ptr<TOrderEntry> FEntry;
    bool FClosing = false;
};

// Opens the product list modally in browse or order mode. When the product archive termek.zip is
// missing from the data folder, shows "Hiányzik a termek.dbf fájl!" (caption "Cikktörzs") instead.
void ProductListOpen(TMainData& data, bool orderMode, TOrderSaveMode saveMode, const QString& docNo,
                     QWidget* parent = nullptr);

// The quantity dialog's title: Mennyiség [db]   ("k": karton átváltás)
QString QuantityDialogTitle();
