/*
 * Widget-level tests for the program's shell. They cover the message dialogs and their answers,
 * Enter moving the focus between inputs, minimising and restoring the whole application, the wait
 * window, the main window's layout and commands, the document-link window and the data module's
 * start-up sequence. Dialogs are answered by TModalAnswer callbacks that inspect and close
 * whatever window opens. SetStartHandler and SetOpenHandler catch program starts and links, so
 * nothing is launched. Globals such as SyncRequested, GyartoList, WebLinkList and the handlers are
 * reset by the tests that change them, because they outlive a single test.
 */
#include "CodePage.h"
#include "FtpTransfer.h"
#include "UtilDataSet.h"
#include "UtilMegfej.h"
#include "Launcher.h"
#include "ModalAnswer.h"
#include "TestSupport.h"
#include "WebLinks.h"
#include "MainIni.h"
#include "dMain.h"
#include "dMessage.h"
#include "frmSplash.h"
#include "frmBaseForm.h"
#include "frmDoc.h"
#include "Paths.h"
#include "frmCikkLista.h"
#include "frmMain.h"
#include "frmWaitMessage.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include "IniFile.h"
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QVBoxLayout>

namespace {
// A bare TBaseForm that counts InitForm calls, so a test can tell whether showing or restoring the
// form initialised it again.
class TCountingForm : public TBaseForm {
public:
    int inits = 0;
    void InitForm() override { ++inits; }
};
}

// The part of a picture that is drawn (not fully transparent).
static QRect DrawnRect(const QImage& image)
{
    // Starts as a null rectangle and is widened by each pixel with nonzero alpha; a fully
    // transparent image leaves it null. For example, drawn pixels spanning x 4..59 give a width of
    // 56.
    QRect r;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0) r |= QRect(x, y, 1, 1);
    return r;
}

class ShellWindowsTest : public QObject {
    Q_OBJECT
private slots:
    // One message module for the whole run, owned by the test object; waitWindow attaches its wait
    // form through it.
    void initTestCase() { message = new TdmMessage(this); }

    void messageDialogSizesButtonsAndAnswers()
    {
        QSize seen;
        QStringList captions;
        // Runs on the dialog when it appears, records its size and button captions, then presses
        // OK so that ShowMsg returns.
        TModalAnswer a([&](QWidget* w) {
            seen = w->size();
            for (QPushButton* b : w->findChildren<QPushButton*>()) captions << b->text();
            ClickButton(w, "OK");
        });
        // The 450 asked for here comes back as the dialog width checked below, and the two-line
        // text gives a height of 120.
        ShowMsg("Cím", "Első sor\nMásodik sor", 450, 0);
        QVERIFY(a.WasAnswered());
        QCOMPARE(seen, QSize(450, 120));
        QCOMPARE(captions, QStringList({"OK"}));
        QCOMPARE(a.SeenTitle(), QString("Cím"));
        QVERIFY(a.SeenText().contains("Első sor\nMásodik sor"));

        // Only OK confirms; Mégsem, Esc and closing the window all count as no.
        struct { const char* how; bool want; } cases[] = {{"OK", true}, {"Mégsem", false}, {"Esc", false}, {"close", false}};
        for (const auto& c : cases) {
            QStringList caps;
            TModalAnswer b([&](QWidget* w) {
                for (QPushButton* p : w->findChildren<QPushButton*>()) caps << p->text();
                const QString how = QString::fromUtf8(c.how);
                if (how == "Esc") QTest::keyClick(w, Qt::Key_Escape);
                else if (how == "close") w->close();
                else ClickButton(w, how);
            });
            // ConfirmMsg returns only after the callback has answered, so caps is complete by the
            // time it is compared.
            QCOMPARE(ConfirmMsg("Törlés", "Biztos?", 0, 0), c.want);
            QCOMPARE(caps, QStringList({"OK", "Mégsem"}));
        }
        // ConfirmExit shows its own fixed title and question and returns true on OK.
        TModalAnswer exitBox([](QWidget* w) { ClickButton(w, "OK"); });
        QVERIFY(ConfirmExit());
        QCOMPARE(exitBox.SeenTitle(), QString("Kilépés"));
        QVERIFY(exitBox.SeenText().contains("Biztosan kilép?"));
        // Button captions come from MsgButtonCaption as fixed Hungarian texts.
        QCOMPARE(MsgButtonCaption(TMsgButton::YesToAll), QString("Összes igen"));
        QCOMPARE(MsgButtonCaption(TMsgButton::Retry), QString("Újra"));
    }

    void enterMovesToTheNextCandidateWithWrapAround()
    {
        // Edits are added in layout order and each one gets InstallEnterFocus; only some of them
        // are meant to receive the focus from Enter.
        TCountingForm form;
        auto* lay = new QVBoxLayout(&form);
        auto make = [&](const char* name) {
            auto* e = new QLineEdit(&form);
            e->setObjectName(name);
            lay->addWidget(e);
            form.InstallEnterFocus(e);
            return e;
        };
        // From the expectations below: the unnamed, disabled, hidden and click-only edits and the
        // group box are all passed over, so Enter on the first edit lands on the combo.
        QLineEdit* first = make("edtFirst");
        QLineEdit* unnamed = make("");
        QLineEdit* disabled = make("edtDisabled");
        disabled->setEnabled(false);
        QLineEdit* hidden = make("edtHidden");
        QLineEdit* noTab = make("edtNoTab");
        noTab->setFocusPolicy(Qt::ClickFocus);
        auto* group = new QGroupBox("csoport", &form);
        group->setObjectName("gbGroup");
        group->setFocusPolicy(Qt::StrongFocus);
        lay->addWidget(group);
        auto* combo = new QComboBox(&form);
        combo->setObjectName("cbLookup");
        combo->addItems({"egy", "kettő", "három"});
        lay->addWidget(combo);
        form.InstallEnterFocus(combo);
        QLineEdit* last = make("edtLast");
        form.show();
        // The edit is hidden only after show; it stays in the focus chain but must be skipped.
        hidden->hide();
        // Key presses reach the focused widget only in an active window, so the test waits for
        // activation first.
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        (void)unnamed;

        first->setFocus();
        QTest::keyClick(first, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), combo);
        QTest::keyClick(combo, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), last);
        QTest::keyClick(last, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), first);  // wrap-around
        QVERIFY(first->text().isEmpty());  // the Enter itself reached nobody

        // A dropped-down list is closed with its selection taken before the focus moves on.
        combo->setFocus();
        // The popup must really be open before a row is picked in it, hence the polling check.
        combo->showPopup();
        QTRY_VERIFY(combo->view()->isVisible());
        // Choosing row 2 in the view does not yet change the combo's currentIndex; that happens
        // when FocusNextControl closes the popup and takes the selection.
        combo->view()->setCurrentIndex(combo->model()->index(2, 0));
        // Returns true when it has moved the focus.
        QVERIFY(FocusNextControl(combo));
        QVERIFY(!combo->view()->isVisible());
        QCOMPARE(combo->currentIndex(), 2);
        QCOMPARE(QApplication::focusWidget(), last);

        QLineEdit stray;
        // A standalone edit with no form around it has no next candidate, so FocusNextControl
        // reports false.
        QVERIFY(!FocusNextControl(&stray));
    }

    void minimisingMinimisesTheApplicationAndRestoreSkipsInitForm()
    {
        // A second form shown at the same time shows that minimising acts on the whole
        // application, not only on the form that got the command.
        TCountingForm other;
        other.show();
        TCountingForm form;
        form.show();
        QCOMPARE(form.inits, 1);
        bool previousRan = false;
        // A handler set beforehand. The first restore after the minimise must not call it, but the
        // next restore must, so the minimise handles that one restore itself and then puts this
        // handler back.
        SetApplicationRestoreHandler([&] { previousRan = true; });
        form.HandleSysCommandMinimize();
        QVERIFY(form.windowState() & Qt::WindowMinimized);
        QVERIFY(other.windowState() & Qt::WindowMinimized);
        ApplicationRestored();
        QVERIFY(!(form.windowState() & Qt::WindowMinimized));
        QVERIFY(!(other.windowState() & Qt::WindowMinimized));
        QVERIFY(form.isVisible());
        // Restoring brings the windows back without running InitForm, yet InitOnShow stays true,
        // so a real hide and show still initialises the form again.
        QCOMPARE(form.inits, 1);
        QVERIFY(form.InitOnShow());
        QVERIFY(!previousRan);
        ApplicationRestored();  // the handler from before is back in place
        QVERIFY(previousRan);
        // Cleared so later tests do not call this lambda, which captures a local variable.
        SetApplicationRestoreHandler(nullptr);
        form.hide();
        form.show();
        QCOMPARE(form.inits, 2);  // a new show runs InitForm again
    }

    void waitWindow()
    {
        TFormWaitMessage wait;
        // The wait functions act on the form attached here; detaching it at the end keeps message
        // from pointing at this stack object.
        message->SetWaitForm(&wait);
        QCOMPARE(wait.size(), QSize(547, 83));
        QCOMPARE(wait.palette().color(QPalette::Window), QColor(203, 200, 253));
        // The first argument becomes the window title and the second the label; a second call
        // updates the same window instead of opening another.
        ShowWaitMessage("Betöltés", "Termékek betöltése...");
        QVERIFY(wait.isVisible());
        QCOMPARE(wait.lblMain->text(), QString("Termékek betöltése..."));
        QCOMPARE(wait.windowTitle(), QString("Betöltés"));
        // The wait window has no button, so the user cannot dismiss it.
        QVERIFY(wait.findChildren<QPushButton*>().isEmpty());
        ShowWaitMessage("Betöltés", "Ügyfelek betöltése...");
        QCOMPARE(wait.lblMain->text(), QString("Ügyfelek betöltése..."));
        HideWaitMessage();
        QVERIFY(!wait.isVisible());
        message->SetWaitForm(nullptr);
    }

    void mainWindowLayoutCaptionAndStatusBar()
    {
        TTempProgramDir dir;
        // Only termek.inf is written, so the product panel shows a date taken from it and the
        // customer panel shows " - ".
        dir.Write("Data/termek.inf", "[File]\r\nFileName=termek.zip\r\nSize=1\r\nDateTime=46000,5\r\n");
        TFormMain form;
        form.show();
        QCOMPARE(form.size(), QSize(537, 389));
        QVERIFY(form.windowTitle().contains("ver.1120"));
        QVERIFY(form.windowTitle().contains("KeloBolt"));
        // Two columns with left edges at 16 and 272, each 250 wide. Kilép spans both: 16 + 506 =
        // 522 = 272 + 250.
        struct { QPushButton* b; const char* caption; int left; int width; } cases[] = {
            {form.btnCikklista, "Cikklista", 16, 250}, {form.btnMegrendeles, "Megrendelés", 272, 250},
            {form.btnSync, "Adatok szinkronizálása", 16, 250}, {form.btnNewBersion, "Új verzió keresése", 272, 250},
            {form.btnArhivMegrendelesek, "Archív megrendelések", 16, 250}, {form.btnDokumentumok, "Dokumentumok", 272, 250},
            {form.btnBeallitasok, "Beállítás", 16, 250}, {form.btnNevjegy, "Névjegy", 272, 250},
            {form.btnKilep, "Kilép", 16, 506},
        };
        QWidget* previous = nullptr;
        // The cases are listed in tab order, so each button must follow the one before it in the
        // focus chain.
        for (const auto& c : cases) {
            QCOMPARE(c.b->text(), QString::fromUtf8(c.caption));
            QCOMPARE(c.b->geometry().left(), c.left);
            QCOMPARE(c.b->size(), QSize(c.width, 70));
            QCOMPARE(c.b->iconSize(), QSize(64, 64));
            if (previous) QCOMPARE(previous->nextInFocusChain(), c.b);
            previous = c.b;
        }
        QCOMPARE(form.StatusPanel0->text(), QString("Cikktörzs: 2025.12.09. 12:00"));
        QCOMPARE(form.StatusPanel1->text(), QString("Ügyféltörzs:  - "));
        // The status bar takes no input, yet its texts are drawn like any enabled text.
        for (QWidget* w : {static_cast<QWidget*>(form.MainStatusBar), static_cast<QWidget*>(form.StatusPanel0),
                           static_cast<QWidget*>(form.StatusPanel1)}) {
            QVERIFY(w->isEnabled());
            QVERIFY(w->testAttribute(Qt::WA_TransparentForMouseEvents));
            QCOMPARE(w->focusPolicy(), Qt::NoFocus);
        }
        // Every glyph is drawn at the same size, whatever size the picture it comes from has.
        for (const auto& c : cases) {
            // Each icon is drawn at the button's 64×64 icon size and its opaque area is measured.
            // Whatever the size of the source picture, the longer drawn side must be 56, that is 8
            // pixels less than the icon.
            const QImage glyph = c.b->icon().pixmap(c.b->iconSize()).toImage();
            QCOMPARE(glyph.size(), QSize(64, 64));
            const QRect drawn = DrawnRect(glyph);
            QVERIFY2(qMax(drawn.width(), drawn.height()) == 56,
                     qPrintable(QString("%1: %2 x %3").arg(c.b->text()).arg(drawn.width()).arg(drawn.height())));
        }
        QVERIFY(form.btnCikklista->isEnabled());
        QVERIFY(form.btnMegrendeles->isEnabled());
        QVERIFY(form.btnBeallitasok->isEnabled());
    }

    void mainWindowCommands()
    {
        TTempProgramDir dir;
        QVector<TStartRequest> started;
        // Returning true reports a successful start; the request is only recorded, so no program
        // runs.
        SetStartHandler([&](const TStartRequest& r) {
            started << r;
            return true;
        });
        TFormMain form;
        form.show();

        // The fresh folder has no archive table, so the archive command only shows a message.
        TModalAnswer arhiv([](QWidget* w) { ClickButton(w, "OK"); });
        QTest::mouseClick(form.btnArhivMegrendelesek, Qt::LeftButton);
        QVERIFY(arhiv.WasAnswered());
        QCOMPARE(arhiv.SeenTitle(), QString("Archív megrendelések"));
        QVERIFY(arhiv.SeenText().contains("Nincs archív megrendelés!"));

        // A weblink.txt line with no semicolon gives no document, so the message appears instead
        // of the list.
        dir.Write("weblink.txt", "csak sz\xF6veg\r\n");
        TModalAnswer doc([](QWidget* w) { ClickButton(w, "OK"); });
        QTest::mouseClick(form.btnDokumentumok, Qt::LeftButton);
        QCOMPARE(doc.SeenTitle(), QString("Dokumentum"));
        QVERIFY(doc.SeenText().contains("Nem található megjeleníthető dokumentum!"));

        // A name;link line gives one button captioned with the name, as checked below.
        dir.Write("weblink.txt", "\xC1rlista;https://example.com/arlista\r\n");
        QStringList docButtons;
        TModalAnswer docs([&](QWidget* w) {
            for (QPushButton* b : w->findChildren<QPushButton*>()) docButtons << b->text();
            ClickButton(w, "Kilép");
        });
        QTest::mouseClick(form.btnDokumentumok, Qt::LeftButton);
        QCOMPARE(docs.SeenTitle(), QString("Dokumentumok"));
        QVERIFY(docButtons.contains("Árlista"));

        // Esc closes the about box.
        TModalAnswer about([](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
        QTest::mouseClick(form.btnNevjegy, Qt::LeftButton);
        QCOMPARE(about.SeenTitle(), QString("Névjegy"));
        QVERIFY(about.SeenText().contains("ver.1120"));

        // SyncRequested is a global flag. It is cleared before and after the click, so this test
        // neither inherits a request nor leaves one behind.
        SyncRequested = false;
        QTest::mouseClick(form.btnSync, Qt::LeftButton);
        QVERIFY(SyncRequested);
        QCOMPARE(started.size(), 1);
        // The sync command starts KeloFtp from the program folder, with its own ini and the
        // get/put command files as parameters.
        QCOMPARE(started[0].program, dir.File("KeloFtp"));
        QCOMPARE(started[0].parameters, QString("\\useinifile \\cmdfile=get.txt;put.txt;"));
        SyncRequested = false;

        QTest::keyClick(&form, Qt::Key_Escape);
        QVERIFY(form.isVisible());  // Esc does not close the main window
        QTest::mouseClick(form.btnKilep, Qt::LeftButton);
        QVERIFY(!form.isVisible());  // "Kilép" closes at once, no question
        SetStartHandler(nullptr);
    }

    void enterPressesTheFocusedButton()
    {
        TTempProgramDir dir;
        QVector<TStartRequest> started;
        SetStartHandler([&](const TStartRequest& r) {
            started << r;
            return true;
        });
        TFormMain form;
        form.show();
        // Both Return and the keypad Enter press the focused button, with the same result as a
        // click. Kilép comes last because it closes the window.
        struct { QPushButton* b; Qt::Key key; } cases[] = {
            {form.btnSync, Qt::Key_Return}, {form.btnArhivMegrendelesek, Qt::Key_Enter}, {form.btnKilep, Qt::Key_Return}};
        for (const auto& c : cases) {
            form.activateWindow();  // back from the message of the case before
            QVERIFY(QTest::qWaitForWindowActive(&form));
            c.b->setFocus();
            QVERIFY(c.b->hasFocus());
            if (c.b == form.btnArhivMegrendelesek) {
                TModalAnswer arhiv([](QWidget* w) { ClickButton(w, "OK"); });
                QTest::keyClick(c.b, c.key);
                QVERIFY(arhiv.WasAnswered());
                QVERIFY(arhiv.SeenText().contains("Nincs archív megrendelés!"));
            } else if (c.b == form.btnSync) {
                SyncRequested = false;
                QTest::keyClick(c.b, c.key);
                QVERIFY(SyncRequested);
                QCOMPARE(started.size(), 1);
                SyncRequested = false;
            } else {
                QTest::keyClick(c.b, c.key);
                // Enter on Kilép closes the main window at once, just as the click does.
                QVERIFY(!form.isVisible());
            }
        }
        SetStartHandler(nullptr);
    }

    void firstShowMergesTheUpgradeShowsTheOrdererAndRunsAutoDataSync()
    {
        TTempProgramDir dir;
        // The main settings name the orderer BOLT07. The upgrade file is written with defaults
        // plus AutoDataSync and then stripped below, so only that key is left to merge.
        TMainIni ini;
        ini.RendeloID = "BOLT07";
        QVERIFY(WriteMainIni(ini));
        TMainIni upgrade;
        upgrade.AutoDataSync = true;
        QVERIFY(WriteMainIniFile(dir.File("iniupgrade.ini"), upgrade));
        // Only the [User] key goes into the upgrade file; the orderer stays as it was.
        TIniFile up(dir.File("iniupgrade.ini"));
        // Section names are compared without regard to case; key names must match exactly.
        for (const QString& sec : up.Sections())
            if (sec.compare("User", Qt::CaseInsensitive) != 0) up.EraseSection(sec);
        for (const QString& key : up.Keys("User"))
            if (key != "AutoDataSync") up.DeleteKey("User", key);
        QVERIFY(up.Save());
        QVector<TStartRequest> started;
        SetStartHandler([&](const TStartRequest& r) {
            started << r;
            return true;
        });
        SyncRequested = false;
        TFormMain form;
        form.show();
        // The first show merges iniupgrade.ini into the settings and deletes it.
        QVERIFY(!QFile::exists(dir.File("iniupgrade.ini")));
        // The title ends with the version and the orderer, so the merge left BOLT07 in place.
        QVERIFY(form.windowTitle().endsWith("ver.1120 - BOLT07"));
        QCOMPARE(started.size(), 1);  // the synchronisation started once, as if the button was pressed
        QCOMPARE(started[0].parameters, QString("\\useinifile \\cmdfile=get.txt;put.txt;"));
        QVERIFY(SyncRequested);
        form.hide();
        // The automatic synchronisation belongs to the first show only; a second show starts
        // nothing.
        form.show();
        QCOMPARE(started.size(), 1);
        SyncRequested = false;
        SetStartHandler(nullptr);
    }

    void documentButtonsFillColumnsAndStopAtTheFirstThatDoesNotFit()
    {
        TTempProgramDir dir;
        QStringList opened;
        SetOpenHandler([&](const QString& u) {
            opened << u;
            return true;
        });
        // WebLinkList is a global list. It is filled directly with 40 links, more than the page
        // holds, so the stop at the first button that does not fit is reached.
        WebLinkList().clear();
        for (int i = 0; i < 40; ++i) WebLinkList().append(TWebLink{QString("Dok %1").arg(i), QString("https://example.com/%1").arg(i)});
        TFormDoc form;
        form.show();
        const QSize page = form.PageSize();
        // Each button takes 44 pixels downwards (41 high plus a gap of 3) from a top of 20, and
        // each column takes 305 pixels (300 wide plus 5) from a left of 8. For example, a page
        // height of 400 gives (400 - 20) / 44 = 8 buttons per column after integer division.
        const int perColumn = (page.height() - 20) / 44;
        const int columns = (page.width() - 8) / 305;
        QCOMPARE(form.DocButtons.size(), perColumn * columns);
        QCOMPARE(form.DocButtons[0]->geometry(), QRect(8, 20, 300, 41));
        QCOMPARE(form.DocButtons[1]->geometry().topLeft(), QPoint(8, 64));
        // A column is filled top to bottom before the next one starts, so button number perColumn
        // opens the second column at x 8 + 305 = 313.
        QCOMPARE(form.DocButtons[perColumn]->geometry().topLeft(), QPoint(313, 20));
        QTest::mouseClick(form.DocButtons[1], Qt::LeftButton);
        QCOMPARE(opened, QStringList({"https://example.com/1"}));
        // An index with no link opens nothing.
        form.OpenLink(99);
        QCOMPARE(opened.size(), 1);
        form.close();
        // Closing the form discards its buttons.
        QVERIFY(form.DocButtons.isEmpty());
        SetOpenHandler(nullptr);
        WebLinkList().clear();
    }

    void cikklistaOpensTheProductListInBrowseMode()
    {
        TTempProgramDir dir;
        CreateStartupFolders();
        TdmMain dm;
        TFormMain form;
        form.show();
        // In the empty folder the command shows only the missing-file message. Once termek.zip
        // exists and rxmdTermek holds rows, the list opens.
        TModalAnswer missing([](QWidget* w) { ClickButton(w, "OK"); });
        QTest::mouseClick(form.btnCikklista, Qt::LeftButton);
        QCOMPARE(missing.SeenTitle(), QString("Cikktörzs"));
        QVERIFY(missing.SeenText().contains("Hiányzik a termek.dbf fájl!"));

        dir.Write("Data/termek.zip", "PK");
        dm.rxmdTermek.CreateTable({{"KOD", TFieldType::String, 20}, {"NEV", TFieldType::String, 50}});
        for (const char* kod : {"A1", "B2"}) {
            dm.rxmdTermek.Append();
            dm.rxmdTermek.SetFieldValue("KOD", kod);
            dm.rxmdTermek.Post();
        }
        bool browse = false;
        TModalAnswer list([&](QWidget* w) {
            auto* l = qobject_cast<TFormCikkLista*>(w);
            // Browse mode: the list is not in order mode and its Tovább button is hidden.
            browse = l && !l->OrderMode() && !l->btnTovabb->isVisible();
            w->close();
        });
        QTest::mouseClick(form.btnCikklista, Qt::LeftButton);
        // The title counts the rows, here the two appended above.
        QCOMPARE(list.SeenTitle(), QString("Cikklista [2 tétel]"));
        QVERIFY(browse);
    }

    void failingStartupStepIsLoggedAndTheRestSkipped()
    {
        TTempProgramDir dir;
        TdmMain dm;
        QStringList ran;
        bool splashSeen = false;
        // At least three steps, so the failing step inserted at index 2 has original steps on both
        // sides.
        QVERIFY(dm.StartupSteps.size() >= 3);
        // It also records whether the splash, at its fixed size and with the version label, is on
        // screen while the steps run.
        dm.StartupSteps.insert(2, {"failing", [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* s = qobject_cast<TFormSplash*>(w)) {
                    splashSeen = s->isVisible() && s->size() == QSize(424, 397) && s->lblVer->text() == "ver.1120";
                }
            throw std::runtime_error("a lemez megtelt");
        }});
        dm.StartupSteps.append({"after", [&] { ran << "after"; }});
        // The exception does not reach the test; DataModuleCreate stops running steps, so "after"
        // never runs.
        dm.DataModuleCreate();
        QVERIFY(splashSeen);
        QVERIFY(ran.isEmpty());
        // The start-up folders exist even though a step failed.
        for (const char* f : {"Data", "Data/Tetel", "Data/Tetel/Arhiv", "Data/Pic", "Ftp/Send", "Data/Sync", "ArchivData"})
            QVERIFY(QDir(dir.File(f)).exists());
        const QByteArray log = dir.Read("Data/debug.txt");
        // The exception text is logged with the "Exception:" prefix, and no "start" line is
        // written because start-up did not finish.
        QVERIFY(log.endsWith("] Exception:a lemez megtelt \r\n"));
        QVERIFY(!log.contains("] start "));
        // The splash is closed after a failure as well.
        for (QWidget* w : QApplication::topLevelWidgets()) QVERIFY(!qobject_cast<TFormSplash*>(w));
        // The sync timer runs anyway, with a 2000 ms interval.
        QVERIFY(dm.tmrSync.isActive());
        QCOMPARE(dm.tmrSync.interval(), 2000);
    }

    // A Data folder that is a file and a settings file that is no profile: the user is told what
    // is wrong with which file, not that the order tables are damaged, and start-up goes on.
    void startupTellsWhichFolderOrSettingsFileIsUnusable()
    {
        struct {
            const char* name;
            const char* file;  // written in the program folder
            QByteArray bytes;
            const char* title;
            const char* text;  // part of the message
        } cases[] = {
            {"Data is a file", "Data", "not a folder", "Adatmappa", "a mappa helyén egy fájl van"},
            {"settings file too large", "KeloBoltiRendelo.ini", "[Main]\r\n" + QByteArray(kMaxIniFileSize, ';'),
             "Beállítások", "KeloBoltiRendelo.ini: a fájl túl nagy"},
        };
        for (const auto& c : cases) {
            TTempProgramDir dir;
            dir.Write(c.file, c.bytes);
            TdmMain dm;
            QString title;
            TModalAnswer answer([&](QWidget* w) {
                title = w->windowTitle();
                ClickButton(w, "OK");
            }, 30000);
            dm.DataModuleCreate();
            QVERIFY2(answer.WasAnswered(), c.name);
            QCOMPARE(title, QString::fromUtf8(c.title));
            QVERIFY2(answer.SeenText().contains(QString::fromUtf8(c.text)), qPrintable(answer.SeenText()));
            // The unusable file is left exactly as it was written.
            QCOMPARE(dir.Read(c.file), c.bytes);
        }
    }

    // A program folder copied from Windows (DATA/), a megfej.dbf whose last record was cut short
    // by a power cut, and one damaged beyond use: the orders and the master data are there, and
    // the user is told about a damaged table instead of meeting an empty program.
    void startupFindsTheDataAndGoesOnPastADamagedOrderTable()
    {
        // The fixture is read whole; if it cannot be read, the empty result fails the next check
        // instead of testing an empty table.
        const QByteArray cutShort = [] {
            QFile f(FixturePath("store-megfej-last-record-cut-short.dbf"));
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        QVERIFY(!cutShort.isEmpty());
        struct {
            const char* name;
            const char* data;       // the data folder's spelling on disk
            QByteArray megfej;      // empty: a fresh table with two rows
            int orders;             // rows in rxmdMegfej afterwards
            bool damagedMessage;
        } cases[] = {
            {"DATA copied from Windows", "DATA", {}, 2, false},
            {"last record cut short", "Data", cutShort, 2, false},
            {"megfej.dbf damaged beyond use", "data", QByteArray(300, 'x'), 0, true},
        };
        for (const auto& c : cases) {
            TTempProgramDir dir;
            // Every file below goes into the case's own spelling of the data folder.
            const QString data = QString::fromLatin1(c.data) + "/";
            dir.Write(data + "termek.inf", "[File]\r\nFileName=termek.zip\r\nSize=1\r\nDateTime=46000,5\r\n");
            if (c.megfej.isEmpty()) {
                QVERIFY(CreateDBFTable(dir.File(data + "megfej.dbf"), MegfejFields(), 1250));
                TDbf t;
                QVERIFY(t.Open(dir.File(data + "megfej.dbf"), 1250));
                for (const char* n : {"BOLT01-24-00001", "BOLT01-24-00002"}) {
                    t.Append();
                    SetFieldValue(&t, "BIZSORSZAM", n);
                    t.Post();
                }
            } else {
                dir.Write(data + "megfej.dbf", c.megfej);
            }
            // The orders come with their documents: a new order without one is named at start-up.
            for (const char* n : {"BOLT01-24-00001", "BOLT01-24-00002"})
                dir.Write(data + "Tetel/" + n + ".mgr", "[<MEGRENDELES_VEGE>]");
            {
                // termek.dbf holds two products from one manufacturer, G1, which is why GyartoList
                // ends with a single entry.
                TListDBFField l;
                AddDBFField(l, "KOD", TFieldType::String, false, 0, 10);
                AddDBFField(l, "UGYKOD", TFieldType::String, false, 0, 10);
                AddDBFField(l, "UGYNEV", TFieldType::String, false, 0, 20);
                TDbfWriter w;
                QVERIFY(w.Begin(dir.File(data + "termek.dbf"), l, 1250));
                w.Append({"T1", "G1", QStringLiteral("Gyártó")});
                w.Append({"T2", "G1", QStringLiteral("Gyártó")});
                QVERIFY(w.Commit());
            }
            TdmMain dm;
            bool splashHidesIt = false;
            TModalAnswer answer([&](QWidget* w) {
                for (QWidget* top : QApplication::topLevelWidgets())
                    if (qobject_cast<TFormSplash*>(top) && top->isVisible()) splashHidesIt = true;
                ClickButton(w, "OK");
            }, 30000);  // start-up may take a while on a busy machine
            dm.DataModuleCreate();
            QCOMPARE(answer.WasAnswered(), c.damagedMessage);
            QVERIFY(!splashHidesIt);
            if (c.damagedMessage) {
                QVERIFY2(answer.SeenText().contains(dir.File(data + "megfej.dbf")), qPrintable(answer.SeenText()));
                QVERIFY(answer.SeenText().contains(QStringLiteral("sérült")));
            }
            // Matching with the name filter ignores case, so a single entry proves no second data
            // folder was made beside the one copied in.
            QCOMPARE(QDir(dir.Path()).entryList({"data"}, QDir::Dirs), QStringList({QString::fromLatin1(c.data)}));
            QCOMPARE(dm.rxmdMegfej.RecordCount(), c.orders);
            QCOMPARE(dm.rxmdTermek.RecordCount(), 2);
            QCOMPARE(GyartoList.size(), 1);
            // The log is decoded from code page 1250 before it is searched.
            const QString log = DecodeCodePage(dir.Read(data + "debug.txt"), 1250);
            QVERIFY2(log.contains("] start "), qPrintable(log));
            QVERIFY2(!log.contains("Exception:"), qPrintable(log));
            TFormMain form;
            // A main window made after start-up reads the product date from termek.inf in the data
            // folder, whatever its spelling.
            form.UpdateStatusBar();
            QCOMPARE(form.StatusPanel0->text(), QString("Cikktörzs: 2025.12.09. 12:00"));
        }
        // Start-up fills the global GyartoList, so it is cleared to keep it out of other tests.
        GyartoList.clear();
    }

    // The main window comes up before the products, the archive pass, the layouts and the links.
    // Until they are in, the sync tick waits, and a command that reads them waits for them: one
    // given before the loads began runs them first, one that comes in while they run (through a
    // wait window) runs after them, and the automatic synchronisation waits for the first paint
    // to bring them. A step that fails there is logged and skips the rest, and the commands go on
    // with what there is, as at a start before.
    void mainWindowComesUpBeforeTheDataAndCommandsWaitForIt()
    {
        // AutoSyncAfterPaint and ProductsFail switch AutoDataSync on; the two click cases press
        // Sync themselves, at different moments.
        enum TWhen { AutoSyncAfterPaint, ClickBeforePaint, ClickDuringLoad, ProductsFail };
        const struct {
            const char* name;
            TWhen when;
        } cases[] = {{"automatic sync after the first paint", AutoSyncAfterPaint},
                     {"Sync pressed before the first paint", ClickBeforePaint},
                     {"Sync pressed while the products load", ClickDuringLoad},
                     {"the products fail", ProductsFail}};
        for (const auto& c : cases) {
            TTempProgramDir dir;
            CreateStartupFolders();
            TMainIni ini;
            ini.AutoDataSync = c.when == AutoSyncAfterPaint || c.when == ProductsFail;
            QVERIFY(WriteMainIni(ini));
            {
                TListDBFField l;
                AddDBFField(l, "KOD", TFieldType::String, false, 0, 10);
                AddDBFField(l, "UGYKOD", TFieldType::String, false, 0, 10);
                AddDBFField(l, "UGYNEV", TFieldType::String, false, 0, 20);
                TDbfWriter w;
                QVERIFY(w.Begin(dir.File("Data/termek.dbf"), l, 1250));
                w.Append({"T1", "G1", QStringLiteral("Gyártó")});
                w.Append({"T2", "G2", QStringLiteral("Ábécé")});
                QVERIFY(w.Commit());
            }
            // An old sent order for the archive pass, and a product download for the sync tick.
            QVERIFY(CreateOrderHeaderTables());
            {
                TDbf megfej;
                QVERIFY(OpenDBF(megfej, MegfejFileName(), 1250));
                megfej.Append();
                SetFieldValue(&megfej, "BIZSORSZAM", "BOLT01-24-00001");
                // A header sent 100 days ago is old enough for the archive pass to move it, so
                // rxmdMegfej goes from 1 row to 0 and the archive gets 1.
                SetFieldValue(&megfej, "KELT", QDate::currentDate().addDays(-100));
                SetFieldValue(&megfej, "STATE", 1);
                megfej.Post();
            }
            dir.Write("Data/Tetel/BOLT01-24-00001.mgr", "dokumentum");
            // The marker stands for a product download; the sync tick removes it only once the
            // data are in.
            const QString marker = dir.File("Data/termek.zip.ftp");
            SyncRequested = false;
            GyartoList.clear();

            TdmMain dm;
            // What the synchronisation command saw when it started the transfer tool.
            QVector<int> productsSeen, archivedSeen;
            // Records what the data module held when the synchronisation started the transfer
            // tool, which shows whether the loads ran before it.
            SetStartHandler([&](const TStartRequest&) {
                productsSeen << dm.rxmdTermek.RecordCount();
                archivedSeen << dm.rxmdMegfej_Arhiv.RecordCount();
                return true;
            });
            TFormMain form;
            // In this case the products step is replaced by one that throws.
            if (c.when == ProductsFail)
                for (auto& step : dm.StartupSteps)
                    if (step.name == "products") step.run = [] { throw std::runtime_error("a termek.dbf olvashatatlan"); };
            if (c.when == ClickDuringLoad)
                for (int i = 0; i < dm.StartupSteps.size(); ++i)
                    if (dm.StartupSteps[i].name == "products") {
                        // Inserted just before the products step, this presses Sync the way a
                        // click let through by a wait window would. No transfer has started at
                        // that moment, so the click must wait for the loads.
                        dm.StartupSteps.insert(i, {"a click let in by a wait window", [&] {
                            QTest::mouseClick(form.btnSync, Qt::LeftButton);
                            QVERIFY(productsSeen.isEmpty());
                        }, true});
                        break;
                    }
            dm.SetMainForm(&form);
            dm.DataModuleCreate(true);
            // Nothing deferred runs before the form is shown, as the checks that follow confirm.
            dm.RunStepsAfterFirstPaint(&form, 30000);
            // Before the window: the order headers, not yet archived; no product, no "start".
            QVERIFY2(!dm.DataReady(), c.name);
            QCOMPARE(dm.rxmdMegfej.RecordCount(), 1);
            QCOMPARE(dm.rxmdTermek.RecordCount(), 0);
            QVERIFY(GyartoList.isEmpty());
            QVERIFY(!dir.Read("Data/debug.txt").contains("] start "));
            // The marker is written, and a tick before the data are in must leave it alone.
            dir.Write("Data/termek.zip.ftp", "");
            dm.tmrSyncTimer();
            QVERIFY(QFile::exists(marker));  // the tick waits for the products

            if (c.when == ClickBeforePaint) {
                // A click before the first paint runs the pending loads at once and only then the
                // synchronisation.
                QTest::mouseClick(form.btnSync, Qt::LeftButton);
                QVERIFY(dm.DataReady());  // the click brought the data in first
            }
            form.show();
            // Showing the form starts the deferred loads; the QTRY check keeps the event loop
            // running for up to 30 s while it waits.
            QTRY_VERIFY_WITH_TIMEOUT(dm.DataReady(), 30000);
            QTRY_COMPARE_WITH_TIMEOUT(productsSeen.size(), 1, 30000);  // the synchronisation ran once
            const QString log = DecodeCodePage(dir.Read("Data/debug.txt"), 1250);
            if (c.when == ProductsFail) {
                // With the products failing, the sync saw no product and no archived order,
                // because the failure also skipped the archive pass after it.
                QCOMPARE(productsSeen[0], 0);
                QCOMPARE(archivedSeen[0], 0);  // the archive pass was skipped
                QVERIFY2(log.contains("] Exception:a termek.dbf olvashatatlan "), qPrintable(log));
                QVERIFY2(!log.contains("] start "), qPrintable(log));
            } else {
                // Otherwise the sync saw both products and the archived header, the two
                // manufacturers G1 and G2 are listed, and the archive pass has emptied the open
                // order table.
                QCOMPARE(productsSeen[0], 2);
                QCOMPARE(archivedSeen[0], 1);
                QCOMPARE(GyartoList.size(), 2);
                QCOMPARE(dm.rxmdMegfej.RecordCount(), 0);
                QVERIFY2(log.endsWith("] start \r\n"), qPrintable(log));
                QVERIFY2(!log.contains("Exception:"), qPrintable(log));
            }
            // With the data in, the tick now handles the marker and deletes it.
            dm.tmrSyncTimer();
            QVERIFY(!QFile::exists(marker));
            form.hide();
            SyncRequested = false;
            SetStartHandler(nullptr);
            GyartoList.clear();
        }
    }

private:
    // Created in initTestCase and owned by the test object.
    TdmMessage* message = nullptr;
};

QTEST_MAIN(ShellWindowsTest)
#include "ShellWindowsTest.moc"
