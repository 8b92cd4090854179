// Archive benchmark: a program folder with N sent orders (three quarters old enough to move) and
// their documents, beside an archive folder that already holds M documents; then the start-up
// archive pass and the archive zip, each with its wall-clock and CPU time.
#include "Paths.h"
#include "ProgramDir.h"
#include "UtilArhiv.h"
#include "UtilMegfej.h"
#include "UtilMegrend.h"
#include "dMainData.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>

namespace {
// Milliseconds of CPU time used by the whole process so far; the difference of two readings is the
// CPU cost of the step between them.
double CpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Any failure to open or fully write the file ends the process with exit code 1, so a partly built
// folder is never timed.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
}
}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int orders = 2000, archived = 2000;
    const QStringList args = app.arguments();
    // Options are read in flag/value pairs; an unknown flag skips its value, and a lone trailing
    // argument is ignored.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == "--orders") orders = args[i + 1].toInt();
        else if (args[i] == "--archived") archived = args[i + 1].toInt();
    }
    QTemporaryDir tmp;
    // The override comes first so that the startup folders and every path helper below resolve
    // inside the temporary folder.
    SetProgramDirOverride(tmp.path());
    CreateStartupFolders();
    const QDate today = QDate::currentDate();
    TDbfWriter megfej;
    if (!megfej.Begin(MegfejFileName(), MegfejFields(), 1250)) return 1;
    QByteArray item;
    // Twelve item records shared by every document, current and archived.
    for (int k = 0; k < 12; ++k) item += "[REC.TETEL]\r\nKOD(6)=T" + QByteArray::number(100000 + k) + "\r\nRENDMENNY=12\r\n";
    for (int i = 1; i <= orders; ++i) {
        const QString number = MakeBizSorszam(QStringLiteral("BOLT01"), 2024, i);
        QVector<QVariant> row(MegfejFields().size());
        row[0] = number;
        row[1] = 2024;
        row[2] = i;
        row[4] = QStringLiteral("Minta Kft.");
        // Every fourth order is dated 10 days back and the other three 100 days back; with 2000
        // orders, 1500 are old.
        row[12] = today.addDays(i % 4 == 0 ? -10 : -100);  // KELT
        row[17] = 1;                                       // STATE
        megfej.Append(row);
        WriteFile(OrderDocumentPath(number), "[REC.FEJ]\r\nBIZSORSZAM=" + number.toLatin1() + "\r\n" + item + "[<MEGRENDELES_VEGE>]");
    }
    if (!megfej.Commit() || !CreateOrderHeaderTables()) return 1;
    // The archive holds 2023 serials, so its document names never clash with the 2024 orders
    // above.
    for (int i = 1; i <= archived; ++i)
        WriteFile(ArchivedOrderDocumentPath(MakeBizSorszam(QStringLiteral("BOLT01"), 2023, i)), item);

    TMainData data;
    QElapsedTimer wall;
    double cpu = CpuMs();
    wall.start();
    const int moved = ArchiveOldOrders(data, today);
    std::printf("archive pass: %d orders, %d moved, %d already archived: %.0f ms wall, %.0f ms CPU\n", orders, moved,
                archived, wall.nsecsElapsed() / 1e6, CpuMs() - cpu);
    cpu = CpuMs();
    // Restarting resets the wall clock, so the zip's time excludes the archive pass.
    wall.restart();
    QString zipFile;
    const int zipped = ZipArchivedOrders(QDateTime::currentDateTime(), &zipFile);
    std::printf("archive zip: %d documents, %lld bytes: %.0f ms wall, %.0f ms CPU\n", zipped,
                QFileInfo(zipFile).size(), wall.nsecsElapsed() / 1e6, CpuMs() - cpu);
    SetProgramDirOverride(QString());
    return 0;
}
