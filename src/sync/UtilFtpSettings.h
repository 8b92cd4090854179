#pragma once
// The transfer tool's settings as the FTP settings dialog edits them, and the files written for
// the follow-up run that fetches the sync client's settings file.
//
// Files, all in the program folder, code page 1250 with CR LF line ends, each replaced whole:
//   KeloFtp.ini          [FTP] Server, User, Password (FTP key), Port, Passive, and when set
//                        TLS, CAFile, Fingerprint (see FtpTls.h)
//   get.txt              "GETZIPFILE <archive> ; ..Data\" for the product, then the customer archive
//   put.txt              "PUTMEGREND ..\Ftp\Send\*.mgr ; <folder> ; ..Data\megfej.dbf ; ..Data\Sync"
//   KeloFtpSyncIni.ini   the [FTPSync] connection of the main settings, in the KeloFtp.ini form
//   KeloFtpSync.txt      "GET <IniFilePath><IniFileName>;..\<IniFileName>"
#include "FtpTls.h"
#include "MainIni.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// Capacity of the connection texts; longer input is cut.
constexpr int kFtpTextCapacity = 128;

struct TFtpAccount {
    QString Server;
    QString User;
    QString Password;
    qint32 Port = 21;
    bool Passive = false;
    TFtpTls Tls;

    bool operator==(const TFtpAccount&) const = default;
};

// Section "FTP" of a connection INI. A missing file or key gives empty texts, port 21, passive
// off, plain FTP; a password that is not valid cipher text reads as empty. Texts are cut to 128
// characters.
TFtpAccount ReadFtpIni(const QString& fileName);
// Writes the five keys (texts cut to 128 characters, the password enciphered under the FTP key)
// and the encryption keys that are set or present already (WriteFtpTls); other lines of an
// existing file stay. False when the file could not be written, and when it exists but cannot
// be read (TIniFile::Load): it is then as it was.
bool WriteFtpIni(const QString& fileName, const TFtpAccount& account);

// The remote places the command files name: the product and customer archives fetched with
// GETZIPFILE and the remote folder PUTMEGREND uploads into.
struct TFtpFolders {
    QString Termek;
    QString Ugyfel;
    QString Megrend;

    bool operator==(const TFtpFolders&) const = default;
};

// Reading the command files back into the folder fields. get.txt: a line naming "TERMEK.ZIP"
// (any case) belongs to the product field, else one naming "VEVO.ZIP" to the customer field;
// after the command word, exactly two ";"-separated parts give the field its first part, trimmed;
// a later line wins. put.txt: a line naming "MEGFEJ.DBF" with exactly four parts gives the order
// field its second part, trimmed; the last such line wins. Other lines change nothing.
void ReadGetLines(const QStringList& lines, TFtpFolders& folders);
void ReadPutLines(const QStringList& lines, TFtpFolders& folders);

// The command file contents for the fields, texts as typed. Empty when the fields give no line
// (both archives empty for get.txt, the order folder empty for put.txt).
QByteArray GetTxtText(const TFtpFolders& folders);
QByteArray PutTxtText(const TFtpFolders& folders);

// Everything the dialog shows: the tool's connection, the folder fields and a fresh reading of
// the main settings (of which only the [FTPSync] values are edited).
struct TFtpSettings {
    TFtpAccount Account;
    TFtpFolders Folders;
    TMainIni Main;
};

// KeloFtp.ini, get.txt, put.txt and the main settings of the program folder; missing files leave
// the defaults.
TFtpSettings LoadFtpSettings();
// Writes KeloFtp.ini, get.txt and put.txt (each only when it has a line; otherwise an existing
// file stays in force), the main settings and the sync download files. Texts of the connections
// are cut to 128 characters. False when a file could not be written; the files written before it
// stay, the others are as they were.
bool SaveFtpSettings(const TFtpSettings& settings);

// The [FTPSync] values as a connection, and back.
TFtpAccount FtpSyncAccount(const TMainIni& ini);
void SetFtpSyncAccount(TMainIni& ini, const TFtpAccount& account);
// KeloFtpSync.txt's one line (with CR LF) for the settings' IniFilePath and IniFileName.
QByteArray FtpSyncCommandText(const TMainIni& ini);
// Rewrites KeloFtpSyncIni.ini and KeloFtpSync.txt from the main settings, whether or not
// "FTPSync" is active. False when a file could not be written.
bool WriteFtpSyncFiles();
// "\finishfile=keloftpsync.dat \useinifile  \inifile=KeloFtpSyncIni.ini  \cmdfile=KeloFtpSync.txt"
QString FtpSyncDownloadParameters();
// With "FTPSync" active: writes the sync download files and starts the transfer tool with the
// parameters above. Inactive: nothing.
void StartFtpSyncDownload();
// Starts KeloFtpSyncClient hidden, without parameters, when "FTPSync" is active, the settings
// file named by its IniFileName exists in the program folder, the client exists and it is not
// running already. Otherwise nothing, and nothing is shown.
void StartSyncClient();
// The sync client's executable in the program folder.
QString SyncClientFileName();
