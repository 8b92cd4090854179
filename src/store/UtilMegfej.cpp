/*
 * Keeps the order header tables (megfej.dbf and arhivmegfej.dbf) and the serial counter table
 * sorszam.dbf, all opened as DBF tables in code page 1250, and hands out document numbers.
 * StoreOrderHeader is the central path. For a new order it locks the header table's sequence and
 * combines the sorszam.dbf counter with the highest number already stored in either header table.
 * It then skips numbers whose .mgr document exists, advances the counter and appends the row. For
 * other modes it edits the row found by its number. ReadOrderHeader maps a dataset's fields back
 * into a TMegFej.
 */
#include "UtilMegfej.h"

#include "FileLookup.h"
#include "Messages.h"
#include "Paths.h"
#include "UtilDataSet.h"

#include <QThread>

#include <climits>

namespace {
constexpr int kCodePage = 1250;
// How many numbers in a row may already have a document before a save gives up.
constexpr int kMaxDocumentSkips = 100000;

bool HasDeadline(const QDateTime& t)
{
    // 1899-12-30 is the zero date-time that DateTimeFromText and FDBZeroDateTime produce, so an
    // invalid or zero deadline counts as no deadline and SZALLHAT is then left unwritten.
    return t.isValid() && t.date() != QDate(1899, 12, 30);
}
}

QString MegfejFileName()
{
    return DataFileName(QStringLiteral("megfej.dbf"));
}

QString ArhivMegfejFileName()
{
    return DataFileName(QStringLiteral("arhivmegfej.dbf"));
}

QString SorszamFileName()
{
    return DataFileName(QStringLiteral("sorszam.dbf"));
}

TListDBFField MegfejFields()
{
    TListDBFField l;
    // c adds a string field of the given width, n a float field with width and decimals, d a date
    // field with width 0; the order here is the column order of the created table.
    const auto c = [&l](const char* name, int width) { AddDBFField(l, name, TFieldType::String, false, 0, width); };
    const auto n = [&l](const char* name, int width, int dec) { AddDBFField(l, name, TFieldType::Float, false, dec, width); };
    const auto d = [&l](const char* name) { AddDBFField(l, name, TFieldType::Date, false, 0, 0); };
    c("BIZSORSZAM", 20);
    n("EV", 4, 0);
    n("SORSZAM", 10, 0);
    c("UGYFELKOD", 20);
    c("UGYFELNEV", 50);
    c("IRSZAM", 10);
    c("VAROS", 50);
    c("UTCA", 50);
    c("BOLTKOD", 20);
    c("UGYNOKKOD", 20);
    c("MEGJ1", 128);
    c("MEGJ2", 128);
    d("KELT");
    c("IDO", 5);
    d("SZALLHAT");
    n("NETTO", 18, 2);
    n("BRUTTO", 18, 2);
    n("STATE", 4, 0);
    c("SRCKOD", 20);
    c("SRCNEV", 50);
    d("ELKULDVE");
    AddDBFField(l, "JELOL", TFieldType::Boolean, false, 0, 1);
    return l;
}

TListDBFField SorszamFields()
{
    TListDBFField l;
    AddDBFField(l, "ID", TFieldType::String, false, 0, 50);
    AddDBFField(l, "SORSZAM", TFieldType::Float, false, 0, 10);
    return l;
}

QString MakeBizSorszam(const QString& rendeloID, int year, int serial)
{
    // The year gives its last two digits and the serial is padded to at least five, e.g. ("AB",
    // 2024, 37) gives "AB-24-00037"; year 5 becomes "05", and serial 123456 keeps all six digits.
    const QString y = QString::number(year).rightJustified(4, '0');
    return rendeloID + "-" + y.mid(2, 2) + "-" + QString::number(serial).rightJustified(5, '0');
}

namespace {
bool EnsureTable(const QString& file, const TListDBFField& fields, QStringList* damaged)
{
    // A table that cannot be ensured is reported by file name when the caller passed a list.
    if (EnsureDBFTable(file, fields, kCodePage)) return true;
    if (damaged) damaged->append(file);
    return false;
}
}

bool CreateOrderHeaderTables(QStringList* damaged)
{
    // Both calls run before the && so both tables are attempted and every damaged file is
    // collected.
    const bool a = EnsureTable(MegfejFileName(), MegfejFields(), damaged);
    const bool b = EnsureTable(ArhivMegfejFileName(), MegfejFields(), damaged);
    return a && b;
}

bool CreateSerialNumberTable(QStringList* damaged)
{
    return EnsureTable(SorszamFileName(), SorszamFields(), damaged);
}

// Returns the number to use for key, never below floor: a missing row counts as 1. Returns 0 when
// the table or its fields are unavailable, and kSerialRowWithoutNumber for a row with a null or
// non-positive number. With advance the counter is stored as result+1, e.g. stored 5, floor 8:
// returns 8 and stores 9; no row, floor 3: appends the key with 4.
qint32 NextSerialNumber(const QString& key, bool advance, qint32 floor)
{
    TDbf t;
    if (!OpenDBF(t, SorszamFileName(), kCodePage)) return 0;
    const int id = t.FieldIndex("ID"), sorszam = t.FieldIndex("SORSZAM");
    if (id < 0 || sorszam < 0) return 0;
    bool found = false;
    for (t.First(); !t.Eof(); t.Next())
        if (t.AsString(id) == key) {
            found = true;
            break;
        }
    // The counter as it is now: Edit locks the row and reads it afresh, so two programs saving
    // at once never take one number.
    if (found && advance) t.Edit();
    if (found && t.Value(sorszam).isNull()) return kSerialRowWithoutNumber;
    qint32 result = found ? qint32(t.AsInteger(sorszam)) : 1;
    if (found && result <= 0) return kSerialRowWithoutNumber;
    // The floor lets stored orders push the counter past numbers already in use.
    result = qMax(result, floor);
    if (advance) {
        if (found) {
            t.Edit();
            t.SetValue(sorszam, qlonglong(result) + 1);
        } else {
            t.Append();
            t.SetValue(id, key);
            t.SetValue(sorszam, qlonglong(result) + 1);
        }
        t.Post();
    }
    return result;
}

qint32 HighestStoredSerial(const QString& rendeloID, int year)
{
    // The number's text, not only SORSZAM, decides: it names the order's document.
    const QString prefix = MakeBizSorszam(rendeloID, year, 0).chopped(5);
    qint32 highest = 0;
    for (const QString& file : {MegfejFileName(), ArhivMegfejFileName()}) {
        TDbf t;
        if (!OpenDBF(t, file, kCodePage)) continue;
        const int biz = t.FieldIndex("BIZSORSZAM"), ev = t.FieldIndex("EV"), sorszam = t.FieldIndex("SORSZAM");
        if (biz < 0) continue;
        const int rows = t.RecordCount();
        for (int r = 0; r < rows; ++r) {
            const QString number = t.ValueAt(r, biz).toString().trimmed();
            if (!number.startsWith(prefix)) continue;
            const QStringView tail = QStringView(number).mid(prefix.size());
            bool digits = !tail.isEmpty();
            // Non-ASCII digits pass isDigit but not toLongLong, so only 0-9 make a tail count.
            for (QChar c : tail) digits = digits && c.isDigit() && c.unicode() < 128;
            if (!digits) continue;
            const QVariant storedYear = ev < 0 ? QVariant() : t.ValueAt(r, ev);
            // A row with an empty EV still counts; only a stored, different year excludes it.
            if (storedYear.isValid() && !storedYear.isNull() && storedYear.toLongLong() != year) continue;
            constexpr qint64 kLimit = INT_MAX - 1;
            // Capping at INT_MAX-1 keeps the caller's highest+1 from overflowing qint32.
            highest = qint32(qMax<qint64>(highest, qMin<qint64>(tail.toLongLong(), kLimit)));
            if (sorszam >= 0)
                highest = qint32(qMax<qint64>(highest, qBound<qint64>(0, t.ValueAt(r, sorszam).toLongLong(), kLimit)));
        }
    }
    return highest;
}

bool OrderDocumentExists(const QString& bizSorszam)
{
    const QString name = bizSorszam + QStringLiteral(".mgr");
    // A number is taken once its .mgr document is in the GetTetelDir, GetTetelArhivDir or
    // GetSendDir directory.
    return FileExistsCI(GetTetelDir() + name) || FileExistsCI(GetTetelArhivDir() + name) || FileExistsCI(GetSendDir() + name);
}

// Any refusal returns a default TSorszam and leaves no row; on success EV, SORSZAM and BIZSORSZAM
// hold the stored values. Modes other than New and SaveAsNew need bizSorszam already in
// megfej.dbf.
TSorszam StoreOrderHeader(TOrderSaveMode mode, const QString& bizSorszam, const TMegFej& header, const QString& rendeloID)
{
    TSorszam result;
    TDbf t;
    if (!OpenDBF(t, MegfejFileName(), kCodePage)) return result;
    int year = 0, serial = 0;
    QString number;
    if (mode == TOrderSaveMode::New || mode == TOrderSaveMode::SaveAsNew) {
        // From the choice of the number to the appended row, alone among the writers of orders:
        // two programs saving at once must not both choose the same free number.
        if (!t.LockSequence()) {
            ShowMsg(QStringLiteral("Rögzítés"),
                    QStringLiteral("A megrendelések tábláját (megfej.dbf) egy másik program foglalja, a megrendelés nem "
                                   "rögzíthető! Próbálja újra később."));
            return result;
        }
        year = header.KELT.date().year();
        const QString key = rendeloID + QString::number(year);
        // Look first, so that a refused save takes no number. A lost or older sorszam.dbf must not
        // hand out a number that a stored order or an order document already has.
        qint32 next = NextSerialNumber(key, false, HighestStoredSerial(rendeloID, year) + 1);
        if (next == kSerialRowWithoutNumber) {
            ShowMsg(QStringLiteral("Rögzítés"),
                    QStringLiteral("A sorszámtáblában (sorszam.dbf) a(z) %1 kulcsú sorban nincs sorszám, a megrendelés nem "
                                   "rögzíthető! Javítsa ki a táblát, vagy kérjen segítséget!")
                        .arg(key));
            return result;
        }
        // 0 here means sorszam.dbf could not be opened or lacks its fields.
        if (next <= 0) {
            ShowMsg(QStringLiteral("Rögzítés"),
                    QStringLiteral("A sorszámtábla (sorszam.dbf) nem nyitható meg, a megrendelés nem rögzíthető!"));
            return result;
        }
        // Each number with an existing document is skipped; the count and the INT_MAX-1 bound stop
        // the search before ++next could loop endlessly or overflow.
        for (int tries = 0; OrderDocumentExists(MakeBizSorszam(rendeloID, year, next)); ++tries) {
            if (tries >= kMaxDocumentSkips || next >= INT_MAX - 1) {
                ShowMsg(QStringLiteral("Rögzítés"),
                        QStringLiteral("Nem található szabad sorszám: a(z) %1 sorszámú megrendelés dokumentuma már létezik, "
                                       "a megrendelés nem rögzíthető!")
                            .arg(MakeBizSorszam(rendeloID, year, next)));
                return result;
            }
            ++next;
        }
        // Checked before the counter moves, so a too long orderer ID takes no number.
        if (MakeBizSorszam(rendeloID, year, next).size() > BizSorszamWidth) {
            ShowMsg(QStringLiteral("Rögzítés"),
                    QStringLiteral("A rendelő azonosító (%1) túl hosszú: a bizonylatszám legfeljebb %2 karakter lehet. "
                                   "Rövidítse le a beállításokban!")
                        .arg(rendeloID)
                        .arg(BizSorszamWidth));
            return result;
        }
        // Taking the number for real; under the sequence lock this is next, and the counter then
        // holds next+1.
        serial = NextSerialNumber(key, true, next);
        if (serial <= 0) {
            ShowMsg(QStringLiteral("Rögzítés"),
                    QStringLiteral("A sorszámtábla (sorszam.dbf) nem nyitható meg, a megrendelés nem rögzíthető!"));
            return result;
        }
        number = MakeBizSorszam(rendeloID, year, serial);
        if (number.size() > BizSorszamWidth) return result;
        SaveStepPause();  // the counter has moved on, the row is not there yet
        t.Append();
        SetFieldValue(&t, "BIZSORSZAM", number);
        SetFieldValue(&t, "EV", year);
        SetFieldValue(&t, "SORSZAM", serial);
    } else {
        // Editing keeps the row's year, serial and number; only the fields below change.
        if (!t.Locate("BIZSORSZAM", bizSorszam)) return result;
        year = GetFieldInt(&t, "EV");
        serial = GetFieldInt(&t, "SORSZAM");
        number = GetFieldString(&t, "BIZSORSZAM");
        t.Edit();
    }
    SetFieldValue(&t, "UGYFELKOD", header.UGYFELKOD);
    SetFieldValue(&t, "UGYFELNEV", header.UGYFELNEV);
    SetFieldValue(&t, "IRSZAM", header.IRSZAM);
    SetFieldValue(&t, "VAROS", header.VAROS);
    SetFieldValue(&t, "UTCA", header.UTCA);
    SetFieldValue(&t, "BOLTKOD", header.BOLTKOD);
    SetFieldValue(&t, "UGYNOKKOD", header.UGYNOKKOD);
    SetFieldValue(&t, "MEGJ1", header.MEGJ1);
    SetFieldValue(&t, "MEGJ2", header.MEGJ2);
    // Only the date part of KELT is stored; an invalid KELT leaves the field empty.
    SetFieldValue(&t, "KELT", header.KELT.isValid() ? QVariant(header.KELT.date()) : QVariant());
    // IDO is cut to the 5-character width of its field.
    SetFieldValue(&t, "IDO", header.IDO.left(5));
    // Without a real deadline SZALLHAT keeps its previous value on edit and stays empty on append.
    if (HasDeadline(header.SZALLHAT)) SetFieldValue(&t, "SZALLHAT", header.SZALLHAT.date());
    SetFieldValue(&t, "NETTO", header.NETTO);
    SetFieldValue(&t, "BRUTTO", header.BRUTTO);
    // Every save, new or edited, sets STATE back to 0.
    SetFieldValue(&t, "STATE", 0);
    SetFieldValue(&t, "SRCKOD", header.SRCKOD);
    SetFieldValue(&t, "SRCNEV", header.SRCNEV);
    t.Post();
    result.EV = year;
    result.SORSZAM = serial;
    result.BIZSORSZAM = number;
    return result;
}

void SaveStepPause()
{
    // Read once per process and bounded to 0..1000 ms; unset or 0 means no pause between advancing
    // the counter and appending the row.
    static const int ms = qBound(0, qEnvironmentVariableIntValue("KB_TEST_SAVE_PAUSE_MS"), 1000);
    if (ms > 0) QThread::msleep(ulong(ms));
}

TMegFej ReadOrderHeader(const TDataSet* ds)
{
    TMegFej h;
    h.UGYFELKOD = GetFieldString(ds, "UGYFELKOD");
    h.UGYFELNEV = GetFieldString(ds, "UGYFELNEV");
    h.BOLTKOD = GetFieldString(ds, "BOLTKOD");
    h.UGYNOKKOD = GetFieldString(ds, "UGYNOKKOD");
    h.MEGJ1 = GetFieldString(ds, "MEGJ1");
    h.MEGJ2 = GetFieldString(ds, "MEGJ2");
    const QVariant sz = GetFieldValue(ds, "SZALLHAT");
    // A date-typed value becomes midnight of that day; an invalid value leaves SZALLHAT at its
    // default.
    if (sz.isValid()) h.SZALLHAT = sz.typeId() == QMetaType::QDate ? sz.toDate().startOfDay() : sz.toDateTime();
    h.NETTO = GetFieldFloat(ds, "NETTO");
    h.BRUTTO = GetFieldFloat(ds, "BRUTTO");
    h.SRCKOD = GetFieldString(ds, "SRCKOD");
    h.SRCNEV = GetFieldString(ds, "SRCNEV");
    return h;
}
