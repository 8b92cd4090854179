// Product list benchmark: kelobolt-admin make-sample writes the product master, the product
// table is loaded into memory as at start-up, then the product list in order mode is timed for:
// first show to a painted, filled grid (InitForm's 14 steps with both grids), and a name filter
// as the user's keystroke and leaving the box run it (refilter and the caption recount).
// Run: build/bin/bench_cikklista [--products N]
#include "BenchSupport.h"
#include "MainIni.h"
#include "Paths.h"
#include "ProgramDir.h"
#include "dMainData.h"
#include "dMessage.h"
#include "frmCikkLista.h"
#include "frmWaitMessage.h"

#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <cstdio>

namespace {
void Settle(QWidget* w)
{
    QCoreApplication::processEvents();
    w->repaint();
}
}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Hungarian, QLocale::Hungary));
    const qint64 products = BenchProducts(app.arguments());
    QTemporaryDir dir;
    if (!MakeBenchSample(dir, products)) return 1;
    SetProgramDirOverride(dir.path() + "/");
    TMainIni ini;
    ReadMainIni(ini);
    ini.PicWidth = 0;  // no pictures in the sample
    WriteMainIni(ini);
    TMainData dm;
    dm.LoadDbfIntoMemory(dm.rxmdTermek, dir.path() + "/Data/termek.dbf");
    dm.dbfTemp.Close();

    TdmMessage messages;
    TFormWaitMessage wait;
    messages.SetWaitForm(&wait);
    SetMessageHandler(&messages);

    QVector<TStep> shows;
    int shownRows = 0;
    for (int i = 0; i < 3; ++i) {
        auto form = std::make_unique<TFormCikkLista>(dm, true, TOrderSaveMode::New, QString());
        shows << Time([&] {
            form->show();
            Settle(form.get());
        });
        shownRows = form->grdMaster->View()->model()->rowCount();
        form->reject();
        Settle(form.get());
    }

    TFormCikkLista form(dm, true, TOrderSaveMode::New, QString());
    form.show();
    Settle(&form);
    QVector<TStep> filters, painted;
    QStringList counts;
    for (const QString& needle : {QStringLiteral("bor"), QStringLiteral("őr"), QStringLiteral("kol"), QStringLiteral("lé"),
                                  QStringLiteral("tál"), QString()}) {
        form.edtNev->setText(needle);
        filters << Time([&] {
            form.SetFilterDirty(true);  // what the keystroke does
            form.ApplyFilter(true);     // what leaving the box does
        });
        const TStep paint = Time([&] { Settle(&form); });
        painted << TStep{filters.last().Wall + paint.Wall, filters.last().Cpu + paint.Cpu};
        counts << QString::number(form.RecordCountShown());
    }

    std::printf("%lld products; the product grid shows %d rows and %d columns\n", products, shownRows,
                form.grdMaster->ColumnCount());
    std::printf("%-52s %10s %10s %8s\n", "step", "wall ms", "cpu ms", "goal ms");
    const TStep s = Median(shows);
    std::printf("%-52s %10.1f %10.1f %8d  (median of %lld)\n", "product list, order mode: first show, filled grid", s.Wall,
                s.Cpu, 150, qlonglong(shows.size()));
    const TStep f = Median(filters);
    std::printf("%-52s %10.1f %10.1f %8d  (median of %lld; rows: %s)\n", "name filter: refilter with the caption recount",
                f.Wall, f.Cpu, 20, qlonglong(filters.size()), qPrintable(counts.join(", ")));
    const TStep fp = Median(painted);
    std::printf("%-52s %10.1f %10.1f %8s\n", "  with the window repainted afterwards", fp.Wall, fp.Cpu, "");
    SetMessageHandler(nullptr);
    return 0;
}
