// dbf-dump benchmark: make-sample writes the master data, then in one run, round after round,
//   kelobolt-admin dbf-dump termek.dbf > /dev/null   (the whole command: start, read, JSON lines)
//   python3-dbfread reading every record            (timed inside Python around the reading, as
//                                                     bench_store times it; the whole process too)
//   shapelib's dbfdump termek.dbf > /dev/null       (found on PATH; Debian package shapelib)
// with the median wall-clock and CPU time of each and the ratios from the same run.
// Run: build/bin/bench_dump [--products N] [--runs N] [--admin PATH]
// --admin times another build of kelobolt-admin (an older one, for a before/after figure).
#include "BenchSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <sys/resource.h>

namespace {
double ChildrenCpuMs()
{
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

struct TRun {
    TStep Step;
    QByteArray Out;  // standard output, unless it went to a file
    bool Ok = false;
};

// One program to its end (10 minutes at most), standard output to outFile or kept; wall-clock
// and the child's CPU time.
TRun RunProgram(const QString& program, const QStringList& args, const QString& outFile)
{
    TRun run;
    QProcess p;
    if (!outFile.isEmpty()) p.setStandardOutputFile(outFile);
    const double cpu0 = ChildrenCpuMs();
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    const bool finished = p.waitForFinished(600000);
    run.Step.Wall = t.nsecsElapsed() / 1e6;
    run.Step.Cpu = ChildrenCpuMs() - cpu0;
    run.Ok = finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    run.Out = p.readAllStandardOutput();
    if (!run.Ok) std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), p.readAllStandardError().constData());
    return run;
}

TStep MedianOf(const QVector<TStep>& v)
{
    return v.isEmpty() ? TStep{} : Median(v);
}
}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qint64 products = BenchProducts(args);
    int runs = 3;
    QString admin = QCoreApplication::applicationDirPath() + "/kelobolt-admin";
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == "--runs") runs = qMax(1, args[i + 1].toInt());
        if (args[i] == "--admin") admin = args[i + 1];
    }
    QTemporaryDir dir;
    if (!MakeBenchSample(dir, products)) return 1;
    const QString file = dir.path() + "/Data/termek.dbf";
    const QString dbfdump = QStandardPaths::findExecutable("dbfdump");
    const QString nul = QProcess::nullDevice();
    std::printf("termek.dbf: %lld products, %.1f MB; %d rounds; %s\n", products, QFileInfo(file).size() / 1e6, runs,
                qPrintable(admin));

    // One untimed dump to a file: the line count and size of what the timed runs write, and the
    // file in the page cache for everyone.
    const QString jsonFile = dir.path() + "/termek.jsonl";
    if (!RunProgram(admin, {"dbf-dump", file}, jsonFile).Ok) return 1;
    qint64 lines = 0;
    {
        QFile f(jsonFile);
        if (f.open(QIODevice::ReadOnly)) lines = f.readAll().count('\n');
        std::printf("dbf-dump writes %lld lines, %.1f MB\n", lines, QFileInfo(jsonFile).size() / 1e6);
        QFile::remove(jsonFile);
    }
    if (dbfdump.isEmpty()) std::printf("dbfdump: not on PATH (Debian package shapelib), left out\n");

    const QString py =
        "import dbfread, sys, time\n"
        "t = time.perf_counter(); c = time.process_time()\n"
        "n = sum(1 for r in dbfread.DBF(sys.argv[1]))\n"
        "print('%d %.1f %.1f' % (n, (time.perf_counter() - t) * 1000, (time.process_time() - c) * 1000))";
    QVector<TStep> ours, readInside, readWhole, theirs;
    QByteArray readCount;
    // Round after round, each program once: a busy moment of the machine falls on all of them.
    for (int round = 0; round < runs; ++round) {
        const TRun dump = RunProgram(admin, {"dbf-dump", file}, nul);
        if (!dump.Ok) return 1;
        ours << dump.Step;
        const TRun read = RunProgram("/usr/bin/python3", {"-c", py, file}, QString());
        if (!read.Ok) return 1;
        const QList<QByteArray> f = read.Out.trimmed().split(' ');
        readCount = f.value(0);
        readInside << TStep{f.value(1).toDouble(), f.value(2).toDouble()};
        readWhole << read.Step;
        if (!dbfdump.isEmpty()) {
            const TRun other = RunProgram(dbfdump, {file}, nul);
            if (!other.Ok) return 1;
            theirs << other.Step;
        }
    }
    const TStep o = MedianOf(ours), ri = MedianOf(readInside), rw = MedianOf(readWhole), t = MedianOf(theirs);
    std::printf("%-52s %10s %10s\n", "step (median of the rounds)", "wall ms", "cpu ms");
    std::printf("%-52s %10.1f %10.1f  (%lld lines)\n", "kelobolt-admin dbf-dump > /dev/null", o.Wall, o.Cpu, lines);
    std::printf("%-52s %10.1f %10.1f  (%s records)\n", "python3-dbfread, every record (timed inside)", ri.Wall, ri.Cpu,
                readCount.constData());
    std::printf("%-52s %10.1f %10.1f\n", "python3-dbfread, the whole process", rw.Wall, rw.Cpu);
    if (!theirs.isEmpty()) std::printf("%-52s %10.1f %10.1f\n", "dbfdump > /dev/null", t.Wall, t.Cpu);
    std::printf("dbf-dump is %.1fx faster than dbfread (cpu %.1fx; against dbfread's whole process %.1fx)\n", ri.Wall / o.Wall,
                ri.Cpu / o.Cpu, rw.Wall / o.Wall);
    if (!theirs.isEmpty())
        std::printf("dbf-dump is %.1fx faster than dbfdump (cpu %.1fx)\n", t.Wall / o.Wall, t.Cpu / o.Cpu);
    std::printf("slowest dbf-dump round: %.1f ms wall\n", Slowest(ours).Wall);
    return 0;
}
