/*
 * Implements a keyboard-driven date field on top of QLineEdit. FValue holds the date, FFormat is
 * scanned into FSegments, and UpdateText renders the text while recording each segment's start and
 * length, so SelectSegment can highlight the current one. Digit keys go through TypeDigit, which
 * keeps partial input in FTyped and commits it through SetDatePart and SetValue. FinishTyping runs
 * before any segment move, step or calendar open, so a half-typed year is either committed or
 * dropped. The popup calendar is a child widget whose keys eventFilter handles; it takes the
 * calendar's date when the calendar hides, and "today" comes from one replaceable clock shared by
 * every instance.
 */
#include "DbDateTimePicker.h"

#include <QCalendarWidget>
#include <QKeyEvent>
#include <QStyle>
#include <QToolButton>

namespace {
const QDate KFirstDate(1900, 1, 1);
const QDate KLastDate(9999, 12, 31);

// A function-local static holds the clock, so every picker shares it and it is built on first use;
// SetClock assigns through the returned reference.
std::function<QDateTime()>& Clock()
{
    static std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };
    return clock;
}

QDateTime Now() { return Clock()(); }

int SegmentDigits(TDbDateTimePicker::TSegment s) { return s == TDbDateTimePicker::sgYear ? 4 : 2; }

// Builds a date with the day clamped into the month: WithDay(2023, 2, 31) gives 28 February 2023,
// because that February has 28 days.
QDate WithDay(int year, int month, int day)
{
    const int last = QDate(year, month, 1).daysInMonth();
    return QDate(year, month, qBound(1, day, last));
}
}  // namespace

void TDbDateTimePicker::SetClock(std::function<QDateTime()> clock)
{
    // An empty function restores the system clock, so calling Clock() never meets an empty
    // std::function.
    Clock() = clock ? std::move(clock) : [] { return QDateTime::currentDateTime(); };
}

TDbDateTimePicker::TDbDateTimePicker(QWidget* parent) : QLineEdit(parent)
{
    setContextMenuPolicy(Qt::NoContextMenu);
    setDragEnabled(false);
    setAcceptDrops(false);
    setFocusPolicy(Qt::StrongFocus);
    FClickKey = QKeySequence(Qt::ALT | Qt::Key_Down);
    FButton = new QToolButton(this);
    FButton->setObjectName(QStringLiteral("btnCalendar"));
    FButton->setFocusPolicy(Qt::NoFocus);
    FButton->setCursor(Qt::ArrowCursor);
    FButton->setText(QStringLiteral("▾"));
    FButton->setToolTip(QStringLiteral("Naptár (Alt+Le)"));
    // The button stays hidden until SetButtonVisible(true), matching FButtonVisible's false start.
    FButton->hide();
    connect(FButton, &QToolButton::clicked, this, [this] {
        setFocus();
        OpenCalendar();
    });
    FCalendar = new QCalendarWidget(this);
    // As a Qt::Popup the calendar shows as its own top-level window and closes on a click
    // elsewhere, which the Hide branch of eventFilter relies on.
    FCalendar->setWindowFlags(Qt::Popup);
    FCalendar->setObjectName(QStringLiteral("Calendar"));
    FCalendar->setGridVisible(true);
    FCalendar->setFirstDayOfWeek(Qt::Monday);
    FCalendar->setMinimumDate(KFirstDate);
    FCalendar->setMaximumDate(KLastDate);
    FCalendar->installEventFilter(this);
    // The filter also goes on every inner child, so keys reaching any part of the calendar pass
    // through eventFilter.
    for (QWidget* w : FCalendar->findChildren<QWidget*>()) w->installEventFilter(this);
    connect(FCalendar, &QCalendarWidget::clicked, this, [this](QDate) { CloseCalendar(true); });
    FCalendar->hide();
    // Runs last so the segments exist before the field is used; with no value the text stays
    // empty.
    SetDisplayFormat(QStringLiteral("yyyy. mm. dd"));
}

double TDbDateTimePicker::ValueAsNumber() const
{
    if (IsEmpty()) return 0;
    const QDateTime base(QDate(1899, 12, 30), QTime(0, 0));
    // Whole days from 30 December 1899 plus the time as a fraction of a day: 1 January 1900 at
    // 12:00 gives 2 + 43200000 / 86400000 = 2.5.
    return double(base.date().daysTo(FValue.date())) + FValue.time().msecsSinceStartOfDay() / 86400000.0;
}

void TDbDateTimePicker::SetValue(const QDateTime& value)
{
    QDateTime v = value;
    // Anything before 1900-01-01 becomes the empty, invalid value.
    if (!v.isValid() || v.date() < KFirstDate) v = QDateTime();
    // Pending typed digits are dropped, so a value set from outside is never overlaid by them.
    FTyped.clear();
    // An unchanged value only redraws the text, which also reselects the segment, and emits
    // nothing.
    if (v == FValue && (v.isValid() == FValue.isValid())) {
        UpdateText();
        return;
    }
    FValue = v;
    UpdateText();
    emit ChangeValue();
}

void TDbDateTimePicker::SetDatePart(const QDate& date)
{
    // Keeps the current time of day; an empty field gets midnight.
    const QTime time = FValue.isValid() ? FValue.time() : QTime(0, 0);
    SetValue(QDateTime(date, time));
}

void TDbDateTimePicker::SetDisplayFormat(const QString& format)
{
    FFormat = format;
    ParseFormat();
    // A new format may have fewer segments, so the current index is clamped to stay valid.
    FSegment = qBound(0, FSegment, int(FSegments.size()) - 1);
    UpdateText();
}

void TDbDateTimePicker::ParseFormat()
{
    FSegments.clear();
    // Matching ignores case, so YYYY or Mm count as tokens; every other character is a literal and
    // adds no segment.
    const QString f = FFormat.toLower();
    int i = 0;
    while (i < f.size()) {
        if (f.mid(i, 4) == QLatin1String("yyyy")) {
            FSegments.append({sgYear, 0, 4});
            i += 4;
        } else if (f.mid(i, 2) == QLatin1String("mm")) {
            FSegments.append({sgMonth, 0, 2});
            i += 2;
        } else if (f.mid(i, 2) == QLatin1String("dd")) {
            FSegments.append({sgDay, 0, 2});
            i += 2;
        } else {
            ++i;
        }
    }
    // A format without tokens falls back to year, month, day, so FSegments is never empty
    // afterwards.
    if (FSegments.isEmpty()) FSegments = {{sgYear, 0, 4}, {sgMonth, 0, 2}, {sgDay, 0, 2}};
}

void TDbDateTimePicker::UpdateText()
{
    // An empty field shows no text unless digits are being typed; in that case today's date fills
    // the other segments.
    if (IsEmpty() && FTyped.isEmpty()) {
        setText(QString());
        return;
    }
    const QDate d = IsEmpty() ? Now().date() : FValue.date();
    const QString f = FFormat.toLower();
    QString out;
    int seg = 0;
    int i = 0;
    while (i < f.size()) {
        int len = 0;
        int number = 0;
        TSegment kind = sgYear;
        if (f.mid(i, 4) == QLatin1String("yyyy")) {
            len = 4, number = d.year(), kind = sgYear;
        } else if (f.mid(i, 2) == QLatin1String("mm")) {
            len = 2, number = d.month(), kind = sgMonth;
        } else if (f.mid(i, 2) == QLatin1String("dd")) {
            len = 2, number = d.day(), kind = sgDay;
        }
        if (len == 0) {
            // Literals are copied from FFormat rather than from the lower-cased copy, so they keep
            // their case.
            out += FFormat.at(i);
            ++i;
            continue;
        }
        QString piece = QString::number(number).rightJustified(len, QLatin1Char('0'));
        // Only a year shows its raw typed digits, zero-padded: typing 2 shows 0002. Month and day
        // digits are applied to the date as they arrive.
        if (seg == FSegment && !FTyped.isEmpty() && kind == sgYear) piece = FTyped.rightJustified(len, QLatin1Char('0'));
        if (seg < FSegments.size()) {
            // Recorded here so SelectSegment and mouseReleaseEvent can find each segment within
            // the rendered text.
            FSegments[seg].Start = int(out.size());
            FSegments[seg].Length = int(piece.size());
        }
        out += piece;
        ++seg;
        i += len;
    }
    setText(out);
    SelectSegment();
}

void TDbDateTimePicker::SelectSegment()
{
    if (text().isEmpty() || FSegments.isEmpty()) return;
    const TSegmentPos& s = FSegments[FSegment];
    setSelection(s.Start, s.Length);
}

void TDbDateTimePicker::MoveSegment(int delta)
{
    FinishTyping();
    // Home and End pass the segment count itself, which the clamp turns into the first or last
    // index.
    FSegment = qBound(0, FSegment + delta, int(FSegments.size()) - 1);
    SelectSegment();
}

void TDbDateTimePicker::FinishTyping()
{
    if (FTyped.isEmpty()) return;
    const QString typed = FTyped;
    FTyped.clear();
    if (CurrentSegment() == sgYear) {
        int year = typed.toInt();
        // One or two digits mean a year in 2000..2099: 24 gives 2024, and 5 gives 2005.
        if (typed.size() <= 2) year += 2000;
        const QDate base = IsEmpty() ? Now().date() : FValue.date();
        // Three digits, or a year outside 1900..9999, are discarded and the text is redrawn from
        // the unchanged value.
        if (typed.size() != 3 && year >= KFirstDate.year() && year <= KLastDate.year())
            SetDatePart(WithDay(year, base.month(), base.day()));
        else UpdateText();
    } else {
        UpdateText();
    }
}

void TDbDateTimePicker::TypeDigit(int digit)
{
    // The first digit on an empty field starts from now, so the other segments already have
    // values.
    if (IsEmpty()) SetValue(Now());
    const TSegment kind = CurrentSegment();
    const QDate d = FValue.date();
    const QString typed = FTyped + QString::number(digit);
    bool complete = false;
    if (kind == sgYear) {
        FTyped = typed;
        if (typed.size() >= SegmentDigits(kind)) {
            FinishTyping();
            complete = true;
        } else {
            UpdateText();
        }
    } else {
        const int n = typed.toInt();
        const int max = kind == sgMonth ? 12 : 31;
        // A number too large, or 00, restarts the segment with this digit alone: typing 1 then 3
        // into the month gives 13 > 12, so 3 is used.
        if (n > max || (typed.size() == 2 && n == 0)) {
            // Not a valid number: the digit starts a new one.
            FTyped.clear();
            TypeDigit(digit);
            return;
        }
        // The shortest number no further digit can extend completes the segment.
        complete = typed.size() == 2 || n * 10 > max;
        FTyped = complete ? QString() : typed;
        // A lone 0 leaves the date as it is while waiting for the second digit; 4 in the day
        // completes at once, since 40 > 31.
        if (n > 0) {
            const QDate next = kind == sgMonth ? WithDay(d.year(), n, d.day()) : WithDay(d.year(), d.month(), n);
            // SetDatePart goes through SetValue, which clears FTyped, so an open number such as a
            // month's leading 1 is saved and restored around it.
            const QString keep = FTyped;
            SetDatePart(next);
            FTyped = keep;
        }
        SelectSegment();
    }
    // A finished segment moves the cursor on, except on the last segment.
    if (complete && FSegment + 1 < FSegments.size()) {
        ++FSegment;
        SelectSegment();
    }
}

void TDbDateTimePicker::Step(int delta)
{
    FinishTyping();
    // Up or Down on an empty field only fills in now; no step is applied.
    if (IsEmpty()) {
        SetValue(Now());
        return;
    }
    const QDate d = FValue.date();
    switch (CurrentSegment()) {
    case sgYear: {
        // With rolling year off, Up and Down leave the year as it is.
        if (!FRollingYear) return;
        int y = d.year() + delta;
        if (y > KLastDate.year()) y = KFirstDate.year();
        if (y < KFirstDate.year()) y = KLastDate.year();
        SetDatePart(WithDay(y, d.month(), d.day()));
        break;
    }
    case sgMonth: {
        // Wraps within 1..12: December +1 gives (11 + 1 + 12) % 12 + 1 = 1. WithDay then clamps
        // the day, so 31 January becomes the last day of February.
        const int m = (d.month() - 1 + delta + 12) % 12 + 1;
        SetDatePart(WithDay(d.year(), m, d.day()));
        break;
    }
    case sgDay: {
        const int last = d.daysInMonth();
        // Wraps within the current month without changing it: 31 March +1 gives (30 + 1 + 31) % 31
        // + 1 = 1 March.
        const int day = (d.day() - 1 + delta + last) % last + 1;
        SetDatePart(QDate(d.year(), d.month(), day));
        break;
    }
    }
}

bool TDbDateTimePicker::CalendarOpen() const { return FCalendar->isVisible(); }

void TDbDateTimePicker::OpenCalendar()
{
    // Opening needs the button shown, the field enabled and the calendar closed; the keyboard
    // shortcut obeys the same rule.
    if (!FButtonVisible || CalendarOpen() || !isEnabled()) return;
    FinishTyping();
    FCalendar->setSelectedDate(IsEmpty() ? Now().date() : FValue.date());
    FCalendar->adjustSize();
    // Placed just under the field, in global coordinates because the popup is a top-level window.
    FCalendar->move(mapToGlobal(QPoint(0, height())));
    FCalendar->show();
    FCalendar->setFocus();
}

void TDbDateTimePicker::CloseCalendar(bool takeDate)
{
    if (!CalendarOpen()) return;
    const QDate date = FCalendar->selectedDate();
    FCalendar->hide();
    if (takeDate && date.isValid()) SetDatePart(date);
    setFocus();
    SelectSegment();
}

void TDbDateTimePicker::SetButtonVisible(bool visible)
{
    FButtonVisible = visible;
    FButton->setVisible(visible);
    // The right text margin reserves the button's width so the text never runs under it.
    setTextMargins(0, 0, visible ? FButton->sizeHint().width() : 0, 0);
}

bool TDbDateTimePicker::event(QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        // The window's own shortcuts come before the field's Ins (for example "Új - (Ins)").
        auto* ke = static_cast<QKeyEvent*>(event);
        if (ke->key() == Qt::Key_Insert) return QWidget::event(event);
    }
    return QLineEdit::event(event);
}

void TDbDateTimePicker::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // The keypad flag is masked off, so keypad digits and arrows count as unmodified keys.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (!FClickKey.isEmpty() && QKeySequence(event->keyCombination()) == FClickKey) {
        OpenCalendar();
        return;
    }
    if (mods == Qt::NoModifier) {
        switch (key) {
        case Qt::Key_Left: MoveSegment(-1); return;
        case Qt::Key_Right: MoveSegment(1); return;
        case Qt::Key_Home: MoveSegment(-int(FSegments.size())); return;
        case Qt::Key_End: MoveSegment(int(FSegments.size())); return;
        case Qt::Key_Up: Step(1); return;
        case Qt::Key_Down: Step(-1); return;
        case Qt::Key_Insert: SetValue(Now()); return;
        case Qt::Key_Delete:
        case Qt::Key_Backspace: Clear(); return;
        default: break;
        }
        const QString t = event->text();
        // Only a single ASCII digit types; other Unicode digits fall through and are swallowed.
        if (t.size() == 1 && t.at(0).isDigit() && t.at(0).unicode() < 128) {
            TypeDigit(t.at(0).digitValue());
            return;
        }
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape || key == Qt::Key_Tab ||
        key == Qt::Key_Backtab || (key >= Qt::Key_F1 && key <= Qt::Key_F35)) {
        // Keys that leave the field commit a half-typed year before the window acts on them.
        FinishTyping();
        event->ignore();  // the window's keys
        return;
    }
    // Any other key (letters, paste, cut) never edits the text.
    event->accept();
}

// Input-method text is swallowed, so composed characters cannot edit the text either.
void TDbDateTimePicker::inputMethodEvent(QInputMethodEvent* event) { event->accept(); }

void TDbDateTimePicker::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    SelectSegment();
}

void TDbDateTimePicker::mouseReleaseEvent(QMouseEvent* event)
{
    QLineEdit::mouseReleaseEvent(event);
    const int pos = cursorPosition();
    // The end bound is inclusive, so a click right after a segment's last digit selects that
    // segment; the first match wins.
    for (int i = 0; i < FSegments.size(); ++i)
        if (pos >= FSegments[i].Start && pos <= FSegments[i].Start + FSegments[i].Length) {
            FinishTyping();
            FSegment = i;
            break;
        }
    // Reselecting replaces whatever selection the mouse made.
    SelectSegment();
}

void TDbDateTimePicker::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    const int w = FButton->sizeHint().width();
    // Keeps the button at the right edge, inset by one pixel, across the field's height.
    FButton->setGeometry(width() - w - 1, 1, w, height() - 2);
}

bool TDbDateTimePicker::eventFilter(QObject* watched, QEvent* event)
{
    // Keys are taken here only while the calendar is open; Esc keeps the date reached, just like
    // Enter.
    if (event->type() == QEvent::KeyPress && CalendarOpen()) {
        auto* ke = static_cast<QKeyEvent*>(event);
        const QDate d = FCalendar->selectedDate();
        QDate next;
        switch (ke->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape: CloseCalendar(true); return true;
        case Qt::Key_Left: next = d.addDays(-1); break;
        case Qt::Key_Right: next = d.addDays(1); break;
        case Qt::Key_Up: next = d.addDays(-7); break;
        case Qt::Key_Down: next = d.addDays(7); break;
        case Qt::Key_PageUp: next = d.addMonths(-1); break;
        case Qt::Key_PageDown: next = d.addMonths(1); break;
        default: return QLineEdit::eventFilter(watched, event);
        }
        // Moves that would leave 1900..9999 are swallowed without changing the selection.
        if (next.isValid() && next >= KFirstDate && next <= KLastDate) FCalendar->setSelectedDate(next);
        return true;
    }
    if (watched == FCalendar && event->type() == QEvent::Hide) {
        // Closed from outside (a click elsewhere): the date reached stays as with Esc.
        const QDate date = FCalendar->selectedDate();
        if (date.isValid()) SetDatePart(date);
    }
    return QLineEdit::eventFilter(watched, event);
}
