/*
 * Builds and runs the order header dialog. The constructor lays out fixed-position widgets on a
 * single tab and wires up the F2 shortcut, the two buttons and the customer fields. InitForm, an
 * override of TBaseForm's, resets every field, reads the main settings, fills the customer name
 * list and seeds the inputs from InitialOrderHeaderInput. The customer code edit and the name
 * combo are kept in step through FCustomerCodes: picking a name writes its code, and leaving the
 * code edit after typing selects the matching name. OK gathers the inputs, checks them with the
 * shared header rules and builds FHeader; ShowOrderHeaderEditor hands that header out only when
 * FResult is set.
 */
#include "frmMegrendEdit.h"

#include "DbDateTimePicker.h"
#include "Messages.h"
#include "OrderHeaderRules.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTabWidget>

namespace {
// Fixed dialog size. KBottom is the height of the button strip, and the tab widget takes the rest:
// 398 - 48 = 350 pixels.
constexpr int KWidth = 594;
constexpr int KHeight = 398;
constexpr int KBottom = 48;

// Labels are 24 pixels high and 140 wide unless a width is given.
QLabel* MakeLabel(const QString& name, const QString& text, QWidget* parent, int x, int y, int w = 140)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setGeometry(x, y, w, 24);
    return l;
}

QLineEdit* MakeEdit(const QString& name, QWidget* parent, int x, int y, int w)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setGeometry(x, y, w, 26);
    return e;
}

// Used for the two information labels, the totals and the customer details.
void MakeBlue(QLabel* l)
{
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, Qt::blue);
    l->setPalette(p);
}
}  // namespace


TFormMegrendEdit::TFormMegrendEdit(TOrderSaveMode mode, const TMegFej& header, const QString& bizSorszam,
                                   double netto, double brutto, TDataSet* items, TDataSet* customers,
                                   QWidget* parent)
    : TBaseForm(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      FMode(mode), FGiven(header), FBizSorszam(bizSorszam), FNetto(netto), FBrutto(brutto), FItems(items),
      FCustomers(customers)
{
    setObjectName(QStringLiteral("FormMegrendEdit"));
    setWindowTitle(QStringLiteral("Megrendelés"));
    // With MSWindowsFixedSizeDialogHint the dialog cannot be resized, so the absolute geometries
    // below stay valid.
    setFixedSize(KWidth, KHeight);
    QFont f(QStringLiteral("Times New Roman"));
    f.setPixelSize(16);
    setFont(f);

    pcMain = new QTabWidget(this);
    pcMain->setObjectName(QStringLiteral("pcMain"));
    pcMain->setGeometry(0, 0, KWidth, KHeight - KBottom);
    tsAlapadat = new QWidget;
    tsAlapadat->setObjectName(QStringLiteral("tsAlapadat"));
    pcMain->addTab(tsAlapadat, QStringLiteral("Megrendelés adatai"));
    QWidget* p = tsAlapadat;

    const int lx = 14, fx = 160;
    lblSzallHat = MakeLabel(QStringLiteral("lblSzallHat"), QStringLiteral("Száll. határidő:"), p, lx, 14);
    dtSzallHat = new TDbDateTimePicker(p);
    dtSzallHat->setObjectName(QStringLiteral("dtSzallHat"));
    dtSzallHat->SetDisplayFormat(QStringLiteral("yyyy. mm. dd"));
    dtSzallHat->SetButtonVisible(true);
    dtSzallHat->SetEnabledRollingYear(true);
    dtSzallHat->setGeometry(fx, 12, 160, 26);

    // Left empty here; InitForm writes the totals text.
    lblOsszeg = MakeLabel(QStringLiteral("lblOsszeg"), QString(), p, fx, 44, 389);
    lblOsszeg->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    MakeBlue(lblOsszeg);

    lblUgyfel = MakeLabel(QStringLiteral("lblUgyfel"), QStringLiteral("Ügyfél kódja:"), p, lx, 72);
    cbUgyfel = MakeEdit(QStringLiteral("cbUgyfel"), p, fx, 70, 160);
    lblUgyfelNev = MakeLabel(QStringLiteral("lblUgyfelNev"), QStringLiteral("Ügyfél neve:"), p, lx, 104);
    cbUgyfelNev = new QComboBox(p);
    cbUgyfelNev->setObjectName(QStringLiteral("cbUgyfelNev"));
    cbUgyfelNev->setGeometry(fx, 102, 389, 26);
    cbUgyfelNev->setMaxVisibleItems(8);
    // Not editable, so a name can only be picked from the list. eventFilter upper-cases typed
    // letters for the combo's keyboard search.
    cbUgyfelNev->setEditable(false);
    lblUgyfelInfo = new QLabel(p);
    lblUgyfelInfo->setObjectName(QStringLiteral("lblUgyfelInfo"));
    lblUgyfelInfo->setGeometry(fx, 132, 389, 80);
    lblUgyfelInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    MakeBlue(lblUgyfelInfo);

    lblUgynok = MakeLabel(QStringLiteral("lblUgynok"), QStringLiteral("Ügynök kódja:"), p, lx, 220);
    cbUgynok = MakeEdit(QStringLiteral("cbUgynok"), p, fx, 218, 160);
    lblMegj1 = MakeLabel(QStringLiteral("lblMegj1"), QStringLiteral("Megj1:"), p, lx, 252);
    edtMegj1 = MakeEdit(QStringLiteral("edtMegj1"), p, fx, 250, 389);
    lblMegj2 = MakeLabel(QStringLiteral("lblMegj2"), QStringLiteral("Megj2:"), p, lx, 284);
    edtMegj2 = MakeEdit(QStringLiteral("edtMegj2"), p, fx, 282, 389);

    // One array drives both setups: each field gets InstallEnterFocus, and setTabOrder chains
    // neighbouring pairs, dtSzallHat to cbUgyfel and so on, ending at edtMegj1 to edtMegj2.
    QWidget* order[] = {dtSzallHat, cbUgyfel, cbUgyfelNev, cbUgynok, edtMegj1, edtMegj2};
    for (QWidget* w : order) InstallEnterFocus(w);
    for (int i = 0; i + 1 < int(std::size(order)); ++i) setTabOrder(order[i], order[i + 1]);

    pnlBottom = new QWidget(this);
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    pnlBottom->setGeometry(0, KHeight - KBottom, KWidth, KBottom);
    actOK = new QAction(this);
    actOK->setObjectName(QStringLiteral("actOK"));
    // WindowShortcut makes F2 work from any field. The button only triggers the action, so both
    // paths run actOKExecute.
    actOK->setShortcut(QKeySequence(Qt::Key_F2));
    actOK->setShortcutContext(Qt::WindowShortcut);
    addAction(actOK);
    actMegsem = new QAction(this);
    // Mégsem has no shortcut. Esc is handled in keyPressEvent instead, behind a confirmation.
    actMegsem->setObjectName(QStringLiteral("actMegsem"));
    addAction(actMegsem);
    connect(actOK, &QAction::triggered, this, &TFormMegrendEdit::actOKExecute);
    connect(actMegsem, &QAction::triggered, this, &TFormMegrendEdit::actMegsemExecute);
    btnOK = new QPushButton(QStringLiteral("OK (F2)"), pnlBottom);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setGeometry(KWidth - 2 * 140 - 16, 8, 140, 32);
    // With autoDefault off, Enter in a field does not press either button.
    btnOK->setAutoDefault(false);
    btnMegsem = new QPushButton(QStringLiteral("Mégsem (ESC)"), pnlBottom);
    btnMegsem->setObjectName(QStringLiteral("btnMegsem"));
    btnMegsem->setGeometry(KWidth - 140 - 8, 8, 140, 32);
    btnMegsem->setAutoDefault(false);
    connect(btnOK, &QPushButton::clicked, actOK, &QAction::trigger);
    connect(btnMegsem, &QPushButton::clicked, actMegsem, &QAction::trigger);

    // The filter sees focus changes of the code edit and key presses of the name combo.
    cbUgyfel->installEventFilter(this);
    cbUgyfelNev->installEventFilter(this);
    // textEdited fires only on user edits, not on setText. Codes written by InitForm or copied in
    // from the name combo therefore never set FUgyfelChanged.
    connect(cbUgyfel, &QLineEdit::textEdited, this, [this] { cbUgyfelChange(); });
    // currentIndexChanged also fires on programmatic changes, so every SetNameKey outside
    // LoadCustomers runs cbUgyfelNevChange and copies the code back.
    connect(cbUgyfelNev, &QComboBox::currentIndexChanged, this, [this] { cbUgyfelNevChange(); });
}

void TFormMegrendEdit::LoadCustomers()
{
    // The combo shows VNEV and keeps VKOD as item data, and FCustomerCodes holds the same VKOD at
    // the same index. The signal blocker covers the whole function, so clearing, filling and the
    // final deselection do not run cbUgyfelNevChange. With no table, or a closed one, the list
    // stays empty.
    FCustomerCodes.clear();
    const QSignalBlocker block(cbUgyfelNev);
    cbUgyfelNev->clear();
    if (!FCustomers || !FCustomers->Active()) return;
    TDisableControls disabled(FCustomers);
    // The customer table's cursor is saved and put back, so filling the list does not move it; a
    // negative bookmark is not restored.
    const TBookmark mark = FCustomers->GetBookmark();
    const int kod = FCustomers->FieldIndex(QStringLiteral("VKOD"));
    const int nev = FCustomers->FieldIndex(QStringLiteral("VNEV"));
    for (FCustomers->First(); !FCustomers->Eof(); FCustomers->Next()) {
        const QString code = FCustomers->AsString(kod);
        FCustomerCodes.append(code);
        cbUgyfelNev->addItem(FCustomers->AsString(nev), code);
    }
    if (mark >= 0) FCustomers->GotoBookmark(mark);
    cbUgyfelNev->setCurrentIndex(-1);
}

int TFormMegrendEdit::CustomerIndex(const QString& code) const
{
    // Exact, case-sensitive match. An empty or unknown code gives -1, which clears the combo's
    // selection.
    if (code.isEmpty()) return -1;
    return int(FCustomerCodes.indexOf(code));
}

// With index -1 there is no current data, so cbUgyfelNevChange looks up an empty code.
void TFormMegrendEdit::SetNameKey(const QString& code) { cbUgyfelNev->setCurrentIndex(CustomerIndex(code)); }

void TFormMegrendEdit::InitForm()
{
    TBaseForm::InitForm();
    // Reset so that a form shown again starts unconfirmed.
    FResult = false;
    ReadMainIni(FSettings);
    LoadCustomers();
    dtSzallHat->Clear();
    cbUgyfel->clear();
    cbUgynok->clear();
    edtMegj1->clear();
    edtMegj2->clear();
    lblUgyfelInfo->clear();

    // Without UseUgyfelKod all five customer widgets are hidden, including the details label.
    const bool customer = FSettings.UseUgyfelKod;
    for (QWidget* w : {static_cast<QWidget*>(cbUgyfel), static_cast<QWidget*>(lblUgyfel),
                       static_cast<QWidget*>(cbUgyfelNev), static_cast<QWidget*>(lblUgyfelNev),
                       static_cast<QWidget*>(lblUgyfelInfo)})
        w->setVisible(customer);
    cbUgynok->setVisible(FSettings.UseUgynokKod);
    lblUgynok->setVisible(FSettings.UseUgynokKod);

    lblOsszeg->setText(OrderTotalsText(FNetto, FBrutto));
    dtSzallHat->setFocus();

    // The inputs are seeded only after the fields are cleared and the name list exists. A name is
    // selected only in Modify mode, so other modes open with no name chosen even when a code is
    // prefilled.
    const TOrderHeaderInput start = InitialOrderHeaderInput(FMode, FSettings, FGiven);
    dtSzallHat->SetValue(start.SzallHat);
    cbUgynok->setText(start.UgynokKod);
    cbUgyfel->setText(start.UgyfelKod);
    edtMegj1->setText(start.Megj1);
    edtMegj2->setText(start.Megj2);
    if (FMode == TOrderSaveMode::Modify) SetNameKey(start.UgyfelKod);
}

void TFormMegrendEdit::cbUgyfelExit()
{
    // The name follows the code only when the user typed since entering the edit; an unknown code
    // clears the selection. The flag is cleared either way.
    if (FUgyfelChanged) SetNameKey(cbUgyfel->text());
    FUgyfelChanged = false;
}

void TFormMegrendEdit::cbUgyfelNevChange()
{
    TVevo customer;
    // When no customer is found for the selected entry's code, or nothing is selected, only the
    // details are cleared and the code edit keeps its text.
    if (!::FindCustomer(FCustomers, cbUgyfelNev->currentData().toString(), customer)) {
        lblUgyfelInfo->clear();
        return;
    }
    cbUgyfel->setText(customer.VKOD);
    lblUgyfelInfo->setText(CustomerInfoText(customer));
}

TOrderHeaderInput TFormMegrendEdit::Input() const
{
    TOrderHeaderInput input;
    input.UgyfelKod = cbUgyfel->text();
    input.UgynokKod = cbUgynok->text();
    input.SzallHat = dtSzallHat->Value();
    input.Megj1 = edtMegj1->text();
    input.Megj2 = edtMegj2->text();
    // The totals come from the constructor, not from any field.
    input.Netto = FNetto;
    input.Brutto = FBrutto;
    return input;
}

void TFormMegrendEdit::actOKExecute()
{
    const TOrderHeaderInput input = Input();
    // When a customer code is required and empty, the focus moves to the code edit first.
    // CheckOrderHeaderInput alone decides whether to stop.
    if (CustomerCodeRequired(FSettings) && input.UgyfelKod.isEmpty()) cbUgyfel->setFocus();
    if (!CheckOrderHeaderInput(FSettings, input)) return;
    // On success the name list is aligned with the final code, FHeader is built with the current
    // time, and the dialog closes accepted.
    SetNameKey(input.UgyfelKod);
    FHeader = MakeOrderHeader(FSettings, input, FCustomers, QDateTime::currentDateTime());
    FResult = true;
    accept();
}

void TFormMegrendEdit::actMegsemExecute()
{
    FResult = false;
    reject();
}

void TFormMegrendEdit::keyPressEvent(QKeyEvent* event)
{
    // Esc without modifiers is always consumed here. The dialog closes only when ConfirmExit
    // agrees and stays open otherwise. Every other key goes to TBaseForm.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        if (ConfirmExit()) {
            FResult = false;
            reject();
        }
        return;
    }
    TBaseForm::keyPressEvent(event);
}

bool TFormMegrendEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == cbUgyfel) {
        // Entering the code edit clears FUgyfelChanged and leaving it runs cbUgyfelExit.
        if (event->type() == QEvent::FocusIn) cbUgyfelEnter();
        else if (event->type() == QEvent::FocusOut) cbUgyfelExit();
    } else if (watched == cbUgyfelNev && event->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(event);
        const QString upper = ke->text().toUpper();
        // Only text whose upper case differs is re-sent, and the original event is swallowed. The
        // re-sent event passes this filter again, but it is already upper case, so it goes through
        // unchanged.
        if (!ke->text().isEmpty() && upper != ke->text()) {
            // The names are stored in capitals: the incremental search gets the capital letter.
            QKeyEvent capital(QEvent::KeyPress, ke->key(), ke->modifiers(), upper, ke->isAutoRepeat(), ke->count());
            QCoreApplication::sendEvent(cbUgyfelNev, &capital);
            return true;
        }
    }
    return TBaseForm::eventFilter(watched, event);
}

bool ShowOrderHeaderEditor(TOrderSaveMode mode, const TMegFej& header, const QString& bizSorszam, double netto,
                           double brutto, TDataSet* items, TDataSet* customers, TMegFej& result, QWidget* parent)
{
    // The form lives on the stack for the modal run, and result is assigned only when the user
    // confirmed.
    TFormMegrendEdit form(mode, header, bizSorszam, netto, brutto, items, customers, parent);
    form.ShowModal();
    if (!form.Confirmed()) return false;
    result = form.Result();
    return true;
}
