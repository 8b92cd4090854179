// grids.ini: the layout store as an FDB text table file.
#include "UtilDisplayFields.h"

#include "DebugLog.h"
#include "FileLookup.h"
#include "Paths.h"
#include "UtilFileDB.h"
#include "Utils.h"

#include <QFile>
#include <QFileInfo>
#include <cmath>

namespace {
// Table names for the two record kinds. Each FEJLEC record is one saved grid, and each TETEL
// record is one of its columns. A column record belongs to the nearest FEJLEC record before it in
// the file.
const QString KFejlec = QStringLiteral("FEJLEC");
const QString KTetel = QStringLiteral("TETEL");
// A column position beyond this comes only from a damaged or hand-edited file; such a record is
// skipped rather than lengthening the list without bound.
constexpr int KMaxColumnIndex = 4095;

// Reads a stored number as a 32-bit integer. An invalid value, non-numeric text, NaN, infinity or
// a magnitude above 2147483647 all give 0. Fractions are truncated toward zero, so 12.9 gives 12
// and -3.7 gives -3.
qint32 IntOf(const QVariant& v)
{
    if (!v.isValid()) return 0;
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok || !std::isfinite(d) || std::fabs(d) > 2147483647.0) return 0;
    return qint32(d);
}

// Texts are cut to 128 characters, so a damaged file cannot put an overlong name into a layout. A
// missing value gives an empty string.
QString TextOf(const QVariant& v) { return v.isValid() ? CutText(v.toString(), 128) : QString(); }

// Declares both tables and their fields on an empty file, which SaveGridFormats does before any
// AddRecord. The field names here must match the ones passed to AddValue and GetValue below, or
// those values are not found.
void Declare(TFDBFile& f)
{
    const int fejlec = f.AddTable(KFejlec);
    const int tetel = f.AddTable(KTetel);
    const QString none;
    f.AddField(QStringLiteral("FORMNAME"), TFDBDataType::String, none, 0, none, fejlec);
    f.AddField(QStringLiteral("GRIDNAME"), TFDBDataType::String, none, 0, none, fejlec);
    f.AddField(QStringLiteral("FORMTAG"), TFDBDataType::Integer, none, 0, none, fejlec);
    f.AddField(QStringLiteral("GRIDTAG"), TFDBDataType::Integer, none, 0, none, fejlec);
    f.AddField(QStringLiteral("GRIDHEIGHT"), TFDBDataType::Integer, none, 0, none, fejlec);
    f.AddField(QStringLiteral("INDEX"), TFDBDataType::Integer, none, 0, none, tetel);
    f.AddField(QStringLiteral("FIELDNAME"), TFDBDataType::String, none, 0, none, tetel);
    f.AddField(QStringLiteral("FORMAT"), TFDBDataType::String, none, 0, none, tetel);
    f.AddField(QStringLiteral("DISPLAY"), TFDBDataType::String, none, 0, none, tetel);
    f.AddField(QStringLiteral("WIDTH"), TFDBDataType::Integer, none, 0, none, tetel);
    f.AddField(QStringLiteral("VISIBLE"), TFDBDataType::Boolean, none, 0, none, tetel);
    f.AddField(QStringLiteral("TAG"), TFDBDataType::Integer, none, 0, none, tetel);
}
}  // namespace

// Rebuilds the store from the file in record order. The store is emptied first, so a missing file
// or a false LoadFromFile leaves no layouts. Each FEJLEC record starts a new layout, and each
// TETEL record fills the column at its INDEX in the last layout.
void LoadGridFormats(TListGridFormatItem& store, const QString& fileName)
{
    store.clear();
    TFDBFile f;
    try {
        // A false return leaves the store empty. A thrown exception instead falls through, and the
        // loop reads whatever records were parsed.
        if (!f.LoadFromFile(fileName)) return;
    } catch (const std::exception&) {
        // A date that cannot be read (a hand-edited file): what was parsed before it is used.
    }
    for (int r = 0; r < f.RecordCount(); ++r) {
        const QString table = f.RecordTableName(r);
        if (table == KFejlec) {
            TGridFormatItem g;
            g.FormName = TextOf(f.GetValue(r, QStringLiteral("FORMNAME")));
            g.GridName = TextOf(f.GetValue(r, QStringLiteral("GRIDNAME")));
            g.FormTag = IntOf(f.GetValue(r, QStringLiteral("FORMTAG")));
            g.GridTag = IntOf(f.GetValue(r, QStringLiteral("GRIDTAG")));
            g.GridHeight = IntOf(f.GetValue(r, QStringLiteral("GRIDHEIGHT")));
            store.append(g);
        } else if (table == KTetel) {
            if (store.isEmpty()) continue;  // no layout to belong to
            const qint32 index = IntOf(f.GetValue(r, QStringLiteral("INDEX")));
            // Out-of-range positions are skipped whole. INDEX -1 or 5000, for example, adds
            // nothing to the list.
            if (index < 0 || index > KMaxColumnIndex) continue;
            TDisplayFields& cols = store.last().Columns;
            // Columns may arrive in any order or with gaps. With INDEX 3 first on an empty list,
            // entries 0 to 3 are added, and 0 to 2 stay hidden and empty until their own records
            // come. A repeated INDEX overwrites the earlier record's values.
            while (cols.size() <= index) {
                cols.append(TDisplayField());
                cols.last().Visible = false;  // an entry skipped over stays empty
            }
            TDisplayField& c = cols[index];
            c.FieldName = TextOf(f.GetValue(r, QStringLiteral("FIELDNAME")));
            c.Display = TextOf(f.GetValue(r, QStringLiteral("DISPLAY")));
            c.Format = TextOf(f.GetValue(r, QStringLiteral("FORMAT")));
            const QVariant visible = f.GetValue(r, QStringLiteral("VISIBLE"));
            // A record without a VISIBLE value leaves the column hidden.
            c.Visible = visible.isValid() && visible.toBool();
            c.Width = IntOf(f.GetValue(r, QStringLiteral("WIDTH")));
            c.Tag = IntOf(f.GetValue(r, QStringLiteral("TAG")));
        }
    }
}

// Writes each layout as one FEJLEC record followed by one TETEL record per column. INDEX is the
// column's list position, so LoadGridFormats rebuilds the same order. The result is what
// SaveToFile reports.
bool SaveGridFormats(const TListGridFormatItem& store, const QString& fileName)
{
    TFDBFile f;
    Declare(f);
    for (const TGridFormatItem& g : store) {
        f.AddRecord(KFejlec);
        f.AddValue(QStringLiteral("FORMNAME"), g.FormName, KFejlec);
        f.AddValue(QStringLiteral("GRIDNAME"), g.GridName, KFejlec);
        f.AddValue(QStringLiteral("FORMTAG"), qlonglong(g.FormTag), KFejlec);
        f.AddValue(QStringLiteral("GRIDTAG"), qlonglong(g.GridTag), KFejlec);
        f.AddValue(QStringLiteral("GRIDHEIGHT"), qlonglong(g.GridHeight), KFejlec);
        for (int i = 0; i < g.Columns.size(); ++i) {
            const TDisplayField& c = g.Columns[i];
            f.AddRecord(KTetel);
            f.AddValue(QStringLiteral("INDEX"), qlonglong(i), KTetel);
            f.AddValue(QStringLiteral("FIELDNAME"), c.FieldName, KTetel);
            f.AddValue(QStringLiteral("FORMAT"), c.Format, KTetel);
            f.AddValue(QStringLiteral("DISPLAY"), c.Display, KTetel);
            f.AddValue(QStringLiteral("WIDTH"), qlonglong(c.Width), KTetel);
            f.AddValue(QStringLiteral("VISIBLE"), c.Visible, KTetel);
            f.AddValue(QStringLiteral("TAG"), qlonglong(c.Tag), KTetel);
        }
    }
    return f.SaveToFile(fileName);
}

// The file name is appended to GetDataDir's result directly, without adding a separator.
QString GridFormatsFileName() { return GetDataDir() + QStringLiteral("grids.ini"); }

namespace {
// The file existed at start-up but could not be read (a folder in its place, no read permission):
// the layouts of other windows may be in it, so this run never replaces it.
bool GridFormatsUnreadable = false;

// Any std::exception from WriteDebugLog is dropped, so a logging problem never interrupts a load
// or a save.
void LogQuietly(const QString& line)
{
    try {
        WriteDebugLog(line);
    } catch (const std::exception&) {
    }
}
}

// Fills the shared GridFormats from the data directory, with the name resolved by FindFileCI. The
// flag is set after the load. A path that exists but is not a readable regular file blocks every
// later save in this run, while a missing file does not.
void LoadGridFormats()
{
    const QString file = FindFileCI(GridFormatsFileName());
    LoadGridFormats(GridFormats, file);
    const QFileInfo info(file);
    GridFormatsUnreadable = info.exists() && (!info.isFile() || !info.isReadable());
    if (GridFormatsUnreadable)
        LogQuietly(QStringLiteral("Az oszlopbeállítások fájlja nem olvasható, a program nem írja felül: %1").arg(file));
}

bool SaveGridFormats()
{
    // While the flag is set, nothing is written and false is returned. The unreadable file's
    // layouts are then not replaced by this run's layouts.
    if (GridFormatsUnreadable) {
        LogQuietly(QStringLiteral("Az oszlopbeállítások nem menthetők, a fájl nem olvasható: %1").arg(GridFormatsFileName()));
        return false;
    }
    const bool saved = SaveGridFormats(GridFormats, GridFormatsFileName());
    if (!saved) LogQuietly(QStringLiteral("Az oszlopbeállítások nem menthetők: %1").arg(GridFormatsFileName()));
    return saved;
}

// Deletes the file, empties the layouts and clears the flag, so the next save writes a fresh file.
void ClearGridFormats()
{
    QFile::remove(GridFormatsFileName());
    GridFormats.clear();
    GridFormatsUnreadable = false;
}
