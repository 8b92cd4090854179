/*
 * Gives the fuzz targets one scratch folder per process and helpers that write a file or empty a
 * subfolder inside it; any file-system failure aborts through FUZZ_CHECK, so the fuzzer keeps the
 * input.
 */
#include "FuzzCheck.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

QString FuzzScratchDir()
{
    // A function-local static: created on the first call, reused by later calls, and removed by
    // its destructor when the process exits normally.
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/kb-fuzz-XXXXXX"));
    FUZZ_CHECK(dir.isValid());
    return dir.path();
}

QString FuzzWriteFile(const QString& name, const QByteArray& bytes)
{
    const QString path = FuzzScratchDir() + QLatin1Char('/') + name;
    QFile f(path);
    FUZZ_CHECK(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    FUZZ_CHECK(f.write(bytes) == bytes.size());
    return path;
}

QString FuzzFreshDir(const QString& name)
{
    const QString path = FuzzScratchDir() + QLatin1Char('/') + name;
    QDir d(path);
    // Removing first and then recreating leaves the folder empty, even if an earlier input filled
    // it.
    if (d.exists()) FUZZ_CHECK(d.removeRecursively());
    FUZZ_CHECK(QDir().mkpath(path));
    return path;
}
