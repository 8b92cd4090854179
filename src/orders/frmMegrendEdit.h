#pragma once
// TFormMegrendEdit: the order header dialog opened by "Rögzít (F2)" of the product list. The user
// gives the delivery deadline, the customer (by code, or by name from the customer table), the
// agent and two remark lines; the order's totals are shown for reference. OK (F2) checks the
// mandatory customer code and hands back the filled header; Mégsem, or Esc after the exit
// question, closes it unconfirmed.
//
// Which fields are offered follows the main settings: UseUgyfelKod the customer fields,
// UseUgynokKod the agent field. The header itself is filled by the rules of OrderHeaderRules.h,
// which the order-import command shares.
#include "MainIni.h"
#include "OrderHeaderRules.h"
#include "UtilMegfej.h"
#include "frmBaseForm.h"

#include <QStringList>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class TDataSet;
class TDbDateTimePicker;

class TFormMegrendEdit : public TBaseForm {
    Q_OBJECT
public:
    // customers: the customer table (VKOD, VNEV, VIRS, VVAR, VUTC), read only; may be nullptr.
    TFormMegrendEdit(TOrderSaveMode mode, const TMegFej& header, const QString& bizSorszam, double netto,
                     double brutto, TDataSet* items, TDataSet* customers, QWidget* parent = nullptr);

    void InitForm() override;
    bool Confirmed() const { return FResult; }
    const TMegFej& Result() const { return FHeader; }
    const TMainIni& Settings() const { return FSettings; }

    // ---- the window's parts ----
    QTabWidget* pcMain = nullptr;
    QWidget* tsAlapadat = nullptr;
    TDbDateTimePicker* dtSzallHat = nullptr;
    QLineEdit* cbUgyfel = nullptr;
    QComboBox* cbUgyfelNev = nullptr;
    QLineEdit* cbUgynok = nullptr;
    QLineEdit* edtMegj1 = nullptr;
    QLineEdit* edtMegj2 = nullptr;
    QLabel* lblSzallHat = nullptr;
    QLabel* lblUgyfel = nullptr;
    QLabel* lblUgyfelNev = nullptr;
    QLabel* lblUgynok = nullptr;
    QLabel* lblMegj1 = nullptr;
    QLabel* lblMegj2 = nullptr;
    QLabel* lblOsszeg = nullptr;
    QLabel* lblUgyfelInfo = nullptr;
    QWidget* pnlBottom = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnMegsem = nullptr;
    QAction* actOK = nullptr;
    QAction* actMegsem = nullptr;

    // ---- handlers ----
    void cbUgyfelEnter() { FUgyfelChanged = false; }
    void cbUgyfelChange() { FUgyfelChanged = true; }
    void cbUgyfelExit();
    void cbUgyfelNevChange();
    void actOKExecute();
    void actMegsemExecute();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LoadCustomers();
    int CustomerIndex(const QString& code) const;  // position in the name list; -1
    void SetNameKey(const QString& code);
    TOrderHeaderInput Input() const;

    TOrderSaveMode FMode;
    TMegFej FGiven;
    TMegFej FHeader;
    QString FBizSorszam;
    double FNetto = 0;
    double FBrutto = 0;
    TDataSet* FItems = nullptr;
    TDataSet* FCustomers = nullptr;
    QStringList FCustomerCodes;  // VKOD of each entry of the name list
    TMainIni FSettings;
    bool FResult = false;
    bool FUgyfelChanged = false;
};

// Shows the dialog modally. True when the user confirmed; result then holds the edited header
// (SRCKOD and SRCNEV empty: the writer fills them per source company). result is untouched on
// false.
bool ShowOrderHeaderEditor(TOrderSaveMode mode, const TMegFej& header, const QString& bizSorszam, double netto,
                           double brutto, TDataSet* items, TDataSet* customers, TMegFej& result,
                           QWidget* parent = nullptr);
