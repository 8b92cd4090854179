/*
 * Helpers for the sync tests. A gtest global environment pins TZ to UTC and creates one
 * QCoreApplication for the process. TTestFtpServer runs ftp_test_servers.py under python3 as a
 * child process with its own temporary folder. StartPyftpd and StartFake build the script's
 * arguments, Start fills in the placeholders, launches the script and polls for the port file it
 * writes, and the destructor stops the process. Commands and LogLines read files the script writes
 * into that same folder.
 */
#include "SyncTestSupport.h"

#include "TestSupport.h"
#include "ValueCipher.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <gtest/gtest.h>
#include <ctime>
#include <stdexcept>

namespace {
class TQtEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // tzset makes the C library read TZ again, so local-time conversions use UTC.
        qputenv("TZ", "UTC");
        tzset();
        // Creates the application only if none exists. It is never deleted and lives until the
        // process ends.
        if (!QCoreApplication::instance()) {
            // Static because QCoreApplication keeps references to argc and argv for its whole
            // life.
            static int argc = 1;
            static char name[] = "syncclient-test";
            static char* argv[] = {name, nullptr};
            new QCoreApplication(argc, argv);
        }
    }
};
// Registered during static initialisation, so it runs before any test. gtest owns the environment
// object.
const auto* kEnvironment = ::testing::AddGlobalTestEnvironment(new TQtEnvironment);
}

bool TTestFtpServer::Start(const QStringList& args)
{
    const QString portFile = FDir.filePath(QStringLiteral("port"));
    QStringList all{SourceFile(QStringLiteral("tests/syncclient/ftp_test_servers.py"))};
    all += args;
    // "@PORTFILE@" and "@DIR@" are replaced in every argument, caller-given options included.
    all.replaceInStrings(QStringLiteral("@PORTFILE@"), portFile);
    all.replaceInStrings(QStringLiteral("@DIR@"), FDir.path());
    // The server's stderr goes straight to the test output.
    FProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    FProcess.start(QStringLiteral("/usr/bin/python3"), all);
    if (!FProcess.waitForStarted(10000)) return false;
    QElapsedTimer t;
    t.start();
    // Polls for up to 15 s. A read that catches an empty or half-written file gives 0 from toInt,
    // so the loop tries again.
    while (t.elapsed() < 15000) {
        QFile f(portFile);
        if (f.open(QIODevice::ReadOnly)) {
            FPort = f.readAll().trimmed().toInt();
            if (FPort > 0) return true;
        }
        // Gives up early once the script has exited.
        if (FProcess.state() == QProcess::NotRunning) return false;
        QThread::msleep(20);
    }
    return false;
}

std::unique_ptr<TTestFtpServer> TTestFtpServer::StartPyftpd(const QString& root, const QStringList& users, bool mlsd,
                                                            const QStringList& options)
{
    std::unique_ptr<TTestFtpServer> s(new TTestFtpServer);
    // Every user shares the password "p".
    QStringList args{QStringLiteral("pyftpd"), root, users.join(QLatin1Char(',')), QStringLiteral("p"), QStringLiteral("@PORTFILE@")};
    if (!mlsd) args << QStringLiteral("--no-mlsd");
    args += options;
    // Throws so that the calling test fails at once.
    if (!s->Start(args)) throw std::runtime_error("pyftpdlib did not start");
    return s;
}

std::unique_ptr<TTestFtpServer> TTestFtpServer::StartFake(const QByteArray& scriptJson)
{
    std::unique_ptr<TTestFtpServer> s(new TTestFtpServer);
    QFile f(s->FDir.filePath(QStringLiteral("script.json")));
    // A short write counts as a failure too.
    if (!f.open(QIODevice::WriteOnly) || f.write(scriptJson) != scriptJson.size()) throw std::runtime_error("script");
    // Closing flushes the script to disk before the server reads it.
    f.close();
    if (!s->Start({QStringLiteral("fake"), f.fileName(), QStringLiteral("@PORTFILE@"), QStringLiteral("@DIR@/commands.log")}))
        throw std::runtime_error("fake FTP server did not start");
    return s;
}

TTestFtpServer::~TTestFtpServer()
{
    // terminate sends SIGTERM. If the process is still running after 5 s it is killed.
    if (FProcess.state() != QProcess::NotRunning) {
        FProcess.terminate();
        if (!FProcess.waitForFinished(5000)) {
            FProcess.kill();
            FProcess.waitForFinished(5000);
        }
    }
}

QList<QByteArray> TTestFtpServer::Commands() const
{
    return LogLines(QStringLiteral("commands.log"));
}

QList<QByteArray> TTestFtpServer::LogLines(const QString& name) const
{
    // A file ending in a newline gives a trailing empty entry, and a missing file gives a list
    // holding one empty entry.
    return ReadWholeFile(FDir.filePath(name)).split('\n');
}

void WriteFileAt(const QString& path, const QByteArray& bytes, const QDateTime& mtime)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
    f.flush();  // a later flush would set the time again
    // With an invalid mtime the file keeps the time of the write.
    if (mtime.isValid()) f.setFileTime(mtime, QFileDevice::FileModificationTime);
}

TScopedTimeZone::TScopedTimeZone(const char* zone)
{
    qputenv("TZ", zone);
    tzset();
}

TScopedTimeZone::~TScopedTimeZone()
{
    // Restores UTC rather than the zone set before, matching the environment's setting.
    qputenv("TZ", "UTC");
    tzset();
}

QByteArray ReadWholeFile(const QString& path)
{
    QFile f(path);
    // An unreadable file gives an empty array, the same as an empty file.
    if (!f.open(QIODevice::ReadOnly)) return QByteArray();
    return f.readAll();
}

QDateTime FileMTime(const QString& path)
{
    return QFileInfo(path).lastModified();
}

QString SyncPassword(const QString& plain)
{
    // Enciphers with KeySync, giving the stored form that the settings tests expect ReadSyncConfig
    // to turn back into plain text.
    return EncryptValue(plain, KeySync);
}

QMap<QString, QByteArray> SnapshotTree(const QString& root)
{
    QMap<QString, QByteArray> out;
    // Hidden and system files are included so that no changed file escapes the comparison.
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        // Keys are relative to root. QMap keeps them sorted, so two snapshots compare equal
        // whatever order the iterator walked in.
        out.insert(QDir(root).relativeFilePath(p), ReadWholeFile(p));
    }
    return out;
}
