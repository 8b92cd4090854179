// bench_xls [ROWS] [OUT.xls]: times the .xls writer over product-list-like rows made beforehand
// (19 columns: codes, names, manufacturers, prices, quantities, dates, flags, some empty values),
// three times; prints the median of the wall-clock and CPU milliseconds.
#include "BenchSupport.h"
#include "XlsWriter.h"

#include <QCoreApplication>
#include <QDate>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // atoi turns a non-numeric argument into 0, which gives a workbook with no rows. Without an
    // argument, 100000 rows are made.
    const int rows = argc > 1 ? atoi(argv[1]) : 100000;
    QTemporaryDir tmp;
    // The default file lies in the temporary directory, which is removed at exit. A path given as
    // the second argument stays.
    const QString out = argc > 2 ? QString::fromLocal8Bit(argv[2]) : tmp.filePath("bench.xls");

    // Nineteen columns. Each row below supplies its values in this same order.
    QList<TXlsColumn> columns = {
        {"Cikkszám", TXlsKind::Text, 10, false, {}},      {"Megnevezés", TXlsKind::Text, 50, false, {}},
        {"Gyártó", TXlsKind::Text, 20, false, {}},        {"Forrás", TXlsKind::Text, 12, false, {}},
        {"Vonalkód", TXlsKind::Text, 14, false, {}},      {"ME", TXlsKind::Text, 4, false, {}},
        {"Nettó ár", TXlsKind::Float, 12, true, {}},      {"Bruttó ár", TXlsKind::Float, 12, true, {}},
        {"Nettó karton", TXlsKind::Float, 12, true, {}},  {"Bruttó karton", TXlsKind::Float, 12, true, {}},
        {"ÁFA", TXlsKind::Integer, 5, false, {}},         {"Karton", TXlsKind::Integer, 6, true, {}},
        {"Min. rendelés", TXlsKind::Integer, 6, true, {}}, {"Készlet", TXlsKind::Integer, 8, true, {}},
        {"Rendelt", TXlsKind::Integer, 8, true, {}},      {"Érték", TXlsKind::Float, 12, true, {}},
        {"Akció", TXlsKind::Boolean, 5, false, {}},       {"Akció vége", TXlsKind::Date, 12, false, {}},
        {"Módosítva", TXlsKind::DateTime, 14, false, {}},
    };
    // Manufacturers repeat every 8 rows (i % 8).
    static const char* makers[] = {"Univer", "Globus", "Nestlé", "Dreher", "Bonafarm", "Pick", "Zwack", "Hell"};
    std::vector<QList<QVariant>> data;
    data.reserve(size_t(rows));
    const QDate day(2024, 1, 1);
    // All rows are built before any timing, so the runs measure only the writer. Empty values: no
    // barcode when i % 4 == 0; Rendelt and Érték only on every 10th row; Akció vége only on every
    // 7th. Row 0 has no barcode, Rendelt 0, Akció true and Akció vége 2024-01-01.
    for (int i = 0; i < rows; ++i) {
        // The net price repeats every 5000 rows: row 5001 gets 100 + 1 * 1.37 = 101.37.
        const double net = 100 + (i % 5000) * 1.37;
        data.push_back({
            QStringLiteral("C%1").arg(i, 6, 10, QLatin1Char('0')),
            QStringLiteral("Termék %1 őszibarack befőtt %2 g").arg(i).arg(100 + i % 900),
            QString::fromLatin1(makers[i % 8]),
            QStringLiteral("Cég %1").arg(i % 12),
            i % 4 ? QVariant(QStringLiteral("599%1").arg(i, 10, 10, QLatin1Char('0'))) : QVariant(),
            QStringLiteral("db"),
            net, net * 1.27, net * 12, net * 12 * 1.27,
            27, 12, i % 3 + 1, (i * 7) % 1000, i % 10 ? QVariant() : QVariant(i % 50),
            i % 10 ? QVariant() : QVariant(net * (i % 50)),
            i % 7 == 0, i % 7 ? QVariant() : QVariant(day.addDays(i % 365)),
            QDateTime(day.addDays(i % 365), QTime(8, i % 60)),
        });
    }

    // Three runs of the whole export (rows added, file written); the median is the figure. The
    // process CPU time is printed beside the wall-clock time: on a busy machine it is the steadier.
    QVector<TStep> adds, writes, totals;
    int sheets = 0;
    for (int run = 0; run < 3; ++run) {
        // A new writer in each run, so no state carries over from the previous export.
        TXlsWriter writer;
        const TStep add = Time([&] {
            writer.SetColumns(columns);
            for (const QList<QVariant>& row : data)
                writer.AddRow(row);
        });
        bool ok = false;
        const TStep write = Time([&] { ok = writer.WriteFile(out); });
        // A failed write prints the writer's error string and ends the benchmark.
        if (!ok) {
            fprintf(stderr, "write failed: %s\n", qPrintable(writer.ErrorString()));
            return 1;
        }
        // Taken from the last successful run.
        sheets = writer.SheetCount();
        adds << add;
        writes << write;
        // The total is summed within each run, so its median is the median of those sums, not the
        // sum of the two step medians.
        totals << TStep{add.Wall + write.Wall, add.Cpu + write.Cpu};
    }
    const TStep total = Median(totals), add = Median(adds), write = Median(writes);
    printf("rows %d x %d columns, %d sheets, %.1f MB (%s)\n", rows, int(columns.size()), sheets,
           QFileInfo(out).size() / 1048576.0, qPrintable(out));
    printf("%-40s %10s %10s %8s\n", "step", "wall ms", "cpu ms", "goal ms");
    // The 600 ms goal is printed beside the figures; no verdict is computed.
    printf("%-40s %10.1f %10.1f %8d  (median of 3)\n", "export into a file, all in", total.Wall, total.Cpu, 600);
    printf("%-40s %10.1f %10.1f\n", "  rows added", add.Wall, add.Cpu);
    printf("%-40s %10.1f %10.1f\n", "  workbook composed and written", write.Wall, write.Cpu);
    return 0;
}
