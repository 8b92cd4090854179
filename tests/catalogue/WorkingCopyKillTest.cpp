// The working copy of a new order survives a killed program: a process holding the product list
// with an unfinished order is killed with SIGKILL, and the next start shows the order again.
#include "MainIni.h"
#include "Paths.h"
#include "TestSupport.h"

#include <QProcess>
#include <QtTest>

class TWorkingCopyKillTest : public QObject {
    Q_OBJECT
    static QString Worker() { return QCoreApplication::applicationDirPath() + "/cikklista_worker"; }

private slots:
    void survivesSigkill()
    {
        TTempProgramDir dir;
        CreateStartupFolders();
        TMainIni ini;
        ini.CheckKeszlet = 0;
        ini.PicWidth = 0;
        QVERIFY(WriteMainIni(ini));

        for (const auto& [code, qty] : {std::pair{"B2", "7"}, std::pair{"C3", "12"}}) {
            QProcess holder;
            holder.start(Worker(), {dir.Path(), "enter", code, qty});
            QVERIFY2(holder.waitForStarted(10000), "the worker did not start");
            QVERIFY2(holder.waitForReadyRead(30000), "the worker did not enter the quantity within 30 s");
            QCOMPARE(holder.readAll().trimmed(), QByteArray("READY"));
            QVERIFY(holder.state() == QProcess::Running);  // still holding the order
            holder.kill();  // SIGKILL: no chance to save anything more
            QVERIFY(holder.waitForFinished(10000));
            QCOMPARE(holder.exitStatus(), QProcess::CrashExit);
        }
        QVERIFY(QFile::exists(GetDataDir() + "temptetel.fdb"));

        QProcess next;
        next.start(Worker(), {dir.Path(), "show"});
        QVERIFY2(next.waitForFinished(30000), "the worker did not show the list within 30 s");
        QCOMPARE(next.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(next.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts),
                 QStringList({"B2=7", "C3=12"}));
    }
};

QTEST_MAIN(TWorkingCopyKillTest)
#include "WorkingCopyKillTest.moc"
