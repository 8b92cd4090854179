// Order documents and the save path: the document form read back by an independent reader,
// grouping by source company, one order per company, and what a failing document leaves behind.
#include "MgrRead.h"
#include "OrderTestFolder.h"
#include "Paths.h"
#include "TestSupport.h"
#include "UtilDBF.h"
#include "UtilDataSet.h"
#include "UtilMegrend.h"
#include "dMainData.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <gtest/gtest.h>

namespace {

// Tests building, saving and recovering order documents (.mgr files) with GoogleTest.
// BuildOrderDocument fills a TFDBFile, and its saved bytes are compared with a fixture and read
// back by ReadMgrWithPython, which returns tables, fields, records and trailer as JSON.
// GroupItemsByCompany splits items by source company. WriteOrders writes one header row and one
// document per group into a TOrderFolder, and the tests check the header table, the in-memory
// header data rxmdMegfej and the files. The last test leaves the states of saves killed at each
// step and checks what CheckUnfinishedOrders completes, names and removes.
TMegFej ExampleHeader()
{
    TMegFej h;
    h.UGYFELKOD = "V0012";
    h.UGYFELNEV = "Minta Kft.";
    h.IRSZAM = "1111";
    h.VAROS = "Budapest";
    h.UTCA = QStringLiteral("Fő utca 1.");
    h.BOLTKOD = "B1";
    h.UGYNOKKOD = "U07";
    h.KELT = QDateTime(QDate(2024, 3, 15), QTime(0, 0));
    h.IDO = "14:05";
    h.SZALLHAT = QDateTime(QDate(2024, 3, 20), QTime(0, 0));
    h.NETTO = 1200;
    h.BRUTTO = 1524;
    h.SRCKOD = "C01";
    h.SRCNEV = QStringLiteral("Szállító");
    return h;
}

// Quantity is 1 and the unit price equals netto; CEGNEV is empty when the source code is empty.
TRendeltTetel Item(const QString& kod, const QString& ceg, double netto, double brutto = 0)
{
    TRendeltTetel t;
    t.KOD = kod;
    t.NEV = QStringLiteral("Termék ") + kod;
    t.RENDMENNY = 1;
    t.EAR = netto;
    t.BRUTTOEAR = brutto;
    t.NETTO = netto;
    t.BRUTTO = brutto;
    t.CEGKOD = ceg;
    t.CEGNEV = ceg.isEmpty() ? QString() : QStringLiteral("Forrás ") + ceg.toUpper();
    return t;
}

// Returns empty bytes when the file cannot be opened, so callers treat empty as missing.
QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Element 0 of each record entry is the field name; the names come back in record order.
QStringList Keys(const QJsonArray& values)
{
    QStringList k;
    for (const auto& v : values) k << v.toArray()[0].toString();
    return k;
}

// Element 2 of the matching entry is the value; Undefined when the field is absent, so absent and
// empty can be told apart.
QJsonValue ValueOf(const QJsonArray& values, const QString& key)
{
    for (const auto& v : values)
        if (v.toArray()[0].toString() == key) return v.toArray()[2];
    return QJsonValue(QJsonValue::Undefined);
}

// Issue year 2026 puts 26 into the numbers; the source company is cleared because each group gets
// its own.
TMegFej NewHeader()
{
    TMegFej h = ExampleHeader();
    h.KELT = QDateTime(QDate(2026, 3, 15), QTime(0, 0));
    h.SRCKOD.clear();
    h.SRCNEV.clear();
    return h;
}

}  // namespace

TEST(OrderDocument, ExampleFormIsExactAndReadsBackIndependently)
{
    TTempProgramDir dir;
    TRendeltTetel item;
    item.KOD = "123456";
    item.NEV = QStringLiteral("Termék neve");
    item.RENDMENNY = 12;
    item.EAR = 100;
    item.BRUTTOEAR = 127;
    item.NETTO = 1200;
    item.BRUTTO = 1524;
    item.CEGKOD = "C01";
    item.CEGNEV = QStringLiteral("Szállító");
    TFDBFile f;
    // Year 2024, sequence number 7 and document number BOLT01-24-00007.
    BuildOrderDocument(f, TSorszam{2024, 7, "BOLT01-24-00007"}, ExampleHeader(), {item});
    const QByteArray bytes = f.SaveToBytes();
    const QByteArray records = ReadFile(FixturePath("store-fdb-order-records.txt"));
    ASSERT_FALSE(records.isEmpty());
    // Only the tail is compared: records and trailer must match the fixture byte for byte, and the
    // part before them is checked through the reader. On failure the same-length tail is printed.
    EXPECT_TRUE(bytes.endsWith(records)) << bytes.right(records.size()).toStdString();

    dir.Write("doc.mgr", bytes);
    QString error;
    const QJsonObject doc = ReadMgrWithPython(dir.File("doc.mgr"), &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(doc["options"].toObject()["Id"].toString(), "");
    const QJsonArray tables = doc["tables"].toArray();
    ASSERT_EQ(tables.size(), 2);
    EXPECT_EQ(tables[0].toArray(), QJsonArray({"FEJ", "", "", ""}));
    EXPECT_EQ(tables[1].toArray(), QJsonArray({"TETEL", "", "", ""}));
    // STATE is declared here, but the written header record below has no value for it.
    const QStringList fej = {"BIZSORSZAM:String", "EV:Integer",      "SORSZAM:Integer", "UGYFELKOD:String", "UGYFELNEV:String",
                             "IRSZAM:String",     "VAROS:String",    "UTCA:String",     "BOLTKOD:String",   "UGYNOKKOD:String",
                             "MEGJ1:String",      "MEGJ2:String",    "KELT:DateTime",   "IDO:String",       "SZALLHAT:DateTime",
                             "NETTO:Float",       "BRUTTO:Float",    "STATE:Integer",   "SRCKOD:String",    "SRCNEV:String"};
    const QStringList tetel = {"KOD:String", "NEV:String",   "RENDMENNY:Float", "EAR:Float",     "BRUTTOEAR:Float",
                               "NETTO:Float", "BRUTTO:Float", "CEGKOD:String",   "CEGNEV:String"};
    QStringList declared;
    // Each field entry holds table, name, type, memo, size and SQL name.
    for (const auto& fld : doc["fields"].toArray()) {
        const QJsonArray a = fld.toArray();
        declared << a[0].toString() + "." + a[1].toString() + ":" + a[2].toString();
        EXPECT_EQ(a[3].toString(), "");   // Memo
        EXPECT_EQ(a[4].toString(), "0");  // Size
        EXPECT_EQ(a[5].toString(), "");   // SqlFieldName
    }
    QStringList expected;
    for (const QString& s : fej) expected << "FEJ." + s;
    for (const QString& s : tetel) expected << "TETEL." + s;
    EXPECT_EQ(declared, expected);

    const QJsonArray recs = doc["records"].toArray();
    ASSERT_EQ(recs.size(), 2);
    EXPECT_EQ(recs[0].toArray()[0].toString(), "FEJ");
    const QJsonArray head = recs[0].toArray()[1].toArray();
    // STATE is missing: a field with no value writes no line.
    EXPECT_EQ(Keys(head), QStringList({"BIZSORSZAM", "EV", "SORSZAM", "UGYFELKOD", "UGYFELNEV", "IRSZAM", "VAROS", "UTCA",
                                       "BOLTKOD", "UGYNOKKOD", "MEGJ1", "MEGJ2", "KELT", "IDO", "SZALLHAT", "NETTO", "BRUTTO",
                                       "SRCKOD", "SRCNEV"}));
    EXPECT_EQ(ValueOf(head, "UTCA").toString(), QStringLiteral("Fő utca 1."));
    EXPECT_EQ(ValueOf(head, "SORSZAM").toInt(), 7);
    // KELT is written as year.month.day hours:minutes.
    EXPECT_EQ(ValueOf(head, "KELT").toString(), "2024.03.15 00:00");
    EXPECT_EQ(doc["trailer"].toString(), "[<MEGRENDELES_VEGE>]");
}

TEST(OrderDocument, NoDeadlineWritesNoDeadlineLine)
{
    TMegFej h = ExampleHeader();
    // Both a null date and 30 December 1899 count as no deadline.
    for (const QDateTime& none : {QDateTime(), QDateTime(QDate(1899, 12, 30), QTime(0, 0))}) {
        h.SZALLHAT = none;
        TFDBFile f;
        BuildOrderDocument(f, TSorszam{2024, 7, "BOLT01-24-00007"}, h, {});
        const QByteArray bytes = f.SaveToBytes();
        EXPECT_EQ(bytes.indexOf("\r\nSZALLHAT="), -1);
        EXPECT_NE(bytes.indexOf("Name=SZALLHAT\r\n"), -1);  // still declared
        // With no items the document ends on the header's last line and the trailer; SRCNEV's
        // eight characters are one byte each, with the count in brackets.
        EXPECT_TRUE(bytes.endsWith("SRCNEV(8)=Sz\xE1ll\xEDt\xF3\r\n[<MEGRENDELES_VEGE>]"));
    }
}

// Item i gets netto i + 1 and brutto twice that, and a group's netto is the sum over its items.
TEST(OrderItems, GroupedBySourceInOrderOfFirstAppearance)
{
    struct Case {
        const char* name;
        QStringList sources;       // CEGKOD of each item, in order
        QStringList groups;        // expected: code:count:netto
    } cases[] = {
        {"one source", {"C01", "C01"}, {"C01:2:3"}},
        {"letter case ignored, first spelling kept", {"c01", "C02", "C01"}, {"c01:2:4", "C02:1:2"}},
        {"empty code is a source of its own", {"", "C01", ""}, {":2:4", "C01:1:2"}},
        {"no items", {}, {}},
    };
    // Example: sources c01, C02, C01 put items 0 and 2 in one group, netto 1 + 3 = 4, while item 1
    // alone has 2.
    for (const Case& c : cases) {
        TListRendeltTetel items;
        for (int i = 0; i < c.sources.size(); ++i) items << Item(QString::number(i), c.sources[i], i + 1, 2 * (i + 1));
        TListCegTermek groups;
        GroupItemsByCompany(groups, items);
        QStringList got;
        for (const TCegTermek& g : groups) {
            // Written as code:count:netto; an empty code gives a leading colon.
            got << QStringLiteral("%1:%2:%3").arg(g.CEGKOD).arg(g.Count).arg(g.Netto);
            // Each item's brutto is twice its netto, so each group's sum must be too.
            EXPECT_EQ(g.Brutto, 2 * g.Netto) << c.name;
            EXPECT_EQ(g.Items.size(), g.Count) << c.name;
        }
        EXPECT_EQ(got, c.groups) << c.name;
    }
}

// A 16-character code comes back whole, a 60-character name comes back at the column's 50, and a
// missing EAR column gives 0.
TEST(OrderItems, CollectKeepsLongCodesWholeAndFindIgnoresCase)
{
    TRxMemoryData items;
    items.CreateTable({{"KOD", TFieldType::String, 50}, {"NEV", TFieldType::String, 50}, {"RENDMENNY", TFieldType::Float},
                       {"CEGKOD", TFieldType::String, 20}});
    const QString longCode = "ABCDEFGHIJKLMNOP";  // wider than the ten characters of old documents
    for (const QString& k : {longCode, QString("x1")}) {
        items.Append();
        items.SetFieldValue("KOD", k);
        items.SetFieldValue("NEV", QString(60, 'N'));
        items.SetFieldValue("RENDMENNY", 3);
        items.Post();
    }
    // The dataset is positioned on the first row before collecting and must still be on record 0
    // afterwards.
    items.First();
    TListRendeltTetel list;
    CollectOrderedItems(list, items);
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].KOD, longCode);
    EXPECT_EQ(list[0].NEV.size(), 50);
    EXPECT_EQ(list[0].RENDMENNY, 3);
    EXPECT_EQ(list[1].EAR, 0);  // missing column
    EXPECT_EQ(items.RecNo(), 0);
    // The lookup ignores case: X1 finds x1 at index 1.
    EXPECT_EQ(FindOrderedItem(list, "X1"), 1);
    EXPECT_EQ(FindOrderedItem(list, "ABCDEFGHIJ"), -1);  // a cut code names nothing
}

TEST(WriteOrders, TwoSourcesGiveTwoOrdersWithConsecutiveNumbers)
{
    TOrderFolder o;
    TListCegTermek groups;
    GroupItemsByCompany(groups, {Item("A1", "C01", 100, 127), Item("B1", "C02", 50, 63.5), Item("A2", "C01", 10, 12.7)});
    TListOrderWriteResult results;
    // Returns how many orders were written; results has one entry per group, in group order C01
    // then C02.
    ASSERT_EQ(WriteOrders(TOrderSaveMode::New, {}, NewHeader(), groups, o.store, &results), 2);
    ASSERT_EQ(results.size(), 2);
    EXPECT_EQ(results[1].Sorszam.SORSZAM, results[0].Sorszam.SORSZAM + 1);
    // The number is built from store BOLT01, year 2026 and the sequence number.
    EXPECT_EQ(results[0].Sorszam.BIZSORSZAM, MakeBizSorszam("BOLT01", 2026, results[0].Sorszam.SORSZAM));

    ASSERT_EQ(o.MegfejRows().size(), 2);
    EXPECT_EQ(o.md.rxmdMegfej.RecordCount(), 2);
    const struct {
        QString src;
        int items;
        double netto;
    } want[] = {{"C01", 2, 110}, {"C02", 1, 50}};
    for (int i = 0; i < 2; ++i) {
        const QString number = results[i].Sorszam.BIZSORSZAM;
        EXPECT_EQ(o.MegfejRow(number)["SRCKOD"].toString(), want[i].src);
        EXPECT_DOUBLE_EQ(o.MegfejRow(number)["NETTO"].toDouble(), want[i].netto);
        QString error;
        const QJsonObject doc = ReadMgrWithPython(OrderDocumentPath(number), &error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        const QJsonArray recs = doc["records"].toArray();
        // One header record plus one record per item.
        ASSERT_EQ(recs.size(), 1 + want[i].items);
        const QJsonArray head = recs[0].toArray()[1].toArray();
        EXPECT_EQ(ValueOf(head, "BIZSORSZAM").toString(), number);
        EXPECT_EQ(ValueOf(head, "SRCKOD").toString(), want[i].src);
        EXPECT_DOUBLE_EQ(ValueOf(head, "NETTO").toDouble(), want[i].netto);
        EXPECT_TRUE(QFileInfo(OrderDocumentPath(number)).permission(QFileDevice::ReadOther));  // other programs read it
        // Locate also makes the found row current, and GetFieldString reads it.
        EXPECT_TRUE(o.md.rxmdMegfej.Locate("BIZSORSZAM", number));
        EXPECT_EQ(GetFieldString(&o.md.rxmdMegfej, "SRCKOD"), want[i].src);
    }
}

TEST(WriteOrders, ADocumentThatCannotBeWrittenTakesItsHeaderRowBack)
{
    TOrderFolder o;
    // The second order's document cannot be written.
    const QString blocked = o.BlockSecondDocument();
    TListCegTermek groups;
    GroupItemsByCompany(groups, {Item("A1", "C01", 100, 127), Item("B1", "C02", 50, 63.5)});
    TListOrderWriteResult results;
    // Only the first order counts as written; the second's header row is removed from both the
    // table and the in-memory data.
    EXPECT_EQ(WriteOrders(TOrderSaveMode::New, {}, NewHeader(), groups, o.store, &results), 1);
    ASSERT_EQ(results.size(), 2);
    EXPECT_EQ(results[0].Status, TOrderWriteStatus::Written);
    EXPECT_EQ(results[1].Status, TOrderWriteStatus::DocumentFailed);
    EXPECT_TRUE(results[1].HeaderUndone);
    EXPECT_TRUE(QFileInfo(blocked).isDir());
    EXPECT_FALSE(QFile::exists(OrderDocumentPath(results[1].Sorszam.BIZSORSZAM)));
    EXPECT_EQ(o.MegfejColumn("BIZSORSZAM"), QStringList({results[0].Sorszam.BIZSORSZAM}));
    EXPECT_EQ(o.md.rxmdMegfej.RecordCount(), 1);
    EXPECT_EQ(QDir(GetTetelDir()).entryList(QDir::Files | QDir::Hidden).size(), 1);  // no temporary left
}

TEST(WriteOrders, ModifyKeepsTheNumberReplacesTheDocumentAndWithdrawsTheWaitingCopy)
{
    TOrderFolder o;
    TListCegTermek first;
    GroupItemsByCompany(first, {Item("A1", "C01", 100, 127)});
    TListOrderWriteResult r1;
    ASSERT_EQ(WriteOrders(TOrderSaveMode::New, {}, NewHeader(), first, o.store, &r1), 1);
    const QString number = r1[0].Sorszam.BIZSORSZAM;
    // A copy placed where outgoing documents wait, so Modify can be seen to withdraw it.
    QFile::copy(OrderDocumentPath(number), OutgoingOrderDocumentPath(number));

    TListCegTermek changed;
    GroupItemsByCompany(changed, {Item("A1", "C01", 30, 38.1), Item("A3", "C01", 20, 25.4)});
    TMegFej h = NewHeader();
    h.UGYFELKOD = "V0099";
    TListOrderWriteResult r2;
    ASSERT_EQ(WriteOrders(TOrderSaveMode::Modify, number, h, changed, o.store, &r2), 1);
    EXPECT_EQ(r2[0].Sorszam.BIZSORSZAM, number);
    EXPECT_FALSE(QFile::exists(OutgoingOrderDocumentPath(number)));
    QString error;
    const QJsonObject doc = ReadMgrWithPython(OrderDocumentPath(number), &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    // The header plus the two new items; the first save's single item is gone.
    EXPECT_EQ(doc["records"].toArray().size(), 3);
    ASSERT_EQ(o.MegfejRows().size(), 1);
    // 30 + 20 = 50 replaces the first save's 100 in the same row.
    EXPECT_DOUBLE_EQ(o.MegfejRow(number)["NETTO"].toDouble(), 50);
    EXPECT_EQ(o.md.rxmdMegfej.RecordCount(), 1);
    EXPECT_EQ(GetFieldString(&o.md.rxmdMegfej, "UGYFELKOD"), "V0099");
    EXPECT_DOUBLE_EQ(GetFieldFloat(&o.md.rxmdMegfej, "NETTO"), 50);
}

TEST(WriteOrders, AModifiedOrderWhoseDocumentFailsKeepsItsEarlierHeader)
{
    TOrderFolder o;
    TListCegTermek first;
    GroupItemsByCompany(first, {Item("A1", "C01", 100, 127)});
    TListOrderWriteResult r1;
    ASSERT_EQ(WriteOrders(TOrderSaveMode::New, {}, NewHeader(), first, o.store, &r1), 1);
    const QString number = r1[0].Sorszam.BIZSORSZAM;
    // The document's name is taken by a folder: the file cannot be replaced.
    const QString path = OrderDocumentPath(number);
    ASSERT_TRUE(QFile::remove(path));
    // mkpath on the document's own path makes a folder with that name.
    ASSERT_TRUE(QDir().mkpath(path));

    TMegFej h = NewHeader();
    h.UGYFELKOD = "V0099";
    TListCegTermek changed;
    GroupItemsByCompany(changed, {Item("A1", "C01", 30, 38.1)});
    TListOrderWriteResult r2;
    EXPECT_EQ(WriteOrders(TOrderSaveMode::Modify, number, h, changed, o.store, &r2), 0);
    ASSERT_EQ(r2.size(), 1);
    EXPECT_EQ(r2[0].Status, TOrderWriteStatus::DocumentFailed);
    EXPECT_TRUE(r2[0].HeaderUndone);
    // The header row is put back to the first save's customer V0012 and netto 100.
    EXPECT_EQ(o.MegfejRow(number)["UGYFELKOD"].toString(), "V0012");
    EXPECT_DOUBLE_EQ(o.MegfejRow(number)["NETTO"].toDouble(), 100);
    EXPECT_DOUBLE_EQ(GetFieldFloat(&o.md.rxmdMegfej, "NETTO"), 100);
}

TEST(WriteOrders, ModifyOfAMissingOrderWritesNothing)
{
    TOrderFolder o;
    TListCegTermek groups;
    GroupItemsByCompany(groups, {Item("A1", "C01", 100, 127)});
    TListOrderWriteResult results;
    // No header row has this number, so Modify reports NoNumber and creates neither file nor row.
    EXPECT_EQ(WriteOrders(TOrderSaveMode::Modify, "BOLT01-26-99999", NewHeader(), groups, o.store, &results), 0);
    EXPECT_EQ(results[0].Status, TOrderWriteStatus::NoNumber);
    EXPECT_FALSE(QFile::exists(OrderDocumentPath("BOLT01-26-99999")));
    EXPECT_TRUE(o.MegfejRows().isEmpty());
}

TEST(WriteOrders, ModifyWritesOneGroupUnderItsNumber)
{
    TOrderFolder o;
    TListCegTermek first;
    GroupItemsByCompany(first, {Item("A1", "C01", 100, 127)});
    TListOrderWriteResult r1;
    ASSERT_EQ(WriteOrders(TOrderSaveMode::New, {}, NewHeader(), first, o.store, &r1), 1);
    const QString number = r1[0].Sorszam.BIZSORSZAM;
    TListCegTermek two;
    GroupItemsByCompany(two, {Item("A1", "C01", 30, 38.1), Item("B1", "C02", 20, 25.4)});
    TListOrderWriteResult r2;
    // Modify carries one number, so only the first group, C01, is written under it; the second
    // group gets NoNumber and no row.
    EXPECT_EQ(WriteOrders(TOrderSaveMode::Modify, number, NewHeader(), two, o.store, &r2), 1);
    ASSERT_EQ(r2.size(), 2);
    EXPECT_EQ(r2[1].Status, TOrderWriteStatus::NoNumber);
    EXPECT_EQ(o.MegfejRow(number)["SRCKOD"].toString(), "C01");
    EXPECT_DOUBLE_EQ(o.MegfejRow(number)["NETTO"].toDouble(), 30);
    EXPECT_EQ(o.MegfejRows().size(), 1);
}

// The states a killed save leaves behind, each with what the next start makes of it.
TEST(UnfinishedOrders, TheNextStartFinishesWholeSideFilesAndNamesOrdersWithoutDocument)
{
    TOrderFolder o;
    TListCegTermek groups;
    // Repeated calls append groups, so the save writes seven orders, C1 to C7.
    for (const char* src : {"C1", "C2", "C3", "C4", "C5", "C6", "C7"}) GroupItemsByCompany(groups, {Item("A", src, 10, 12.7)});
    TListOrderWriteResult results;
    ASSERT_EQ(WriteOrders(TOrderSaveMode::New, {}, NewHeader(), groups, o.store, &results), 7);
    QStringList n;
    for (const TOrderWriteResult& r : results) n << r.Sorszam.BIZSORSZAM;
    const QDateTime now = QDateTime::currentDateTime().addSecs(600);  // every file is older than the minimum age
    const auto doc = [](const QString& number) { return OrderDocumentPath(number); };
    // Both documents are read whole before they are altered, to compare with after the check.
    const QByteArray whole0 = ReadFile(doc(n[0])), whole2 = ReadFile(doc(n[2]));
    // setFileTime needs an open file, hence the ReadWrite open.
    const auto touch = [](const QString& path, const QDateTime& t) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(t, QFileDevice::FileModificationTime));
    };
    // Stamps with the current time, which is 600 s before now.
    const auto write = [&touch](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        touch(path, QDateTime::currentDateTime());
    };
    // 0: killed after the side file was whole, before the rename.
    ASSERT_TRUE(QFile::rename(doc(n[0]), doc(n[0]) + ".uj"));
    // 1: killed after the header row, before the document.
    ASSERT_TRUE(QFile::remove(doc(n[1])));
    // 2: a whole side file of an earlier attempt beside the document: the document stays.
    write(doc(n[2]) + ".uj", "older [<MEGRENDELES_VEGE>]");
    // 3: killed while the side file was being written.
    ASSERT_TRUE(QFile::remove(doc(n[3])));
    // A cut temporary, the first 40 bytes of a real document, under a random suffix.
    write(doc(n[3]) + ".uj.Ab3xYz", whole0.left(40));
    // 4: another program is saving right now: its side file is left alone and the order not named.
    ASSERT_TRUE(QFile::rename(doc(n[4]), doc(n[4]) + ".uj"));
    // Stamped with now itself, so at the check its age is zero, below the minimum age.
    touch(doc(n[4]) + ".uj", now);
    // 5: sent, its document removed by hand: not an interrupted save.
    ASSERT_TRUE(QFile::remove(doc(n[5])));
    {
        TDbf t;
        ASSERT_TRUE(OpenDBF(t, MegfejFileName(), 1250));
        ASSERT_TRUE(t.Locate("BIZSORSZAM", n[5]));
        t.Edit();
        SetFieldValue(&t, "STATE", 1);
        t.Post();
    }
    // 6: its document waits in Ftp/Send only.
    ASSERT_TRUE(QFile::rename(doc(n[6]), OutgoingOrderDocumentPath(n[6])));
    // Not ours: left alone.
    write(GetTetelDir() + "jegyzet.mgr.txt", "x");
    // A folder with a side-file name is not a file, so it is left alone.
    QDir().mkpath(GetTetelDir() + "BOLT01-26-99999.mgr.uj");

    // Ages are counted back from now.
    const TUnfinishedOrders found = CheckUnfinishedOrders(now);
    EXPECT_EQ(found.Completed, QStringList({n[0]}));
    // Order 5, sent, and order 6, waiting only in the outgoing folder, are not named.
    EXPECT_EQ(found.WithoutDocument, QStringList({n[1], n[3]}));
    // The two leftovers are order 2's older side file and order 3's partial temporary.
    EXPECT_EQ(found.LeftoversRemoved, 2);
    EXPECT_EQ(ReadFile(doc(n[0])), whole0);
    EXPECT_EQ(ReadFile(doc(n[2])), whole2);
    EXPECT_TRUE(QFile::exists(doc(n[4]) + ".uj"));
    EXPECT_FALSE(QFile::exists(doc(n[4])));
    QStringList left = QDir(GetTetelDir()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    left.sort();
    QStringList want = {n[0] + ".mgr", n[2] + ".mgr", n[4] + ".mgr.uj", "Arhiv", "BOLT01-26-99999.mgr.uj", "jegyzet.mgr.txt"};
    want.sort();
    EXPECT_EQ(left, want);
    // The text names each completed order and each order without a document, but not order 4,
    // which was left alone.
    const QString text = UnfinishedOrdersText(found);
    for (const QString& number : {n[0], n[1], n[3]}) EXPECT_TRUE(text.contains(number)) << text.toStdString();
    EXPECT_FALSE(text.contains(n[4]));

    // Once the side file is old too, the next start finishes that order as well; nothing else changes.
    const TUnfinishedOrders later = CheckUnfinishedOrders(now.addSecs(kSideFileMinAgeSecs + 600));
    EXPECT_EQ(later.Completed, QStringList({n[4]}));
    EXPECT_EQ(later.WithoutDocument, QStringList({n[1], n[3]}));
    // A result with nothing in it gives empty text.
    EXPECT_TRUE(UnfinishedOrdersText(TUnfinishedOrders{}).isEmpty());
}
