// The order list through the real window (offscreen): opening state, filters, remarks, items,
// every command with its guards, marks and sending, deleting, and rows changed underneath by the
// transfer tool.
#include "FtpTransfer.h"
#include "Launcher.h"
#include "MainIni.h"
#include "ModalAnswer.h"
#include "Paths.h"
#include "TestSupport.h"
#include "UtilDBF.h"
#include "UtilDataSet.h"
#include "UtilFileDB.h"
#include "UtilMegfej.h"
#include "UtilMegrend.h"
#include "UtilSync.h"
#include "DbDateTimePicker.h"
#include "dMainData.h"
#include "frmCikkLista.h"
#include "frmMegrendList.h"
#include "frmViewPicture.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTest>

namespace {
// TOrder is one header row as WriteHeaderRows writes it.
struct TOrder {
    QString number;
    int state = 0;  // -1: STATE left empty, as a row just saved
    QDate kelt;
    QDate szallhat;  // invalid: no deadline
    QString ugyfelkod;
    QString megj1, megj2;
    QString srckod;
};

// The orders every case starts from, oldest first.
QVector<TOrder> StandardOrders()
{
    // The states cover sent (1), new (0) and empty (-1). The second order has no deadline, and the
    // remarks cover none, only MEGJ1, only MEGJ2 and both.
    return {
        {"BOLT01-24-00001", 1, QDate(2024, 3, 1), QDate(2024, 3, 5), "V001", "", "", "C1"},
        {"BOLT01-24-00002", 0, QDate(2024, 3, 10), QDate(), "V002", "Reggel hozzák", "", "C2"},
        {"BOLT01-24-00103", -1, QDate(2024, 4, 2), QDate(2024, 4, 20), "V001", "", "Hátsó bejárat", "C3"},
        {"BOLT01-25-00004", 0, QDate(2025, 1, 15), QDate(2025, 1, 16), "X240", "Első sor", "Második sor", "C4"},
    };
}

// WriteHeaderRows appends to a table that must already exist, such as one made by
// CreateOrderHeaderTables. Rows without a deadline or with state -1 leave those fields unset, so
// they stay empty.
void WriteHeaderRows(const QString& file, const QVector<TOrder>& orders)
{
    TDbf t;
    // QVERIFY returns from this helper only. The calling test goes on and fails on its later
    // checks.
    QVERIFY(OpenDBF(t, file, 1250));
    for (const TOrder& o : orders) {
        t.Append();
        t.SetFieldValue("BIZSORSZAM", o.number);
        t.SetFieldValue("UGYFELKOD", o.ugyfelkod);
        t.SetFieldValue("KELT", o.kelt);
        if (o.szallhat.isValid()) t.SetFieldValue("SZALLHAT", o.szallhat);
        if (o.state >= 0) t.SetFieldValue("STATE", o.state);
        t.SetFieldValue("MEGJ1", o.megj1);
        t.SetFieldValue("MEGJ2", o.megj2);
        t.SetFieldValue("SRCKOD", o.srckod);
        t.Post();
    }
    t.Close();
}

// A document with n items: item k costs k * 10 net and k * 12.7 gross, one piece each.
void WriteDocument(const QString& path, const QString& number, int n)
{
    // For n = 4 the net total is 10+20+30+40 = 100 and the gross total is 12.7+25.4+38.1+50.8 =
    // 127, the footers expected in the item grid test.
    TListRendeltTetel items;
    for (int k = 1; k <= n; ++k) {
        TRendeltTetel it;
        it.KOD = QStringLiteral("K%1").arg(k);
        it.NEV = QStringLiteral("Tétel %1").arg(k);
        it.RENDMENNY = 1;
        it.EAR = it.NETTO = k * 10;
        it.BRUTTOEAR = it.BRUTTO = k * 12.7;
        items.append(it);
    }
    TFDBFile file;
    TSorszam s;
    s.EV = 2024;
    s.SORSZAM = 1;
    s.BIZSORSZAM = number;
    // An empty header is used, so the document carries only the numbering and the items.
    BuildOrderDocument(file, s, TMegFej(), items);
    // The parent folder is created first because the archive subfolder may not exist yet.
    QDir().mkpath(QFileInfo(path).path());
    QVERIFY(file.SaveToFile(path));
}

// Shown reads the master data set by row index, so it lists only the rows the current filter
// leaves visible, in their shown order.
QStringList Shown(TFormMegrendList& w)
{
    QStringList l;
    TDataSet* ds = w.MasterDataSet();
    const int f = ds->FieldIndex("BIZSORSZAM");
    for (int r = 0; r < ds->RecordCount(); ++r) l << ds->ValueAt(r, f).toString();
    return l;
}

// LiveNumbers reads the file on disk, independent of the window's memory. An unreadable file
// yields a marker entry, so comparisons fail visibly instead of matching an empty list.
QStringList LiveNumbers(const QString& file)
{
    QStringList l;
    TDbf t;
    if (!OpenDBF(t, file, 1250)) return {"<unreadable>"};
    for (t.First(); !t.Eof(); t.Next()) l << GetFieldString(&t, "BIZSORSZAM");
    return l;
}

// GotoOrder moves the master cursor and returns false when the order is not among the visible
// rows.
bool GotoOrder(TFormMegrendList& w, const QString& number)
{
    return w.MasterDataSet()->Locate("BIZSORSZAM", number);
}

// Only ShowMsg and ConfirmMsg entries are kept, each as "title|text". Other recorded kinds are
// ignored.
QStringList MessageTexts(const TRecordingMessages& m)
{
    QStringList l;
    for (const TShownMessage& s : m.shown)
        if (s.kind == "ShowMsg" || s.kind == "ConfirmMsg") l << s.title + "|" + s.text;
    return l;
}
}  // namespace

// Every test slot gets a new temporary program folder, message recorder and data module from init,
// and loses them in cleanup.
class OrderListWindowTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TTempProgramDir> FDir;
    std::unique_ptr<TRecordingMessages> FMessages;
    std::unique_ptr<TMainData> FData;
    // FStarts holds the program starts the window asked for; the handler set in init records them
    // instead of launching anything.
    QVector<TStartRequest> FStarts;

    void Settings(const QString& rendeloID, int defState)
    {
        TMainIni s;
        s.RendeloID = rendeloID;
        s.DefState = defState;
        // PicWidth 0 is the default here. The picture test raises it to 100 to get the viewer.
        s.PicWidth = 0;
        QVERIFY(WriteMainIni(s));
    }

    // The folder with the standard orders and their documents (order k has k items), the
    // header tables loaded.
    void Prepare(const QString& rendeloID = "BOLT01", int defState = -1)
    {
        // The archive table gets a single 2023 order whose document has three items.
        Settings(rendeloID, defState);
        const QVector<TOrder> orders = StandardOrders();
        WriteHeaderRows(MegfejFileName(), orders);
        for (int i = 0; i < orders.size(); ++i)
            WriteDocument(OrderDocumentPath(orders[i].number), orders[i].number, i + 1);
        WriteHeaderRows(ArhivMegfejFileName(), {{"BOLT01-23-00900", 1, QDate(2023, 6, 1), QDate(), "V9", "", "", "C9"}});
        WriteDocument(ArchivedOrderDocumentPath("BOLT01-23-00900"), "BOLT01-23-00900", 3);
        // LoadOrderHeaders runs last because it reads the tables and documents written above.
        FData->LoadOrderHeaders();
    }

    std::unique_ptr<TFormMegrendList> Open(bool archive = false)
    {
        // The window works on FData's tables. The archive flag makes it list the archive table
        // instead: there, only BOLT01-23-00900.
        auto w = std::make_unique<TFormMegrendList>(*FData, archive);
        w->show();
        // A window that never becomes active only warns; the checks that follow show whether that
        // mattered.
        if (!QTest::qWaitForWindowActive(w.get())) qWarning("the order list did not become active");
        return w;
    }

    void Key(TFormMegrendList& w, int key)
    {
        // The grid gets focus first so the key reaches its view and the window's grid key
        // handling.
        w.grdMaster->SetGridFocus();
        QTest::keyClick(w.grdMaster->View(), Qt::Key(key));
    }

    void DoubleClick(TFormMegrendList& w, const QString& field)
    {
        QTableView* v = w.grdMaster->View();
        const int col = w.grdMaster->FindColumn(field);
        QVERIFY(col >= 0);
        // FindColumn's result is treated as a visual position and mapped to the model column. The
        // row is the master RecNo, so the click lands on the current record.
        const int logical = v->horizontalHeader()->logicalIndex(col);
        const QRect rect = v->visualRect(v->model()->index(w.MasterDataSet()->RecNo(), logical));
        // A double click as the platform delivers it: a click, then the second press.
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, rect.center());
    }

private slots:
    void init()
    {
        // The C locale keeps number formatting fixed, for example the footer text "10.00".
        QLocale::setDefault(QLocale::c());
        FDir = std::make_unique<TTempProgramDir>();
        FMessages = std::make_unique<TRecordingMessages>();
        // The folders and empty tables are created before TMainData is constructed, so the data
        // module finds them.
        CreateStartupFolders();
        QVERIFY(CreateOrderHeaderTables());
        QVERIFY(CreateSerialNumberTable());
        FData = std::make_unique<TMainData>();
        FStarts.clear();
        // The handler reports success for every start, so the window behaves as if the transfer
        // tool were launched.
        SetStartHandler([this](const TStartRequest& r) {
            FStarts.append(r);
            return true;
        });
    }
    void cleanup()
    {
        // The handler is cleared first because its lambda captures this. The data module is
        // released before the temporary folder it uses.
        SetStartHandler({});
        FData.reset();
        FMessages.reset();
        FDir.reset();
    }

    // ---- opening ----

    void opensOnTheNewestOrderWithTheDefaultState_data()
    {
        // defState is also the expected box index; -1 leaves the box with nothing chosen.
        QTest::addColumn<int>("defState");
        QTest::addColumn<QStringList>("shown");
        const QVector<TOrder> o = StandardOrders();
        QTest::newRow("none selected: all") << -1 << QStringList{o[0].number, o[1].number, o[2].number, o[3].number};
        QTest::newRow("Új, an empty STATE counts as new") << 0 << QStringList{o[1].number, o[2].number, o[3].number};
        QTest::newRow("Elküldött") << 1 << QStringList{o[0].number};
        QTest::newRow("Összes") << 2 << QStringList{o[0].number, o[1].number, o[2].number, o[3].number};
    }
    void opensOnTheNewestOrderWithTheDefaultState()
    {
        QFETCH(int, defState);
        QFETCH(QStringList, shown);
        Prepare("BOLT01", defState);
        auto w = Open();
        QCOMPARE(Shown(*w), shown);
        QCOMPARE(w->cbState->currentIndex(), defState);
        // The cursor opens on the last shown row, the newest order.
        QCOMPARE(w->CurrentNumber(), shown.last());
        QCOMPARE(w->windowTitle(), QStringLiteral("Megrendelés lista [%1 tétel]").arg(shown.size()));
        QVERIFY(w->grdMaster->HasGridFocus());
    }

    // ---- filters ----

    void filtersApplyWhenTheFieldIsLeft_data()
    {
        QTest::addColumn<QString>("sorszam");
        QTest::addColumn<QString>("ugyfelkod");
        QTest::addColumn<QDate>("keltTol");
        QTest::addColumn<QDate>("keltIg");
        QTest::addColumn<QDate>("szallTol");
        QTest::addColumn<QDate>("szallIg");
        QTest::addColumn<QStringList>("shown");
        const QDate none;
        // "24-0" matches the three 2024 numbers but not BOLT01-25-00004.
        QTest::newRow("number contains 24-0") << "24-0" << "" << none << none << none << none
                                              << QStringList{"BOLT01-24-00001", "BOLT01-24-00002", "BOLT01-24-00103"};
        QTest::newRow("number, letter case ignored") << "bolt01-25" << "" << none << none << none << none
                                                     << QStringList{"BOLT01-25-00004"};
        // "x24" matches X240, so the customer code filter also ignores letter case.
        QTest::newRow("customer code contains") << "" << "x24" << none << none << none << none
                                                << QStringList{"BOLT01-25-00004"};
        QTest::newRow("issue date from-to, bounds included")
            << "" << "" << QDate(2024, 3, 10) << QDate(2024, 4, 2) << none << none
            << QStringList{"BOLT01-24-00002", "BOLT01-24-00103"};
        // Only the upper bound, 10 Mar 2024, applies: orders from 1 and 10 Mar pass, being on or
        // before it.
        QTest::newRow("only a to date limits from above only")
            << "" << "" << none << QDate(2024, 3, 10) << none << none
            << QStringList{"BOLT01-24-00001", "BOLT01-24-00002"};
        // Order 2 has no deadline and passes. Order 3's deadline of 20 Apr lies in the range. The
        // March and 2025 deadlines fall outside.
        QTest::newRow("no deadline passes every deadline range")
            << "" << "" << none << none << QDate(2024, 4, 1) << QDate(2024, 4, 30)
            << QStringList{"BOLT01-24-00002", "BOLT01-24-00103"};
        // "24" drops the 2025 order, "V00" would drop X240 too, and from 2 Mar drops order 1.
        // Order 2 (no deadline) and order 3 (20 Apr) stay under the 31 Dec upper bound.
        QTest::newRow("all together") << "24" << "V00" << QDate(2024, 3, 2) << none << none << QDate(2024, 12, 31)
                                      << QStringList{"BOLT01-24-00002", "BOLT01-24-00103"};
    }
    void filtersApplyWhenTheFieldIsLeft()
    {
        QFETCH(QString, sorszam);
        QFETCH(QString, ugyfelkod);
        QFETCH(QDate, keltTol);
        QFETCH(QDate, keltIg);
        QFETCH(QDate, szallTol);
        QFETCH(QDate, szallIg);
        QFETCH(QStringList, shown);
        Prepare();
        auto w = Open();
        // Each field is entered, changed and left, as a user tabs through them.
        const auto enterAndLeave = [&](QWidget* field, const std::function<void()>& change) {
            field->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(field->hasFocus());
            change();
            w->grdMaster->SetGridFocus();
            QTRY_VERIFY(!field->hasFocus());
        };
        enterAndLeave(w->edtSorszam, [&] { QTest::keyClicks(w->edtSorszam, sorszam); });
        enterAndLeave(w->edtUgyfelkod, [&] { QTest::keyClicks(w->edtUgyfelkod, ugyfelkod); });
        enterAndLeave(w->dtKeltTol, [&] { w->dtKeltTol->SetDate(keltTol); });
        enterAndLeave(w->dtKeltIg, [&] { w->dtKeltIg->SetDate(keltIg); });
        enterAndLeave(w->dtSzallHatTol, [&] { w->dtSzallHatTol->SetDate(szallTol); });
        enterAndLeave(w->dtSzallHatIg, [&] { w->dtSzallHatIg->SetDate(szallIg); });
        QCOMPARE(Shown(*w), shown);
        QCOMPARE(w->windowTitle(), QStringLiteral("Megrendelés lista [%1 tétel]").arg(shown.size()));

        // Del in a date field clears it: the range is gone once the field is left.
        for (TDbDateTimePicker* d : {w->dtKeltTol, w->dtKeltIg, w->dtSzallHatTol, w->dtSzallHatIg})
            enterAndLeave(d, [&] { QTest::keyClick(d, Qt::Key_Delete); });
        // Every date picker is empty after its Del, and the list is back to all four orders.
        for (TDbDateTimePicker* d : {w->dtKeltTol, w->dtKeltIg, w->dtSzallHatTol, w->dtSzallHatIg})
            QVERIFY(d->IsEmpty());
    }

    void aChangedFieldStillInFocusDoesNotFilter()
    {
        Prepare();
        auto w = Open();
        w->edtSorszam->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(w->edtSorszam->hasFocus());
        QTest::keyClicks(w->edtSorszam, "25-");
        // While the number field keeps focus, the typed text filters nothing yet: all four rows
        // remain.
        QCOMPARE(Shown(*w).size(), 4);
        QTest::keyClick(w->edtSorszam, Qt::Key_Return);  // Enter moves on, and so applies it
        QTRY_COMPARE(Shown(*w), QStringList{"BOLT01-25-00004"});
    }

    void theStateBoxQueriesAtOnce()
    {
        Prepare();
        auto w = Open();
        // The state box needs no leaving: each index change queries at once and updates the title.
        w->cbState->setCurrentIndex(1);
        QCOMPARE(Shown(*w), QStringList{"BOLT01-24-00001"});
        w->cbState->setCurrentIndex(0);
        QCOMPARE(Shown(*w), (QStringList{"BOLT01-24-00002", "BOLT01-24-00103", "BOLT01-25-00004"}));
        QCOMPARE(w->windowTitle(), QStringLiteral("Megrendelés lista [3 tétel]"));
    }

    // ---- remarks and items ----

    void remarksPanelShowsTheNonEmptyRemarks_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("text");  // empty: the panel is hidden
        QTest::newRow("none") << "BOLT01-24-00001" << "";
        QTest::newRow("only MEGJ1") << "BOLT01-24-00002" << "Reggel hozzák";
        QTest::newRow("only MEGJ2") << "BOLT01-24-00103" << "Hátsó bejárat";
        QTest::newRow("both") << "BOLT01-25-00004" << "Első sor\r\nMásodik sor";
    }
    void remarksPanelShowsTheNonEmptyRemarks()
    {
        QFETCH(QString, number);
        QFETCH(QString, text);
        Prepare();
        auto w = Open();
        QVERIFY(GotoOrder(*w, number));
        // The footer panel is shown only when the order has a remark. Two remarks are joined by
        // CRLF, which the plain text edit reports as LF, hence the replace.
        QCOMPARE(w->pnlMasterGridFooter->isVisible(), !text.isEmpty());
        if (!text.isEmpty()) QCOMPARE(w->mmMasterFooter->toPlainText(), QString(text).replace("\r\n", "\n"));
    }

    void theItemGridShowsTheDocumentWithItsTotals()
    {
        Prepare();
        // Removing the document of 00002 gives an order with no item file.
        QFile::remove(OrderDocumentPath("BOLT01-24-00002"));
        // The document of 00103 is overwritten with a record holding only an undeclared field,
        // which must load as zero items.
        FDir->Write("Data/Tetel/BOLT01-24-00103.mgr", "[REC.TETEL]\r\nRENDMENNY=2024.13.45 99:99\r\n");
        auto w = Open();
        struct {
            const char* number;
            int items;
            QString netto, brutto;
        } cases[] = {
            {"BOLT01-24-00001", 1, "10.00", "12.70"},
            {"BOLT01-25-00004", 4, "100.00", "127.00"},
            {"BOLT01-24-00002", 0, "0.00", "0.00"},  // no document
            {"BOLT01-24-00103", 0, "0.00", "0.00"},  // records of undeclared fields only
        };
        for (const auto& c : cases) {
            QVERIFY(GotoOrder(*w, c.number));
            QCOMPARE(w->DetailDataSet()->RecordCount(), c.items);
            QCOMPARE(w->grdDetail->FooterText(w->grdDetail->FindColumn("NETTO")).trimmed(), c.netto);
            QCOMPARE(w->grdDetail->FooterText(w->grdDetail->FindColumn("BRUTTO")).trimmed(), c.brutto);
        }
    }

    void itemPicturesFollowTheItemGrid()
    {
        Prepare();
        TMainIni s;
        ReadMainIni(s);
        s.PicWidth = 100;
        QVERIFY(WriteMainIni(s));
        QImage picture(40, 20, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QDir().mkpath(GetPicDir());
        // Only K2 gets a picture, so moving through the items shows, hides and shows the viewer
        // again.
        QVERIFY(picture.save(GetPicDir() + "K2.jpg", "JPG"));
        auto w = Open();
        QVERIFY(GotoOrder(*w, "BOLT01-25-00004"));
        w->grdDetail->SetGridFocus();
        QTRY_VERIFY(w->grdDetail->HasGridFocus());
        // PictureViewer() can return null before any picture was shown, so both states count as
        // not visible.
        QVERIFY(!PictureViewer() || !PictureViewer()->isVisible());  // K1 has no picture
        w->DetailDataSet()->Next();  // K2
        QVERIFY(PictureViewer() && PictureViewer()->isVisible());
        QVERIFY(PictureViewer()->FileName.endsWith("K2.jpg"));
        w->DetailDataSet()->Next();  // K3: no picture, the viewer closes
        QVERIFY(!PictureViewer()->isVisible());
        w->DetailDataSet()->Prior();
        QVERIFY(PictureViewer()->isVisible());
        w->grdMaster->SetGridFocus();  // leaving the item grid closes it
        QTRY_VERIFY(!PictureViewer()->isVisible());
        // Rejecting the window must also free the viewer, which afterwards returns null.
        w->reject();
        QVERIFY(!PictureViewer());  // freed with the window
    }

    // ---- guards ----

    void archiveModeRefusesEverythingButMarkAndSend_data()
    {
        QTest::addColumn<QString>("action");
        // The four refused commands; mark (F8) and send (F6) are tested as allowed in archive mode
        // further down.
        for (const char* a : {"actUj", "actModosit", "actSaveAs", "actDelete"}) QTest::newRow(a) << QString(a);
    }
    void archiveModeRefusesEverythingButMarkAndSend()
    {
        QFETCH(QString, action);
        Prepare();
        auto w = Open(true);
        QCOMPARE(Shown(*w), QStringList{"BOLT01-23-00900"});
        // The confirmation is answered yes, so a delete would go ahead if the archive guard did
        // not stop it first. The table and document checks below prove nothing changed.
        FMessages->confirmAnswers = {true};
        w->findChild<QAction*>(action)->trigger();
        QCOMPARE(MessageTexts(*FMessages),
                 QStringList{"Archív megrendelések|Archív megrendeléseknél nem engedélyezett művelet!"});
        // The archive refusal is shown 450 wide.
        QCOMPARE(FMessages->shown.last().width, 450);
        QCOMPARE(LiveNumbers(ArhivMegfejFileName()), QStringList{"BOLT01-23-00900"});
        QVERIFY(QFile::exists(ArchivedOrderDocumentPath("BOLT01-23-00900")));
    }

    void archiveModeDelKeyShowsTheArchiveMessage()
    {
        Prepare();
        auto w = Open(true);
        // Del in the grid reaches the same archive guard as the delete action.
        Key(*w, Qt::Key_Delete);
        QCOMPARE(MessageTexts(*FMessages),
                 QStringList{"Archív megrendelések|Archív megrendeléseknél nem engedélyezett művelet!"});
    }

    void commandsAndTheirGuards_data()
    {
        QTest::addColumn<QString>("rendeloID");
        QTest::addColumn<QString>("number");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("message");
        const QString noId = "Hiba|Nincs kitöltve a rendelésazonosító!";
        // The product list message means the command passed its guards and tried to open the
        // product list, whose file does not exist in the temporary folder.
        const QString productList = "Cikktörzs|Hiányzik a termek.dbf fájl!";  // the product list was asked for
        QTest::newRow("Ins without orderer identifier") << "" << "BOLT01-24-00002" << int(Qt::Key_Insert) << noId;
        QTest::newRow("Ins") << "BOLT01" << "BOLT01-24-00002" << int(Qt::Key_Insert) << productList;
        QTest::newRow("F4 without orderer identifier") << "" << "BOLT01-24-00002" << int(Qt::Key_F4) << noId;
        QTest::newRow("F4") << "BOLT01" << "BOLT01-24-00001" << int(Qt::Key_F4) << productList;
        QTest::newRow("Enter on a sent order")
            << "BOLT01" << "BOLT01-24-00001" << int(Qt::Key_Return) << "Hiba|Elküldött megrendelést nem lehet módosítani";
        QTest::newRow("Enter on a new order") << "BOLT01" << "BOLT01-24-00002" << int(Qt::Key_Return) << productList;
        // Modify on an order with an empty STATE passes without an orderer identifier, so Enter
        // checks only the sent state, unlike Ins and F4.
        QTest::newRow("Enter on an order with an empty STATE")
            << "" << "BOLT01-24-00103" << int(Qt::Key_Return) << productList;
    }
    void commandsAndTheirGuards()
    {
        QFETCH(QString, rendeloID);
        QFETCH(QString, number);
        QFETCH(int, key);
        QFETCH(QString, message);
        Prepare(rendeloID);
        auto w = Open();
        QVERIFY(GotoOrder(*w, number));
        Key(*w, key);
        QCOMPARE(MessageTexts(*FMessages), QStringList{message});
    }

    void insInADateFieldRunsNewAndLeavesTheFieldAlone()
    {
        Prepare();
        auto w = Open();
        w->dtKeltTol->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(w->dtKeltTol->hasFocus());
        // Ins in a date field runs New instead of editing the date, and the field stays empty.
        QTest::keyClick(w->dtKeltTol, Qt::Key_Insert);
        QCOMPARE(MessageTexts(*FMessages), QStringList{"Cikktörzs|Hiányzik a termek.dbf fájl!"});
        QVERIFY(w->dtKeltTol->IsEmpty());
    }

    void doubleClickMarksOnTheJColumnAndModifiesElsewhere()
    {
        Prepare();
        auto w = Open();
        QVERIFY(GotoOrder(*w, "BOLT01-24-00001"));
        // A double click on the JELOL column toggles the mark and the window's Marked list. The
        // same on another column runs modify, which refuses a sent order.
        DoubleClick(*w, "JELOL");
        QCOMPARE(w->MasterDataSet()->FieldValue("JELOL").toBool(), true);
        QCOMPARE(w->Marked(), QStringList{"BOLT01-24-00001"});
        DoubleClick(*w, "JELOL");
        QCOMPARE(w->MasterDataSet()->FieldValue("JELOL").toBool(), false);
        QVERIFY(w->Marked().isEmpty());
        QVERIFY(MessageTexts(*FMessages).isEmpty());
        DoubleClick(*w, "UGYFELKOD");
        QCOMPARE(MessageTexts(*FMessages), QStringList{"Hiba|Elküldött megrendelést nem lehet módosítani"});
    }

    void modifyOpensTheProductListOnTheOrder()
    {
        Prepare();
        // An empty termek.zip is enough for the product list window to open instead of the
        // missing-file message.
        FDir->Write("Data/termek.zip", "");
        auto w = Open();
        QVERIFY(GotoOrder(*w, "BOLT01-24-00002"));
        TOrderSaveMode mode = TOrderSaveMode::New;
        QString source;
        bool orderMode = false;
        // The answer callback is given each modal widget. It records the product list's mode,
        // entry and order flag and rejects it, so the Enter key press returns.
        TModalAnswer answer([&](QWidget* modal) {
            auto* list = qobject_cast<TFormCikkLista*>(modal);
            if (!list) return;
            mode = list->SaveMode();
            // The entry's source is "SrcKod/DocNo", here "C2/BOLT01-24-00002".
            source = list->Entry() ? list->Entry()->Params().SrcKod + "/" + list->Entry()->Params().DocNo : QString();
            orderMode = list->OrderMode();
            list->reject();
        });
        Key(*w, Qt::Key_Return);
        QVERIFY(answer.WasAnswered());
        QVERIFY(orderMode);
        QCOMPARE(int(mode), int(TOrderSaveMode::Modify));
        QCOMPARE(source, QStringLiteral("C2/BOLT01-24-00002"));
        // After the modal list closes, focus is back on the master grid's view.
        QCOMPARE(w->focusWidget(), static_cast<QWidget*>(w->grdMaster->View()));
    }

    // ---- marks and sending ----

    void sendWithoutMarksSendsTheCurrentOrderOnly()
    {
        Prepare();
        auto w = Open();
        QVERIFY(GotoOrder(*w, "BOLT01-24-00002"));
        Key(*w, Qt::Key_F6);
        // With no marks, F6 copies only the current order's document into the send folder, byte
        // for byte.
        QCOMPARE(QDir(GetSendDir()).entryList(QDir::Files), QStringList{"BOLT01-24-00002.mgr"});
        QCOMPARE(FDir->Read("Ftp/Send/BOLT01-24-00002.mgr"), FDir->Read("Data/Tetel/BOLT01-24-00002.mgr"));
        QCOMPARE(FStarts.size(), 1);
        QCOMPARE(FStarts[0].program, FtpToolFileName());
        // The transfer tool is started once with the put command file parameters.
        QCOMPARE(FStarts[0].parameters, QStringLiteral("\\useinifile \\cmdfile=put.txt;"));
        QVERIFY(MessageTexts(*FMessages).isEmpty());
        // Sending changes no column but the mark: the tool sets the state.
        QCOMPARE(w->MasterDataSet()->FieldValue("STATE").toInt(), 0);
    }

    void sendWithMarksSendsTheMarkedOrdersNotTheCurrentOne()
    {
        Prepare();
        auto w = Open();
        // F8 marks the current order; two orders are marked here.
        for (const char* n : {"BOLT01-24-00001", "BOLT01-25-00004"}) {
            QVERIFY(GotoOrder(*w, n));
            Key(*w, Qt::Key_F8);
        }
        // A marked order hidden by the filter is sent all the same.
        w->cbState->setCurrentIndex(0);
        QVERIFY(GotoOrder(*w, "BOLT01-24-00002"));
        Key(*w, Qt::Key_F6);
        QCOMPARE(QDir(GetSendDir()).entryList(QDir::Files, QDir::Name),
                 (QStringList{"BOLT01-24-00001.mgr", "BOLT01-25-00004.mgr"}));
        // After sending, the window's marks are cleared and the cursor stays on the order it was
        // on, which itself was not sent.
        QVERIFY(w->Marked().isEmpty());
        QCOMPARE(w->CurrentNumber(), QStringLiteral("BOLT01-24-00002"));
        QCOMPARE(FStarts.size(), 1);
        QCOMPARE(FStarts[0].parameters, QStringLiteral("\\useinifile \\cmdfile=put.txt;"));
        // The shared table, unfiltered, has no row left with JELOL set.
        TDataSet& all = FData->rxmdMegfej;
        all.SetFiltered(false);
        for (all.First(); !all.Eof(); all.Next()) QCOMPARE(all.FieldValue("JELOL").toBool(), false);
    }

    void aMissingDocumentStillStartsTheToolAndKeepsTheMark()
    {
        Prepare();
        QFile::remove(OrderDocumentPath("BOLT01-24-00002"));
        auto w = Open();
        QVERIFY(GotoOrder(*w, "BOLT01-24-00002"));
        Key(*w, Qt::Key_F8);
        w->MasterDataSet()->Locate("BIZSORSZAM", "BOLT01-24-00002");
        // the mark of this opening is sent as a marked order: cleared although nothing was copied
        Key(*w, Qt::Key_F6);
        // The tool is still started although the missing document left nothing to copy.
        QCOMPARE(FStarts.size(), 1);
        QVERIFY(QDir(GetSendDir()).entryList(QDir::Files).isEmpty());
        QCOMPARE(w->MasterDataSet()->FieldValue("JELOL").toBool(), false);
        // a mark from an earlier opening is not in this opening's list: the single send keeps it
        w->MasterDataSet()->Edit();
        w->MasterDataSet()->SetFieldValue("JELOL", true);
        w->MasterDataSet()->Post();
        Key(*w, Qt::Key_F6);
        QCOMPARE(FStarts.size(), 2);
        QCOMPARE(w->MasterDataSet()->FieldValue("JELOL").toBool(), true);
    }

    void archiveModeMarksAndSendsFromTheArchiveFolder()
    {
        Prepare();
        auto w = Open(true);
        // In archive mode marking and sending are allowed, and the document is copied from the
        // archive folder.
        Key(*w, Qt::Key_F8);
        QCOMPARE(w->Marked(), QStringList{"BOLT01-23-00900"});
        Key(*w, Qt::Key_F6);
        QCOMPARE(FDir->Read("Ftp/Send/BOLT01-23-00900.mgr"), FDir->Read("Data/Tetel/Arhiv/BOLT01-23-00900.mgr"));
        QCOMPARE(FStarts.size(), 1);
        QVERIFY(MessageTexts(*FMessages).isEmpty());
    }

    void closingLeavesTheTableUnfilteredWithItsMarks()
    {
        // defState 1 opens the list on the sent orders only.
        Prepare("BOLT01", 1);
        {
            auto w = Open();
            QCOMPARE(Shown(*w), QStringList{"BOLT01-24-00001"});
            Key(*w, Qt::Key_F8);
            w->reject();
        }
        // Closing the window removes the filter and keeps the mark it set on the shared table.
        QVERIFY(!FData->rxmdMegfej.Filtered());
        QCOMPARE(FData->rxmdMegfej.RecordCount(), 4);
        QVERIFY(FData->rxmdMegfej.Locate("BIZSORSZAM", "BOLT01-24-00001"));
        QCOMPARE(FData->rxmdMegfej.FieldValue("JELOL").toBool(), true);
        // switching the filter on later calls nothing of the closed window
        FData->rxmdMegfej.SetFiltered(true);
        QCOMPARE(FData->rxmdMegfej.RecordCount(), 4);
        // a new opening starts with no marks of its own
        auto w = Open();
        QVERIFY(w->Marked().isEmpty());
        QVERIFY(GotoOrder(*w, "BOLT01-24-00001"));
        Key(*w, Qt::Key_F8);  // removes the earlier mark
        QCOMPARE(w->MasterDataSet()->FieldValue("JELOL").toBool(), false);
        QVERIFY(w->Marked().isEmpty());
    }

    // ---- deleting ----

    void deleteRemovesRowAndDocumentOnlyWhenConfirmed()
    {
        Prepare();
        // A copy waiting in the send folder must survive deleting the order.
        FDir->Write("Ftp/Send/BOLT01-24-00002.mgr", "waiting");
        auto w = Open();
        QVERIFY(GotoOrder(*w, "BOLT01-24-00002"));
        // A no answer deletes nothing: four rows stay on disk and the document remains.
        FMessages->confirmAnswers = {false};
        Key(*w, Qt::Key_Delete);
        QCOMPARE(MessageTexts(*FMessages), QStringList{"Törlés|Biztosan törli?"});
        QCOMPARE(LiveNumbers(MegfejFileName()).size(), 4);
        QVERIFY(QFile::exists(OrderDocumentPath("BOLT01-24-00002")));

        FMessages->confirmAnswers = {true};
        Key(*w, Qt::Key_Delete);
        // A yes answer removes the row from the file and the list, deletes the document and
        // updates the title, but leaves the waiting send copy.
        QCOMPARE(LiveNumbers(MegfejFileName()), (QStringList{"BOLT01-24-00001", "BOLT01-24-00103", "BOLT01-25-00004"}));
        QCOMPARE(Shown(*w), (QStringList{"BOLT01-24-00001", "BOLT01-24-00103", "BOLT01-25-00004"}));
        QVERIFY(!QFile::exists(OrderDocumentPath("BOLT01-24-00002")));
        QCOMPARE(FDir->Read("Ftp/Send/BOLT01-24-00002.mgr"), QByteArray("waiting"));
        QCOMPARE(w->windowTitle(), QStringLiteral("Megrendelés lista [3 tétel]"));
        TDbf t;
        QVERIFY(OpenDBF(t, MegfejFileName(), 1250));
        QCOMPARE(t.PhysicalRecordCount(), 4);  // kept as a deleted record until the archive pass
    }

    void deleteWithoutTheTableOrTheRowDeletesNothing()
    {
        Prepare();
        auto w = Open();
        QVERIFY(GotoOrder(*w, "BOLT01-24-00002"));
        // another program removed the row meanwhile
        {
            TDbf t;
            QVERIFY(OpenDBF(t, MegfejFileName(), 1250));
            QVERIFY(t.Locate("BIZSORSZAM", "BOLT01-24-00002"));
            t.Delete();
        }
        FMessages->confirmAnswers = {true};
        Key(*w, Qt::Key_Delete);
        // With the row gone from the file, and later with the file itself gone, the confirmation
        // is still asked, yet the list keeps four rows and the document stays.
        QCOMPARE(Shown(*w).size(), 4);
        QVERIFY(QFile::exists(OrderDocumentPath("BOLT01-24-00002")));
        QFile::remove(MegfejFileName());
        FMessages->confirmAnswers = {true};
        Key(*w, Qt::Key_Delete);
        QCOMPARE(Shown(*w).size(), 4);
        QCOMPARE(MessageTexts(*FMessages), (QStringList{"Törlés|Biztosan törli?", "Törlés|Biztosan törli?"}));
    }

    // ---- the transfer tool changes megfej.dbf underneath ----

    void commandsHitTheOrderByNumberAfterTheToolChangedRows()
    {
        Prepare("BOLT01", 0);  // "Új": a row set to sent leaves the list
        auto w = Open();
        QVERIFY(GotoOrder(*w, "BOLT01-24-00103"));
        // RecNo counts visible rows: under "Új" the order is 00002, 00103, 00004, so 00103 is at
        // 1. Once 00002 turns sent, it is at 0.
        QCOMPARE(w->MasterDataSet()->RecNo(), 1);
        int recounts = 0;
        // The tool uploads the first new order and rewrites megfej.dbf with its rows in another
        // order (as a packing rewrite may), then drops the status file.
        {
            QVector<TOrder> orders = StandardOrders();
            orders[1].state = 1;
            QFile::remove(MegfejFileName());
            QVERIFY(CreateOrderHeaderTables());
            // The rows are written back in reverse order with 00002 now sent, so positions on disk
            // no longer match the loaded ones.
            WriteHeaderRows(MegfejFileName(), {orders[3], orders[2], orders[1], orders[0]});
            // A .syn file named after the order number is what ProcessSynFiles reacts to.
            FDir->Write("Data/Sync/BOLT01-24-00002.syn", "");
        }
        // The callback runs once for the one status file and lets the window refresh its list,
        // title and cursor.
        ProcessSynFiles(*FData, [&] {
            ++recounts;
            w->OrderHeadersSynced();
        });
        QCOMPARE(recounts, 1);
        QCOMPARE(Shown(*w), (QStringList{"BOLT01-24-00103", "BOLT01-25-00004"}));
        QCOMPARE(w->windowTitle(), QStringLiteral("Megrendelés lista [2 tétel]"));
        QCOMPARE(w->CurrentNumber(), QStringLiteral("BOLT01-24-00103"));

        // Modify reads the order under the cursor, not the row at its old position.
        FMessages->shown.clear();
        Key(*w, Qt::Key_Return);
        QCOMPARE(MessageTexts(*FMessages), QStringList{"Cikktörzs|Hiányzik a termek.dbf fájl!"});

        // Delete removes that order from the rewritten table and from memory, nothing else.
        FMessages->confirmAnswers = {true};
        Key(*w, Qt::Key_Delete);
        // Only 00103 disappears from the rewritten file; the rest keep their new order on disk.
        QCOMPARE(LiveNumbers(MegfejFileName()), (QStringList{"BOLT01-25-00004", "BOLT01-24-00002", "BOLT01-24-00001"}));
        QCOMPARE(Shown(*w), QStringList{"BOLT01-25-00004"});
        QVERIFY(!QFile::exists(OrderDocumentPath("BOLT01-24-00103")));
        QVERIFY(QFile::exists(OrderDocumentPath("BOLT01-24-00002")));
        FData->rxmdMegfej.SetFiltered(false);
        // Unfiltered, memory holds the three remaining orders, including the sent 00002.
        QCOMPARE(FData->rxmdMegfej.RecordCount(), 3);
    }

    void theRowTheCursorIsOnIsChangedByTheToolBeforeTheCommand()
    {
        // The cursor is on an order that the tool sets to sent just before Enter: modify refuses
        // (the row read now is the changed one), delete removes exactly that order.
        Prepare();
        auto w = Open();
        QVERIFY(GotoOrder(*w, "BOLT01-24-00002"));
        {
            TDbf t;
            // The order is set to sent on disk directly, after the window already loaded it as
            // new.
            QVERIFY(OpenDBF(t, MegfejFileName(), 1250));
            QVERIFY(t.Locate("BIZSORSZAM", "BOLT01-24-00002"));
            t.Edit();
            t.SetFieldValue("STATE", 1);
            t.Post();
        }
        FDir->Write("Data/Sync/BOLT01-24-00002.syn", "");
        // After the refresh the cursor is still on the same order number.
        ProcessSynFiles(*FData, [&] { w->OrderHeadersSynced(); });
        QCOMPARE(w->CurrentNumber(), QStringLiteral("BOLT01-24-00002"));
        Key(*w, Qt::Key_Return);
        QCOMPARE(MessageTexts(*FMessages), QStringList{"Hiba|Elküldött megrendelést nem lehet módosítani"});
        FMessages->confirmAnswers = {true};
        Key(*w, Qt::Key_Delete);
        QCOMPARE(LiveNumbers(MegfejFileName()), (QStringList{"BOLT01-24-00001", "BOLT01-24-00103", "BOLT01-25-00004"}));
    }

    // ---- pop-up menu ----

    void thePopupMenuOffersTheCommandsInOrder()
    {
        Prepare();
        auto w = Open();
        QStringList texts;
        // Separators are listed as "-" so the expected list shows where the menu is divided.
        for (QAction* a : w->PopupMenu1->actions()) texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(texts, (QStringList{"Lekérdez (F5)", "-", "Új - (Ins)", "Jelöl (F8)", "Küld (F6)", "Mentés újként (F4)",
                                     "Módosít (Enter)", "Töröl - (Del)", "-", "Excel (F3)", "Oszlop beáll (F9)",
                                     "Kilép (Esc)"}));
    }
};

// The fixture class is declared in this file, so its moc output is included here for Q_OBJECT to
// link.
QTEST_MAIN(OrderListWindowTest)
#include "OrderListWindowTest.moc"
