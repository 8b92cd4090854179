// Zip archives as downloaded: any member names (absolute, "..", back-slashes, drive letters)
// and any sizes. What must hold: nothing is written outside the destination folder, every
// reported member is a file inside it, and the read-back answers agree with the member list.
#include "FuzzCheck.h"

#include "ZipArchive.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

namespace {

bool Inside(const QString& folder, const QString& path)
{
    const QString root = QDir(folder).canonicalPath() + QLatin1Char('/');
    const QString real = QFileInfo(path).canonicalFilePath();
    return !real.isEmpty() && real.startsWith(root);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The sandbox holds the archive and the destination; only the destination may change.
    const QString sandbox = FuzzFreshDir(QStringLiteral("sandbox"));
    const QString zip = sandbox + QStringLiteral("/a.zip");
    {
        QFile f(zip);
        FUZZ_CHECK(f.open(QIODevice::WriteOnly) && f.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size));
    }
    // The working folder is one more place a careless join writes to.
    static const QString workDir = [] {
        const QString dir = FuzzFreshDir(QStringLiteral("cwd"));
        FUZZ_CHECK(QDir::setCurrent(dir));
        return dir;
    }();
    const QString dest = sandbox + QStringLiteral("/dest/sub");
    FUZZ_CHECK(QDir().mkpath(dest));

    const QStringList names = ZipMemberNames(zip);
    const QMap<QString, qint64> sizes = ZipReadBackSizes(zip);
    for (auto it = sizes.cbegin(); it != sizes.cend(); ++it) {
        FUZZ_CHECK(names.contains(it.key()));
        FUZZ_CHECK(it.value() >= -1);
    }
    const bool verified = ZipVerify(zip);
    QStringList extracted;
    const bool ok = ZipExtractAll(zip, dest, &extracted);
    if (verified) FUZZ_CHECK(!names.isEmpty() || ok);

    for (const QString& rel : extracted) {
        const QString path = dest + QLatin1Char('/') + rel;
        if (!QFileInfo(path).isFile() || !Inside(dest, path)) {
            std::fprintf(stderr, "member %s reported extracted, but %s is no file inside the destination\n",
                         qPrintable(rel), qPrintable(path));
            FUZZ_CHECK(false);
        }
    }
    QDirIterator all(sandbox, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                     QDirIterator::Subdirectories);
    while (all.hasNext()) {
        const QString path = all.next();
        if (path == zip || path == sandbox + QStringLiteral("/dest") || path == dest) continue;
        if (!path.startsWith(dest + QLatin1Char('/')) || QFileInfo(path).isSymLink()) {
            std::fprintf(stderr, "written outside the destination: %s\n", qPrintable(path));
            FUZZ_CHECK(false);
        }
    }
    if (!QDir(workDir).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        std::fprintf(stderr, "written into the working folder\n");
        FUZZ_CHECK(false);
    }
    return 0;
}
