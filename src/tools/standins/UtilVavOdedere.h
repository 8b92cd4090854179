#pragma once
// VavOdedere, the updater that KeloBolt hands over to: it reads VavOdedere.cmd from its program
// folder (line 1: the program to start again, a full path; line 2: the switch to give it),
// waits until that program's process has ended, copies the files of the Update/ folder (when
// present) over the program folder and starts the program with the switch. Its log is
// VavOdedere.log in the program folder.
//
// Every copied file is written beside its target and renamed into place, so a program file is
// never seen half-written. If the program is still running when the wait ends, nothing is
// copied and nothing started (a running program is never overwritten, nor started twice).
#include <QString>
#include <QStringList>
#include <functional>

struct TVavOdedereCommand {
    QString Program;  // line 1
    QString Switch;   // line 2
};
// False when the file is missing or its first line is empty.
bool ReadVavOdedereCommand(const QString& fileName, TVavOdedereCommand* command);

// Copies every plain file below updateDir to the same relative path below targetDir (folders
// created as needed; links skipped). Answers the relative paths copied; *ok is false when any
// file could not be copied (the others still are).
QStringList CopyUpdateFiles(const QString& updateDir, const QString& targetDir, bool* ok);

struct TVavOdedereOptions {
    int WaitLimitMs = 60000;  // for the starter to end
    int PollMs = 200;
    // Whether a process of this executable runs (default: IsProcessRunning).
    std::function<bool(const QString& program)> IsRunning;
};

// The whole program; answers the exit code (0 when the program was started again).
int RunVavOdedere(const QStringList& arguments, const TVavOdedereOptions& options = {});
