#pragma once
// TDbDateTimePicker: a date entry field that may be empty, driven entirely from the keyboard.
//
// The value is a date and time; a value before 1 January 1900 (or an invalid one) counts as
// empty, shows no text and reads as 0 through ValueAsNumber. The text follows DisplayFormat
// ("yyyy. mm. dd": year, month, day segments in the order the format names them).
//
// Keys:
// - digits type into the current segment; a full segment (four year digits, two month or day
//   digits, or a first digit that cannot start a longer number) moves on to the next segment;
// - Left and Right move between segments; Home and End go to the first and last segment;
// - Up and Down step the current segment, wrapping within its range (day within its month,
//   month within 1..12, year within 1900..9999 only when EnabledRollingYear is on);
// - on an empty field the first digit, Up or Down fills in today's date;
// - Ins sets the current date and time, Del (and Backspace) clears the field;
// - ClickKey (Alt+Down by default) opens the calendar when ButtonVisible is on. In the calendar
//   Left/Right move a day, Up/Down a week, Page Up/Page Down a month, and Enter or Esc close it
//   keeping the date reached; a mouse click on a day takes that day and closes it.
// Enter is left to the window (it moves the focus to the next field). ChangeValue is emitted
// whenever the value changes, whoever changed it.
#include <QDateTime>
#include <QKeySequence>
#include <QLineEdit>
#include <QVector>
#include <functional>

class QCalendarWidget;
class QToolButton;

class TDbDateTimePicker : public QLineEdit {
    Q_OBJECT
public:
    explicit TDbDateTimePicker(QWidget* parent = nullptr);

    // Empty: an invalid QDateTime.
    QDateTime Value() const { return FValue; }
    QDate Date() const { return FValue.date(); }
    bool IsEmpty() const { return !FValue.isValid(); }
    // Days since 30 December 1899 with the time as a fraction; 0 when empty.
    double ValueAsNumber() const;
    // Values before 1900-01-01 empty the field.
    void SetValue(const QDateTime& value);
    void SetDate(const QDate& date) { SetValue(date.isValid() ? QDateTime(date, QTime(0, 0)) : QDateTime()); }
    void Clear() { SetValue(QDateTime()); }

    // The format in the program's notation: yyyy, mm, dd and literal text between them.
    void SetDisplayFormat(const QString& format);
    QString DisplayFormat() const { return FFormat; }
    void SetButtonVisible(bool visible);
    bool ButtonVisible() const { return FButtonVisible; }
    void SetEnabledRollingYear(bool on) { FRollingYear = on; }
    bool EnabledRollingYear() const { return FRollingYear; }
    void SetClickKey(const QKeySequence& key) { FClickKey = key; }
    QKeySequence ClickKey() const { return FClickKey; }

    enum TSegment { sgYear, sgMonth, sgDay };
    TSegment CurrentSegment() const { return FSegments.value(FSegment).Kind; }
    bool CalendarOpen() const;
    QCalendarWidget* Calendar() const { return FCalendar; }
    void OpenCalendar();
    void CloseCalendar(bool takeDate);

    // The clock behind "today" and Ins; tests set a fixed one.
    static void SetClock(std::function<QDateTime()> clock);

signals:
    void ChangeValue();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    struct TSegmentPos {
        TSegment Kind = sgYear;
        int Start = 0;   // position in the text
        int Length = 0;
    };
    void ParseFormat();
    void UpdateText();
    void SelectSegment();
    void TypeDigit(int digit);
    void FinishTyping();
    void Step(int delta);
    void MoveSegment(int delta);
    void SetDatePart(const QDate& date);

    QDateTime FValue;
    QString FFormat;
    QString FQtFormat;
    QVector<TSegmentPos> FSegments;
    int FSegment = 0;
    QString FTyped;  // digits typed into the current segment so far
    bool FButtonVisible = false;
    bool FRollingYear = false;
    QKeySequence FClickKey;
    QToolButton* FButton = nullptr;
    QCalendarWidget* FCalendar = nullptr;
};
