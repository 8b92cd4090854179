/*
 * Times start-up steps when the environment variable KELOBOLT_STARTUP_TIMES is set to anything but
 * empty or "0". Each step prints one tab-separated line on stderr: name, the step's wall and CPU
 * milliseconds, wall milliseconds since StartupClockStart and the process's total CPU
 * milliseconds. StartupClockStart must run first; before it, every timer stays idle.
 */
#include "StartupTimes.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {
struct TStartupClock {
    QElapsedTimer since;
    bool enabled = false;
};

TStartupClock& Clock()
{
    static TStartupClock clock;
    return clock;
}
}  // namespace

double StartupCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    // Example: 1 s and 500000000 ns give 1500 ms.
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

void StartupClockStart()
{
    TStartupClock& c = Clock();
    // Only the first call counts, so later calls neither reset the reference time nor re-read the
    // variable.
    if (c.since.isValid()) return;
    c.since.start();
    const char* v = std::getenv("KELOBOLT_STARTUP_TIMES");
    c.enabled = v && *v && std::strcmp(v, "0") != 0;
    // The wall time before the entry is what the caller measures from outside.
    if (c.enabled) ReportStartupStep(QStringLiteral("process start to main()"), 0, StartupCpuMs());
}

bool StartupTimesEnabled() { return Clock().enabled; }

void ReportStartupStep(const QString& name, double ms, double cpuMs)
{
    const TStartupClock& c = Clock();
    if (!c.enabled) return;
    std::fprintf(stderr, "kb-startup\t%s\t%.3f\t%.3f\t%.3f\t%.3f\n", name.toUtf8().constData(), ms, cpuMs,
                 double(c.since.nsecsElapsed()) / 1e6, StartupCpuMs());
    std::fflush(stderr);
}

TStartupStepTimer::TStartupStepTimer(QString name) : FName(std::move(name))
{
    if (!StartupTimesEnabled()) return;
    FCpu0 = StartupCpuMs();
    FTimer.start();
}

TStartupStepTimer::~TStartupStepTimer()
{
    // A timer that never started, because timing was off at construction, reports nothing.
    if (FTimer.isValid()) ReportStartupStep(FName, double(FTimer.nsecsElapsed()) / 1e6, StartupCpuMs() - FCpu0);
}

TStartupLap::TStartupLap()
{
    if (!StartupTimesEnabled()) return;
    FCpu0 = StartupCpuMs();
    FTimer.start();
}

void TStartupLap::Lap(const QString& name)
{
    if (!FTimer.isValid()) return;
    const double cpu = StartupCpuMs();
    // Each lap measures from the previous lap, or from construction for the first one.
    ReportStartupStep(name, double(FTimer.nsecsElapsed()) / 1e6, cpu - FCpu0);
    FCpu0 = cpu;
    FTimer.restart();
}
