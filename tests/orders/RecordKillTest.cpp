// The product list's "Rögzít (F2)" killed half-way: a real window records an order, the save is
// slowed between its steps and the process is killed with SIGKILL once the header row is stored.
// The tables stay readable, the items stay in the working copy, and the next start of the
// program names the order whose document was never written.
#include "MainIni.h"
#include "Paths.h"
#include "TestSupport.h"
#include "UtilDBF.h"
#include "UtilMegfej.h"
#include "UtilMegrend.h"
#include "dMain.h"

#include <QFileInfo>
#include <QProcess>
#include <QtTest>

namespace {
QStringList StoredNumbers()
{
    QStringList l;
    TDbf t;
    if (!OpenDBF(t, MegfejFileName(), 1250)) return l;
    for (t.First(); !t.Eof(); t.Next()) l << t.FieldValue("BIZSORSZAM").toString().trimmed();
    return l;
}
}  // namespace

class TRecordKillTest : public QObject {
    Q_OBJECT
    static QString Worker() { return QCoreApplication::applicationDirPath() + "/cikklista_worker"; }

private slots:
    void killedAfterTheHeaderRow()
    {
        TTempProgramDir dir;
        CreateStartupFolders();
        QVERIFY(CreateOrderHeaderTables());
        QVERIFY(CreateSerialNumberTable());
        TMainIni ini;
        ini.RendeloID = "BOLT01";
        ini.UseUgyfelKod = false;
        ini.CheckKeszlet = 0;
        ini.PicWidth = 0;
        QVERIFY(WriteMainIni(ini));

        QProcess worker;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("KB_TEST_SAVE_PAUSE_MS", "1000");  // each step of the save waits a second
        worker.setProcessEnvironment(env);
        worker.start(Worker(), {dir.Path(), "record", "B2", "7"});
        QVERIFY2(worker.waitForStarted(10000), "the worker did not start");
        QVERIFY2(worker.waitForReadyRead(30000), "the worker did not start recording within 30 s");
        QCOMPARE(worker.readLine().trimmed(), QByteArray("RECORDING"));
        // The header row is there: the save now waits before the document.
        QVERIFY2(QTest::qWaitFor([] { return !StoredNumbers().isEmpty(); }, 30000), "no header row within 30 s");
        worker.kill();
        QVERIFY(worker.waitForFinished(10000));
        QCOMPARE(worker.exitStatus(), QProcess::CrashExit);
        QVERIFY(!worker.readAll().contains("RECORDED"));

        const QStringList numbers = StoredNumbers();
        QCOMPARE(numbers.size(), 1);
        const QString number = numbers.first();
        QVERIFY(!QFileInfo::exists(OrderDocumentPath(number)));
        QCOMPARE(NextSerialNumber("BOLT01" + QString::number(QDate::currentDate().year()), false), 2);
        // The items were not lost with the window: the working copy still holds them.
        QProcess show;
        show.start(Worker(), {dir.Path(), "show"});
        QVERIFY2(show.waitForFinished(30000), "the worker did not show the list within 30 s");
        QCOMPARE(QString::fromUtf8(show.readAllStandardOutput()).trimmed(), QStringLiteral("B2=7"));

        // The next start of the program names the order, and the log keeps it.
        TRecordingMessages messages;
        {
            TdmMain dm;
            dm.DataModuleCreate();
            QCOMPARE(dm.rxmdMegfej.RecordCount(), 1);
        }
        QCOMPARE(messages.shown.size(), 1);
        QCOMPARE(messages.shown[0].title, QStringLiteral("Megszakadt rögzítés"));
        QVERIFY2(messages.shown[0].text.contains(number), qPrintable(messages.shown[0].text));
        QVERIFY(dir.Read("Data/debug.txt").contains(number.toLatin1()));
    }
};

QTEST_MAIN(TRecordKillTest)
#include "RecordKillTest.moc"
