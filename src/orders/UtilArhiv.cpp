#include "UtilArhiv.h"

#include "DebugLog.h"
#include "FileLookup.h"
#include "MainIni.h"
#include "Paths.h"
#include "UtilMegfej.h"
#include "UtilMegrend.h"
#include "ZipArchive.h"
#include "dMainData.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <cstdio>
#include <exception>
#include <optional>

namespace {
void LogQuietly(const QString& line)
{
    try {
        WriteDebugLog(line);
    } catch (const std::exception&) {
    }
}

QString Number(const TDataSet& ds)
{
    return ds.FieldValue(QStringLiteral("BIZSORSZAM")).toString().trimmed();
}

// The columns that tell one order from another that happens to carry the same number.
bool SameOrder(const TDataSet& a, const TDataSet& b)
{
    for (const char* name : {"EV", "SORSZAM", "KELT"})
        if (a.FieldValue(QLatin1String(name)) != b.FieldValue(QLatin1String(name))) return false;
    return true;
}

// The plain files of the two document folders by lower-case name, for documents whose name is
// spelt in another letter case. A folder is listed once per pass, and only when a document is not
// found under its exact name: a case-folding lookup per order would read the whole folder for
// every order moved, and listing folders of thousands of documents at every start costs more
// than the rest of the pass.
struct TDocumentFolders {
    static QHash<QString, QString> List(const QString& folder)
    {
        QHash<QString, QString> out;
        const QDir dir(FindFileCI(folder));
        for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort))
            out.insert(name.toLower(), dir.filePath(name));
        return out;
    }

    struct TFolder {
        QString (*path)();
        std::optional<QHash<QString, QString>> files;

        // The file as it exists (exact spelling first, then in any letter case), else exact.
        QString Find(const QString& exact)
        {
            if (QFileInfo::exists(exact)) return exact;
            if (!files) files = List(path());
            return files->value(QFileInfo(exact).fileName().toLower(), exact);
        }
        // A file that appeared or went after the folder was listed; nothing to do before that.
        void Added(const QString& key, const QString& file)
        {
            if (files) files->insert(key, file);
        }
        void Removed(const QString& key)
        {
            if (files) files->remove(key);
        }
    };
    TFolder current{&GetTetelDir, {}};      // Data/Tetel
    TFolder archived{&GetTetelArhivDir, {}};  // Data/Tetel/Arhiv
};

// Copies the order's document into the archive folder and deletes the original once the copy
// is complete. The copy is written as <number>.mgr.tmp beside its place and renamed over it, so
// the archive folder never holds half a document under its real name. (No flush to the disk per
// document: the tables are not flushed either, and a flush per order made a start-up pass of a
// few hundred orders take seconds.) True when there is nothing left to move; false when the copy
// could not be made (the original then stays where it was).
bool MoveDocumentToArchive(const QString& number, TDocumentFolders& folders)
{
    const QString key = QFileInfo(OrderDocumentPath(number)).fileName().toLower();
    const QString target = folders.archived.Find(ArchivedOrderDocumentPath(number));
    const QString temp = ArchivedOrderDocumentPath(number) + QStringLiteral(".tmp");
    const QString source = folders.current.Find(OrderDocumentPath(number));
    if (!QFileInfo(source).isFile()) {
        QFile::remove(temp);  // left by a pass that was stopped after the move
        return true;          // no document, or moved by an interrupted pass
    }
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = in.readAll();
    if (bytes.size() != in.size()) return false;
    in.close();
    QDir().mkpath(GetTetelArhivDir());
    {
        QFile out(temp);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
        if (out.write(bytes) != bytes.size() || !out.flush()) {
            out.close();
            QFile::remove(temp);
            return false;
        }
    }
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target).constData()) != 0) {
        QFile::remove(temp);
        return false;
    }
    folders.archived.Added(key, target);
    if (QFileInfo(target).size() != bytes.size()) return false;
    if (!QFile::remove(source)) return false;
    folders.current.Removed(key);
    return true;
}

// The first archive row of each order number, by view position.
QHash<QString, int> IndexByNumber(TDataSet& ds)
{
    QHash<QString, int> index;
    for (int r = 0; r < ds.RecordCount(); ++r) {
        const QString n = ds.ValueAt(r, ds.FieldIndex(QStringLiteral("BIZSORSZAM"))).toString().trimmed();
        if (!index.contains(n)) index.insert(n, r);
    }
    return index;
}

// Counts into moved as it goes, so a failure part-way still tells how many rows left.
void MoveOldRows(TDbf& megfej, TDbf& arhiv, const QDate& cutoff, int& moved)
{
    TDisableControls quiet(&megfej);
    QHash<QString, int> archived = IndexByNumber(arhiv);
    TDocumentFolders folders;
    const int stateField = megfej.FieldIndex(QStringLiteral("STATE"));
    const int keltField = megfej.FieldIndex(QStringLiteral("KELT"));
    const int arhivState = arhiv.FieldIndex(QStringLiteral("STATE"));
    int r = 0;
    while (megfej.SetRecNo(r)) {
        const QString number = Number(megfej);
        const QDate kelt = megfej.Value(keltField).toDate();
        const bool sent = megfej.AsInteger(stateField) == 1;
        const bool old = sent && kelt.isValid() && kelt < cutoff;
        // A copy in the archive means an earlier pass was stopped before it deleted this row:
        // that move is finished now (also when ArhivNap was raised meanwhile), so the order does
        // not stay in both tables. An order that is not sent is never moved.
        int copy = sent ? archived.value(number, -1) : -1;
        if (copy >= 0) {
            arhiv.SetRecNo(copy);
            if (!SameOrder(megfej, arhiv) || arhiv.AsInteger(arhivState) != 1) copy = -1;
        }
        if (!old && copy < 0) {
            ++r;
            continue;
        }
        if (copy >= 0) {
            arhiv.SetRecNo(copy);
            arhiv.Edit();
        } else {
            arhiv.Append();
        }
        CopyMatchingFields(megfej, arhiv);
        arhiv.Post();
        if (copy < 0) archived.insert(number, arhiv.RecNo());
        if (!MoveDocumentToArchive(number, folders))
            LogQuietly(QStringLiteral("Archiválás: a(z) %1 dokumentuma nem másolható, a helyén marad.").arg(number));
        megfej.Delete();  // the next row takes position r
        ++moved;
    }
    megfej.First();
}

QString ZipNameAt(const QDateTime& t)
{
    return GetArchivDataDir() + t.toString(QStringLiteral("yyyyMMdd_hhmm_sszzz")) + QStringLiteral(".zip");
}
}  // namespace

int ArchiveOldOrders(TMainData& data, const QDate& today, QString* skipped)
{
    TMainIni ini;
    ReadMainIni(ini);
    const QDate cutoff = today.addDays(-qint64(ini.ArhivNap));
    const QString megfejFile = FindFileCI(MegfejFileName());
    const QString arhivFile = FindFileCI(ArhivMegfejFileName());
    auto skip = [skipped](const QString& why) {
        if (skipped) *skipped = why;
        return 0;
    };
    if (!QFileInfo(megfejFile).isFile()) return skip(QStringLiteral("Nincs megfej.dbf."));
    if (!QFileInfo(arhivFile).isFile()) return skip(QStringLiteral("Nincs arhivmegfej.dbf."));

    TDbf& megfej = data.dbfTemp;
    TDbf& arhiv = data.dbfTemp2;
    megfej.Close();
    arhiv.Close();
    int moved = 0;
    std::exception_ptr failure;
    if (!megfej.Open(megfejFile, 1250, TDbfOpenMode::Exclusive)) {
        skip(megfej.LastError());
    } else if (!OpenDBF(arhiv, arhivFile, 1250)) {
        skip(arhiv.LastError());
    } else {
        try {
            MoveOldRows(megfej, arhiv, cutoff, moved);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    // Also after a failure: the deleted rows leave megfej.dbf for good, the tables are closed.
    if (megfej.Active()) {
        try {
            if (megfej.PhysicalRecordCount() != megfej.RecordCount()) megfej.Pack();
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
    }
    megfej.Close();
    arhiv.Close();
    if (moved > 0) data.LoadOrderHeaders();
    if (failure) std::rethrow_exception(failure);
    return moved;
}

QString ArchiveZipFileName(const QDateTime& now)
{
    QDateTime t = now;
    for (int i = 0; i < 100000 && QFileInfo::exists(ZipNameAt(t)); ++i) t = t.addMSecs(1);
    return ZipNameAt(t);
}

namespace {
// A zip is written under a temporary name beside its own and renamed when whole; a zipping that
// was cut short (the program killed) leaves that file behind. Removed once it is a minute old, as
// a zipping of another program may be under way.
void RemovePartialZips(const QDateTime& now)
{
    static const QRegularExpression partial(QStringLiteral("^\\d{8}_\\d{4}_\\d{5}\\.zip\\.[A-Za-z0-9]{6}$"));
    const QFileInfoList list = QDir(GetArchivDataDir()).entryInfoList(QDir::Files | QDir::Hidden);
    for (const QFileInfo& f : list)
        if (partial.match(f.fileName()).hasMatch() && f.lastModified() < now.addSecs(-60) && QFile::remove(f.absoluteFilePath()))
            LogQuietly(QStringLiteral("Archív adatok tömörítése: félbemaradt tömörítés törölve: %1").arg(f.fileName()));
}
}  // namespace

int ZipArchivedOrders(const QDateTime& now, QString* zipFile, bool zipAvailable)
{
    try {
        RemovePartialZips(QDateTime::currentDateTime());
        const QString zipName = ArchiveZipFileName(now);
        QDir docs(GetTetelArhivDir());
        const QFileInfoList found =
            docs.entryInfoList({QStringLiteral("*.mgr")}, QDir::Files, QDir::Name);
        if (found.isEmpty() || !zipAvailable) return 0;

        QVector<QPair<QString, QString>> members;
        QHash<QString, qint64> sizes;
        for (const QFileInfo& f : found) {
            members.append({f.absoluteFilePath(), f.fileName()});
            sizes.insert(f.fileName(), f.size());
        }
        const QFileInfo table(FindFileCI(ArhivMegfejFileName()));
        if (table.isFile()) {
            members.append({table.absoluteFilePath(), table.fileName()});
            sizes.insert(table.fileName(), table.size());
        }
        QDir().mkpath(GetArchivDataDir());
        if (!ZipAddFiles(zipName, members)) return 0;

        // Nothing goes before the zip is known to hold every file whole.
        const QMap<QString, qint64> readBack = ZipReadBackSizes(zipName);
        bool complete = readBack.size() == members.size();
        for (auto it = sizes.cbegin(); complete && it != sizes.cend(); ++it)
            complete = readBack.value(it.key(), -1) == it.value();
        if (!complete) {
            LogQuietly(QStringLiteral("Archív adatok tömörítése: a(z) %1 hiányos, semmi sem törlődött.").arg(zipName));
            QFile::remove(zipName);
            return 0;
        }
        if (zipFile) *zipFile = zipName;
        if (table.isFile()) QFile::remove(table.absoluteFilePath());
        for (const QFileInfo& f : found) QFile::remove(f.absoluteFilePath());
        return int(found.size());
    } catch (const std::exception& e) {
        LogQuietly(QStringLiteral("Archív adatok tömörítése: %1").arg(QString::fromStdString(e.what())));
        return 0;
    }
}
