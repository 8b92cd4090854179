#pragma once
// The program's folder tree. Every path is built from the program folder (the executable's
// folder), never from the working directory; folder functions end in one separator.
// The functions create nothing: start-up creates the folders once. Each folder and file is
// answered in the letter case it has on disk when it exists in any case (a program folder copied
// from Windows may hold DATA/ or TERMEK.DBF), else in its documented spelling, so nothing is
// created twice under two spellings.
#include <QString>
#include <QStringList>

QString GetProgramDir();
QString GetDataDir();        // Data/
QString GetTetelDir();       // Data/Tetel/
QString GetTetelArhivDir();  // Data/Tetel/Arhiv/
QString GetPicDir();         // Data/Pic/
QString GetSyncDir();        // Data/Sync/
QString GetSendDir();        // Ftp/Send/
QString GetArchivDataDir();  // ArchivData/
QString GetFtpSyncDir();     // FtpSync/ (the sync client's logs)
QString GetMainIniFileName();  // KeloBoltiRendelo.ini
QString GetSyncIniFileName();  // KeloFtpSyncIni.ini
// A fixed file of the program folder / of the data folder, found without regard to case.
QString ProgramFileName(const QString& name);
QString DataFileName(const QString& name);

// The folders start-up creates, in the order it creates them.
QStringList StartupFolders();
// Creates each missing folder of StartupFolders() with its parents. Answers one Hungarian line
// per folder that is still missing afterwards ("<folder>: <why>"), empty when all exist.
QStringList CreateStartupFolders();
// Why a folder cannot be made: a file in its place (or in the place of a parent), no write
// permission in the nearest existing parent, or a plain failure.
QString FolderProblem(const QString& dir);
