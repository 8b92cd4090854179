// The order header as the header editor's OK fills it.
#include "OrderHeaderRules.h"
#include "MemData.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {
// AddCustomers builds a customer table with code, name, postcode, town and street columns and
// posts two rows. Values are set by field position, so each row's strings must follow the
// CreateTable column order.
void AddCustomers(TRxMemoryData& t)
{
    t.CreateTable({{"VKOD", TFieldType::String, 10}, {"VNEV", TFieldType::String, 50}, {"VIRS", TFieldType::String, 10},
                   {"VVAR", TFieldType::String, 40}, {"VUTC", TFieldType::String, 50}});
    // V001's name and street hold accented letters, so the info text check below also covers
    // non-ASCII text.
    const QList<QStringList> rows = {{"V001", QStringLiteral("ÉDES BOLT"), "1111", "Budapest", QStringLiteral("Fő utca 1.")},
                                     {"V002", "KIS KFT", "6720", "Szeged", QStringLiteral("Kárász u. 2.")}};
    for (const QStringList& r : rows) {
        t.Append();
        for (int f = 0; f < r.size(); ++f) t.SetValue(f, r[f]);
        t.Post();
    }
}
}  // namespace

// MakeOrderHeader is checked against every header field the editor's OK fills, once for each
// combination of visible customer and agent fields.
TEST(OrderHeaderRules, OkFillsTheHeaderFromCustomerAndSettings)
{
    TRxMemoryData customers;
    AddCustomers(customers);
    // The clock is passed in rather than read. The expectations want KELT as this date at midnight
    // and IDO as hours and minutes only: 09:07:31 gives "09:07".
    const QDateTime now(QDate(2026, 12, 12), QTime(9, 7, 31));
    // Each case gives the two visibility settings, the typed customer code and the expected name,
    // town and agent. For "v002" the lookup finds nothing, because it matches the case exactly.
    // With the agent field hidden, the agent comes from DefUgynokKod ("DEF"), not from the typed
    // "A9".
    struct Case {
        const char* name;
        bool useUgyfel, useUgynok;
        QString code;
        QString wantName, wantTown, wantAgent;
    } cases[] = {
        {"customer found, agent field shown", true, true, "V002", "KIS KFT", "Szeged", "A9"},
        {"unknown code kept, name and address empty", true, true, "V999", "", "", "A9"},
        {"customer code matched exactly (case counts)", true, false, "v002", "", "", "DEF"},
        {"customer fields hidden: no customer", false, false, "V002", "", "", "DEF"},
    };
    for (const Case& c : cases) {
        TMainIni s;
        s.UseUgyfelKod = c.useUgyfel;
        s.UseUgynokKod = c.useUgynok;
        s.DefBoltKod = "B1";
        s.DefUgynokKod = "DEF";
        TOrderHeaderInput in;
        in.UgyfelKod = c.code;
        in.UgynokKod = "A9";
        in.SzallHat = QDateTime(QDate(2026, 12, 20), QTime(0, 0));
        in.Megj1 = "m1";
        in.Netto = 10;
        in.Brutto = 12.7;
        // The customer table goes in as a pointer. With UseUgyfelKod off, the expected UGYFELKOD
        // is empty even though a code was typed, and no name or town is looked up.
        const TMegFej h = MakeOrderHeader(s, in, &customers, now);
        EXPECT_EQ(h.UGYFELKOD, c.useUgyfel ? c.code : QString()) << c.name;
        EXPECT_EQ(h.UGYFELNEV, c.wantName) << c.name;
        EXPECT_EQ(h.VAROS, c.wantTown) << c.name;
        EXPECT_EQ(h.UGYNOKKOD, c.wantAgent) << c.name;
        EXPECT_EQ(h.BOLTKOD, "B1") << c.name;
        EXPECT_EQ(h.KELT, QDateTime(QDate(2026, 12, 12), QTime(0, 0))) << c.name;
        EXPECT_EQ(h.IDO, "09:07") << c.name;
        EXPECT_EQ(h.SZALLHAT, in.SzallHat) << c.name;
        EXPECT_EQ(h.MEGJ1, "m1") << c.name;
        EXPECT_EQ(h.BRUTTO, 12.7) << c.name;
        // SRCKOD is expected empty in every case, whatever the settings.
        EXPECT_TRUE(h.SRCKOD.isEmpty()) << c.name;
    }
}

TEST(OrderHeaderRules, CustomerInfoAndMandatoryCode)
{
    TRxMemoryData customers;
    AddCustomers(customers);
    TVevo v;
    // FindCustomer fills v and returns true on a code match. An empty code or a null table gives
    // false.
    ASSERT_TRUE(FindCustomer(&customers, "V001", v));
    // The info text is the name, then "postcode town", then the street, joined with CRLF.
    EXPECT_EQ(CustomerInfoText(v), QStringLiteral("ÉDES BOLT\r\n1111 Budapest\r\nFő utca 1."));
    EXPECT_FALSE(FindCustomer(&customers, "", v));
    EXPECT_FALSE(FindCustomer(nullptr, "V001", v));

    struct Case {
        bool kotelezo, useUgyfel;
        QString code;
        bool ok;
        int messages;
    } cases[] = {{true, true, "", false, 1}, {true, true, "V1", true, 0}, {true, false, "", true, 0}, {false, true, "", true, 0}};
    for (const Case& c : cases) {
        // The recorder is not handed to the check. It collects whatever messages are shown while
        // it exists, so it is made fresh per case to count only that case's messages.
        TRecordingMessages msgs;
        TMainIni s;
        s.KotelezoUgyfelkod = c.kotelezo;
        s.UseUgyfelKod = c.useUgyfel;
        TOrderHeaderInput in;
        in.UgyfelKod = c.code;
        EXPECT_EQ(CheckOrderHeaderInput(s, in), c.ok);
        ASSERT_EQ(msgs.shown.size(), c.messages);
        if (c.messages) {
            EXPECT_EQ(msgs.shown[0].title, QStringLiteral("Kötelező mező"));
            EXPECT_EQ(msgs.shown[0].text, QStringLiteral("Kötelező az ügyfélkód kitöltése!"));
        }
    }
}

TEST(OrderHeaderRules, EditorStartsPerMode)
{
    TMainIni s;
    s.DefUgynokKod = "DEF";
    TMegFej cur;
    cur.UGYFELKOD = "V1";
    cur.UGYNOKKOD = "U7";
    cur.MEGJ2 = "m2";
    cur.SZALLHAT = QDateTime(QDate(2026, 1, 2), QTime(0, 0));
    // New takes the agent from the settings default and leaves the customer empty, ignoring the
    // current header.
    const TOrderHeaderInput n = InitialOrderHeaderInput(TOrderSaveMode::New, s, cur);
    EXPECT_EQ(n.UgynokKod, "DEF");
    EXPECT_TRUE(n.UgyfelKod.isEmpty());
    // Modify starts from the current header's customer, agent, remark and deadline.
    const TOrderHeaderInput m = InitialOrderHeaderInput(TOrderSaveMode::Modify, s, cur);
    EXPECT_EQ(m.UgyfelKod, "V1");
    EXPECT_EQ(m.UgynokKod, "U7");
    EXPECT_EQ(m.Megj2, "m2");
    EXPECT_EQ(m.SzallHat, cur.SZALLHAT);
    // SaveAsNew takes neither the default agent nor the current deadline: both start empty or
    // invalid.
    const TOrderHeaderInput a = InitialOrderHeaderInput(TOrderSaveMode::SaveAsNew, s, cur);
    EXPECT_TRUE(a.UgynokKod.isEmpty());
    EXPECT_FALSE(a.SzallHat.isValid());
}
