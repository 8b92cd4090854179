#pragma once
// Times of the start-up steps, for the start-up benchmark (bench/shell/bench_startup).
// Off unless the environment variable KELOBOLT_STARTUP_TIMES is set (to anything but "0") when
// the program starts; then every finished step writes one line to standard error:
//   "kb-startup<TAB>name<TAB>step ms<TAB>step CPU ms<TAB>ms since the program entry<TAB>CPU ms so far"
// (CPU: the process's CPU time, the steadier figure on a busy machine). The first line,
// "process start to main()", gives the CPU time spent before the program entry (loading).
// The program reads the variable for nothing else, and with it unset nothing is written.
#include <QElapsedTimer>
#include <QString>

// Starts the clock "since the program entry" (the first call wins) and reads the variable.
void StartupClockStart();
bool StartupTimesEnabled();
// One line for a step that took ms milliseconds (cpuMs of CPU time) and ended now.
void ReportStartupStep(const QString& name, double ms, double cpuMs);
// The process's CPU time in milliseconds.
double StartupCpuMs();

// Reports the time from its creation to its end as one step.
class TStartupStepTimer {
public:
    explicit TStartupStepTimer(QString name);
    ~TStartupStepTimer();
    TStartupStepTimer(const TStartupStepTimer&) = delete;
    TStartupStepTimer& operator=(const TStartupStepTimer&) = delete;

private:
    QString FName;
    QElapsedTimer FTimer;
    double FCpu0 = 0;
};

// Reports the time since the previous lap (or since its creation) as one step.
class TStartupLap {
public:
    TStartupLap();
    void Lap(const QString& name);

private:
    QElapsedTimer FTimer;
    double FCpu0 = 0;
};
