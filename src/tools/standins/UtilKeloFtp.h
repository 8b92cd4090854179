#pragma once
// KeloFtp, the transfer tool that KeloBolt starts: it reads its switches and its connection
// INI, runs command files over FTP and answers with files in the program folder.
//
//   \useinifile \inifile=NAME \cmdfile=A.txt;B.txt; \finishfile=NAME
//
// Every name is a bare file name in the program folder. Command lines (one a line, fields
// separated by ";", blanks around them allowed; a local path beginning with ".." lies in the
// program folder):
//   GETZIPFILE remote.zip ; ..Data\      fetch, unpack there, write <base>.inf, then <zip>.ftp
//   PUTMEGREND ..\Ftp\Send\*.mgr ; remote folder ; ..Data\megfej.dbf ; ..Data\Sync
//   GET remote file ; ..\local name
//
// What others read appears only when complete: every download goes to a temporary file that
// is renamed into place; every upload goes to a temporary remote name renamed when the server
// has it all; a marker, status or finish file is created only after the data it announces.
// An order is marked sent (megfej.dbf STATE 1, ELKULDVE today, then Data/Sync/<BIZSORSZAM>.syn)
// only after its upload, and its copy leaves Ftp/Send only then (a copy is claimed by a rename
// before its upload, so a newer copy KeloBolt puts there meanwhile waits for the next run); anything that fails leaves
// the order unsent for the next run. The finish file is created only when every command of
// the run succeeded. One run at a time per program folder: a second start waits for the first
// (at most ten minutes). The tool keeps its own log, KeloFtp.log in the program folder.
#include "FtpTls.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>

struct TKeloFtpSwitches {
    bool UseIniFile = false;
    QString IniFile = QStringLiteral("KeloFtp.ini");
    QStringList CmdFiles;  // in the given order, empty names dropped
    QString FinishFile;    // empty: none
};
// Switches start with "\" (or "/"), letters in any case; unknown ones are ignored.
TKeloFtpSwitches ParseKeloFtpSwitches(const QStringList& arguments);

// Section "FTP" of a connection INI; the password deciphered with the FTP key; the encryption
// from the keys TLS, CAFile and Fingerprint (absent: plain FTP).
struct TKeloFtpConnection {
    QString Server, User, Password;
    int Port = 21;
    bool Passive = false;
    TFtpTls Tls;
};
TKeloFtpConnection ReadKeloFtpConnection(const QString& iniFile);

// One command line split into its word and trimmed fields; false for an empty line.
bool SplitCommandLine(const QString& line, QString* command, QStringList* fields);
// A local path of a command file as a path on this system: a leading ".." is the program
// folder, "\" a separator.
QString CommandLocalPath(const QString& text);

// Appends a line to KeloFtp.log: "[yyyy.mm.dd. hh:nn:ss] text", code page 1250, CR LF.
void WriteKeloFtpLog(const QString& text);

// The whole program: answers the exit code (0 when every command succeeded). today is the send
// date written to megfej.dbf.
int RunKeloFtp(const QStringList& arguments, const QDate& today = QDate::currentDate());

// The date-time of a file information file: days since 30 December 1899, the fraction being
// the time of day.
double DelphiDateTime(const QDateTime& dt);
