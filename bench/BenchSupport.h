#pragma once
// What the benchmarks share: the sample program folder and the timing of steps (wall-clock and
// process CPU milliseconds, median and slowest of runs; on a shared machine the CPU figure is the
// steadier one, so both are printed).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QVector>
#include <algorithm>
#include <cstdio>
#include <ctime>

inline double CpuNow()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Wall-clock and CPU milliseconds of one step.
struct TStep {
    double Wall = 0, Cpu = 0;
};

template <class F>
TStep Time(F&& f)
{
    QElapsedTimer t;
    const double c0 = CpuNow();
    t.start();
    f();
    return {t.nsecsElapsed() / 1e6, CpuNow() - c0};
}

inline TStep Median(QVector<TStep> v)
{
    std::sort(v.begin(), v.end(), [](const TStep& a, const TStep& b) { return a.Wall < b.Wall; });
    return v[v.size() / 2];
}

inline TStep Slowest(const QVector<TStep>& v)
{
    TStep m;
    for (const TStep& s : v)
        if (s.Wall > m.Wall) m = s;
    return m;
}

// "--products N" of the command line, else 100,000.
inline qint64 BenchProducts(const QStringList& args)
{
    qint64 products = 100000;
    for (int i = 1; i + 1 < args.size(); ++i)
        if (args[i] == "--products") products = args[i + 1].toLongLong();
    return products;
}

// Sample master data (kelobolt-admin make-sample, seed 1) in the folder's Data/; false with a
// message on standard error when the command fails.
inline bool MakeBenchSample(const QTemporaryDir& dir, qint64 products)
{
    const QString admin = QCoreApplication::applicationDirPath() + "/kelobolt-admin";
    if (QProcess::execute(admin, {"make-sample", dir.path(), "--products", QString::number(products), "--seed", "1"}) != 0) {
        std::fprintf(stderr, "make-sample failed\n");
        return false;
    }
    return true;
}
