/*
 * Runs the updater: it reads a two-line command file from the program folder, then polls until the
 * named program's process has ended or a time limit passes. It then copies the Update folder's
 * files over the program folder and starts the program again with its switch. Each step appends a
 * timestamped line to VavOdedere.log, encoded in code page 1250. CopyUpdateFiles walks the update
 * tree in sorted order and hands each file to CopyOneFile, which writes through QSaveFile so that
 * a target changes only on commit. RunVavOdedere answers 1 when the command file can't be read,
 * the program never ends or it can't be started, and also when a copy failed even though the
 * program was started.
 */
#include "UtilVavOdedere.h"

#include "SaveFile.h"
#include "CodePage.h"
#include "FileLookup.h"
#include "Launcher.h"
#include "ProcessList.h"
#include "ProgramDir.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QThread>

namespace {
void Log(const QString& text)
{
    // Each entry is the text prefixed by the local time in brackets; CRLF is appended when it is
    // written.
    const QString line = QLatin1Char('[') + QDateTime::currentDateTime().toString(QStringLiteral("yyyy.MM.dd. HH:mm:ss")) +
                         QStringLiteral("] ") + text;
    // The log is opened in append mode for every line, so the file is created on first use and
    // earlier runs are kept. If the open fails, the line is dropped without any report.
    QFile f(FindFileCI(ProgramDir() + QStringLiteral("VavOdedere.log")));
    if (f.open(QIODevice::WriteOnly | QIODevice::Append)) f.write(EncodeCodePage(line, 1250) + "\r\n");
}

bool CopyOneFile(const QString& from, const QString& to)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly)) return false;
    QSaveFile out(to);
    if (!out.open(QIODevice::WriteOnly)) return false;
    // The loop ends when read answers 0 (end of file) or -1 (error), and the check after it tells
    // the two apart.
    char buf[65536];
    qint64 n;
    while ((n = in.read(buf, sizeof buf)) > 0)
        if (out.write(buf, n) != n) {
            // Cancelling leaves the target with its previous content instead of a partial copy.
            out.cancelWriting();
            return false;
        }
    if (n < 0) {
        out.cancelWriting();
        return false;
    }
    // The target is replaced only here. Permissions are copied afterwards onto the committed file,
    // and a failure to set them does not change the result.
    if (!CommitSaveFile(out)) return false;
    // Programs stay programs.
    QFile::setPermissions(to, in.permissions());
    return true;
}
}

bool ReadVavOdedereCommand(const QString& fileName, TVavOdedereCommand* command)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) return false;
    // Splitting on CRLF, CR or LF reads files with any line ending alike. value() answers an empty
    // string for a missing line, so a one-line file gives an empty switch.
    const QStringList lines = DecodeCodePage(f.readAll(), 1250).split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    command->Program = lines.value(0).trimmed();
    command->Switch = lines.value(1).trimmed();
    return !command->Program.isEmpty();
}

QStringList CopyUpdateFiles(const QString& updateDir, const QString& targetDir, bool* ok)
{
    *ok = true;
    QStringList copied;
    const QDir base(updateDir);
    // All files are gathered first so they can be sorted. Hidden files are included, while links
    // are excluded here and again by the isSymLink check below.
    QDirIterator it(updateDir, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    QStringList files;
    while (it.hasNext()) files << it.next();
    // Sorting makes the copy order and the returned list stable, e.g. "a.dll" before "sub/b.dat".
    files.sort();
    for (const QString& path : files) {
        if (QFileInfo(path).isSymLink()) continue;
        const QString rel = base.relativeFilePath(path);
        // The relative path is rebuilt under targetDir, e.g. Update/sub/x.dll becomes
        // <targetDir>/sub/x.dll, with missing folders made by mkpath.
        const QString target = FindFileCI(QDir(targetDir).filePath(rel));
        // A failed file is logged and skipped; the rest are still copied and *ok stays false.
        if (!QDir().mkpath(QFileInfo(target).path()) || !CopyOneFile(path, target)) {
            Log(QStringLiteral("Nem másolható: %1").arg(rel));
            *ok = false;
            continue;
        }
        copied << rel;
    }
    return copied;
}

int RunVavOdedere(const QStringList& arguments, const TVavOdedereOptions& options)
{
    Log(QStringLiteral("Indítás: %1").arg(arguments.join(QLatin1Char(' '))));
    TVavOdedereCommand cmd;
    const QString cmdFile = FindFileCI(ProgramDir() + QStringLiteral("VavOdedere.cmd"));
    if (!ReadVavOdedereCommand(cmdFile, &cmd)) {
        Log(QStringLiteral("Nem olvasható a parancsfájl: %1").arg(cmdFile));
        return 1;
    }
    // Tests inject their own check through options; otherwise the process list decides.
    const auto isRunning = options.IsRunning ? options.IsRunning : [](const QString& p) { return IsProcessRunning(p); };
    QElapsedTimer waited;
    waited.start();
    // The first check comes before any sleep, so a program that has already ended costs no wait.
    // With the defaults (60000 ms limit, 200 ms poll) there are about 300 checks before giving up.
    while (isRunning(cmd.Program)) {
        if (waited.elapsed() >= options.WaitLimitMs) {
            Log(QStringLiteral("A program %1 ms után is fut, a frissítés elmarad: %2").arg(options.WaitLimitMs).arg(cmd.Program));
            return 1;
        }
        QThread::msleep(options.PollMs);
    }
    bool ok = true;
    const QString updateDir = FindFileCI(ProgramDir() + QStringLiteral("Update"));
    // A missing Update folder is not an error: the program is still started and the result can be
    // 0.
    if (QFileInfo(updateDir).isDir()) {
        const QStringList copied = CopyUpdateFiles(updateDir, ProgramDir(), &ok);
        Log(QStringLiteral("Frissített fájlok: %1").arg(copied.isEmpty() ? QStringLiteral("nincs") : copied.join(QStringLiteral(", "))));
    } else {
        Log(QStringLiteral("Nincs Update mappa, nincs mit frissíteni."));
    }
    // The program is started even after failed copies; in that case the exit code is still 1,
    // through ok.
    if (!StartProgram({cmd.Program, cmd.Switch, TShowMode::Normal})) {
        Log(QStringLiteral("A program nem indítható: %1").arg(cmd.Program));
        return 1;
    }
    Log(QStringLiteral("Elindítva: %1 %2").arg(cmd.Program, cmd.Switch));
    return ok ? 0 : 1;
}
