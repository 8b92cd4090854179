// Order entry benchmark, logic only: kelobolt-admin make-sample writes the product master, the
// product table is loaded as at start-up, and the order-entry core is timed for
//   - a name-filter keystroke: the product table refiltered on NEV and the listed rows recounted;
//   - entering a quantity (SetQuantity: pricing, footer sums, the working copy saved) with 200
//     items already in the order, for products spread over the whole table;
//   - recording an order of 500 items from 3 sources (grouping, serial numbers, megfej.dbf rows,
//     three documents, the in-memory header rows).
#include "BenchSupport.h"
#include "OrderEntry.h"
#include "Paths.h"
#include "ProgramDir.h"
#include "UtilDataSet.h"
#include "dMainData.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QStringMatcher>
#include <QTemporaryDir>
#include <cstdio>

namespace {
void Row(const char* step, const TStep& s, const char* goal, const QString& note = {})
{
    std::printf("%-58s %9.2f %9.2f %8s  %s\n", step, s.Wall, s.Cpu, goal, qPrintable(note));
}
}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const qint64 products = BenchProducts(app.arguments());
    QTemporaryDir dir;
    if (!MakeBenchSample(dir, products)) return 1;
    SetProgramDirOverride(dir.path() + "/");
    CreateStartupFolders();
    TMainData dm;
    dm.CreateOrderTables();
    dm.LoadOrderHeaders();
    const TStep load = Time([&] { dm.RefreshProducts(); });
    TRxMemoryData& termek = dm.rxmdTermek;
    const int kod = termek.FieldIndex("KOD"), nev = termek.FieldIndex("NEV"), ceg = termek.FieldIndex("CEGKOD");

    // ---- a keystroke in the name box: refilter and recount, as the product list does it (the
    // list framework's TextMatches: a case-insensitive matcher over the stored texts in place)
    QString needle;
    QStringMatcher matcher;
    termek.SetOnFilterRecord([&](TDataSet& ds) {
        return needle.isEmpty() || matcher.indexIn(termek.TextAt(ds.CurrentStoredRow(), nev)) >= 0;
    });
    termek.SetFiltered(true);
    QVector<TStep> keys;
    QStringList counts;
    for (const QString& typed : {QStringLiteral("B"), QStringLiteral("BO"), QStringLiteral("BOR"), QStringLiteral("ŐR"),
                                 QStringLiteral("KOL"), QString()}) {
        needle = typed;
        matcher = QStringMatcher(needle, Qt::CaseInsensitive);
        int count = 0;
        keys << Time([&] {
            termek.Refilter();
            count = CountRecords(&termek);
        });
        counts << QString::number(count);
    }
    termek.SetFiltered(false);

    // ---- entering quantities with 200 items in the order (3 sources), working copy on
    TOrderEntryParams params;
    params.OrderMode = true;
    params.SaveMode = TOrderSaveMode::New;
    params.Settings.UseKartonAr = true;
    TOrderEntry entry(&termek, params);
    entry.StartItems();
    entry.ClearProductQuantities();
    const int rows = termek.RecordCount();
    QStringList sources;
    for (int r = 0; r < rows && sources.size() < 3; ++r) {
        const QString c = termek.ValueAt(r, ceg).toString();
        if (!sources.contains(c)) sources << c;
    }
    auto codeAt = [&](int r) { return termek.ValueAt(r, kod).toString(); };
    for (int i = 0; i < 200; ++i) entry.SetQuantity(codeAt(int(qint64(i) * rows / 200)), 1 + i % 7);
    QVector<TStep> entries;
    for (int i = 0; i < 60; ++i) {
        const QString code = codeAt(int((qint64(i) * 7919 + rows / 2) % rows));
        entries << Time([&] { entry.SetQuantity(code, 3 + i % 5); });
    }
    QVector<TStep> saves, locates;
    for (int i = 0; i < 30; ++i) {
        saves << Time([&] { entry.SaveWorkingItems(); });
        const QString code = codeAt(int((qint64(i) * 7919 + rows / 3) % rows));
        locates << Time([&] { entry.LocateProduct(code); });
    }
    const int itemsAfter = entry.rxDetail.RecordCount();
    const qint64 workingBytes = QFile(TOrderEntry::WorkingCopyFileName()).size();

    // ---- recording 500 items from 3 sources
    TMainIni ini;
    ini.RendeloID = "BOLT01";
    QVector<TStep> records;
    int written = 0;
    for (int round = 0; round < 5; ++round) {
        TOrderEntryParams p = params;
        p.UseWorkingCopy = false;
        TOrderEntry order(&termek, p);
        order.StartItems();
        int added = 0;
        QSet<QString> used;
        for (int r = round; r < rows && added < 500; r += 7) {
            if (!sources.contains(termek.ValueAt(r, ceg).toString())) continue;
            const QString code = codeAt(r);
            if (used.contains(code)) continue;
            used.insert(code);
            order.SetQuantity(code, 2);
            ++added;
        }
        TMegFej header;
        header.KELT = QDateTime(QDate::currentDate(), QTime(0, 0));
        header.IDO = QTime::currentTime().toString("HH:mm");
        TRecordOrderResult result;
        records << Time([&] { result = order.RecordOrder(header, TOrderStore{ini.RendeloID, &dm.rxmdMegfej}); });
        written += result.Written;
    }

    std::printf("%lld products loaded in %.0f ms; sources used: %s\n", products, load.Wall, qPrintable(sources.join(", ")));
    std::printf("%-58s %9s %9s %8s\n", "step", "wall ms", "cpu ms", "goal ms");
    Row("name filter keystroke (refilter + recount)", Median(keys), "20",
        QStringLiteral("median of %1; rows: %2").arg(keys.size()).arg(counts.join(", ")));
    Row("  slowest keystroke", Slowest(keys), "");
    Row("quantity entry with 200 items (price, sums, working copy)", Median(entries), "10",
        QStringLiteral("median of %1; %2 items, working copy %3 bytes").arg(entries.size()).arg(itemsAfter).arg(workingBytes));
    Row("  slowest quantity entry", Slowest(entries), "");
    Row("  of which the working copy saved", Median(saves), "");
    Row("  of which the product located among 100,000", Median(locates), "");
    Row("recording 500 items from 3 sources", Median(records), "300",
        QStringLiteral("median of %1; %2 orders written").arg(records.size()).arg(written));
    Row("  slowest recording", Slowest(records), "");
    SetProgramDirOverride(QString());
    return 0;
}
