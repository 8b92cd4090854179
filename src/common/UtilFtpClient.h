#pragma once
// FTP access over libcurl, for the sync client and the transfer tool: one control connection
// per run, reused for every listing and transfer. Folders are always addressed by absolute path; which folder counts as
// "current" is kept by the caller (see FtpChangeDir in UtilConsoleSync.h).
//
// Every call answers false on failure and leaves the client usable; Connected() turns false
// when the server can no longer be reached or refused the login.
#include "FtpTls.h"

#include <QByteArray>
#include <QDateTime>
#include <QIODevice>
#include <QString>

class TFtpClient {
public:
    TFtpClient();
    ~TFtpClient();
    TFtpClient(const TFtpClient&) = delete;
    TFtpClient& operator=(const TFtpClient&) = delete;

    void SetHost(const QString& host) { FHost = host; }
    void SetUser(const QString& user) { FUser = user; }
    void SetPassword(const QString& password) { FPassword = password; }
    void SetPort(int port) { FPort = port; }
    void SetPassive(bool passive) { FPassive = passive; }
    // Encryption of the next Connect (see FtpTls.h); plain FTP unless set.
    void SetTls(const TFtpTls& tls) { FTls = tls; }
    bool UsesTls() const { return FTls.Mode != 0; }
    // Seconds to wait for the connection and the login, and for a stalled transfer.
    void SetTimeouts(int connectSec, int stallSec);

    // Connects and logs in; learns the login folder and whether MLSD is offered. With TLS on,
    // a server whose certificate fails the check, that refuses encryption, or settings that
    // cannot be checked (an unknown TLS value, a malformed fingerprint, a missing CAFile) end the
    // attempt before the user name and the password are sent; TlsRefused() then answers true and
    // the error says why in Hungarian.
    bool Connect(QString* error = nullptr);
    bool TlsRefused() const { return FTlsRefused; }
    bool Connected() const { return FConnected; }
    void Disconnect();  // sends QUIT; not an error when not connected

    QString LoginDir() const { return FLoginDir; }
    bool HasMlsd() const { return FMlsd; }
    // Whether folder names go to the server in UTF-8 (it announced UTF8 in FEAT; "OPTS UTF8 ON"
    // is sent before the first request on each connection) or in code page 1250.
    bool Utf8() const { return FUtf8; }
    // The last failed request failed because the server refused to enter its folder.
    bool FolderRefused() const { return FFolderRefused; }

    // The detailed listing of the folder absDir (MLSD when offered, else LIST).
    bool List(const QString& absDir, QByteArray* text, bool* mlsd);
    // Fetches absDir/rawName into out; *received counts the bytes written there. With maxBytes
    // >= 0 the transfer is cut off, and fails, as soon as more than maxBytes arrive; out then
    // holds at most maxBytes.
    bool Download(const QString& absDir, const QByteArray& rawName, QIODevice* out, qint64* received, qint64 maxBytes = -1);

    // Stores in's remaining bytes as absDir/name so that no reader ever sees a part of them
    // under that name: they go to absDir/tempName first, which is renamed to name only after
    // the server has confirmed the whole transfer. After a failure the final name is untouched
    // (a part may stay under tempName; a later upload replaces it).
    bool Upload(const QString& absDir, const QString& name, const QString& tempName, QIODevice* in);

    QString LastError() const { return FLastError; }

private:
    QByteArray FolderUrl(const QString& absDir) const;
    QByteArray EncodeName(const QString& name) const;
    bool Perform(const QByteArray& url);
    bool PrepareTls(QString* error);
    void ApplyCommonOptions();
    void Judge(int code);

    void* FCurl = nullptr;   // the easy handle of the run
    void* FMulti = nullptr;  // drives it and keeps its connection
    QString FHost, FUser, FPassword;
    int FPort = 21;
    bool FPassive = false;
    TFtpTls FTls;
    QByteArray FTlsPin;     // the fingerprint in curl's form
    QByteArray FTlsCAFile;  // the CAFile's full path
    bool FTlsRefused = false;
    bool FSystemBundle = false;  // libcurl's built-in authorities file exists
    int FConnectTimeout = 30;
    int FStallTimeout = 60;
    bool FConnected = false;
    bool FMlsd = false;
    bool FUtf8 = false;
    bool FNeedUtf8On = false;
    bool FFolderRefused = false;
    void* FQuote = nullptr;  // the command list of the current request
    QString FLoginDir;
    QString FLastError;
    QByteArray FHeaders;
    char FErrorBuffer[256] = {};

    friend struct TFtpCallbacks;
};

// A remote path made absolute and clean: no empty, "." or ".." parts (".." drops
// the part before it; above the root it stays at the root). "a//b/../c" -> "/a/c".
QString CleanRemotePath(const QString& path);

// Fetches absDir/rawName into a new temporary file in folder (named prefix + random + ".part")
// and answers its path once exactly expectedSize bytes have arrived and reached the disk (the
// transfer is cut off as soon as more arrive); with a valid mtime the file carries that time.
// After any failure it answers empty text, leaves nothing behind and says why in *error.
QString DownloadToTempFile(TFtpClient& ftp, const QString& absDir, const QByteArray& rawName, qint64 expectedSize,
                           const QString& folder, const QString& prefix, const QDateTime& mtime = QDateTime(),
                           QString* error = nullptr);
// Renames from over target in one step (target replaced if present). False on failure; from
// then stays.
bool ReplaceFileWith(const QString& from, const QString& target);
