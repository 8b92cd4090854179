#include "UtilFtpClient.h"

#include "CodePage.h"
#include "UtilFtpList.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QUrl>
#include <filesystem>
#include <curl/curl.h>

struct TFtpCallbacks {
    struct TSink {
        QIODevice* out;
        qint64* received;
        qint64 limit;  // < 0: none
    };
    static size_t ToDevice(char* data, size_t size, size_t count, void* user)
    {
        auto* sink = static_cast<TSink*>(user);
        const qint64 n = qint64(size * count);
        // More than the server announced: stop at once rather than fill the disk. Answering
        // short aborts the transfer.
        if (sink->limit >= 0 && *sink->received + n > sink->limit) return 0;
        if (sink->out->write(data, n) != n) return 0;  // a write error aborts the transfer
        *sink->received += n;
        return size_t(n);
    }
    static size_t FromDevice(char* data, size_t size, size_t count, void* user)
    {
        const qint64 n = static_cast<QIODevice*>(user)->read(data, qint64(size * count));
        return n < 0 ? CURL_READFUNC_ABORT : size_t(n);
    }
    static size_t ToBuffer(char* data, size_t size, size_t count, void* user)
    {
        static_cast<QByteArray*>(user)->append(data, qsizetype(size * count));
        return size * count;
    }
};

namespace {
const int kMaxWaitMs = 2;
const int kQuickLooks = 3;

struct TCurlGlobal {
    TCurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};
}

TFtpClient::TFtpClient()
{
    static TCurlGlobal global;
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    FSystemBundle = info && info->cainfo && QFile::exists(QString::fromLocal8Bit(info->cainfo));
}

TFtpClient::~TFtpClient()
{
    Disconnect();
}

void TFtpClient::SetTimeouts(int connectSec, int stallSec)
{
    FConnectTimeout = connectSec;
    FStallTimeout = stallSec;
}

QByteArray TFtpClient::FolderUrl(const QString& absDir) const
{
    QString host = FHost;
    if (host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('['))) host = QLatin1Char('[') + host + QLatin1Char(']');
    QByteArray url = (FTls.Mode == 2 ? "ftps://" : "ftp://") + QUrl::toPercentEncoding(host, "[]:") + ':' + QByteArray::number(FPort) + "/%2F";
    // "%2F" makes the path absolute: curl then sends one "CWD /a/b" and skips it while the
    // folder stays the same.
    const QStringList parts = absDir.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (int i = 0; i < parts.size(); ++i) {
        if (i) url += '/';
        url += EncodeName(parts[i]).toPercentEncoding();
    }
    url += '/';
    return url;
}

QByteArray TFtpClient::EncodeName(const QString& name) const
{
    return FUtf8 ? name.toUtf8() : EncodeCodePage(name, 1250);
}

void TFtpClient::ApplyCommonOptions()
{
    CURL* c = static_cast<CURL*>(FCurl);
    curl_easy_reset(c);
    // The login goes as the settings hold it: code page 1250 bytes.
    const QByteArray user = EncodeCodePage(FUser, 1250), password = EncodeCodePage(FPassword, 1250);
    curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, long(FConnectTimeout));
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(FStallTimeout));
    curl_easy_setopt(c, CURLOPT_ACCEPTTIMEOUT_MS, long(FConnectTimeout) * 1000L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, long(FStallTimeout));
    curl_easy_setopt(c, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_SINGLECWD));
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, FErrorBuffer);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &TFtpCallbacks::ToBuffer);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &FHeaders);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, FTls.Mode == 2 ? "ftps" : "ftp");
    if (FTls.Mode != 0) {
        // Control and data connections both encrypted, or nothing is done at all. The session
        // of the control connection is resumed on every data connection (libcurl's session
        // cache survives curl_easy_reset), which spares a full handshake per file.
        curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
        curl_easy_setopt(c, CURLOPT_FTPSSLAUTH, long(CURLFTPAUTH_TLS));
        const bool pinned = !FTlsPin.isEmpty();
        // A pinned key stands for the authorities; with a CAFile as well both must agree.
        const bool chain = !pinned || !FTlsCAFile.isEmpty();
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, chain ? 1L : 0L);
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, chain ? 2L : 0L);
        if (pinned) curl_easy_setopt(c, CURLOPT_PINNEDPUBLICKEY, FTlsPin.constData());
        if (!FTlsCAFile.isEmpty()) curl_easy_setopt(c, CURLOPT_CAINFO, FTlsCAFile.constData());
        // Authorities from one file only (the CAFile, else the system's bundle): libcurl then
        // keeps the parsed store in the multi handle instead of reading it again for every data
        // connection, which costs more than the transfer of a small file.
        if (!FTlsCAFile.isEmpty() || FSystemBundle) curl_easy_setopt(c, CURLOPT_CAPATH, nullptr);
    }
    if (FPassive) {
        curl_easy_setopt(c, CURLOPT_FTPPORT, nullptr);
    } else {
        curl_easy_setopt(c, CURLOPT_FTPPORT, "-");  // active: the address of the control connection
    }
    // The listed size is checked by the caller; no SIZE command per file.
    curl_easy_setopt(c, CURLOPT_IGNORE_CONTENT_LENGTH, 1L);
    FHeaders.clear();
    FErrorBuffer[0] = 0;
    FFolderRefused = false;
    if (FQuote) {
        curl_slist_free_all(static_cast<curl_slist*>(FQuote));
        FQuote = nullptr;
    }
    if (FUtf8 && FNeedUtf8On) {
        // Before the request's CWD, on the connection it uses (a new one after a failure).
        // Servers that are always in UTF-8 may refuse it: "*" lets that pass.
        FQuote = curl_slist_append(nullptr, "*OPTS UTF8 ON");
        curl_easy_setopt(c, CURLOPT_QUOTE, static_cast<curl_slist*>(FQuote));
    }
}

void TFtpClient::Judge(int code)
{
    FLastError = FErrorBuffer[0] ? QString::fromLocal8Bit(FErrorBuffer) : QString::fromLatin1(curl_easy_strerror(CURLcode(code)));
    FFolderRefused = CURLcode(code) == CURLE_REMOTE_ACCESS_DENIED;  // CWD refused
    // Failures of the encryption end the connection before the login: said in Hungarian, with
    // libcurl's own words for the details.
    QString tls;
    switch (CURLcode(code)) {
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_INVALIDCERTSTATUS:
        tls = QStringLiteral("a kiszolgáló tanúsítványa nem fogadható el");
        break;
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        tls = QStringLiteral("a kiszolgáló kulcsa nem egyezik a beállított ujjlenyomattal (Fingerprint)");
        break;
    case CURLE_USE_SSL_FAILED:
        tls = QStringLiteral("a kiszolgáló nem vállalja a titkosított kapcsolatot");
        break;
    case CURLE_SSL_CACERT_BADFILE:
        tls = QStringLiteral("a tanúsítványfájl (CAFile) nem olvasható");
        break;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_CRL_BADFILE:
        tls = QStringLiteral("a titkosított kapcsolat nem jött létre");
        break;
    default:
        break;
    }
    if (!tls.isEmpty()) {
        FLastError = tls + QStringLiteral(" (") + FLastError + QLatin1Char(')');
        FTlsRefused = true;
        FConnected = false;
        return;
    }
    switch (CURLcode(code)) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_LOGIN_DENIED:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        FConnected = false;
        break;
    default:
        break;
    }
}

bool TFtpClient::Perform(const QByteArray& url)
{
    CURL* c = static_cast<CURL*>(FCurl);
    CURLM* m = static_cast<CURLM*>(FMulti);
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    // Driven through the multi interface with a short wait: libcurl 7.88 sometimes misses the
    // completion of a passive data connection on a reused control connection and then sleeps
    // for its full second-long wait before each transfer.
    CURLcode rc = CURLE_OK;
    if (curl_multi_add_handle(m, c) != CURLM_OK) return false;
    int running = 1;
    int idle = 0;
    while (running) {
        if (curl_multi_perform(m, &running) != CURLM_OK) {
            rc = CURLE_FAILED_INIT;
            break;
        }
        if (!running) break;
        long timeout = -1;
        curl_multi_timeout(m, &timeout);
        // Right after progress libcurl often has its next step ready: look again at once a few
        // times, then wait briefly.
        int wait = timeout < 0 || timeout > kMaxWaitMs ? kMaxWaitMs : int(timeout);
        if (idle < kQuickLooks) wait = 0;
        int events = 0;
        curl_multi_poll(m, nullptr, 0, wait, &events);
        idle = events ? 0 : idle + 1;
    }
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(m, &left))
        if (msg->msg == CURLMSG_DONE && msg->easy_handle == c) rc = msg->data.result;
    curl_multi_remove_handle(m, c);
    if (rc != CURLE_OK) {
        Judge(rc);
        FNeedUtf8On = true;  // the next request may run on a new connection
        return false;
    }
    FNeedUtf8On = false;
    return true;
}

bool TFtpClient::PrepareTls(QString* error)
{
    FTlsRefused = false;
    FTlsPin.clear();
    FTlsCAFile.clear();
    QString why;
    if (FTls.Mode < 0 || FTls.Mode > 2) {
        why = QStringLiteral("ismeretlen TLS érték: %1 (0: nincs, 1: FTPS explicit, 2: FTPS implicit)").arg(FTls.Mode);
    } else if (FTls.Mode != 0 && !FTls.Fingerprint.isEmpty() && (FTlsPin = FingerprintPin(FTls.Fingerprint)).isEmpty()) {
        why = QStringLiteral("a Fingerprint értéke nem SHA-256 ujjlenyomat (64 hexadecimális jegy): %1").arg(FTls.Fingerprint);
    } else if (FTls.Mode != 0 && !FTls.CAFile.isEmpty()) {
        const QString path = CAFilePath(FTls.CAFile);
        if (!QFile::exists(path)) why = QStringLiteral("a tanúsítványfájl (CAFile) nem található: %1").arg(FTls.CAFile);
        FTlsCAFile = QFile::encodeName(path);
    }
    if (why.isEmpty()) return true;
    // Nothing is sent to the server: a setting that cannot be checked never falls back to plain FTP.
    FTlsRefused = true;
    FLastError = why;
    if (error) *error = why;
    return false;
}

bool TFtpClient::Connect(QString* error)
{
    Disconnect();
    if (!PrepareTls(error)) return false;
    FCurl = curl_easy_init();
    FMulti = curl_multi_init();
    if (!FCurl || !FMulti) {
        if (error) *error = QStringLiteral("libcurl");
        return false;
    }
    FConnected = true;
    FUtf8 = false;
    ApplyCommonOptions();
    CURL* c = static_cast<CURL*>(FCurl);
    curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    struct curl_slist* quote = curl_slist_append(nullptr, "*FEAT");
    curl_easy_setopt(c, CURLOPT_QUOTE, quote);
    QByteArray url = FolderUrl(QString());
    url.chop(4);  // "ftp://host:port/": log in without changing folder
    const bool ok = Perform(url);
    curl_easy_setopt(c, CURLOPT_QUOTE, nullptr);
    curl_slist_free_all(quote);
    if (!ok) {
        if (error) *error = FLastError;
        Disconnect();
        return false;
    }
    char* entry = nullptr;
    if (curl_easy_getinfo(c, CURLINFO_FTP_ENTRY_PATH, &entry) == CURLE_OK && entry) FLoginDir = DecodeFtpName(entry);  // before any OPTS UTF8 ON: either form
    else FLoginDir = QStringLiteral("/");
    FMlsd = false;
    // Folder names go to the server in UTF-8 only when it says it takes them so; else in code
    // page 1250, the settings' own.
    for (const QByteArray& line : FHeaders.split('\n')) {
        const QByteArray t = line.trimmed().toUpper();
        if (t.startsWith("MLST") || t.startsWith("MLSD")) FMlsd = true;
        if (t == "UTF8" || t.startsWith("UTF8 ")) FUtf8 = true;
    }
    FNeedUtf8On = FUtf8;
    return true;
}

void TFtpClient::Disconnect()
{
    // The multi handle holds the connection; its cleanup sends QUIT on a live one.
    if (FCurl) curl_easy_cleanup(static_cast<CURL*>(FCurl));
    if (FMulti) curl_multi_cleanup(static_cast<CURLM*>(FMulti));
    if (FQuote) curl_slist_free_all(static_cast<curl_slist*>(FQuote));
    FQuote = nullptr;
    FCurl = nullptr;
    FMulti = nullptr;
    FConnected = false;
}

bool TFtpClient::List(const QString& absDir, QByteArray* text, bool* mlsd)
{
    text->clear();
    if (!FCurl) return false;
    ApplyCommonOptions();
    CURL* c = static_cast<CURL*>(FCurl);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &TFtpCallbacks::ToBuffer);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, text);
    if (FMlsd) curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, "MLSD");
    *mlsd = FMlsd;
    return Perform(FolderUrl(absDir));
}

bool TFtpClient::Download(const QString& absDir, const QByteArray& rawName, QIODevice* out, qint64* received, qint64 maxBytes)
{
    *received = 0;
    if (!FCurl) return false;
    ApplyCommonOptions();
    CURL* c = static_cast<CURL*>(FCurl);
    TFtpCallbacks::TSink sink{out, received, maxBytes};
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &TFtpCallbacks::ToDevice);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
    QByteArray url = FolderUrl(absDir);
    url += rawName.toPercentEncoding();
    return Perform(url);
}

bool TFtpClient::Upload(const QString& absDir, const QString& name, const QString& tempName, QIODevice* in)
{
    if (!FCurl) return false;
    ApplyCommonOptions();
    CURL* c = static_cast<CURL*>(FCurl);
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, &TFtpCallbacks::FromDevice);
    curl_easy_setopt(c, CURLOPT_READDATA, in);
    const qint64 size = in->size() - in->pos();
    if (!in->isSequential()) curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, curl_off_t(size));
    // The rename runs only after the server has confirmed the upload (226).
    const QByteArray from = "RNFR " + EncodeName(tempName), to = "RNTO " + EncodeName(name);
    struct curl_slist* post = curl_slist_append(nullptr, from.constData());
    post = curl_slist_append(post, to.constData());
    curl_easy_setopt(c, CURLOPT_POSTQUOTE, post);
    QByteArray url = FolderUrl(absDir);
    url += EncodeName(tempName).toPercentEncoding();
    const bool ok = Perform(url);
    curl_easy_setopt(c, CURLOPT_POSTQUOTE, nullptr);
    curl_slist_free_all(post);
    return ok;
}

QString CleanRemotePath(const QString& path)
{
    QStringList out;
    for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".")) continue;
        if (part == QLatin1String("..")) {
            if (!out.isEmpty()) out.removeLast();
            continue;
        }
        out.append(part);
    }
    return QLatin1Char('/') + out.join(QLatin1Char('/'));
}

QString DownloadToTempFile(TFtpClient& ftp, const QString& absDir, const QByteArray& rawName, qint64 expectedSize,
                           const QString& folder, const QString& prefix, const QDateTime& mtime, QString* error)
{
    QFile temp;
    for (int attempt = 0; attempt < 5 && !temp.isOpen(); ++attempt) {
        temp.setFileName(QDir(folder).filePath(prefix + QString::number(QRandomGenerator::global()->generate64(), 36) +
                                               QStringLiteral(".part")));
        temp.open(QIODevice::WriteOnly | QIODevice::NewOnly);
    }
    if (!temp.isOpen()) {
        if (error) *error = QStringLiteral("a helyi mappa nem írható: %1").arg(folder);
        return QString();
    }
    qint64 received = 0;
    bool ok = ftp.Download(absDir, rawName, &temp, &received, expectedSize);
    if (error) *error = ok ? QString() : ftp.LastError();
    if (ok && received != expectedSize) {
        ok = false;
        if (error) *error = QStringLiteral("%1 bájt érkezett a listázott %2 helyett").arg(received).arg(expectedSize);
    }
    ok = ok && temp.flush();  // before the time is set: a later flush would change it again
    if (ok && mtime.isValid()) temp.setFileTime(mtime, QFileDevice::FileModificationTime);
    temp.close();
    if (ok && temp.error() != QFileDevice::NoError) {
        ok = false;
        if (error) *error = temp.errorString();
    }
    if (!ok) {
        QFile::remove(temp.fileName());
        return QString();
    }
    return temp.fileName();
}

bool ReplaceFileWith(const QString& from, const QString& target)
{
    std::error_code ec;
    std::filesystem::rename(QFile::encodeName(from).constData(), QFile::encodeName(target).constData(), ec);
    return !ec;
}
