// The date field driven from the keyboard as a user drives it: segment typing, stepping with
// wrap-around, the empty state, Ins and Del, and the drop-down calendar.
#include "DbDateTimePicker.h"

#include <QCalendarWidget>
#include <QSignalSpy>
#include <QtTest>

namespace {
// Drives a TDbDateTimePicker with simulated key presses and checks its text, emptiness and value
// against table rows. initTestCase installs a fixed clock, so "today" is KNow's date (10 February
// 2024) for Up, Down and Ins on an empty field, and cleanupTestCase hands nullptr back to
// SetClock. Press turns a space-separated word list into key events for whichever widget holds
// focus. The calendar tests open the popup with Alt+Down, send keys to the calendar widget itself,
// and check the date left in the field after Enter or Esc.
const QDateTime KNow(QDate(2024, 2, 10), QTime(9, 30));

// Keys as words: Left Right Up Down Home End Del Ins Bksp AltDown Enter Esc PgUp PgDn, or single
// characters typed as text.
void Press(QWidget* w, const QString& keys)
{
    // Built once, on the first call; AltDown is handled apart because it needs a modifier.
    static const QHash<QString, Qt::Key> named = {
        {"Left", Qt::Key_Left},     {"Right", Qt::Key_Right}, {"Up", Qt::Key_Up},         {"Down", Qt::Key_Down},
        {"Home", Qt::Key_Home},     {"End", Qt::Key_End},     {"Del", Qt::Key_Delete},    {"Ins", Qt::Key_Insert},
        {"Bksp", Qt::Key_Backspace}, {"Enter", Qt::Key_Return}, {"Esc", Qt::Key_Escape}, {"PgUp", Qt::Key_PageUp},
        {"PgDn", Qt::Key_PageDown}};
    // Empty parts are dropped, so doubled spaces do nothing and an empty string sends no key.
    for (const QString& k : keys.split(' ', Qt::SkipEmptyParts)) {
        // Focus is looked up again for each word, so once a key moves focus, later keys go to the
        // new widget; w is only used when nothing has focus.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : w;
        // A word found neither here nor in the table is typed as text, one event per character
        // with Key_unknown, so "2025" sends four digits and "ab" two letters.
        if (k == "AltDown") QTest::keyClick(target, Qt::Key_Down, Qt::AltModifier);
        else if (named.contains(k)) QTest::keyClick(target, named[k]);
        else
            for (QChar ch : k) QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}
}  // namespace

// Each private slot runs as a test function; a slot ending in _data fills a table, and the slot of
// the same name runs once per row.
class TDateFieldTest : public QObject {
    Q_OBJECT
private slots:
    // Every picker built in this test reads this clock, so each row's "today" is 10 February 2024.
    void initTestCase() { TDbDateTimePicker::SetClock([] { return KNow; }); }
    void cleanupTestCase() { TDbDateTimePicker::SetClock(nullptr); }

    // A null start means an empty field, and an empty expected text means the field must end
    // empty.
    void keys_data()
    {
        QTest::addColumn<QDate>("start");
        QTest::addColumn<bool>("rolling");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("text");
        // A default-constructed QDate is null.
        const QDate none;
        QTest::newRow("empty: Up fills in today") << none << true << "Up" << "2024. 02. 10";
        QTest::newRow("empty: Down fills in today") << none << true << "Down" << "2024. 02. 10";
        QTest::newRow("empty: Left only moves") << none << true << "Left" << "";
        QTest::newRow("empty: a whole date typed") << none << true << "20250315" << "2025. 03. 15";
        QTest::newRow("Ins: today") << QDate(2001, 1, 1) << true << "Ins" << "2024. 02. 10";
        QTest::newRow("Del clears") << QDate(2001, 1, 1) << true << "Del" << "";
        QTest::newRow("Backspace clears") << QDate(2001, 1, 1) << true << "Bksp" << "";
        QTest::newRow("year Up with rolling") << QDate(2024, 5, 6) << true << "Up" << "2025. 05. 06";
        QTest::newRow("year Up without rolling") << QDate(2024, 5, 6) << false << "Up" << "2024. 05. 06";
        // With rolling on, the year wraps at both ends: 9999 + 1 gives 1900, and 1900 - 1 gives
        // 9999.
        QTest::newRow("year wraps 9999 -> 1900") << QDate(9999, 5, 6) << true << "Up" << "1900. 05. 06";
        QTest::newRow("year wraps 1900 -> 9999") << QDate(1900, 5, 6) << true << "Down" << "9999. 05. 06";
        // 2025 has no 29 February, so the day is expected to drop to 28.
        QTest::newRow("29 Feb, next year") << QDate(2024, 2, 29) << true << "Up" << "2025. 02. 28";
        // Right moves from the year to the month; 31 January stepped into February 2024 becomes
        // 29, the last day of that leap February.
        QTest::newRow("month Up keeps the day in the month") << QDate(2024, 1, 31) << true << "Right Up" << "2024. 02. 29";
        QTest::newRow("month wraps 12 -> 1, year stays") << QDate(2024, 12, 15) << true << "Right Up" << "2024. 01. 15";
        QTest::newRow("month wraps 1 -> 12") << QDate(2024, 1, 15) << true << "Right Down" << "2024. 12. 15";
        // The day wraps inside its own month: 31 March + 1 gives 1 March, with month and year
        // unchanged.
        QTest::newRow("day wraps within March") << QDate(2024, 3, 31) << true << "Right Right Up" << "2024. 03. 01";
        QTest::newRow("day wraps back") << QDate(2024, 3, 1) << true << "Right Right Down" << "2024. 03. 31";
        QTest::newRow("End goes to the day") << QDate(2024, 3, 1) << true << "End Up" << "2024. 03. 02";
        // Right on the last segment stays on the day, so the third Right does nothing and Up steps
        // 1 to 2.
        QTest::newRow("Right stops at the day") << QDate(2024, 3, 1) << true << "Right Right Right Up" << "2024. 03. 02";
        QTest::newRow("Left from the month to the year") << QDate(2024, 3, 1) << true << "Right Left Up" << "2025. 03. 01";
        // No month starts with 3, so the field is expected to move on to the day at once and take
        // 25 there.
        QTest::newRow("month 3 is complete, day follows") << QDate(2024, 1, 1) << true << "Right 3 25" << "2024. 03. 25";
        QTest::newRow("month 1 then 2 is December") << QDate(2024, 1, 1) << true << "Right 12" << "2024. 12. 01";
        // 1 then 3 would make 13, so the 3 is expected to replace the 1 as a fresh month entry.
        QTest::newRow("month 13 is not one: 3 starts anew") << QDate(2024, 1, 1) << true << "Right 13" << "2024. 03. 01";
        QTest::newRow("day 31 in a 30-day month") << QDate(2024, 4, 1) << true << "End 31" << "2024. 04. 30";
        // Right leaves the year segment, which commits the two digits as 2027.
        QTest::newRow("two-digit year is this century") << QDate(2024, 4, 1) << true << "27 Right" << "2027. 04. 01";
        QTest::newRow("year below 1900 is refused") << QDate(2024, 4, 1) << true << "1850" << "2024. 04. 01";
        QTest::newRow("letters never reach the field") << QDate(2024, 4, 1) << true << "ab" << "2024. 04. 01";
    }
    // The row's start date is set before the field is shown and focused; the window must be
    // exposed before any key is sent.
    void keys()
    {
        QFETCH(QDate, start);
        QFETCH(bool, rolling);
        QFETCH(QString, keys);
        QFETCH(QString, text);
        TDbDateTimePicker field;
        field.setObjectName("dtTest");
        field.SetEnabledRollingYear(rolling);
        field.SetDate(start);
        field.show();
        field.setFocus();
        QVERIFY(QTest::qWaitForWindowExposed(&field));
        Press(&field, keys);
        QCOMPARE(field.text(), text);
        QCOMPARE(field.IsEmpty(), text.isEmpty());
        // An empty field reports 0 as its number; otherwise Date, formatted the way the field
        // displays it, must match the shown text.
        if (text.isEmpty()) QCOMPARE(field.ValueAsNumber(), 0.0);
        else QCOMPARE(field.Date().toString("yyyy. MM. dd"), text);
    }

    void valueRulesAndNotification()
    {
        TDbDateTimePicker field;
        QSignalSpy changed(&field, &TDbDateTimePicker::ChangeValue);
        // The field is already empty, so refusing a date before 1900 sends no ChangeValue.
        field.SetDate(QDate(1899, 12, 31));  // before 1900: empty
        QVERIFY(field.IsEmpty());
        QCOMPARE(changed.count(), 0);
        field.SetDate(QDate(1900, 1, 1));
        // 30 and 31 December 1899 are days 0 and 1, so 1 January 1900 is 2.
        QCOMPARE(field.ValueAsNumber(), 2.0);  // days since 30 December 1899
        QCOMPARE(changed.count(), 1);
        field.SetDate(QDate(1900, 1, 1));
        QCOMPARE(changed.count(), 1);  // no change, no notification
        field.show();
        field.setFocus();
        Press(&field, "Ins");
        // Ins takes the whole clock value, 9:30 included, and not only the date.
        QCOMPARE(field.Value(), KNow);  // Ins takes the time as well
        QCOMPARE(changed.count(), 2);
        // The first Del clears and notifies; the second finds the field empty already, so the
        // count rises by one only.
        Press(&field, "Del Del");
        QCOMPARE(changed.count(), 3);
    }

    // Each row starts from 10 March 2024 with the calendar open.
    void calendar_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QDate>("result");
        QTest::newRow("Right a day, Enter") << "Right Enter" << QDate(2024, 3, 11);
        // Down moves a week to 17 March; Esc closes the calendar, yet the field keeps the moved
        // date.
        QTest::newRow("Down a week, Esc keeps it") << "Down Esc" << QDate(2024, 3, 17);
        // Up goes back a week to 3 March, and Left one more day to 2 March.
        QTest::newRow("Up a week back") << "Up Left Enter" << QDate(2024, 3, 2);
        QTest::newRow("Page Down a month") << "PgDn Enter" << QDate(2024, 4, 10);
        // Two PgUp steps from 10 March give 10 January.
        QTest::newRow("Page Up a month back") << "PgUp PgUp Enter" << QDate(2024, 1, 10);
    }
    void calendar()
    {
        QFETCH(QString, keys);
        QFETCH(QDate, result);
        TDbDateTimePicker field;
        // The calendar opens only when the button is shown; calendarNeedsTheButton checks the
        // other case.
        field.SetButtonVisible(true);
        field.SetDate(QDate(2024, 3, 10));
        field.show();
        field.activateWindow();
        field.setFocus();
        QVERIFY(QTest::qWaitForWindowExposed(&field));
        Press(&field, "AltDown");
        QVERIFY(field.CalendarOpen());
        QCOMPARE(field.Calendar()->selectedDate(), QDate(2024, 3, 10));
        // Any word not listed here maps to Return, so "Enter" sends Key_Return.
        for (const QString& k : keys.split(' ')) QTest::keyClick(field.Calendar(), k == "Right" ? Qt::Key_Right
                                                                               : k == "Left"  ? Qt::Key_Left
                                                                               : k == "Up"    ? Qt::Key_Up
                                                                               : k == "Down"  ? Qt::Key_Down
                                                                               : k == "PgUp"  ? Qt::Key_PageUp
                                                                               : k == "PgDn"  ? Qt::Key_PageDown
                                                                               : k == "Esc"   ? Qt::Key_Escape
                                                                                              : Qt::Key_Return);
        QVERIFY(!field.CalendarOpen());
        QCOMPARE(field.Date(), result);
    }

    void calendarNeedsTheButton()
    {
        TDbDateTimePicker field;  // the quantity dialog's kind: no calendar button
        field.show();
        field.setFocus();
        Press(&field, "AltDown");
        QVERIFY(!field.CalendarOpen());
        // Alt+Down is not taken as a plain Down, which would fill in today.
        QVERIFY(field.IsEmpty());
    }
};

// Provides main(), which creates the application and runs the test object's slots.
QTEST_MAIN(TDateFieldTest)
#include "DateFieldTest.moc"
