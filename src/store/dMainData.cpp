/*
 * Fills the main data module's tables. Order header files are copied into memory tables through
 * the scratch table dbfTemp. The customer table is reopened under its VTP2 filter. Products,
 * manufacturers and barcodes are reloaded, with the barcodes read on a second thread. Each refresh
 * shows a wait message and ends in AfterRefresh through a scope guard, so the guard runs even when
 * the refresh throws. Barcode rows are decoded through caches keyed by raw field bytes, so a
 * repeated value is parsed only once.
 */
#include "dMainData.h"

#include "DebugLog.h"
#include "FileLookup.h"
#include "Messages.h"
#include "Paths.h"
#include "StartupTimes.h"
#include "RawFieldCache.h"
#include "UtilDataSet.h"
#include "UtilMegfej.h"

#include <QFileInfo>

#include <array>
#include <exception>
#include <thread>

TListSimpleID GyartoList;
TListVonalkod VonalkodList;

namespace {
// Exceptions from the debug log are swallowed, so a failing log never aborts a load or a refresh.
void LogQuietly(const QString& line)
{
    try {
        WriteDebugLog(line);
    } catch (const std::exception&) {
    }
}

// Runs the closing steps of a refresh also when the refresh throws.
struct TRefreshEnd {
    std::function<void()> run;
    // run is called unconditionally, so every TRefreshEnd must be given a callable when it is
    // built.
    ~TRefreshEnd() { run(); }
};
}

TMainData::TMainData(QObject* parent) : QObject(parent)
{
    // Only installs the filter; it takes effect once RefreshCustomers switches filtering on.
    dbfVevo.SetOnFilterRecord(&TMainData::dbfVevoFilterRecord);
}

bool TMainData::dbfVevoFilterRecord(TDataSet& ds)
{
    return GetFieldString(&ds, "VTP2") == QLatin1String("AKT");
}

bool TMainData::LoadDbfIntoMemory(TRxMemoryData& table, const QString& fileName)
{
    const QString path = FindFileCI(fileName);
    // A name that does not resolve to an existing file returns false before dbfTemp is touched.
    if (!QFileInfo(path).isFile()) return false;
    try {
        if (!OpenDBF(dbfTemp, path, 1250)) return false;
        // A header that claims more records than the file holds does not fail the load: the
        // complete records are copied and the count is logged.
        if (dbfTemp.CutShort())
            LogQuietly(QStringLiteral("A tábla fejléce több rekordot jelez, mint amennyi a fájlban van; a %1 teljes rekord töltődik be: %2")
                           .arg(dbfTemp.PhysicalRecordCount())
                           .arg(path));
        // dbfTemp is left open here; LoadOrderHeaders and RefreshProducts close it later.
        CopyDbfToMemory(dbfTemp, table);
        return true;
    } catch (const std::exception& e) {
        LogQuietly(QStringLiteral("A tábla nem tölthető be a memóriába (%1): %2").arg(path, QString::fromStdString(e.what())));
        return false;
    }
}

void TMainData::LoadOrderHeaders()
{
    // The two loads are independent: a failed first load does not stop the second, and neither
    // result is checked.
    LoadDbfIntoMemory(rxmdMegfej, MegfejFileName());
    LoadDbfIntoMemory(rxmdMegfej_Arhiv, ArhivMegfejFileName());
    // After the second load dbfTemp is still open on one of the tables; closing it frees both
    // files for other writers.
    dbfTemp.Close();
}

void TMainData::AfterRefresh()
{
    HideWaitMessage();
    ProcessMessages();
    // The callback is optional; an unset one is skipped.
    if (OnUpdateStatusBar) OnUpdateStatusBar();
}

void TMainData::RefreshCustomers()
{
    const QString file = DataFileName("vevo.dbf");
    // A missing file returns before the wait message and the guard exist, so AfterRefresh does not
    // run in this case.
    if (!QFileInfo(file).isFile()) return;
    ShowWaitMessage(QStringLiteral("Frissítés"), QStringLiteral("Ügyféltörzs frissítése folyamatban..."));
    // Created after the wait message, so every return or throw below closes it again.
    TRefreshEnd end{[this] { AfterRefresh(); }};
    {
        // The probe lives in its own scope and is closed before dbfVevo is reopened; a probe that
        // fails leaves dbfVevo as it was.
        TDbf probe;
        if (!probe.Open(file, 852)) {
            LogQuietly(QStringLiteral("Az ügyféltörzs nem nyitható meg: %1").arg(probe.LastError()));
            return;
        }
    }
    // The result is not checked; the probe has just opened the same file with the same code page.
    OpenDBF(dbfVevo, file, 852);
    // Switching filtering off and on applies dbfVevoFilterRecord to the reopened table even when
    // filtering was already on.
    dbfVevo.SetFiltered(false);
    dbfVevo.SetFiltered(true);
}

void TMainData::RefreshProducts()
{
    const QString file = DataFileName("termek.dbf");
    if (!QFileInfo(file).isFile()) return;
    ShowWaitMessage(QStringLiteral("Frissítés"), QStringLiteral("Termékek frissítése folyamatban..."));
    // Declared before the join guard, so it is destroyed after it: the barcode thread is joined
    // before dbfTemp closes and the wait message goes.
    TRefreshEnd end{[this] {
        dbfTemp.Close();
        AfterRefresh();
    }};
    TStartupLap lap;
    // The barcodes come from a file of their own: a second thread reads them while this one
    // loads the product table. The list takes their place only once everything has loaded.
    TListVonalkod fresh;
    // An exception escaping a std::thread function would terminate the program, so it is caught
    // there and rethrown here after the join.
    std::exception_ptr codesError;
    // The file name is built on this thread before the start. The thread writes only fresh and
    // codesError, and these are read only after the join.
    std::thread codes([&fresh, &codesError, codesFile = DataFileName(QStringLiteral("vonalkod.dbf"))] {
        try {
            TDbf dbf;
            LoadVonalkodFile(dbf, codesFile, fresh);
        } catch (...) {
            codesError = std::current_exception();
        }
    });
    // Joins on every way out, including the throw below, because destroying a joinable std::thread
    // terminates the program.
    struct TJoin {
        std::thread& thread;
        ~TJoin() { if (thread.joinable()) thread.join(); }
    } join{codes};
    // The return value is ignored; a failed open shows up as an inactive dbfTemp on the next
    // check.
    LoadDbfIntoMemory(rxmdTermek, file);
    lap.Lap(QStringLiteral("  product table"));
    if (!dbfTemp.Active())
        throw EDataSetError(QStringLiteral("A termékek nem tölthetők be: %1").arg(dbfTemp.LastError()));
    // The manufacturers come from the product table that LoadDbfIntoMemory left open in dbfTemp.
    LoadSimpleIDList(GyartoList, &dbfTemp, "UGYKOD", "UGYNEV");
    SortSimpleIDByName(GyartoList);
    lap.Lap(QStringLiteral("  manufacturers"));
    // The explicit join comes before fresh is read; the guard then finds the thread no longer
    // joinable.
    codes.join();
    if (codesError) std::rethrow_exception(codesError);
    // The global list is replaced only after both loads succeeded; any throw above leaves the
    // previous list.
    VonalkodList = fresh;
    // What the barcodes cost beyond the product table: the wait for their thread.
    lap.Lap(QStringLiteral("  barcodes"));
}

bool TMainData::CreateOrderTables(QStringList* damaged)
{
    // Both steps always run, and each appends the names of the files it could not make right.
    QStringList bad;
    CreateOrderHeaderTables(&bad);
    CreateSerialNumberTable(&bad);
    // The caller's list is replaced, not appended to.
    if (damaged) *damaged = bad;
    return bad.isEmpty();
}

QString DamagedTablesText(const QStringList& files)
{
    // The file names are joined with ", " into one message.
    return QStringLiteral("A következő adattábla sérült, a program nem tudja használni: %1\n"
                          "A program a többi adattal elindul, de a megrendelések rögzítése és listázása "
                          "hibás lehet. Állítsa vissza a fájlt mentésből, vagy kérjen segítséget!")
        .arg(files.join(QStringLiteral(", ")));
}

void TMainData::LoadMasterData()
{
    RefreshCustomers();
    RefreshProducts();
}

namespace {
// The text of a field, decoded once per distinct run of bytes: barcode rows of one product and
// unit names repeat, and then the same (shared) string is handed back.
class TTextCache {
public:
    // A missing column (negative index) gets a width-1 cache, and Get then returns empty strings.
    TTextCache(const TDbf& dbf, int field)
        : FDbf(dbf), FField(field), FCache(field < 0 ? 1 : dbf.DbfFields()[field].Length, dbf.RecordsEnd())
    {
        if (field >= 0) FOffset = dbf.DbfFields()[field].Offset;
    }
    QString Get(const char* rec)
    {
        if (FField < 0) return {};
        // The raw bytes of the field in this record are the key; a hit returns the stored string
        // without decoding.
        if (const QString* hit = FCache.Find(rec + FOffset)) return *hit;
        const QString value = FDbf.FieldText(rec, FField);
        // Put takes no key: it follows the failed Find for these same bytes.
        FCache.Put(value);
        return value;
    }

private:
    const TDbf& FDbf;
    int FField;
    int FOffset = 0;
    TRawFieldCache<QString> FCache;
};
}

void LoadVonalkodList(TDbf& dbf, TListVonalkod& list)
{
    LoadVonalkodFile(dbf, DataFileName(QStringLiteral("vonalkod.dbf")), list);
}

void LoadVonalkodFile(TDbf& dbf, const QString& file, TListVonalkod& list)
{
    list.clear();
    if (!QFileInfo(file).isFile()) return;
    if (!OpenDBF(dbf, file, 1250)) return;
    // A missing column gives a negative index, which each reader below turns into an empty text or
    // 0.
    const int kod = dbf.FieldIndex("TER_KOD"), nev = dbf.FieldIndex("TER_NEV"), mee = dbf.FieldIndex("TMV_MEE"),
              mer = dbf.FieldIndex("MER_NEV"), menny = dbf.FieldIndex("TMV_MENNY"), vk = dbf.FieldIndex("VONALKOD");
    const int rows = dbf.RecordCount();
    list.reserve(rows);
    {
        TTextCache kodCache(dbf, kod), nevCache(dbf, nev), merCache(dbf, mer);
        // Units and quantities take a few values: each distinct run of bytes is parsed once.
        const auto width = [&](int f) { return f < 0 ? 1 : dbf.DbfFields()[f].Length; };
        TRawFieldCache<double> meeCache(width(mee), dbf.RecordsEnd()), mennyCache(width(menny), dbf.RecordsEnd());
        auto number = [&](const char* rec, int f, TRawFieldCache<double>& cache) {
            if (f < 0) return 0.0;
            if (const double* hit = cache.Find(rec + dbf.DbfFields()[f].Offset)) return *hit;
            double d = 0;
            // A field that does not parse counts as 0, and that 0 is cached for its bytes too.
            if (!dbf.FieldNumber(rec, f, d)) d = 0;
            cache.Put(d);
            return d;
        };
        for (int r = 0; r < rows; ++r) {
            // Rows are read as raw record bytes through StoredRowAt, not through the dataset
            // cursor.
            const char* rec = dbf.RecordData(dbf.StoredRowAt(r));
            // The unit count is cut to qint32 by truncation, so 2.9 becomes 2. The barcode itself
            // is decoded directly, uncached, because it differs on each row.
            list.append(MakeVonalkod(kodCache.Get(rec), nevCache.Get(rec), qint32(number(rec, mee, meeCache)),
                                     merCache.Get(rec), number(rec, menny, mennyCache), dbf.FieldText(rec, vk)));
        }
    }
    // The caches' block has ended, so they are gone before the table closes.
    dbf.Close();
}

void LoadSzotar(TDbf& dbf, int fej, TListSzotarTetel& list)
{
    list.clear();
    // There is no existence check; a failed open simply leaves the list empty.
    if (!OpenDBF(dbf, DataFileName("Szotartetel.dbf"), 1250)) return;
    const int f = dbf.FieldIndex("FEJ"), id = dbf.FieldIndex("ID"), nev = dbf.FieldIndex("NEV");
    const int rows = dbf.RecordCount();
    // Without a FEJ column the loop does not run at all.
    for (int r = 0; f >= 0 && r < rows; ++r) {
        // FEJ is rounded before the comparison, so 2.6 and 3.0 both match dictionary 3.
        if (qRound64(dbf.ValueAt(r, f).toDouble()) != fej) continue;
        TSzotarTetel t;
        // A missing ID column gives 0, and a missing NEV column gives an empty name.
        t.ID = id < 0 ? 0 : qint32(qRound64(dbf.ValueAt(r, id).toDouble()));
        t.Name = CutText(nev < 0 ? QString() : dbf.ValueAt(r, nev).toString(), 50);
        list.append(t);
    }
    dbf.Close();
}
