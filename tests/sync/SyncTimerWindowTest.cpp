// The data module's sync timer at its real interval, ticking while a modal window is open.
#include "Paths.h"
#include "StoreSupport.h"
#include "TestSupport.h"
#include "dMain.h"

#include <QDialog>
#include <QFile>
#include <QTest>
#include <QTimer>

class SyncTimerWindowTest : public QObject {
    Q_OBJECT
private slots:
    void theTimerAppliesResultsWhileAModalWindowIsOpen()
    {
        TTempProgramDir dir;
        TRecordingMessages messages;
        CreateStartupFolders();
        TdmMain dm;
        QVERIFY(dm.CreateOrderTables());
        QVERIFY(MakeDbfTable(dir.File("Data/termek.dbf"), {{"KOD", TFieldType::String, 10, 0}, {"NEV", TFieldType::String, 20, 0}},
                             {{"T1", "alma"}, {"T2", "korte"}}, 1250));
        dir.Write("Data/termek.zip.ftp", "");
        dir.Write("Data/Sync/BOLT01-26-00001.syn", "");
        int synced = 0;
        connect(&dm, &TdmMain::OrderHeadersSynced, this, [&] { ++synced; });
        // The interval is checked at its real 2000 ms, so the timer gets many chances to fire
        // before the 30-second limit below.
        QCOMPARE(dm.tmrSync.interval(), 2000);
        dm.tmrSync.start();

        QDialog modal;
        QTimer poll;
        // The poll's context object is the dialog, so this check runs inside the nested event loop
        // of modal.exec(), alongside the sync timer. Accepting once both marker files have been
        // consumed ends exec() with Accepted.
        connect(&poll, &QTimer::timeout, &modal, [&] {
            if (!QFile::exists(dir.File("Data/termek.zip.ftp")) && !QFile::exists(dir.File("Data/Sync/BOLT01-26-00001.syn")))
                modal.accept();
        });
        poll.start(50);
        QTimer::singleShot(30000, &modal, &QDialog::reject);  // the limit: the results never came
        // If the files never disappear, the single-shot reject ends exec() with Rejected, and this
        // comparison fails instead of the test hanging.
        QCOMPARE(modal.exec(), int(QDialog::Accepted));
        QCOMPARE(dm.rxmdTermek.RecordCount(), 2);
        // Exactly one emission is expected, even though the timer may keep ticking after the work
        // is done.
        QCOMPARE(synced, 1);
        QVERIFY(!dm.SyncBusy);
    }
};

QTEST_MAIN(SyncTimerWindowTest)
#include "SyncTimerWindowTest.moc"
