/*
 * Tests the main data module and the helpers around it. These cover creating and upgrading the
 * order header, archive and serial-number dBase tables, numbering and storing order headers,
 * refreshing customers, products and dictionaries, and small dataset helpers. Each TStoreFixture
 * test runs in a temporary program folder with a recorder of shown messages, so file paths and
 * messages can be checked. New serials come from sorszam.dbf, raised above the serials already
 * found in megfej.dbf, in arhivmegfej.dbf and in document file names. The last test reads the
 * written tables with Python's dbfread.
 */
#include "GTestQt.h"
#include "Paths.h"
#include "TestSupport.h"
#include "UtilDataSet.h"
#include "UtilMegfej.h"
#include "dMainData.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

namespace {
// One column for MakeTable: size is the field length and dec the number of decimals, both passed
// to AddDBFField.
struct TCol {
    const char* name;
    TFieldType type;
    int size;
    int dec;
};

// Creates a dBase table with the given columns in code page cp, then appends each row, setting
// values by column position. A failed create or open ends this helper with a fatal failure, but
// the calling test itself carries on.
void MakeTable(const QString& file, const QVector<TCol>& cols, const QVector<QVariantList>& rows, int cp = 1250)
{
    TListDBFField l;
    for (const TCol& c : cols) AddDBFField(l, c.name, c.type, false, c.dec, c.size);
    ASSERT_TRUE(CreateDBFTable(file, l, cp));
    TDbf t;
    ASSERT_TRUE(t.Open(file, cp));
    for (const QVariantList& r : rows) {
        t.Append();
        // A row may list fewer values than there are columns, and the remaining columns are left
        // unset.
        for (int i = 0; i < r.size(); ++i) t.SetValue(i, r[i]);
        t.Post();
    }
}

// Builds a filled order header dated kelt. The year of kelt decides the year part of the order
// number, as the 2025 header in the tests shows.
TMegFej Header(const QDate& kelt)
{
    TMegFej h;
    h.UGYFELKOD = "V0012";
    h.UGYFELNEV = QStringLiteral("Minta Kft.");
    h.UTCA = QStringLiteral("Fő utca 1.");
    h.KELT = kelt.startOfDay();
    h.IDO = "14:05";
    h.SZALLHAT = QDate(2024, 3, 20).startOfDay();
    h.NETTO = 1200;
    h.BRUTTO = 1524;
    h.SRCKOD = "C01";
    h.SRCNEV = QStringLiteral("Szállító");
    return h;
}

// Each test gets its own temporary program folder and message recorder, both released when the
// test ends. SetUp creates the startup folders inside that folder.
struct TStoreFixture : ::testing::Test {
    TTempProgramDir dir;
    TRecordingMessages messages;
    void SetUp() override { CreateStartupFolders(); }
    // Lists the order numbers stored in megfej.dbf, or none when the table cannot be opened. This
    // lets a test check that a refused save added no row.
    QStringList MegfejNumbers()
    {
        TDbf t;
        QStringList out;
        if (!t.Open(MegfejFileName(), 1250)) return out;
        for (t.First(); !t.Eof(); t.Next()) out << GetFieldString(&t, "BIZSORSZAM");
        return out;
    }
};
}

// Checks the exact dBase layout of the three order tables, and checks that an older header table
// is widened in place.
TEST_F(TStoreFixture, OrderTableLayoutsExactly)
{
    TMainData dm;
    ASSERT_TRUE(dm.CreateOrderTables());
    const QString expectMegfej =
        "BIZSORSZAM C20.0,EV N4.0,SORSZAM N10.0,UGYFELKOD C20.0,UGYFELNEV C50.0,IRSZAM C10.0,VAROS C50.0,UTCA C50.0,"
        "BOLTKOD C20.0,UGYNOKKOD C20.0,MEGJ1 C128.0,MEGJ2 C128.0,KELT D8.0,IDO C5.0,SZALLHAT D8.0,NETTO N18.2,"
        "BRUTTO N18.2,STATE N4.0,SRCKOD C20.0,SRCNEV C50.0,ELKULDVE D8.0,JELOL L1.0";
    for (const QString& file : {QString("megfej.dbf"), QString("arhivmegfej.dbf"), QString("sorszam.dbf")}) {
        TDbf t;
        // The table is opened with code page 0, yet CodePage() then reports 1250, the value
        // recorded in the file.
        ASSERT_TRUE(t.Open(dir.File("Data/" + file), 0)) << file.toStdString();
        EXPECT_EQ(t.CodePage(), 1250);
        QStringList layout;
        // Each field prints as name, type letter, length and decimals, for example NETTO N18.2.
        for (const TDbfFieldInfo& f : t.DbfFields())
            layout << QStringLiteral("%1 %2%3.%4").arg(f.Name).arg(QChar::fromLatin1(f.Type)).arg(f.Length).arg(f.Decimals);
        EXPECT_EQ(layout.join(","), file == "sorszam.dbf" ? QString("ID C50.0,SORSZAM N10.0") : expectMegfej) << file.toStdString();
    }
    // An older table with fewer columns is brought up to date, keeping its rows.
    QFile::remove(dir.File("Data/megfej.dbf"));
    // The replacement table has only two columns and one row, in the shape of an older file.
    MakeTable(dir.File("Data/megfej.dbf"), {{"BIZSORSZAM", TFieldType::String, 20, 0}, {"KELT", TFieldType::Date, 0, 0}},
              {{"BOLT01-24-00001", QDate(2024, 1, 2)}});
    // Creating the header tables again over this file adds the missing columns and keeps the row,
    // as the counts and the KELT value below show.
    ASSERT_TRUE(CreateOrderHeaderTables());
    dm.LoadOrderHeaders();
    // The count of 22 is the full column count of the current layout.
    EXPECT_EQ(dm.rxmdMegfej.FieldCount(), 22);
    EXPECT_EQ(dm.rxmdMegfej.RecordCount(), 1);
    EXPECT_EQ(dm.rxmdMegfej.FieldValue("KELT").toDate(), QDate(2024, 1, 2));
    EXPECT_EQ(dm.rxmdMegfej_Arhiv.FieldCount(), 22);
    EXPECT_FALSE(dm.dbfTemp.Active());  // nothing holds the tables between operations
}

// Walks through numbering. New and SaveAsNew orders each take the next serial for orderer and
// year, a new year starts at 1, and Modify keeps the existing number.
TEST_F(TStoreFixture, SerialNumbersAndStoredHeaders)
{
    ASSERT_TRUE(CreateOrderHeaderTables());
    ASSERT_TRUE(CreateSerialNumberTable());
    // With false the call only reports the next free serial without moving the counter. It gives 1
    // here, the first store still gets 1, and the call gives 3 after two stores.
    EXPECT_EQ(NextSerialNumber("BOLT012024", false), 1);
    // The counter key joins the orderer and the four-digit year, so BOLT01 and 2024 give
    // BOLT012024.
    const TSorszam a = StoreOrderHeader(TOrderSaveMode::New, "", Header(QDate(2024, 3, 15)), "BOLT01");
    // SaveAsNew takes the next serial, 2, not the serial of the number it is given.
    const TSorszam b = StoreOrderHeader(TOrderSaveMode::SaveAsNew, "BOLT01-24-00001", Header(QDate(2024, 3, 15)), "BOLT01");
    EXPECT_EQ(a.BIZSORSZAM, "BOLT01-24-00001");
    EXPECT_EQ(a.EV, 2024);
    EXPECT_EQ(a.SORSZAM, 1);
    EXPECT_EQ(b.BIZSORSZAM, "BOLT01-24-00002");
    EXPECT_EQ(NextSerialNumber("BOLT012024", false), 3);
    // A header dated 2025 uses key BOLT012025, restarts at serial 1, and puts 25 in the number.
    EXPECT_EQ(StoreOrderHeader(TOrderSaveMode::New, "", Header(QDate(2025, 1, 1)), "BOLT01").BIZSORSZAM, "BOLT01-25-00001");
    {
        TDbf s;
        ASSERT_TRUE(s.Open(SorszamFileName()));
        ASSERT_TRUE(s.Locate("ID", "BOLT012025"));
        // After one 2025 order the stored counter is 2, the next serial to be given out.
        EXPECT_EQ(GetFieldInt(&s, "SORSZAM"), 2);
    }

    // Modify keeps number, year and serial, takes the new date and time, sets STATE 0 and keeps
    // the stored deadline when none is given.
    {
        TDbf t;
        ASSERT_TRUE(t.Open(MegfejFileName()));
        ASSERT_TRUE(t.Locate("BIZSORSZAM", "BOLT01-24-00001"));
        // STATE and ELKULDVE are set by hand so the test can show what Modify resets and what it
        // leaves alone.
        t.Edit();
        SetFieldValue(&t, "STATE", 1);
        SetFieldValue(&t, "ELKULDVE", QDate(2024, 3, 16));
        t.Post();
    }
    TMegFej m = Header(QDate(2024, 4, 1));
    m.IDO = "09:30";
    // An invalid SZALLHAT counts as no deadline, so the stored 2024-03-20 must survive.
    m.SZALLHAT = QDateTime();
    m.UGYFELNEV = QStringLiteral("Új Név ŐŰ");
    // Modify is given a different orderer, MAS, yet the number stays BOLT01-24-00001 with serial
    // 1.
    const TSorszam c = StoreOrderHeader(TOrderSaveMode::Modify, "BOLT01-24-00001", m, "MAS");
    EXPECT_EQ(c.BIZSORSZAM, "BOLT01-24-00001");
    EXPECT_EQ(c.SORSZAM, 1);
    TDbf t;
    ASSERT_TRUE(t.Open(MegfejFileName()));
    ASSERT_TRUE(t.Locate("BIZSORSZAM", "BOLT01-24-00001"));
    EXPECT_EQ(GetFieldInt(&t, "STATE"), 0);
    EXPECT_EQ(GetFieldValue(&t, "ELKULDVE").toDate(), QDate(2024, 3, 16));  // not touched
    EXPECT_EQ(GetFieldValue(&t, "KELT").toDate(), QDate(2024, 4, 1));
    EXPECT_EQ(GetFieldString(&t, "IDO"), "09:30");
    EXPECT_EQ(GetFieldValue(&t, "SZALLHAT").toDate(), QDate(2024, 3, 20));
    EXPECT_EQ(GetFieldString(&t, "UGYFELNEV"), QStringLiteral("Új Név ŐŰ"));
    // ReadOrderHeader fills a header from the current row, and KELT is not among the fields it
    // reads.
    const TMegFej back = ReadOrderHeader(&t);
    EXPECT_EQ(back.UGYFELNEV, QStringLiteral("Új Név ŐŰ"));
    EXPECT_EQ(back.SZALLHAT.date(), QDate(2024, 3, 20));
    EXPECT_EQ(back.BRUTTO, 1524.0);
    EXPECT_TRUE(back.IRSZAM.isEmpty());
    EXPECT_FALSE(back.KELT.isValid());  // not read back
    t.Close();
    // Modifying a number that is not stored gives EV -1 and shows no message.
    EXPECT_EQ(StoreOrderHeader(TOrderSaveMode::Modify, "NINCS-24-00001", m, "BOLT01").EV, -1);
    EXPECT_TRUE(messages.shown.isEmpty());
    // There are three rows: the two 2024 orders and the 2025 one. Modify added none.
    EXPECT_EQ(MegfejNumbers().size(), 3);
}

// A save that cannot get a valid serial must leave megfej.dbf without a new row and the counter
// unmoved.
TEST_F(TStoreFixture, RefusedSavesStoreNothing)
{
    ASSERT_TRUE(CreateOrderHeaderTables());
    // No serial table: refused with a message, never serial 0.
    const TSorszam none = StoreOrderHeader(TOrderSaveMode::New, "", Header(QDate(2024, 3, 15)), "BOLT01");
    EXPECT_EQ(none.SORSZAM, -1);
    EXPECT_TRUE(none.BIZSORSZAM.isEmpty());
    ASSERT_EQ(messages.shown.size(), 1);
    // The message names the missing serial table's file.
    EXPECT_TRUE(messages.shown[0].text.contains("sorszam.dbf"));
    EXPECT_TRUE(MegfejNumbers().isEmpty());

    // An identifier that makes the number longer than 20 characters: refused, no number taken.
    ASSERT_TRUE(CreateSerialNumberTable());
    const QString longId = "BOLT0123456X";  // 12 characters: 12 + 9 = 21
    EXPECT_EQ(StoreOrderHeader(TOrderSaveMode::New, "", Header(QDate(2024, 3, 15)), longId).SORSZAM, -1);
    ASSERT_EQ(messages.shown.size(), 2);
    EXPECT_TRUE(messages.shown[1].text.contains("túl hosszú"));
    // The length check comes before any serial is taken, so the counter for this key still reports
    // 1.
    EXPECT_EQ(NextSerialNumber(longId + "2024", false), 1);
    EXPECT_TRUE(MegfejNumbers().isEmpty());
    // Cutting the identifier to MaxRendeloIDLength makes the number fit, and the save then
    // succeeds with serial 1.
    const QString fits = longId.left(MaxRendeloIDLength);
    EXPECT_EQ(StoreOrderHeader(TOrderSaveMode::New, "", Header(QDate(2024, 3, 15)), fits).BIZSORSZAM, fits + "-24-00001");
    // Serials are padded to five digits, but longer ones are kept whole: 123456 gives -24-123456.
    EXPECT_EQ(MakeBizSorszam("BOLT01", 2024, 123456), "BOLT01-24-123456");

    // Without the header table the save is refused before the counter moves.
    QFile::remove(MegfejFileName());
    EXPECT_EQ(StoreOrderHeader(TOrderSaveMode::New, "", Header(QDate(2024, 3, 15)), "BOLT01").SORSZAM, -1);
    EXPECT_EQ(NextSerialNumber("BOLT012024", false), 1);  // no number taken either
}

namespace {
struct TStoredOrder {
    const char* number;
    int ev;
    int sorszam;
};

// Appends header rows that fill only the number, year and serial fields, which is enough for the
// numbering scan.
void AddOrderRows(const QString& file, const QVector<TStoredOrder>& rows)
{
    TDbf t;
    ASSERT_TRUE(t.Open(file, 1250));
    for (const TStoredOrder& r : rows) {
        t.Append();
        SetFieldValue(&t, "BIZSORSZAM", QString::fromLatin1(r.number));
        SetFieldValue(&t, "EV", r.ev);
        SetFieldValue(&t, "SORSZAM", r.sorszam);
        t.Post();
    }
}
}

// Each case rebuilds the folder and checks that a new serial lands above every serial already in
// use for BOLT01 in 2024. The evidence can be the counter, header or archive rows, or document
// files in any of the scanned folders and in either letter case.
TEST_F(TStoreFixture, NewNumbersStayAboveStoredOrdersAndExistingDocuments)
{
    struct {
        const char* name;
        QVector<TStoredOrder> megfej, arhiv;
        int counter;  // sorszam.dbf's value for BOLT012024; 0 = no row (the table was lost and made anew)
        QStringList documents;
        const char* expected;
    } cases[] = {
        {"sorszam.dbf lost", {{"BOLT01-24-00001", 2024, 1}, {"BOLT01-24-00002", 2024, 2}, {"BOLT01-24-00003", 2024, 3}}, {}, 0, {},
         "BOLT01-24-00004"},
        {"older copy of sorszam.dbf", {{"BOLT01-24-00005", 2024, 5}}, {}, 3, {}, "BOLT01-24-00006"},
        {"archived orders count too", {{"BOLT01-24-00002", 2024, 2}}, {{"BOLT01-24-00009", 2024, 9}}, 0, {}, "BOLT01-24-00010"},
        {"only this orderer and year count",
         {{"BOLT02-24-00009", 2024, 9}, {"BOLT01-23-00009", 2023, 9}, {"BOLT01-24-00008", 2124, 8}, {"BOLT01-24-X0007", 2024, 7},
          {"BOLT01-2-00006", 2024, 6}},
         {}, 0, {}, "BOLT01-24-00001"},
        {"a serial longer than five digits", {{"BOLT01-24-123456", 2024, 123456}}, {}, 0, {}, "BOLT01-24-123457"},
        {"documents without a row are skipped, in any case",
         {},
         {},
         0,
         {"Data/Tetel/BOLT01-24-00001.mgr", "Data/Tetel/Arhiv/BOLT01-24-00002.mgr", "Data/Tetel/bolt01-24-00003.MGR",
          "Ftp/Send/BOLT01-24-00004.mgr"},
         "BOLT01-24-00005"},
        {"a counter ahead of the tables is kept", {{"BOLT01-24-00003", 2024, 3}}, {}, 10, {}, "BOLT01-24-00010"},
    };
    // In the filter case a row counts only when its EV is 2024 and its number has the form
    // BOLT01-24- followed by digits. BOLT02, year 23, EV 2124, X0007 and the short -2- are all
    // passed over, so numbering starts at 1. In the last case the counter's 10 is above the stored
    // 3, so 10 is given out.
    for (const auto& c : cases) {
        TTempProgramDir fresh;
        CreateStartupFolders();
        ASSERT_TRUE(CreateOrderHeaderTables());
        ASSERT_TRUE(CreateSerialNumberTable());
        AddOrderRows(MegfejFileName(), c.megfej);
        AddOrderRows(ArhivMegfejFileName(), c.arhiv);
        if (c.counter > 0) {
            TDbf s;
            ASSERT_TRUE(s.Open(SorszamFileName(), 1250));
            s.Append();
            SetFieldValue(&s, "ID", "BOLT012024");
            SetFieldValue(&s, "SORSZAM", c.counter);
            s.Post();
        }
        // The document files only need to exist. Their content is read back afterwards to show
        // that the scan leaves them unchanged.
        for (const QString& d : c.documents) fresh.Write(d, "[Options]\r\n");
        const TSorszam got = StoreOrderHeader(TOrderSaveMode::New, "", Header(QDate(2024, 3, 15)), "BOLT01");
        EXPECT_EQ(got.BIZSORSZAM, c.expected) << c.name;
        EXPECT_EQ(MakeBizSorszam("BOLT01", 2024, got.SORSZAM), got.BIZSORSZAM) << c.name;
        // After the store the counter points one past the new serial, so a serial found by
        // scanning is written back to sorszam.dbf.
        EXPECT_EQ(NextSerialNumber("BOLT012024", false), got.SORSZAM + 1) << c.name << ": the counter moves past it";
        EXPECT_EQ(MegfejNumbers().count(c.expected), 1) << c.name;
        for (const QString& d : c.documents) EXPECT_EQ(fresh.Read(d), "[Options]\r\n") << c.name;
        // The next one follows on.
        const TSorszam next = StoreOrderHeader(TOrderSaveMode::SaveAsNew, got.BIZSORSZAM, Header(QDate(2024, 3, 15)), "BOLT01");
        EXPECT_EQ(next.SORSZAM, got.SORSZAM + 1) << c.name;
        EXPECT_TRUE(messages.shown.isEmpty()) << c.name;
    }
}

// A counter row with an empty SORSZAM refuses the save. The message names the key and is not the
// message for a table that cannot be opened.
TEST_F(TStoreFixture, CounterRowWithoutANumberIsRefusedWithItsOwnMessage)
{
    ASSERT_TRUE(CreateOrderHeaderTables());
    ASSERT_TRUE(CreateSerialNumberTable());
    {
        TDbf s;
        ASSERT_TRUE(s.Open(SorszamFileName(), 1250));
        s.Append();
        SetFieldValue(&s, "ID", "BOLT012024");
        s.Post();
    }
    // The empty SORSZAM is reported as kSerialRowWithoutNumber rather than as a serial.
    EXPECT_EQ(NextSerialNumber("BOLT012024", true), kSerialRowWithoutNumber);
    const TSorszam none = StoreOrderHeader(TOrderSaveMode::New, "", Header(QDate(2024, 3, 15)), "BOLT01");
    EXPECT_EQ(none.SORSZAM, -1);
    EXPECT_TRUE(MegfejNumbers().isEmpty());
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].text.contains(QStringLiteral("nincs sorszám"))) << messages.shown[0].text.toStdString();
    EXPECT_TRUE(messages.shown[0].text.contains("BOLT012024"));
    EXPECT_FALSE(messages.shown[0].text.contains(QStringLiteral("nem nyitható meg")));
    // Another year's key is unaffected.
    EXPECT_EQ(StoreOrderHeader(TOrderSaveMode::New, "", Header(QDate(2025, 1, 2)), "BOLT01").BIZSORSZAM, "BOLT01-25-00001");
}

// Only customers whose VTP2 is exactly AKT are kept. Lower case, longer values and a leading blank
// are filtered out, which leaves V1 and V5.
TEST_F(TStoreFixture, CustomersOnlyExactlyAkt)
{
    TMainData dm;
    int statusBar = 0;
    dm.OnUpdateStatusBar = [&] { ++statusBar; };
    // With no VEVO.DBF the refresh does nothing: no wait message and no status-bar callback.
    dm.RefreshCustomers();  // no file: nothing at all
    EXPECT_EQ(statusBar, 0);
    EXPECT_TRUE(messages.shown.isEmpty());
    // The table is written in code page 852, and the refresh opens it with that code page, as the
    // accented name read back shows.
    MakeTable(dir.File("Data/VEVO.DBF"),
              {{"VKOD", TFieldType::String, 10, 0}, {"VNEV", TFieldType::String, 40, 0}, {"VTP2", TFieldType::String, 10, 0}},
              {{"V1", QStringLiteral("Őszi Űrhajó Bt."), "AKT"}, {"V2", "kis", "akt"}, {"V3", "hosszabb", "AKTIV"},
               {"V4", "blank", " AKT"}, {"V5", QStringLiteral("Árvíztűrő"), "AKT"}},
              852);
    dm.RefreshCustomers();
    ASSERT_TRUE(dm.dbfVevo.Active());
    EXPECT_EQ(dm.dbfVevo.CodePage(), 852);
    EXPECT_EQ(dm.dbfVevo.RecordCount(), 2);
    dm.dbfVevo.First();
    EXPECT_EQ(GetFieldString(&dm.dbfVevo, "VNEV"), QStringLiteral("Őszi Űrhajó Bt."));
    EXPECT_EQ(statusBar, 1);
    // A wait message is shown before the refresh and hidden after it.
    ASSERT_EQ(messages.shown.size(), 2);
    EXPECT_EQ(messages.shown[0].kind, "Wait");
    EXPECT_EQ(messages.shown[0].title, QStringLiteral("Frissítés"));
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("Ügyféltörzs frissítése folyamatban..."));
    EXPECT_EQ(messages.shown[1].kind, "HideWait");
    // A damaged file keeps the table that was open.
    QFile f(dir.File("Data/VEVO.DBF"));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // Cutting the file to 100 bytes damages it. The refresh still calls the status-bar callback
    // but keeps the two records already loaded.
    f.resize(100);
    f.close();
    dm.RefreshCustomers();
    EXPECT_EQ(dm.dbfVevo.RecordCount(), 2);
    EXPECT_EQ(statusBar, 2);
}

// Covers the product refresh, the manufacturer list built from UGYKOD and UGYNEV, and the barcode
// list.
TEST_F(TStoreFixture, ProductsManufacturersAndBarcodes)
{
    TMainData dm;
    int statusBar = 0;
    dm.OnUpdateStatusBar = [&] { ++statusBar; };
    // GyartoList and VonalkodList are global, so they are emptied first to keep out entries from
    // other tests.
    GyartoList.clear();
    VonalkodList.clear();
    dm.RefreshProducts();
    EXPECT_EQ(statusBar, 0);
    const QVector<TCol> cols = {{"KOD", TFieldType::String, 20, 0}, {"NEV", TFieldType::String, 40, 0},
                                {"RENDMENNY", TFieldType::Integer, 10, 0}, {"UGYKOD", TFieldType::String, 10, 0},
                                {"UGYNEV", TFieldType::String, 50, 0}, {"DBNEAR", TFieldType::Float, 12, 2}};
    // The rows exercise the manufacturer rules. The repeated code G1 takes the later name, and a
    // row with an empty code or an empty name is left out. The list ends up ordered by name in
    // character-code order, which puts Ábel Zrt. after Zeta Rt.
    MakeTable(dir.File("Data/termek.dbf"), cols,
              {{"A1", "alma", QVariant(), "G1", "Zeta Kft.", 10.5}, {"A2", "barack", QVariant(), "G2", QStringLiteral("Ábel Zrt."), 3},
               {"A3", "citrom", QVariant(), "G1", "Zeta Rt.", 1}, {"A4", "dinnye", QVariant(), "G3", "Zeta Rt.", 2},
               {"A5", "eper", QVariant(), "", "Senki", 2}, {"A6", "füge", QVariant(), "G4", "", 2},
               {"A7", "gesztenye", QVariant(), "G5", "Alfa", 2}});
    dm.RefreshProducts();
    EXPECT_EQ(statusBar, 1);
    EXPECT_EQ(dm.rxmdTermek.RecordCount(), 7);
    EXPECT_EQ(dm.rxmdTermek.FieldCount(), 6);
    EXPECT_FALSE(dm.dbfTemp.Active());
    QStringList g;
    for (const TSimpleID& e : GyartoList) g << e.ID + "=" + e.Name;
    EXPECT_EQ(g, QStringList({"G5=Alfa", "G1=Zeta Rt.", "G3=Zeta Rt.", QStringLiteral("G2=Ábel Zrt.")}));
    EXPECT_TRUE(VonalkodList.isEmpty());
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("Termékek frissítése folyamatban..."));

    // A second refresh replaces the table and the barcodes; manufacturers that are gone stay.
    MakeTable(dir.File("Data/termek.dbf"), cols, {{"B1", "bab", 5, "G9", "Kilenc", 1}});
    MakeTable(dir.File("Data/vonalkod.dbf"),
              {{"TER_KOD", TFieldType::String, 20, 0}, {"TER_NEV", TFieldType::String, 50, 0}, {"TMV_MEE", TFieldType::Integer, 5, 0},
               {"MER_NEV", TFieldType::String, 20, 0}, {"TMV_MENNY", TFieldType::Float, 10, 3}, {"VONALKOD", TFieldType::String, 60, 0}},
              {{"B1", "bab", 2, "karton", 12.5, QString(55, '5')}, {"B1", "bab", 1, "db", 1, "599"}});
    dm.RefreshProducts();
    EXPECT_EQ(dm.rxmdTermek.RecordCount(), 1);
    EXPECT_EQ(dm.rxmdTermek.FieldValue("RENDMENNY").toLongLong(), 5);
    EXPECT_EQ(GyartoList.size(), 5);
    ASSERT_EQ(VonalkodList.size(), 2);
    EXPECT_EQ(VonalkodList[0].VONALKOD, QString(50, '5'));
    EXPECT_EQ(VonalkodList[0].TMV_MENNY, 12.5);
    EXPECT_EQ(VonalkodList[1].MER_NEV, "db");

    // A table that cannot be opened: the error reaches the caller after the status bar refresh,
    // and the barcodes read beside it (a new file of one row) do not replace the list.
    MakeTable(dir.File("Data/vonalkod.dbf"),
              {{"TER_KOD", TFieldType::String, 20, 0}, {"VONALKOD", TFieldType::String, 60, 0}}, {{"C1", "777"}});
    QFile f(dir.File("Data/termek.dbf"));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // Cutting termek.dbf to 60 bytes makes it fail to open. The exception leaves RefreshProducts
    // after the third status-bar call, and the wait message is hidden again.
    f.resize(60);
    f.close();
    messages.shown.clear();
    EXPECT_THROW(dm.RefreshProducts(), EDataSetError);
    EXPECT_EQ(statusBar, 3);
    EXPECT_FALSE(messages.waitVisible);
    EXPECT_EQ(dm.rxmdTermek.RecordCount(), 1);  // the previous products stay
    ASSERT_EQ(VonalkodList.size(), 2);
    EXPECT_EQ(VonalkodList[1].VONALKOD, "599");
}

// LoadSzotar fills a list from the rows of szotartetel.dbf whose FEJ matches the given value, here
// 20.
TEST_F(TStoreFixture, Dictionaries)
{
    TDbf dbf;
    TListSzotarTetel list{{1, "régi"}};
    // With no table the list is still cleared, which drops the old entry.
    LoadSzotar(dbf, 20, list);
    EXPECT_TRUE(list.isEmpty());
    MakeTable(dir.File("Data/szotartetel.dbf"),
              {{"FEJ", TFieldType::Integer, 5, 0}, {"ID", TFieldType::Integer, 8, 0}, {"NEV", TFieldType::String, 60, 0}},
              {{20, 1, QStringLiteral("Havi akció")}, {4, 7, "Italok"}, {20, 2, QString(60, 'x')}, {5, 1, "Más"}});
    // Rows with other FEJ values are skipped, names are cut to 50 characters, and the table is
    // closed afterwards.
    LoadSzotar(dbf, 20, list);
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].Name, QStringLiteral("Havi akció"));
    EXPECT_EQ(list[1].ID, 2);
    EXPECT_EQ(list[1].Name.size(), 50);
    EXPECT_FALSE(dbf.Active());
}

// Checks the dataset helpers on empty, null and missing inputs. It also covers field sums, reading
// text and integer fields as booleans, clearing a flag under a filter, and the ID list loader.
TEST(DataSetHelpers, NeutralValuesSumsAndFlags)
{
    TRxMemoryData t;
    EXPECT_EQ(CountRecords(&t), 0);
    EXPECT_EQ(CountRecords(nullptr), 0);
    TListSumField sums;
    // SumFields makes one entry per name even on a table with no fields, each summing to zero.
    // Lookup by name ignores case.
    SumFields(&t, "NETTO;BRUTTO", sums);
    ASSERT_EQ(sums.size(), 2);
    EXPECT_EQ(GetFieldSum(sums, "brutto"), 0.0);
    t.CreateTable({{"NETTO", TFieldType::Float}, {"BRUTTO", TFieldType::Float}, {"JELOL", TFieldType::Integer},
                   {"T", TFieldType::String, 5}});
    // Missing fields, empty names and a null dataset give neutral values instead of errors.
    EXPECT_EQ(GetFieldInt(&t, "NINCS"), 0);
    EXPECT_FALSE(GetFieldValue(&t, "").isValid());
    EXPECT_EQ(GetFieldString(nullptr, "T"), "");
    for (int i = 1; i <= 4; ++i) {
        t.Append();
        SetFieldFloat(&t, "NETTO", i * 1.5);
        SetFieldValue(&t, "BRUTTO", i);
        SetFieldInt(&t, "JELOL", i % 2);
        SetFieldValue(&t, "NINCS", 1);  // ignored
        SetFieldValue(&t, "T", i == 1 ? "" : (i == 2 ? "0" : "x"));
        t.Post();
    }
    // NETTO sums to 1.5 + 3 + 4.5 + 6 = 15 and BRUTTO to 1 + 2 + 3 + 4 = 10. NINCS still gets an
    // entry, at index 2.
    SumFields(&t, "NETTO;BRUTTO;NINCS", sums);
    EXPECT_EQ(GetFieldSum(sums, "NETTO"), 15.0);
    EXPECT_EQ(GetFieldSum(sums, "BRUTTO"), 10.0);
    EXPECT_EQ(FindSumField(sums, "nincs"), 2);
    EXPECT_EQ(FindSumField(sums, "X"), -1);
    t.First();
    // A text field reads as false both when empty and when it holds 0.
    EXPECT_FALSE(GetFieldBool(&t, "T"));
    t.Next();
    EXPECT_FALSE(GetFieldBool(&t, "T"));
    // JELOL is i % 2, so row 2 holds 0 while rows 1 and 3 hold 1.
    EXPECT_TRUE(GetFieldBool(&t, "JELOL") == false);
    t.SetRecNo(2);
    EXPECT_TRUE(GetFieldBool(&t, "JELOL"));
    // Clearing the flag on a view filtered by the flag visits every row.
    t.SetOnFilterRecord([](TDataSet& ds) { return GetFieldInt(&ds, "JELOL") != 0; });
    t.SetFiltered(true);
    EXPECT_EQ(CountRecords(&t), 2);
    // ClearFlagField must reach every row even though clearing a flag drops that row from the
    // filtered view. Afterwards no row is left visible.
    ClearFlagField(&t, "JELOL");
    EXPECT_EQ(CountRecords(&t), 0);
    t.SetFiltered(false);
    t.SetRecNo(1);
    // The current record is restored after clearing, as RecNo shows.
    ClearFlagField(&t, "JELOL");
    EXPECT_EQ(t.RecNo(), 1);
    for (t.First(); !t.Eof(); t.Next()) EXPECT_EQ(GetFieldInt(&t, "JELOL"), 0);

    // LoadSimpleIDList updates the name of an existing ID, skips rows with an empty name and cuts
    // IDs to ten characters, so G3456789012 becomes G345678901. The current record is restored
    // afterwards.
    TListSimpleID ids{{"G1", "Régi"}};
    TRxMemoryData m;
    m.CreateTable({{"UGYKOD", TFieldType::String, 12}, {"UGYNEV", TFieldType::String, 60}});
    for (const auto& [id, name] : {std::pair{"G1", "Új"}, std::pair{"G2", ""}, std::pair{"G3456789012", "Hosszú"}}) {
        m.Append();
        m.SetFieldValue("UGYKOD", id);
        m.SetFieldValue("UGYNEV", name);
        m.Post();
    }
    m.SetRecNo(1);
    LoadSimpleIDList(ids, &m, "UGYKOD", "UGYNEV");
    EXPECT_EQ(m.RecNo(), 1);
    ASSERT_EQ(ids.size(), 2);
    EXPECT_EQ(ids[0].Name, QStringLiteral("Új"));
    EXPECT_EQ(ids[1].ID, "G345678901");
}

// Stores one order and reads the three tables with Python's dbfread in strict decoding mode, so
// the layout, code page and values are checked by a separate reader.
TEST_F(TStoreFixture, OrderTablesAsDbfreadSeesThem)
{
    ASSERT_TRUE(CreateOrderHeaderTables());
    ASSERT_TRUE(CreateSerialNumberTable());
    TMegFej h = Header(QDate(2024, 3, 15));
    h.UGYFELNEV = QStringLiteral("Őrült Űrhajó ő ű");
    ASSERT_EQ(StoreOrderHeader(TOrderSaveMode::New, "", h, "BOLT01").BIZSORSZAM, "BOLT01-24-00001");
    const QString script = QStringLiteral(R"(
import dbfread, json, sys
out = {}
for name in ("megfej.dbf", "arhivmegfej.dbf", "sorszam.dbf"):
    t = dbfread.DBF(sys.argv[1] + name, char_decode_errors="strict")
    out[name] = {"encoding": t.encoding,
                 "fields": ",".join("%s %s%d.%d" % (f.name, f.type, f.length, f.decimal_count) for f in t.fields),
                 "rows": [{k: (v.isoformat() if hasattr(v, "isoformat") else v) for k, v in r.items()} for r in t]}
print(json.dumps(out))
)");
    QProcess p;
    // The data folder path ends in a slash, so the script can append each file name to it
    // directly.
    p.start("/usr/bin/python3", {"-c", script, dir.File("Data/")});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QJsonObject o = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    // dbfread takes the encoding from the file header, so cp1250 shows that the code page mark is
    // written.
    EXPECT_EQ(o["megfej.dbf"]["encoding"].toString(), "cp1250");
    EXPECT_EQ(o["megfej.dbf"]["fields"].toString(),
              "BIZSORSZAM C20.0,EV N4.0,SORSZAM N10.0,UGYFELKOD C20.0,UGYFELNEV C50.0,IRSZAM C10.0,VAROS C50.0,UTCA C50.0,"
              "BOLTKOD C20.0,UGYNOKKOD C20.0,MEGJ1 C128.0,MEGJ2 C128.0,KELT D8.0,IDO C5.0,SZALLHAT D8.0,NETTO N18.2,"
              "BRUTTO N18.2,STATE N4.0,SRCKOD C20.0,SRCNEV C50.0,ELKULDVE D8.0,JELOL L1.0");
    EXPECT_EQ(o["arhivmegfej.dbf"]["fields"], o["megfej.dbf"]["fields"]);
    EXPECT_EQ(o["sorszam.dbf"]["fields"].toString(), "ID C50.0,SORSZAM N10.0");
    const QJsonObject row = o["megfej.dbf"]["rows"][0].toObject();
    EXPECT_EQ(row["BIZSORSZAM"].toString(), "BOLT01-24-00001");
    EXPECT_EQ(row["UGYFELNEV"].toString(), QStringLiteral("Őrült Űrhajó ő ű"));
    EXPECT_EQ(row["UTCA"].toString(), QStringLiteral("Fő utca 1."));
    EXPECT_EQ(row["KELT"].toString(), "2024-03-15");
    EXPECT_EQ(row["SZALLHAT"].toString(), "2024-03-20");
    EXPECT_EQ(row["EV"].toInt(), 2024);
    EXPECT_EQ(row["BRUTTO"].toDouble(), 1524.0);
    EXPECT_EQ(row["STATE"].toInt(), 0);
    // ELKULDVE and JELOL were never set, and they read back as null.
    EXPECT_TRUE(row["ELKULDVE"].isNull());
    EXPECT_TRUE(row["JELOL"].isNull());
    const QJsonObject counter = o["sorszam.dbf"]["rows"][0].toObject();
    EXPECT_EQ(counter["ID"].toString(), "BOLT012024");
    // The counter row for BOLT012024 holds 2 after the first serial has been given out.
    EXPECT_EQ(counter["SORSZAM"].toInt(), 2);
}
