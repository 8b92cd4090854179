// The settings dialog driven as a user meets it: a hand-edited settings file read and written,
// the administrator page behind its password, Esc and "Mégsem", the two maintenance commands,
// and the main window's "Beállítás".
#include "AdminPassword.h"
#include "IniFile.h"
#include "MainIni.h"
#include "ModalAnswer.h"
#include "Paths.h"
#include "TestSupport.h"
#include "UtilDisplayFields.h"
#include "frmBeallitas.h"
#include "frmInputInt.h"
#include "frmMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

namespace {
// Types the text one character at a time. Each character is sent as a key click carrying that
// character as its text, so the widget's input filters see real typing; setText would bypass them.
void Type(QWidget* w, const QString& text)
{
    for (QChar ch : text) QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

// The lines of the file that are not the dialog's record keys, in order.
QStringList ForeignLines(const QString& file)
{
    QStringList out;
    const TIniFile ini(file);
    for (const QString& l : ini.Lines()) {
        QString name;
        // A line counts as foreign when SplitIniLine does not take it as a name line, or when its
        // name is not one of the main settings fields. Other lines and unknown keys are kept, so
        // tests can check that saving leaves them in place.
        if (!SplitIniLine(l, &name, nullptr) || FindMainIniField(name) < 0) out << l;
    }
    return out;
}

// Reads the settings file into a default-constructed TMainIni. Tests then compare whole settings
// with one equality check.
TMainIni ReadSettings()
{
    TMainIni ini;
    ReadMainIni(ini);
    return ini;
}

// Types the password into the dialog's password box and confirms it; with nothing to type the
// dialog is cancelled (Esc).
void EnterPassword(TFormBeallitas& form, const QString& typed)
{
    // The answer is set up before btnJelszo is clicked. Its callback checks that the window that
    // opens is a TFormInputInt titled "Jelszó" with a masked edit box, then types into it.
    TModalAnswer answer([&](QWidget* w) {
        auto* input = qobject_cast<TFormInputInt*>(w);
        QVERIFY(input);
        QCOMPARE(input->windowTitle(), QString("Jelszó"));
        QCOMPARE(input->edtString->echoMode(), QLineEdit::Password);
        Type(input->edtString, typed);
        // An empty text presses Escape instead of Return, so the "cancelled" data row goes down
        // the dialog's cancel path.
        QTest::keyClick(input->edtString, typed.isEmpty() ? Qt::Key_Escape : Qt::Key_Return);
    });
    QTest::mouseClick(form.btnJelszo, Qt::LeftButton);
    // Fails the test if the click opened no window for the answer to handle.
    QVERIFY(answer.WasAnswered());
}

// A fixed clock that tests install through form.Now. BuildAdminPassword(kClock) then gives the
// password the dialog expects. The previous minute's password is refused, so both sides must use
// the same time.
const QDateTime kClock(QDate(2026, 12, 11), QTime(9, 5, 30));
}  // namespace

class TBeallitasTest : public QObject {
    Q_OBJECT
private slots:
    void readsAndWritesAHandEditedFile()
    {
        TTempProgramDir dir;
        TRecordingMessages messages;
        QVERIFY(QFile::copy(FixturePath("settings-hand-edited.ini"), GetMainIniFileName()));
        // Makes the copied file readable and writable by its owner whatever permissions the
        // fixture had, so the dialog's save can rewrite it.
        QFile::setPermissions(GetMainIniFileName(), QFile::ReadOwner | QFile::WriteOwner);
        const TMainIni before = ReadSettings();
        const QStringList foreignBefore = ForeignLines(GetMainIniFileName());

        TFormBeallitas form;
        form.show();
        QCOMPARE(form.windowTitle(), QString("Beállítások"));
        QCOMPARE(form.size(), QSize(613, 445));
        QCOMPARE(form.pcMain->currentWidget(), form.tsAlapadatok);
        // The second page stays hidden until the administrator password is entered.
        QVERIFY(!form.EgyebVisible());
        QCOMPARE(form.focusWidget(), static_cast<QWidget*>(form.btnOK));
        QVERIFY(form.btnOK->isDefault());
        // The file's values in their controls (PicWidth "abc" reads as its default).
        QCOMPARE(form.cbDefState->currentIndex(), -1);
        // The fixture's PicWidth "abc" is not a number, so it shows as 220.
        QCOMPARE(form.edtKepWidth->text(), QString("220"));
        QCOMPARE(form.edtArhivNap->text(), QString("45"));
        QCOMPARE(form.edtRendeloID->text(), before.RendeloID);
        QCOMPARE(form.cbCheckKarton->currentIndex(), 2);
        QCOMPARE(form.cbCheckKeszlet->currentIndex(), 0);
        QVERIFY(form.cbUseMinRend->isChecked());
        QVERIFY(form.cbKotelezoUgyfelkod->isChecked());
        QVERIFY(form.cbUseKartonAr->isChecked());
        QCOMPARE(form.cbUseMinRend->layoutDirection(), Qt::RightToLeft);  // caption left of the box
        // "FTP beállítások..." opens the FTP settings dialog modally.
        {
            // Closes the FTP dialog with "Mégsem", so the settings file is not touched before the
            // untouched-OK check below.
            TModalAnswer ftp([](QWidget* w) { ClickButton(w, QStringLiteral("Mégsem")); });
            QTest::mouseClick(form.btnFTP, Qt::LeftButton);
            QVERIFY(ftp.WasAnswered());
            QCOMPARE(ftp.SeenTitle(), QStringLiteral("FTP beállítás"));
        }

        // Untouched "OK": every setting within its list comes back the same, every foreign line stays.
        QTest::mouseClick(form.btnOK, Qt::LeftButton);
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QCOMPARE(ReadSettings(), before);
        QCOMPARE(ForeignLines(GetMainIniFileName()), foreignBefore);
        // With nothing selected in cbDefState, the raw value written back is "-1", the combo box's
        // no-selection index.
        QCOMPARE(TIniFile(GetMainIniFileName()).ReadRawString("User", "DefState"), QString("-1"));

        // Changes of the first page reach the file; the hidden page's values stay.
        TFormBeallitas again;
        again.show();
        // The click flips AutoDataSync, which is expected as true below, so the fixture's value
        // must be false.
        QTest::mouseClick(again.cbSyncData, Qt::LeftButton);
        again.cbDefState->setCurrentIndex(1);
        again.cbTermekTipus->setCurrentIndex(3);
        again.edtKepWidth->selectAll();
        // After selectAll the typed text replaces the old one. From "3x5-0" only 3, 5 and 0 get
        // in, which gives the 350 expected below.
        Type(again.edtKepWidth, "3x5-0");  // only digits get in
        QTest::mouseClick(again.btnOK, Qt::LeftButton);
        // Every value other than the four changed ones must equal what was read at the start,
        // including values on the hidden second page.
        TMainIni expected = before;
        expected.AutoDataSync = true;
        expected.DefState = 1;
        expected.TermekTipus = 3;
        expected.PicWidth = 350;
        QCOMPARE(ReadSettings(), expected);
        QCOMPARE(ForeignLines(GetMainIniFileName()), foreignBefore);
        QVERIFY(messages.shown.isEmpty());
    }

    void listSettingsOutsideTheirListComeBackAsNone()
    {
        TTempProgramDir dir;
        TMainIni ini;
        // CheckKarton 5 and TermekTipus 9 lie outside their lists, while DefState 2 is inside its
        // list. This shows which values the save turns into -1.
        ini.CheckKarton = 5;
        ini.TermekTipus = 9;
        ini.DefState = 2;
        ini.PicWidth = 0;
        QVERIFY(WriteMainIni(ini));
        TFormBeallitas form;
        form.show();
        QCOMPARE(form.cbCheckKarton->currentIndex(), -1);
        form.edtKepWidth->clear();  // an empty number saves 0
        QTest::mouseClick(form.btnOK, Qt::LeftButton);
        const TMainIni after = ReadSettings();
        // A value with no matching item comes back as -1, the empty selection.
        QCOMPARE(after.CheckKarton, -1);
        QCOMPARE(after.TermekTipus, -1);
        QCOMPARE(after.DefState, 2);
        QCOMPARE(after.PicWidth, 0);
    }

    void passwordRevealsTheSecondPage_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("revealed");
        // Only the exact password for kClock's minute reveals the page. The rows below cover the
        // previous minute, a trailing blank that is not trimmed, an unrelated number, and Escape.
        QTest::newRow("the password of the minute") << BuildAdminPassword(kClock) << true;
        QTest::newRow("the previous minute's") << BuildAdminPassword(kClock.addSecs(-60)) << false;
        QTest::newRow("with a blank after it") << BuildAdminPassword(kClock) + " " << false;
        QTest::newRow("anything else") << "123456789012" << false;
        QTest::newRow("cancelled") << "" << false;
    }
    void passwordRevealsTheSecondPage()
    {
        QFETCH(QString, typed);
        QFETCH(bool, revealed);
        TTempProgramDir dir;
        TRecordingMessages messages;
        TFormBeallitas form;
        // Ties the dialog's clock to kClock so the expected password does not depend on when the
        // test runs.
        form.Now = [] { return kClock; };
        form.show();
        EnterPassword(form, typed);
        QCOMPARE(form.EgyebVisible(), revealed);
        QCOMPARE(form.pcMain->currentWidget(), form.tsAlapadatok);  // shown, not made active
        // A refused or cancelled password shows no message.
        QVERIFY(messages.shown.isEmpty());                          // a wrong password says nothing
    }

    void rendeloIdTakesLettersAndDigitsOnly_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("hyphen") << "-" << "";
        QTest::newRow("blank") << " " << "";
        // "é" is a letter but not an ASCII one, so it is refused like the hyphen and the blank.
        QTest::newRow("accented letter") << "é" << "";
        QTest::newRow("upper-case letter") << "A" << "A";
        QTest::newRow("lower-case letter") << "z" << "z";
        QTest::newRow("digit") << "7" << "7";
        // From "B-ő 1_x" only B, 1 and x pass the filter.
        QTest::newRow("mixed") << "B-ő 1_x" << "B1x";
    }
    void rendeloIdTakesLettersAndDigitsOnly()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        TTempProgramDir dir;
        TFormBeallitas form;
        form.Now = [] { return kClock; };
        form.show();
        EnterPassword(form, BuildAdminPassword(kClock));
        // edtRendeloID lives on the page that is revealed only after the password is entered.
        form.pcMain->setCurrentWidget(form.tsEgyeb);
        Type(form.edtRendeloID, typed);
        QCOMPARE(form.edtRendeloID->text(), kept);
    }

    void rendeloIdLongerThanADocumentNumberHoldsIsRefused()
    {
        TTempProgramDir dir;
        TRecordingMessages messages;
        TFormBeallitas form;
        form.Now = [] { return kClock; };
        form.show();
        EnterPassword(form, BuildAdminPassword(kClock));
        form.pcMain->setCurrentWidget(form.tsEgyeb);
        Type(form.edtRendeloID, "BOLT0123456X");  // 12 characters
        QTest::mouseClick(form.btnOK, Qt::LeftButton);
        // An orderer identifier of 12 characters keeps the dialog open with one message, and no
        // settings file is created.
        QVERIFY(form.isVisible());
        QCOMPARE(messages.shown.size(), 1);
        QCOMPARE(messages.shown[0].text, QString("A rendelő egyedi azonosítója legfeljebb 11 karakter lehet (most 12 karakter)!"));
        QVERIFY(!QFileInfo::exists(GetMainIniFileName()));

        // Backspace removes the final "X", leaving 11 characters, which the save accepts as
        // "BOLT0123456".
        QTest::keyClick(form.edtRendeloID, Qt::Key_Backspace);  // 11 characters fit
        QTest::mouseClick(form.btnOK, Qt::LeftButton);
        QVERIFY(!form.isVisible());
        QCOMPARE(ReadSettings().RendeloID, QString("BOLT0123456"));
    }

    void escAndMegsemWriteNothing()
    {
        TTempProgramDir dir;
        TRecordingMessages messages;
        QVERIFY(QFile::copy(FixturePath("settings-hand-edited.ini"), GetMainIniFileName()));
        // The fixture was copied to the settings file, so comparing these bytes later proves that
        // nothing at all was rewritten.
        const QByteArray original = dir.Read("KeloBoltiRendelo.ini");

        TFormBeallitas form;
        form.show();
        // A change is made first, and Escape then asks for confirmation before closing.
        QTest::mouseClick(form.cbSyncData, Qt::LeftButton);
        messages.confirmAnswers = {false};  // "Mégsem" in the confirmation: the dialog stays
        QTest::keyClick(form.edtKepWidth, Qt::Key_Escape);
        QVERIFY(form.isVisible());
        QCOMPARE(messages.shown.last().title, QString("Kilépés"));
        QCOMPARE(messages.shown.last().text, QString("Biztosan kilép?"));
        messages.confirmAnswers = {true};
        // With the confirmation answered yes, the dialog closes as rejected and the file keeps its
        // original bytes.
        QTest::keyClick(form.edtKepWidth, Qt::Key_Escape);
        QVERIFY(!form.isVisible());
        QCOMPARE(form.result(), int(QDialog::Rejected));
        QCOMPARE(dir.Read("KeloBoltiRendelo.ini"), original);

        TFormBeallitas second;
        second.show();
        QTest::mouseClick(second.cbSyncData, Qt::LeftButton);
        // "Mégsem" closes the dialog and, like Escape, writes nothing.
        QTest::mouseClick(second.btnMegsem, Qt::LeftButton);
        QVERIFY(!second.isVisible());
        QCOMPARE(dir.Read("KeloBoltiRendelo.ini"), original);
    }

    void unwritableFileKeepsTheDialogOpen()
    {
        TTempProgramDir dir;
        TRecordingMessages messages;
        // A folder where the settings file should be: it cannot be written.
        QVERIFY(QDir().mkpath(GetMainIniFileName()));
        TFormBeallitas form;
        form.show();
        QTest::mouseClick(form.btnOK, Qt::LeftButton);
        QVERIFY(form.isVisible());
        QCOMPARE(messages.shown.size(), 1);
        QVERIFY(messages.shown[0].text.startsWith("A beállítások nem menthetők"));
    }

    void gridLayoutResetAsksFirst()
    {
        TTempProgramDir dir;
        CreateStartupFolders();
        TRecordingMessages messages;
        dir.Write("Data/grids.ini", "layouts");
        // One grid layout held in memory, so the reset can be seen clearing both this list and
        // grids.ini.
        GridFormats.resize(1);
        TFormBeallitas form;
        form.show();
        // Answering no keeps the file and the in-memory layout.
        messages.confirmAnswers = {false};
        QTest::mouseClick(form.btnDelGridSettings, Qt::LeftButton);
        QCOMPARE(messages.shown.last().title, QString("Törlés"));
        QCOMPARE(messages.shown.last().text, QString("Biztosan törli az összes oszlopbeállítást?"));
        QVERIFY(QFileInfo::exists(dir.File("Data/grids.ini")));
        QCOMPARE(GridFormats.size(), 1);
        messages.confirmAnswers = {true};
        QTest::mouseClick(form.btnDelGridSettings, Qt::LeftButton);
        QVERIFY(!QFileInfo::exists(dir.File("Data/grids.ini")));
        QCOMPARE(GridFormats.size(), 0);
    }

    void archiveZipAsksFirstAndTellsTheCount()
    {
        TTempProgramDir dir;
        CreateStartupFolders();
        TRecordingMessages messages;
        // Two archived documents. The message after zipping reports this count.
        dir.Write("Data/Tetel/Arhiv/BOLT01-24-00001.mgr", "a");
        dir.Write("Data/Tetel/Arhiv/BOLT01-24-00002.mgr", "b");
        TFormBeallitas form;
        form.show();
        messages.confirmAnswers = {false};
        QTest::mouseClick(form.btnZipArchivData, Qt::LeftButton);
        QCOMPARE(messages.shown.size(), 1);
        QCOMPARE(messages.shown[0].title, QString("Arcív adatok tömörítése"));
        QCOMPARE(messages.shown[0].text, QString("Biztosan végrehajtja a funkciót?"));
        QVERIFY(QFileInfo::exists(dir.File("Data/Tetel/Arhiv/BOLT01-24-00001.mgr")));
        messages.confirmAnswers = {true};
        QTest::mouseClick(form.btnZipArchivData, Qt::LeftButton);
        QCOMPARE(messages.shown.last().title, QString("Archív adatok tömörítése"));
        QCOMPARE(messages.shown.last().text, QString("2 adaton végrehajtva!"));
        QVERIFY(!QFileInfo::exists(dir.File("Data/Tetel/Arhiv/BOLT01-24-00001.mgr")));
        // Both archived documents are removed and go into a single zip archive.
        QCOMPARE(QDir(GetArchivDataDir()).entryList({"*.zip"}, QDir::Files).size(), 1);
        messages.confirmAnswers = {true};
        QTest::mouseClick(form.btnZipArchivData, Qt::LeftButton);  // nothing left to zip
        QCOMPARE(messages.shown.last().text, QString("0 adaton végrehajtva!"));
    }

    void mainWindowOpensTheDialogAndRebuildsItsCaption()
    {
        TTempProgramDir dir;
        TFormMain main;
        main.show();
        QVERIFY(main.btnBeallitasok->isEnabled());
        QVERIFY(!main.windowTitle().contains("BOLT42"));
        // Handles the settings dialog opened from the main window. The password dialog is answered
        // from inside it, then "BOLT42" is typed and saved with OK.
        TModalAnswer answer([](QWidget* w) {
            auto* form = qobject_cast<TFormBeallitas*>(w);
            QVERIFY(form);
            form->Now = [] { return kClock; };
            EnterPassword(*form, BuildAdminPassword(kClock));
            Type(form->edtRendeloID, "BOLT42");
            QTest::mouseClick(form->btnOK, Qt::LeftButton);
        });
        QTest::mouseClick(main.btnBeallitasok, Qt::LeftButton);
        QVERIFY(answer.WasAnswered());
        QCOMPARE(ReadSettings().RendeloID, QString("BOLT42"));
        // After the settings dialog closes, the main window's title is rebuilt and shows the new
        // orderer identifier.
        QVERIFY(main.windowTitle().contains("BOLT42"));
    }
};

QTEST_MAIN(TBeallitasTest)
#include "BeallitasTest.moc"
