#pragma once
// TFormMegrendList: the order list. The order headers in the upper grid (the shared in-memory
// header table itself, current or archived orders), the items of the selected order from its
// document in the lower grid, filters in the header panel, and the commands to create, modify,
// copy, delete, mark and send orders. Archived orders can only be marked and sent.
//
// The window is thin: deleting, marking, sending and the state filter are the rules of
// UtilMegrendList, which kelobolt-admin uses as well. The opener connects the sync timer's
// OrderHeadersSynced to OrderHeadersSynced, so a status file applied while the list is open
// recounts it. The window leaves the shared header table unfiltered when it closes; marks (JELOL)
// stay in the table, the list of orders marked in this opening (Marked) does not.
#include "UtilMegfej.h"
#include "frmBaseList.h"

#include <QStringList>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class TDbDateTimePicker;
class TMainData;

class TFormMegrendList : public TFormBaseList {
    Q_OBJECT
public:
    TFormMegrendList(TMainData& data, bool archive, QWidget* parent = nullptr);
    ~TFormMegrendList() override;

    // ---- the steps ----
    void InitForm() override;
    void GetMasterSource(TDatasetSource& source) override;
    void GetDetailSource(TDatasetSource& source) override;
    void QueryDetail() override;
    void FilterMaster(TDataSet& dataSet, bool& accept) override;

    bool Archive() const { return FArchive; }
    const QStringList& Marked() const { return FMarked; }
    // The number of the order under the cursor; empty when there is none.
    QString CurrentNumber() const;

    // ---- commands ----
    bool ArchiveGuard();
    // "RendeloID" of the settings is set; otherwise the message, and false.
    bool OrdererIdentifierGuard();
    void actUjExecute();
    void actModositExecute();
    void actSaveAsExecute();
    void actDeleteExecute();
    void actJelolExecute();
    void actElkuldExecute();

    // ---- handlers ----
    void dsMasterDataChange();
    void dsDetailDataChange();
    void grdMasterDblClick();
    // The sync timer updated order rows: recount the caption.
    void OrderHeadersSynced();

    // ---- the window's parts ----
    QLabel* lblSorszam = nullptr;
    QLabel* lblUgyfelkod = nullptr;
    QLabel* lblKelt = nullptr;
    QLabel* lblSzallHat = nullptr;
    QLabel* lblState = nullptr;
    QLineEdit* edtSorszam = nullptr;
    QLineEdit* edtUgyfelkod = nullptr;
    TDbDateTimePicker* dtKeltTol = nullptr;
    TDbDateTimePicker* dtKeltIg = nullptr;
    TDbDateTimePicker* dtSzallHatTol = nullptr;
    TDbDateTimePicker* dtSzallHatIg = nullptr;
    QComboBox* cbState = nullptr;
    QWidget* pnlMasterGridFooter = nullptr;
    QPlainTextEdit* mmMasterFooter = nullptr;
    QAction* actUj = nullptr;
    QAction* actModosit = nullptr;
    QAction* actSaveAs = nullptr;
    QAction* actDelete = nullptr;
    QAction* actJelol = nullptr;
    QAction* actElkuld = nullptr;
    QPushButton* btnUj = nullptr;
    QPushButton* btnModosit = nullptr;
    QPushButton* btnSaveAs = nullptr;
    QPushButton* btnTorol = nullptr;
    QPushButton* btnJelol = nullptr;
    QPushButton* btnKuld = nullptr;
    QMenu* PopupMenu1 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void done(int result) override;

private:
    void BuildHeader();
    void OpenProductList(TOrderSaveMode mode, const QString& number);
    void ShowRemarks();
    void ShowCurrentItemPicture();
    TDataSet* Headers() const;

    TMainData& FData;
    bool FArchive = false;
    bool FClosing = false;
    QStringList FMarked;
};
