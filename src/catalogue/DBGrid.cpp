/*
 * Builds the list windows' data grid on a QTableView. A private model subclass supplies the grid's
 * own columns, formatted cell text and a row marker in the vertical header. A header subclass
 * tracks mouse presses so that a drag-and-release or an edge resize is reported once. A footer
 * widget paints one row of texts under the visible sections. TDBGrid owns all three, turns the
 * header's signals into TitleClick, ColumnMoved and ColWidthsChanged, and keeps the header's sort
 * indicator in step with the columns' markers. Public calls take display positions and map them to
 * model columns through the header, while FBuilding silences the owner's signals during the grid's
 * own rearranging.
 */
#include "DBGrid.h"

#include "DataSetModel.h"
#include "DisplayFormat.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

// ---- model: the adapter with the grid's own columns, display formats and row indicator ----
class TDBGridModel : public TDataSetModel {
public:
    // Starts with no dataset; Attach supplies one later.
    explicit TDBGridModel(QObject* parent) : TDataSetModel(nullptr, parent) {}

    // Indexed by model column; after a title drag the header's visual order differs, so display
    // positions must be mapped through the header before indexing here.
    QVector<TGridColumn> Cols;  // logical order (model columns)
    // Record number of the vertical header section that shows the marker; -1 shows it on no row.
    int IndicatorRow = -1;

    // Drops the CurrentChanged connection to the previous dataset before connecting the new one,
    // so a dataset that was swapped out can no longer move the marker. The marker starts at the
    // new dataset's RecNo, or at -1 for nullptr.
    void Attach(TDataSet* ds)
    {
        disconnect(FCurrent);
        SetDataSet(ds);
        IndicatorRow = ds ? ds->RecNo() : -1;
        if (ds) FCurrent = connect(ds, &TDataSet::CurrentChanged, this, [this](int recNo) { MoveIndicator(recNo); });
    }

    // Passes each column's field name and title to the base model in list order, so model column i
    // is always Cols[i].
    void Rebuild()
    {
        QVector<TModelColumn> mc;
        for (const TGridColumn& c : Cols) mc.append({c.FieldName, c.Title});
        // An empty column list would show every field; the grid then has no columns at all.
        FNoColumns = Cols.isEmpty();
        SetColumns(mc);
    }

    // Reports 0 while the column list is empty, hiding the base model's fallback of showing every
    // field.
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return FNoColumns ? 0 : TDataSetModel::columnCount(parent);
    }

    // Only display text is formatted here; other roles go to the base model. A column past Cols,
    // or one whose field the dataset lacks (FieldOfColumn below 0), yields an empty cell.
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole) return TDataSetModel::data(index, role);
        TDataSet* ds = DataSet();
        if (!ds || !index.isValid() || index.column() >= Cols.size()) return {};
        const int f = FieldOfColumn(index.column());
        if (f < 0) return {};
        const TFieldDef& def = ds->Fields()[f];
        return ShowValue(def, Cols[index.column()].DisplayFormat, ds->ValueAt(index.row(), f));
    }

    // Vertical sections show a marker glyph, centred, only on IndicatorRow and nothing on the
    // others; horizontal titles come from the base model.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Vertical) {
            if (role == Qt::DisplayRole) return section == IndicatorRow ? QStringLiteral("\u25B6") : QString();
            if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
            return {};
        }
        return TDataSetModel::headerData(section, orientation, role);
    }

    // An invalid value shows as empty. A column's own format wins; otherwise the field type picks
    // one: a Float with Precision 2 gets the pattern "0.00" and one without precision an empty
    // pattern, Date and DateTime get fixed patterns, and other types an empty format.
    static QString ShowValue(const TFieldDef& def, const QString& format, const QVariant& value)
    {
        if (!value.isValid()) return {};
        if (!format.isEmpty()) return FormatDisplayValue(format, value);
        switch (def.Type) {
        case TFieldType::Float:
            return FormatFloatDisplay(def.Precision > 0 ? QStringLiteral("0.") + QString(def.Precision, QLatin1Char('0'))
                                                        : QString(),
                                      value.toDouble());
        case TFieldType::Date: return FormatDisplayValue(QStringLiteral("yyyy.mm.dd"), value);
        case TFieldType::DateTime: return FormatDisplayValue(QStringLiteral("yyyy.mm.dd hh:nn"), value);
        default: return FormatDisplayValue(QString(), value);
        }
    }

private:
    // Repaints only the two affected vertical sections: the old row to clear the marker and the
    // new one to show it. Either is skipped when it lies outside the current row count, such as -1
    // or a row that is gone after a refresh.
    void MoveIndicator(int recNo)
    {
        const int old = IndicatorRow;
        IndicatorRow = recNo;
        if (old >= 0 && old < rowCount()) emit headerDataChanged(Qt::Vertical, old, old);
        if (recNo >= 0 && recNo < rowCount()) emit headerDataChanged(Qt::Vertical, recNo, recNo);
    }

    // Kept so that Attach can disconnect exactly this connection.
    QMetaObject::Connection FCurrent;
    // Stays true until Rebuild runs with a non-empty list, so a fresh grid shows no columns.
    bool FNoColumns = true;
};

// ---- header: reports the title click that follows a drag, as the designed grids did ----
class TDBGridHeader : public QHeaderView {
public:
    // A section move counts as a drag only while a left press on a title is recorded. Moves made
    // by the program, such as moveSection in SetColumns, leave FPressed at -1 and are not taken
    // for a drag.
    explicit TDBGridHeader(TDBGrid* grid) : QHeaderView(Qt::Horizontal), FGrid(grid)
    {
        connect(this, &QHeaderView::sectionMoved, this, [this] {
            if (FPressed >= 0) FMovedWhilePressed = true;
        });
    }
    // Called on release with the logical index of the pressed title, when that press ended in a
    // move.
    std::function<void(int logical)> AfterDrag;
    std::function<void()> AfterResize;  // the mouse let go of a title edge it had dragged
    // Lets the grid's sectionResized handler tell a mouse drag of an edge from other width
    // changes.
    bool MouseHeld() const { return FHeld; }
    void NoteResize() { FResizedWhileHeld = true; }

protected:
    // Records the logical section under a left press (-1 for other buttons or outside any section)
    // and resets the move and resize flags before the base class starts a drag.
    void mousePressEvent(QMouseEvent* e) override
    {
        FPressed = e->button() == Qt::LeftButton ? logicalIndexAt(e->position().toPoint()) : -1;
        FMovedWhilePressed = false;
        FHeld = e->button() == Qt::LeftButton;
        FResizedWhileHeld = false;
        FGrid->SetGridFocus();  // the titles are part of the grid: pressing them focuses it
        QHeaderView::mousePressEvent(e);
    }
    // Lets the base class finish the drag first, then copies and clears the press state before
    // calling back, so a callback that rebuilds the columns meets a clean header. A resize is
    // reported before a drag click.
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        QHeaderView::mouseReleaseEvent(e);
        const int pressed = FPressed;
        const bool moved = FMovedWhilePressed;
        const bool resized = FResizedWhileHeld;
        FPressed = -1;
        FMovedWhilePressed = false;
        FHeld = false;
        FResizedWhileHeld = false;
        if (resized && AfterResize) AfterResize();
        if (moved && pressed >= 0 && AfterDrag) AfterDrag(pressed);
    }

private:
    TDBGrid* FGrid;
    int FPressed = -1;
    bool FMovedWhilePressed = false;
    bool FHeld = false;              // the left button is down on the titles
    bool FResizedWhileHeld = false;  // a width changed since it went down
};

// ---- footer: one yellow row under the columns ----
class TDBGridFooter : public QWidget {
public:
    // Fixed at one text line plus 6 pixels, which the layout keeps under the view.
    explicit TDBGridFooter(TDBGrid* grid) : QWidget(grid), FGrid(grid)
    {
        setObjectName(QStringLiteral("footer"));
        setFixedHeight(fontMetrics().height() + 6);
    }

protected:
    // Walks the sections in visual order, offsetting each by the view's frame and the vertical
    // header's width so footer cells line up with the columns above. sectionViewportPosition
    // already includes horizontal scrolling. Cells wholly outside the footer are skipped; each
    // remaining one gets a grey right border and its right-aligned text from FooterText.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(Qt::yellow));
        QTableView* v = FGrid->FView;
        QHeaderView* h = v->horizontalHeader();
        const int x0 = v->frameWidth() + (v->verticalHeader()->isVisible() ? v->verticalHeader()->width() : 0);
        p.setPen(QColor(Qt::gray));
        for (int vi = 0; vi < h->count(); ++vi) {
            const int logical = h->logicalIndex(vi);
            if (h->isSectionHidden(logical)) continue;
            const QRect cell(x0 + h->sectionViewportPosition(logical), 0, h->sectionSize(logical), height());
            if (cell.right() < x0 || cell.left() > width()) continue;
            p.setPen(QColor(Qt::gray));
            p.drawLine(cell.topRight(), cell.bottomRight());
            const QString text = FGrid->FooterText(vi);
            if (text.isEmpty()) continue;
            p.setPen(palette().color(QPalette::Text));
            p.drawText(cell.adjusted(2, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter, text);
        }
    }

private:
    TDBGrid* FGrid;
};

// ---- the grid ----
TDBGrid::TDBGrid(QWidget* parent) : QWidget(parent)
{
    FView = new QTableView(this);
    FView->setObjectName(QStringLiteral("view"));
    FHeader = new TDBGridHeader(this);
    FView->setHorizontalHeader(FHeader);
    FModel = new TDBGridModel(this);
    FView->setModel(FModel);
    // The view uses the selection model that the model exposes, so the model and the view work on
    // the same current cell and selection.
    FView->setSelectionModel(FModel->selectionModel());
    FView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FView->setSelectionBehavior(QAbstractItemView::SelectRows);
    FView->setSelectionMode(QAbstractItemView::SingleSelection);
    FView->setTabKeyNavigation(false);
    FView->setWordWrap(false);
    FView->setCornerButtonEnabled(false);
    FHeader->setSectionsMovable(true);
    FHeader->setSectionsClickable(true);
    FHeader->setHighlightSections(false);
    FHeader->setSortIndicatorShown(true);
    // Starts with no sort indicator; SyncSortIndicator sets it once a column has a marker.
    FHeader->setSortIndicator(-1, Qt::AscendingOrder);
    FHeader->setStretchLastSection(false);
    FHeader->setDefaultAlignment(Qt::AlignCenter);
    QHeaderView* rows = FView->verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(fontMetrics().height() + 4);
    // A narrow fixed column just wide enough for the row marker.
    rows->setFixedWidth(14);
    rows->setSectionsClickable(false);

    FFooter = new TDBGridFooter(this);
    FFooter->hide();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(FView, 1);
    layout->addWidget(FFooter);

    // Reports the clicked title by display position. The owner's slots run during the emit, so any
    // marker they set is already stored when SyncSortIndicator overrides the header's own
    // indicator.
    connect(FHeader, &QHeaderView::sectionClicked, this, [this](int logical) {
        emit TitleClick(FHeader->visualIndex(logical));
        SyncSortIndicator();  // the header's own flip is not the grid's marker
    });
    // A press that ended in a drag reports the moved title at its new display position, just like
    // a click.
    FHeader->AfterDrag = [this](int logical) {
        emit TitleClick(FHeader->visualIndex(logical));
        SyncSortIndicator();
    };
    // Moves made while SetColumns restores model order are not reported, but the footer repaints
    // either way because its cells follow the visual order.
    connect(FHeader, &QHeaderView::sectionMoved, this, [this](int, int from, int to) {
        if (!FBuilding) emit ColumnMoved(from, to);
        FFooter->update();
    });
    // A width dragged with the mouse changes at every mouse step: the owner hears of it once,
    // when the button is let go. Other changes (a double click on an edge, the program) at once.
    connect(FHeader, &QHeaderView::sectionResized, this, [this] {
        if (FHeader->MouseHeld()) FHeader->NoteResize();
        else if (!FBuilding) emit ColWidthsChanged();
        FFooter->update();
    });
    // Called from the header's release only after a resize with the button held, giving the single
    // ColWidthsChanged for that drag.
    FHeader->AfterResize = [this] {
        if (!FBuilding) emit ColWidthsChanged();
    };
    // The footer has no scrolling of its own, so it repaints whenever the view scrolls
    // horizontally or the model resets.
    connect(FView->horizontalScrollBar(), &QScrollBar::valueChanged, FFooter, qOverload<>(&QWidget::update));
    connect(FModel, &QAbstractItemModel::modelReset, FFooter, qOverload<>(&QWidget::update));
    // Lets eventFilter see the view's focus-in and emit Entered.
    FView->installEventFilter(this);
}

TDBGrid::~TDBGrid() = default;

QHeaderView* TDBGrid::Header() const { return FHeader; }

// FBuilding covers the model reset that Attach causes, so section changes it triggers do not reach
// the owner as moves or width changes.
void TDBGrid::SetDataSet(TDataSet* dataSet)
{
    FBuilding = true;
    FModel->Attach(dataSet);
    FBuilding = false;
}

TDataSet* TDBGrid::DataSet() const { return FModel->DataSet(); }

// Positions outside 0..ColumnCount()-1 give -1. Other positions map through the header's current
// order: after the third title is dragged to the left edge, position 0 gives logical 2.
int TDBGrid::LogicalOf(int displayIndex) const
{
    if (displayIndex < 0 || displayIndex >= FModel->Cols.size()) return -1;
    return FHeader->logicalIndex(displayIndex);
}

void TDBGrid::ClearColumns() { SetColumns({}); }

// Rebuilds the list from the current display order and widths, so earlier drags and resizes become
// the new model order before the column is appended at the right.
void TDBGrid::AddColumn(const TGridColumn& column)
{
    QVector<TGridColumn> all;
    for (int vi = 0; vi < ColumnCount(); ++vi) all << Column(vi);
    all << column;
    SetColumns(all);
}

// The given display order becomes model order, and each section is moved back to its own position,
// given its stored width and unhidden. FBuilding keeps these moves and resizes from reaching the
// owner; the sort indicator and footer are refreshed only after the flag is cleared.
void TDBGrid::SetColumns(const QVector<TGridColumn>& columns)
{
    FBuilding = true;
    FModel->Cols = columns;
    FModel->Rebuild();
    // The header keeps moved sections across a rebuild with the same column count: put it back
    // into model order.
    for (int i = 0; i < columns.size(); ++i) {
        const int vi = FHeader->visualIndex(i);
        // Moving section vi to position i leaves positions 0..i-1 untouched, so one pass with
        // rising i restores model order.
        if (vi != i) FHeader->moveSection(vi, i);
        FHeader->resizeSection(i, columns[i].Width);
        FHeader->setSectionHidden(i, false);
    }
    FBuilding = false;
    SyncSortIndicator();
    FFooter->update();
}

int TDBGrid::ColumnCount() const { return FModel->Cols.size(); }

// Returns the stored column with the width the header has now, which the user may have dragged
// since SetColumns.
TGridColumn TDBGrid::Column(int displayIndex) const
{
    const int logical = LogicalOf(displayIndex);
    if (logical < 0) return {};
    TGridColumn c = FModel->Cols[logical];
    c.Width = FHeader->sectionSize(logical);
    return c;
}

// Compares field names without case and returns the leftmost matching display position, or -1.
int TDBGrid::FindColumn(const QString& fieldName) const
{
    for (int vi = 0; vi < ColumnCount(); ++vi)
        if (FModel->Cols[LogicalOf(vi)].FieldName.compare(fieldName, Qt::CaseInsensitive) == 0) return vi;
    return -1;
}

// Stores the marker on the model column, so it travels with the column when titles are dragged;
// out-of-range positions are ignored.
void TDBGrid::SetColumnMarker(int displayIndex, int marker)
{
    const int logical = LogicalOf(displayIndex);
    if (logical < 0) return;
    FModel->Cols[logical].Marker = marker;
    SyncSortIndicator();
}

// Scans every column, so a later marked column overrides an earlier one: with markers at display 1
// and 3 the result is 3.
int TDBGrid::SortColumn() const
{
    int found = -1;
    for (int vi = 0; vi < ColumnCount(); ++vi)
        if (FModel->Cols[LogicalOf(vi)].Marker != 0) found = vi;
    return found;
}

// Shows SortColumn's marker on its logical section: marker 2 gives descending, any other non-zero
// marker ascending, and no marked column clears the indicator.
void TDBGrid::SyncSortIndicator()
{
    const int vi = SortColumn();
    if (vi < 0) {
        FHeader->setSortIndicator(-1, Qt::AscendingOrder);
        return;
    }
    const int logical = LogicalOf(vi);
    FHeader->setSortIndicator(logical, FModel->Cols[logical].Marker == 2 ? Qt::DescendingOrder : Qt::AscendingOrder);
}

// The current index's column is already a model column. With no current cell, the leftmost
// displayed column is used.
QString TDBGrid::SelectedField() const
{
    const QModelIndex cur = FView->currentIndex();
    const int logical = cur.isValid() ? cur.column() : LogicalOf(0);
    return logical >= 0 && logical < FModel->Cols.size() ? FModel->Cols[logical].FieldName : QString();
}

// Puts the current cell in that column on the dataset's current record and selects the whole row.
// Does nothing when the field has no column or the dataset has no current record.
void TDBGrid::SelectField(const QString& fieldName)
{
    const int vi = FindColumn(fieldName);
    if (vi < 0) return;
    const int row = DataSet() ? DataSet()->RecNo() : -1;
    if (row < 0) return;
    FView->selectionModel()->setCurrentIndex(FModel->index(row, LogicalOf(vi)),
                                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// An installed setter takes over, so a grid inside a splitter is sized through it rather than by
// resize.
void TDBGrid::SetGridHeight(int h)
{
    if (FHeightSetter) FHeightSetter(h);
    else resize(width(), h);
}

// Any positive count shows the single footer row. FooterRowCount reports 1 whenever the footer
// would be visible with the grid, even while the grid itself is hidden.
void TDBGrid::SetFooterRowCount(int rows) { FFooter->setVisible(rows > 0); }

int TDBGrid::FooterRowCount() const { return FFooter->isVisibleTo(this) ? 1 : 0; }

void TDBGrid::SetFooterTextHandler(std::function<QString(const QString&, const QString&)> handler)
{
    FFooterText = std::move(handler);
    FFooter->update();
}

// The handler gets the column's field name and display format. With no handler, or a position out
// of range, the text is empty and the footer cell stays blank.
QString TDBGrid::FooterText(int displayIndex) const
{
    const int logical = LogicalOf(displayIndex);
    if (logical < 0 || !FFooterText) return {};
    return FFooterText(FModel->Cols[logical].FieldName, FModel->Cols[logical].DisplayFormat);
}

void TDBGrid::RedrawFooter() { FFooter->update(); }

bool TDBGrid::HasGridFocus() const { return FView->hasFocus(); }

void TDBGrid::SetGridFocus() { FView->setFocus(); }

// EndUpdate re-enables painting whatever the nesting, so an inner EndUpdate also ends an outer
// BeginUpdate.
void TDBGrid::BeginUpdate() { FView->setUpdatesEnabled(false); }

void TDBGrid::EndUpdate() { FView->setUpdatesEnabled(true); }

// Only the view's focus-in is acted on; every event still goes on to the base handler.
bool TDBGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FView && event->type() == QEvent::FocusIn) emit Entered();
    return QWidget::eventFilter(watched, event);
}
