// The order-entry rules of the product list, on a real in-memory product table and real files
// in a temporary program folder.
#include "InventoryFile.h"
#include "OrderEntry.h"
#include "OrderTestFolder.h"
#include "Paths.h"
#include "TestSupport.h"
#include "UtilDBF.h"
#include "UtilFileDB.h"
#include "dMainData.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <gtest/gtest.h>

namespace {

struct TProduct {
    QString kod, nev;
    // These defaults give the prices the pricing test expects: 12.5 and 15.88 when the piece price
    // applies, 11 and 13.97 when the carton price applies, and 27 as the VAT rate.
    double stock = 10;
    int min = 0, kar = 0;
    double dbnear = 12.5, dbbear = 15.88, karnear = 11, karbear = 13.97, afa = 27;
    QString ceg = "C01";
};

// Every in-memory product table here uses these fields. AddProduct never sets RENDMENNY, so a
// fresh product has no quantity; the tests tell that apart from a set one with isValid().
TFieldDefs ProductFields()
{
    return {{"KOD", TFieldType::String, 20},   {"NEV", TFieldType::String, 60},   {"RENDMENNY", TFieldType::Integer, 10},
            {"SUMMENNY", TFieldType::Float},   {"MINRMENNY", TFieldType::Integer}, {"DBNEAR", TFieldType::Float},
            {"DBBEAR", TFieldType::Float},     {"KARNEAR", TFieldType::Float},     {"KARBEAR", TFieldType::Float},
            {"AFA_KULCS", TFieldType::Float},  {"KARSZORZO", TFieldType::Integer}, {"CEGKOD", TFieldType::String, 10},
            {"CEGNEV", TFieldType::String, 50}};
}

// Leaving the name empty lets AddProduct derive it as "Termék " plus the code. The lifecycle test
// expects that derived name on the item.
TProduct P(const QString& kod, const QString& nev = {})
{
    TProduct p;
    p.kod = kod;
    p.nev = nev;
    return p;
}

// Appends and posts one record per call. CEGNEV is always "Forrás " plus the source code, which
// the recording summaries show as, for example, "C01 Forrás C01".
void AddProduct(TRxMemoryData& t, const TProduct& p)
{
    t.Append();
    t.SetFieldValue("KOD", p.kod);
    t.SetFieldValue("NEV", p.nev.isEmpty() ? QStringLiteral("Termék ") + p.kod : p.nev);
    t.SetFieldValue("SUMMENNY", p.stock);
    t.SetFieldValue("MINRMENNY", p.min);
    t.SetFieldValue("DBNEAR", p.dbnear);
    t.SetFieldValue("DBBEAR", p.dbbear);
    t.SetFieldValue("KARNEAR", p.karnear);
    t.SetFieldValue("KARBEAR", p.karbear);
    t.SetFieldValue("AFA_KULCS", p.afa);
    t.SetFieldValue("KARSZORZO", p.kar);
    t.SetFieldValue("CEGKOD", p.ceg);
    t.SetFieldValue("CEGNEV", QStringLiteral("Forrás ") + p.ceg);
    t.Post();
}

// A product table with A1, A2 (source C01), B1 (C02) and A3; barcodes B1.. for them.
struct TCatalogue {
    TRxMemoryData products;
    TListVonalkod barcodes;
    TCatalogue()
    {
        products.CreateTable(ProductFields());
        AddProduct(products, P("A1"));
        AddProduct(products, P("A2"));
        TProduct b = P("B1");
        b.ceg = "C02";
        AddProduct(products, b);
        AddProduct(products, P("A3", QStringLiteral("Őrült ár")));
        products.First();
        // The last two entries cover lookup edge cases. NOCODE has an empty product code, and GONE
        // points to ZZ, which has no product record.
        barcodes << MakeVonalkod("A1", "", 1, "db", 1, "B1") << MakeVonalkod("A2", "", 1, "db", 1, "B2")
                 << MakeVonalkod("B1", "", 1, "db", 1, "X1") << MakeVonalkod("A3", "", 1, "db", 1, QStringLiteral("ŐRÜ1"))
                 << MakeVonalkod("", "", 1, "db", 1, "NOCODE") << MakeVonalkod("ZZ", "", 1, "db", 1, "GONE");
    }
    // Records whose CEGKOD equals ceg fail the filter. ceg is captured by value, so the caller's
    // string may go away. Tests lift the filter with SetFiltered(false).
    void HideSource(const QString& ceg)
    {
        products.SetOnFilterRecord([ceg](TDataSet& ds) { return ds.FieldValue("CEGKOD").toString() != ceg; });
        products.SetFiltered(true);
    }
};

// Defaults to order mode with carton prices off and the stock check at 0. Tests that need another
// rule set it on the returned params before building the entry.
TOrderEntryParams OrderParams(TOrderSaveMode mode = TOrderSaveMode::New)
{
    TOrderEntryParams p;
    p.OrderMode = true;
    p.SaveMode = mode;
    p.Settings.UseKartonAr = false;
    p.Settings.CheckKeszlet = 0;
    return p;
}

// Collects each detail row's RENDMENNY keyed by KOD. Two rows with one code would collapse into
// the later one, so the map compares items by code.
QMap<QString, double> ItemQuantities(TOrderEntry& e)
{
    QMap<QString, double> m;
    for (int r = 0; r < e.rxDetail.RecordCount(); ++r)
        m[e.rxDetail.ValueAt(r, e.rxDetail.FieldIndex("KOD")).toString()] = e.rxDetail.ValueAt(r, e.rxDetail.FieldIndex("RENDMENNY")).toDouble();
    return m;
}

// Linear scan over the table's rows. An absent code gives the string "<missing>", which is valid
// and converts to 0. This keeps it apart from an unset RENDMENNY, which is an invalid QVariant.
QVariant ProductValue(TRxMemoryData& t, const QString& kod, const QString& field)
{
    for (int r = 0; r < t.RecordCount(); ++r)
        if (t.ValueAt(r, t.FieldIndex("KOD")).toString() == kod) return t.ValueAt(r, t.FieldIndex(field));
    return QVariant(QStringLiteral("<missing>"));
}

// Joins title and text with "|" so a whole message list compares in one EXPECT.
QStringList Shown(const TRecordingMessages& m)
{
    QStringList l;
    for (const auto& s : m.shown) l << s.title + "|" + s.text;
    return l;
}

}  // namespace

// Worked cases with minimum 6: 14 falls to 12, the largest multiple not above it. 4 rises to 6.
// With a 12 carton as well, 20 falls to 18, and 18 is not a whole carton, so both messages appear
// in that order.
TEST(OrderEntryRules, CheckQuantity)
{
    const QString minMsg = QStringLiteral("Figyelmeztetés|Min.rendelési menny:6");
    const QString kartonWarn = QStringLiteral("Figyelmeztetés|Nem egész karton! 1 karton = 12 db");
    const QString kartonErr = QStringLiteral("Hiba|Nem egész karton! 1 karton = 12 db");
    const QString stockMsg = QStringLiteral("Figyelmeztetés|Utolsó frissítés szerint nincs raktáron!");
    struct Case {
        const char* name;
        bool useMin;
        int checkKarton, checkKeszlet, min, kar;
        double stock;
        qint64 in;
        bool accepted;
        qint64 out;
        QStringList messages;
    } cases[] = {
        {"14 rounds down to 12", true, 0, 0, 6, 0, 5, 14, true, 12, {minMsg}},
        {"4 rises to the minimum", true, 0, 0, 6, 0, 5, 4, true, 6, {minMsg}},
        {"0 becomes the minimum silently", true, 0, 0, 6, 0, 5, 0, true, 6, {}},
        {"a multiple of the minimum passes", true, 0, 0, 6, 0, 5, 18, true, 18, {}},
        {"whole cartons skip the minimum", true, 0, 0, 6, 12, 5, 24, true, 24, {}},
        {"not whole cartons: minimum applies", true, 0, 0, 6, 12, 5, 13, true, 12, {minMsg}},
        {"minimum rule off", false, 0, 0, 6, 0, 5, 14, true, 14, {}},
        {"carton rule 2 refuses", false, 2, 0, 0, 12, 5, 10, false, 10, {kartonErr}},
        {"carton rule 1 warns", false, 1, 0, 0, 12, 5, 10, true, 10, {kartonWarn}},
        {"carton rule 0 silent", false, 0, 0, 0, 12, 5, 10, true, 10, {}},
        {"stock 0 with rule 2 refused", false, 0, 2, 0, 0, 0, 5, false, 5, {stockMsg}},
        {"stock 0 with rule 1 warns", false, 0, 1, 0, 0, 0, 5, true, 5, {stockMsg}},
        {"stock -1 passes", false, 0, 2, 0, 0, -1, 5, true, 5, {}},
        {"refused carton stops before the stock rule", false, 2, 2, 0, 12, 0, 10, false, 10, {kartonErr}},
        {"minimum then carton warning", true, 1, 0, 6, 12, 5, 20, true, 18, {minMsg, kartonWarn}},
    };
    // Each case builds its own one-product table, params, entry and recorder, so no quantity or
    // message carries over to the next case.
    for (const Case& c : cases) {
        TRxMemoryData products;
        products.CreateTable(ProductFields());
        TProduct p = P("P");
        p.min = c.min;
        p.kar = c.kar;
        p.stock = c.stock;
        AddProduct(products, p);
        TOrderEntryParams params = OrderParams();
        params.Settings.UseMinRend = c.useMin;
        params.Settings.CheckKarton = c.checkKarton;
        params.Settings.CheckKeszlet = c.checkKeszlet;
        TOrderEntry e(&products, params);
        TRecordingMessages msgs;
        qint64 q = c.in;
        // CheckQuantity takes q by reference and may rewrite it. Both the return value and the
        // final q are checked, even for refused cases, where q stays as entered.
        EXPECT_EQ(e.CheckQuantity(q), c.accepted) << c.name;
        EXPECT_EQ(q, c.out) << c.name;
        EXPECT_EQ(Shown(msgs), c.messages) << c.name;
    }
}

// The expected gross values are the net value plus 27 % rounded to cents, not the quantity times
// the gross unit price. For example, 11 × 12.5 = 137.5, and × 1.27 = 174.625, giving 174.63 rather
// than 11 × 15.88 = 174.68.
TEST(OrderEntryRules, SetQuantityPricesTheItem)
{
    struct Case {
        const char* name;
        qint64 q;
        int kar;
        bool useKartonAr;
        double ear, bruttoear, netto, brutto;
    } cases[] = {
        {"3 x 12.5 at 27 %: VAT 10.125 rounds to 10.13", 3, 0, false, 12.5, 15.88, 37.50, 47.63},
        {"11 pieces of a 12 carton: piece price", 11, 12, true, 12.5, 15.88, 137.5, 174.63},
        {"12 pieces of a 12 carton: carton price", 12, 12, true, 11, 13.97, 132, 167.64},
        {"carton prices off", 12, 12, false, 12.5, 15.88, 150, 190.5},
        {"no carton size counts as reached", 3, 0, true, 11, 13.97, 33, 41.91},
    };
    for (const Case& c : cases) {
        TRxMemoryData products;
        products.CreateTable(ProductFields());
        TProduct p = P("P");
        p.kar = c.kar;
        AddProduct(products, p);
        TOrderEntryParams params = OrderParams(TOrderSaveMode::Modify);  // no working copy needed
        // Matches the default CEGKOD of P, since a modified order accepts only its own source.
        params.SrcKod = "C01";
        params.Settings.UseKartonAr = c.useKartonAr;
        TOrderEntry e(&products, params);
        // As in every test here, items are started on the entry before any quantity is set.
        e.StartItems();
        ASSERT_TRUE(e.SetQuantity("P", c.q)) << c.name;
        ASSERT_EQ(e.rxDetail.RecordCount(), 1);
        EXPECT_DOUBLE_EQ(e.rxDetail.FieldValue("EAR").toDouble(), c.ear) << c.name;
        EXPECT_DOUBLE_EQ(e.rxDetail.FieldValue("BRUTTOEAR").toDouble(), c.bruttoear) << c.name;
        EXPECT_DOUBLE_EQ(e.rxDetail.FieldValue("NETTO").toDouble(), c.netto) << c.name;
        EXPECT_DOUBLE_EQ(e.rxDetail.FieldValue("BRUTTO").toDouble(), c.brutto) << c.name;
        // With one item, the totals must equal that item's values.
        EXPECT_DOUBLE_EQ(e.NettoSum(), c.netto) << c.name;
        EXPECT_DOUBLE_EQ(e.BruttoSum(), c.brutto) << c.name;
    }
}

TEST(OrderEntryRules, QuantityLifecycleAndTheWorkingCopy)
{
    TTempProgramDir dir;
    // Creates the folders under the temporary program folder, including Data, where the working
    // copy temptetel.fdb is read back below.
    CreateStartupFolders();
    TCatalogue cat;
    TOrderEntry e(&cat.products, OrderParams());
    e.StartItems();
    ASSERT_TRUE(e.SetQuantity("A1", 5));
    ASSERT_TRUE(e.SetQuantity("B1", 2));
    // Setting an item's quantity also writes it into the product's RENDMENNY.
    EXPECT_EQ(ProductValue(cat.products, "A1", "RENDMENNY").toInt(), 5);
    // The name is taken only when the item is created.
    cat.products.Locate("KOD", "A1");
    cat.products.Edit();
    cat.products.SetFieldValue("NEV", "renamed");
    cat.products.Post();
    ASSERT_TRUE(e.SetQuantity("A1", 7));
    EXPECT_EQ(ItemQuantities(e), (QMap<QString, double>{{"A1", 7}, {"B1", 2}}));
    e.rxDetail.Locate("KOD", "A1");
    EXPECT_EQ(e.rxDetail.FieldValue("NEV").toString(), QStringLiteral("Termék A1"));
    // A1 holds 7 and B1 holds 2, both at the default 12.5 price, so the net total is 9 × 12.5 =
    // 112.5.
    EXPECT_DOUBLE_EQ(e.NettoSum(), 9 * 12.5);

    // Saved after every change: what a killed program leaves behind.
    TFDBFile saved;
    ASSERT_TRUE(saved.LoadFromFile(dir.File("Data/temptetel.fdb")));
    // Two records, one each for A1 and B1, so the file reflects the current items rather than
    // every change made.
    EXPECT_EQ(saved.RecordCount(), 2);

    // Quantity 0 removes the item and clears the product's quantity, so RENDMENNY becomes invalid
    // again.
    ASSERT_TRUE(e.SetQuantity("A1", 0));
    EXPECT_FALSE(ProductValue(cat.products, "A1", "RENDMENNY").isValid());
    EXPECT_EQ(ItemQuantities(e), (QMap<QString, double>{{"B1", 2}}));

    // A hidden product cannot get a quantity; an unknown one neither.
    cat.HideSource("C02");
    // B1 is already an item with 2. Its hidden product refuses the change, and the existing
    // quantity stays.
    EXPECT_FALSE(e.SetQuantity("B1", 9));
    EXPECT_FALSE(e.SetQuantity("NOPE", 1));
    EXPECT_EQ(ItemQuantities(e), (QMap<QString, double>{{"B1", 2}}));
    // The filter is lifted so the next entry and ProductValue see every product again.
    cat.products.SetFiltered(false);

    // The next window: quantities cleared, the working copy restored.
    TOrderEntry next(&cat.products, OrderParams());
    next.StartItems();
    // B1 still carries 2 from the first entry. Clearing must empty it before the working copy
    // refills it.
    next.ClearProductQuantities();
    EXPECT_FALSE(ProductValue(cat.products, "B1", "RENDMENNY").isValid());
    // Only B1 remains in the working copy because A1 was removed. Loading restores both the item
    // and the product's RENDMENNY, and 2 × 12.5 = 25.
    EXPECT_EQ(next.LoadWorkingItems(), 1);
    EXPECT_EQ(ItemQuantities(next), (QMap<QString, double>{{"B1", 2}}));
    EXPECT_EQ(ProductValue(cat.products, "B1", "RENDMENNY").toInt(), 2);
    EXPECT_DOUBLE_EQ(next.NettoSum(), 25);

    // Browse mode enters nothing; Modify keeps no working copy.
    TOrderEntryParams browse;
    TOrderEntry b(&cat.products, browse);
    b.StartItems();
    EXPECT_FALSE(b.SetQuantity("A1", 1));
    TOrderEntryParams modify = OrderParams(TOrderSaveMode::Modify);
    modify.SrcKod = "C01";
    TOrderEntry m(&cat.products, modify);
    m.StartItems();
    // The New-mode entries above left a working copy in Data, yet the Modify entry loads nothing
    // from it.
    EXPECT_EQ(m.LoadWorkingItems(), 0);
}

TEST(OrderEntryRules, LongCodesAreRefusedNotShortened)
{
    TRecordingMessages msgs;
    TRxMemoryData products;
    products.CreateTable(ProductFields());
    // 51 characters, one more than the item's code column takes; the 50-character case follows.
    const QString code(51, 'K');
    AddProduct(products, P(code));
    TOrderEntryParams params = OrderParams(TOrderSaveMode::Modify);
    params.SrcKod = "C01";
    TOrderEntry e(&products, params);
    e.StartItems();
    EXPECT_FALSE(e.SetQuantity(code, 1));
    // The refusal must leave no row behind, so a truncated code never becomes an item.
    EXPECT_TRUE(e.rxDetail.IsEmpty());
    ASSERT_EQ(msgs.shown.size(), 1);
    EXPECT_TRUE(msgs.shown[0].text.startsWith(QStringLiteral("A termékkód túl hosszú"))) << msgs.shown[0].text;
    // Fifty characters fit whole.
    products.EmptyTable();
    AddProduct(products, P(QString(50, 'K')));
    EXPECT_TRUE(e.SetQuantity(QString(50, 'K'), 1));
    EXPECT_EQ(e.rxDetail.FieldValue("KOD").toString(), QString(50, 'K'));
}

// The source rule reads the product table's current record, so each Locate decides which product
// CheckSourceRule judges. A1 is C01, which matches; B1 is C02, which does not.
TEST(OrderEntryRules, ModifyAcceptsOnlyTheOrdersOwnSource)
{
    TCatalogue cat;
    TOrderEntryParams params = OrderParams(TOrderSaveMode::Modify);
    params.SrcKod = "C01";
    TOrderEntry e(&cat.products, params);
    e.StartItems();
    TRecordingMessages msgs;
    cat.products.Locate("KOD", "A1");
    EXPECT_TRUE(e.CheckSourceRule());
    cat.products.Locate("KOD", "B1");
    EXPECT_FALSE(e.CheckSourceRule());
    // DeleteQuantity is refused by the same rule and shows the same error, which makes two
    // identical messages.
    EXPECT_FALSE(e.DeleteQuantity("B1"));
    EXPECT_EQ(Shown(msgs), QStringList(2, QStringLiteral("Hiba|Csak saját forrásból lehet rendelni!")));
}

TEST(OrderEntryRules, LoadOrderItemsShowsTheDocumentsQuantities)
{
    TTempProgramDir dir;
    TCatalogue cat;
    TRendeltTetel it;
    // Loading still finds A2, so the item's code matches the product's code without regard to
    // letter case.
    it.KOD = "a2";  // letter case differs from the product's
    it.NEV = "Régi név";
    it.RENDMENNY = 4;
    it.EAR = 9;
    // 36 is 4 × 9, and 45.72 is 36 × 1.27. The loaded totals come from these document values.
    it.NETTO = 36;
    it.BRUTTO = 45.72;
    it.CEGKOD = "C01";
    TFDBFile doc;
    BuildOrderDocument(doc, TSorszam{2026, 1, "X-26-00001"}, TMegFej{}, {it});
    ASSERT_TRUE(doc.SaveToFile(dir.File("doc.mgr")));
    TOrderEntryParams params = OrderParams(TOrderSaveMode::SaveAsNew);
    TOrderEntry e(&cat.products, params);
    e.StartItems();
    EXPECT_EQ(e.LoadOrderItems(dir.File("doc.mgr")), 1);
    EXPECT_EQ(e.rxDetail.FieldValue("EAR").toDouble(), 9);  // the document's price until re-entered
    EXPECT_EQ(ProductValue(cat.products, "A2", "RENDMENNY").toInt(), 4);
    EXPECT_DOUBLE_EQ(e.BruttoSum(), 45.72);
    // A missing file returns 0 and leaves the item already loaded in place.
    EXPECT_EQ(e.LoadOrderItems(dir.File("missing.mgr")), 0);  // ignored
    EXPECT_EQ(e.rxDetail.RecordCount(), 1);
}

// Position the product table on A2 and the item grid on B1, whose product is hidden. The callback
// sees the filter lifted ("/all"); afterwards the filter and the A2 position are both back.
TEST(OrderEntryRules, ItemGridKeysLiftTheFilterForTheLookup)
{
    TRecordingMessages msgs;
    TCatalogue cat;
    TOrderEntryParams params = OrderParams(TOrderSaveMode::SaveAsNew);
    TOrderEntry e(&cat.products, params);
    e.StartItems();
    ASSERT_TRUE(e.SetQuantity("B1", 3));
    ASSERT_TRUE(e.SetQuantity("A1", 1));
    cat.HideSource("C02");
    cat.products.Locate("KOD", "A2");
    e.rxDetail.Locate("KOD", "B1");
    QStringList entered;
    EXPECT_EQ(e.ItemKey(false, [&](const QString& code) {
        entered << code + (cat.products.Filtered() ? "/filtered" : "/all");
        // Entering through AcceptQuantity inside the callback replaces B1's 3 with 8.
        e.AcceptQuantity(code, 8);
    }),
              TOrderEntry::TItemKeyResult::Entered);
    EXPECT_EQ(entered, QStringList({"B1/all"}));
    EXPECT_TRUE(cat.products.Filtered());
    EXPECT_EQ(cat.products.FieldValue("KOD").toString(), "A2");  // position restored
    EXPECT_EQ(ItemQuantities(e)["B1"], 8);

    // An item whose product left the product table: Del removes the row, Enter reports it.
    cat.products.SetFiltered(false);
    cat.products.Locate("KOD", "A1");
    cat.products.Delete();
    e.rxDetail.Locate("KOD", "A1");
    EXPECT_EQ(e.ItemKey(false, [](const QString&) {}), TOrderEntry::TItemKeyResult::NotFound);
    EXPECT_EQ(Shown(msgs), QStringList({"Hiba|Nem található a termék!"}));
    // The grid is positioned on A1 again before the Del key, so the second ItemKey acts on that
    // row.
    e.rxDetail.Locate("KOD", "A1");
    EXPECT_EQ(e.ItemKey(true, [](const QString&) {}), TOrderEntry::TItemKeyResult::RowDeleted);
    EXPECT_EQ(ItemQuantities(e).keys(), QStringList({"B1"}));
}

TEST(OrderEntryRules, BarcodeLookupAmongListedProducts)
{
    TCatalogue cat;
    // SaveAsNew mode with the C02 source hidden, so X1's product B1 counts as not listed.
    TOrderEntry e(&cat.products, OrderParams(TOrderSaveMode::SaveAsNew));
    e.StartItems();
    cat.HideSource("C02");
    const QString missing = QStringLiteral("Vonalkód|Nem található az alábbi vonalkód:\r\n");
    struct Case {
        QString barcode, code;
        QStringList messages;
    } cases[] = {
        {"B2", "A2", {}},
        {"b1", "A1", {}},  // letter case ignored
        {QStringLiteral("őrü1"), "", {missing + QStringLiteral("őrü1")}},  // only ASCII letters fold
        {"X1", "", {missing + "X1"}},        // its product is filtered out
        {"GONE", "", {missing + "GONE"}},    // its product is not in the table
        {"NOCODE", "", {}},                  // an entry without product code: no message
        {"B1 ", "", {missing + "B1 "}},      // no trimming
    };
    // A found code also moves the product table's cursor to that product. A miss shows one message
    // with the barcode appended after CR LF. An empty product code shows none.
    for (const Case& c : cases) {
        TRecordingMessages msgs;
        EXPECT_EQ(e.BarcodeProductCode(c.barcode, cat.barcodes), c.code) << c.barcode;
        if (!c.code.isEmpty()) {
            EXPECT_EQ(cat.products.FieldValue("KOD").toString(), c.code);
        }
        EXPECT_EQ(Shown(msgs), c.messages) << c.barcode;
    }
}

// Each line is split on ";" and needs five fields. The second field is the barcode and the fifth
// the quantity. A1 starts at 4, so {{"A1", 4}} means the file changed nothing.
TEST(InventoryImport, LinesEncodingsAndFieldRules)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        QMap<QString, double> want;  // items after the import (A1 holds 4 before it)
    } cases[] = {
        {"CR LF", "1;B1;x;y;5\r\n1;B2;x;y;3\r\n", {{"A1", 5}, {"A2", 3}}},
        {"LF", "1;B1;x;y;5\n1;B2;x;y;3\n", {{"A1", 5}, {"A2", 3}}},
        {"CR", "1;B1;x;y;5\r1;B2;x;y;3\r", {{"A1", 5}, {"A2", 3}}},
        {"mixed ends, last line open", "1;B1;x;y;5\r1;B2;x;y;3\n\r\n1;B2;x;y;6", {{"A1", 5}, {"A2", 6}}},
        {"decimal point removes", "1;B1;x;y;2.5\r\n", {}},
        {"zero removes", "1;B1;x;y;0\r\n", {}},
        {"later line wins", "1;B2;x;y;5\r\n1;B2;x;y;2\r\n", {{"A1", 4}, {"A2", 2}}},
        {"six or four fields ignored", "1;B1;x;y;5;6\r\n1;B2;x;9\r\n", {{"A1", 4}}},
        {"five values each followed by ;", "1;B1;x;y;7;\r\n", {{"A1", 7}}},
        {"four values each followed by ;", "1;B1;x;7;\r\n", {{"A1", 4}}},
        {"empty inner fields count", ";B1;;;8\r\n", {{"A1", 8}}},
        {"barcode letter case ignored", "1;b2;x;y;3\r\n", {{"A1", 4}, {"A2", 3}}},
        {"unknown barcode skipped", "1;NOPE;x;y;3\r\n", {{"A1", 4}}},
        {"negative quantity skipped", "1;B1;x;y;-3\r\n", {{"A1", 4}}},
        {"quantity beyond the column skipped", "1;B1;x;y;12345678901\r\n", {{"A1", 4}}},
        {"padded number", "1;B1;x;y; 9 \r\n", {{"A1", 9}}},
        {"UTF-8 with byte-order mark", "\xEF\xBB\xBF" "1;\xC5\x90R\xC3\x9C" "1;x;y;2\r\n", {{"A1", 4}, {"A3", 2}}},
        {"UTF-8 without mark", "1;\xC5\x90R\xC3\x9C" "1;x;y;2\r\n", {{"A1", 4}, {"A3", 2}}},
        {"code page 1250", "1;\xD5R\xDC" "1;x;y;2\r\n", {{"A1", 4}, {"A3", 2}}},
        {"empty file", "", {{"A1", 4}}},
    };
    // Each case gets a fresh temporary folder, catalogue and entry, so no working copy leaks from
    // one case into the next.
    for (const Case& c : cases) {
        TTempProgramDir dir;
        CreateStartupFolders();
        TCatalogue cat;
        TOrderEntry e(&cat.products, OrderParams());
        e.StartItems();
        ASSERT_TRUE(e.SetQuantity("A1", 4));
        dir.Write("leltar.ltr", c.bytes);
        const TInventoryImportResult r = e.ImportInventoryFile(dir.File("leltar.ltr"), cat.barcodes);
        EXPECT_TRUE(r.FileRead) << c.name;
        EXPECT_EQ(ItemQuantities(e), c.want) << c.name;
        // The working copy holds the result.
        TOrderEntry reopened(&cat.products, OrderParams());
        reopened.StartItems();
        reopened.LoadWorkingItems();
        EXPECT_EQ(ItemQuantities(reopened), c.want) << c.name;
    }
}

TEST(InventoryImport, ListedProductsOnlyAndTheRulesOnRequest)
{
    TTempProgramDir dir;
    CreateStartupFolders();
    TCatalogue cat;
    // A2 gets a minimum of 6 and A3 a stock of 0, and the C02 source is hidden. The file's X1 line
    // then targets hidden B1, B2 targets A2 with 14, and the third line targets A3 with 3.
    cat.products.Locate("KOD", "A2");
    cat.products.Edit();
    cat.products.SetFieldValue("MINRMENNY", 6);
    cat.products.Post();
    cat.products.Locate("KOD", "A3");
    cat.products.Edit();
    cat.products.SetFieldValue("SUMMENNY", 0);
    cat.products.Post();
    cat.HideSource("C02");
    dir.Write("l.ltr", QByteArray("1;X1;x;y;5\r\n1;B2;x;y;14\r\n1;\xD5R\xDC" "1;x;y;3\r\n"));

    {  // as the window's import: no rules
        TRecordingMessages msgs;
        TOrderEntry e(&cat.products, OrderParams());
        e.StartItems();
        const TInventoryImportResult r = e.ImportInventoryFile(dir.File("l.ltr"), cat.barcodes);
        // All three lines are usable. X1's product is filtered out, which leaves two lines
        // applied.
        EXPECT_EQ(r.UsableLines, 3);
        EXPECT_EQ(r.NotListed, 1);
        EXPECT_EQ(r.Applied, 2);
        EXPECT_EQ(ItemQuantities(e), (QMap<QString, double>{{"A2", 14}, {"A3", 3}}));
        EXPECT_TRUE(msgs.shown.isEmpty());
    }
    {  // with the rules of the settings
        TRecordingMessages msgs;
        TOrderEntryParams p = OrderParams();
        p.Settings.UseMinRend = true;
        p.Settings.CheckKeszlet = 2;
        TOrderEntry e(&cat.products, p);
        e.StartItems();
        // With the third argument set, A2's 14 falls to the multiple 12 under the minimum warning.
        // A3 at stock 0 is refused by stock rule 2, which is the one Refused line.
        const TInventoryImportResult r = e.ImportInventoryFile(dir.File("l.ltr"), cat.barcodes, true);
        EXPECT_EQ(r.Refused, 1);
        EXPECT_EQ(ItemQuantities(e), (QMap<QString, double>{{"A2", 12}}));
        EXPECT_EQ(Shown(msgs), QStringList({QStringLiteral("Figyelmeztetés|Min.rendelési menny:6"),
                                            QStringLiteral("Figyelmeztetés|Utolsó frissítés szerint nincs raktáron!")}));
    }
    TOrderEntry e(&cat.products, OrderParams());
    e.StartItems();
    // A missing file reports FileRead false with a non-empty error text instead of applying
    // anything.
    const TInventoryImportResult missing = e.ImportInventoryFile(dir.File("nincs.ltr"), cat.barcodes);
    EXPECT_FALSE(missing.FileRead);
    EXPECT_FALSE(missing.Error.isEmpty());
}

// ---------------------------------------------------------------- recording

namespace {
// A fixed date and time, so every recording test writes the same header.
TMegFej Header()
{
    TMegFej h;
    h.KELT = QDateTime(QDate(2026, 5, 4), QTime(0, 0));
    h.IDO = "10:00";
    return h;
}
}  // namespace

// A1 and A2 come from C01 and B1 from C02, so one order is written per source. They are numbered
// consecutively in SRCKOD order, and the C01 order holds two items.
TEST(RecordOrder, TwoSourcesTwoOrdersAndTheWorkingCopyGoes)
{
    TOrderFolder shop;
    TCatalogue cat;
    TOrderEntry e(&cat.products, OrderParams());
    e.StartItems();
    ASSERT_TRUE(e.SetQuantity("A1", 2));
    ASSERT_TRUE(e.SetQuantity("B1", 1));
    ASSERT_TRUE(e.SetQuantity("A2", 3));
    ASSERT_TRUE(QFile::exists(TOrderEntry::WorkingCopyFileName()));
    ASSERT_TRUE(e.HasItems());
    TRecordingMessages msgs;
    const TRecordOrderResult r = e.RecordOrder(Header(), shop.store);
    EXPECT_EQ(r.Written, 2);
    EXPECT_EQ(Shown(msgs), QStringList({QStringLiteral("Megrendelés|2 darab megrendelés rögzítve!")}));
    // Once everything is written, the working copy file is deleted and the entry has no items
    // left.
    EXPECT_FALSE(QFile::exists(TOrderEntry::WorkingCopyFileName()));
    EXPECT_EQ(shop.MegfejColumn("SRCKOD"), QStringList({"C01", "C02"}));
    EXPECT_EQ(r.Orders[0].ItemCount, 2);
    EXPECT_EQ(r.Orders[1].Sorszam.SORSZAM, r.Orders[0].Sorszam.SORSZAM + 1);
    EXPECT_FALSE(e.HasItems());
}

TEST(RecordOrder, APartlyRecordedOrderSaysWhichAndKeepsOnlyTheRest)
{
    TOrderFolder shop;
    // Keeps the returned path, which is removed later to let the second document be written.
    const QString blocked = shop.BlockSecondDocument();
    TCatalogue cat;
    TOrderEntry e(&cat.products, OrderParams());
    e.StartItems();
    ASSERT_TRUE(e.SetQuantity("A1", 2));
    ASSERT_TRUE(e.SetQuantity("B1", 1));
    TRecordingMessages msgs;
    const TRecordOrderResult r = e.RecordOrder(Header(), shop.store);
    EXPECT_EQ(r.Written, 1);
    ASSERT_EQ(msgs.shown.size(), 1);
    // The summary is one message whose lines are split on CR LF. It counts the written orders,
    // names the recorded number, and then names the unrecorded source with its item count.
    const QStringList lines = msgs.shown[0].text.split("\r\n");
    EXPECT_EQ(lines.value(0), QStringLiteral("1 darab megrendelés rögzítve!"));
    EXPECT_EQ(lines.value(1), QStringLiteral("Rögzítve: ") + r.Orders[0].Sorszam.BIZSORSZAM + QStringLiteral(" (C01 Forrás C01, 1 tétel)"));
    EXPECT_EQ(lines.value(2), QStringLiteral("Nem rögzítve: C02 Forrás C02, 1 tétel"));
    EXPECT_EQ(shop.MegfejColumn("SRCKOD"), QStringList({"C01"}));

    // The rest comes back with the next new order and is recorded once.
    QFile::remove(blocked);
    TOrderEntry again(&cat.products, OrderParams());
    again.StartItems();
    EXPECT_EQ(again.LoadWorkingItems(), 1);
    EXPECT_EQ(ItemQuantities(again), (QMap<QString, double>{{"B1", 1}}));
    EXPECT_EQ(again.RecordOrder(Header(), shop.store).Written, 1);
    EXPECT_EQ(shop.MegfejColumn("SRCKOD"), QStringList({"C01", "C02"}));
    EXPECT_FALSE(QFile::exists(TOrderEntry::WorkingCopyFileName()));
}

TEST(RecordOrder, NothingRecordedKeepsEverything)
{
    TOrderFolder shop;
    QFile::remove(MegfejFileName());  // the header table is gone: no order can get a number
    TCatalogue cat;
    TOrderEntry e(&cat.products, OrderParams());
    e.StartItems();
    ASSERT_TRUE(e.SetQuantity("A1", 2));
    ASSERT_TRUE(e.SetQuantity("B1", 1));
    TRecordingMessages msgs;
    EXPECT_EQ(e.RecordOrder(Header(), shop.store).Written, 0);
    EXPECT_EQ(Shown(msgs), QStringList({QStringLiteral("Megrendelés|Hiba keletkezett rögzítés során!")}));
    TOrderEntry again(&cat.products, OrderParams());
    again.StartItems();
    // Nothing was written, so both items are still in the working copy.
    EXPECT_EQ(again.LoadWorkingItems(), 2);
}

TEST(RecordOrder, APartlySavedCopyKeepsItsRestBesideTheUnfinishedNewOrder)
{
    TOrderFolder shop;
    TCatalogue cat;
    {  // an unfinished new order waits in the working copy
        TOrderEntry unfinished(&cat.products, OrderParams());
        unfinished.StartItems();
        ASSERT_TRUE(unfinished.SetQuantity("A3", 9));
        ASSERT_TRUE(unfinished.SetQuantity("B1", 4));
    }
    shop.BlockSecondDocument();
    TOrderEntry copy(&cat.products, OrderParams(TOrderSaveMode::SaveAsNew));
    copy.StartItems();
    ASSERT_TRUE(copy.SetQuantity("A1", 2));
    ASSERT_TRUE(copy.SetQuantity("B1", 1));
    TRecordingMessages msgs;
    // The C01 order is written and the C02 order is blocked, so the copy's B1 with 1 is left
    // unrecorded.
    EXPECT_EQ(copy.RecordOrder(Header(), shop.store).Written, 1);
    ASSERT_EQ(msgs.shown.size(), 1);
    EXPECT_TRUE(msgs.shown[0].text.endsWith(QStringLiteral("A nem rögzített tételek a következő új megrendelésnél újra megjelennek.")));
    TOrderEntry next(&cat.products, OrderParams());
    next.StartItems();
    next.LoadWorkingItems();
    // The copy's unrecorded B1 joins the unfinished order's B1; nothing of either is lost.
    EXPECT_EQ(ItemQuantities(next), (QMap<QString, double>{{"A3", 9}, {"B1", 5}}));
    next.rxDetail.Locate("KOD", "B1");
    // 4 + 1 = 5 pieces of B1 at 12.5 gives a net value of 62.5.
    EXPECT_DOUBLE_EQ(next.rxDetail.FieldValue("NETTO").toDouble(), 5 * 12.5);
}

TEST(RecordOrder, ARefusedHeaderIsNamedAndTheRecordedOrderIsNotWrittenAgain)
{
    TOrderFolder shop;
    // The longest orderer identifier and the last five-digit serial: the second order's number
    // would not fit its column, so the store refuses that header.
    shop.store.RendeloID = "ABCDEFGHIJK";
    {
        TDbf t;
        ASSERT_TRUE(OpenDBF(t, SorszamFileName(), 1250));
        t.Append();
        // The first order takes serial 99999, shown as ABCDEFGHIJK-26-99999. The second order's
        // 100000 would need six digits.
        t.SetFieldValue("ID", "ABCDEFGHIJK2026");
        t.SetFieldValue("SORSZAM", 99999);
        t.Post();
    }
    TCatalogue cat;
    TOrderEntry e(&cat.products, OrderParams());
    e.StartItems();
    ASSERT_TRUE(e.SetQuantity("A1", 2));
    ASSERT_TRUE(e.SetQuantity("B1", 1));
    TRecordingMessages msgs;
    const TRecordOrderResult r = e.RecordOrder(Header(), shop.store);
    EXPECT_EQ(r.Written, 1);
    ASSERT_EQ(r.Orders.size(), 2);
    EXPECT_EQ(r.Orders[1].Status, TOrderWriteStatus::NoNumber);
    // The entry keeps only the unwritten C02 item, B1. The written C01 order is not kept for
    // another attempt.
    ASSERT_EQ(msgs.shown.size(), 2);  // the store's refusal, then the summary
    EXPECT_EQ(msgs.shown[1].text.split("\r\n").mid(0, 3),
              QStringList({QStringLiteral("1 darab megrendelés rögzítve!"),
                           QStringLiteral("Rögzítve: ABCDEFGHIJK-26-99999 (C01 Forrás C01, 1 tétel)"),
                           QStringLiteral("Nem rögzítve: C02 Forrás C02, 1 tétel")}));
    EXPECT_EQ(shop.MegfejColumn("BIZSORSZAM"), QStringList({"ABCDEFGHIJK-26-99999"}));
    EXPECT_EQ(ItemQuantities(e), (QMap<QString, double>{{"B1", 1}}));
}

TEST(OrderEntryRules, AWorkingCopyCutShortGivesBackItsWholeItems)
{
    TTempProgramDir dir;
    QFile fixture(FixturePath("orders-working-copy-cut-short.fdb"));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    // Places a stored, cut-short file where the working copy is read from.
    dir.Write("Data/temptetel.fdb", fixture.readAll());
    TCatalogue cat;
    TOrderEntry e(&cat.products, OrderParams());
    e.StartItems();
    // The second record lost its quantity and prices: it is not an item to order.
    EXPECT_EQ(e.LoadWorkingItems(), 1);
    EXPECT_EQ(ItemQuantities(e), (QMap<QString, double>{{"A1", 5}}));
    EXPECT_FALSE(ProductValue(cat.products, "A2", "RENDMENNY").isValid());
    // 5 × 12.5 = 62.5, and × 1.27 = 79.375, which matches 79.38.
    EXPECT_DOUBLE_EQ(e.BruttoSum(), 79.38);
}
