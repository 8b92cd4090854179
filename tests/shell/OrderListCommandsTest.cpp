// The main window's "Megrendelés" and "Archív megrendelések" open the order list in its two
// modes over the data module's header tables; a status file applied meanwhile recounts it.
#include "ModalAnswer.h"
#include "Paths.h"
#include "TestSupport.h"
#include "UtilMegfej.h"
#include "dMain.h"
#include "frmMain.h"
#include "frmMegrendList.h"

#include <QFile>
#include <QPushButton>
#include <QTest>

class OrderListCommandsTest : public QObject {
    Q_OBJECT
private slots:
    void bothCommandsOpenTheListInTheirMode()
    {
        TTempProgramDir dir;
        TRecordingMessages messages;
        CreateStartupFolders();
        TdmMain dm;
        QVERIFY(dm.CreateOrderTables());
        for (const QString& file : {MegfejFileName(), ArhivMegfejFileName()}) {
            TDbf t;
            QVERIFY(OpenDBF(t, file, 1250));
            t.Append();
            t.SetFieldValue("BIZSORSZAM", file == MegfejFileName() ? "BOLT01-26-00001" : "BOLT01-25-00007");
            t.Post();
        }
        dm.LoadOrderHeaders();
        TFormMain form;
        form.show();

        struct {
            QPushButton* button;
            bool archive;
            QString number;
        } cases[] = {{form.btnMegrendeles, false, "BOLT01-26-00001"}, {form.btnArhivMegrendelesek, true, "BOLT01-25-00007"}};
        for (const auto& c : cases) {
            QVERIFY(c.button->isEnabled());
            bool archive = !c.archive;
            QString shown, recounted;
            TModalAnswer answer([&](QWidget* w) {
                auto* list = qobject_cast<TFormMegrendList*>(w);
                if (!list) return;
                archive = list->Archive();
                shown = list->CurrentNumber() + " " + list->windowTitle();
                // The sync timer applies a status file that brought a row: the open list recounts.
                TDataSet* headers = list->MasterDataSet();
                headers->Append();
                headers->SetFieldValue("BIZSORSZAM", "BOLT01-26-00099");
                headers->Post();
                emit dm.OrderHeadersSynced();
                recounted = list->windowTitle();
                list->reject();
            });
            QTest::mouseClick(c.button, Qt::LeftButton);
            QVERIFY(answer.WasAnswered());
            QCOMPARE(archive, c.archive);
            QCOMPARE(shown, c.number + " Megrendelés lista [1 tétel]");
            QCOMPARE(recounted, QStringLiteral("Megrendelés lista [2 tétel]"));
        }
        // Left unfiltered for the rest of the program.
        QVERIFY(!dm.rxmdMegfej.Filtered());
        QVERIFY(!dm.rxmdMegfej_Arhiv.Filtered());

        // Without the archive table: the message, and no list.
        QVERIFY(QFile::remove(ArhivMegfejFileName()));
        QTest::mouseClick(form.btnArhivMegrendelesek, Qt::LeftButton);
        QCOMPARE(messages.shown.last().title, QStringLiteral("Archív megrendelések"));
        QCOMPARE(messages.shown.last().text, QStringLiteral("Nincs archív megrendelés!"));
    }
};

QTEST_MAIN(OrderListCommandsTest)
#include "OrderListCommandsTest.moc"
