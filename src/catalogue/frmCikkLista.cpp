/*
 * Shows the shared product table as a filterable list, and in order mode also takes quantities for
 * an order into an item grid. BuildHeader creates the filter boxes, the order commands and the
 * signal wiring once, and InitForm then loads the settings, dictionaries, columns and order items
 * in a fixed order. Each filtering run first copies the boxes into FFilter (PrepareFilter), and
 * FilterMaster then tests every product row against that copy. Quantities, sums, barcodes and
 * recording go through FEntry, which InitForm creates before the list framework opens the tables.
 * FPicturesReady mutes the picture preview while rows move in bulk, and FClosing stops the preview
 * and focus-out refiltering once done has started.
 */
#include "frmCikkLista.h"

#include "FileLookup.h"
#include "InputValueRules.h"
#include "Messages.h"
#include "Paths.h"
#include "dMainData.h"
#include "frmInputInt.h"
#include "frmMegrendEdit.h"
#include "frmViewPicture.h"

#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// This row follows the three fixed promotion choices, so it always sits at index 3. FilterMaster
// treats index 3 like "Összes", so picking the separator filters nothing.
const QString KAkciosSeparator = QStringLiteral("--------------------");

// The action is added to the window with WindowShortcut, so its key works wherever focus is inside
// the window. An empty key sequence leaves the action without a shortcut.
QAction* NewAction(const QString& name, const QString& text, const QKeySequence& key, QWidget* owner)
{
    auto* a = new QAction(text, owner);
    a->setObjectName(name);
    if (!key.isEmpty()) a->setShortcut(key);
    a->setShortcutContext(Qt::WindowShortcut);
    owner->addAction(a);
    return a;
}

// The button copies the action's text once and triggers the action when clicked, so the button,
// the key and the menu all run one handler. NoFocus keeps focus in the grid or filter box on a
// click, and autoDefault false keeps Enter from pressing the button.
QPushButton* NewButton(const QString& name, QAction* action, QWidget* parent)
{
    auto* b = new QPushButton(action->text(), parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    b->setFocusPolicy(Qt::NoFocus);
    b->setMinimumHeight(36);
    QObject::connect(b, &QPushButton::clicked, action, &QAction::trigger);
    return b;
}

// The returned layout has no parent; the caller must add it to a layout of its own.
QVBoxLayout* Labelled(QLabel* label, QWidget* control)
{
    auto* box = new QVBoxLayout;
    box->setSpacing(2);
    box->addWidget(label);
    box->addWidget(control);
    return box;
}

// The dictionary of product types behind each classification TermekTipus 1..6.
int TipusSzotar(int termekTipus)
{
    // Classifications outside 1..6 give 0, which InitForm reads as no type filter and hides the
    // type box. Example: TermekTipus 4 takes index 3 and returns 13.
    static const int dictionaries[] = {4, 5, 6, 13, 14, 15};
    return termekTipus >= 1 && termekTipus <= 6 ? dictionaries[termekTipus - 1] : 0;
}

// The keypad flag is masked out, so keypad Enter counts like Return, while any other modifier such
// as Shift or Ctrl means no match.
bool IsEnter(const QKeyEvent* ke)
{
    return (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) &&
           (ke->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// Unlike IsEnter, the keypad flag is not masked here, so a Delete that carries it does not match.
bool IsDelete(const QKeyEvent* ke) { return ke->key() == Qt::Key_Delete && ke->modifiers() == Qt::NoModifier; }
}  // namespace

QString QuantityDialogTitle()
{
    // EnterQuantity uses this as the title of the quantity dialog.
    return QStringLiteral("Mennyiség [db]   (\"k\": karton átváltás)");
}

// Only controls and wiring are made here; data loading waits for InitForm. Tag 1 marks order mode,
// and InitForm checks it to add the Rendelve column. The picture follows rxmdTermek's current row,
// and ShowCurrentPicture does nothing until FPicturesReady is set.
TFormCikkLista::TFormCikkLista(TMainData& data, bool orderMode, TOrderSaveMode saveMode, const QString& docNo,
                               QWidget* parent)
    : TFormBaseList(parent), FData(data), FOrderMode(orderMode), FSaveMode(saveMode), FDocNo(docNo)
{
    setObjectName(QStringLiteral("FormCikkLista"));
    SetTag(orderMode ? 1 : 0);
    BuildHeader();
    connect(&FData.rxmdTermek, &TDataSet::CurrentChanged, this, [this] { ShowCurrentPicture(); });
}

TFormCikkLista::~TFormCikkLista() = default;

// Relies on pnlHeader, HeaderControls, the grids and the list framework's actions already existing
// when the constructor runs.
void TFormCikkLista::BuildHeader()
{
    pnlHeader->setFixedHeight(128);
    actTovabb = NewAction(QStringLiteral("actTovabb"), QStringLiteral("Rögzít (F2)"), QKeySequence(Qt::Key_F2), this);
    actVonalkod =
        NewAction(QStringLiteral("actVonalkod"), QStringLiteral("Vonalkód (F10)"), QKeySequence(Qt::Key_F10), this);
    actTetelBeemel = NewAction(QStringLiteral("actTetelBeemel"), QStringLiteral("Tétel beemel (F4)"),
                               QKeySequence(Qt::Key_F4), this);
    connect(actTovabb, &QAction::triggered, this, [this] { actTovabbExecute(); });
    connect(actVonalkod, &QAction::triggered, this, [this] { actVonalkodExecute(); });
    connect(actTetelBeemel, &QAction::triggered, this, [this] { actTetelBeemelExecute(); });

    // The command buttons before those of the list framework, in the order the shop knows.
    auto* header = qobject_cast<QHBoxLayout*>(pnlHeader->layout());
    btnTetelBeemel = NewButton(QStringLiteral("btnTetelBeemel"), actTetelBeemel, pnlHeader);
    btnVonalkod = NewButton(QStringLiteral("btnVonalkod"), actVonalkod, pnlHeader);
    btnTovabb = NewButton(QStringLiteral("btnTovabb"), actTovabb, pnlHeader);
    // Each button is inserted at the same index, so each one pushes the earlier ones right and the
    // result reads Tétel beemel, Vonalkód, Rögzít. If neither the grid-settings nor the Excel
    // button is in the layout, the three buttons stay on the panel but outside the layout.
    int at = header ? header->indexOf(btnGridSettings) : -1;
    if (at < 0 && header) at = header->indexOf(btnExcel);
    if (header && at >= 0) {
        header->insertWidget(at, btnTovabb);
        header->insertWidget(at, btnVonalkod);
        header->insertWidget(at, btnTetelBeemel);
    }

    // Names the label so it can be found by its object name like the other controls.
    auto label = [](const QString& name, const QString& text, QWidget* parent) {
        auto* l = new QLabel(text, parent);
        l->setObjectName(name);
        return l;
    };
    lblForras = label(QStringLiteral("lblForras"), QStringLiteral("Adatforrás:"), pnlHeader);
    lblGyarto = label(QStringLiteral("lblGyarto"), QStringLiteral("Gyártó"), pnlHeader);
    lblNev = label(QStringLiteral("lblNev"), QStringLiteral("Termék:"), pnlHeader);
    lblAkcios = label(QStringLiteral("lblAkcios"), QStringLiteral("Akció"), pnlHeader);
    lblTipus = label(QStringLiteral("lblTipus"), QStringLiteral("Típus:"), pnlHeader);

    cbForras = new QComboBox(pnlHeader);
    cbForras->setObjectName(QStringLiteral("cbForras"));
    cbForras->setMinimumWidth(160);
    cbGyarto = new QComboBox(pnlHeader);
    cbGyarto->setObjectName(QStringLiteral("cbGyarto"));
    // Editable with no completer and NoInsert: the typed text stays a free-text filter and is
    // never added to the list.
    cbGyarto->setEditable(true);
    cbGyarto->setCompleter(nullptr);
    cbGyarto->setInsertPolicy(QComboBox::NoInsert);
    cbGyarto->setMinimumWidth(180);
    edtNev = new QLineEdit(pnlHeader);
    edtNev->setObjectName(QStringLiteral("edtNev"));
    edtNev->setMinimumWidth(180);
    cbAkcios = new QComboBox(pnlHeader);
    cbAkcios->setObjectName(QStringLiteral("cbAkcios"));
    cbAkcios->setMinimumWidth(140);
    cbTipus = new QComboBox(pnlHeader);
    cbTipus->setObjectName(QStringLiteral("cbTipus"));
    cbTipus->setMinimumWidth(140);

    auto* filters = new QHBoxLayout;
    filters->addLayout(Labelled(lblForras, cbForras));
    filters->addLayout(Labelled(lblGyarto, cbGyarto));
    filters->addLayout(Labelled(lblNev, edtNev));
    filters->addLayout(Labelled(lblAkcios, cbAkcios));
    filters->addLayout(Labelled(lblTipus, cbTipus));
    // The help line starts empty; InitForm fills it only in order mode.
    lblHelp = label(QStringLiteral("lblHelp"), QString(), pnlHeader);
    QPalette blue = lblHelp->palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    lblHelp->setPalette(blue);
    auto* column = new QVBoxLayout;
    column->addLayout(filters);
    column->addWidget(lblHelp);
    HeaderControls->addLayout(column);

    // Enter moves focus along these boxes, and this window's eventFilter watches them for Delete
    // and for focus changes. Tab runs through the boxes, then the product grid, then the item
    // grid.
    QWidget* order[] = {cbForras, cbGyarto, edtNev, cbAkcios, cbTipus};
    for (QWidget* w : order) {
        InstallEnterFocus(w);
        w->installEventFilter(this);
    }
    for (int i = 0; i + 1 < int(std::size(order)); ++i) setTabOrder(order[i], order[i + 1]);
    setTabOrder(cbTipus, grdMaster->View());
    setTabOrder(grdMaster->View(), grdDetail->View());

    // Source: a pick filters at once.
    connect(cbForras, &QComboBox::activated, this, [this] { ApplyFilter(false); });
    // Manufacturer: typing marks the filter dirty (leaving the box applies it); a pick from the
    // list filters at once. Qt reports typing (textEdited) apart from picks, so the pick's own
    // text change never marks the filter dirty.
    connect(cbGyarto->lineEdit(), &QLineEdit::textEdited, this, [this] {
        // Typed text replaces any earlier pick, so FGyartoClicked is cleared.
        FGyartoClicked = false;
        FFilterDirty = true;
    });
    // The dirty flag is reset after filtering, so leaving the box right after a pick does not
    // filter a second time.
    connect(cbGyarto, &QComboBox::activated, this, [this] {
        FFilterDirty = true;
        ApplyFilter(false);
        FFilterDirty = false;
        FGyartoClicked = true;
    });
    // The name is applied only when the box loses focus, through ApplyFilter(true) in eventFilter.
    connect(edtNev, &QLineEdit::textEdited, this, [this] { FFilterDirty = true; });
    // Unlike the other boxes, a promotion change reruns the whole QueryMaster.
    connect(cbAkcios, &QComboBox::currentIndexChanged, this, [this] {
        if (!FLayoutReady) return;  // filled while the window opens
        FFilterDirty = true;
        QueryMaster();
    });
    connect(cbTipus, &QComboBox::activated, this, [this] { ApplyFilter(false); });

    // Enter and Delete on either grid are taken in eventFilter, and a double-click acts as Enter.
    grdMaster->View()->installEventFilter(this);
    grdDetail->View()->installEventFilter(this);
    connect(grdMaster->View(), &QAbstractItemView::doubleClicked, this,
            [this] { ProductGridKey(TEntryKey::Enter); });
    connect(grdDetail->View(), &QAbstractItemView::doubleClicked, this, [this] { ItemGridKey(TEntryKey::Enter); });
    // Entering the item grid moves the product grid to the item's product.
    connect(grdDetail, &TDBGrid::Entered, this, [this] { SyncMasterToDetail(); });

    // Each menu item forwards to the matching action; pmTovabb is kept so InitForm can hide it
    // outside order mode.
    pmMain = new QMenu(this);
    pmMain->setObjectName(QStringLiteral("pmMain"));
    auto* pmLekerdez = pmMain->addAction(QStringLiteral("Lekérdez (F5)"));
    pmTovabb = pmMain->addAction(QStringLiteral("Rögzít (F2)"));
    auto* pmGrid = pmMain->addAction(QStringLiteral("Oszlop beáll (F9)"));
    auto* pmExcel = pmMain->addAction(QStringLiteral("Excel (F3)"));
    auto* pmKilep = pmMain->addAction(QStringLiteral("Kilép (Esc)"));
    connect(pmLekerdez, &QAction::triggered, actLekerdez, &QAction::trigger);
    connect(pmTovabb, &QAction::triggered, actTovabb, &QAction::trigger);
    connect(pmGrid, &QAction::triggered, actGridSettings, &QAction::trigger);
    connect(pmExcel, &QAction::triggered, actExcel, &QAction::trigger);
    connect(pmKilep, &QAction::triggered, actKilep, &QAction::trigger);
}

// ---------------------------------------------------------------- steps

void TFormCikkLista::InitForm()
{
    // 1. manufacturers, help line
    FGyartoClicked = false;
    {
        // Signals are blocked so refilling does not fire a pick and filter. Index -1 with empty
        // edit text means no manufacturer filter.
        const QSignalBlocker block(cbGyarto);
        QStringList names;
        SimpleIDNamesToStrings(GyartoList, names);
        cbGyarto->clear();
        cbGyarto->addItems(names);
        cbGyarto->setCurrentIndex(-1);
        cbGyarto->setEditText(QString());
    }
    lblHelp->setText(FOrderMode ? QStringLiteral("ENTER: menny.beírása  DEL: menny.törlése") : QString());
    // Pictures stay muted through the setup below and are turned on in step 7.
    FPicturesReady = false;

    // 2. settings, and the order-entry rules over the shared product table
    ReadMainIni(FSettings);
    FCurrentHeader = TMegFej();
    // New orders keep an empty header, so their SRCKOD, and thus CurrentOrderSource, is empty.
    if (FOrderMode && FSaveMode != TOrderSaveMode::New) {
        // The order list leaves the order's header row current; opened by number alone, the row
        // is looked up.
        TRxMemoryData& megfej = FData.rxmdMegfej;
        // The lookup runs only when the header table is open, a number is given and the current
        // row's number differs, comparing both trimmed.
        if (megfej.Active() && !FDocNo.isEmpty() &&
            GetFieldString(&megfej, QStringLiteral("BIZSORSZAM")).trimmed() != FDocNo.trimmed())
            megfej.Locate(QStringLiteral("BIZSORSZAM"), FDocNo);
        FCurrentHeader = ReadOrderHeader(&megfej);
    }
    TOrderEntryParams params;
    params.OrderMode = FOrderMode;
    params.SaveMode = FSaveMode;
    params.DocNo = FDocNo;
    params.SrcKod = FCurrentHeader.SRCKOD;
    params.Settings = FSettings;
    // FEntry must exist before step 6, because OpenTables starts its items and GetDetailSource
    // hands out its rxDetail. Creating it again replaces the earlier one.
    FEntry = std::make_unique<TOrderEntry>(&FData.rxmdTermek, params);
    // Moving in the item grid keeps the product grid on the same product.
    connect(&FEntry->rxDetail, &TDataSet::CurrentChanged, this, [this] {
        // Only moves made while the item grid has focus sync the product grid, so item rows moved
        // by loading or sums leave it where it is.
        if (grdDetail->HasGridFocus()) SyncMasterToDetail();
    });

    // 3. promotion types
    {
        TDbf dbf;
        // Promotion types feed the promotion box from index 4 onward (FillAkciosItems).
        LoadSzotar(dbf, 20, FAkciosTypes);
    }
    FillAkciosItems();

    // 4. product types of the chosen classification
    FTipusList.clear();
    FTipusField.clear();
    {
        const QSignalBlocker block(cbTipus);
        cbTipus->clear();
        // A zero dictionary leaves FTipusList and FTipusField empty, which hides the type box and
        // its label below. Example: TermekTipus 2 loads dictionary 5 and filters on field TIPUS2.
        if (const int szotar = TipusSzotar(FSettings.TermekTipus)) {
            TDbf dbf;
            LoadSzotar(dbf, szotar, FTipusList);
            QStringList names;
            SzotarTetelNamesToStrings(FTipusList, names, true);
            cbTipus->addItems(names);
            FTipusField = QStringLiteral("TIPUS") + QString::number(FSettings.TermekTipus);
        }
        cbTipus->setCurrentIndex(-1);
    }
    cbTipus->setVisible(!FTipusField.isEmpty());
    lblTipus->setVisible(!FTipusField.isEmpty());

    // 5. detail grid, key field, columns
    SetHasDetail(FOrderMode);
    pmTovabb->setVisible(FOrderMode);
    // KOD is the key the list framework uses for the product rows.
    SetKeyField(QStringLiteral("KOD"));
    FMasterFields.clear();
    const QString money = QStringLiteral("### ### ##0.00");
    AddDisplayField(FMasterFields, QStringLiteral("KOD"), QStringLiteral("Kód"), 100);
    AddDisplayField(FMasterFields, QStringLiteral("NEV"), QStringLiteral("Név"), 200);
    // Tag 1 is set by the constructor in order mode only.
    if (Tag() == 1)
        AddDisplayField(FMasterFields, QStringLiteral("RENDMENNY"), QStringLiteral("Rendelve"), 60,
                        QStringLiteral("########0"));
    AddDisplayField(FMasterFields, QStringLiteral("SUMMENNY"), QStringLiteral("Készlet"), 60, QStringLiteral("########0"));
    AddDisplayField(FMasterFields, QStringLiteral("MINRMENNY"), QStringLiteral("Min"), 50);
    AddDisplayField(FMasterFields, QStringLiteral("DBNEAR"), QStringLiteral("Nettó eár(db)"), 90, money);
    AddDisplayField(FMasterFields, QStringLiteral("DBBEAR"), QStringLiteral("Bruttó eár(db)"), 90, money);
    AddDisplayField(FMasterFields, QStringLiteral("KARNEAR"), QStringLiteral("Nettó eár(kar)"), 90, money);
    AddDisplayField(FMasterFields, QStringLiteral("KARBEAR"), QStringLiteral("Bruttó eár(kar)"), 90, money);
    AddDisplayField(FMasterFields, QStringLiteral("AFA_KULCS"), QStringLiteral("Áfa"), 50, money);
    AddDisplayField(FMasterFields, QStringLiteral("ADATUMTOL"), QStringLiteral("Akció(tól)"), 80,
                    QStringLiteral("yyyy.mm.dd"));
    AddDisplayField(FMasterFields, QStringLiteral("ADATUMIG"), QStringLiteral("Akció(ig)"), 80,
                    QStringLiteral("yyyy.mm.dd"));
    AddDisplayField(FMasterFields, QStringLiteral("KARSZORZO"), QStringLiteral("Kar"), 50);
    AddDisplayField(FMasterFields, QStringLiteral("RAKSZORZO"), QStringLiteral("Rak"), 50);
    AddDisplayField(FMasterFields, QStringLiteral("UGYNEV"), QStringLiteral("Gyártó"), 250);
    AddDisplayField(FMasterFields, QStringLiteral("AKCIOS"), QStringLiteral("Akc"), 30);
    AddDisplayField(FMasterFields, QStringLiteral("TIPUSNEV"), QStringLiteral("Akc. tip"), 150);
    AddDisplayField(FMasterFields, QStringLiteral("LISTAID"), QStringLiteral("Lista az."), 80, QStringLiteral("0.00"));
    AddDisplayField(FMasterFields, QStringLiteral("VONALKOD"), QStringLiteral("Vonalkód"), 120);
    FDetailFields.clear();
    AddDisplayField(FDetailFields, QStringLiteral("KOD"), QStringLiteral("Kód"), 100);
    AddDisplayField(FDetailFields, QStringLiteral("NEV"), QStringLiteral("Név"), 250);
    AddDisplayField(FDetailFields, QStringLiteral("RENDMENNY"), QStringLiteral("Rendelve"), 60,
                    QStringLiteral("### ### ##0"));
    AddDisplayField(FDetailFields, QStringLiteral("EAR"), QStringLiteral("Nettó eár"), 80, money);
    AddDisplayField(FDetailFields, QStringLiteral("BRUTTOEAR"), QStringLiteral("Bruttó eár"), 80, money);
    AddDisplayField(FDetailFields, QStringLiteral("NETTO"), QStringLiteral("Nettó"), 110,
                    QStringLiteral("### ### ### ##0.00"));
    AddDisplayField(FDetailFields, QStringLiteral("BRUTTO"), QStringLiteral("Bruttó"), 110,
                    QStringLiteral("### ### ### ##0.00"));
    // The single footer row is filled through DetailFooterSum.
    grdDetail->SetFooterRowCount(1);

    // 6. the list framework: tables, item grid, maximised
    TFormBaseList::InitForm();

    // 7. products
    FPicturesReady = true;
    // QueryMaster keeps the flag set here and shows the picture of the first current row.
    QueryMaster();

    // 8. order-mode commands
    btnTovabb->setVisible(FOrderMode);
    btnVonalkod->setVisible(FOrderMode);
    actVonalkod->setEnabled(FOrderMode);
    actTetelBeemel->setEnabled(FOrderMode);
    btnTetelBeemel->setVisible(FOrderMode);

    // 9. no quantities from an earlier order
    FEntry->ClearProductQuantities();

    // 10. focus, items, first product
    grdMaster->SetGridFocus();
    // After the items are queried the product grid is put back on its first row.
    QueryDetail();
    if (TDataSet* ds = MasterDataSet()) ds->First();

    // 11. caption
    SetFormCaption(FOrderMode ? QStringLiteral("Megrendelés tételei [$RECCOUNT tétel]")
                              : QStringLiteral("Cikklista [$RECCOUNT tétel]"));

    // 12. the order's items (changing or copying an order)
    if (FOrderMode && FSaveMode != TOrderSaveMode::New) FEntry->LoadOrderItems(OrderDocumentPath(FDocNo));

    // 13. the unfinished new order
    FLayoutReady = true;
    if (FOrderMode && FSaveMode == TOrderSaveMode::New) FEntry->LoadWorkingItems();
    // Loading items changes the sums, so the footer is redrawn.
    RefreshDetail();

    // 14. a changed order keeps its source
    if (FOrderMode && FSaveMode == TOrderSaveMode::Modify) {
        // indexOf gives -1 for a source ceg.dbf no longer lists; the box is then cleared and
        // PrepareFilter falls back to the order's own source. The box is disabled so the source
        // cannot change.
        const int i = int(FSourceCodes.indexOf(CurrentOrderSource()));
        // A source that ceg.dbf no longer lists still limits the products to the order's own
        // (PrepareFilter).
        cbForras->setCurrentIndex(i);
        ApplyFilter(false);
        cbForras->setEnabled(false);
    } else {
        cbForras->setEnabled(true);
    }
}

// Empty for a new order, whose header is never read.
QString TFormCikkLista::CurrentOrderSource() const { return FCurrentHeader.SRCKOD; }

void TFormCikkLista::OpenTables(bool open)
{
    // The list framework opens its tables first; this window then adds the source list.
    TFormBaseList::OpenTables(open);
    if (open) {
        OpenDBF(dbfCeg, GetDataDir() + QStringLiteral("ceg.dbf"), 1250);
        // FSourceCodes and the box's items are filled in one loop, so box index i always maps to
        // FSourceCodes[i]. Signals are blocked so filling starts no filter.
        FSourceCodes.clear();
        const QSignalBlocker block(cbForras);
        cbForras->clear();
        if (dbfCeg.Active()) {
            const int kod = dbfCeg.FieldIndex(QStringLiteral("KOD"));
            const int nev = dbfCeg.FieldIndex(QStringLiteral("BOLTNEV"));
            for (dbfCeg.First(); !dbfCeg.Eof(); dbfCeg.Next()) {
                FSourceCodes << dbfCeg.AsString(kod);
                cbForras->addItem(dbfCeg.AsString(nev));
            }
        }
        cbForras->setCurrentIndex(-1);
        // FEntry is null only before InitForm creates it.
        if (FOrderMode && FEntry) FEntry->StartItems();
    } else {
        dbfCeg.Close();
        // Both tables are unfiltered on close, so other windows on the shared data do not inherit
        // this list's filter.
        if (TDataSet* ds = MasterDataSet()) ds->SetFiltered(false);
        if (TDataSet* ds = DetailDataSet()) ds->SetFiltered(false);
    }
}

void TFormCikkLista::GetMasterSource(TDatasetSource& source)
{
    source = TDatasetSource();
    // The product grid shows the shared product table itself, not a copy.
    source.MemData = &FData.rxmdTermek;
}

void TFormCikkLista::GetDetailSource(TDatasetSource& source)
{
    source = TDatasetSource();
    // Before FEntry exists, the list framework's own rxDetail is used.
    source.MemData = FEntry ? &FEntry->rxDetail : rxDetail;
}

// Copies the boxes once per run, so FilterMaster need not read widgets for each row.
void TFormCikkLista::PrepareFilter()
{
    TFilterState& f = FFilter;
    const int src = cbForras->currentIndex();
    f.Source = src >= 0 && src < FSourceCodes.size() ? FSourceCodes[src] : QString();
    // A changed order with no source picked still keeps only its own source's products.
    if (FOrderMode && FSaveMode == TOrderSaveMode::Modify && src < 0) f.Source = CurrentOrderSource();
    f.Name = edtNev->text();
    f.Gyarto = cbGyarto->currentText();
    f.HasType = false;
    const int t = cbTipus->currentIndex();
    // The type filter needs a visible box, a known field, a valid index and non-empty text;
    // otherwise every type passes.
    if (cbTipus->isVisibleTo(this) && !FTipusField.isEmpty() && t >= 0 && t < FTipusList.size() &&
        !cbTipus->currentText().isEmpty()) {
        f.HasType = true;
        f.Type = FTipusList[t].ID;
    }
    f.Akcios = cbAkcios->currentIndex();
    f.AkciosText = cbAkcios->currentText();
    // Clearing the pointer makes the next FilterMaster call find the field indexes again.
    f.Fields = nullptr;  // indexes found again on the next row
}

// Called for each product row. The checks run as source, name, manufacturer, type, promotion, and
// the first failure sets accept to false. A row that passes them all leaves accept as the caller
// set it, except where the promotion case sets it.
void TFormCikkLista::FilterMaster(TDataSet& dataSet, bool& accept)
{
    TFilterState& f = FFilter;
    // Field indexes are cached per field list and found again only when the list changes or
    // PrepareFilter cleared it.
    if (f.Fields != dataSet.Fields().constData()) {
        f.Fields = dataSet.Fields().constData();
        f.CegKod = dataSet.FieldIndex(QStringLiteral("CEGKOD"));
        f.Akc = dataSet.FieldIndex(QStringLiteral("AKCIOS"));
        f.TipusNev = dataSet.FieldIndex(QStringLiteral("TIPUSNEV"));
        f.TipusField = FTipusField.isEmpty() ? -1 : dataSet.FieldIndex(FTipusField);
    }
    auto* mem = dynamic_cast<TRxMemoryData*>(&dataSet);
    // A memory table in browse state lets string fields be read straight from the stored row,
    // without going through the field accessors.
    const bool fast = mem && dataSet.State() == TDataSetState::Browse;
    const qint64 row = fast ? dataSet.CurrentStoredRow() : -1;
    auto text = [&](int field) -> QString {
        if (field < 0) return QString();
        if (fast && dataSet.Fields()[field].Type == TFieldType::String) return mem->TextAt(row, field).toString();
        return dataSet.AsString(field);
    };

    if (!f.Source.isEmpty()) {
        if (fast && f.CegKod >= 0 && dataSet.Fields()[f.CegKod].Type == TFieldType::String) {
            if (mem->TextAt(row, f.CegKod) != f.Source) return void(accept = false);
        } else if (text(f.CegKod) != f.Source) {
            return void(accept = false);
        }
    }
    if (!TextMatches(f.Name, dataSet, QStringLiteral("NEV"))) return void(accept = false);
    if (!TextMatches(f.Gyarto, dataSet, QStringLiteral("UGYNEV"))) return void(accept = false);
    // If the classification's type field is missing, a type filter rejects every row.
    if (f.HasType && (f.TipusField < 0 || dataSet.AsInteger(f.TipusField) != f.Type)) return void(accept = false);
    // Promotion box index: 0 keeps promotional rows, 1 keeps the rest, and -1 (no pick), 2
    // ("Összes") and 3 (the separator) filter nothing. From 4 on, TIPUSNEV must equal the picked
    // type's name, ignoring case. Without an AKCIOS field, case 0 rejects every row and case 1
    // accepts every row.
    switch (f.Akcios) {
    case 0: accept = f.Akc >= 0 && dataSet.AsBoolean(f.Akc); return;
    case 1: accept = !(f.Akc >= 0 && dataSet.AsBoolean(f.Akc)); return;
    case -1:
    case 2:
    case 3: return;
    default:
        if (f.TipusNev < 0) return;
        accept = text(f.TipusNev).compare(f.AkciosText, Qt::CaseInsensitive) == 0;
        return;
    }
}

void TFormCikkLista::QueryMaster()
{
    // Pictures are muted while the query moves through rows, then the earlier state is restored.
    // If that state was off, as during InitForm before step 7, the call below shows nothing.
    const bool pictures = FPicturesReady;
    FPicturesReady = false;
    PrepareFilter();
    TFormBaseList::QueryMaster();
    FPicturesReady = pictures;
    ShowCurrentPicture();
}

void TFormCikkLista::ApplyFilter(bool onlyIfDirty)
{
    const bool pictures = FPicturesReady;
    FPicturesReady = false;
    // With onlyIfDirty, as on focus-out, the copy is refreshed only after an edit; the list
    // framework decides whether to filter.
    if (!onlyIfDirty || FFilterDirty) PrepareFilter();
    TFormBaseList::ApplyFilter(onlyIfDirty);
    FPicturesReady = pictures;
    ShowCurrentPicture();
}

void TFormCikkLista::DetailFooterSum(const QString& fieldName, const QString& format, QString& text)
{
    // Totals come from the order entry; with none the footer cell stays blank.
    if (FEntry) FooterSumText(FEntry->Sums(), fieldName, text, format);
    else text.clear();
}

void TFormCikkLista::FillAkciosItems()
{
    const QSignalBlocker block(cbAkcios);
    // Fixed indexes 0..2 are the ones FilterMaster's switch relies on; the separator and the types
    // are added only when the dictionary has entries.
    QStringList items{QStringLiteral("Akciós"), QStringLiteral("Nem akciós"), QStringLiteral("Összes")};
    if (!FAkciosTypes.isEmpty()) {
        items << KAkciosSeparator;
        SzotarTetelNamesToStrings(FAkciosTypes, items, false);
    }
    cbAkcios->clear();
    cbAkcios->addItems(items);
    // No pick, and with signals blocked filling starts no query.
    cbAkcios->setCurrentIndex(-1);
}

// ---------------------------------------------------------------- pictures

void TFormCikkLista::ShowCurrentPicture()
{
    // Nothing is shown while muted, while closing, or when there is no current product.
    if (!FPicturesReady || FClosing) return;
    TDataSet* ds = MasterDataSet();
    if (!ds || !ds->Active() || ds->IsEmpty()) return;
    ShowProductPicture(GetFieldString(ds, QStringLiteral("KOD")));
}

// ---------------------------------------------------------------- keys

QString TFormCikkLista::CurrentProductCode() const
{
    // When ActiveGrid reports 2 the code comes from the item table, otherwise from the product
    // table.
    TDataSet* ds = ActiveGrid() == 2 ? DetailDataSet() : MasterDataSet();
    return GetFieldString(ds, QStringLiteral("KOD"));
}

void TFormCikkLista::SyncMasterToDetail()
{
    if (FEntry && FOrderMode) FEntry->SyncMasterToDetail();
}

void TFormCikkLista::RefreshDetail()
{
    if (!FEntry) return;
    // Only the footer is redrawn; before FEntry exists this does nothing.
    grdDetail->RedrawFooter();
}

void TFormCikkLista::EnterQuantity(const QString& code, TEntryKey key)
{
    // The product must be found first; an unknown code does nothing.
    if (!FOrderMode || !FEntry || code.isEmpty()) return;
    if (!FEntry->LocateProduct(code)) return;
    // Delete clears the quantity without the source rule or a dialog.
    if (key == TEntryKey::Delete) {
        FEntry->DeleteQuantity(code);
        RefreshDetail();
        return;
    }
    if (!FEntry->CheckSourceRule()) return;
    TDataSet* products = FEntry->Products();
    // These dialog inputs are set just before InputValue, so the dialog gets this product's carton
    // factor and unit.
    InputCartonFactor = GetFieldFloat(products, QStringLiteral("KARSZORZO"));
    InputUnitLabel = QStringLiteral("darab");
    const double current = GetFieldFloat(products, QStringLiteral("RENDMENNY"));
    // The dialog opens at the current ordered quantity; on cancel nothing changes.
    if (!InputValue(TInputKind::Number, QuantityDialogTitle(), GetFieldString(products, QStringLiteral("NEV")),
                    current, QChar(), this))
        return;
    // The entered value is rounded to whole pieces, so 2.5 becomes 3 and 2.4 becomes 2.
    const qint64 q = qRound64(InputResult.toDouble());
    FEntry->AcceptQuantity(code, q);
    RefreshDetail();
}

void TFormCikkLista::ProductGridKey(TEntryKey key)
{
    if (!FOrderMode) return;
    // Uses the current product row's KOD.
    EnterQuantity(GetFieldString(MasterDataSet(), QStringLiteral("KOD")), key);
}

void TFormCikkLista::ItemGridKey(TEntryKey key)
{
    if (!FOrderMode || !FEntry) return;
    // The order entry works out the item row's product and calls back EnterQuantity with the same
    // key; the footer is redrawn afterwards.
    FEntry->ItemKey(key == TEntryKey::Delete, [this, key](const QString& code) { EnterQuantity(code, key); });
    RefreshDetail();
}

bool TFormCikkLista::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // Enter and Delete on the grids are consumed here; Delete on the source or type box clears it
    // and refilters at once.
    if (type == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(event);
        if (watched == grdMaster->View() && (IsEnter(ke) || IsDelete(ke))) {
            ProductGridKey(IsDelete(ke) ? TEntryKey::Delete : TEntryKey::Enter);
            return true;
        }
        if (watched == grdDetail->View() && (IsEnter(ke) || IsDelete(ke))) {
            ItemGridKey(IsDelete(ke) ? TEntryKey::Delete : TEntryKey::Enter);
            return true;
        }
        if (watched == cbForras && IsDelete(ke)) {
            cbForras->setCurrentIndex(-1);
            ApplyFilter(false);
            return true;
        }
        if (watched == cbTipus && IsDelete(ke)) {
            cbTipus->setCurrentIndex(-1);
            ApplyFilter(false);
            return true;
        }
    } else if (type == QEvent::FocusIn) {
        // Entering a free-text box resets the dirty flag, so only edits made during this visit
        // trigger filtering on exit.
        if (watched == edtNev || watched == cbGyarto) FFilterDirty = false;
    } else if (type == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Focus lost to a popup, such as the manufacturer list opening, does not filter, and
        // neither does focus lost while the window closes.
        if ((watched == edtNev || watched == cbGyarto) && reason != Qt::PopupFocusReason && !FClosing)
            ApplyFilter(true);
    }
    return TFormBaseList::eventFilter(watched, event);
}

void TFormCikkLista::contextMenuEvent(QContextMenuEvent* event)
{
    // The same menu opens wherever the window is right-clicked.
    pmMain->exec(event->globalPos());
    event->accept();
}

// ---------------------------------------------------------------- commands

void TFormCikkLista::actTovabbExecute()
{
    ClosePictureViewer(false);
    // Nothing happens outside order mode or without items.
    if (!FOrderMode || !FEntry || !FEntry->HasItems()) return;
    // Sums are updated first, because the header editor receives the net and gross totals.
    FEntry->UpdateSums();
    TMegFej header;
    // If the header editor is cancelled, the window stays open with its items.
    if (!ShowOrderHeaderEditor(FSaveMode, FCurrentHeader, FDocNo, FEntry->NettoSum(), FEntry->BruttoSum(),
                               &FEntry->rxDetail, &FData.dbfVevo, header, this))
        return;
    TOrderStore store;
    store.RendeloID = FSettings.RendeloID;
    store.Megfej = &FData.rxmdMegfej;
    FEntry->RecordOrder(header, store);
    // The window closes only after the order is recorded.
    close();
}

void TFormCikkLista::actVonalkodExecute()
{
    if (!FOrderMode || !FEntry) return;
    // The prompt repeats until it is cancelled; a barcode with no product gives an empty code and
    // is skipped silently.
    while (InputValue(TInputKind::Text, QStringLiteral("Vonalkód"), QStringLiteral("Vonalkód bekérése"), 0, QChar(),
                      this)) {
        const QString code = FEntry->BarcodeProductCode(InputResult.toString(), VonalkodList);
        if (!code.isEmpty()) EnterQuantity(code, TEntryKey::Enter);
    }
}

void TFormCikkLista::actTetelBeemelExecute()
{
    if (!FOrderMode || !FEntry) return;
    // Picks only an existing .ltr file in a non-native dialog; a cancel or an empty selection
    // imports nothing.
    QFileDialog dialog(this, QStringLiteral("Leltárfájl beemelése"));
    dialog.setObjectName(QStringLiteral("dlgLeltar"));
    dialog.setNameFilter(QStringLiteral("Leltárfájl (*.ltr)"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    FEntry->ImportInventoryFile(dialog.selectedFiles().constFirst(), VonalkodList, false);
    RefreshDetail();
}

void TFormCikkLista::done(int result)
{
    // Only the first call sets the closing flag, mutes pictures and closes the viewer. The flag is
    // set before the list framework closes, so focus-out during closing neither refilters nor
    // loads a picture.
    if (!FClosing) {
        FClosing = true;
        FPicturesReady = false;
        ClosePictureViewer(true);
    }
    TFormBaseList::done(result);
    // The shared product table is left unfiltered for the rest of the program.
    FData.rxmdTermek.SetFiltered(false);
}

// ---------------------------------------------------------------- entry

void ProductListOpen(TMainData& data, bool orderMode, TOrderSaveMode saveMode, const QString& docNo, QWidget* parent)
{
    // The product list opens only when termek.zip is in the data folder.
    if (!FileExistsCI(GetDataDir() + QStringLiteral("termek.zip"))) {
        ShowMsg(QStringLiteral("Cikktörzs"), QStringLiteral("Hiányzik a termek.dbf fájl!"));
        return;
    }
    // The form lives on the stack; ShowModal returns when it closes, and the form is destroyed
    // here.
    TFormCikkLista form(data, orderMode, saveMode, docNo, parent);
    form.ShowModal();
}
