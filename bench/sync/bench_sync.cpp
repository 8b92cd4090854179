// Sync tick benchmark: megfej.dbf with N orders loaded into the header table, filtered to new
// orders as the order list shows them; the transfer tool has sent K of them (rows updated, K
// status files). One tick applies them all; prints its wall-clock and CPU time.
#include "Paths.h"
#include "ProgramDir.h"
#include "UtilMegfej.h"
#include "UtilSync.h"
#include "dMainData.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>

namespace {
double CpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

QString Number(int i)
{
    return MakeBizSorszam(QStringLiteral("BOLT01"), 2026, i + 1);
}
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int orders = 20000, status = 200;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--orders")) orders = args[i + 1].toInt();
        if (args[i] == QLatin1String("--status")) status = args[i + 1].toInt();
    }
    status = std::min(status, orders);
    QTemporaryDir dir;
    SetProgramDirOverride(dir.path() + QLatin1Char('/'));
    CreateStartupFolders();

    const TListDBFField fields = MegfejFields();
    const auto write = [&](int sent) {
        TDbfWriter w;
        if (!w.Begin(MegfejFileName(), fields, 1250)) return false;
        for (int i = 0; i < orders; ++i) {
            QVector<QVariant> row(fields.size());
            row[0] = Number(i);
            row[1] = 2026;
            row[2] = i + 1;
            row[4] = QStringLiteral("Vevő %1 Kft.").arg(i % 500);
            row[12] = QDate(2026, 12, 1);
            row[17] = i < sent ? 1 : 0;
            row[20] = i < sent ? QVariant(QDate(2026, 12, 12)) : QVariant();
            w.Append(row);
        }
        return w.Commit();
    };
    if (!write(0)) {
        std::fprintf(stderr, "bench_sync: cannot write megfej.dbf\n");
        return 1;
    }
    TMainData data;
    data.LoadOrderHeaders();
    data.rxmdMegfej.SetOnFilterRecord([](TDataSet& d) { return d.FieldValue("STATE").toInt() == 0; });
    data.rxmdMegfej.SetFiltered(true);
    data.rxmdMegfej.Last();

    // The tool's work: the first K orders sent, one status file each.
    write(status);
    for (int i = 0; i < status; ++i) QFile(GetSyncDir() + Number(i) + QStringLiteral(".syn")).open(QIODevice::WriteOnly);

    bool busy = false;
    QElapsedTimer wall;
    const double cpu0 = CpuMs();
    wall.start();
    SyncTimerTick(data, busy);
    const double wallMs = double(wall.nsecsElapsed()) / 1e6, cpuMs = CpuMs() - cpu0;
    const int left = QDir(GetSyncDir()).entryList({QStringLiteral("*.syn")}, QDir::Files).size();
    std::printf("orders %d, status files %d (left %d), new orders shown %d\n", orders, status, left,
                data.rxmdMegfej.RecordCount());
    std::printf("tick: %.1f ms wall, %.1f ms CPU, %.3f ms CPU per status file\n", wallMs, cpuMs, status ? cpuMs / status : 0.0);
    SetProgramDirOverride(QString());
    return left == 0 ? 0 : 1;
}
