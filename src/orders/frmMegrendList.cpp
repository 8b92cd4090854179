/*
 * Implements the order list window over the live or archived header table chosen at construction.
 * BuildHeader creates the command actions and buttons, the filter fields and the remarks footer,
 * and connects the header table's signals. InitForm defines the grid columns, applies the default
 * state filter and runs the first query. From then on FilterMaster keeps only the rows inside the
 * date ranges, text filters and state. Moving in the master grid reloads the item grid from the
 * order's document and shows the order's remarks. The commands hand the current order's number to
 * UtilMegrendList or to the product list, and done() leaves the shared table unfiltered with no
 * filter callback.
 */
#include "frmMegrendList.h"

#include "DbDateTimePicker.h"
#include "MainIni.h"
#include "Messages.h"
#include "UtilMegfej.h"
#include "UtilMegrendList.h"
#include "Utils.h"
#include "dMainData.h"
#include "frmCikkLista.h"
#include "frmViewPicture.h"

#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// Title of the message shown when a command is refused in the archive.
const QString kArchiveTitle = QStringLiteral("Archív megrendelések");

QAction* NewAction(const QString& name, const QString& text, const QKeySequence& key, QWidget* owner)
{
    // ListAction gives the name and the key, and the caption is set afterwards; NewButton reads
    // that caption.
    QAction* a = ListAction(name, key, owner);
    a->setText(text);
    return a;
}

QPushButton* NewButton(const QString& name, QAction* action, QWidget* parent)
{
    // Buttons take the action's caption, so each button, its shortcut hint and its menu entry
    // agree.
    return ListHeaderButton(action->text(), name, action, parent);
}

QLabel* NewLabel(const QString& name, const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

TDbDateTimePicker* NewDateField(const QString& name, QWidget* parent)
{
    auto* d = new TDbDateTimePicker(parent);
    d->setObjectName(name);
    d->SetDisplayFormat(QStringLiteral("yyyy. mm. dd"));
    d->SetButtonVisible(true);
    d->SetClickKey(QKeySequence(Qt::ALT | Qt::Key_Down));
    d->SetEnabledRollingYear(true);
    d->setMinimumWidth(110);
    return d;
}

// The keypad modifier is masked out, so Enter on the numeric keypad counts, while Shift+Enter or
// Ctrl+Delete do not.
bool IsKey(const QKeyEvent* ke, int key)
{
    return ke->key() == key && (ke->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

bool IsEnter(const QKeyEvent* ke) { return IsKey(ke, Qt::Key_Return) || IsKey(ke, Qt::Key_Enter); }
}  // namespace

TFormMegrendList::TFormMegrendList(TMainData& data, bool archive, QWidget* parent)
    : TFormBaseList(parent), FData(data), FArchive(archive)
{
    setObjectName(QStringLiteral("FormMegrendList"));
    setWindowTitle(QStringLiteral("Megrendelések listája"));
    BuildHeader();
}

TFormMegrendList::~TFormMegrendList() = default;

void TFormMegrendList::BuildHeader()
{
    // Tall enough for the two button rows beside the three-row filter grid.
    pnlHeader->setFixedHeight(121);
    actUj = NewAction(QStringLiteral("actUj"), QStringLiteral("Új - (Ins)"), QKeySequence(Qt::Key_Insert), this);
    actModosit = NewAction(QStringLiteral("actModosit"), QStringLiteral("Módosít (Enter)"), QKeySequence(), this);
    actSaveAs = NewAction(QStringLiteral("actSaveAs"), QStringLiteral("Mentés újként (F4)"), QKeySequence(Qt::Key_F4), this);
    // Delete has no shortcut of its own; the Del key reaches it through the master grid's event
    // filter, as Enter does for Modify.
    actDelete = NewAction(QStringLiteral("actDelete"), QStringLiteral("Töröl - (Del)"), QKeySequence(), this);
    actJelol = NewAction(QStringLiteral("actJelol"), QStringLiteral("Jelöl (F8)"), QKeySequence(Qt::Key_F8), this);
    actElkuld = NewAction(QStringLiteral("actElkuld"), QStringLiteral("Küld (F6)"), QKeySequence(Qt::Key_F6), this);
    connect(actUj, &QAction::triggered, this, [this] { actUjExecute(); });
    connect(actModosit, &QAction::triggered, this, [this] { actModositExecute(); });
    connect(actSaveAs, &QAction::triggered, this, [this] { actSaveAsExecute(); });
    connect(actDelete, &QAction::triggered, this, [this] { actDeleteExecute(); });
    connect(actJelol, &QAction::triggered, this, [this] { actJelolExecute(); });
    connect(actElkuld, &QAction::triggered, this, [this] { actElkuldExecute(); });

    btnUj = NewButton(QStringLiteral("btnUj"), actUj, pnlHeader);
    btnUj->setFocusPolicy(Qt::TabFocus);
    btnModosit = NewButton(QStringLiteral("btnModosit"), actModosit, pnlHeader);
    btnSaveAs = NewButton(QStringLiteral("btnSaveAs"), actSaveAs, pnlHeader);
    btnTorol = NewButton(QStringLiteral("btnTorol"), actDelete, pnlHeader);
    btnJelol = NewButton(QStringLiteral("btnJelol"), actJelol, pnlHeader);
    btnKuld = NewButton(QStringLiteral("btnKuld"), actElkuld, pnlHeader);
    // Ten buttons do not fit one row beside the filters: the order commands make the upper row,
    // the list's own commands the lower one, both to the right of the filters.
    if (auto* header = qobject_cast<QHBoxLayout*>(pnlHeader->layout())) {
        auto* rows = new QVBoxLayout;
        auto* upper = new QHBoxLayout;
        auto* lower = new QHBoxLayout;
        for (QPushButton* b : {btnUj, btnModosit, btnSaveAs, btnTorol, btnJelol, btnKuld}) upper->addWidget(b);
        lower->addStretch(1);
        for (QPushButton* b : {btnExcel, btnLekerdez, btnGridSettings, btnKilep}) {
            header->removeWidget(b);
            lower->addWidget(b);
        }
        rows->addLayout(upper);
        rows->addLayout(lower);
        header->addLayout(rows);
    }

    lblSorszam = NewLabel(QStringLiteral("lblSorszam"), QStringLiteral("Sorszám:"), pnlHeader);
    lblUgyfelkod = NewLabel(QStringLiteral("lblUgyfelkod"), QStringLiteral("Ügyfélkód:"), pnlHeader);
    lblKelt = NewLabel(QStringLiteral("lblKelt"), QStringLiteral("Kelt(tól-ig)"), pnlHeader);
    lblSzallHat = NewLabel(QStringLiteral("lblSzallHat"), QStringLiteral("Száll.hat(tól-ig)"), pnlHeader);
    lblState = NewLabel(QStringLiteral("lblState"), QStringLiteral("Megr.állapot"), pnlHeader);
    edtSorszam = new QLineEdit(pnlHeader);
    edtSorszam->setObjectName(QStringLiteral("edtSorszam"));
    edtUgyfelkod = new QLineEdit(pnlHeader);
    edtUgyfelkod->setObjectName(QStringLiteral("edtUgyfelkod"));
    for (QLineEdit* e : {edtSorszam, edtUgyfelkod}) e->setMinimumWidth(110);
    dtKeltTol = NewDateField(QStringLiteral("dtKeltTol"), pnlHeader);
    dtKeltIg = NewDateField(QStringLiteral("dtKeltIg"), pnlHeader);
    dtSzallHatTol = NewDateField(QStringLiteral("dtSzallHatTol"), pnlHeader);
    dtSzallHatIg = NewDateField(QStringLiteral("dtSzallHatIg"), pnlHeader);
    cbState = new QComboBox(pnlHeader);
    cbState->setObjectName(QStringLiteral("cbState"));
    // The three items match TOrderStateFilter's positions. Index -1, nothing selected, maps to
    // All, as does "Összes".
    cbState->addItems({QStringLiteral("Új"), QStringLiteral("Elküldött"), QStringLiteral("Összes")});
    cbState->setCurrentIndex(-1);

    auto* grid = new QGridLayout;
    grid->addWidget(lblSorszam, 0, 0);
    grid->addWidget(edtSorszam, 0, 1);
    grid->addWidget(lblUgyfelkod, 1, 0);
    grid->addWidget(edtUgyfelkod, 1, 1);
    grid->addWidget(lblKelt, 0, 2);
    grid->addWidget(dtKeltTol, 0, 3);
    grid->addWidget(dtKeltIg, 0, 4);
    grid->addWidget(lblSzallHat, 1, 2);
    grid->addWidget(dtSzallHatTol, 1, 3);
    grid->addWidget(dtSzallHatIg, 1, 4);
    grid->addWidget(lblState, 2, 0);
    grid->addWidget(cbState, 2, 1);
    HeaderControls->addLayout(grid);

    // Tab runs from the first button through the filter fields and the state box, then into the
    // master grid and the item grid.
    QWidget* order[] = {btnUj, edtSorszam, edtUgyfelkod, dtKeltTol, dtKeltIg, dtSzallHatTol, dtSzallHatIg, cbState};
    for (int i = 0; i + 1 < int(std::size(order)); ++i) setTabOrder(order[i], order[i + 1]);
    setTabOrder(cbState, grdMaster->View());
    setTabOrder(grdMaster->View(), grdDetail->View());
    for (QWidget* w : {static_cast<QWidget*>(edtSorszam), static_cast<QWidget*>(edtUgyfelkod),
                       static_cast<QWidget*>(dtKeltTol), static_cast<QWidget*>(dtKeltIg),
                       static_cast<QWidget*>(dtSzallHatTol), static_cast<QWidget*>(dtSzallHatIg),
                       static_cast<QWidget*>(cbState)}) {
        // Every filter field gets InstallEnterFocus and this window's event filter, which tracks
        // the focus of the text and date fields.
        InstallEnterFocus(w);
        w->installEventFilter(this);
    }

    // A changed filter field applies the filter when the focus leaves it.
    connect(edtSorszam, &QLineEdit::textChanged, this, [this] { FFilterDirty = true; });
    connect(edtUgyfelkod, &QLineEdit::textChanged, this, [this] { FFilterDirty = true; });
    for (TDbDateTimePicker* d : {dtKeltTol, dtKeltIg, dtSzallHatTol, dtSzallHatIg})
        connect(d, &TDbDateTimePicker::ChangeValue, this, [this] { FFilterDirty = true; });
    // The state box filters at once rather than when the focus leaves it, but only once
    // FLayoutReady is set. Changes during construction and InitForm therefore do not query.
    connect(cbState, &QComboBox::currentIndexChanged, this, [this] {
        if (LayoutReady()) QueryMaster();
    });

    // The remarks of the selected order under the order grid.
    pnlMasterGridFooter = new QWidget(pnlMasterGrid);
    pnlMasterGridFooter->setObjectName(QStringLiteral("pnlMasterGridFooter"));
    // Hidden until the current order has remarks; ShowRemarks toggles it.
    pnlMasterGridFooter->setFixedHeight(44);
    mmMasterFooter = new QPlainTextEdit(pnlMasterGridFooter);
    mmMasterFooter->setObjectName(QStringLiteral("mmMasterFooter"));
    mmMasterFooter->setReadOnly(true);
    mmMasterFooter->setFocusPolicy(Qt::NoFocus);
    QPalette green = mmMasterFooter->palette();
    green.setColor(QPalette::Base, QColor(0xC0, 0xDC, 0xC0));
    mmMasterFooter->setPalette(green);
    QFont memoFont(QStringLiteral("Times New Roman"));
    memoFont.setPixelSize(16);
    mmMasterFooter->setFont(memoFont);
    auto* fl = new QVBoxLayout(pnlMasterGridFooter);
    fl->setContentsMargins(0, 0, 0, 0);
    fl->addWidget(mmMasterFooter);
    // The footer joins the master grid panel only when that panel's layout is a QVBoxLayout.
    if (auto* mg = qobject_cast<QVBoxLayout*>(pnlMasterGrid->layout())) mg->addWidget(pnlMasterGridFooter);
    pnlMasterGridFooter->hide();
    QFont gridFont = grdMaster->font();
    gridFont.setPixelSize(16);
    grdMaster->setFont(gridFont);

    // The master grid filter catches Enter and Del, and the item grid filter catches focus loss,
    // which closes the picture viewer.
    grdMaster->View()->installEventFilter(this);
    grdDetail->View()->installEventFilter(this);
    connect(grdMaster->View(), &QTableView::doubleClicked, this, [this] { grdMasterDblClick(); });
    // Entering the item grid shows the picture of the item under its cursor.
    connect(grdDetail, &TDBGrid::Entered, this, [this] { ShowCurrentItemPicture(); });

    // The inherited commands carry their buttons' captions in the menu.
    const std::pair<QAction*, QPushButton*> inherited[] = {
        {actLekerdez, btnLekerdez}, {actExcel, btnExcel}, {actGridSettings, btnGridSettings}, {actKilep, btnKilep}};
    // Inherited actions without text take their button's caption, so the popup menu shows a word
    // for each.
    for (const auto& [action, button] : inherited)
        if (action->text().isEmpty()) action->setText(button->text());
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->addAction(actLekerdez);
    PopupMenu1->addSeparator();
    for (QAction* a : {actUj, actJelol, actElkuld, actSaveAs, actModosit, actDelete}) PopupMenu1->addAction(a);
    PopupMenu1->addSeparator();
    for (QAction* a : {actExcel, actGridSettings, actKilep}) PopupMenu1->addAction(a);

    TDataSet* headers = Headers();
    // A change of the current row and a change of data both reload the items and the remarks.
    connect(headers, &TDataSet::CurrentChanged, this, [this] { dsMasterDataChange(); });
    connect(headers, &TDataSet::DataChanged, this, [this] { dsMasterDataChange(); });
    // A single updated row refreshes only the remarks, and only when it is the row under the
    // master cursor.
    connect(headers, &TDataSet::RowChanged, this, [this](int recNo) {
        if (TDataSet* ds = MasterDataSet(); ds && recNo == ds->RecNo()) ShowRemarks();
    });
    connect(rxDetail, &TDataSet::CurrentChanged, this, [this] { dsDetailDataChange(); });
}

TDataSet* TFormMegrendList::Headers() const
{
    return FArchive ? &FData.rxmdMegfej_Arhiv : &FData.rxmdMegfej;
}

// GetKeyValue reads the key field, which InitForm sets to BIZSORSZAM. The value is trimmed to
// match UtilMegrendList's lookups.
QString TFormMegrendList::CurrentNumber() const
{
    QVariant v;
    GetKeyValue(v);
    return v.toString().trimmed();
}

// ---------------------------------------------------------------- steps

void TFormMegrendList::InitForm()
{
    TMainIni settings;
    // Read here for DefState, the default position of the state box.
    ReadMainIni(settings);
    for (TDbDateTimePicker* d : {dtKeltTol, dtKeltIg, dtSzallHatTol, dtSzallHatIg}) d->Clear();
    pnlMasterGridFooter->hide();

    // The key fields, the item table and both column lists are set up before the base InitForm
    // runs.
    SetHasDetail(true);
    SetKeyField(QStringLiteral("BIZSORSZAM"));
    SetDetailKeyField(QStringLiteral("KOD"));
    // The item table's fields are created only once, and the table is opened and emptied so that
    // the item grid starts blank.
    if (rxDetail->FieldDefs().isEmpty()) rxDetail->CreateTable(OrderItemFields());
    if (!rxDetail->Active()) rxDetail->Open();
    rxDetail->EmptyTable();

    // Display formats for the money and date columns; the item prices use a shorter money pattern.
    const QString money = QStringLiteral("### ### ### ##0.00");
    const QString date = QStringLiteral("yyyy.mm.dd");
    FMasterFields.clear();
    AddDisplayField(FMasterFields, QStringLiteral("JELOL"), QStringLiteral("J"), 20);
    AddDisplayField(FMasterFields, QStringLiteral("BIZSORSZAM"), QStringLiteral("Sorszám"), 100);
    AddDisplayField(FMasterFields, QStringLiteral("UGYFELKOD"), QStringLiteral("Ügyfélkód"), 80);
    AddDisplayField(FMasterFields, QStringLiteral("UGYFELNEV"), QStringLiteral("Ügyfél"), 150);
    AddDisplayField(FMasterFields, QStringLiteral("UGYNOKKOD"), QStringLiteral("Ügynökkód"), 80);
    AddDisplayField(FMasterFields, QStringLiteral("IRSZAM"), QStringLiteral("Ir.szám"), 80);
    AddDisplayField(FMasterFields, QStringLiteral("VAROS"), QStringLiteral("Város"), 120);
    AddDisplayField(FMasterFields, QStringLiteral("UTCA"), QStringLiteral("Utca"), 150);
    AddDisplayField(FMasterFields, QStringLiteral("KELT"), QStringLiteral("Kelt"), 100, date);
    AddDisplayField(FMasterFields, QStringLiteral("IDO"), QStringLiteral("Idő"), 50);
    AddDisplayField(FMasterFields, QStringLiteral("SZALLHAT"), QStringLiteral("Szall.hat"), 100, date);
    AddDisplayField(FMasterFields, QStringLiteral("NETTO"), QStringLiteral("Nettó"), 100, money);
    AddDisplayField(FMasterFields, QStringLiteral("BRUTTO"), QStringLiteral("Bruttó"), 100, money);
    AddDisplayField(FMasterFields, QStringLiteral("ELKULDVE"), QStringLiteral("Elküldve"), 100, date);
    AddDisplayField(FMasterFields, QStringLiteral("SRCNEV"), QStringLiteral("Forrás"), 100);
    FDetailFields.clear();
    const QString price = QStringLiteral("### ### ##0.00");
    AddDisplayField(FDetailFields, QStringLiteral("KOD"), QStringLiteral("Kód"), 100);
    AddDisplayField(FDetailFields, QStringLiteral("NEV"), QStringLiteral("Név"), 250);
    AddDisplayField(FDetailFields, QStringLiteral("RENDMENNY"), QStringLiteral("Rendelve"), 60,
                    QStringLiteral("### ### ##0"));
    AddDisplayField(FDetailFields, QStringLiteral("EAR"), QStringLiteral("Nettó eár"), 80, price);
    AddDisplayField(FDetailFields, QStringLiteral("BRUTTOEAR"), QStringLiteral("Bruttó eár"), 80, price);
    AddDisplayField(FDetailFields, QStringLiteral("NETTO"), QStringLiteral("Nettó"), 110, money);
    AddDisplayField(FDetailFields, QStringLiteral("BRUTTO"), QStringLiteral("Bruttó"), 110, money);
    // One footer row for the NETTO and BRUTTO sums that QueryDetail recomputes.
    grdDetail->SetFooterRowCount(1);

    TFormBaseList::InitForm();
    SetFormCaption(QStringLiteral("Megrendelés lista [$RECCOUNT tétel]"));
    // The header cursor is moved to the last row before the first query.
    if (TDataSet* ds = Headers(); ds->Active()) ds->Last();
    {
        // The blocker keeps the default state from running a query now. A DefState outside 0 to 2
        // leaves nothing selected, which means All: DefState 5 gives index -1.
        const QSignalBlocker block(cbState);
        const int state = settings.DefState;
        cbState->setCurrentIndex(state >= 0 && state < cbState->count() ? state : -1);
    }
    FFilterDirty = true;
    QueryMaster();
    // After the query the cursor ends on the last row of the filtered result.
    if (TDataSet* ds = MasterDataSet(); ds && ds->Active()) ds->Last();
    grdMaster->SetGridFocus();
    // FLayoutReady is set last, and the refresh is then run once by hand, because
    // dsMasterDataChange ignored every change before this point.
    FLayoutReady = true;
    dsMasterDataChange();
}

void TFormMegrendList::GetMasterSource(TDatasetSource& source)
{
    source = TDatasetSource();
    // The master grid works on the shared header table itself, so its filter and cursor changes
    // are seen by the rest of the program until done() resets them.
    source.MemData = FArchive ? &FData.rxmdMegfej_Arhiv : &FData.rxmdMegfej;
}

void TFormMegrendList::GetDetailSource(TDatasetSource& source)
{
    source = TDatasetSource();
    source.MemData = rxDetail;
}

void TFormMegrendList::QueryDetail()
{
    TFormBaseList::QueryDetail();
    if (rxDetail->FieldDefs().isEmpty()) rxDetail->CreateTable(OrderItemFields());
    const QString number = CurrentNumber();
    // An empty number shows an empty item table. Otherwise LoadOrderItems replaces the items and
    // leaves the table empty when the document cannot be read. The sums are recomputed either way.
    if (number.isEmpty()) {
        if (!rxDetail->Active()) rxDetail->Open();
        rxDetail->EmptyTable();
    } else {
        LoadOrderItems(number, FArchive, *rxDetail);
    }
    UpdateSums(grdDetail, FDetailSums, QStringLiteral("NETTO;BRUTTO"));
}

void TFormMegrendList::FilterMaster(TDataSet& dataSet, bool& accept)
{
    // Whenever the table is active, the base filter's verdict is overwritten by this one rather
    // than combined with it.
    TFormBaseList::FilterMaster(dataSet, accept);
    if (!dataSet.Active()) return;
    // All conditions must hold. The state box is read again for each row, so changing the box and
    // re-querying is enough.
    accept = InRange(dataSet, QStringLiteral("KELT"), dtKeltTol->ValueAsNumber(), dtKeltIg->ValueAsNumber()) &&
             InRange(dataSet, QStringLiteral("SZALLHAT"), dtSzallHatTol->ValueAsNumber(),
                     dtSzallHatIg->ValueAsNumber()) &&
             TextMatches(edtSorszam->text(), dataSet, QStringLiteral("BIZSORSZAM")) &&
             TextMatches(edtUgyfelkod->text(), dataSet, QStringLiteral("UGYFELKOD")) &&
             OrderStateMatches(dataSet, OrderStateFilterFromIndex(cbState->currentIndex()));
}

// ---------------------------------------------------------------- handlers

void TFormMegrendList::dsMasterDataChange()
{
    // Nothing runs during a query, while closing, or before InitForm has finished the layout.
    if (FQuerying || FClosing || !LayoutReady()) return;
    QueryDetail();
    ShowRemarks();
}

void TFormMegrendList::ShowRemarks()
{
    TDataSet* ds = MasterDataSet();
    QString text;
    if (ds && ds->Active() && !ds->IsEmpty()) {
        const QString m1 = GetFieldString(ds, QStringLiteral("MEGJ1")).trimmed();
        const QString m2 = GetFieldString(ds, QStringLiteral("MEGJ2")).trimmed();
        // The remarks are joined with CRLF only when both are non-empty: "" and "x" give "x". When
        // both are empty the footer is hidden.
        text = m1;
        if (!m1.isEmpty() && !m2.isEmpty()) text += QStringLiteral("\r\n");
        text += m2;
    }
    if (text.isEmpty()) {
        pnlMasterGridFooter->hide();
    } else {
        mmMasterFooter->setPlainText(text);
        pnlMasterGridFooter->show();
    }
}

void TFormMegrendList::dsDetailDataChange()
{
    // The picture follows the item cursor only while the item grid has focus.
    if (grdDetail->HasGridFocus()) ShowCurrentItemPicture();
}

void TFormMegrendList::ShowCurrentItemPicture()
{
    if (FClosing) return;
    TDataSet* ds = DetailDataSet();
    // With no items the viewer is closed with false, the same call used for focus loss.
    if (!ds || !ds->Active() || ds->IsEmpty()) {
        ClosePictureViewer(false);
        return;
    }
    ShowProductPicture(GetFieldString(ds, QStringLiteral("KOD")).trimmed());
}

void TFormMegrendList::grdMasterDblClick()
{
    // A double click on the J column toggles the mark; a double click anywhere else modifies the
    // order.
    if (grdMaster->SelectedField().compare(QLatin1String("JELOL"), Qt::CaseInsensitive) == 0)
        actJelol->trigger();
    else
        actModosit->trigger();
}

void TFormMegrendList::OrderHeadersSynced()
{
    // After the sync timer updates the header table, the caption count and the order under the
    // cursor are refreshed.
    UpdateCaption(true);
    dsMasterDataChange();
}

bool TFormMegrendList::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(event);
        if (watched == grdMaster->View()) {
            // Enter and Del are consumed in the master grid, so the grid itself never handles
            // them.
            if (IsEnter(ke)) {
                actModosit->trigger();
                return true;
            }
            if (IsKey(ke, Qt::Key_Delete)) {
                actDelete->trigger();
                return true;
            }
        }
        for (TDbDateTimePicker* d : {dtKeltTol, dtKeltIg, dtSzallHatTol, dtSzallHatIg})
            if (watched == d && IsKey(ke, Qt::Key_Delete)) d->Clear();  // the field handles it too
    } else if (type == QEvent::FocusIn) {
        // Entering a text or date filter clears the dirty flag, so only edits made since entering
        // count.
        if (watched == edtSorszam || watched == edtUgyfelkod || watched == dtKeltTol || watched == dtKeltIg ||
            watched == dtSzallHatTol || watched == dtSzallHatIg)
            FFilterDirty = false;
    } else if (type == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Leaving one of those fields applies the filter, except while the window is closing or
        // when a popup takes the focus.
        if ((watched == edtSorszam || watched == edtUgyfelkod || watched == dtKeltTol || watched == dtKeltIg ||
             watched == dtSzallHatTol || watched == dtSzallHatIg) &&
            reason != Qt::PopupFocusReason && !FClosing)
            ApplyFilter(true);
    }
    // Leaving the item grid closes the picture viewer unless a popup took the focus.
    if (type == QEvent::FocusOut && watched == grdDetail->View() &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
        ClosePictureViewer(false);
    return TFormBaseList::eventFilter(watched, event);
}

void TFormMegrendList::contextMenuEvent(QContextMenuEvent* event)
{
    // The popup menu opens on a context menu request anywhere in the window.
    PopupMenu1->exec(event->globalPos());
    event->accept();
}

void TFormMegrendList::done(int result)
{
    // FClosing makes the viewer close, with true, just once, even if done runs again. It also
    // stops later focus-out events from filtering.
    if (!FClosing) {
        FClosing = true;
        ClosePictureViewer(true);
    }
    TFormBaseList::done(result);
    // The shared header table is left unfiltered for the rest of the program, and without a
    // filter that would call back into this window after it is gone.
    TDataSet* headers = Headers();
    headers->SetFiltered(false);
    headers->SetOnFilterRecord(nullptr);
}

// ---------------------------------------------------------------- commands

bool TFormMegrendList::ArchiveGuard()
{
    // In the archive every order-changing command is refused with a message, except mark and send.
    if (!FArchive) return true;
    ShowMsg(kArchiveTitle, QStringLiteral("Archív megrendeléseknél nem engedélyezett művelet!"), 450);
    return false;
}

bool TFormMegrendList::OrdererIdentifierGuard()
{
    // The settings are read again on each command, so a newly entered RendeloID counts at once.
    TMainIni settings;
    ReadMainIni(settings);
    if (!settings.RendeloID.isEmpty()) return true;
    ShowMsg(QStringLiteral("Hiba"), QStringLiteral("Nincs kitöltve a rendelésazonosító!"));
    return false;
}

void TFormMegrendList::OpenProductList(TOrderSaveMode mode, const QString& number)
{
    // The viewer is closed before the product list opens. Afterwards the grid gets the focus back
    // and the caption's row count is refreshed.
    ClosePictureViewer(false);
    ProductListOpen(FData, true, mode, number, this);
    grdMaster->SetGridFocus();
    UpdateCaption(true);
}

void TFormMegrendList::actUjExecute()
{
    // A new order needs both guards and no current row.
    if (!ArchiveGuard() || !OrdererIdentifierGuard()) return;
    OpenProductList(TOrderSaveMode::New, QString());
}

void TFormMegrendList::actModositExecute()
{
    if (!ArchiveGuard()) return;
    ClosePictureViewer(false);
    // The order is the one under the cursor now, named by its number: the sync timer keeps the
    // cursor on the same order while it updates rows, and the product list finds the header row
    // and the document by that number.
    const QString number = CurrentNumber();
    if (number.isEmpty()) return;
    TDataSet* ds = MasterDataSet();
    // Only state 0, which OrderStateMatches counts as new, can be modified.
    if (ds->AsInteger(ds->FieldIndex(QStringLiteral("STATE"))) != 0) {
        ShowMsg(QStringLiteral("Hiba"), QStringLiteral("Elküldött megrendelést nem lehet módosítani"));
        return;
    }
    OpenProductList(TOrderSaveMode::Modify, number);
}

void TFormMegrendList::actSaveAsExecute()
{
    if (!ArchiveGuard() || !OrdererIdentifierGuard()) return;
    // Save as new has no state check, so a sent order can be copied into a new one.
    const QString number = CurrentNumber();
    if (number.isEmpty()) return;
    OpenProductList(TOrderSaveMode::SaveAsNew, number);
}

void TFormMegrendList::actDeleteExecute()
{
    if (!ArchiveGuard()) return;
    const QString number = CurrentNumber();
    if (number.isEmpty()) return;
    // The caption is refreshed only when DeleteOrder reports success.
    if (!ConfirmMsg(QStringLiteral("Törlés"), QStringLiteral("Biztosan törli?"))) return;
    // The number taken before the question is the order deleted, wherever its row is now.
    if (DeleteOrder(number, Headers())) UpdateCaption(true);
}

void TFormMegrendList::actJelolExecute()
{
    // Marking has no archive guard and works on whichever table the grid shows.
    TDataSet* ds = MasterDataSet();
    if (!ds) return;
    ToggleOrderMark(*ds, FMarked);
}

void TFormMegrendList::actElkuldExecute()
{
    TDataSet* ds = MasterDataSet();
    if (!ds) return;
    // FArchive tells SendOrders to read the documents from the archive folder.
    SendOrders(*ds, FMarked, FArchive);
}
