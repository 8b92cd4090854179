// DBF tables from anywhere: header, field descriptors, records, any language-driver byte.
// What must hold for a table that opens:
// - the fast loader (CopyDbfToMemory) and the dataset read the same values;
// - a table of types we write (C, N, F, D, L, T) dumped through TDbfWriter with the same
//   structure and code page re-reads with the same values (numbers as the field's decimals
//   hold them), which is what a restructure relies on.
#include "FuzzCheck.h"

#include "MemData.h"
#include "UtilDBF.h"

#include <QDateTime>
#include <cmath>

namespace {

bool SameValue(const QVariant& a, const QVariant& b)
{
    if (!a.isValid() || !b.isValid()) return a.isValid() == b.isValid();
    if (a.typeId() == QMetaType::Double || b.typeId() == QMetaType::Double) {
        const double x = a.toDouble(), y = b.toDouble();
        return x == y || (std::isnan(x) && std::isnan(y));
    }
    if (a.typeId() == QMetaType::QDateTime || b.typeId() == QMetaType::QDateTime) return a.toDateTime() == b.toDateTime();
    if (a.typeId() == QMetaType::QDate || b.typeId() == QMetaType::QDate) return a.toDate() == b.toDate();
    return a == b;
}

// The value a field of the table holds after writing v into it.
QVariant AsWritten(const TDbfFieldInfo& f, const QVariant& v)
{
    if (!v.isValid() || (f.Type != 'N' && f.Type != 'F')) return v;
    if (f.FieldType == TFieldType::Integer) return v;
    if (f.Decimals == 0) return std::fabs(v.toDouble()) >= 9.2e18 ? v.toDouble() : double(qRound64(v.toDouble()));
    return QByteArray::number(v.toDouble(), 'f', f.Decimals).toDouble();
}

bool WritableStructure(const TDbf& dbf, TListDBFField& fields)
{
    for (const TDbfFieldInfo& f : dbf.DbfFields()) {
        switch (f.Type) {
        case 'C': AddDBFField(fields, f.Name, TFieldType::String, false, 0, f.Length); break;
        case 'N':
        case 'F':
            AddDBFField(fields, f.Name, f.FieldType == TFieldType::Integer ? TFieldType::Integer : TFieldType::Float, false,
                        f.Decimals, f.Length);
            break;
        case 'D': AddDBFField(fields, f.Name, TFieldType::Date, false, 0, 0); break;
        case 'L': AddDBFField(fields, f.Name, TFieldType::Boolean, false, 0, 1); break;
        case 'T': AddDBFField(fields, f.Name, TFieldType::DateTime, false, 0, 8); break;
        default: return false;
        }
    }
    return !fields.isEmpty();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = FuzzWriteFile(QStringLiteral("t.dbf"), QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    TDbf dbf;
    if (!dbf.Open(path)) return 0;
    const int rows = dbf.RecordCount(), cols = dbf.FieldCount();
    FUZZ_CHECK(rows <= dbf.PhysicalRecordCount());

    TRxMemoryData memory;
    FUZZ_CHECK(CopyDbfToMemory(dbf, memory) == rows);
    FUZZ_CHECK(memory.RecordCount() == rows && memory.FieldCount() == cols);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) FUZZ_CHECK(SameValue(memory.ValueAt(r, c), dbf.ValueAt(r, c)));

    TListDBFField fields;
    if (!WritableStructure(dbf, fields)) return 0;
    TDbfWriter writer;
    const QString dumpPath = FuzzScratchDir() + QStringLiteral("/dump.dbf");
    if (!writer.Begin(dumpPath, fields, dbf.CodePage())) return 0;  // a structure we never write (names, sizes)
    try {
        for (int r = 0; r < rows; ++r) {
            QVector<QVariant> values;
            for (int c = 0; c < cols; ++c) values << dbf.ValueAt(r, c);
            writer.Append(values);
        }
    } catch (const EDataSetError&) {
        return 0;  // a number too wide for its field is refused, not cut
    }
    FUZZ_CHECK(writer.Commit());
    TDbf back;
    FUZZ_CHECK(back.Open(dumpPath, dbf.CodePage()));
    FUZZ_CHECK(back.RecordCount() == rows && back.FieldCount() == cols);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const QVariant want = AsWritten(dbf.DbfFields()[c], dbf.ValueAt(r, c));
            const QVariant got = back.ValueAt(r, c);
            if (!SameValue(want, got)) {
                std::fprintf(stderr, "row %d field %s: %s read, %s after the dump\n", r, qPrintable(dbf.DbfFields()[c].Name),
                             qPrintable(want.toString()), qPrintable(got.toString()));
                FUZZ_CHECK(false);
            }
        }
    return 0;
}
