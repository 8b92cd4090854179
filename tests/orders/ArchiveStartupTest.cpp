// The archive pass as a start of the program runs it: after the order headers are loaded, with
// the in-memory header tables reloaded when orders moved.
#include "Paths.h"
#include "TestSupport.h"
#include "UtilDBF.h"
#include "UtilMegfej.h"
#include "UtilMegrend.h"
#include "dMain.h"

#include <QFileInfo>
#include <QtTest>

// Builds the header table with three orders, only one of which is both sent and old enough.
// Creating the data module must then have moved it on disk and shown it in the archive list.
class TArchiveStartupTest : public QObject {
    Q_OBJECT
private slots:
    void startMovesOldSentOrdersAndShowsThemInTheArchiveList()
    {
        TTempProgramDir dir;
        CreateStartupFolders();
        QVERIFY(CreateOrderHeaderTables());
        const QDate today = QDate::currentDate();
        {
            TDbf megfej;
            QVERIFY(OpenDBF(megfej, MegfejFileName(), 1250));
            const struct {
                const char* number;
                int daysAgo;
                int state;
            } rows[] = {{"BOLT01-24-00001", 100, 1}, {"BOLT01-24-00002", 100, 0}, {"BOLT01-24-00003", 10, 1}};
            for (const auto& r : rows) {
                megfej.Append();
                megfej.SetFieldValue("BIZSORSZAM", QString::fromLatin1(r.number));
                megfej.SetFieldValue("KELT", today.addDays(-r.daysAgo));
                megfej.SetFieldValue("STATE", r.state);
                megfej.Post();
            }
        }
        // Only 00001 has a document. It must arrive in the archive folder with the same bytes.
        dir.Write("Data/Tetel/BOLT01-24-00001.mgr", "dokumentum");

        TdmMain dm;
        dm.DataModuleCreate();

        // The two that remain are 00002 and 00003.
        QCOMPARE(dm.rxmdMegfej.RecordCount(), 2);
        QCOMPARE(dm.rxmdMegfej_Arhiv.RecordCount(), 1);
        QCOMPARE(dm.rxmdMegfej_Arhiv.FieldValue("BIZSORSZAM").toString().trimmed(), QString("BOLT01-24-00001"));
        QCOMPARE(dir.Read("Data/Tetel/Arhiv/BOLT01-24-00001.mgr"), QByteArray("dokumentum"));
        QVERIFY(!QFileInfo::exists(OrderDocumentPath("BOLT01-24-00001")));
        // The steps after it still ran.
        QVERIFY(dir.Read("Data/debug.txt").contains("] start "));
    }
};

QTEST_MAIN(TArchiveStartupTest)
#include "ArchiveStartupTest.moc"
