/*
 * Lets the user choose which columns of a grid are shown, in what order, and with what header
 * text, width and format, working directly on the process-wide GridSettingsColumns. Each time the
 * dialog is shown it splits that list into a hidden and a visible list box, and keeps FHiddenNames
 * and FVisibleNames as field names that match the boxes row for row. Every action looks columns up
 * by name through FindColumn, not by position. Edits to the three boxes go into the selected
 * column at once, while the move buttons, double clicks, dragging and Shift+arrow keys only
 * rearrange the two lists and flip Visible. OK rebuilds GridSettingsColumns in list order, and
 * EditGridColumns stores it only then; FFilling keeps ShowSelectedInEdits quiet while the boxes
 * and the name lists are out of step.
 */
#include "frmGridSettings.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QVBoxLayout>

// The column list the dialog edits: EditGridColumns fills it before the dialog is built, and
// showEvent reads it afresh, so it must be set before each show.
TDisplayFields GridSettingsColumns;

namespace {
// Shown under the width box when a key is refused or a typed width is not taken.
const QString WidthErrorText = QStringLiteral("A szélesség 1 és 9999 közötti egész szám lehet (képpont).");

// The width typed in the box: a whole number of pixels from 1 to 9999; 0 when it is not one.
int TypedWidth(const QString& text)
{
    bool ok = false;
    const int w = text.trimmed().toInt(&ok);
    // Out-of-range and unreadable text both give 0, which callers treat as no width: " 250 " gives
    // 250, while "0000" and an empty box give 0.
    return ok && w >= 1 && w <= 9999 ? w : 0;
}

// Position of the field in GridSettingsColumns; every caller treats a negative answer as a field
// that is not there.
int FindColumn(const QString& fieldName) { return FindDisplayField(GridSettingsColumns, fieldName); }

// The four move buttons share their size and setup; auto-default is off so that a focused move
// button never takes Enter away from OK.
QPushButton* MoveButton(const QString& caption, const QString& name, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    b->setFixedWidth(40);
    return b;
}
}

// The window hints give a title and a minimize button but no close button, so the dialog ends
// through OK, Cancel or the Escape key's reject.
TFormGridSettings::TFormGridSettings(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint)
{
    setObjectName(QStringLiteral("FormGridSettings"));
    setWindowTitle(QStringLiteral("Oszlop beállítás"));
    setFixedSize(594, 404);

    auto* pages = new QTabWidget(this);
    auto* page = new QWidget;
    pages->addTab(page, QStringLiteral("Oszlopok beállításai"));

    auto* gbHidden = new QGroupBox(QStringLiteral("Szabad mezők"), page);
    lbInvisible = new QListWidget(gbHidden);
    lbInvisible->setObjectName(QStringLiteral("lbInvisible"));
    (new QVBoxLayout(gbHidden))->addWidget(lbInvisible);

    auto* buttons = new QVBoxLayout;
    btnHide = MoveButton(QStringLiteral("<"), QStringLiteral("btnHide"), page);
    btnHideAll = MoveButton(QStringLiteral("<<"), QStringLiteral("btnHideAll"), page);
    btnShow = MoveButton(QStringLiteral(">"), QStringLiteral("btnShow"), page);
    btnShowAll = MoveButton(QStringLiteral(">>"), QStringLiteral("btnShowAll"), page);
    buttons->addStretch();
    for (QPushButton* b : {btnHide, btnHideAll, btnShow, btnShowAll}) buttons->addWidget(b);
    buttons->addStretch();

    auto* gbVisible = new QGroupBox(QStringLiteral("Listában látható mezők"), page);
    lbVisible = new QListWidget(gbVisible);
    lbVisible->setObjectName(QStringLiteral("lbVisible"));
    edtDisplay = new QLineEdit(gbVisible);
    edtDisplay->setObjectName(QStringLiteral("edtDisplay"));
    edtWidth = new QLineEdit(gbVisible);
    edtWidth->setObjectName(QStringLiteral("edtWidth"));
    // Digits only: letters, signs and separators are refused as they are typed or pasted.
    edtWidth->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), edtWidth));
    lblWidthError = new QLabel(WidthErrorText, gbVisible);
    lblWidthError->setObjectName(QStringLiteral("lblWidthError"));
    lblWidthError->setWordWrap(true);
    lblWidthError->setStyleSheet(QStringLiteral("color: #b00000;"));
    lblWidthError->hide();
    edtFormat = new QLineEdit(gbVisible);
    edtFormat->setObjectName(QStringLiteral("edtFormat"));
    auto* vis = new QGridLayout(gbVisible);
    vis->addWidget(lbVisible, 0, 0, 1, 2);
    vis->addWidget(new QLabel(QStringLiteral("Fejléc szöveg:"), gbVisible), 1, 0);
    vis->addWidget(edtDisplay, 1, 1);
    vis->addWidget(new QLabel(QStringLiteral("Szélesség:"), gbVisible), 2, 0);
    vis->addWidget(edtWidth, 2, 1);
    vis->addWidget(lblWidthError, 3, 0, 1, 2);
    vis->addWidget(new QLabel(QStringLiteral("Formázás"), gbVisible), 4, 0);
    vis->addWidget(edtFormat, 4, 1);

    auto* pageLayout = new QHBoxLayout(page);
    pageLayout->addWidget(gbHidden, 1);
    pageLayout->addLayout(buttons);
    pageLayout->addWidget(gbVisible, 1);

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    // OK is the default button, so Enter in any edit box confirms the dialog.
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Mégsem"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(btnOK);
    bottom->addWidget(btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages);
    layout->addLayout(bottom);

    connect(btnOK, &QPushButton::clicked, this, [this] { actOKExecute(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnShow, &QPushButton::clicked, this, [this] { ShowColumn(lbInvisible->currentRow()); });
    // After a hide the edit boxes are refreshed here, because HideColumn keeps them quiet while it
    // removes the row.
    connect(btnHide, &QPushButton::clicked, this, [this] {
        HideColumn(lbVisible->currentRow());
        ShowSelectedInEdits();
    });
    // Showing row 0 until the list is empty moves every hidden column, in list order, to the end
    // of the visible list; each ShowColumn removes that row from both the box and FHiddenNames.
    connect(btnShowAll, &QPushButton::clicked, this, [this] {
        while (lbInvisible->count() > 0) ShowColumn(0);
    });
    connect(btnHideAll, &QPushButton::clicked, this, [this] {
        while (lbVisible->count() > 0) HideColumn(0);
        ShowSelectedInEdits();
    });
    connect(lbInvisible, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { ShowColumn(lbInvisible->row(item)); });
    connect(lbVisible, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        HideColumn(lbVisible->row(item));
        ShowSelectedInEdits();
    });
    // Selecting another visible column loads its values into the boxes; during FillLists and list
    // moves, FFilling makes this do nothing.
    connect(lbVisible, &QListWidget::currentRowChanged, this, [this] { ShowSelectedInEdits(); });
    // textEdited fires only for the user's typing and not for setText, so loading the boxes in
    // ShowSelectedInEdits never writes back. Only the header box also renames the list entry.
    connect(edtDisplay, &QLineEdit::textEdited, this, [this] { WriteEdits(true); });
    connect(edtWidth, &QLineEdit::textEdited, this, [this] { WriteEdits(false); });
    // The validator refuses a key, such as a letter or a fifth digit, and Qt reports the refusal
    // here so the message can explain it.
    connect(edtWidth, &QLineEdit::inputRejected, this, [this] { ShowWidthError(true); });
    connect(edtFormat, &QLineEdit::textEdited, this, [this] { WriteEdits(false); });

    // Mouse presses and moves arrive at the viewport and key presses at the list itself, so
    // eventFilter watches both.
    lbVisible->viewport()->installEventFilter(this);
    lbVisible->installEventFilter(this);
}

void TFormGridSettings::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A fresh show starts unconfirmed and rebuilds both lists from the current
    // GridSettingsColumns.
    FConfirmed = false;
    FillLists();
}

void TFormGridSettings::FillLists()
{
    // Clearing and filling the boxes changes their current row. FFilling stops those signals from
    // reading name lists that are only half rebuilt, and the boxes are loaded once at the end.
    FFilling = true;
    lbVisible->clear();
    lbInvisible->clear();
    FVisibleNames.clear();
    FHiddenNames.clear();
    for (const TDisplayField& f : GridSettingsColumns) {
        if (f.Visible) {
            lbVisible->addItem(f.Display);
            FVisibleNames << f.FieldName;
        } else {
            lbInvisible->addItem(f.Display);
            FHiddenNames << f.FieldName;
        }
    }
    FFilling = false;
    ShowSelectedInEdits();
}

void TFormGridSettings::ShowSelectedInEdits()
{
    if (FFilling) return;
    const int row = lbVisible->currentRow();
    // The row is checked against FVisibleNames too, because the box and the names can differ in
    // length in the middle of a move. With no usable row the boxes show empty text and a width of
    // 0.
    const int i = row >= 0 && row < FVisibleNames.size() ? FindColumn(FVisibleNames[row]) : -1;
    ShowWidthError(false);
    if (i < 0) {
        edtDisplay->clear();
        edtWidth->setText(QStringLiteral("0"));
        edtFormat->clear();
        return;
    }
    edtDisplay->setText(GridSettingsColumns[i].Display);
    edtWidth->setText(QString::number(GridSettingsColumns[i].Width));
    edtFormat->setText(GridSettingsColumns[i].Format);
}

void TFormGridSettings::WriteEdits(bool updateListText)
{
    const int row = lbVisible->currentRow();
    if (row < 0 || row >= FVisibleNames.size()) return;
    const int i = FindColumn(FVisibleNames[row]);
    if (i < 0) return;
    TDisplayField& f = GridSettingsColumns[i];
    // All three boxes are written back together, whichever one changed; header and format are cut
    // to 128 characters.
    f.Display = edtDisplay->text().left(128);
    f.Format = edtFormat->text().left(128);
    // A width that is not a whole number of pixels (an emptied box, 0) is not taken: the column
    // keeps its width and the message says why.
    const int w = TypedWidth(edtWidth->text());
    if (w > 0) f.Width = w;
    ShowWidthError(w == 0);
    // Only the header text appears in the list, so only an edit of the header needs the entry
    // renamed.
    if (updateListText) lbVisible->item(row)->setText(f.Display);
}

void TFormGridSettings::ShowWidthError(bool show)
{
    lblWidthError->setVisible(show);
}

void TFormGridSettings::KeepSelection(QListWidget* list, int row)
{
    // The selection stays on the same row number, or on the last row when that one is gone: hiding
    // row 3 of four leaves three rows and selects row 2. An empty list keeps no selection.
    if (list->count() > 0) list->setCurrentRow(qMin(row, list->count() - 1));
    list->setFocus();
}

void TFormGridSettings::ShowColumn(int row)
{
    if (row < 0 || row >= FHiddenNames.size()) return;
    // The name and the list entry are removed at the same row so the two stay parallel. The column
    // is appended to the visible list and shows its header text, or its field name when the column
    // cannot be found.
    const QString name = FHiddenNames.takeAt(row);
    delete lbInvisible->takeItem(row);
    const int i = FindColumn(name);
    if (i >= 0) GridSettingsColumns[i].Visible = true;
    FVisibleNames << name;
    lbVisible->addItem(i >= 0 ? GridSettingsColumns[i].Display : name);
    KeepSelection(lbInvisible, row);
}

void TFormGridSettings::HideColumn(int row)
{
    if (row < 0 || row >= FVisibleNames.size()) return;
    const QString name = FVisibleNames.takeAt(row);
    // Removing the current entry changes the current row while FVisibleNames is already one
    // shorter, so the refresh that this change would trigger is held off.
    FFilling = true;  // the edit boxes follow once the move is complete
    delete lbVisible->takeItem(row);
    FFilling = false;
    const int i = FindColumn(name);
    if (i >= 0) GridSettingsColumns[i].Visible = false;
    FHiddenNames << name;
    lbInvisible->addItem(i >= 0 ? GridSettingsColumns[i].Display : name);
    KeepSelection(lbVisible, row);
}

void TFormGridSettings::MoveVisible(int from, int to)
{
    // Ends out of range make this do nothing, so Shift+Up on the first row or Shift+Down on the
    // last changes nothing. The item is moved and then reselected at its new row, which refreshes
    // the boxes.
    if (from < 0 || from >= FVisibleNames.size() || to < 0 || to >= FVisibleNames.size() || from == to) return;
    FVisibleNames.move(from, to);
    FFilling = true;
    lbVisible->insertItem(to, lbVisible->takeItem(from));
    FFilling = false;
    lbVisible->setCurrentRow(to);
}

bool TFormGridSettings::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lbVisible->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            auto* m = static_cast<QMouseEvent*>(event);
            // A left press remembers the row under the cursor as the drag start; other buttons end
            // any drag. The press is not consumed, so the list still selects the item as usual.
            FDragRow = m->button() == Qt::LeftButton ? lbVisible->row(lbVisible->itemAt(m->position().toPoint())) : -1;
        } else if (event->type() == QEvent::MouseButtonRelease) {
            FDragRow = -1;
        } else if (event->type() == QEvent::MouseMove && FDragRow >= 0) {
            auto* m = static_cast<QMouseEvent*>(event);
            if (!(m->buttons() & Qt::LeftButton)) {
                FDragRow = -1;
                return false;
            }
            const QPoint p = m->position().toPoint();
            QListWidgetItem* over = lbVisible->itemAt(p);
            if (over) {
                const int to = lbVisible->row(over);
                if (to != FDragRow) {
                    // The two entries change places; the drag goes on from the new place.
                    const int from = FDragRow;
                    // Names and entry texts are swapped rather than items moved, which keeps both
                    // lists aligned; dragging from row 0 onto row 2 swaps only those two and
                    // leaves row 1 in place.
                    FVisibleNames.swapItemsAt(from, to);
                    FFilling = true;
                    const QString a = lbVisible->item(from)->text();
                    lbVisible->item(from)->setText(lbVisible->item(to)->text());
                    lbVisible->item(to)->setText(a);
                    FFilling = false;
                    lbVisible->setCurrentRow(to);
                    ShowSelectedInEdits();
                    FDragRow = to;
                }
            } else if (lbVisible->count() > 0) {
                const QRect last = lbVisible->visualItemRect(lbVisible->item(lbVisible->count() - 1));
                // Below the last entry, the dragged entry moves to the end and the entries after
                // it shift up by one.
                if (p.y() > last.bottom() && FDragRow != lbVisible->count() - 1) {
                    MoveVisible(FDragRow, lbVisible->count() - 1);
                    FDragRow = lbVisible->count() - 1;
                }
            }
            return true;  // the list's own selection dragging stays out of it
        }
    } else if (watched == lbVisible && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        // Shift+Up and Shift+Down move the current visible entry by one place; other keys go on to
        // the list.
        if (k->modifiers() & Qt::ShiftModifier) {
            const int row = lbVisible->currentRow();
            if (k->key() == Qt::Key_Up) {
                MoveVisible(row, row - 1);
                return true;
            }
            if (k->key() == Qt::Key_Down) {
                MoveVisible(row, row + 1);
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFormGridSettings::actOKExecute()
{
    TDisplayFields result;
    // The new list holds the visible columns in their order, then the hidden ones: visible b, a
    // with hidden c becomes b, a, c. Names that are no longer found are dropped.
    for (const QStringList* names : {&FVisibleNames, &FHiddenNames}) {
        for (const QString& n : *names) {
            const int i = FindColumn(n);
            if (i >= 0) result << GridSettingsColumns[i];
        }
    }
    GridSettingsColumns = result;
    FConfirmed = true;
    accept();
}

bool EditGridColumns(TListGridFormatItem& store, const TDisplayFields& columns, const QString& formName,
                     qint32 gridHeight, qint32 gridTag, qint32 formTag, const QString& gridName, QWidget* parent)
{
    // The global must be set before the dialog exists, because showing the dialog reads it. exec
    // blocks until OK or Cancel, only OK sets Confirmed, and then the reordered global is what
    // gets stored.
    GridSettingsColumns = columns;
    TFormGridSettings form(parent);
    form.exec();
    if (!form.Confirmed()) return false;
    StoreGridFormat(store, formName, gridName, gridHeight, GridSettingsColumns, gridTag, formTag);
    return true;
}
