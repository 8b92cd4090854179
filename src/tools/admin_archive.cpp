// kelobolt-admin archive: the start-up archive pass (and the archive zip) on a program folder.
#include "AdminCommand.h"

#include "FileLookup.h"
#include "Paths.h"
#include "ProgramDir.h"
#include "UtilArhiv.h"
#include "UtilDBF.h"
#include "UtilMegfej.h"
#include "dMainData.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
// Live rows of a table; -1 when it is missing or cannot be opened.
int LiveRows(const QString& file)
{
    // The name is resolved without regard to letter case. If it does not lead to a regular file,
    // -1 is returned before any open is tried.
    const QString path = FindFileCI(file);
    if (!QFileInfo(path).isFile()) return -1;
    TDbf dbf;
    // The table is opened with code page 1250. A failed open also gives -1, so the output does not
    // tell a missing table from an unreadable one.
    if (!OpenDBF(dbf, path, 1250)) return -1;
    return dbf.RecordCount();
}

int RunArchive(const QStringList& args, QTextStream& out, QTextStream& err)
{
    QString dir;
    bool zip = false;
    bool usage = false;
    // The first argument without "--" is the folder. A second such argument or any other option
    // sets usage, so "archive A B" prints the usage and returns 1.
    for (const QString& a : args) {
        if (a == QLatin1String("--zip")) zip = true;
        else if (dir.isEmpty() && !a.startsWith(QLatin1String("--"))) dir = a;
        else usage = true;
    }
    if (dir.isEmpty() || usage) {
        err << "Használat: kelobolt-admin archive MAPPA [--zip]\n";
        return 1;
    }
    // A folder counts as a program folder only when it has a Data subfolder.
    if (!QFileInfo(QDir(dir).filePath(QStringLiteral("Data"))).isDir()) {
        err << "Nem programmappa (nincs benne Data mappa): " << dir << "\n";
        return 1;
    }
    // The pass works on the folder named, as KeloBolt does on its own.
    SetProgramDirOverride(dir);
    QJsonObject result;
    // Any std::exception from the archive or zip step ends the command with 1, and no JSON line is
    // printed.
    try {
        TMainData data;
        QString skipped;
        result["moved"] = ArchiveOldOrders(data, QDate::currentDate(), &skipped);
        if (!skipped.isEmpty()) result["skipped"] = skipped;
        if (zip) {
            QString zipFile;
            result["zipped"] = ZipArchivedOrders(QDateTime::currentDateTime(), &zipFile);
            // When no zip file is named, the "zip" key holds an empty string rather than being
            // left out.
            result["zip"] = zipFile.isEmpty() ? QString() : QFileInfo(zipFile).fileName();
        }
    } catch (const std::exception& e) {
        err << "Az archiválás megszakadt: " << QString::fromStdString(e.what()) << "\n";
        return 1;
    }
    // Row counts are read after the pass, so they show the tables as the pass left them; -1 marks
    // a table that could not be opened.
    result["megfej"] = LiveRows(MegfejFileName());
    result["arhivmegfej"] = LiveRows(ArhivMegfejFileName());
    out << QString::fromUtf8(QJsonDocument(result).toJson(QJsonDocument::Compact)) << "\n";
    return 0;
}
}  // namespace

KB_ADMIN_COMMAND("archive", "archive DIR [--zip]",
                 "Az indításkori archiválás a DIR programmappán (a régi elküldött megrendelések az arhivmegfej.dbf-be); "
                 "--zip: utána az archív adatok tömörítése és törlése. Az eredmény egy JSON sor a darabszámokkal.",
                 RunArchive);
