// "Excel (F3)" from the tests' list window: the questions, the save dialog and the workbook, read
// back with xlrd (through the xls reader script of the writer's tests).
#include "Launcher.h"
#include "ModalAnswer.h"
#include "TestListWindow.h"
#include "TestSupport.h"
#include "UtilGridColumns.h"
#include "dMessage.h"
#include "ExcelExport.h"
#include "HungarianUi.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QTreeView>
#include <QListView>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

namespace {
// Reads a workbook with the independent reader; the sheets as JSON.
QJsonObject ReadWorkbook(const QString& file)
{
    // Runs the independent xls_dump.py reader under python3 on the workbook and waits up to 60
    // seconds. On a timeout or a nonzero exit, it logs the reader's stderr and returns an empty
    // object, so the caller's comparisons fail instead of reading stale data.
    QProcess p;
    p.start("/usr/bin/python3", {SourceFile("tests/catalogue/xls/xls_dump.py"), file});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        qWarning() << p.readAllStandardError();
        return {};
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// Looks a row up by its "row" number rather than its position in the array. If the reader leaves a
// row out, the result is an empty array, not the next row's cells.
QJsonArray Cells(const QJsonObject& sheet, int row)
{
    for (const QJsonValue& r : sheet["rows"].toArray())
        if (r.toObject()["row"].toInt() == row) return r.toObject()["cells"].toArray();
    return {};
}

QStringList Values(const QJsonArray& cells)
{
    QStringList t;
    // Each cell's "v" goes through QVariant to text, so a number reads as "1234.5" and a JSON null
    // reads as an empty string.
    for (const QJsonValue& c : cells) t << c.toObject()["v"].toVariant().toString();
    return t;
}

// Answers the save dialog by typing a name into it and pressing Enter.
void TypeFileName(QWidget* w, const QString& name)
{
    // Only a save dialog is expected here. Any other dialog is rejected first, so its modal loop
    // ends before QFAIL returns from this function.
    auto* dlg = qobject_cast<QFileDialog*>(w);
    if (!dlg) {
        if (auto* d = qobject_cast<QDialog*>(w)) d->reject();  // never leave a window hanging
        QFAIL(qPrintable("not the save dialog: " + w->windowTitle()));
    }
    // Whatever fails below, the dialog does not stay open.
    struct TCloser {
        QFileDialog* d;
        ~TCloser()
        {
            if (d->isVisible()) d->reject();
        }
    } closer{dlg};
    QCOMPARE(dlg->acceptMode(), QFileDialog::AcceptSave);
    auto* edit = dlg->findChild<QLineEdit*>("fileNameEdit");
    QVERIFY(edit);
    // The user goes to the folder, then types the name.
    const QFileInfo target(name);
    // Only the bare file name is typed, so the folder must be set first. Ctrl+A selects any
    // suggested name so the typed text replaces it.
    dlg->setDirectory(target.absolutePath());
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, target.fileName());
    // Gives the dialog a moment to take in the typed name before the button is pressed.
    QTest::qWait(20);
    QVERIFY(ClickButton(dlg, "Mentés"));
}

// A chain of answers to the modal windows that come one after the other.
struct TChain {
    // Answers are applied strictly in order, one per modal window. In "seen", entry i records the
    // window that step i answered.
    QVector<std::function<void(QWidget*)>> steps;
    QStringList seen;  // title | texts of each window answered
    std::unique_ptr<TModalAnswer> current;
    int next = 0;
    // Shared with every armed callback by value. Once the chain is destroyed, callbacks that fire
    // later see false and touch nothing.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    ~TChain() { *alive = false; }
    void Arm()
    {
        const std::shared_ptr<bool> live = alive;
        // With all steps used up, a catch-all answer is armed. It records the window as
        // "unexpected" and rejects it.
        if (next >= steps.size()) {
            // A window nobody expected is closed, so a failing test cannot hang.
            current = std::make_unique<TModalAnswer>([this, live](QWidget* w) {
                if (!*live) return;
                seen << "unexpected " + w->windowTitle() + "|" + LabelTexts(w);
                if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
            }, 2000);
            return;
        }
        current = std::make_unique<TModalAnswer>([this, live](QWidget* w) {
            if (!*live) return;
            seen << w->windowTitle() + "|" + LabelTexts(w);
            // The step is copied out and "next" advanced before Arm replaces "current". Tests poll
            // "next" to tell how far the chain got; with three steps, all are answered once next
            // equals 3.
            auto step = steps[next++];
            Arm();  // before answering, so the window after this one is caught too
            step(w);
        });
    }
};

// Builds a chain step that clicks the button with this caption in whatever window arrives, and
// fails the test if there is none.
std::function<void(QWidget*)> Press(const QString& caption)
{
    return [caption](QWidget* w) { QVERIFY(ClickButton(w, caption)); };
}
}  // namespace

class TExcelExportTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TTempProgramDir> FDir;
    std::unique_ptr<TdmMessage> FMessages;
    QStringList FOpened;

    // Waits until the window is exposed, so the key clicks that follow reach its grids.
    void Show(TFormTesztLista& f)
    {
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
    }

private slots:
    // As both programs start: Qt's own dialogs in Hungarian.
    void initTestCase() { QVERIFY(InstallHungarianUi(*QCoreApplication::instance())); }
    // Clearing GridFormats keeps a layout stored by an earlier test from hiding columns. The open
    // handler only records the file and reports success, so nothing is really launched.
    void init()
    {
        FDir = std::make_unique<TTempProgramDir>();
        FDir->Write("Data/.keep", "");
        GridFormats.clear();
        FMessages = std::make_unique<TdmMessage>();
        SetMessageHandler(FMessages.get());
        FOpened.clear();
        SetOpenHandler([this](const QString& f) {
            FOpened << f;
            return true;
        });
    }
    // The handlers are unset before the objects they point to are destroyed.
    void cleanup()
    {
        SetOpenHandler({});
        SetMessageHandler(nullptr);
        FMessages.reset();
        FDir.reset();
    }

    // Only the last suffix is replaced by ".xls": "lista.2026.csv" keeps ".2026". An upper-case
    // ".XLS" comes back lower-case, and a dot in a folder name is not taken as an extension.
    void fileNames_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        QTest::newRow("other extension") << "/x/lista.txt" << "/x/lista.xls";
        QTest::newRow("no extension") << "/x/lista" << "/x/lista.xls";
        QTest::newRow("two dots") << "/x/lista.2026.csv" << "/x/lista.2026.xls";
        QTest::newRow("already xls") << "/x/Lista.XLS" << "/x/Lista.xls";
        QTest::newRow("dot in the folder only") << "/x.y/lista" << "/x.y/lista.xls";
    }
    void fileNames()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        QCOMPARE(ExcelFileName(chosen), written);
    }

    void exportsTheMasterGridAsShown()
    {
        TFormTesztLista f;
        AddDisplayField(f.MasterFields(), "NINCS", "Nincs ilyen mező", 40);  // skipped in the export
        Show(f);
        // Hide "Készlet" through a stored layout change: a hidden column is not exported.
        TDisplayFields cols;
        ReadGridColumns(f.grdMaster, cols);
        cols[3].Visible = false;
        StoreGridFormat(GridFormats, f.objectName(), "grdMaster", 0, cols, 0, 0);
        // With "Készlet" marked invisible in the stored format, F5 leaves five columns, one of
        // them the display field that has no data behind it.
        QTest::keyClick(&f, Qt::Key_F5);
        QCOMPARE(f.grdMaster->ColumnCount(), 5);
        f.grdMaster->SetGridFocus();

        const QString file = FDir->File("lista.xls");
        TChain chain;
        // The expected sequence is: confirm the export, give the save dialog "lista.txt", then
        // answer OK to the question about showing the table. The file written is "lista.xls".
        chain.steps = {Press("OK"), [&](QWidget* w) { TypeFileName(w, FDir->File("lista.txt")); }, Press("OK")};
        chain.Arm();
        QTest::keyClick(f.grdMaster->View(), Qt::Key_F3);
        QTRY_COMPARE(chain.next, 3);
        QCOMPARE(chain.seen.value(0), QString("Excel|Biztosan elindítja az Excel feladást?"));
        QCOMPARE(chain.seen.value(2), QString("Excel|Megjelenítse az excel táblát?"));
        QVERIFY(QFile::exists(file));
        QVERIFY(!QFile::exists(FDir->File("lista.txt")));
        // Answering OK to the show question hands the written file to the open handler exactly
        // once.
        QCOMPARE(FOpened, QStringList({file}));

        const QJsonObject book = ReadWorkbook(file);
        QCOMPARE(book["log"].toString(), QString());
        QCOMPARE(book["ole"].toObject()["errors"].toArray().size(), 0);
        const QJsonArray sheets = book["sheets"].toArray();
        QCOMPARE(sheets.size(), 1);
        const QJsonObject sheet = sheets[0].toObject();
        QCOMPARE(sheet["name"].toString(), QString("Sheet 1"));
        QVERIFY(sheet["footer"].toString().contains("Page &P of &N"));
        // One caption row, eight data rows and one totals row. The four captions come from the
        // five visible columns minus the field with no data.
        QCOMPARE(sheet["nrows"].toInt(), 1 + 8 + 1);
        QCOMPARE(Values(Cells(sheet, 0)), QStringList({"Kód", "Megnevezés", "Ár", "Dátum"}));
        const QJsonObject caption = Cells(sheet, 0)[0].toObject();
        QVERIFY(caption["bold"].toBool());
        QCOMPARE(caption["height"].toInt(), 240);  // 12 points
        const QJsonArray first = Cells(sheet, 1);
        QCOMPARE(Values(first).mid(0, 3), QStringList({"A001", "alma piros", "1234.5"}));
        QCOMPARE(first[2].toObject()["fmt"].toString(), QString("#,###,##0.00"));
        // The date is read back as ISO text, while the cell keeps the grid's display format.
        QCOMPARE(first[3].toObject()["v"].toString(), QString("2026-03-07T00:00:00"));
        QCOMPARE(first[3].toObject()["fmt"].toString(), QString("yyyy. MM. dd."));
        const QJsonArray third = Cells(sheet, 3);  // no date: an empty cell, no "null"
        // A row without a date may end before the fourth cell, or it may carry an empty one.
        // Either way it must not hold text.
        QVERIFY(third.size() < 4 || third[3].toObject()["v"].toString().isEmpty());
        const QJsonArray totals = Cells(sheet, 9);
        QVERIFY2(totals[2].toObject()["formula"].toString().startsWith("SUM("),
                 qPrintable(QJsonDocument(totals).toJson()));
        QVERIFY(totals[2].toObject()["bold"].toBool());
        QVERIFY(totals.size() < 2 || totals[1].toObject()["formula"].toString().isEmpty());  // no total for texts
        // Widths: pixels x 0.2 in characters (250 -> 50, 90 -> 18, 60 -> 12).
        const QJsonObject widths = sheet["widths"].toObject();
        QCOMPARE(widths["1"].toInt(), 50 * 256);
        QCOMPARE(widths["2"].toInt(), 18 * 256);
        QCOMPARE(widths["0"].toInt(), 12 * 256);
    }

    void saveDialogSpeaksHungarian()
    {
        // The file gets a fixed modification time, so the dialog's date column can be compared
        // with one exact text in the Hungarian format.
        FDir->Write("regi.xls", "x");
        const QDateTime modified(QDate(2026, 3, 5), QTime(14, 7));
        {
            QFile f(FDir->File("regi.xls"));
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(modified, QFileDevice::FileModificationTime));
        }
        QStringList labels, buttons, columns, sidebar;
        QString date;
        // Collects the dialog's labels, buttons, column headers and sidebar entries, then rejects
        // it. On cancel, AskExcelFileName returns an empty string.
        TModalAnswer answer([&](QWidget* w) {
            auto* dlg = qobject_cast<QFileDialog*>(w);
            QVERIFY(dlg);
            dlg->setDirectory(FDir->File(""));
            for (QLabel* l : dlg->findChildren<QLabel*>()) labels << l->text().remove('&');
            for (QAbstractButton* b : dlg->findChildren<QPushButton*>()) buttons << b->text().remove('&');
            auto* list = dlg->findChild<QTreeView*>("treeView");
            QVERIFY(list);
            for (int c = 0; c < 4; ++c) columns << list->model()->headerData(c, Qt::Horizontal).toString();
            auto* side = dlg->findChild<QListView*>("sidebar");
            QVERIFY(side);
            for (int r = 0; r < side->model()->rowCount(); ++r) sidebar << side->model()->index(r, 0).data().toString();
            // The folder is read in the background: wait for the file's row.
            QTRY_VERIFY_WITH_TIMEOUT(!list->model()->match(list->model()->index(0, 0, list->rootIndex()), Qt::DisplayRole,
                                                            "regi.xls").isEmpty(), 10000);
            const QModelIndex row =
                list->model()->match(list->model()->index(0, 0, list->rootIndex()), Qt::DisplayRole, "regi.xls").value(0);
            // The fourth column of the file list holds the modification date.
            date = row.siblingAtColumn(3).data().toString();
            dlg->reject();
        });
        QCOMPARE(AskExcelFileName(nullptr), QString());
        QVERIFY(answer.WasAnswered());
        QVERIFY2(labels.contains("Keresés itt:") && labels.contains("Fájl neve:") && labels.contains("Fájlok típusa:"),
                 qPrintable(labels.join(" | ")));
        QVERIFY2(buttons.contains("Mentés") && buttons.contains("Mégse"), qPrintable(buttons.join(" | ")));
        QCOMPARE(columns, QStringList({"Név", "Méret", "Típus", "Módosítás dátuma"}));
        QVERIFY2(sidebar.contains("Számítógép"), qPrintable(sidebar.join(" | ")));
        QCOMPARE(date, QString("2026. 03. 05. 14:07"));
    }

    void overwriteQuestionGoesBackToTheDialog()
    {
        TFormTesztLista f;
        Show(f);
        FDir->Write("lista.xls", "old");
        {
            TChain chain;
            // "lista.csv" maps to the existing "lista.xls", which raises the overwrite question.
            // "Mégsem" there goes back to the save dialog, where "masik" becomes "masik.xls". The
            // show question is declined, so nothing is opened.
            chain.steps = {Press("OK"), [&](QWidget* w) { TypeFileName(w, FDir->File("lista.csv")); }, Press("Mégsem"),
                           [&](QWidget* w) { TypeFileName(w, FDir->File("masik")); }, Press("Mégsem")};
            chain.Arm();
            f.btnExcel->click();
            // Five windows mean the save dialog came back after the declined overwrite.
            QTRY_COMPARE(chain.next, 5);
            QCOMPARE(chain.seen.value(2), QString("Excel|Létező fájl. Felülírja?"));
            QCOMPARE(chain.seen.value(4), QString("Excel|Megjelenítse az excel táblát?"));
            QCOMPARE(FDir->Read("lista.xls"), QByteArray("old"));
            QVERIFY(QFile::exists(FDir->File("masik.xls")));
            QVERIFY(FOpened.isEmpty());  // not asked to show it
        }

        // Confirmed, the existing file is replaced.
        TChain again;
        // This time the overwrite is confirmed with OK, and the show question is declined.
        again.steps = {Press("OK"), [&](QWidget* w) { TypeFileName(w, FDir->File("lista.xls")); }, Press("OK"),
                       Press("Mégsem")};
        again.Arm();
        f.btnExcel->click();
        QTRY_COMPARE(again.next, 4);
        // The three-byte "old" content is gone; the file now starts with the writer's workbook
        // header.
        QVERIFY(FDir->Read("lista.xls").startsWith("\xD0\xCF\x11\xE0"));
    }

    void detailGridExportWithItsSums()
    {
        TFormTesztLista f;
        Show(f);
        QTableView* v = f.grdDetail->View();
        // Clicking a detail cell makes the detail grid the active one (2), so F3 exports it rather
        // than the master grid.
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(v->model()->index(0, 0)).center());
        QCOMPARE(f.ActiveGrid(), 2);
        const QString file = FDir->File("tetelek.xls");
        TChain chain;
        chain.steps = {Press("OK"), [&](QWidget* w) { TypeFileName(w, file); }, Press("Mégsem")};
        chain.Arm();
        QTest::keyClick(v, Qt::Key_F3);
        QTRY_COMPARE(chain.next, 3);
        const QJsonObject sheet = ReadWorkbook(file)["sheets"].toArray()[0].toObject();
        QCOMPARE(Values(Cells(sheet, 0)), QStringList({"Tétel", "Nettó", "Bruttó"}));
        // Each numeric column, "Nettó" and "Bruttó", gets its own SUM in the totals row.
        QCOMPARE(sheet["nrows"].toInt(), 1 + 2 + 1);  // the current product's two items and the totals
        const QJsonArray totals = Cells(sheet, 3);
        QVERIFY(totals[1].toObject()["formula"].toString().startsWith("SUM("));
        QVERIFY(totals[2].toObject()["formula"].toString().startsWith("SUM("));
    }

    void unwritableFileIsReportedNotHidden()
    {
        TFormTesztLista f;
        Show(f);
        QString error;
        // A path inside missing folders makes the write return false with a message, and no file
        // is left behind. A null grid also returns false.
        QVERIFY(!WriteGridWorkbook(f.grdMaster, FDir->File("nincs/ilyen/mappa.xls"), &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!QFile::exists(FDir->File("nincs/ilyen/mappa.xls")));
        QVERIFY(!WriteGridWorkbook(nullptr, FDir->File("x.xls"), &error));
    }

    void filteredToNothingStillWritesEmptyTableAsksNothing()
    {
        {
            TFormTesztLista f;
            Show(f);
            // A name filter that matches nothing leaves the grid empty, yet the export still runs
            // through the save dialog.
            f.edtNev->setText("nincs ilyen");
            f.SetFilterDirty(true);
            f.ApplyFilter(true);
            QCOMPARE(f.grdMaster->View()->model()->rowCount(), 0);
            const QString file = FDir->File("ures.xls");
            TChain chain;
            chain.steps = {Press("OK"), [&](QWidget* w) { TypeFileName(w, file); }, Press("Mégsem")};
            chain.Arm();
            f.grdMaster->SetGridFocus();
            QTest::keyClick(f.grdMaster->View(), Qt::Key_F3);
            QTRY_COMPARE(chain.next, 3);
            const QJsonObject sheet = ReadWorkbook(file)["sheets"].toArray()[0].toObject();
            QCOMPARE(Values(Cells(sheet, 0)).value(0), QString("Kód"));
            QVERIFY(sheet["nrows"].toInt() <= 2);  // captions and perhaps the totals, no data rows
            // The export does not reset the filter.
            QCOMPARE(f.grdMaster->View()->model()->rowCount(), 0);  // the filter is still on
        }
        {
            TFormTesztLista f;
            // With no products at all, only the confirmation appears.
            f.Products.clear();
            Show(f);
            TModalAnswer confirm([](QWidget* w) { QVERIFY(ClickButton(w, "OK")); });
            QTest::keyClick(f.grdMaster->View(), Qt::Key_F3);
            QVERIFY(confirm.WasAnswered());
            // This answer arms with a 300 limit, and the 400 wait outlasts it. No save dialog
            // showing in that time is what the check relies on.
            TModalAnswer none([](QWidget* w) { ClickButton(w, "Mégsem"); }, 300);
            QTest::qWait(400);
            QVERIFY(!none.WasAnswered());  // no save dialog for an empty table
        }
    }
};

QTEST_MAIN(TExcelExportTest)
#include "ExcelExportTest.moc"
