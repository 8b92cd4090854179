// The order header dialog as the user meets it: fields per setting, start values per mode, the
// customer looked up both ways, the mandatory code, Esc with its question, OK (F2).
#include "DbDateTimePicker.h"
#include "MainIni.h"
#include "MemData.h"
#include "ModalAnswer.h"
#include "Paths.h"
#include "TestSupport.h"
#include "frmMegrendEdit.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

namespace {
// Builds the order header dialog (TFormMegrendEdit) against a three-row in-memory customer table
// and drives it from the keyboard and buttons. Each test writes its settings with Settings before
// it constructs the form; init gives every test a new temporary program directory and message
// recorder and refills the customer table. Fields are checked per setting and save mode, then OK
// (F2 or the button) is pressed and Result() is compared. Esc and Mégsem are checked against the
// questions the recorder captured. The last test goes through ShowOrderHeaderEditor and answers
// the modal dialog with TModalAnswer callbacks.
void AddCustomers(TRxMemoryData& t)
{
    // Column order is code, name, postal code, city, street; the rows below are filled by index,
    // so each row's strings must follow it.
    t.CreateTable({{"VKOD", TFieldType::String, 10}, {"VNEV", TFieldType::String, 50}, {"VIRS", TFieldType::String, 10},
                   {"VVAR", TFieldType::String, 40}, {"VUTC", TFieldType::String, 50}});
    // V003 matches the customer code in OrderHeader, so the Modify rows expect BARNA BT as the
    // name.
    const QList<QStringList> rows = {{"V001", QStringLiteral("ÉDES BOLT"), "1111", "Budapest", QStringLiteral("Fő utca 1.")},
                                     {"V002", "KIS KFT", "6720", "Szeged", QStringLiteral("Kárász u. 2.")},
                                     {"V003", "BARNA BT", "9021", QStringLiteral("Győr"), "Baross u. 3."}};
    for (const QStringList& r : rows) {
        t.Append();
        for (int f = 0; f < r.size(); ++f) t.SetValue(f, r[f]);
        t.Post();
    }
}

// Header of an existing order for the Modify and SaveAsNew rows: customer V003, agent U7, deadline
// 24 December 2026 and the first note.
TMegFej OrderHeader()
{
    TMegFej h;
    h.UGYFELKOD = "V003";
    h.UGYNOKKOD = "U7";
    h.SZALLHAT = QDateTime(QDate(2026, 12, 24), QTime(0, 0));
    h.MEGJ1 = "reggel";
    h.MEGJ2 = QStringLiteral("hátsó kapu");
    return h;
}

// Shown and active, as a dialog the user works in (shortcuts and focus need an active window).
bool ShowActive(QWidget* w)
{
    w->show();
    w->activateWindow();
    return QTest::qWaitForWindowActive(w);
}

// Sends the characters to w itself rather than to the focus widget, as text events with no key
// code.
void Type(QWidget* w, const QString& text)
{
    for (QChar ch : text) QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}
}  // namespace

class THeaderEditorTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TTempProgramDir> FDir;
    // Captures message boxes instead of showing them: shown lists what was asked, and
    // confirmAnswers sets the replies.
    std::unique_ptr<TRecordingMessages> FMessages;
    TRxMemoryData FCustomers;

    // BOLT9 and DEFU are the default store and agent the results are checked against. A failing
    // QVERIFY here returns only from this helper, not from the calling test.
    void Settings(bool useUgyfel, bool useUgynok, bool kotelezo)
    {
        TMainIni s;
        s.UseUgyfelKod = useUgyfel;
        s.UseUgynokKod = useUgynok;
        s.KotelezoUgyfelkod = kotelezo;
        s.DefBoltKod = "BOLT9";
        s.DefUgynokKod = "DEFU";
        QVERIFY(WriteMainIni(s));
    }

private slots:
    // The C locale makes the sums label use comma grouping and a decimal point: 1,234.50.
    void init()
    {
        QLocale::setDefault(QLocale::c());
        // Created before each test and released after it, in reverse order.
        FDir = std::make_unique<TTempProgramDir>();
        FMessages = std::make_unique<TRecordingMessages>();
        AddCustomers(FCustomers);
    }
    void cleanup()
    {
        FMessages.reset();
        FDir.reset();
    }

    void layoutAndTotals()
    {
        Settings(true, true, false);
        // Brutto 1567.815 is expected to show rounded to two places, 1,567.82.
        TFormMegrendEdit form(TOrderSaveMode::New, TMegFej(), QString(), 1234.5, 1567.815, nullptr, &FCustomers);
        QVERIFY(ShowActive(&form));
        QCOMPARE(form.windowTitle(), QStringLiteral("Megrendelés"));
        QCOMPARE(form.size(), QSize(594, 398));
        QCOMPARE(form.pcMain->tabText(0), QStringLiteral("Megrendelés adatai"));
        QCOMPARE(form.lblOsszeg->text(), QStringLiteral("Nettó: 1,234.50  Bruttó:1,567.82"));
        QCOMPARE(form.cbUgyfelNev->maxVisibleItems(), 8);
        QCOMPARE(form.btnOK->text(), QStringLiteral("OK (F2)"));
        QCOMPARE(form.btnMegsem->text(), QStringLiteral("Mégsem (ESC)"));
        QCOMPARE(form.dtSzallHat->DisplayFormat(), QStringLiteral("yyyy. mm. dd"));
        // Enter walks the fields in their tab order, then reaches OK.
        QCOMPARE(QApplication::focusWidget(), form.dtSzallHat);
        // Focus starts on dtSzallHat, and the list gives every stop after it, so a skipped or
        // extra stop fails at the first mismatch.
        const QList<QWidget*> order = {form.cbUgyfel, form.cbUgyfelNev, form.cbUgynok, form.edtMegj1, form.edtMegj2,
                                       form.btnOK};
        for (QWidget* next : order) {
            // Return goes to the current focus widget each time, just as the user's Enter would.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QCOMPARE(QApplication::focusWidget(), next);
        }
    }

    // mode is the TOrderSaveMode value as an int: 0 New, 1 Modify, 3 SaveAsNew.
    void fieldsPerSettingAndMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("useUgyfel");
        QTest::addColumn<bool>("useUgynok");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("agent");
        QTest::addColumn<QString>("deadline");
        QTest::addColumn<QString>("megj1");
        QTest::addColumn<QString>("name");
        // New ignores the header passed in; only the default agent DEFU is filled in.
        QTest::newRow("New: default agent only") << 0 << true << true << "" << "DEFU" << "" << "" << "";
        QTest::newRow("Modify: the order's values") << 1 << true << true << "V003" << "U7" << "2026. 12. 24" << "reggel"
                                                    << "BARNA BT";
        // SaveAsNew gets the full header, yet it starts empty, without even the default agent.
        QTest::newRow("SaveAsNew: all empty, no default agent") << 3 << true << true << "" << "" << "" << "" << "";
        // Hidden fields still hold the order's values; the stored result below drops them.
        QTest::newRow("Modify, customer fields hidden") << 1 << false << false << "V003" << "U7" << "2026. 12. 24"
                                                        << "reggel" << "BARNA BT";
    }
    void fieldsPerSettingAndMode()
    {
        QFETCH(int, mode);
        QFETCH(bool, useUgyfel);
        QFETCH(bool, useUgynok);
        QFETCH(QString, code);
        QFETCH(QString, agent);
        QFETCH(QString, deadline);
        QFETCH(QString, megj1);
        QFETCH(QString, name);
        Settings(useUgyfel, useUgynok, false);
        // Every row passes the same header and number, so only mode and settings decide what is
        // shown.
        TFormMegrendEdit form(TOrderSaveMode(mode), OrderHeader(), "BOLT01-26-00004", 0, 0, nullptr, &FCustomers);
        QVERIFY(ShowActive(&form));
        for (QWidget* w : {static_cast<QWidget*>(form.cbUgyfel), static_cast<QWidget*>(form.lblUgyfel),
                           static_cast<QWidget*>(form.cbUgyfelNev), static_cast<QWidget*>(form.lblUgyfelNev),
                           static_cast<QWidget*>(form.lblUgyfelInfo)})
            QCOMPARE(w->isVisible(), useUgyfel);
        QCOMPARE(form.cbUgynok->isVisible(), useUgynok);
        QCOMPARE(form.lblUgynok->isVisible(), useUgynok);
        QCOMPARE(form.cbUgyfel->text(), code);
        QCOMPARE(form.cbUgynok->text(), agent);
        QCOMPARE(form.dtSzallHat->text(), deadline);
        QCOMPARE(form.edtMegj1->text(), megj1);
        QCOMPARE(form.cbUgyfelNev->currentText(), name);

        // OK stores the header: issue date and time anew, agent per setting.
        QTest::keyClick(&form, Qt::Key_F2);
        // F2 acts as OK and confirms the dialog.
        QVERIFY(form.Confirmed());
        const TMegFej& h = form.Result();
        // KELT is today and IDO is a five-character time, whatever the header passed in held.
        QCOMPARE(h.KELT.date(), QDate::currentDate());
        QCOMPARE(h.IDO.size(), 5);
        QCOMPARE(h.BOLTKOD, QStringLiteral("BOLT9"));
        // With the agent field hidden, DEFU is stored whatever the field held.
        QCOMPARE(h.UGYNOKKOD, useUgynok ? agent : QStringLiteral("DEFU"));
        // Customer code and name are stored only when the customer fields are shown; otherwise
        // they come back empty.
        QCOMPARE(h.UGYFELKOD, useUgyfel ? code : QString());
        QCOMPARE(h.UGYFELNEV, useUgyfel ? name : QString());
        QCOMPARE(h.MEGJ1, megj1);
        QVERIFY(h.SRCKOD.isEmpty());
    }

    // A code typed and left fills in the name and the address label; a name picked in the list
    // fills in the code.
    void customerBothWays()
    {
        Settings(true, false, false);
        TFormMegrendEdit form(TOrderSaveMode::New, TMegFej(), QString(), 0, 0, nullptr, &FCustomers);
        QVERIFY(ShowActive(&form));
        // Typing a code and leaving the field shows the customer's name.
        form.cbUgyfel->setFocus();
        Type(form.cbUgyfel, "V002");
        // Moving focus out of the code field is what starts the lookup.
        form.cbUgyfelNev->setFocus();
        QCOMPARE(form.cbUgyfelNev->currentText(), QStringLiteral("KIS KFT"));
        // The label has three CRLF-separated lines: name, postal code with city, and street.
        QCOMPARE(form.lblUgyfelInfo->text(), QStringLiteral("KIS KFT\r\n6720 Szeged\r\nKárász u. 2."));
        // A lower-case letter in the name list is taken as its capital: "b" finds "BARNA BT".
        QTest::keyClick(form.cbUgyfelNev, Qt::Key_B, Qt::NoModifier);
        QCOMPARE(form.cbUgyfelNev->currentText(), QStringLiteral("BARNA BT"));
        QCOMPARE(form.cbUgyfel->text(), QStringLiteral("V003"));
        QCOMPARE(form.lblUgyfelInfo->text(), QStringLiteral("BARNA BT\r\n9021 Győr\r\nBaross u. 3."));
        // An unknown code clears the name; OK keeps the code as typed with no name or address.
        form.cbUgyfel->setFocus();
        // Cleared first so that X1 replaces V003 instead of being appended to it.
        form.cbUgyfel->clear();
        Type(form.cbUgyfel, "X1");
        form.edtMegj1->setFocus();
        // Index -1 means no name is selected.
        QCOMPARE(form.cbUgyfelNev->currentIndex(), -1);
        QVERIFY(form.lblUgyfelInfo->text().isEmpty());
        form.btnOK->click();
        QVERIFY(form.Confirmed());
        QCOMPARE(form.Result().UGYFELKOD, QStringLiteral("X1"));
        QVERIFY(form.Result().UGYFELNEV.isEmpty());
        QVERIFY(form.Result().VAROS.isEmpty());
    }

    // Each row gives whether the customer field is shown and whether an empty code must be
    // refused.
    void mandatoryCustomerCode_data()
    {
        QTest::addColumn<bool>("useUgyfel");
        QTest::addColumn<bool>("refused");
        QTest::newRow("field shown: refused while empty") << true << true;
        QTest::newRow("field hidden: the check cannot apply") << false << false;
    }
    void mandatoryCustomerCode()
    {
        QFETCH(bool, useUgyfel);
        QFETCH(bool, refused);
        // The third flag makes the customer code mandatory; the agent field is off.
        Settings(useUgyfel, false, true);
        TFormMegrendEdit form(TOrderSaveMode::New, TMegFej(), QString(), 0, 0, nullptr, &FCustomers);
        QVERIFY(ShowActive(&form));
        form.btnOK->click();
        QCOMPARE(form.Confirmed(), !refused);
        // A refused OK shows exactly one message; an allowed one shows none.
        QCOMPARE(FMessages->shown.size(), refused ? 1 : 0);
        if (!refused) return;
        QCOMPARE(FMessages->shown[0].title, QStringLiteral("Kötelező mező"));
        QCOMPARE(FMessages->shown[0].text, QStringLiteral("Kötelező az ügyfélkód kitöltése!"));
        // After the refusal the dialog stays open, with focus on the code field ready for typing.
        QVERIFY(form.isVisible());
        QCOMPARE(QApplication::focusWidget(), form.cbUgyfel);
        Type(form.cbUgyfel, "V001");
        form.btnOK->click();
        QVERIFY(form.Confirmed());
        // The name is looked up on OK even though focus never left the code field.
        QCOMPARE(form.Result().UGYFELNEV, QStringLiteral("ÉDES BOLT"));
    }

    void escAsksMegsemDoesNot()
    {
        Settings(true, true, false);
        TFormMegrendEdit form(TOrderSaveMode::New, TMegFej(), QString(), 0, 0, nullptr, &FCustomers);
        QVERIFY(ShowActive(&form));
        // The first question is answered no, so the dialog must stay open.
        FMessages->confirmAnswers = {false};
        // Esc is sent to a field, not to the form, and still reaches the dialog's question.
        QTest::keyClick(form.dtSzallHat, Qt::Key_Escape);
        QCOMPARE(FMessages->shown.size(), 1);
        QCOMPARE(FMessages->shown[0].title, QStringLiteral("Kilépés"));
        QCOMPARE(FMessages->shown[0].text, QStringLiteral("Biztosan kilép?"));
        QVERIFY(form.isVisible());
        FMessages->confirmAnswers = {true};
        // The second Esc, from another field, is answered yes, and the dialog closes unconfirmed.
        QTest::keyClick(form.edtMegj1, Qt::Key_Escape);
        QVERIFY(!form.isVisible());
        QVERIFY(!form.Confirmed());

        TFormMegrendEdit second(TOrderSaveMode::New, TMegFej(), QString(), 0, 0, nullptr, &FCustomers);
        QVERIFY(ShowActive(&second));
        second.btnMegsem->click();
        QVERIFY(!second.isVisible());
        QVERIFY(!second.Confirmed());
        // Both messages came from the first form's two Esc presses.
        QCOMPARE(FMessages->shown.size(), 2);  // Mégsem asks nothing
    }

    // ShowOrderHeaderEditor runs the dialog modally; each TModalAnswer callback acts on the dialog
    // while it is shown, and WasAnswered proves the callback ran.
    void modalThroughTheEntryPoint()
    {
        Settings(true, true, false);
        TMegFej result;
        // Marker that shows a cancelled dialog leaves result untouched.
        result.MEGJ1 = "untouched";
        {
            // The inner scope ends this answer before the OK answer is created.
            TModalAnswer cancel([](QWidget* w) { QVERIFY(ClickButton(w, QStringLiteral("Mégsem (ESC)"))); });
            // Returns false on cancel.
            QVERIFY(!ShowOrderHeaderEditor(TOrderSaveMode::New, TMegFej(), QString(), 5, 6, nullptr, &FCustomers, result));
            QVERIFY(cancel.WasAnswered());
            QCOMPARE(result.MEGJ1, QStringLiteral("untouched"));
        }
        TModalAnswer ok([](QWidget* w) {
            auto* form = qobject_cast<TFormMegrendEdit*>(w);
            QVERIFY(form);
            // Up on the empty deadline fills in today, which SZALLHAT is checked against below.
            form->dtSzallHat->setFocus();
            QTest::keyClick(form->dtSzallHat, Qt::Key_Up);  // today
            Type(form->edtMegj2, "2. emelet");
            form->btnOK->click();
        });
        QVERIFY(ShowOrderHeaderEditor(TOrderSaveMode::New, TMegFej(), QString(), 5, 6, nullptr, &FCustomers, result));
        QVERIFY(ok.WasAnswered());
        QCOMPARE(result.SZALLHAT.date(), QDate::currentDate());
        QCOMPARE(result.MEGJ2, QStringLiteral("2. emelet"));
        // NETTO and BRUTTO come from the call's arguments, not from any field.
        QCOMPARE(result.NETTO, 5.0);
        QCOMPARE(result.BRUTTO, 6.0);
        // The agent field is shown but untouched, so New mode's default DEFU is kept.
        QCOMPARE(result.UGYNOKKOD, QStringLiteral("DEFU"));
    }
};

QTEST_MAIN(THeaderEditorTest)
#include "HeaderEditorTest.moc"
