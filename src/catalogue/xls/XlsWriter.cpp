/*
 * Builds a BIFF8 spreadsheet workbook in memory from rows of variants and writes it as the
 * "Workbook" stream through WriteOleStorage. SetColumns resets all state, resolves a cell format
 * for each column and opens the first sheet with optional title and caption rows. AddRow turns
 * each value, according to its column's kind, into shared-string, RK or NUMBER cells, buffering
 * rows in blocks of 32 whose ROW records precede their cells, and it opens a new sheet once one
 * holds 65536 rows. Texts are deduplicated into one shared string table, and number formats and
 * font/format pairs are registered on demand. The first successful Write closes the data, adding a
 * totals row of SUM formulas across all sheets, then composes the globals, the string table and
 * the sheet streams, patching each sheet's offset into the globals; after that AddRow is ignored
 * and the composed bytes are reused.
 */
#include "XlsWriter.h"

#include "OleStorage.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QIODevice>
#include <QSaveFile>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace {

constexpr int kMaxRows = 65536;      // rows of a BIFF8 sheet
constexpr int kMaxCols = 256;        // columns of a BIFF8 sheet
constexpr int kMaxRecordData = 8224; // data bytes of one record
constexpr int kMaxText = 32767;      // characters of a cell text
constexpr int kRowBlock = 32;        // rows whose ROW records go before their cells
constexpr int kMaxSumArgs = 30;      // arguments of one SUM

// Custom number formats are numbered from here; 0, the built-in general format, is used for a
// column without a format.
constexpr int kFirstCustomFormat = 164;
constexpr int kFirstCellXf = 16;     // 0..14 style records, 15 the default cell format
constexpr int kDefaultXf = 15;
constexpr int kNormalFont = 0;
constexpr int kBoldFont = 5;         // font index 4 does not exist in BIFF
constexpr quint16 kDefaultRowHeight = 255;  // twips: 12.75 points for 10-point Arial

// Record types.
constexpr quint16 rtEof = 0x000A, rtBof = 0x0809, rtCodePage = 0x0042, rtWindow1 = 0x003D,
                  rtDateMode = 0x0022, rtPrecision = 0x000E, rtFont = 0x0031, rtFormat = 0x041E,
                  rtXf = 0x00E0, rtStyle = 0x0293, rtBoundSheet = 0x0085, rtSupBook = 0x01AE,
                  rtExternSheet = 0x0017, rtSst = 0x00FC, rtContinue = 0x003C, rtExtSst = 0x00FF,
                  rtFooter = 0x0015, rtColInfo = 0x007D, rtDimensions = 0x0200, rtRow = 0x0208,
                  rtWindow2 = 0x023E, rtLabelSst = 0x00FD, rtNumber = 0x0203, rtRk = 0x027E,
                  rtFormula = 0x0006, rtSetup = 0x00A1,
                  rtCalcMode = 0x000D, rtCalcCount = 0x000C, rtRefMode = 0x000F, rtIteration = 0x0011,
                  rtDelta = 0x0010, rtSaveRecalc = 0x005F, rtInterfaceHdr = 0x00E1, rtMms = 0x00C1,
                  rtInterfaceEnd = 0x00E2;

// A growing byte buffer for the records. Appends write straight into room reserved ahead, so a
// cell record costs one bounds check instead of a reallocation check per field.
class TBytes {
public:
    qsizetype size() const { return FSize; }
    const char* constData() const { return FBuf.constData(); }
    void clear() { FSize = 0; }
    // Reserves n bytes at the end and answers a pointer to them, which stays valid only until the
    // next Room call, since that may reallocate. Growth doubles the room but gives at least FSize
    // + n and at least 256 bytes: 300 bytes into an empty buffer gives a room of 300, and one more
    // byte gives 600.
    char* Room(qsizetype n)
    {
        if (FSize + n > FBuf.size())
            FBuf.resize(qMax<qsizetype>(qMax<qsizetype>(FBuf.size() * 2, FSize + n), 256));
        char* p = FBuf.data() + FSize;
        FSize += n;
        return p;
    }
    void Append(const char* data, qsizetype n)
    {
        if (n > 0)
            memcpy(Room(n), data, size_t(n));
    }
    void Append(const TBytes& other) { Append(other.constData(), other.size()); }
    void Release()  // drops the bytes and the memory they held
    {
        FBuf = QByteArray();
        FSize = 0;
    }
    char* data() { return FBuf.data(); }
    // Hands over exactly the bytes written and leaves the buffer empty, holding no memory.
    QByteArray Take()
    {
        FBuf.truncate(FSize);
        FSize = 0;
        return std::exchange(FBuf, QByteArray());
    }

private:
    QByteArray FBuf;  // FBuf.size() is the room, FSize the bytes written
    qsizetype FSize = 0;
};

inline void Put16(char* p, quint16 v) { qToLittleEndian(v, p); }
inline void Put32(char* p, quint32 v) { qToLittleEndian(v, p); }
inline void PutDouble(char* p, double v)
{
    quint64 u;
    memcpy(&u, &v, 8);
    qToLittleEndian(u, p);
}
inline void Add8(TBytes& b, quint8 v) { *b.Room(1) = char(v); }
inline void Add16(TBytes& b, quint16 v) { Put16(b.Room(2), v); }
inline void Add32(TBytes& b, quint32 v) { Put32(b.Room(4), v); }
inline void AddDouble(TBytes& b, double v) { PutDouble(b.Room(8), v); }
// The record header holds the type, then the data length, which excludes these 4 bytes.
inline void AddHeader(TBytes& b, quint16 type, int length)
{
    char* p = b.Room(4);
    Put16(p, type);
    Put16(p + 2, quint16(length));
}
void AddRecord(TBytes& out, quint16 type, const TBytes& data)
{
    AddHeader(out, type, int(data.size()));
    out.Append(data);
}

bool FitsLatin1(const QString& s)
{
    for (QChar ch : s)
        if (ch.unicode() > 0xFF)
            return false;
    return true;
}
// Writes count characters starting at from: one byte each (the low byte) for Latin-1 text,
// otherwise two bytes little-endian; the caller must write the matching option byte.
void AddChars(TBytes& b, const QString& s, qsizetype from, qsizetype count, bool latin1)
{
    const char16_t* p = reinterpret_cast<const char16_t*>(s.constData()) + from;
    if (latin1) {
        char* o = b.Room(count);
        for (qsizetype i = 0; i < count; ++i)
            o[i] = char(p[i]);
    } else {
        char* o = b.Room(count * 2);
        for (qsizetype i = 0; i < count; ++i)
            Put16(o + i * 2, p[i]);
    }
}
// Unicode string with a 16-bit (wide) or 8-bit character count, compressed when it fits Latin-1.
void AddText(TBytes& b, const QString& s, bool wideCount)
{
    const bool latin1 = FitsLatin1(s);
    if (wideCount)
        Add16(b, quint16(s.size()));
    else
        Add8(b, quint8(s.size()));
    Add8(b, latin1 ? 0 : 1);
    AddChars(b, s, 0, s.size(), latin1);
}

// The compact RK form of a number, when the number has one.
bool ToRk(double v, quint32* rk)
{
    constexpr double kLow = -536870912.0, kHigh = 536870911.0;  // 30-bit signed
    if (v == std::floor(v) && v >= kLow && v <= kHigh) {
        *rk = (quint32(qint32(v)) << 2) | 0x2;
        return true;
    }
    const double h = v * 100.0;
    // 1.25 gives h = 125 and the RK value (125 << 2) | 3. The check that h / 100 gives v back
    // refuses values that would not come back exactly.
    if (h == std::floor(h) && h >= kLow && h <= kHigh && double(qint32(h)) / 100.0 == v) {
        *rk = (quint32(qint32(h)) << 2) | 0x3;
        return true;
    }
    quint64 bits;
    memcpy(&bits, &v, 8);
    // Otherwise a double whose low 34 bits are zero keeps its top 30 bits, as 0.5 does, and the
    // two cleared bits below them serve as flags, both off. Any other number needs a NUMBER
    // record.
    if ((bits & 0x3FFFFFFFFull) == 0) {
        *rk = quint32(bits >> 32);
        return true;
    }
    return false;
}

// A number held in a variant; the usual number types are read straight, others converted.
double NumberOf(const QVariant& v, bool* ok)
{
    *ok = true;
    const void* p = v.constData();
    switch (v.typeId()) {
    case QMetaType::Double: return *static_cast<const double*>(p);
    case QMetaType::Int: return *static_cast<const int*>(p);
    case QMetaType::LongLong: return double(*static_cast<const qlonglong*>(p));
    case QMetaType::UInt: return *static_cast<const uint*>(p);
    case QMetaType::ULongLong: return double(*static_cast<const qulonglong*>(p));
    default: return v.toDouble(ok);
    }
}

// Days since 1899-12-30 in the 1900 date system (which counts a 29 February 1900); 0 when the
// date lies before 1900.
int DateSerial(const QDate& d)
{
    static const QDate kBase(1899, 12, 30);
    static const QDate kMarch1900(1900, 3, 1);
    if (!d.isValid() || d.year() < 1900 || d.year() > 9999)
        return 0;
    // 1900-01-01 lies 2 days after the base and becomes 1; 1900-03-01 lies 61 days after and stays
    // 61, because from March on the base already accounts for the counted 29 February.
    qint64 serial = kBase.daysTo(d);
    if (d < kMarch1900)
        serial -= 1;
    return int(serial);
}

// Row height in twips for text of the given point size, never below the default: 10 points gives
// exactly 255, and 8 points would give 195, which is raised to 255.
quint16 RowHeightForPoints(int points)
{
    return quint16(qMax<int>(kDefaultRowHeight, 30 * points - 45));  // 12 points: 15.75 points
}

// Sheet 0 is named by the setting itself, and later sheets count on: "Data 1" gives "Data 2",
// "Data 3", while "Data" gives "Data 2". Characters that sheet names may not hold become '_',
// names are cut to 31 characters, and only an empty name for the first sheet falls back to "Sheet
// 1".
QString SheetNameAt(const QString& first, int index)
{
    QString name;
    if (index == 0)
        name = first;
    else if (first.endsWith(QLatin1String(" 1")))
        name = first.chopped(1) + QString::number(index + 1);
    else
        name = first + QLatin1Char(' ') + QString::number(index + 1);
    for (QChar& ch : name)
        if (QStringLiteral("[]:*?/\\").contains(ch))
            ch = QLatin1Char('_');
    name = name.left(31);
    return name.isEmpty() ? QStringLiteral("Sheet %1").arg(index + 1) : name;
}

}  // namespace

// Holds all of the writer's state; TXlsWriter's methods forward to it.
struct TXlsWriter::TImpl {
    // A column with its resolved cell formats: dataXf for values and totalXf for the totals row.
    // sum collects each number written, which becomes the total's cached result or, when no
    // formula is written, the total itself.
    struct TCol {
        TXlsColumn def;
        int dataXf = kDefaultXf;
        int totalXf = kDefaultXf;
        bool total = false;
        double sum = 0;
    };
    struct TXf {
        int font;
        int format;
    };
    // One worksheet. firstDataRow..lastDataRow are the rows a SUM covers, and lastDataRow stays
    // below firstDataRow while the sheet has no data rows, so SumTokens skips such a sheet.
    struct TSheet {
        TBytes body;       // ROW and cell records
        int rows = 0;      // rows used
        int firstDataRow = 0;
        int lastDataRow = -1;
    };

    TXlsSettings settings;
    std::vector<TCol> cols;
    QStringList formats;  // custom number formats from index 164
    std::vector<TXf> xfs; // cell formats from index 16
    int captionXf = kDefaultXf;
    // sstIndex maps each distinct text to its position in sst; sstTotal counts every label cell,
    // repeats included, for the SST header.
    QHash<QString, quint32> sstIndex;
    QStringList sst;
    quint32 sstTotal = 0;
    std::vector<TSheet> sheets;
    // The open block of up to 32 rows: its ROW records and its cells are kept apart until
    // FlushBlock appends them in that order. blockFirst is -1 when no block is open.
    TBytes blockRows, blockCells;
    int blockFirst = -1;
    // Column range of the row being written: the first column and one past the last.
    int rowColMic = 0, rowColMac = 0;
    qint64 rowCount = 0;
    bool hasTotals = false;
    // closed turns AddRow off after Close; workbook holds the composed stream; uses3dRefs decides
    // whether the globals need SUPBOOK and EXTERNSHEET.
    bool closed = false;
    bool uses3dRefs = false;
    QByteArray workbook;
    QString error;

    // Registers a custom format once and answers its number: the first distinct text gets 164, the
    // next 165, and a repeated text gets its earlier number.
    int FormatIndex(const QString& format)
    {
        if (format.isEmpty())
            return 0;
        qsizetype i = formats.indexOf(format);
        if (i < 0) {
            formats.append(format);
            i = formats.size() - 1;
        }
        return kFirstCustomFormat + int(i);
    }
    // XF index for a font and format pair, adding a new XF when the pair is new. The normal font
    // with no format is the default 15, and new pairs count up from 16 in creation order, which is
    // the order Compose writes them in.
    int Xf(int font, const QString& format)
    {
        const int fmt = FormatIndex(format);
        if (font == kNormalFont && fmt == 0)
            return kDefaultXf;
        for (size_t i = 0; i < xfs.size(); ++i)
            if (xfs[i].font == font && xfs[i].format == fmt)
                return kFirstCellXf + int(i);
        xfs.push_back({font, fmt});
        return kFirstCellXf + int(xfs.size()) - 1;
    }
    QString KindFormat(const TXlsColumn& c) const
    {
        // A column's own format wins over the default for its kind; text and Boolean columns get
        // none.
        switch (c.Kind) {
        case TXlsKind::Integer: return c.Format.isEmpty() ? settings.IntegerFormat : c.Format;
        case TXlsKind::Float: return c.Format.isEmpty() ? settings.FloatFormat : c.Format;
        case TXlsKind::Date: return c.Format.isEmpty() ? settings.DateFormat : c.Format;
        case TXlsKind::DateTime: return c.Format.isEmpty() ? settings.DateTimeFormat : c.Format;
        case TXlsKind::Text:
        case TXlsKind::Boolean: break;
        }
        return QString();
    }

    // Clears all column, format and data state but keeps the settings; SetColumns sets captionXf
    // again right after. Because closed and workbook are cleared too, the same writer can build
    // another workbook.
    void Reset()
    {
        cols.clear();
        formats.clear();
        xfs.clear();
        sstIndex.clear();
        sst.clear();
        sstTotal = 0;
        sheets.clear();
        blockRows.clear();
        blockCells.clear();
        blockFirst = -1;
        rowCount = 0;
        hasTotals = false;
        closed = false;
        uses3dRefs = false;
        workbook.clear();
        error.clear();
    }

    // Rows and blocks -------------------------------------------------------------------------
    void FlushBlock()
    {
        if (blockFirst < 0)
            return;
        TSheet& sh = sheets.back();
        sh.body.Append(blockRows);
        sh.body.Append(blockCells);
        blockRows.clear();
        blockCells.clear();
        blockFirst = -1;
    }
    void BeginRow(int row)
    {
        // A row in a different 32-row band closes the open block: rows 0..31 share one block, and
        // row 32 flushes it and opens the next.
        if (blockFirst >= 0 && row / kRowBlock != blockFirst / kRowBlock)
            FlushBlock();
        if (blockFirst < 0)
            blockFirst = row;
        // Mic starts at the column limit and Mac at 0 so that NoteCell can narrow them; if Mac is
        // still 0 at the end, no cell was written.
        rowColMic = kMaxCols;
        rowColMac = 0;
    }
    void NoteCell(int col)
    {
        rowColMic = qMin(rowColMic, col);
        rowColMac = qMax(rowColMac, col + 1);
    }
    void EndRow(int row, quint16 height)
    {
        const bool custom = height != kDefaultRowHeight;
        if (rowColMac == 0 && !custom)
            return;  // an empty row of default height needs no record
        // A row with only a custom height has no cells, so its first column is set to 0 and the
        // range runs from 0 to 0.
        if (rowColMac == 0)
            rowColMic = 0;
        char* p = blockRows.Room(20);
        Put16(p, rtRow);
        Put16(p + 2, 16);
        Put16(p + 4, quint16(row));
        Put16(p + 6, quint16(rowColMic));
        Put16(p + 8, quint16(rowColMac));
        Put16(p + 10, height);
        Put16(p + 12, 0);
        Put16(p + 14, 0);
        Put16(p + 16, quint16(0x0100 | (custom ? 0x0040 : 0)));  // 0x40: height set, not from the font
        Put16(p + 18, kDefaultXf);
    }

    // Cells -------------------------------------------------------------------------------
    void Label(int row, int col, int xf, const QString& text)
    {
        // Texts beyond the cell limit are cut and then written through the same path.
        if (text.size() > kMaxText) {
            Label(row, col, xf, text.left(kMaxText));
            return;
        }
        // Each distinct text is stored once in the shared table, and the cell holds only its
        // index.
        const auto it = sstIndex.constFind(text);
        quint32 index;
        if (it == sstIndex.constEnd()) {
            index = quint32(sst.size());
            sstIndex.insert(text, index);
            sst.append(text);
        } else {
            index = it.value();
        }
        ++sstTotal;
        Cell(rtLabelSst, row, col, xf, index);
    }
    // The start of a cell record (header, row, column, format) in one write; answers where the
    // valueBytes of the value go.
    char* CellStart(quint16 type, int valueBytes, int row, int col, int xf)
    {
        // The first 10 bytes are the 4-byte header plus row, column and XF. The length field
        // counts everything after the header, so 6 plus the value: a LABELSST or RK record takes
        // 14 bytes in all.
        char* p = blockCells.Room(10 + valueBytes);
        Put16(p, type);
        Put16(p + 2, quint16(6 + valueBytes));
        Put16(p + 4, quint16(row));
        Put16(p + 6, quint16(col));
        Put16(p + 8, quint16(xf));
        NoteCell(col);
        return p + 10;
    }
    // A cell record of a 32-bit value (LABELSST, RK).
    void Cell(quint16 type, int row, int col, int xf, quint32 value) { Put32(CellStart(type, 4, row, col, xf), value); }
    void Number(int row, int col, int xf, double v)
    {
        quint32 rk;
        if (ToRk(v, &rk))
            Cell(rtRk, row, col, xf, rk);
        else
            PutDouble(CellStart(rtNumber, 8, row, col, xf), v);
    }
    void Formula(int row, int col, int xf, double cached, const TBytes& tokens)
    {
        // The fixed part after the header is 22 bytes: row, column, XF, the cached result,
        // options, 4 reserved bytes and the token length. The tokens follow.
        AddHeader(blockCells, rtFormula, 22 + int(tokens.size()));
        Add16(blockCells, quint16(row));
        Add16(blockCells, quint16(col));
        Add16(blockCells, quint16(xf));
        AddDouble(blockCells, cached);
        Add16(blockCells, 0);  // options
        Add32(blockCells, 0);
        Add16(blockCells, quint16(tokens.size()));
        blockCells.Append(tokens);
        NoteCell(col);
    }

    void WriteValue(int row, int c, const QVariant& v)
    {
        // Invalid and null values leave the cell empty, in numeric columns as well, so they add
        // nothing to the sum.
        if (!v.isValid() || v.isNull())
            return;
        TCol& col = cols[size_t(c)];
        const bool isText = v.typeId() == QMetaType::QString;
        auto asText = [&] {
            if (isText) {  // the text itself, without a copy
                const QString& s = *static_cast<const QString*>(v.constData());
                if (!s.isEmpty())
                    Label(row, c, kDefaultXf, s);
                return;
            }
            const QString s = v.toString();
            if (!s.isEmpty())
                Label(row, c, kDefaultXf, s);
        };
        switch (col.def.Kind) {
        case TXlsKind::Text:
            asText();
            return;
        case TXlsKind::Boolean:
            // An empty text is no Boolean and leaves the cell empty; any other value is read by
            // toBool and written as one of the two configured texts.
            if (isText && v.toString().isEmpty())
                return;
            Label(row, c, kDefaultXf, v.toBool() ? settings.TrueText : settings.FalseText);
            return;
        case TXlsKind::Integer:
        case TXlsKind::Float: {
            if (isText && v.toString().trimmed().isEmpty())
                return;
            bool ok = false;
            const double d = isText ? v.toString().trimmed().toDouble(&ok) : NumberOf(v, &ok);
            if (!ok || !std::isfinite(d)) {
                asText();
                return;
            }
            Number(row, c, col.dataXf, d);
            col.sum += d;
            return;
        }
        case TXlsKind::Date:
        case TXlsKind::DateTime: {
            if (v.typeId() == QMetaType::QDate) {
                // A date is its midnight; no local time conversion is needed for it.
                const QDate d = *static_cast<const QDate*>(v.constData());
                // A valid date before 1900 is written as text in year. month. day. form; an
                // invalid date leaves the cell empty.
                const int serial = DateSerial(d);
                if (serial > 0)
                    Number(row, c, col.dataXf, double(serial));
                else if (d.isValid())  // before 1900: Excel has no date for it
                    Label(row, c, kDefaultXf, d.toString(QStringLiteral("yyyy. MM. dd.")));
                return;
            }
            // Date-time values are taken as they are. Text is tried as an ISO date-time, then as a
            // plain ISO date at midnight; a value of any other type leaves dt invalid.
            QDateTime dt;
            if (v.typeId() == QMetaType::QDateTime)
                dt = v.toDateTime();
            else if (isText)
                dt = QDateTime::fromString(v.toString().trimmed(), Qt::ISODate);
            if (!dt.isValid() && isText) {
                const QDate d = QDate::fromString(v.toString().trimmed(), Qt::ISODate);
                if (d.isValid())
                    dt = QDateTime(d, QTime(0, 0));
            }
            const int serial = dt.isValid() ? DateSerial(dt.date()) : 0;
            // Text that gives no usable date stays as text, and a non-text value without a date
            // writes nothing.
            if (serial <= 0) {
                if (isText)
                    asText();
                else if (dt.isValid())  // before 1900: Excel has no date for it
                    Label(row, c, kDefaultXf, dt.date().toString(QStringLiteral("yyyy. MM. dd.")));
                return;
            }
            double value = serial;
            if (col.def.Kind == TXlsKind::DateTime)
                value += dt.time().msecsSinceStartOfDay() / 86400000.0;
            Number(row, c, col.dataXf, value);
            return;
        }
        }
    }

    // Sheets ------------------------------------------------------------------------------
    void BeginSheet()
    {
        sheets.emplace_back();
        TSheet& sh = sheets.back();
        const quint16 bigRow = RowHeightForPoints(settings.CaptionPoints);
        if (!settings.Title.isEmpty()) {
            BeginRow(sh.rows);
            Label(sh.rows, 0, captionXf, settings.Title);
            EndRow(sh.rows, bigRow);
            ++sh.rows;
        }
        if (settings.ShowCaptions) {
            BeginRow(sh.rows);
            for (size_t c = 0; c < cols.size(); ++c)
                if (!cols[c].def.Caption.isEmpty())
                    Label(sh.rows, int(c), captionXf, cols[c].def.Caption);
            EndRow(sh.rows, bigRow);
            ++sh.rows;
        }
        sh.firstDataRow = sh.rows;
    }
    void NextRowSpace()
    {
        // A full sheet is flushed and a new one opened, repeating the title and caption rows, so
        // row numbers start again on each sheet.
        if (sheets.back().rows >= kMaxRows) {
            FlushBlock();
            BeginSheet();
        }
    }

    // Tokens for SUM over this column on every sheet that has data rows, one argument per sheet.
    // The own sheet is named by a plain area, other sheets by a 3D area that points to the sheet's
    // EXTERNSHEET entry, which Compose makes equal to the sheet index.
    TBytes SumTokens(int col, int ownSheet, int* args, bool* otherSheets) const
    {
        TBytes t;
        *args = 0;
        *otherSheets = false;
        for (size_t s = 0; s < sheets.size(); ++s) {
            const TSheet& sh = sheets[s];
            if (sh.lastDataRow < sh.firstDataRow)
                continue;
            if (int(s) == ownSheet) {
                Add8(t, 0x25);  // area reference
            } else {
                Add8(t, 0x3B);  // area reference on another sheet
                Add16(t, quint16(s));
                *otherSheets = true;
            }
            Add16(t, quint16(sh.firstDataRow));
            Add16(t, quint16(sh.lastDataRow));
            // On the own sheet the row and column are marked relative; references to other sheets
            // stay absolute.
            const quint16 relative = int(s) == ownSheet ? 0xC000 : 0;
            Add16(t, quint16(col) | relative);
            Add16(t, quint16(col) | relative);
            ++*args;
        }
        Add8(t, 0x42);  // function with a variable number of arguments, value class
        Add8(t, quint8(*args));
        Add16(t, 0x0004);  // SUM
        return t;
    }

    void Close()
    {
        // Runs only once, and later calls return at once; an export without any sheet still gets
        // an empty one.
        if (closed)
            return;
        closed = true;
        if (sheets.empty())
            BeginSheet();
        if (hasTotals) {
            // The totals row goes after the last data row, on a new sheet if the current one is
            // full.
            NextRowSpace();
            TSheet& sh = sheets.back();
            const int row = sh.rows++;
            const int own = int(sheets.size()) - 1;
            BeginRow(row);
            for (size_t c = 0; c < cols.size(); ++c) {
                const TCol& col = cols[c];
                if (!col.total)
                    continue;
                int args = 0;
                bool otherSheets = false;
                const TBytes tokens = SumTokens(int(c), own, &args, &otherSheets);
                // If no sheet has data, or there are more sheets than SUM takes arguments, the
                // plain sum is written instead of a formula; otherwise the sum becomes the
                // formula's cached result.
                if (args == 0 || args > kMaxSumArgs) {
                    Number(row, int(c), col.totalXf, col.sum);
                } else {
                    Formula(row, int(c), col.totalXf, col.sum, tokens);
                    uses3dRefs = uses3dRefs || otherSheets;
                }
            }
            EndRow(row, RowHeightForPoints(settings.CaptionPoints));
        }
        FlushBlock();
    }

    // Workbook --------------------------------------------------------------------------------
    static void AddBof(TBytes& out, quint16 kind)
    {
        AddHeader(out, rtBof, 16);
        Add16(out, 0x0600);  // BIFF8
        Add16(out, kind);    // 0x0005 workbook globals, 0x0010 worksheet
        Add16(out, 0x0DBB);  // build
        Add16(out, 0x07CC);  // year
        Add32(out, 0);       // file history
        Add32(out, 0x0006);  // lowest version that can read the file
    }
    static void AddFont(TBytes& out, int points, bool bold)
    {
        TBytes d;
        // Font height in twentieths of a point: 10 points gives 200.
        Add16(d, quint16(points * 20));
        Add16(d, bold ? 0x0001 : 0x0000);
        Add16(d, 0x7FFF);  // automatic colour
        Add16(d, bold ? 700 : 400);
        Add16(d, 0);  // no super- or subscript
        Add8(d, 0);   // not underlined
        Add8(d, 2);   // family: swiss
        Add8(d, 0);   // character set: ANSI
        Add8(d, 0);
        AddText(d, QStringLiteral("Arial"), false);
        AddRecord(out, rtFont, d);
    }
    static void AddXf(TBytes& out, int font, int format, bool style)
    {
        TBytes d;
        Add16(d, quint16(font));
        Add16(d, quint16(format));
        Add16(d, style ? 0xFFF5 : 0x0001);  // locked; style records have no parent
        Add8(d, 0x20);                      // bottom aligned
        Add8(d, 0);
        Add8(d, 0);
        Add8(d, style ? 0xF4 : 0xFC);       // which attribute groups the record sets
        Add32(d, 0);                        // no borders
        Add32(d, 0);
        Add16(d, 0x20C0);                   // pattern colours: window text on window
        AddRecord(out, rtXf, d);
    }

    // Shared string table with CONTINUE records, and its index EXTSST.
    void AddSst(TBytes& out) const
    {
        const int n = int(sst.size());
        // EXTSST holds one entry for every perBucket strings: at least 8, and more for large
        // tables, so 2000 strings give 16.
        const int perBucket = qMax(8, n / 128 + 1);
        TBytes ext;
        Add16(ext, quint16(perBucket));

        qsizetype recordStart = out.size();
        TBytes rec;
        Add32(rec, sstTotal);
        Add32(rec, quint32(n));
        bool first = true;
        // Closes the data gathered so far as the SST record, or as a CONTINUE record after the
        // first, and notes in out where the next record starts.
        auto flush = [&] {
            AddRecord(out, first ? rtSst : rtContinue, rec);
            first = false;
            rec.clear();
            recordStart = out.size();
        };
        for (int i = 0; i < n; ++i) {
            const QString& s = sst.at(i);
            const bool latin1 = FitsLatin1(s);
            const int charSize = latin1 ? 1 : 2;
            // A string's header and its first character must share a record, so when they do not
            // fit, the record is closed before the string begins.
            if (rec.size() + 3 + charSize > kMaxRecordData)
                flush();
            if (i % perBucket == 0) {
                // An index entry: the string's offset within the whole stream (record start, 4
                // header bytes, data so far), then its offset within its record.
                Add32(ext, quint32(recordStart + 4 + rec.size()));
                Add16(ext, quint16(4 + rec.size()));
                Add16(ext, 0);
            }
            Add16(rec, quint16(s.size()));
            Add8(rec, latin1 ? 0 : 1);
            qsizetype done = 0;
            while (done < s.size()) {
                // Room is counted in whole characters, so a two-byte character is never split
                // across records.
                const qsizetype room = (kMaxRecordData - rec.size()) / charSize;
                if (room <= 0) {
                    flush();
                    Add8(rec, latin1 ? 0 : 1);  // a continued string repeats its encoding
                    continue;
                }
                const qsizetype take = qMin(room, s.size() - done);
                AddChars(rec, s, done, take, latin1);
                done += take;
            }
        }
        flush();
        AddRecord(out, rtExtSst, ext);
    }

    void AddSheetStream(TBytes& out, size_t index) const
    {
        const TSheet& sh = sheets[index];
        const int ncols = int(cols.size());
        // The sheet records go in this order: BOF, calculation settings, footer, page setup,
        // column widths, DIMENSIONS, the buffered rows and cells, WINDOW2, EOF.
        AddBof(out, 0x0010);
        // Calculation settings, as a spreadsheet program writes them: automatic, 100 iterations
        // at most, A1 references, no iteration, change 0.001, recalculation before saving.
        // (Readers expect a record between the BOF and the page settings.)
        TBytes d;
        Add16(d, 1);
        AddRecord(out, rtCalcMode, d);
        d.clear();
        Add16(d, 100);
        AddRecord(out, rtCalcCount, d);
        d.clear();
        Add16(d, 1);
        AddRecord(out, rtRefMode, d);
        d.clear();
        Add16(d, 0);
        AddRecord(out, rtIteration, d);
        d.clear();
        AddDouble(d, 0.001);
        AddRecord(out, rtDelta, d);
        d.clear();
        Add16(d, 1);
        AddRecord(out, rtSaveRecalc, d);
        if (!settings.Footer.isEmpty()) {
            TBytes d;
            AddText(d, (settings.FooterBold ? QStringLiteral("&\"Arial,Bold\"") : QString()) + settings.Footer.left(250), true);
            AddRecord(out, rtFooter, d);
        }
        {
            TBytes d;  // page set-up: A4 portrait, 100 %, default margins of the header and footer
            Add16(d, 9);
            Add16(d, 100);
            Add16(d, 1);
            Add16(d, 1);
            Add16(d, 1);
            Add16(d, 0x0002);
            Add16(d, 600);
            Add16(d, 600);
            AddDouble(d, 0.5);
            AddDouble(d, 0.5);
            Add16(d, 1);
            AddRecord(out, rtSetup, d);
        }
        for (int c = 0; c < ncols; ++c) {
            const int width = cols[size_t(c)].def.Width;
            if (width <= 0)
                continue;
            TBytes d;
            Add16(d, quint16(c));
            Add16(d, quint16(c));
            // The width is capped at 255 and written in 1/256 units, so a Width of 20 gives 5120;
            // columns with width 0 or less get no COLINFO.
            Add16(d, quint16(qMin(width, 255) * 256));
            Add16(d, kDefaultXf);
            Add16(d, 0);
            Add16(d, 0);
            AddRecord(out, rtColInfo, d);
        }
        TBytes dim;
        Add32(dim, 0);
        // The used range runs over rows 0 to sh.rows and columns 0 to the column count, both given
        // one past the end; an empty sheet claims no columns.
        Add32(dim, quint32(sh.rows));
        Add16(dim, 0);
        Add16(dim, quint16(sh.rows ? ncols : 0));
        Add16(dim, 0);
        AddRecord(out, rtDimensions, dim);
        out.Append(sh.body);
        TBytes w2;
        Add16(w2, index == 0 ? 0x06B6 : 0x00B6);  // grid, headings, zeros, outline; the first is selected
        Add16(w2, 0);
        Add16(w2, 0);
        Add16(w2, 0x0040);  // automatic grid colour
        Add16(w2, 0);
        Add16(w2, 0);
        Add16(w2, 0);
        Add32(w2, 0);
        AddRecord(out, rtWindow2, w2);
        AddHeader(out, rtEof, 0);
    }

    void Compose()
    {
        // Builds the whole workbook stream: the globals first, then each sheet stream. The globals
        // must name the offsets of the sheet streams, so those offsets are patched in afterwards.
        TBytes g;
        AddBof(g, 0x0005);
        TBytes d;
        Add16(d, 1200);
        AddRecord(g, rtInterfaceHdr, d);
        d.clear();
        Add16(d, 0);
        AddRecord(g, rtMms, d);
        AddHeader(g, rtInterfaceEnd, 0);
        d.clear();
        Add16(d, 1200);  // texts are UTF-16
        AddRecord(g, rtCodePage, d);
        d.clear();
        Add16(d, 0);
        Add16(d, 0);
        Add16(d, 0x4000);
        Add16(d, 0x2000);
        Add16(d, 0x0038);  // scroll bars and sheet tabs shown
        Add16(d, 0);       // active sheet
        Add16(d, 0);       // first visible tab
        Add16(d, 1);       // selected sheets
        Add16(d, 600);     // tab bar width ratio
        AddRecord(g, rtWindow1, d);
        d.clear();
        Add16(d, 0);  // 1900 date system
        AddRecord(g, rtDateMode, d);
        d.clear();
        Add16(d, 1);  // full precision
        AddRecord(g, rtPrecision, d);
        // Four normal fonts take indexes 0 to 3; index 4 is skipped, so the fifth record becomes
        // font 5, the one kBoldFont names.
        for (int i = 0; i < 4; ++i)
            AddFont(g, 10, false);
        AddFont(g, settings.CaptionPoints, true);  // index 5
        // Custom formats go in their registration order, so format i gets 164 + i, matching what
        // FormatIndex answered.
        for (int i = 0; i < formats.size(); ++i) {
            d.clear();
            Add16(d, quint16(kFirstCustomFormat + i));
            AddText(d, formats.at(i), true);
            AddRecord(g, rtFormat, d);
        }
        // Fifteen style XFs and the default cell XF 15 come first, then the cell XFs from 16 in
        // the order Xf created them.
        for (int i = 0; i < 15; ++i)
            AddXf(g, 0, 0, true);
        AddXf(g, 0, 0, false);
        for (const TXf& xf : xfs)
            AddXf(g, xf.font, xf.format, false);
        d.clear();
        Add16(d, 0x8000);  // built-in style "Normal" on record 0
        Add8(d, 0);
        Add8(d, 0xFF);
        AddRecord(g, rtStyle, d);
        std::vector<qsizetype> sheetOffsetAt;
        for (size_t s = 0; s < sheets.size(); ++s) {
            // Remembers where each BOUNDSHEET offset field sits: just past the 4-byte header of
            // the record about to be added.
            sheetOffsetAt.push_back(g.size() + 4);
            d.clear();
            Add32(d, 0);  // stream offset of the sheet, filled in below
            Add8(d, 0);   // visible
            Add8(d, 0);   // worksheet
            AddText(d, SheetNameAt(settings.SheetName, int(s)), false);
            AddRecord(g, rtBoundSheet, d);
        }
        // SUPBOOK and EXTERNSHEET are written only when some total formula refers to another
        // sheet; entry s points at sheet s.
        if (uses3dRefs) {
            d.clear();
            Add16(d, quint16(sheets.size()));
            Add16(d, 0x0401);  // references into this workbook
            AddRecord(g, rtSupBook, d);
            d.clear();
            Add16(d, quint16(sheets.size()));
            for (size_t s = 0; s < sheets.size(); ++s) {
                Add16(d, 0);
                Add16(d, quint16(s));
                Add16(d, quint16(s));
            }
            AddRecord(g, rtExternSheet, d);
        }
        AddSst(g);
        AddHeader(g, rtEof, 0);

        for (size_t s = 0; s < sheets.size(); ++s) {
            // Each sheet's offset is the stream size just before its BOF is appended.
            Put32(g.data() + sheetOffsetAt[s], quint32(g.size()));
            AddSheetStream(g, s);
            sheets[s].body.Release();  // the workbook holds it now
        }
        workbook = g.Take();
    }
};

TXlsWriter::TXlsWriter(const TXlsSettings& settings)
    : F(std::make_unique<TImpl>())
{
    F->settings = settings;
}

TXlsWriter::~TXlsWriter() = default;

const TXlsSettings& TXlsWriter::Settings() const { return F->settings; }

void TXlsWriter::SetColumns(const QList<TXlsColumn>& columns)
{
    // Discards everything written so far and starts over. The caption XF is registered first, so
    // it becomes 16; columns past 256 are dropped, only integer and float columns can carry
    // totals, and the first sheet opens with its title and captions.
    F->Reset();
    F->captionXf = F->Xf(kBoldFont, QString());
    for (const TXlsColumn& c : columns.mid(0, kMaxCols)) {
        TImpl::TCol col;
        col.def = c;
        const QString format = F->KindFormat(c);
        col.dataXf = F->Xf(kNormalFont, format);
        col.total = c.Total && (c.Kind == TXlsKind::Integer || c.Kind == TXlsKind::Float);
        if (col.total) {
            col.totalXf = F->Xf(kBoldFont, format);
            F->hasTotals = true;
        }
        F->cols.push_back(col);
    }
    F->BeginSheet();
}

void TXlsWriter::AddRow(const QList<QVariant>& values)
{
    // Rows added after Write, which closes the writer, are ignored.
    if (F->closed)
        return;
    if (F->sheets.empty())
        F->BeginSheet();
    F->NextRowSpace();
    TImpl::TSheet& sh = F->sheets.back();
    const int row = sh.rows++;
    F->BeginRow(row);
    // Values beyond the column count are dropped, and missing values leave their cells empty.
    const qsizetype n = qMin<qsizetype>(values.size(), qsizetype(F->cols.size()));
    for (qsizetype c = 0; c < n; ++c)
        F->WriteValue(row, int(c), values.at(c));
    F->EndRow(row, kDefaultRowHeight);
    // Every added row counts as a data row for the totals, even an empty one that gets no ROW
    // record.
    sh.lastDataRow = row;
    ++F->rowCount;
}

qint64 TXlsWriter::RowCount() const { return F->rowCount; }

int TXlsWriter::SheetCount() const { return qMax(1, int(F->sheets.size())); }

bool TXlsWriter::Write(QIODevice* device)
{
    F->error.clear();
    if (!device || !device->isOpen() || !device->isWritable()) {
        F->error = QStringLiteral("A célfájl nincs írásra megnyitva.");
        return false;
    }
    // Only the first Write that gets a writable device closes and composes; later calls write the
    // same bytes again.
    if (F->workbook.isEmpty()) {
        F->Close();
        F->Compose();
    }
    return WriteOleStorage(device, QStringLiteral("Workbook"), F->workbook, &F->error);
}

bool TXlsWriter::WriteFile(const QString& fileName)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // export leaves an existing file untouched.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        F->error = file.errorString();
        return false;
    }
    if (!Write(&file)) {
        // cancelWriting discards the temporary file; the error string stays the one Write set.
        file.cancelWriting();
        return false;
    }
    // commit() does not count a write that fails while its buffer goes out (a full disk).
    if (!file.flush()) file.cancelWriting();
    // After a cancel, commit fails as well, so a failed flush also ends here with the file's
    // error.
    if (!file.commit()) {
        F->error = file.errorString();
        return false;
    }
    return true;
}

QString TXlsWriter::ErrorString() const { return F->error; }
