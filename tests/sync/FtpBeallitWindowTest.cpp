// The FTP settings dialog as a user meets it, offscreen: typing, OK, Esc, reopening.
#include "MainIni.h"
#include "ModalAnswer.h"
#include "TestSupport.h"
#include "UtilFtpSettings.h"
#include "frmFtpBeallit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

namespace {
// Types a text into a control one character at a time (accented letters included).
void Type(QWidget* w, const QString& text)
{
    // Focus goes to the control first so it handles the keys as a focused control would. Each
    // character is sent as one key click with Qt::Key_unknown and the character as its text, so
    // letters with no key code of their own, such as accented ones, still arrive as typed text.
    w->setFocus();
    for (QChar ch : text) QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

// Selecting all and pressing Delete empties the field first, so the typed text replaces what the
// dialog loaded instead of being added to it.
void TypeOver(QLineEdit* e, const QString& text)
{
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    Type(e, text);
}

// Clears the spin box the same way as TypeOver, then types the digits with keyClicks, which is
// enough because they are plain digits. Typing "2121" into the emptied box leaves the value 2121.
void TypePort(QSpinBox* e, const QString& digits)
{
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    QTest::keyClicks(e, digits);
}
}

// Each slot opens its own TTempProgramDir at its start, so the files one slot writes are never
// seen by the next.
class FtpBeallitWindowTest : public QObject {
    Q_OBJECT
private slots:
    // Fills every field on both pages, accepts with OK, checks each file written, then opens a
    // second dialog to see the same values loaded back from those files.
    void savesWhatWasTypedAndShowsItAgain()
    {
        // The folder lives for the whole slot, so the files written by the first dialog are still
        // there for the reopened one.
        TTempProgramDir dir;
        {
            // The inner block ends the first dialog's life before the files are read and before a
            // second dialog is built over the same folder.
            TFormFtpBeallit form;
            form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            QCOMPARE(form.windowTitle(), QStringLiteral("FTP beállítás"));
            QCOMPARE(form.pcMain->tabText(0), QStringLiteral("KeloFTP kapcsolódási adatok"));
            QCOMPARE(form.pcMain->tabText(1), QStringLiteral("Egyéb letöltések"));
            // With no settings files present, the port starts at 21 and the password field shows
            // no plain text.
            QCOMPARE(form.edtPort->value(), 21);
            QCOMPARE(form.edtPassword->echoMode(), QLineEdit::Password);
            TypeOver(form.edtServer, "ftp.nagyker.hu");
            TypeOver(form.edtUser, "bolt");
            TypeOver(form.edtPassword, QStringLiteral("jelszó"));
            TypePort(form.edtPort, "2121");
            // Each checkbox is clicked once; the reopened dialog expects every one of them to be
            // checked.
            form.cbPassive->click();
            TypeOver(form.edtDirTermek, QStringLiteral("/árak/TERMEK.zip"));
            TypeOver(form.edtDirUgyfel, "/pub/vevo.zip");
            TypeOver(form.edtDirMegrend, "/rendeles/");
            // The second page is brought forward before its fields are typed into, as a user would
            // have to do.
            form.pcMain->setCurrentWidget(form.tsLetoltes);
            TypeOver(form.edtFTPSync_Server, "sync.nagyker.hu");
            TypeOver(form.edtFTPSync_User, "kliens");
            TypeOver(form.edtFTPSync_Password, QStringLiteral("kulcsó"));
            TypePort(form.edtFTPSync_Port, "990");
            form.cbFTPSync_Passive->click();
            TypeOver(form.edtFTPSync_IniFilePath, "/konfig/");
            TypeOver(form.edtFTPSync_IniFileName, "KeloFtpSync.ini");
            form.cbFTPSync_Aktiv->click();
            // A real mouse click on OK must both accept the dialog and hide it.
            QTest::mouseClick(form.btnOK, Qt::LeftButton);
            QCOMPARE(form.result(), int(QDialog::Accepted));
            QVERIFY(!form.isVisible());
        }
        // get.txt holds one GETZIPFILE line per archive field with the fixed " ; ..Data\\" target,
        // put.txt one PUTMEGREND line with the order folder as its second field, and
        // KeloFtpSync.txt a GET line joining the sync path and file name. Every line ends in CRLF.
        QCOMPARE(dir.Read("get.txt"), QByteArray("GETZIPFILE /\xE1rak/TERMEK.zip ; ..Data\\\r\nGETZIPFILE /pub/vevo.zip ; ..Data\\\r\n"));
        QCOMPARE(dir.Read("put.txt"), QByteArray("PUTMEGREND ..\\Ftp\\Send\\*.mgr ; /rendeles/ ; ..Data\\megfej.dbf ; ..Data\\Sync\r\n"));
        QCOMPARE(dir.Read("KeloFtpSync.txt"), QByteArray("GET /konfig/KeloFtpSync.ini;..\\KeloFtpSync.ini\r\n"));
        // Each page's connection goes to its own ini file. The trailing {} is an empty encryption
        // setting, since neither page chose one here.
        const TFtpAccount tool = ReadFtpIni(dir.File("KeloFtp.ini"));
        QCOMPARE(tool, (TFtpAccount{"ftp.nagyker.hu", "bolt", QStringLiteral("jelszó"), 2121, true, {}}));
        QCOMPARE(ReadFtpIni(dir.File("KeloFtpSyncIni.ini")),
                 (TFtpAccount{"sync.nagyker.hu", "kliens", QStringLiteral("kulcsó"), 990, true, {}}));
        // The "active" checkbox of the second page ends up in the main settings as Active.
        TMainIni ini;
        ReadMainIni(ini);
        QVERIFY(ini.Active);

        // Reopened: the first page again, every field as saved.
        TFormFtpBeallit again;
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        // The reopened dialog starts on the first page, although the first dialog was closed while
        // its second page was showing.
        QCOMPARE(again.pcMain->currentWidget(), again.tsAlapadat);
        QCOMPARE(again.edtServer->text(), QStringLiteral("ftp.nagyker.hu"));
        QCOMPARE(again.edtPassword->text(), QStringLiteral("jelszó"));
        QCOMPARE(again.edtPort->value(), 2121);
        QVERIFY(again.cbPassive->isChecked());
        QCOMPARE(again.edtDirTermek->text(), QStringLiteral("/árak/TERMEK.zip"));
        QCOMPARE(again.edtDirUgyfel->text(), QStringLiteral("/pub/vevo.zip"));
        QCOMPARE(again.edtDirMegrend->text(), QStringLiteral("/rendeles/"));
        QCOMPARE(again.edtFTPSync_Server->text(), QStringLiteral("sync.nagyker.hu"));
        QCOMPARE(again.edtFTPSync_Password->text(), QStringLiteral("kulcsó"));
        QCOMPARE(again.edtFTPSync_Port->value(), 990);
        QVERIFY(again.cbFTPSync_Passive->isChecked());
        QVERIFY(again.cbFTPSync_Aktiv->isChecked());
        QCOMPARE(again.edtFTPSync_IniFilePath->text(), QStringLiteral("/konfig/"));
        QCOMPARE(again.edtFTPSync_IniFileName->text(), QStringLiteral("KeloFtpSync.ini"));
        // Rejecting closes the dialog without a second save.
        again.reject();
    }

    // "Titkosítás:" on each page, written to the key TLS; what the dialog does not show stays.
    void encryptionChoiceOnEachPage()
    {
        TTempProgramDir dir;
        // The CAFile key has no field in the dialog. The check after OK shows that saving keeps
        // it.
        dir.Write("KeloFtp.ini", "[FTP]\r\nServer=ftp.nagyker.hu\r\nCAFile=nagyker-ca.pem\r\n");
        {
            TFormFtpBeallit form;
            form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            // Both pages offer the same three choices, and with no TLS key present each shows the
            // first one. The label is found through its buddy link, so the test checks the label
            // that is tied to the combo for keyboard use.
            for (QComboBox* combo : {form.cbTitkositas, form.cbFTPSync_Titkositas}) {
                QCOMPARE(combo->count(), 3);
                QCOMPARE(combo->itemText(0), QStringLiteral("Nincs"));
                QCOMPARE(combo->itemText(1), QStringLiteral("FTPS (explicit)"));
                QCOMPARE(combo->itemText(2), QStringLiteral("FTPS (implicit)"));
                QCOMPARE(combo->currentIndex(), 0);
                QLabel* label = nullptr;
                for (QLabel* l : combo->parentWidget()->findChildren<QLabel*>())
                    if (l->buddy() == combo) label = l;
                QVERIFY(label);
                QCOMPARE(label->text(), QStringLiteral("Titkosítás:"));
            }
            form.cbTitkositas->setFocus();
            // One Down key moves the first page's choice from index 0 to 1. The two Down keys
            // below move the second page's choice to 2.
            QTest::keyClick(form.cbTitkositas, Qt::Key_Down);
            form.pcMain->setCurrentWidget(form.tsLetoltes);
            form.cbFTPSync_Titkositas->setFocus();
            QTest::keyClick(form.cbFTPSync_Titkositas, Qt::Key_Down);
            QTest::keyClick(form.cbFTPSync_Titkositas, Qt::Key_Down);
            QTest::mouseClick(form.btnOK, Qt::LeftButton);
            QCOMPARE(form.result(), int(QDialog::Accepted));
        }
        // Mode 1 comes from the first combo, while CAFile keeps the value that was already in the
        // file.
        QCOMPARE(ReadFtpIni(dir.File("KeloFtp.ini")).Tls, (TFtpTls{1, "nagyker-ca.pem", ""}));
        // The second page's choice is written both to the sync connection's file and to the main
        // settings' TLS key.
        QCOMPARE(ReadFtpIni(dir.File("KeloFtpSyncIni.ini")).Tls.Mode, 2);
        TMainIni ini;
        ReadMainIni(ini);
        QCOMPARE(ini.TLS, 2);

        // A value the list does not hold shows no choice and is saved as it was.
        dir.Write("KeloFtp.ini", "[FTP]\r\nServer=ftp.nagyker.hu\r\nTLS=7\r\n");
        TFormFtpBeallit again;
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        QCOMPARE(again.cbTitkositas->currentIndex(), -1);
        QCOMPARE(again.cbFTPSync_Titkositas->currentIndex(), 2);
        QTest::mouseClick(again.btnOK, Qt::LeftButton);
        QCOMPARE(ReadFtpIni(dir.File("KeloFtp.ini")).Tls.Mode, 7);
    }

    // For four controls spread over both pages, Esc closes the dialog as a cancel even after
    // something was typed, and no file is written.
    void escOnAnyControlClosesWithoutWriting()
    {
        TTempProgramDir dir;
        // The names are looked up with findChild by object name, so they must match the dialog's
        // widget object names exactly.
        for (const char* control : {"edtServer", "edtDirMegrend", "edtFTPSync_Port", "cbFTPSync_Aktiv"}) {
            // TModalAnswer's callback receives the dialog that ShowFtpSettings shows modally. It
            // types into the server field so there is an unsaved change, then presses Esc on the
            // chosen control.
            TModalAnswer answer([&](QWidget* w) {
                auto* form = qobject_cast<TFormFtpBeallit*>(w);
                QVERIFY(form);
                TypeOver(form->edtServer, "valami");
                QWidget* c = form->findChild<QWidget*>(control);
                QVERIFY(c);
                // The control's parent widget is used as the page to show, which works only while
                // each control sits directly on its tab page.
                form->pcMain->setCurrentWidget(c->parentWidget());
                c->setFocus();
                QTest::keyClick(c, Qt::Key_Escape);
            });
            // ShowFtpSettings returns false when the dialog is cancelled. WasAnswered proves the
            // callback really ran, rather than the dialog never opening.
            QVERIFY(!ShowFtpSettings());
            QVERIFY(answer.WasAnswered());
        }
        // After all four cancels the folder holds no files at all.
        QCOMPARE(QDir(dir.Path()).entryList(QDir::Files), QStringList());
    }

    void aFileThatCannotBeWrittenIsReportedAndTheDialogStays()
    {
        TTempProgramDir dir;
        TRecordingMessages messages;
        // Creating a folder at that path makes writing the file impossible.
        QVERIFY(QDir().mkpath(dir.File("put.txt")));  // a folder where the command file belongs
        TFormFtpBeallit form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        TypeOver(form.edtDirMegrend, "/rendeles/");
        // A failed save must keep the dialog open and report exactly one message, whose text
        // begins with the expected sentence.
        QTest::mouseClick(form.btnOK, Qt::LeftButton);
        QVERIFY(form.isVisible());
        QCOMPARE(messages.shown.size(), 1);
        QCOMPARE(messages.shown[0].title, QStringLiteral("FTP beállítás"));
        QVERIFY(messages.shown[0].text.startsWith(QStringLiteral("A beállítások nem menthetők!")));
        // After the report the user can still leave with the Cancel button.
        QTest::mouseClick(form.btnMegsem, Qt::LeftButton);
        QVERIFY(!form.isVisible());
    }
};

QTEST_MAIN(FtpBeallitWindowTest)
#include "FtpBeallitWindowTest.moc"
