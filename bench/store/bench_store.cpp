// Product table benchmark: make-sample writes the master data, then in one run
//   cat termek.dbf > /dev/null, python3-dbfread reading every record,
//   RefreshProducts (load into the product table), refilter by name + source, sort by NEV,
//   CountRecords; with the time of each step and the memory of the table.
#include "Messages.h"
#include "ProgramDir.h"
#include "UtilDataSet.h"
#include "dMainData.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>

namespace {
// Reads /proc/self/status and returns the first number after the given key, which the kernel gives
// in kB: the line "VmRSS:    52344 kB" yields 52344. The key must include its colon. Returns -1 if
// the file can't be opened or no line starts with the key.
qint64 StatusKb(const char* key)
{
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key)) return line.mid(qstrlen(key)).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// Process CPU time in milliseconds, user and system together: 2 s and 500000000 ns give 2500 ms.
double CpuNow()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Wall-clock and CPU time of a step: on a shared machine the CPU time is the steadier figure.
struct TStopwatch {
    QElapsedTimer Wall;
    // CPU reading taken by start(); Ms(TStopwatch&) subtracts it from the current reading.
    double Cpu0 = 0;
    double CpuMs = 0;
    void start()
    {
        // CPU is read before the wall clock starts, so the CPU reading's own cost is not counted
        // in the wall figure.
        Cpu0 = CpuNow();
        Wall.start();
    }
    double nsecsElapsed() const { return double(Wall.nsecsElapsed()); }
};

// Holds the CPU milliseconds found by the latest Ms(TStopwatch&) call. Each call overwrites it, so
// read it after that call and before the next one.
double LastCpu = 0;
// Does not stop the stopwatch: a second call measures again from the same start(). Returns wall
// milliseconds and leaves the CPU milliseconds in LastCpu.
double Ms(TStopwatch& t)
{
    LastCpu = CpuNow() - t.Cpu0;
    return t.nsecsElapsed() / 1e6;
}

// System time and page faults of a step (where the kernel's share of the time goes).
struct TKernelShare {
    rusage U0{};
    void start() { getrusage(RUSAGE_SELF, &U0); }
    // Compares against a new getrusage snapshot each time it is called. Only minor page faults
    // (ru_minflt) are counted.
    QByteArray text() const
    {
        rusage u1{};
        getrusage(RUSAGE_SELF, &u1);
        // The microsecond difference may be negative when a second boundary was crossed; the sum
        // still comes out right. From 1 s 900000 µs to 2 s 100000 µs: 1000 - 800 = 200 ms.
        const double sys = (u1.ru_stime.tv_sec - U0.ru_stime.tv_sec) * 1e3 + (u1.ru_stime.tv_usec - U0.ru_stime.tv_usec) / 1e3;
        return QByteArray::number(sys, 'f', 1) + " ms system, " + QByteArray::number(qlonglong(u1.ru_minflt - U0.ru_minflt)) +
               " page faults";
    }
};

// Wall time only; it leaves LastCpu untouched.
double Ms(QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// Takes the vector by value, so sorting does not reorder the caller's figures. With an even count
// it picks the upper middle: [1,2,3,4] gives 3. The vector must not be empty.
double Median(QVector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The time includes the start of /bin/sh. The exit status is not checked, and the wait stops after
// 600000 ms (10 minutes).
double RunShell(const QString& command)
{
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.start("/bin/sh", {"-c", command});
    p.waitForFinished(600000);
    return Ms(t);
}
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    qint64 products = 100000;
    const QStringList args = app.arguments();
    bool peers = true;
    // For profiling: --no-peers skips cat and dbfread, --load-only repeats the table load,
    // --codes-only repeats the barcode list.
    bool loadOnly = false, codesOnly = false;
    // --products takes the following argument only when there is one. The other flags stand alone
    // and may appear in any order.
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--products" && i + 1 < args.size()) products = args[i + 1].toLongLong();
        if (args[i] == "--no-peers") peers = false;
        if (args[i] == "--load-only") loadOnly = true;
        if (args[i] == "--codes-only") codesOnly = true;
    }
    QTemporaryDir dir;
    const QString admin = QCoreApplication::applicationDirPath() + "/kelobolt-admin";
    // Seed 1 makes every run build the same sample data. A non-zero exit from make-sample ends the
    // benchmark.
    if (QProcess::execute(admin, {"make-sample", dir.path(), "--products", QString::number(products), "--seed", "1"}) != 0) {
        std::fprintf(stderr, "make-sample failed\n");
        return 1;
    }
    const QString file = dir.path() + "/Data/termek.dbf";
    const qint64 fileBytes = QFileInfo(file).size();
    std::printf("termek.dbf: %lld products, %.1f MB\n", products, fileBytes / 1e6);

    // The path is single-quoted for the shell. This gives the bare time to read the file's bytes,
    // a reference row in the table.
    const double catMs = peers ? RunShell("cat '" + file + "' > /dev/null") : 0;
    QProcess py;
    // The Python code times only the reading loop. It prints the record count, the wall ms and the
    // CPU ms, separated by spaces.
    if (peers) py.start("/usr/bin/python3", {"-c",
                                  "import dbfread, sys, time\n"
                                  "t = time.perf_counter(); c = time.process_time()\n"
                                  "n = sum(1 for r in dbfread.DBF(sys.argv[1]))\n"
                                  "print('%d %.1f %.1f' % (n, (time.perf_counter() - t) * 1000, (time.process_time() - c) * 1000))",
                                  file});
    if (peers) py.waitForFinished(600000);
    // An output like "100000 812.3 805.1" splits into three fields. Without peers, py never runs
    // and the output is empty. value() then returns empty arrays, so the dbfread figures become 0.
    const QList<QByteArray> pyOut = py.readAllStandardOutput().trimmed().split(' ');
    const double dbfreadMs = pyOut.value(1).toDouble(), dbfreadCpu = pyOut.value(2).toDouble();

    // Set before any data is loaded. Only the full path clears it again; the --codes-only and
    // --load-only returns leave it set.
    SetProgramDirOverride(dir.path() + "/");
    // Ten repetitions, each with a new list. The same TDbf object is used every time.
    if (codesOnly) {
        TDbf dbf;
        for (int i = 0; i < 10; ++i) {
            TListVonalkod codes;
            TStopwatch p;
            p.start();
            LoadVonalkodList(dbf, codes);
            std::printf("barcodes %.1f ms wall, %.1f ms cpu, %lld rows\n", Ms(p), LastCpu, static_cast<long long>(codes.size()));
        }
        return 0;
    }
    // Ten loads into the same TMainData, each followed by closing dbfTemp. The getrusage pair
    // splits the CPU into user and system time and counts the minor page faults.
    if (loadOnly) {
        TMainData parts;
        for (int i = 0; i < 10; ++i) {
            rusage u0{}, u1{};
            getrusage(RUSAGE_SELF, &u0);
            TStopwatch p;
            p.start();
            parts.LoadDbfIntoMemory(parts.rxmdTermek, file);
            parts.dbfTemp.Close();
            const double wall = Ms(p);
            getrusage(RUSAGE_SELF, &u1);
            // The same seconds-plus-microseconds difference as in TKernelShare, so a crossed
            // second boundary still gives the right result.
            const auto ms = [](const timeval& a, const timeval& b) { return (b.tv_sec - a.tv_sec) * 1e3 + (b.tv_usec - a.tv_usec) / 1e3; };
            std::printf("load %.1f ms wall, %.1f ms cpu (user %.1f, system %.1f), %ld page faults\n", wall, LastCpu,
                        ms(u0.ru_utime, u1.ru_utime), ms(u0.ru_stime, u1.ru_stime), u1.ru_minflt - u0.ru_minflt);
        }
        return 0;
    }
    // The refresh rounds below run on dm. The part-by-part rounds use their own TMainData, so
    // their tables do not affect dm.
    TMainData dm;
    // The parts of a refresh one by one, three rounds (the first also warms the file cache; the
    // later ones replace a loaded table, as a refresh in the running program does).
    QVector<double> copyWall, copyCpu, makersWall, makersCpu, codesWall, codesCpu;
    QByteArray partCopyKernel;
    qint64 firstLoadRss = 0;  // kB
    {
        TMainData parts;
        for (int round = 0; round < 3; ++round) {
            TStopwatch p;
            TKernelShare k;
            // The resident size is read before the timers start, so reading /proc is not counted
            // in the load.
            const qint64 rss0 = StatusKb("VmRSS:");
            k.start();
            p.start();
            parts.LoadDbfIntoMemory(parts.rxmdTermek, file);
            copyWall << Ms(p);
            copyCpu << LastCpu;
            // In the first round the DBF is closed to measure the resident growth without it. It
            // is then loaded again, so the manufacturer and barcode lists below read an open
            // dbfTemp, as they do in later rounds.
            if (round == 0) {
                partCopyKernel = k.text();
                parts.dbfTemp.Close();
                // Both readings are in kB.
                firstLoadRss = StatusKb("VmRSS:") - rss0;
                parts.LoadDbfIntoMemory(parts.rxmdTermek, file);
            }
            TListSimpleID makers;
            p.start();
            LoadSimpleIDList(makers, &parts.dbfTemp, "UGYKOD", "UGYNEV");
            makersWall << Ms(p);
            makersCpu << LastCpu;
            TListVonalkod codes;
            p.start();
            LoadVonalkodList(parts.dbfTemp, codes);
            codesWall << Ms(p);
            codesCpu << LastCpu;
        }
    }
    QVector<double> refreshWall, refreshCpu;
    QByteArray refreshKernel;
    qint64 tableBytes = 0;
    // Five rounds: a refresh keeps the old lists until the new ones are in, so the first two of a
    // process grow the heap and later ones reuse it, as in a program that refreshes during the day.
    for (int round = 0; round < 5; ++round) {
        TStopwatch t;
        TKernelShare kernel;
        kernel.start();
        t.start();
        dm.RefreshProducts();
        refreshWall << Ms(t);
        refreshCpu << LastCpu;
        // Kernel share and table memory come from the first refresh only. Timing covers all five
        // rounds.
        if (round == 0) {
            refreshKernel = kernel.text();
            tableBytes = dm.rxmdTermek.MemoryUsage();
        }
    }
    // VmHWM is the peak resident size since the process started, in kB, so it also covers the
    // part-by-part rounds above.
    const qint64 peak = StatusKb("VmHWM:");
    TStopwatch t;

    TRxMemoryData& tab = dm.rxmdTermek;
    // The field indexes are looked up once, so the filter does not search by name on every row.
    const int nev = tab.FieldIndex("NEV"), ceg = tab.FieldIndex("CEGKOD");
    QString needle = "bor";
    QString source = "C01";
    // needle and source are captured by reference. Assigning new values and calling Refilter
    // applies them without installing a new callback.
    tab.SetOnFilterRecord([&](TDataSet& ds) {
        const qint64 r = ds.CurrentStoredRow();
        return tab.TextAt(r, ceg) == source && tab.TextAt(r, nev).contains(needle, Qt::CaseInsensitive);
    });
    QVector<double> filterRuns, filterCpu;
    t.start();
    // The first timed filter is the switch-on itself. With the five refilters after it, filterRuns
    // holds 6 figures, and Median picks the 4th smallest.
    tab.SetFiltered(true);
    filterRuns << Ms(t);
    filterCpu << LastCpu;
    // needles and sources pair by index: ("őr", C02), ("kol", C03), and so on.
    const QStringList needles = {QStringLiteral("őr"), "kol", "bor", "lé", "tál"};
    const QStringList sources = {"C02", "C03", "C01", "C04", "C01"};
    for (int i = 0; i < needles.size(); ++i) {
        needle = needles[i];
        source = sources[i];
        t.start();
        tab.Refilter();
        filterRuns << Ms(t);
        filterCpu << LastCpu;
    }
    // This row count belongs to the last pair, "tál" with C01.
    const int filtered = tab.RecordCount();
    // The filter is switched off so the sorts cover every row.
    tab.SetFiltered(false);
    QVector<double> sortRuns, sortCpu;
    for (int i = 0; i < 3; ++i) {
        // The order is cleared before each timed sort, so each timed call sorts all rows again.
        // Only the first call includes the once-per-column work that the report's label names.
        tab.SortOnFields({});
        t.start();
        tab.SortOnFields({"NEV"});
        sortRuns << Ms(t);
        sortCpu << LastCpu;
    }
    // A text column whose every value differs (the barcode): one sort key per row.
    QVector<double> codeRuns, codeCpu;
    for (int i = 0; i < 3; ++i) {
        tab.SortOnFields({});
        t.start();
        tab.SortOnFields({"VONALKOD"});
        codeRuns << Ms(t);
        codeCpu << LastCpu;
    }
    // The table is left sorted by NEV, so CountRecords is timed on the sorted view.
    tab.SortOnFields({"NEV"});
    t.start();
    const int count = CountRecords(&tab);
    const double countMs = Ms(t), countCpu = LastCpu;

    std::printf("%-46s %10s %10s\n", "step", "wall ms", "cpu ms");
    std::printf("%-46s %10.1f %10s\n", "cat termek.dbf > /dev/null", catMs, "-");
    std::printf("%-46s %10.1f %10.1f  (%s records)\n", "python3-dbfread, every record", dbfreadMs, dbfreadCpu, pyOut.value(0).constData());
    // Median of five rounds, which is the third smallest.
    const double loadMs = Median(refreshWall), loadCpu = Median(refreshCpu);
    const double copyMs = Median(copyWall), copyCpuMs = Median(copyCpu);
    // The ratio is dbfread's time over ours: 800 ms against 40 ms prints 20.0x. Without peers,
    // dbfreadMs is 0 and every ratio prints 0.
    std::printf("%-46s %10.1f %10.1f  (median of 5; %.1fx dbfread's time, cpu %.1fx)\n",
                "RefreshProducts: table + manufacturers + barcodes", loadMs, loadCpu, dbfreadMs / loadMs, dbfreadCpu / loadCpu);
    std::printf("%-46s %10.1f %10.1f  (%s)\n", "  the first RefreshProducts", refreshWall.first(), refreshCpu.first(),
                refreshKernel.constData());
    std::printf("%-46s %10.1f %10.1f  (median of 3; %.1fx dbfread's time, cpu %.1fx)\n", "  termek.dbf into the product table",
                copyMs, copyCpuMs, dbfreadMs / copyMs, dbfreadCpu / copyCpuMs);
    std::printf("%-46s %10.1f %10.1f  (%s)\n", "  the first load into an empty table", copyWall.first(), copyCpu.first(),
                partCopyKernel.constData());
    std::printf("%-46s %10.1f %10.1f  (median of 3)\n", "  manufacturer list", Median(makersWall), Median(makersCpu));
    std::printf("%-46s %10.1f %10.1f  (median of 3)\n", "  barcode list (vonalkod.dbf)", Median(codesWall), Median(codesCpu));
    std::printf("%-46s %10.2f %10.2f  (median of %lld, last %d rows)\n", "refilter name contains + source", Median(filterRuns),
                Median(filterCpu), qlonglong(filterRuns.size()), filtered);
    std::printf("%-46s %10.1f %10.1f  (median of 3)\n", "sort by NEV", Median(sortRuns), Median(sortCpu));
    std::printf("%-46s %10.1f %10.1f  (the first of the 3: the column's text ranks are built)\n", "  first sort by NEV",
                sortRuns.first(), sortCpu.first());
    std::printf("%-46s %10.1f %10.1f  (median of 3; first %.1f ms, cpu %.1f ms)\n", "sort by VONALKOD (every value differs)",
                Median(codeRuns), Median(codeCpu), codeRuns.first(), codeCpu.first());
    std::printf("%-46s %10.3f %10.3f  (%d rows)\n", "CountRecords", countMs, countCpu, count);
    // The resident growth is in kB, so it is multiplied by 1024 to compare with bytes: 10000 kB
    // against a 10240000-byte file gives 1.00x.
    std::printf("memory: product table %.1f MB = %.2fx the file (%.1f MB); resident growth of the first load, the DBF "
                "closed again, %.1f MB = %.2fx; peak resident %.1f MB\n",
                tableBytes / 1e6, double(tableBytes) / fileBytes, fileBytes / 1e6, firstLoadRss / 1e3,
                firstLoadRss * 1024.0 / fileBytes, peak / 1e3);
    if (peers) {
        const auto verdict = [](bool met) { return met ? "met" : "NOT met"; };
        std::printf("goals against python3-dbfread in this run (wall-clock ratio; cpu ratio in brackets):\n");
        // The thresholds are 30x for the table load, 15x for the whole refresh, and at most 1.0x
        // the file for memory. Each verdict uses the wall-clock ratio only.
        std::printf("  termek.dbf into the product table >= 30x: %.1fx (%.1fx) %s\n", dbfreadMs / copyMs,
                    dbfreadCpu / copyCpuMs, verdict(dbfreadMs / copyMs >= 30));
        std::printf("  whole RefreshProducts >= 15x:            %.1fx (%.1fx) %s\n", dbfreadMs / loadMs, dbfreadCpu / loadCpu,
                    verdict(dbfreadMs / loadMs >= 15));
        std::printf("  product table memory <= 1.0x the file:  %.2fx %s\n", double(tableBytes) / fileBytes,
                    verdict(tableBytes <= fileBytes));
    }
    std::printf("lists: %d manufacturers, %d barcodes\n", int(GyartoList.size()), int(VonalkodList.size()));
    // Clears the directory override set before loading.
    SetProgramDirOverride(QString());
    return 0;
}
