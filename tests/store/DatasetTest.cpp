/*
 * Tests an in-memory dataset, TRxMemoryData, and the TDataSetModel built on it. The areas covered
 * are value conversion and nulls, navigation, filtering, Hungarian alphabetical sorting, locating,
 * bookmarks, edit states, signal batching and copying. Most tests share a fixture of four stored
 * rows, A1 to D4, and read the visible order through Codes. The sort tests build their own tables.
 * They check the order the dataset reports against a stable sort of row indices that uses
 * CompareTextHu or a numeric comparison.
 */
#include "DataSetModel.h"
#include "MemData.h"
#include "TextOrder.h"
#include "GTestQt.h"

#include <QSignalSpy>
#include <cmath>
#include <limits>
#include <numeric>
#include <gtest/gtest.h>

namespace {
// KELT is the only field AddProduct never sets, so it stays null in every fixture row. AR carries
// the extra 2, and the model later shows its values with two decimals.
TFieldDefs ProductFields()
{
    return {{"KOD", TFieldType::String, 20}, {"NEV", TFieldType::String, 60}, {"RENDMENNY", TFieldType::Integer, 10},
            {"AR", TFieldType::Float, 14, 2}, {"AKCIOS", TFieldType::Boolean}, {"KELT", TFieldType::Date}};
}

// menny is a QVariant so a caller can pass QVariant() and store a null integer. Append opens a new
// row and Post commits it, so each call adds exactly one row.
void AddProduct(TRxMemoryData& t, const QString& kod, const QString& nev, const QVariant& menny, double ar, bool akcios)
{
    t.Append();
    t.SetFieldValue("KOD", kod);
    t.SetFieldValue("NEV", nev);
    t.SetFieldValue("RENDMENNY", menny);
    t.SetFieldValue("AR", ar);
    t.SetFieldValue("AKCIOS", akcios);
    t.Post();
}

// Walks the current view from First to Eof, so the result follows the active filter and sort. It
// then returns to the saved bookmark, which leaves the caller's current row unchanged after the
// check.
QStringList Codes(TDataSet& ds)
{
    QStringList out;
    const TBookmark keep = ds.GetBookmark();
    for (ds.First(); !ds.Eof(); ds.Next()) out << ds.FieldValue("KOD").toString();
    ds.GotoBookmark(keep);
    return out;
}

// Stored values are as follows. A1 has AR 120.5 and AKCIOS true. B2 has a null RENDMENNY and AR
// 99. C3 has RENDMENNY 0, AR 1500 and AKCIOS true. D4 has RENDMENNY 12 and AR 640.
struct TMemFixture : ::testing::Test {
    TRxMemoryData t;
    void SetUp() override
    {
        t.CreateTable(ProductFields());
        AddProduct(t, "A1", "Őszibarack", 3, 120.5, true);
        AddProduct(t, "B2", "alma", QVariant(), 99, false);
        AddProduct(t, "C3", "Ürmös bor", 0, 1500, true);
        AddProduct(t, "D4", "Barack lekvár", 12, 640, false);
    }
};
}

// A null or unknown field reads as an invalid QVariant instead of throwing. AsInteger reads a null
// as 0, and FieldIndex matches the name regardless of case.
TEST_F(TMemFixture, ValuesTypesAndNulls)
{
    ASSERT_TRUE(t.Locate("KOD", "B2"));
    EXPECT_FALSE(t.FieldValue("RENDMENNY").isValid());
    EXPECT_EQ(t.AsInteger(t.FieldIndex("rendmenny")), 0);
    EXPECT_EQ(t.FieldValue("AR").toDouble(), 99.0);
    EXPECT_EQ(t.FieldValue("AKCIOS").typeId(), QMetaType::Bool);
    EXPECT_FALSE(t.FieldValue("NINCS").isValid());
    EXPECT_FALSE(t.FieldValue("KELT").isValid());
    EXPECT_EQ(t.RecordCount(), 4);
    // A text into a numeric field is converted; a non-number is refused and the buffer stays.
    t.Edit();
    t.SetFieldValue("RENDMENNY", "7");
    // The rejected value throws, yet the row stays in edit state. Post therefore still commits the
    // earlier "7", and AR keeps 99.
    EXPECT_THROW(t.SetFieldValue("AR", "sok"), EDataSetError);
    t.Post();
    EXPECT_EQ(t.FieldValue("RENDMENNY").toLongLong(), 7);
    EXPECT_EQ(t.FieldValue("AR").toDouble(), 99.0);
}

// TextToNumber accepts a decimal comma, surrounding spaces and exponents. It rejects NaN, infinity
// and overflow ("1e400"), and VariantToFloat maps each rejected text to 0. The cases run in order
// on the same row, so a rejected text leaves the last accepted value: after "1e3" AR holds 1000,
// and "nan" through "1e400" all keep it.
TEST_F(TMemFixture, NotANumberAndInfinityAreNoNumbers)
{
    struct {
        const char* text;
        bool number;
        double value;
    } cases[] = {
        {"12,5", true, 12.5}, {" -3 ", true, -3}, {"1e3", true, 1000},
        {"nan", false, 0}, {"NaN", false, 0}, {"inf", false, 0}, {"-inf", false, 0}, {"infinity", false, 0}, {"1e400", false, 0},
    };
    ASSERT_TRUE(t.Locate("KOD", "A1"));
    for (const auto& c : cases) {
        double d = -1;
        EXPECT_EQ(TextToNumber(c.text, d), c.number) << c.text;
        EXPECT_EQ(VariantToFloat(QString(c.text)), c.value) << c.text;
        t.Edit();
        if (c.number) {
            t.SetFieldValue("AR", QString(c.text));
            EXPECT_EQ(t.FieldValue("AR").toDouble(), c.value) << c.text;
        } else {
            EXPECT_THROW(t.SetFieldValue("AR", QString(c.text)), EDataSetError) << c.text;
            EXPECT_THROW(t.SetFieldValue("RENDMENNY", QString(c.text)), EDataSetError) << c.text;
        }
        t.Post();
        // Rejected texts never reach the row, so AR stays finite after every case.
        EXPECT_TRUE(std::isfinite(t.AsFloat(t.FieldIndex("AR")))) << c.text;
    }
    EXPECT_EQ(VariantToFloat(std::numeric_limits<double>::quiet_NaN()), 0.0);
}

// RecNo is zero-based. Moving past the last row sets Eof but keeps RecNo at 3. An emptied table
// reports Eof with RecNo -1, and Edit or Delete on it throws.
TEST_F(TMemFixture, NavigationEofBofAndEmptyTable)
{
    t.First();
    EXPECT_TRUE(t.Bof());
    EXPECT_EQ(t.RecNo(), 0);
    int n = 0;
    while (!t.Eof()) {
        ++n;
        t.Next();
    }
    EXPECT_EQ(n, 4);
    EXPECT_EQ(t.RecNo(), 3);  // Eof keeps the last row current
    t.Prior();
    EXPECT_EQ(t.RecNo(), 2);
    t.EmptyTable();
    EXPECT_TRUE(t.IsEmpty());
    EXPECT_TRUE(t.Eof());
    EXPECT_EQ(t.RecNo(), -1);
    EXPECT_THROW(t.Edit(), EDataSetError);
    EXPECT_THROW(t.Delete(), EDataSetError);
    t.Close();
    EXPECT_FALSE(t.FieldValue("KOD").isValid());
    EXPECT_EQ(t.RecordCount(), 0);
}

// The filter keeps the rows with AKCIOS true, A1 and C3. The unfiltered NEV order is alma, Barack
// lekvár, Őszibarack, Ürmös bor, with lowercase "alma" before "Barack". Descending AR gives 1500,
// 640, 120.5, 99. An empty field list returns the stored order.
TEST_F(TMemFixture, FilterSortAndCurrentRowKept)
{
    ASSERT_TRUE(t.Locate("KOD", "C3"));
    t.SetOnFilterRecord([](TDataSet& ds) { return ds.FieldValue("AKCIOS").toBool(); });
    t.SetFiltered(true);
    EXPECT_EQ(Codes(t), QStringList({"A1", "C3"}));
    EXPECT_EQ(t.FieldValue("KOD").toString(), "C3");  // still passes, still current
    t.SortOnFields({"NEV"});
    EXPECT_EQ(Codes(t), QStringList({"A1", "C3"}));  // Hungarian alphabet: Ő among the O's, before Ü among the U's
    t.SetFiltered(false);
    EXPECT_EQ(Codes(t), QStringList({"B2", "D4", "A1", "C3"}));  // sort survives refilter, case ignored
    t.SortOnFields({"AR"}, true);
    EXPECT_EQ(Codes(t), QStringList({"C3", "D4", "A1", "B2"}));
    t.SortOnFields({"RENDMENNY"});  // nulls first
    EXPECT_EQ(Codes(t).first(), "B2");
    t.SortOnFields({});
    EXPECT_EQ(Codes(t), QStringList({"A1", "B2", "C3", "D4"}));
}

// RecordCount counts only visible rows. After A1 fails the filter, C3 is the only visible row, so
// the count stays 1 even after E5 is stored.
TEST_F(TMemFixture, EditedRowThatFailsTheFilterLeavesTheView)
{
    t.SetOnFilterRecord([](TDataSet& ds) { return ds.FieldValue("AKCIOS").toBool(); });
    t.SetFiltered(true);
    ASSERT_TRUE(t.Locate("KOD", "A1"));
    t.Edit();
    t.SetFieldValue("AKCIOS", false);
    EXPECT_EQ(t.FieldValue("AKCIOS").toBool(), false);  // the buffer is what reads see
    t.Post();
    EXPECT_EQ(Codes(t), QStringList({"C3"}));
    AddProduct(t, "E5", "Nem akciós", 1, 1, false);  // appended but filtered out
    EXPECT_EQ(t.RecordCount(), 1);
    t.SetFiltered(false);
    EXPECT_EQ(t.RecordCount(), 5);
}

// Each case starts on the last row, D4, so a failed Locate is shown to leave the cursor there. The
// text "640" matches a float field through conversion, and an invalid value matches a null.
TEST_F(TMemFixture, LocateOptions)
{
    struct {
        QString field;
        QVariant value;
        TLocateOptions opt;
        QString expect;  // empty: not found
    } cases[] = {
        {"NEV", "alma", 0, "B2"},
        {"NEV", "ALMA", 0, ""},
        {"NEV", "ALMA", loCaseInsensitive, "B2"},
        {"NEV", "bar", loCaseInsensitive | loPartialKey, "D4"},
        {"NEV", "őszi", loCaseInsensitive | loPartialKey, "A1"},
        {"AR", "640", 0, "D4"},
        {"AR", 1500, 0, "C3"},
        {"RENDMENNY", QVariant(), 0, "B2"},
        {"NINCS", "x", 0, ""},
    };
    for (const auto& c : cases) {
        t.Last();
        const bool found = t.Locate(c.field, c.value, c.opt);
        EXPECT_EQ(found, !c.expect.isEmpty()) << c.field.toStdString() << " " << c.value.toString().toStdString();
        EXPECT_EQ(t.FieldValue("KOD").toString(), found ? c.expect : QString("D4"));
    }
    // Both fields must match. A1 also has AKCIOS true but RENDMENNY 3, so only C3 qualifies.
    EXPECT_TRUE(t.Locate(QStringList{"AKCIOS", "RENDMENNY"}, QVariantList{true, 0}));
    EXPECT_EQ(t.FieldValue("KOD").toString(), "C3");
}

// Deleting B2 makes the following row, C3, current. Deleting the last row, D4, falls back to the
// previous one, again C3. A bookmark outlives deletions of other rows, but GotoBookmark returns
// false once the filter hides its row.
TEST_F(TMemFixture, BookmarksAndDelete)
{
    ASSERT_TRUE(t.Locate("KOD", "C3"));
    const TBookmark c3 = t.GetBookmark();
    ASSERT_TRUE(t.Locate("KOD", "B2"));
    t.Delete();
    EXPECT_EQ(t.FieldValue("KOD").toString(), "C3");  // the next row becomes current
    EXPECT_EQ(t.RecordCount(), 3);
    t.First();
    EXPECT_TRUE(t.GotoBookmark(c3));
    EXPECT_EQ(t.FieldValue("KOD").toString(), "C3");
    t.Last();
    t.Delete();
    EXPECT_EQ(t.FieldValue("KOD").toString(), "C3");  // at the end the previous one
    t.SetOnFilterRecord([](TDataSet& ds) { return ds.FieldValue("KOD").toString() != "C3"; });
    t.SetFiltered(true);
    EXPECT_FALSE(t.GotoBookmark(c3));  // filtered out
    EXPECT_EQ(Codes(t), QStringList({"A1"}));
}

// Cancel drops an appended row entirely. Moving while inserting posts the row and returns to
// Browse, so a later SetFieldValue without Edit throws.
TEST_F(TMemFixture, AppendCancelAndNavigationPosts)
{
    t.Append();
    t.SetFieldValue("KOD", "X9");
    t.Cancel();
    EXPECT_EQ(t.RecordCount(), 4);
    EXPECT_FALSE(t.Locate("KOD", "X9"));
    t.Append();
    t.SetFieldValue("KOD", "Y8");
    t.First();  // moving posts the row
    EXPECT_EQ(t.State(), TDataSetState::Browse);
    EXPECT_TRUE(t.Locate("KOD", "Y8"));
    EXPECT_THROW(t.SetFieldValue("KOD", "Z"), EDataSetError);  // not in edit state
}

// The guards nest. Signals stay quiet until the outer guard is destroyed, and then DataChanged and
// CurrentChanged fire once each while RowChanged does not fire at all.
TEST_F(TMemFixture, DisabledControlsEmitOnceWhenEnabled)
{
    QSignalSpy data(&t, &TDataSet::DataChanged), current(&t, &TDataSet::CurrentChanged), row(&t, &TDataSet::RowChanged);
    {
        TDisableControls off(&t);
        TDisableControls nested(&t);
        for (t.First(); !t.Eof(); t.Next()) {
            t.Edit();
            t.SetFieldValue("RENDMENNY", 1);
            t.Post();
        }
    }
    EXPECT_EQ(data.count(), 1);
    EXPECT_EQ(current.count(), 1);
    EXPECT_EQ(row.count(), 0);
    t.First();
    t.Edit();
    t.SetFieldValue("NEV", "új");
    // Without a guard, a field change during edit emits RowChanged at once, with the current row
    // number, here 0, as its first argument.
    EXPECT_GE(row.count(), 1);
    EXPECT_EQ(row.last().at(0).toInt(), 0);
    t.Post();
}

// The filter keeps AR above 100 (A1 120.5, D4 640, C3 1500), and sorting by AR orders them.
// LoadFromDataSet copies only those visible rows, in view order, and returns 3. It also copies the
// field definitions and leaves the source cursor on C3.
TEST_F(TMemFixture, LoadFromDataSetCopiesTheView)
{
    t.SetOnFilterRecord([](TDataSet& ds) { return ds.FieldValue("AR").toDouble() > 100; });
    t.SetFiltered(true);
    t.SortOnFields({"AR"});
    ASSERT_TRUE(t.Locate("KOD", "C3"));
    TRxMemoryData copy;
    EXPECT_EQ(copy.LoadFromDataSet(t), 3);
    EXPECT_EQ(Codes(copy), QStringList({"A1", "D4", "C3"}));
    EXPECT_EQ(t.FieldValue("KOD").toString(), "C3");
    EXPECT_EQ(copy.Fields().size(), ProductFields().size());
    ASSERT_TRUE(copy.Locate("KOD", "A1"));
    EXPECT_EQ(copy.FieldValue("NEV").toString(), QStringLiteral("Őszibarack"));
}

// An empty column title falls back to the field name, and an unknown field gives invalid data. A
// float is shown with two decimals, and boolean true as "Igen".
TEST_F(TMemFixture, ModelFollowsDataSetBothWays)
{
    TDataSetModel model(&t);
    model.SetColumns({{"KOD", "Kód"}, {"AR", ""}, {"AKCIOS", "Akciós"}, {"NINCS", "Hiányzó"}});
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_EQ(model.columnCount(), 4);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "Kód");
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "AR");
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), "120.50");
    EXPECT_EQ(model.data(model.index(0, 2)).toString(), "Igen");
    EXPECT_FALSE(model.data(model.index(0, 3)).isValid());

    // The view's current row moves the dataset ...
    model.selectionModel()->setCurrentIndex(model.index(2, 0), QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(t.FieldValue("KOD").toString(), "C3");
    // ... and the dataset moves the view.
    t.First();
    EXPECT_EQ(model.selectionModel()->currentIndex().row(), 0);

    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    t.SetOnFilterRecord([](TDataSet& ds) { return ds.FieldValue("AKCIOS").toBool(); });
    t.SetFiltered(true);
    // Changing the filter resets the model once, and it then holds only C3 and A1, in stored
    // order.
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.data(model.index(1, 0)).toString(), "C3");

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // setData writes through to the dataset and emits dataChanged. Text that cannot convert is
    // refused with false, and the dataset is not left in edit state.
    EXPECT_TRUE(model.setData(model.index(1, 1), 2000.0));
    EXPECT_GE(changed.count(), 1);
    EXPECT_EQ(t.FieldValue("AR").toDouble(), 2000.0);
    EXPECT_FALSE(model.setData(model.index(1, 1), "nem szám"));
    EXPECT_EQ(t.State(), TDataSetState::Browse);
}

// The fixed seed makes the 400 rows the same on every run.
TEST(MemSort, KeyedSortMatchesPlainCaseInsensitiveOrder)
{
    // Texts sharing long prefixes, differing in case, accents, length and with nulls, plus a
    // numeric column with negatives: the keyed sorts must give the plain comparison's order
    // (CompareTextHu, one pair at a time), equal values keeping their stored order.
    const QStringList parts = {"alma", "Alma", "ALMAFA", "almafa ", QStringLiteral("álma"), QStringLiteral("Őszi"),
                               QStringLiteral("őszibarack"), "Csípős paprikakrém 1", "Csípős paprikakrém 10", "", "b"};
    TRxMemoryData t;
    t.CreateTable({{"NEV", TFieldType::String, 40}, {"AR", TFieldType::Float}});
    QVector<QVariant> names, prices;
    quint32 x = 12345;
    for (int i = 0; i < 400; ++i) {
        x = x * 1103515245u + 12345u;
        // About 1 in 13 names is null. A third of the rest get a digit from 0 to 6 appended, which
        // creates near-duplicates with long shared prefixes.
        const QVariant nev = (x >> 8) % 13 == 0 ? QVariant() : QVariant(parts[(x >> 4) % parts.size()] + ((x >> 12) % 3 ? QString() : QString::number(x % 7)));
        // (x >> 3) % 200 - 100 lies in -100 to 99, so prices run from -25 to 24.75 in steps of
        // 0.25. About 1 in 11 is null.
        const QVariant ar = (x >> 9) % 11 == 0 ? QVariant() : QVariant(double(int((x >> 3) % 200) - 100) / 4);
        t.Append();
        t.SetValue(0, nev);
        t.SetValue(1, ar);
        t.Post();
        names << nev;
        prices << ar;
    }
    for (bool desc : {false, true}) {
        for (int field : {0, 1}) {
            const QVector<QVariant>& v = field == 0 ? names : prices;
            QVector<int> expect(v.size());
            std::iota(expect.begin(), expect.end(), 0);
            std::stable_sort(expect.begin(), expect.end(), [&](int a, int b) {
                const QVariant& x1 = v[a];
                const QVariant& y1 = v[b];
                int c;
                // A null sorts below any value: a null a against a valid b gives c = -1. With desc
                // the comparator flips, so nulls go last, while stable_sort still keeps equal
                // values in stored order.
                if (!x1.isValid() || !y1.isValid()) c = int(x1.isValid()) - int(y1.isValid());
                else if (field == 0) c = CompareTextHu(x1.toString(), y1.toString());
                else c = x1.toDouble() < y1.toDouble() ? -1 : x1.toDouble() > y1.toDouble();
                return desc ? c > 0 : c < 0;
            });
            t.SortOnFields({field == 0 ? "NEV" : "AR"}, desc);
            QVector<qint64> got;
            // StoredRowAt gives the stored index of each view row, which is comparable with the
            // sorted index list.
            for (int r = 0; r < t.RecordCount(); ++r) got << t.StoredRowAt(r);
            QVector<qint64> want(expect.begin(), expect.end());
            EXPECT_EQ(got, want) << "field " << field << " desc " << desc;
        }
    }
}

TEST(MemSort, TextsInHungarianAlphabeticalOrder)
{
    // Stored in this order; each case lists the names as a Hungarian reader expects them.
    struct {
        const char* what;
        QStringList stored;
        QStringList sorted;
        // Descending order is not a plain reversal when names compare equal. In the third case
        // "alma 1" stays before "Alma 1" in both directions.
        QStringList descending;  // empty: sorted backwards (no equal names)
    } cases[] = {
        {"accented capitals among their letters",
         {"Zsír", "Őszibarack", "Étcsokoládé", "alma", "Ecet", "Ostya", "Öntet", "Ürmös bor", "Uborka"},
         {"alma", "Ecet", "Étcsokoládé", "Ostya", "Öntet", "Őszibarack", "Uborka", "Ürmös bor", "Zsír"},
         {}},
        {"double letters after their first letter",
         {"Szilva", "Csoki", "Zsír", "Sör", "Cukor", "Zöld tea", "Gyömbér", "Gomba"},
         {"Cukor", "Csoki", "Gomba", "Gyömbér", "Sör", "Szilva", "Zöld tea", "Zsír"},
         {}},
        {"letter case ignored, equal names keep their stored order",
         {"ALMA 2", "alma 1", "Alma 1", "BAB", "bab"},
         {"alma 1", "Alma 1", "ALMA 2", "BAB", "bab"},
         {"BAB", "bab", "ALMA 2", "alma 1", "Alma 1"}},
    };
    for (const auto& c : cases) {
        TRxMemoryData t;
        t.CreateTable({{"NEV", TFieldType::String, 40}, {"KOD", TFieldType::Integer, 4}});
        for (int i = 0; i < c.stored.size(); ++i) {
            t.Append();
            t.SetValue(0, c.stored[i]);
            // KOD is 0 in every row, so sorting on KOD then NEV must reproduce the NEV-only order.
            t.SetValue(1, 0);  // the same in every row: the two-field sort is decided by the name
            t.Post();
        }
        const auto names = [&t] {
            QStringList out;
            for (int r = 0; r < t.RecordCount(); ++r) out << t.ValueAt(r, 0).toString();
            return out;
        };
        QStringList reversed = c.descending;
        if (reversed.isEmpty())
            for (int i = c.sorted.size() - 1; i >= 0; --i) reversed << c.sorted[i];
        t.SortOnFields({"NEV"});
        EXPECT_EQ(names(), c.sorted) << c.what << " (keyed)";
        t.SortOnFields({"NEV"}, true);
        EXPECT_EQ(names(), reversed) << c.what << " (keyed, descending)";
        t.SortOnFields({"KOD", "NEV"});
        EXPECT_EQ(names(), c.sorted) << c.what << " (two fields)";
    }
}

// Editing Alma to Zúzmara and appending Bab gives Bab, Cékla, Dió, Zúzmara. Clearing Dió then
// moves it first, and its null reads back as an empty string.
TEST(MemSort, ChangedTextsAreSortedByTheirNewValue)
{
    // The ranks of a column are kept between sorts; an edit, an appended row or a cleared value
    // must show in the next sort.
    TRxMemoryData t;
    t.CreateTable({{"NEV", TFieldType::String, 40}});
    for (const char* n : {"Dió", "Alma", "Cékla"}) {
        t.Append();
        t.SetValue(0, QString::fromUtf8(n));
        t.Post();
    }
    const auto names = [&t] {
        QStringList out;
        for (int r = 0; r < t.RecordCount(); ++r) out << t.ValueAt(r, 0).toString();
        return out;
    };
    t.SortOnFields({"NEV"});
    EXPECT_EQ(names(), QStringList({"Alma", "Cékla", "Dió"}));
    ASSERT_TRUE(t.Locate("NEV", "Alma"));
    t.Edit();
    t.SetFieldValue("NEV", "Zúzmara");
    t.Post();
    t.Append();
    t.SetFieldValue("NEV", "Bab");
    t.Post();
    t.SortOnFields({"NEV"});
    EXPECT_EQ(names(), QStringList({"Bab", "Cékla", "Dió", "Zúzmara"}));
    ASSERT_TRUE(t.Locate("NEV", "Dió"));
    t.Edit();
    t.SetFieldValue("NEV", QVariant());
    t.Post();
    t.SortOnFields({"NEV"});
    EXPECT_EQ(names(), QStringList({"", "Bab", "Cékla", "Zúzmara"}));  // nulls first
}
