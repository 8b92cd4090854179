/*
 * Implements the shared list window. The constructor builds the header buttons, the actions with
 * their F-key shortcuts and a vertical splitter holding the master and detail grids, which read
 * the window's own memory tables by default. InitForm resets the state, calls OpenTables(true) and
 * opens the detail when there is one. QueryMaster then opens the master through OpenGrid, applies
 * a pending filter, opens the detail and counts the rows, all under one wait message. OpenGrid
 * attaches the record filter that calls the overridable FilterMaster or FilterDetail, applies the
 * saved column layout and returns to the previous key row. Title clicks, column moves, width
 * changes and splitter drags write the layout back through StoreGridLayout, which saves grids.ini
 * each time.
 */
#include "frmBaseList.h"

#include "DisplayFormat.h"
#include "ExcelExport.h"
#include "MemData.h"
#include "Messages.h"
#include "TextOrder.h"
#include "UtilDBF.h"
#include "UtilGridColumns.h"
#include "frmGridSettings.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QMouseEvent>
#include <QScreen>
#include <QSplitter>
#include <QStringMatcher>
#include <QTimer>
#include <QVBoxLayout>

namespace {
const QString KWaitText = QStringLiteral("Adatok lekérdezése folyamatban...");
}  // namespace

// The button never takes the focus, so the keyboard stays on the grids. A click triggers the
// action, so the button and the shortcut share one handler.
QPushButton* ListHeaderButton(const QString& caption, const QString& name, QAction* action, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    b->setFocusPolicy(Qt::NoFocus);  // the grids keep the focus, as with the designed speed buttons
    b->setMinimumHeight(36);
    QObject::connect(b, &QPushButton::clicked, action, &QAction::trigger);
    return b;
}

// The action is added to the window with WindowShortcut context, so its key works while any child,
// such as a grid, has the focus. An empty sequence leaves the action without a shortcut; Esc
// reaches actKilep through keyPressEvent instead.
QAction* ListAction(const QString& name, const QKeySequence& shortcut, QWidget* owner)
{
    auto* a = new QAction(owner);
    a->setObjectName(name);
    if (!shortcut.isEmpty()) a->setShortcut(shortcut);
    a->setShortcutContext(Qt::WindowShortcut);
    owner->addAction(a);
    return a;
}

// FScratchDbf is one DBF reader reused by every OpenGrid call. Each call closes it again after
// copying the file into memory.
TFormBaseList::TFormBaseList(QWidget* parent) : TBaseForm(parent), FScratchDbf(std::make_unique<TDbf>())
{
    setObjectName(QStringLiteral("FormBaseList"));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    resize(1000, 700);

    rxMaster = new TRxMemoryData(this);
    rxMaster->setObjectName(QStringLiteral("rxMaster"));
    rxDetail = new TRxMemoryData(this);
    rxDetail->setObjectName(QStringLiteral("rxDetail"));

    actLekerdez = ListAction(QStringLiteral("actLekerdez"), QKeySequence(Qt::Key_F5), this);
    actExcel = ListAction(QStringLiteral("actExcel"), QKeySequence(Qt::Key_F3), this);
    actGridSettings = ListAction(QStringLiteral("actGridSettings"), QKeySequence(Qt::Key_F9), this);
    actKilep = ListAction(QStringLiteral("actKilep"), QKeySequence(), this);
    connect(actLekerdez, &QAction::triggered, this, [this] { actLekerdezExecute(); });
    connect(actExcel, &QAction::triggered, this, [this] { actExcelExecute(); });
    connect(actGridSettings, &QAction::triggered, this, [this] { actGridSettingsExecute(); });
    connect(actKilep, &QAction::triggered, this, [this] { actKilepExecute(); });

    pnlHeader = new QWidget(this);
    pnlHeader->setObjectName(QStringLiteral("pnlHeader"));
    pnlHeader->setMinimumHeight(52);
    auto* header = new QHBoxLayout(pnlHeader);
    header->setContentsMargins(6, 4, 6, 4);
    HeaderControls = new QHBoxLayout;
    header->addLayout(HeaderControls);
    header->addStretch(1);
    btnExcel = ListHeaderButton(QStringLiteral("Excel (F3)"), QStringLiteral("btnExcel"), actExcel, pnlHeader);
    btnLekerdez = ListHeaderButton(QStringLiteral("Lekérdez (F5)"), QStringLiteral("btnLekerdez"), actLekerdez, pnlHeader);
    btnGridSettings =
        ListHeaderButton(QStringLiteral("Oszlop beáll (F9)"), QStringLiteral("btnGridSettings"), actGridSettings, pnlHeader);
    btnKilep = ListHeaderButton(QStringLiteral("Kilép (Esc)"), QStringLiteral("btnKilep"), actKilep, pnlHeader);
    for (QPushButton* b : {btnExcel, btnLekerdez, btnGridSettings, btnKilep}) header->addWidget(b);

    pnlMaster = new QWidget(this);
    pnlMaster->setObjectName(QStringLiteral("pnlMaster"));
    Splitter = new QSplitter(Qt::Vertical, pnlMaster);
    Splitter->setObjectName(QStringLiteral("Splitter"));
    Splitter->setHandleWidth(3);
    Splitter->setChildrenCollapsible(false);
    pnlMasterGrid = new QWidget(Splitter);
    pnlMasterGrid->setObjectName(QStringLiteral("pnlMasterGrid"));
    grdMaster = new TDBGrid(pnlMasterGrid);
    grdMaster->setObjectName(QStringLiteral("grdMaster"));
    auto* mg = new QVBoxLayout(pnlMasterGrid);
    mg->setContentsMargins(0, 0, 0, 0);
    mg->addWidget(grdMaster);
    grdDetail = new TDBGrid(Splitter);
    grdDetail->setObjectName(QStringLiteral("grdDetail"));
    Splitter->addWidget(pnlMasterGrid);
    Splitter->addWidget(grdDetail);
    // The master takes any extra height when the window is resized, while the detail keeps its
    // own.
    Splitter->setStretchFactor(0, 1);
    Splitter->setStretchFactor(1, 0);
    // The detail grid sets its height through this callback, which goes through SetDetailHeight to
    // size the splitter.
    grdDetail->SetHeightSetter([this](int h) { SetDetailHeight(h); });
    // Before the window is laid out, SetDetailHeight uses a total of 10000. The detail starts
    // small, and QSplitter spreads the real height in those proportions.
    SetDetailHeight(114);
    auto* pm = new QVBoxLayout(pnlMaster);
    pm->setContentsMargins(0, 0, 0, 0);
    pm->addWidget(Splitter);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(pnlHeader);
    layout->addWidget(pnlMaster, 1);

    // FActiveGrid remembers the grid entered last, with 1 for the master and 2 for the detail. The
    // Excel export and the column settings act on that grid.
    connect(grdMaster, &TDBGrid::Entered, this, [this] { FActiveGrid = 1; });
    connect(grdDetail, &TDBGrid::Entered, this, [this] { FActiveGrid = 2; });
    connect(grdMaster, &TDBGrid::TitleClick, this, [this](int c) { grdMasterTitleClick(c); });
    connect(grdDetail, &TDBGrid::TitleClick, this, [this](int c) { grdDetailTitleClick(c); });
    connect(grdMaster, &TDBGrid::ColumnMoved, this, [this] { grdMasterColumnMoved(); });
    connect(grdDetail, &TDBGrid::ColumnMoved, this, [this] { grdDetailColumnMoved(); });
    connect(grdMaster, &TDBGrid::ColWidthsChanged, this, [this] { grdMasterColWidthsChanged(); });
    connect(grdDetail, &TDBGrid::ColWidthsChanged, this, [this] { grdDetailColWidthsChanged(); });
    // The splitter moves at every mouse step of a drag: the detail height is stored once, when
    // the button is let go (eventFilter).
    connect(Splitter, &QSplitter::splitterMoved, this, [this] {
        if (FSplitterHeld) FSplitterDragged = true;
        else SplitterMoved();
    });
    // Handle 1 lies between the two grids. Watching its presses and releases lets eventFilter tell
    // when a drag ends.
    Splitter->handle(1)->installEventFilter(this);

    // The detail grid and its handle start hidden; a window that has a detail calls
    // SetHasDetail(true).
    SetHasDetail(false);
}

TFormBaseList::~TFormBaseList() = default;

void TFormBaseList::SetDetailHeight(int height)
{
    // The detail gets exactly height pixels and the master the rest, less the handle, but at least
    // 1. For example, a total of 600, a handle of 3 and a height of 114 give sizes {483, 114}.
    const int total = Splitter->height() > 0 && Splitter->isVisible() ? Splitter->height() : 10000;
    Splitter->setSizes({qMax(1, total - height - Splitter->handleWidth()), height});
}

// ---------------------------------------------------------------- steps

void TFormBaseList::InitForm()
{
    // The flags are reset before loading. With FClosed false, done() runs OpenTables(false) once
    // more when the window closes.
    FColumnMoved = false;
    FLayoutReady = false;
    FQuerying = false;
    FActiveGrid = 1;
    FClosed = false;
    PrepareTextOrderHu();  // ready before the user's first click on a column title
    // DBF files are opened with code page 1250 (OpenGrid passes it).
    grdMaster->SetFooterTextHandler([this](const QString& f, const QString& fmt) { return MasterFooterText(f, fmt); });
    grdDetail->SetFooterTextHandler([this](const QString& f, const QString& fmt) { return DetailFooterText(f, fmt); });
    // OpenTables(true) is the subclass's hook for opening its sources. Only the detail is queried
    // here; the master waits for QueryMaster.
    OpenTables(true);
    if (FHasDetail) QueryDetail();
    // Window managers that do not maximise on request (twm, say) still get a window as large as
    // the screen, so the header's filters and buttons have their room.
    if (const QScreen* s = screen()) setGeometry(s->availableGeometry());
    setWindowState(windowState() | Qt::WindowMaximized);
}

// Replaces every $RECCOUNT in the caption pattern with the record count. With recount false, the
// count stored last is reused. An empty pattern leaves the title untouched.
void TFormBaseList::UpdateCaption(bool recount)
{
    const QString pattern = BaseCaption();
    if (pattern.isEmpty()) return;
    if (recount) {
        TDataSet* ds = MasterDataSet();
        FRecordCount = CountRecords(ds);
    }
    QString caption = pattern;
    caption.replace(QStringLiteral("$RECCOUNT"), QString::number(FRecordCount));
    setWindowTitle(caption);
}

TDataSet::TFilterRecord TFormBaseList::MasterFilterEvent()
{
    // Each record starts accepted, and an overriding FilterMaster may clear accept. The base
    // FilterMaster accepts every record.
    return [this](TDataSet& ds) {
        bool accept = true;
        FilterMaster(ds, accept);
        return accept;
    };
}

TDataSet::TFilterRecord TFormBaseList::DetailFilterEvent()
{
    return [this](TDataSet& ds) {
        bool accept = true;
        FilterDetail(ds, accept);
        return accept;
    };
}

void TFormBaseList::OpenGrid(TDatasetSource& source, TDBGrid* grid, const TDataSet::TFilterRecord& filterEvent,
                             const QString& keyField, const TDisplayFields& fields)
{
    // While FLayoutReady is false, the move and width handlers store nothing, so signals raised
    // while the layout is applied are not saved back.
    FLayoutReady = false;
    QVariant keyValue;
    QString selectedField;
    // The current key value and selected column are taken from the old data set before the grid
    // switches. After the reload, the same row and column can then be found again.
    if (TDataSet* old = grid->DataSet(); old && old->Active()) {
        if (!keyField.isEmpty() && old->HasField(keyField)) keyValue = old->FieldValue(keyField);
        selectedField = grid->SelectedField();
    }

    TDataSet* ds = nullptr;
    // Sources are tried in order: FileName, then DataSet, then MemData. A file is used only with
    // MemData set and a successful open in code page 1250. If the open fails, the grid gets no
    // data set at all.
    if (!source.FileName.isEmpty()) {
        if (source.MemData && OpenDBF(*FScratchDbf, source.FileName, 1250)) {
            CopyDbfToMemory(*FScratchDbf, *source.MemData);
            ds = source.MemData;
        }
    } else if (source.DataSet) {
        ds = source.DataSet;
    } else if (source.MemData) {
        ds = source.MemData;
    }
    grid->SetDataSet(ds);

    if (ds) {
        TDisableControls disabled(ds);
        ds->SetOnFilterRecord(filterEvent);
        // A data set that is already filtered is refiltered so the new callback takes effect.
        // Otherwise, switching filtering on applies it.
        if (ds->Filtered()) ds->Refilter();
        else ds->SetFiltered(true);
        FScratchDbf->Close();
        ApplyGridLayout(GridFormats, grid, fields, true, grid->Tag(), Tag(), grid->objectName(), objectName(), true);
        // The old row is looked up only when the new data set has the key field. The old column is
        // selected again only when that lookup succeeds.
        if (keyValue.isValid() && ds->HasField(keyField) && ds->Locate(keyField, keyValue) && !selectedField.isEmpty())
            grid->SelectField(selectedField);
    }
    FScratchDbf->Close();
    FLayoutReady = true;
}

void TFormBaseList::QueryMaster()
{
    // Order matters here. FWaitShown is set before ApplyFilter runs, so ApplyFilter neither opens
    // a second wait message nor closes this one early.
    ShowWaitMessage(QString(), KWaitText);
    FWaitShown = true;
    FQuerying = true;
    TDatasetSource source;
    GetMasterSource(source);
    OpenGrid(source, grdMaster, MasterFilterEvent(), FKeyField, FMasterFields);
    if (FFilterDirty) ApplyFilter(true);
    QueryDetail();
    FQuerying = false;
    TDataSet* ds = MasterDataSet();
    // The count comes straight from RecordCount, and is 0 without an active master.
    FRecordCount = ds && ds->Active() ? ds->RecordCount() : 0;
    SetFormCaption(BaseCaption());
    HideWaitMessage();
    FWaitShown = false;
}

void TFormBaseList::QueryDetail()
{
    TDatasetSource source;
    GetDetailSource(source);
    OpenGrid(source, grdDetail, DetailFilterEvent(), QString(), FDetailFields);
}

// The base hook does nothing. InitForm passes true and done() passes false.
void TFormBaseList::OpenTables(bool) {}

// The base filters leave accept true, so every record passes.
void TFormBaseList::FilterMaster(TDataSet&, bool&) {}

void TFormBaseList::FilterDetail(TDataSet&, bool&) {}

void TFormBaseList::ApplyFilter(bool onlyIfDirty)
{
    // Called with onlyIfDirty, it returns at once unless a filter change is pending. Only the
    // master is refiltered, and the caption is recounted.
    if (onlyIfDirty && !FFilterDirty) return;
    const bool opened = !FWaitShown;
    if (opened) {
        ShowWaitMessage(QString(), KWaitText);
        FWaitShown = true;
    }
    if (TDataSet* ds = MasterDataSet()) {
        if (ds->Filtered()) ds->Refilter();
        else ds->SetFiltered(true);
    }
    FFilterDirty = false;
    UpdateCaption(true);
    if (opened) {
        HideWaitMessage();
        FWaitShown = false;
        // The control that had the focus gets it back once the wait window is gone.
        QPointer<QWidget> focused = focusWidget();
        // The zero-delay timer runs after the wait window has gone. QPointer turns the call into
        // nothing if the widget was deleted in the meantime.
        QTimer::singleShot(0, this, [this, focused] {
            if (!focused) return;
            activateWindow();
            focused->setFocus();
        });
    }
}

QString TFormBaseList::MasterFooterText(const QString& fieldName, const QString& format)
{
    QString text;
    MasterFooterSum(fieldName, format, text);
    return text;
}

QString TFormBaseList::DetailFooterText(const QString& fieldName, const QString& format)
{
    QString text;
    DetailFooterSum(fieldName, format, text);
    return text;
}

void TFormBaseList::FooterSumText(const TListSumField& sums, const QString& fieldName, QString& text,
                                  const QString& format)
{
    // A field with no entry in the sums list gets an empty footer. Otherwise the footer shows its
    // sum, formatted with the column's format.
    text.clear();
    const int i = FindSumField(sums, fieldName);
    if (i >= 0) text = FormatFloatDisplay(format, sums[i].Sum);
}

void TFormBaseList::MasterFooterSum(const QString& fieldName, const QString& format, QString& text)
{
    FooterSumText(FMasterSums, fieldName, text, format);
}

void TFormBaseList::DetailFooterSum(const QString& fieldName, const QString& format, QString& text)
{
    FooterSumText(FDetailSums, fieldName, text, format);
}

void TFormBaseList::GetMasterSource(TDatasetSource& source)
{
    // The source is reset so that only MemData is set, pointing at the window's own memory table.
    // Subclasses that read a DBF file or another data set override this.
    source = TDatasetSource();
    source.MemData = rxMaster;
}

void TFormBaseList::GetDetailSource(TDatasetSource& source)
{
    source = TDatasetSource();
    source.MemData = rxDetail;
}

// ---------------------------------------------------------------- operations

void TFormBaseList::SetHasDetail(bool value)
{
    FHasDetail = value;
    grdDetail->setVisible(value);
    // Handle 1 exists only while the splitter holds both widgets, hence the count check.
    if (Splitter->count() > 1) Splitter->handle(1)->setVisible(value);
}

void TFormBaseList::GetKeyValue(QVariant& value) const
{
    TDataSet* ds = MasterDataSet();
    // Gives an invalid QVariant when there is no active master or no key field. The title-click
    // handler compares the values from before and after a sort.
    value = ds && ds->Active() && !FKeyField.isEmpty() ? ds->FieldValue(FKeyField) : QVariant();
}

void TFormBaseList::GetDetailKeyValue(QVariant& value) const
{
    TDataSet* ds = DetailDataSet();
    value = ds && ds->Active() && !FDetailKeyField.isEmpty() ? ds->FieldValue(FDetailKeyField) : QVariant();
}

TDataSet* TFormBaseList::MasterDataSet() const { return grdMaster->DataSet(); }

TDataSet* TFormBaseList::DetailDataSet() const { return grdDetail->DataSet(); }

namespace {
// Filters call TextMatches once per row with the same field name: the field's index is kept
// for as long as the dataset and its field list are the same.
struct TFieldCache {
    // Set, Defs and Name together decide whether the cached lookup still holds. Defs catches a
    // field list that now lives at another address, even in the same data set.
    const TDataSet* Set = nullptr;
    const TFieldDef* Defs = nullptr;  // the field list the index was found in
    QString Name;
    // Holds -1 when the data set has no field of that name.
    int Index = -1;
    TRxMemoryData* Mem = nullptr;  // the dataset as a memory table, or nullptr
};

const TFieldCache& CachedField(TDataSet& dataSet, const QString& fieldName)
{
    // A single static entry is shared by every caller. Any change of data set, field list storage
    // or name repeats FieldIndex and the dynamic_cast.
    static TFieldCache cache;
    if (&dataSet != cache.Set || dataSet.Fields().constData() != cache.Defs || fieldName != cache.Name) {
        cache.Set = &dataSet;
        cache.Defs = dataSet.Fields().constData();
        cache.Name = fieldName;
        cache.Index = dataSet.FieldIndex(fieldName);
        cache.Mem = dynamic_cast<TRxMemoryData*>(&dataSet);
    }
    return cache;
}
}  // namespace

bool TFormBaseList::TextMatches(const QString& text, TDataSet& dataSet, const QString& fieldName)
{
    if (text.isEmpty()) return true;
    const TFieldCache& field = CachedField(dataSet, fieldName);
    const int f = field.Index;
    // A field the data set lacks rejects every non-empty search text.
    if (f < 0) return false;
    // Case-insensitive search folds letter case per character, which for the program's texts
    // (Hungarian, code page 1250) is the same as upper-casing both with the locale's rules.
    // The memory table's texts are read in place, without a copy.
    static QString lastText;
    static QStringMatcher matcher;
    // The matcher is rebuilt only when the search text changes, so a filter pass over many rows
    // reuses it.
    if (text != lastText) {
        lastText = text;
        matcher = QStringMatcher(text, Qt::CaseInsensitive);
    }
    TRxMemoryData* mem = field.Mem;
    // The stored text is read in place only for a string field of a memory table in Browse state.
    // Every other case goes through AsString.
    if (mem && dataSet.State() == TDataSetState::Browse && dataSet.Fields()[f].Type == TFieldType::String)
        return matcher.indexIn(mem->TextAt(dataSet.CurrentStoredRow(), f)) >= 0;
    return matcher.indexIn(dataSet.AsString(f)) >= 0;
}

bool TFormBaseList::InRange(TDataSet& dataSet, const QString& fieldName, double from, double to)
{
    // Dates and date-times become day counts from 1899-12-30, so 1900-01-01 gives 2 and noon adds
    // 0.5. Other fields are read with AsFloat. For example, with from 10 and to 0, x = 5 is
    // rejected and x = 20 accepted.
    const int f = dataSet.FieldIndex(fieldName);
    const QVariant v = dataSet.Value(f);
    double x = 0;
    if (v.typeId() == QMetaType::QDate) x = v.toDate().toJulianDay() - QDate(1899, 12, 30).toJulianDay();
    else if (v.typeId() == QMetaType::QDateTime)
        x = (v.toDateTime().toMSecsSinceEpoch() - QDateTime(QDate(1899, 12, 30), QTime(0, 0)).toMSecsSinceEpoch()) /
            86400000.0;
    else x = dataSet.AsFloat(f);
    // A zero value passes whatever the bounds, so a row without a date or number is never filtered
    // out.
    if (x == 0) return true;
    if (from != 0 && x < from) return false;
    if (to != 0 && x > to) return false;
    return true;
}

void TFormBaseList::UpdateSums(TDBGrid* grid, TListSumField& sums, const QString& fields)
{
    // Without a grid, SumFields gets nullptr and no footer is redrawn.
    SumFields(grid ? grid->DataSet() : nullptr, fields, sums);
    if (grid) grid->RedrawFooter();
}

void TFormBaseList::StoreGridLayout(TDBGrid* grid, bool onlyIfFocused)
{
    // The grid's current columns are merged with the layout already stored for this window, grid
    // and tags, then stored with the grid height. grids.ini is saved even when nothing was stored,
    // for example for an unfocused grid with onlyIfFocused set.
    if (grid && (grid->HasGridFocus() || !onlyIfFocused)) {
        TDisplayFields columns;
        ReadGridColumns(grid, columns);
        const int i = FindGridFormat(GridFormats, objectName(), grid->objectName(), grid->Tag(), Tag());
        if (i >= 0) MergeDisplayFields(columns, GridFormats[i].Columns, false);
        StoreGridFormat(GridFormats, objectName(), grid->objectName(), grid->GridHeight(), columns, grid->Tag(), Tag());
    }
    SaveGridFormats();
}

void TFormBaseList::EditGridSettings(const TDisplayFields& fields, TDBGrid* grid)
{
    if (!grid) return;
    TDisplayFields columns;
    ReadGridColumns(grid, columns);
    // The dialog starts from the grid's current columns merged with the window's declared fields.
    // Only an accepted dialog applies the new layout. FLayoutReady stays false meanwhile so the
    // grid's own signals do not store it again. The file is saved either way.
    MergeDisplayFields(columns, fields, false);
    if (EditGridColumns(GridFormats, columns, objectName(), grid->GridHeight(), grid->Tag(), Tag(), grid->objectName(),
                        this)) {
        FLayoutReady = false;
        ApplyGridLayout(GridFormats, grid, fields, false, grid->Tag(), Tag(), grid->objectName(), objectName(), true);
        FLayoutReady = true;
    }
    SaveGridFormats();
}

// ---------------------------------------------------------------- handlers

void TFormBaseList::actLekerdezExecute() { QueryMaster(); }

void TFormBaseList::actKilepExecute()
{
    if (ConfirmExit()) close();
}

void TFormBaseList::actExcelExecute()
{
    if (!ConfirmMsg(QStringLiteral("Excel"), QStringLiteral("Biztosan elindítja az Excel feladást?"))) return;
    // Exports whichever grid was entered last.
    ExportGridToExcel(FActiveGrid == 2 ? grdDetail : grdMaster);
}

void TFormBaseList::actGridSettingsExecute()
{
    if (FActiveGrid == 2) EditGridSettings(FDetailFields, grdDetail);
    else EditGridSettings(FMasterFields, grdMaster);
}

void TFormBaseList::grdMasterTitleClick(int column)
{
    QVariant before;
    GetKeyValue(before);
    // Releasing a column drag also raises TitleClick. FColumnMoved, set by the move handler, turns
    // that click into a plain reset of the flag instead of a sort.
    if (!FColumnMoved) {
        SortByColumn(grdMaster, grdMaster->Column(column).FieldName, 0);
        StoreGridLayout(grdMaster, true);
    }
    QVariant after;
    GetKeyValue(after);
    // After a sort, the previous master record is located again whenever the current key changed,
    // so the same record stays selected.
    if (before != after && before.isValid() && MasterDataSet()) MasterDataSet()->Locate(FKeyField, before);
    FColumnMoved = false;
}

void TFormBaseList::grdDetailTitleClick(int column)
{
    if (!FColumnMoved) {
        SortByColumn(grdDetail, grdDetail->Column(column).FieldName, 0);
        StoreGridLayout(grdDetail, true);
    }
    FColumnMoved = false;
}

void TFormBaseList::grdMasterColumnMoved()
{
    // Only moves made by the user are stored, meaning the grid has the focus and no layout is
    // being applied. FColumnMoved is set in every case, so the title click that follows does not
    // sort.
    if (grdMaster->HasGridFocus() && FLayoutReady) StoreGridLayout(grdMaster, true);
    FColumnMoved = true;
}

void TFormBaseList::grdDetailColumnMoved()
{
    if (grdDetail->HasGridFocus() && FLayoutReady) StoreGridLayout(grdDetail, true);
    FColumnMoved = true;
}

void TFormBaseList::grdMasterColWidthsChanged()
{
    if (grdMaster->HasGridFocus() && FLayoutReady) StoreGridLayout(grdMaster, true);
}

void TFormBaseList::grdDetailColWidthsChanged()
{
    if (grdDetail->HasGridFocus() && FLayoutReady) StoreGridLayout(grdDetail, true);
}

// The detail height is part of the detail grid's layout, so it is stored even when that grid lacks
// the focus.
void TFormBaseList::SplitterMoved() { StoreGridLayout(grdDetail, false); }

void TFormBaseList::keyPressEvent(QKeyEvent* event)
{
    // Plain Esc goes through actKilep and asks the same confirmation as the Kilép button. Esc with
    // modifiers and every other key go to the base class.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        actKilep->trigger();
        return;
    }
    TBaseForm::keyPressEvent(event);
}

bool TFormBaseList::eventFilter(QObject* watched, QEvent* event)
{
    if (Splitter->count() > 1 && watched == Splitter->handle(1)) {
        // A left press marks the hold, and splitterMoved during the hold only records that a drag
        // happened.
        if (event->type() == QEvent::MouseButtonPress &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            FSplitterHeld = true;
            FSplitterDragged = false;
        } else if (event->type() == QEvent::MouseButtonRelease && FSplitterHeld) {
            FSplitterHeld = false;
            // A live-resizing splitter has made its last move already; one that only shows a
            // rubber band moves at the release itself, which then stores the height.
            const bool dragged = FSplitterDragged;
            FSplitterDragged = false;
            // On release, a live-resizing splitter's height is stored here, once. Without opaque
            // resize, the move that comes with the release takes the non-held branch and stores
            // the height itself.
            if (dragged && Splitter->opaqueResize()) SplitterMoved();
        }
    }
    return TBaseForm::eventFilter(watched, event);
}

void TFormBaseList::done(int result)
{
    // FClosed makes OpenTables(false) run only once even if done() is called again; InitForm
    // clears it.
    if (!FClosed) {
        FClosed = true;
        OpenTables(false);
    }
    TBaseForm::done(result);
}
