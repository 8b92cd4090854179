// The product list as the shop uses it, in a temporary program folder: browse mode, the filter
// boxes and their re-filter rules, quantities by keys, barcodes and inventory files, the item
// grid's keys, and recording an order through the header dialog. The quantity and header dialogs
// are the real ones, answered by TModalAnswer; messages are recorded.
#include "MainIni.h"
#include "ModalAnswer.h"
#include "OrderEntry.h"
#include "Paths.h"
#include "TestSupport.h"
#include "UtilDataSet.h"
#include "UtilFileDB.h"
#include "dMainData.h"
#include "frmCikkLista.h"
#include "frmInputInt.h"
#include "frmMegrendEdit.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

namespace {
void MakeDbf(const QString& file, const TListDBFField& fields, const QVector<QVariantList>& rows)
{
    // The table is created in code page 1250 and each row is appended field by field in field
    // order.
    QVERIFY(CreateDBFTable(file, fields, 1250));
    TDbf t;
    QVERIFY(t.Open(file, 1250));
    for (const QVariantList& r : rows) {
        t.Append();
        for (int i = 0; i < r.size(); ++i) t.SetValue(i, r[i]);
        t.Post();
    }
    t.Close();
}

TListDBFField Fields(const QVector<std::tuple<const char*, TFieldType, int, int>>& list)
{
    TListDBFField l;
    // Each tuple is name, type, size and decimals; AddDBFField takes the decimals before the size.
    for (const auto& [name, type, size, dec] : list) AddDBFField(l, name, type, false, dec, size);
    return l;
}

// KOD, NEV, CEGKOD, CEGNEV, KARSZORZO, DBNEAR, KARNEAR, AFA_KULCS, UGYNEV, AKCIOS, TIPUSNEV, TIPUS1
struct TProduct {
    QString kod, nev, ceg;
    double kar, dbnear, karnear, afa;
    QString gyarto;
    bool akcios;
    QString tipusnev;
    int tipus;
};

// These rows drive the filter expectations. K1 and K3 are promoted and of type 1; K2 and K4 are
// not promoted and of type 2. Source C1 holds K1 and K2, source C2 holds K3 and K4.
const QVector<TProduct> KProducts = {
    {"K1", QStringLiteral("Almalé 1 l"), "C1", 12, 12.5, 11, 27, "Zeta Kft.", true, QStringLiteral("Heti akció"), 1},
    {"K2", "Barack", "C1", 0, 100, 100, 27, QStringLiteral("Ábel Zrt."), false, "", 2},
    {"K3", "Citromlé", "C2", 6, 50, 45, 5, "Zeta Kft.", true, "Havi", 1},
    {"K4", "Dinnye", "C2", 0, 300, 300, 27, "Omega Bt.", false, "", 2},
};

void FillProducts(TRxMemoryData& t)
{
    t.CreateTable({{"KOD", TFieldType::String, 20}, {"NEV", TFieldType::String, 50}, {"RENDMENNY", TFieldType::Float},
                   {"SUMMENNY", TFieldType::Float}, {"MINRMENNY", TFieldType::Float}, {"DBNEAR", TFieldType::Float},
                   {"DBBEAR", TFieldType::Float}, {"KARNEAR", TFieldType::Float}, {"KARBEAR", TFieldType::Float},
                   {"AFA_KULCS", TFieldType::Float}, {"KARSZORZO", TFieldType::Float}, {"UGYNEV", TFieldType::String, 50},
                   {"AKCIOS", TFieldType::Boolean}, {"TIPUSNEV", TFieldType::String, 50}, {"CEGKOD", TFieldType::String, 20},
                   {"CEGNEV", TFieldType::String, 50}, {"TIPUS1", TFieldType::Integer}});
    for (const TProduct& p : KProducts) {
        t.Append();
        t.SetFieldValue("KOD", p.kod);
        t.SetFieldValue("NEV", p.nev);
        t.SetFieldValue("SUMMENNY", 10.0);
        t.SetFieldValue("MINRMENNY", 0.0);
        t.SetFieldValue("DBNEAR", p.dbnear);
        // Gross prices are the net prices raised by the VAT rate, e.g. K1: 12.5 × 1.27 = 15.875.
        t.SetFieldValue("DBBEAR", p.dbnear * (1 + p.afa / 100));
        t.SetFieldValue("KARNEAR", p.karnear);
        t.SetFieldValue("KARBEAR", p.karnear * (1 + p.afa / 100));
        t.SetFieldValue("AFA_KULCS", p.afa);
        t.SetFieldValue("KARSZORZO", p.kar);
        t.SetFieldValue("UGYNEV", p.gyarto);
        t.SetFieldValue("AKCIOS", p.akcios);
        t.SetFieldValue("TIPUSNEV", p.tipusnev);
        t.SetFieldValue("CEGKOD", p.ceg);
        t.SetFieldValue("CEGNEV", p.ceg == "C1" ? QStringLiteral("Első forrás") : QStringLiteral("Második forrás"));
        t.SetFieldValue("TIPUS1", p.tipus);
        t.Post();
    }
    // RENDMENNY is left empty, and First makes K1 the current product.
    t.First();
}

QStringList Column(TDataSet* ds, const QString& field)
{
    QStringList out;
    if (!ds) return out;
    // Rows are read by index from the dataset as it stands, so a filtered view gives only its
    // matching codes.
    for (int r = 0; r < ds->RecordCount(); ++r) out << ds->ValueAt(r, ds->FieldIndex(field)).toString();
    return out;
}

void Type(QWidget* w, const QString& text)
{
    for (QChar ch : text) QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

bool ShowActive(QWidget* w)
{
    w->show();
    w->activateWindow();
    // The form must be the active window, so key clicks sent to it, and to the dialogs it opens,
    // reach it.
    return QTest::qWaitForWindowActive(w);
}

// Answers the quantity dialog with the keys typed into its number box, then Enter.
// then runs before Enter (to answer the dialog that follows).
std::unique_ptr<TModalAnswer> AnswerQuantity(const QString& typed, QString* seenTitle = nullptr,
                                             std::function<void()> then = {})
{
    return std::make_unique<TModalAnswer>([typed, seenTitle, then](QWidget* w) {
        auto* d = qobject_cast<TFormInputInt*>(w);
        QVERIFY(d);
        if (seenTitle) *seenTitle = d->windowTitle();
        // Selecting everything first makes the typed keys replace the box's default text.
        d->edtInt->selectAll();
        Type(d->edtInt, typed);
        if (then) then();
        QTest::keyClick(d->edtInt, Qt::Key_Return);
    });
}

// A double click as the platform delivers it: a click, then the double-click press. (QTest's own
// double click alone does not reach item views in this Qt version.)
void DoubleClick(QAbstractItemView* view, QPoint at)
{
    // The plain click comes before the double-click press.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
}

// Answers a series of modal dialogs, one step each, in order. The dialogs of InputValue may
// reuse one address, so each dialog answered is marked rather than remembered by address.
// Gives up after 10 s.
class TDialogScript {
public:
    explicit TDialogScript(QVector<std::function<void(QWidget*)>> steps) : FSteps(std::move(steps))
    {
        FClock.start();
        FTimer.setInterval(10);
        // The timer polls every 10 ms while a modal dialog's own event loop runs, so each step
        // executes inside that loop.
        QObject::connect(&FTimer, &QTimer::timeout, [this] { Poll(); });
        FTimer.start();
    }
    int Done() const { return FDone; }

private:
    void Poll()
    {
        QWidget* w = QApplication::activeModalWidget();
        // After 10 s any open modal widget is closed and polling stops, so a step that never
        // answered can't block the test.
        if (FClock.elapsed() > 10000 && w) w->close();  // a step that failed must not hang the test
        if (FDone >= FSteps.size() || FClock.elapsed() > 10000) return FTimer.stop();
        // A widget already marked is skipped, so one dialog never gets two steps.
        if (!w || w->property("kbAnswered").toBool()) return;
        w->setProperty("kbAnswered", true);
        // FDone counts the steps run; tests compare it with the number they expect, and 0 means no
        // dialog appeared.
        FSteps[FDone++](w);
    }
    QVector<std::function<void(QWidget*)>> FSteps;
    int FDone = 0;
    QTimer FTimer;
    QElapsedTimer FClock;
};

// A new order as the order list starts it, with the settings of the program folder.
TOrderEntryParams NewOrderParams()
{
    TOrderEntryParams p;
    p.OrderMode = true;
    // The settings come from the main.ini that Settings wrote into the temporary folder.
    ReadMainIni(p.Settings);
    return p;
}

bool GoTo(TFormCikkLista& form, const QString& code)
{
    // The search runs in the form's master dataset, so a filtered-out product is not found.
    return form.MasterDataSet()->Locate("KOD", code);
}
}  // namespace

class TCikkListaTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TTempProgramDir> FDir;
    std::unique_ptr<TRecordingMessages> FMessages;
    std::unique_ptr<TMainData> FData;

    // Writes a baseline main.ini for each test; change adjusts it before it is written.
    void Settings(const std::function<void(TMainIni&)>& change = {})
    {
        TMainIni s;
        s.RendeloID = "BOLT01";
        s.CheckKeszlet = 0;
        s.CheckKarton = 0;
        s.UseMinRend = false;
        s.UseKartonAr = true;
        s.TermekTipus = 1;
        s.PicWidth = 0;
        if (change) change(s);
        QVERIFY(WriteMainIni(s));
    }

    QStringList Texts(bool onlyShowMsg = true) const
    {
        QStringList t;
        // Each entry is "title|text". With onlyShowMsg false, other message kinds are listed too,
        // which lets a test count wait windows.
        for (const TShownMessage& m : FMessages->shown)
            if (!onlyShowMsg || m.kind == "ShowMsg") t << m.title + "|" + m.text;
        return t;
    }

private slots:
    void init()
    {
        // The C locale gives the decimal point seen in expected texts such as "396.00".
        QLocale::setDefault(QLocale::c());
        FDir = std::make_unique<TTempProgramDir>();
        CreateStartupFolders();
        FMessages = std::make_unique<TRecordingMessages>();
        // Only the archive's existence is needed; its missing-file case is tested separately.
        FDir->Write("Data/termek.zip", "PK");
        MakeDbf(GetDataDir() + "ceg.dbf", Fields({{"KOD", TFieldType::String, 20, 0}, {"BOLTNEV", TFieldType::String, 50, 0}}),
                {{"C1", QStringLiteral("Első forrás")}, {"C2", QStringLiteral("Második forrás")}});
        // FEJ 20 entries feed the promotion box, where the upper-case duplicate of "Heti akció"
        // does not appear. FEJ 4 entries feed the type box.
        MakeDbf(GetDataDir() + "Szotartetel.dbf",
                Fields({{"FEJ", TFieldType::Integer, 5, 0}, {"ID", TFieldType::Integer, 5, 0}, {"NEV", TFieldType::String, 50, 0}}),
                {{20, 1, QStringLiteral("Heti akció")}, {20, 2, "Havi"}, {20, 3, QStringLiteral("HETI AKCIÓ")},
                 {4, 1, "Italok"}, {4, 2, QStringLiteral("Gyümölcs")}});
        // The baseline sets TermekTipus to 1, which makes the type box filter on TIPUS1.
        Settings();
        FData = std::make_unique<TMainData>();
        QVERIFY(FData->CreateOrderTables());
        FData->LoadOrderHeaders();
        FillProducts(FData->rxmdTermek);
        GyartoList.clear();
        AddSimpleID(GyartoList, "G1", QStringLiteral("Ábel Zrt."));
        AddSimpleID(GyartoList, "G2", "Zeta Kft.");
        VonalkodList.clear();
        // Barcode 599ABC belongs to K2 and 5990003 to K3; the barcode and inventory tests rely on
        // this.
        TVonalkod v;
        v.TER_KOD = "K2";
        v.VONALKOD = "599ABC";
        VonalkodList << v;
        v.TER_KOD = "K3";
        v.VONALKOD = "5990003";
        VonalkodList << v;
    }
    void cleanup()
    {
        // Objects are released in reverse order of creation, and the global lists are cleared for
        // the next test.
        FData.reset();
        FMessages.reset();
        FDir.reset();
        VonalkodList.clear();
        GyartoList.clear();
    }

    void missingProductArchive()
    {
        QFile::remove(GetDataDir() + "termek.zip");
        ProductListOpen(*FData, false, TOrderSaveMode::New, QString());
        QCOMPARE(Texts(), QStringList{QStringLiteral("Cikktörzs|Hiányzik a termek.dbf fájl!")});
    }

    void opensPerMode_data()
    {
        QTest::addColumn<bool>("orderMode");
        QTest::addColumn<QString>("caption");
        QTest::newRow("browse") << false << "Cikklista [4 tétel]";
        QTest::newRow("order") << true << QStringLiteral("Megrendelés tételei [4 tétel]");
    }
    void opensPerMode()
    {
        QFETCH(bool, orderMode);
        QFETCH(QString, caption);
        FData->rxmdTermek.Edit();
        // The leftover quantity lets the test check that opening the form clears it.
        FData->rxmdTermek.SetFieldValue("RENDMENNY", 7.0);  // left over from an earlier order
        FData->rxmdTermek.Post();
        TFormCikkLista form(*FData, orderMode, TOrderSaveMode::New, QString());
        QVERIFY(ShowActive(&form));
        QCOMPARE(form.windowTitle(), caption);
        QCOMPARE(form.Tag(), orderMode ? 1 : 0);
        QCOMPARE(form.lblHelp->text(), orderMode ? QStringLiteral("ENTER: menny.beírása  DEL: menny.törlése") : QString());
        for (QPushButton* b : {form.btnTovabb, form.btnVonalkod, form.btnTetelBeemel}) QCOMPARE(b->isVisible(), orderMode);
        QCOMPARE(form.actVonalkod->isEnabled(), orderMode);
        QCOMPARE(form.actTetelBeemel->isEnabled(), orderMode);
        QCOMPARE(form.actTovabb->shortcut(), QKeySequence(Qt::Key_F2));
        QCOMPARE(form.actVonalkod->shortcut(), QKeySequence(Qt::Key_F10));
        QCOMPARE(form.actTetelBeemel->shortcut(), QKeySequence(Qt::Key_F4));
        QCOMPARE(form.btnTovabb->text(), QStringLiteral("Rögzít (F2)"));
        QCOMPARE(form.btnVonalkod->text(), QStringLiteral("Vonalkód (F10)"));
        QCOMPARE(form.btnTetelBeemel->text(), QStringLiteral("Tétel beemel (F4)"));
        QCOMPARE(form.pmTovabb->isVisible(), orderMode);
        QCOMPARE(form.grdDetail->isVisible(), orderMode);
        QCOMPARE(form.grdMaster->FindColumn("RENDMENNY") >= 0, orderMode);
        QCOMPARE(form.grdMaster->Column(0).Title, QStringLiteral("Kód"));
        QStringList akcios;
        for (int i = 0; i < form.cbAkcios->count(); ++i) akcios << form.cbAkcios->itemText(i);
        QCOMPARE(akcios, QStringList({QStringLiteral("Akciós"), QStringLiteral("Nem akciós"), QStringLiteral("Összes"),
                                      "--------------------", QStringLiteral("Heti akció"), "Havi"}));
        // No promotion entry is selected at first, so no promotion filter applies.
        QCOMPARE(form.cbAkcios->currentIndex(), -1);
        QVERIFY(form.cbTipus->isVisible());
        QCOMPARE(form.cbTipus->count(), 2);
        QCOMPARE(form.TipusField(), QStringLiteral("TIPUS1"));
        QCOMPARE(form.cbGyarto->count(), 2);
        QCOMPARE(form.cbForras->count(), 2);
        QVERIFY(form.cbForras->isEnabled());
        QVERIFY(Column(&FData->rxmdTermek, "RENDMENNY").join("").isEmpty());  // quantities cleared
        QVERIFY(form.grdMaster->HasGridFocus());
        QStringList menu;
        for (QAction* a : form.pmMain->actions())
            if (a->isVisible()) menu << a->text();
        QCOMPARE(menu.contains(QStringLiteral("Rögzít (F2)")), orderMode);
        // Order mode adds the record action, giving five visible menu entries instead of four.
        QCOMPARE(menu.size(), orderMode ? 5 : 4);
    }

    void browseModeKeysDoNothing()
    {
        TFormCikkLista form(*FData, false, TOrderSaveMode::New, QString());
        QVERIFY(ShowActive(&form));
        QTableView* grid = form.grdMaster->View();
        grid->setFocus();
        // Any dialog that opens is closed at once, and Done then counts it.
        TDialogScript guard({[](QWidget* w) { w->close(); }});  // stops with the scope
        QTest::keyClick(grid, Qt::Key_Return);
        QTest::keyClick(grid, Qt::Key_Delete);
        const QRect cell = grid->visualRect(grid->model()->index(0, 1));
        DoubleClick(grid, cell.center());
        QTest::keyClick(&form, Qt::Key_F2);
        QTest::keyClick(&form, Qt::Key_F4);
        QTest::keyClick(&form, Qt::Key_F10);
        // In browse mode none of Enter, Del, double click, F2, F4 or F10 opened a dialog or added
        // an item.
        QCOMPARE(guard.Done(), 0);  // no dialog opened
        QVERIFY(form.isVisible());
        QVERIFY(Texts().isEmpty());
        QCOMPARE(form.Entry()->rxDetail.RecordCount(), 0);
    }

    void filterRules()
    {
        TFormCikkLista form(*FData, false, TOrderSaveMode::New, QString());
        QVERIFY(ShowActive(&form));
        TDataSet* ds = form.MasterDataSet();
        const QStringList all = {"K1", "K2", "K3", "K4"};

        // Source: a pick filters at once, Del clears it and filters again.
        form.cbForras->setFocus();
        // Down picks the first source, C1, which holds K1 and K2.
        QTest::keyClick(form.cbForras, Qt::Key_Down);
        QCOMPARE(Column(ds, "KOD"), QStringList({"K1", "K2"}));
        QCOMPARE(form.windowTitle(), QStringLiteral("Cikklista [2 tétel]"));
        QTest::keyClick(form.cbForras, Qt::Key_Delete);
        QCOMPARE(form.cbForras->currentIndex(), -1);
        QCOMPARE(Column(ds, "KOD"), all);

        // Name: typing alone changes nothing; leaving the box filters (contains, case ignored).
        form.edtNev->setFocus();
        Type(form.edtNev, QStringLiteral("LÉ"));
        QCOMPARE(Column(ds, "KOD"), all);
        // Typing only marks the filter dirty; focusing the grid applies it, and both K1 and K3
        // contain "lé".
        QVERIFY(form.FilterDirty());
        form.grdMaster->SetGridFocus();
        QCOMPARE(Column(ds, "KOD"), QStringList({"K1", "K3"}));
        auto waits = [&] { return Texts(false).filter("|Adatok lek").size(); };
        const int before = waits();
        form.edtNev->setFocus();
        // Entering and leaving without typing starts no new query, so the wait count does not
        // change.
        form.grdMaster->SetGridFocus();  // entered and left without typing: nothing is filtered again
        QCOMPARE(waits(), before);
        form.edtNev->setFocus();
        form.edtNev->selectAll();
        QTest::keyClick(form.edtNev, Qt::Key_Backspace);
        QTest::keyClick(form.edtNev, Qt::Key_Return);  // Enter moves on, which leaves the box
        // Enter moves the focus to the next filter box, and leaving the empty name box removes the
        // name filter.
        QCOMPARE(QApplication::focusWidget(), form.cbAkcios);
        QCOMPARE(Column(ds, "KOD"), all);

        // Manufacturer: a pick from the list filters at once and leaves the filter clean.
        form.cbGyarto->setFocus();
        QTest::keyClick(form.cbGyarto, Qt::Key_Down);
        QCOMPARE(form.cbGyarto->currentText(), QStringLiteral("Ábel Zrt."));
        QCOMPARE(Column(ds, "KOD"), QStringList({"K2"}));
        // A pick from the list counts as a click and leaves the filter clean.
        QVERIFY(form.GyartoClicked());
        QVERIFY(!form.FilterDirty());
        // Typed text filters when the box is left.
        form.cbGyarto->lineEdit()->selectAll();
        Type(form.cbGyarto->lineEdit(), "zeta");
        QVERIFY(form.FilterDirty());
        QVERIFY(!form.GyartoClicked());
        // Typed text does not filter until the box is left; it then matches "Zeta Kft." without
        // regard to case.
        QCOMPARE(Column(ds, "KOD"), QStringList({"K2"}));
        form.edtNev->setFocus();
        QCOMPARE(Column(ds, "KOD"), QStringList({"K1", "K3"}));
        form.cbGyarto->setFocus();
        form.cbGyarto->lineEdit()->selectAll();
        QTest::keyClick(form.cbGyarto->lineEdit(), Qt::Key_Backspace);
        form.edtNev->setFocus();
        QCOMPARE(Column(ds, "KOD"), all);

        // Promotion box: each entry as a table of cases.
        const QVector<QPair<int, QStringList>> akcios = {
            {0, {"K1", "K3"}}, {1, {"K2", "K4"}}, {2, all}, {3, all}, {4, {"K1"}}, {5, {"K3"}}, {-1, all}};
        for (const auto& [entry, codes] : akcios) {
            form.cbAkcios->setCurrentIndex(entry);
            QCOMPARE(Column(ds, "KOD"), codes);
        }

        // Type box: a pick filters by TIPUS1, Del clears it.
        form.cbTipus->setFocus();
        QTest::keyClick(form.cbTipus, Qt::Key_Down);
        // "Italok" has ID 1 and matches TIPUS1 = 1; the next entry, ID 2, gives K2 and K4.
        QCOMPARE(form.cbTipus->currentText(), "Italok");
        QCOMPARE(Column(ds, "KOD"), QStringList({"K1", "K3"}));
        QTest::keyClick(form.cbTipus, Qt::Key_Down);
        QCOMPARE(Column(ds, "KOD"), QStringList({"K2", "K4"}));
        QTest::keyClick(form.cbTipus, Qt::Key_Delete);
        QCOMPARE(Column(ds, "KOD"), all);
        QTest::keyClick(form.cbTipus, Qt::Key_Return);  // from the last filter box to the product grid
        QCOMPARE(QApplication::focusWidget(), form.grdMaster->View());

        // Closing leaves the shared product table unfiltered.
        form.cbForras->setFocus();
        QTest::keyClick(form.cbForras, Qt::Key_Down);
        QCOMPARE(ds->RecordCount(), 2);
        // The exit asks for confirmation, answered with yes.
        FMessages->confirmAnswers = {true};
        form.actKilep->trigger();
        QVERIFY(!form.isVisible());
        // The shared product table is left unfiltered for other users of it.
        QVERIFY(!FData->rxmdTermek.Filtered());
        QCOMPARE(FData->rxmdTermek.RecordCount(), 4);
    }

    void quantityDialogCartons()
    {
        TFormCikkLista form(*FData, true, TOrderSaveMode::New, QString());
        QVERIFY(ShowActive(&form));
        QVERIFY(GoTo(form, "K1"));
        QString title;
        {
            // "3k" means three cartons: 3 × 12 (KARSZORZO) = 36 pieces.
            auto answer = AnswerQuantity("3k", &title);
            QTest::keyClick(form.grdMaster->View(), Qt::Key_Return);
            QVERIFY(answer->WasAnswered());
        }
        QCOMPARE(title, QStringLiteral("Mennyiség [db]   (\"k\": karton átváltás)"));
        TDataSet& items = form.Entry()->rxDetail;
        QCOMPARE(items.RecordCount(), 1);
        QCOMPARE(GetFieldFloat(&items, "RENDMENNY"), 36.0);
        // At 36 pieces the carton price KARNEAR 11 applies, so NETTO is 36 × 11 = 396.
        QCOMPARE(GetFieldFloat(&items, "EAR"), 11.0);  // 36 pieces reach the carton: carton price
        QCOMPARE(GetFieldFloat(&items, "NETTO"), 396.0);
        QCOMPARE(GetFieldFloat(&FData->rxmdTermek, "RENDMENNY"), 36.0);
        QCOMPARE(form.grdDetail->FooterText(form.grdDetail->FindColumn("NETTO")), QStringLiteral("396.00"));
        // Setting the first quantity creates the temporary item file.
        QVERIFY(QFile::exists(GetDataDir() + "temptetel.fdb"));

        // Del on the product takes it out of the order.
        QTest::keyClick(form.grdMaster->View(), Qt::Key_Delete);
        QCOMPARE(items.RecordCount(), 0);
        QVERIFY(!FData->rxmdTermek.FieldValue("RENDMENNY").isValid());

        // A double click is Enter: 3 pieces of a product priced by the piece.
        QVERIFY(GoTo(form, "K1"));
        {
            auto answer = AnswerQuantity("3");
            QTableView* grid = form.grdMaster->View();
            // The dataset's RecNo is used as the view row of the current product.
            const QRect cell = grid->visualRect(grid->model()->index(form.MasterDataSet()->RecNo(), 1));
            DoubleClick(grid, cell.center());
            QVERIFY(answer->WasAnswered());
        }
        QCOMPARE(GetFieldFloat(&items, "NETTO"), 37.5);
        // 3 pieces of K1 at the piece price: 3 × 12.5 = 37.5 net, and 37.5 × 1.27 = 47.625, shown
        // as 47.63.
        QCOMPARE(GetFieldFloat(&items, "BRUTTO"), 47.63);
    }

    void itemGridDelRemovesAGoneProduct()
    {
        // An unfinished order whose product has since left the product table.
        {
            // The entry is written in its own scope, so the opened form finds an unfinished order
            // with K4 and K2.
            TOrderEntry entry(&FData->rxmdTermek, NewOrderParams());
            entry.StartItems();
            QVERIFY(entry.SetQuantity("K4", 2));
            QVERIFY(entry.SetQuantity("K2", 1));
        }
        QVERIFY(FData->rxmdTermek.Locate("KOD", "K4"));
        FData->rxmdTermek.Delete();

        TFormCikkLista form(*FData, true, TOrderSaveMode::New, QString());
        QVERIFY(ShowActive(&form));
        TDataSet& items = form.Entry()->rxDetail;
        QCOMPARE(Column(&items, "KOD"), QStringList({"K4", "K2"}));
        QCOMPARE(FData->rxmdTermek.FieldValue("KOD").toString(), QStringLiteral("K1"));
        // After K4 is deleted only three products remain, and only K2 shows its ordered quantity
        // of 1.
        QCOMPARE(Column(&FData->rxmdTermek, "RENDMENNY"), QStringList({"", "1", ""}));

        // Enter on the gone product: "Nem található a termék!"; Del removes its row.
        form.grdDetail->SetGridFocus();
        items.First();
        // A product missing from the table can't be edited, but Del still removes its row.
        QTest::keyClick(form.grdDetail->View(), Qt::Key_Return);
        QCOMPARE(Texts(), QStringList{QStringLiteral("Hiba|Nem található a termék!")});
        QTest::keyClick(form.grdDetail->View(), Qt::Key_Delete);
        QCOMPARE(Column(&items, "KOD"), QStringList({"K2"}));

        // The item grid lifts the product filter for the lookup and puts it back.
        form.edtNev->setFocus();
        Type(form.edtNev, "Almal");
        form.grdMaster->SetGridFocus();
        // "Almal" leaves only K1, so K2 can be reached only through the item grid.
        QCOMPARE(Column(form.MasterDataSet(), "KOD"), QStringList({"K1"}));
        form.grdDetail->SetGridFocus();
        {
            auto answer = AnswerQuantity("4");
            QTest::keyClick(form.grdDetail->View(), Qt::Key_Return);
            QVERIFY(answer->WasAnswered());
        }
        QCOMPARE(GetFieldFloat(&items, "RENDMENNY"), 4.0);
        // The quantity is set through the unfiltered table, then the filter showing K1 alone is
        // back in place.
        QCOMPARE(Column(form.MasterDataSet(), "KOD"), QStringList({"K1"}));
        QVERIFY(FData->rxmdTermek.Filtered());
    }

    void barcodesUntilEsc()
    {
        TFormCikkLista form(*FData, true, TOrderSaveMode::New, QString());
        QVERIFY(ShowActive(&form));
        QStringList seen;
        // A step with empty text presses Esc, which ends the barcode loop.
        auto barcode = [&](const QString& text) {
            return [&, text](QWidget* w) {
                auto* d = qobject_cast<TFormInputInt*>(w);
                QVERIFY(d && d->edtString->isVisible());
                seen << d->windowTitle() + "|" + d->lblCaption->text();
                if (text.isEmpty()) {
                    QTest::keyClick(d, Qt::Key_Escape);
                    return;
                }
                Type(d->edtString, text);
                QTest::keyClick(d->edtString, Qt::Key_Return);
            };
        };
        // "599abc" (letter case ignored) -> K2, quantity 5; an unknown code -> message; Esc ends.
        TDialogScript script({
            barcode("599abc"),
            [](QWidget* w) {  // the quantity dialog of K2
                auto* d = qobject_cast<TFormInputInt*>(w);
                QVERIFY(d && d->edtInt->isVisible());
                d->edtInt->selectAll();
                Type(d->edtInt, "5");
                QTest::keyClick(d->edtInt, Qt::Key_Return);
            },
            barcode("000"),
            barcode(QString()),
        });
        QVERIFY(ShowActive(&form));
        form.btnVonalkod->click();
        // Four steps ran: barcode, quantity, an unknown barcode that reports a message and asks
        // again, and Esc.
        QCOMPARE(script.Done(), 4);
        QCOMPARE(seen, QStringList(3, QStringLiteral("Vonalkód|Vonalkód bekérése")));
        QCOMPARE(Column(&form.Entry()->rxDetail, "KOD"), QStringList{"K2"});
        QCOMPARE(GetFieldFloat(&form.Entry()->rxDetail, "RENDMENNY"), 5.0);
        QCOMPARE(Texts(), QStringList{QStringLiteral("Vonalkód|Nem található az alábbi vonalkód:\r\n000")});
    }

    void inventoryFile()
    {
        // Fields are separated by ';', the second is the barcode and the fifth the quantity. Line
        // endings are mixed on purpose.
        FDir->Write("leltar.ltr", "1;599ABC;x;y;7\r\n2;5990003;x;y;2\n3;5990003;x;y;4\r4;nincs;x;y;9\r\n5;599ABC;x;y\r\n");
        TFormCikkLista form(*FData, true, TOrderSaveMode::New, QString());
        QVERIFY(ShowActive(&form));
        QString title, filter;
        TModalAnswer pick([&](QWidget* w) {
            auto* d = qobject_cast<QFileDialog*>(w);
            QVERIFY(d);
            title = d->windowTitle();
            filter = d->nameFilters().join(";");
            d->selectFile(FDir->File("leltar.ltr"));
            // accept closes the dialog as if the chosen file had been confirmed.
            QMetaObject::invokeMethod(d, "accept");
        });
        QVERIFY(ShowActive(&form));
        form.btnTetelBeemel->click();
        QVERIFY(pick.WasAnswered());
        QCOMPARE(title, QStringLiteral("Leltárfájl beemelése"));
        QCOMPARE(filter, QStringLiteral("Leltárfájl (*.ltr)"));
        TDataSet& items = form.Entry()->rxDetail;
        QCOMPARE(Column(&items, "KOD"), QStringList({"K2", "K3"}));
        // 5990003 appears with 2 and then 4, and the later line wins. "nincs" matches no barcode,
        // and the last line has no quantity; both are skipped without a message.
        QCOMPARE(Column(&items, "RENDMENNY"), QStringList({"7", "4"}));  // the later line wins
        QVERIFY(Texts().isEmpty());  // nothing is reported
    }

    void recordTwoSources()
    {
        TFormCikkLista form(*FData, true, TOrderSaveMode::New, QString());
        QVERIFY(ShowActive(&form));
        for (const char* code : {"K1", "K3"}) {
            QVERIFY(GoTo(form, code));
            auto answer = AnswerQuantity("2");
            QTest::keyClick(form.grdMaster->View(), Qt::Key_Return);
            QVERIFY(answer->WasAnswered());
        }
        QVERIFY(QFile::exists(GetDataDir() + "temptetel.fdb"));
        QVERIFY(ShowActive(&form));  // the window is active again once the dialogs are gone
        QString totals;
        TModalAnswer header([&](QWidget* w) {
            auto* d = qobject_cast<TFormMegrendEdit*>(w);
            QVERIFY(d);
            totals = d->lblOsszeg->text();
            Type(d->edtMegj1, "sürgős");
            d->btnOK->click();
        });
        form.btnTovabb->click();
        QVERIFY(header.WasAnswered());
        // One order is made per source. Net is 2 × 12.5 + 2 × 50 = 125; gross is 25 × 1.27 + 100 ×
        // 1.05 = 31.75 + 105 = 136.75.
        QCOMPARE(totals, QStringLiteral("Nettó: 125.00  Bruttó:136.75"));  // 2 x 12.5 at 27 %, 2 x 50 at 5 %
        QCOMPARE(Texts(), QStringList{QStringLiteral("Megrendelés|2 darab megrendelés rögzítve!")});
        QVERIFY(!form.isVisible());
        // Recording removes the temporary item file and writes one .mgr item file per order
        // number.
        QVERIFY(!QFile::exists(GetDataDir() + "temptetel.fdb"));
        QCOMPARE(Column(&FData->rxmdMegfej, "BIZSORSZAM").size(), 2);
        const QStringList numbers = Column(&FData->rxmdMegfej, "BIZSORSZAM");
        const QString yy = QDate::currentDate().toString("yy");
        // Numbers are the ordering ID, the year's last two digits and a five-digit running count,
        // one per order.
        QCOMPARE(numbers, QStringList({"BOLT01-" + yy + "-00001", "BOLT01-" + yy + "-00002"}));
        for (const QString& n : numbers) QVERIFY(QFile::exists(GetTetelDir() + n + ".mgr"));
        QCOMPARE(Column(&FData->rxmdMegfej, "SRCKOD"), QStringList({"C1", "C2"}));
        QCOMPARE(Column(&FData->rxmdMegfej, "MEGJ1"), QStringList(2, QStringLiteral("sürgős")));
    }

    void modifyKeepsToItsSource()
    {
        // An order of source C1 with K1 and K2, as the order list would open it for a change.
        {
            TOrderEntry entry(&FData->rxmdTermek, NewOrderParams());
            entry.StartItems();
            QVERIFY(entry.SetQuantity("K1", 2));
            QVERIFY(entry.SetQuantity("K2", 3));
            TMegFej h;
            h.KELT = QDate::currentDate().startOfDay();
            TOrderStore store{"BOLT01", &FData->rxmdMegfej};
            // Exactly one order is written, since K1 and K2 both belonged to C1 when it was
            // recorded.
            QCOMPARE(entry.RecordOrder(h, store).Written, 1);
        }
        FMessages->shown.clear();
        const QString number = GetFieldString(&FData->rxmdMegfej, "BIZSORSZAM");
        // Since then the master data moved K2 to the other source.
        QVERIFY(FData->rxmdTermek.Locate("KOD", "K2"));
        FData->rxmdTermek.Edit();
        FData->rxmdTermek.SetFieldValue("CEGKOD", "C2");
        FData->rxmdTermek.Post();

        TFormCikkLista form(*FData, true, TOrderSaveMode::Modify, number);
        QVERIFY(ShowActive(&form));
        // When modifying, the source is locked to the order's own source, so the master shows only
        // C1 products, now just K1.
        QVERIFY(!form.cbForras->isEnabled());
        QCOMPARE(form.cbForras->currentText(), QStringLiteral("Első forrás"));
        QCOMPARE(Column(form.MasterDataSet(), "KOD"), QStringList({"K1"}));
        TDataSet& items = form.Entry()->rxDetail;
        QCOMPARE(Column(&items, "KOD"), QStringList({"K1", "K2"}));
        // K2 reached from the item grid: refused for Enter and for Del.
        form.grdDetail->SetGridFocus();
        QVERIFY(items.Locate("KOD", "K2"));
        TDialogScript guard({[](QWidget* w) { w->close(); }});  // stops with the scope
        QTest::keyClick(form.grdDetail->View(), Qt::Key_Return);
        QTest::keyClick(form.grdDetail->View(), Qt::Key_Delete);
        QCOMPARE(guard.Done(), 0);
        // Both Enter and Del on K2, now in another source, are refused with the same message, and
        // no dialog opens.
        QCOMPARE(Texts(), QStringList(2, QStringLiteral("Hiba|Csak saját forrásból lehet rendelni!")));
        QCOMPARE(Column(&items, "KOD"), QStringList({"K1", "K2"}));
        QCOMPARE(Column(form.MasterDataSet(), "KOD"), QStringList({"K1"}));  // filter back in place
    }
};

QTEST_MAIN(TCikkListaTest)
#include "CikkListaTest.moc"
