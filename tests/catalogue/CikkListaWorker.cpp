// A program that holds the product list open in order mode, for the test that kills it.
//   cikklista_worker DIR enter CODE QTY   - opens the list over DIR, enters QTY of CODE through
//                                           the quantity dialog, prints "READY" and waits to be killed
//   cikklista_worker DIR show             - opens the list and prints its items as CODE=QTY lines
//   cikklista_worker DIR record CODE QTY  - enters QTY of CODE, prints "RECORDING", presses
//                                           "Rögzít (F2)" and confirms the header editor as it is;
//                                           prints "RECORDED" when the save is over (the test kills
//                                           it before, with the save slowed by KB_TEST_SAVE_PAUSE_MS)
// The product table is the same small one in both runs.
#include "InputValueRules.h"
#include "MemData.h"
#include "ProgramDir.h"
#include "UtilDataSet.h"
#include "dMainData.h"
#include "frmCikkLista.h"
#include "frmInputInt.h"
#include "frmMegrendEdit.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <cstdio>

namespace {
void FillProducts(TRxMemoryData& t)
{
    t.CreateTable({{"KOD", TFieldType::String, 20}, {"NEV", TFieldType::String, 50}, {"RENDMENNY", TFieldType::Float},
                   {"DBNEAR", TFieldType::Float}, {"DBBEAR", TFieldType::Float}, {"AFA_KULCS", TFieldType::Float},
                   {"KARSZORZO", TFieldType::Float}, {"CEGKOD", TFieldType::String, 20}, {"SUMMENNY", TFieldType::Float}});
    for (const char* kod : {"A1", "B2", "C3"}) {
        t.Append();
        t.SetFieldValue("KOD", kod);
        t.SetFieldValue("NEV", QStringLiteral("Termék ") + kod);
        t.SetFieldValue("DBNEAR", 10.0);
        t.SetFieldValue("DBBEAR", 12.7);
        t.SetFieldValue("AFA_KULCS", 27.0);
        t.SetFieldValue("KARSZORZO", 0.0);
        t.SetFieldValue("CEGKOD", "C1");
        t.SetFieldValue("SUMMENNY", 5.0);
        t.Post();
    }
}
}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) return 2;
    SetProgramDirOverride(args[1]);
    TMainData data;
    FillProducts(data.rxmdTermek);
    TFormCikkLista form(data, true, TOrderSaveMode::New, QString());
    form.show();
    if (args[2] == "show") {
        TDataSet& items = form.Entry()->rxDetail;
        for (items.First(); !items.Eof(); items.Next())
            std::printf("%s=%g\n", qPrintable(GetFieldString(&items, "KOD")), GetFieldFloat(&items, "RENDMENNY"));
        return 0;
    }
    const bool record = args[2] == "record";
    if ((args[2] != "enter" && !record) || args.size() < 5) return 2;
    form.MasterDataSet()->Locate("KOD", args[3]);
    const QString qty = args[4];
    // The real quantity dialog, answered as a user would once it shows.
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* d = qobject_cast<TFormInputInt*>(QApplication::activeModalWidget());
        if (!d) return;
        answer.stop();
        d->edtInt->selectAll();
        QTest::keyClicks(d->edtInt, qty);
        QTest::keyClick(d->edtInt, Qt::Key_Return);
    });
    answer.start();
    QTest::keyClick(form.grdMaster->View(), Qt::Key_Return);
    if (record) {
        // The header editor, confirmed as the settings fill it.
        QTimer confirm;
        confirm.setInterval(10);
        QObject::connect(&confirm, &QTimer::timeout, [&] {
            QWidget* w = QApplication::activeModalWidget();
            if (auto* d = qobject_cast<TFormMegrendEdit*>(w)) d->btnOK->click();
            else if (w) w->close();  // the closing message
        });
        confirm.start();
        std::printf("RECORDING\n");
        std::fflush(stdout);
        form.actTovabb->trigger();
        std::printf("RECORDED\n");
        std::fflush(stdout);
        return 0;
    }
    std::printf("READY\n");
    std::fflush(stdout);
    return app.exec();  // until killed
}
