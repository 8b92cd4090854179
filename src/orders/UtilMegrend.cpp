/*
 * Saves orders and checks at start-up for saves that were cut short. Entered items are collected
 * from a dataset and grouped per source company, and each group becomes one order through
 * WriteOrderDocument. That function stores the header row in megfej.dbf first, then writes the
 * .mgr document, then withdraws any waiting copy in Ftp/Send, and finally updates the optional
 * in-memory header table; if the document fails, the header row is taken back. New documents are
 * written under a side name and renamed into place. CheckUnfinishedOrders relies on that: it
 * promotes whole side files, removes partial ones and lists new-state rows that have no document
 * anywhere.
 */
#include "UtilMegrend.h"

#include "DebugLog.h"
#include "FileLookup.h"
#include "SaveFile.h"
#include "Paths.h"
#include "UtilDBF.h"
#include "UtilDataSet.h"
#include "Utils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>

namespace {
// Every megfej.dbf access in this file opens the table with this code page.
constexpr int kCodePage = 1250;

QString DocumentName(const QString& number)
{
    return number + QStringLiteral(".mgr");
}

// An invalid time counts as no deadline, and so does a valid one dated 1899-12-30;
// BuildOrderDocument then leaves SZALLHAT out of the document.
bool HasDeadline(const QDateTime& t)
{
    return t.isValid() && t.date() != QDate(1899, 12, 30);
}

// Product and company codes are compared this way, so "ab1" and "AB1" count as the same code.
bool SameText(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Writes a file that must not exist yet. The bytes are first saved whole (and synced to disk)
// under a side name, which is then renamed to the name; that rename refuses to replace an
// existing file, so a document already there is never overwritten.
bool WriteNewFile(const QString& fileName, const QByteArray& bytes)
{
    // This check only avoids a useless write; the rename below still refuses if the document
    // appears in the meantime.
    if (QFileInfo::exists(fileName)) return false;
    const QString side = fileName + QStringLiteral(".uj");
    QFile::remove(side);  // left over by an interrupted save
    QSaveFile out(side);
    // If the open, a short write or the commit fails, the function returns false before any
    // rename, so no document name is touched.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !CommitSaveFile(out)) return false;
    SaveStepPause();  // the document is whole under its side name
    if (QFile::rename(side, fileName)) return true;
    // The side file is removed so that a complete copy does not linger under the name
    // CheckUnfinishedOrders would later promote or delete.
    QFile::remove(side);
    return false;
}

// The header row of megfej.dbf with that number, as stored (all columns), for putting it back.
bool ReadHeaderRow(const QString& number, TFieldDefs& fields, QVector<QVariant>& values)
{
    TDbf t;
    if (!OpenDBF(t, MegfejFileName(), kCodePage)) return false;
    // Locate positions the table on the first row with that number; the values are then read
    // column by column, so fields[i] and values[i] stay paired, which UndoHeaderRow relies on.
    if (!t.Locate("BIZSORSZAM", number)) return false;
    fields = t.Fields();
    values.clear();
    for (int f = 0; f < t.FieldCount(); ++f) values.append(t.Value(f));
    return true;
}

// Takes a header row back after its document could not be written: a new row is deleted, a
// modified row gets its earlier values again.
bool UndoHeaderRow(const QString& number, const TFieldDefs* fields, const QVector<QVariant>* earlier)
{
    try {
        TDbf t;
        if (!OpenDBF(t, MegfejFileName(), kCodePage)) return false;
        if (!t.Locate("BIZSORSZAM", number)) return false;
        // Without earlier values the row is deleted, whatever the save mode was.
        if (!earlier) {
            t.Delete();
            return true;
        }
        t.Edit();
        for (int i = 0; i < fields->size(); ++i) {
            // Columns are matched by name, not position, so a column missing from the reopened
            // table is simply skipped.
            const int f = t.FieldIndex((*fields)[i].Name);
            if (f >= 0) t.SetValue(f, (*earlier)[i]);
        }
        t.Post();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void UpdateMemoryRow(TRxMemoryData& table, TOrderSaveMode mode, const TFDBFile& doc, const QString& number)
{
    // An inactive table is left alone; the order appears there after the header table is reloaded.
    if (!table.Active()) return;
    TDisableControls off(&table);
    if (mode == TOrderSaveMode::Modify) {
        // The order list's current row is the order being modified; find it by its number so
        // that a caller whose current row is elsewhere cannot overwrite another order.
        if (GetFieldString(&table, "BIZSORSZAM") != number && !table.Locate("BIZSORSZAM", number)) return;
        table.Edit();
    } else {
        table.Append();
    }
    try {
        // The row is filled from the document just built, so the list shows the same values as the
        // file.
        doc.CopyRecordToDataSet(table, 0);
        table.Post();
    } catch (...) {
        // Cancel drops the half-filled appended or edited row; the rethrow lets WriteOrderDocument
        // swallow the error while still returning Written.
        table.Cancel();
        throw;
    }
}
}  // namespace

// The folder getters are joined directly to the file name, so each must already end with a path
// separator.
QString OrderDocumentPath(const QString& number)
{
    return GetTetelDir() + DocumentName(number);
}

QString ArchivedOrderDocumentPath(const QString& number)
{
    return GetTetelArhivDir() + DocumentName(number);
}

QString OutgoingOrderDocumentPath(const QString& number)
{
    return GetSendDir() + DocumentName(number);
}

void CollectOrderedItems(TListRendeltTetel& items, TDataSet& ds)
{
    if (!ds.Active()) return;
    // Field indices are looked up once; a missing column gives -1, which the lambdas read as empty
    // text or 0.
    const int kod = ds.FieldIndex("KOD"), nev = ds.FieldIndex("NEV"), menny = ds.FieldIndex("RENDMENNY"),
              ear = ds.FieldIndex("EAR"), bear = ds.FieldIndex("BRUTTOEAR"), netto = ds.FieldIndex("NETTO"),
              brutto = ds.FieldIndex("BRUTTO"), cegkod = ds.FieldIndex("CEGKOD"), cegnev = ds.FieldIndex("CEGNEV");
    const auto text = [&ds](int r, int f) { return f < 0 ? QString() : ds.ValueAt(r, f).toString(); };
    const auto number = [&ds](int r, int f) { return f < 0 ? 0.0 : VariantToFloat(ds.ValueAt(r, f)); };
    TDisableControls off(&ds);
    const int rows = ds.RecordCount();
    items.reserve(items.size() + rows);
    // Rows are read by index through ValueAt, first to last, and appended after any items already
    // in the list.
    for (int r = 0; r < rows; ++r) {
        TRendeltTetel t;
        t.KOD = text(r, kod);  // never cut: a shortened code would name another product
        // A name longer than RendeltTetelNevWidth characters is cut to that width.
        t.NEV = CutText(text(r, nev), RendeltTetelNevWidth);
        t.RENDMENNY = number(r, menny);
        t.EAR = number(r, ear);
        t.BRUTTOEAR = number(r, bear);
        t.NETTO = number(r, netto);
        t.BRUTTO = number(r, brutto);
        t.CEGKOD = CutText(text(r, cegkod), RendeltTetelCegKodWidth);
        t.CEGNEV = CutText(text(r, cegnev), RendeltTetelCegNevWidth);
        items.append(t);
    }
}

int FindOrderedItem(const TListRendeltTetel& items, const QString& kod)
{
    // The scan is linear, and with duplicate codes the earliest item wins.
    for (int i = 0; i < items.size(); ++i)
        if (SameText(items[i].KOD, kod)) return i;
    return -1;
}

void GroupItemsByCompany(TListCegTermek& groups, const TListRendeltTetel& items)
{
    for (const TRendeltTetel& item : items) {
        // The group is found by case-insensitive CEGKOD. For example, items coded "a1", "A1", "b2"
        // give two groups: the first keeps the spelling "a1" and the first item's CEGNEV, with
        // Count 2 and NETTO/BRUTTO summed over both items.
        int g = 0;
        while (g < groups.size() && !SameText(groups[g].CEGKOD, item.CEGKOD)) ++g;
        if (g == groups.size()) {
            TCegTermek c;
            c.CEGKOD = item.CEGKOD;
            c.CEGNEV = item.CEGNEV;
            groups.append(c);
        }
        TCegTermek& c = groups[g];
        ++c.Count;
        c.Netto += item.NETTO;
        c.Brutto += item.BRUTTO;
        c.Items.append(item);
    }
}

void BuildOrderDocument(TFDBFile& file, const TSorszam& r, const TMegFej& h, const TListRendeltTetel& items)
{
    using T = TFDBDataType;
    // The order of these pairs is the order in which the columns are declared in the document.
    static const QVector<QPair<const char*, T>> fej = {
        {"BIZSORSZAM", T::String}, {"EV", T::Integer},       {"SORSZAM", T::Integer},  {"UGYFELKOD", T::String},
        {"UGYFELNEV", T::String},  {"IRSZAM", T::String},    {"VAROS", T::String},     {"UTCA", T::String},
        {"BOLTKOD", T::String},    {"UGYNOKKOD", T::String}, {"MEGJ1", T::String},     {"MEGJ2", T::String},
        {"KELT", T::DateTime},     {"IDO", T::String},       {"SZALLHAT", T::DateTime}, {"NETTO", T::Float},
        {"BRUTTO", T::Float},      {"STATE", T::Integer},    {"SRCKOD", T::String},    {"SRCNEV", T::String}};
    static const QVector<QPair<const char*, T>> tetel = {
        {"KOD", T::String},    {"NEV", T::String},   {"RENDMENNY", T::Float}, {"EAR", T::Float},    {"BRUTTOEAR", T::Float},
        {"NETTO", T::Float},   {"BRUTTO", T::Float}, {"CEGKOD", T::String},   {"CEGNEV", T::String}};
    // Clear drops anything already in the file, so a TFDBFile object can be reused for another
    // order.
    file.Clear();
    file.AddTable("FEJ");
    file.AddTable("TETEL");
    for (const auto& f : fej) file.AddTableField("FEJ", f.first, {}, 0, {}, f.second);
    for (const auto& f : tetel) file.AddTableField("TETEL", f.first, {}, 0, {}, f.second);

    const QString t = QStringLiteral("FEJ");
    file.AddRecord(t);
    // The number, year and serial come from StoreOrderHeader's answer, not from the header being
    // saved.
    file.AddValue("BIZSORSZAM", r.BIZSORSZAM, t);
    file.AddValue("EV", qlonglong(r.EV), t);
    file.AddValue("SORSZAM", qlonglong(r.SORSZAM), t);
    file.AddValue("UGYFELKOD", h.UGYFELKOD, t);
    file.AddValue("UGYFELNEV", h.UGYFELNEV, t);
    file.AddValue("IRSZAM", h.IRSZAM, t);
    file.AddValue("VAROS", h.VAROS, t);
    file.AddValue("UTCA", h.UTCA, t);
    file.AddValue("BOLTKOD", h.BOLTKOD, t);
    file.AddValue("UGYNOKKOD", h.UGYNOKKOD, t);
    file.AddValue("MEGJ1", h.MEGJ1, t);
    file.AddValue("MEGJ2", h.MEGJ2, t);
    // The issue date carries no time.
    file.AddValue("KELT", h.KELT.isValid() ? QVariant(QDateTime(h.KELT.date(), QTime(0, 0))) : QVariant(), t);
    // Only the first five characters are kept; for example "14:35:12" is stored as "14:35".
    file.AddValue("IDO", h.IDO.left(5), t);
    if (HasDeadline(h.SZALLHAT)) file.AddValue("SZALLHAT", h.SZALLHAT, t);
    file.AddValue("NETTO", h.NETTO, t);
    file.AddValue("BRUTTO", h.BRUTTO, t);
    file.AddValue("SRCKOD", h.SRCKOD, t);
    file.AddValue("SRCNEV", h.SRCNEV, t);

    const QString ti = QStringLiteral("TETEL");
    for (const TRendeltTetel& it : items) {
        file.AddRecord(ti);
        file.AddValue("KOD", it.KOD, ti);
        file.AddValue("NEV", it.NEV, ti);
        file.AddValue("RENDMENNY", it.RENDMENNY, ti);
        file.AddValue("EAR", it.EAR, ti);
        file.AddValue("BRUTTOEAR", it.BRUTTOEAR, ti);
        file.AddValue("NETTO", it.NETTO, ti);
        file.AddValue("BRUTTO", it.BRUTTO, ti);
        file.AddValue("CEGKOD", it.CEGKOD, ti);
        file.AddValue("CEGNEV", it.CEGNEV, ti);
    }
    // This trailer is the byte sequence CheckUnfinishedOrders looks for at the end of a side file
    // to decide that the file is whole.
    file.TrailerText = QString::fromLatin1(OrderDocumentTrailer);
}

TOrderWriteStatus WriteOrderDocument(TOrderSaveMode mode, const QString& bizSorszam, const TMegFej& header,
                                     TSorszam& result, const TListRendeltTetel& items, const TOrderStore& store,
                                     bool* headerUndone)
{
    // The result is reset first, so a NoNumber return leaves a default TSorszam in result.
    result = TSorszam{};
    if (headerUndone) *headerUndone = false;
    const bool isNew = mode != TOrderSaveMode::Modify;
    // A modified row is kept as it was, so that it can be put back when the document fails.
    TFieldDefs earlierFields;
    QVector<QVariant> earlier;
    bool haveEarlier = false;
    TSorszam r;
    try {
        // The earlier row is read before StoreOrderHeader overwrites it; if it cannot be read,
        // haveEarlier stays false.
        if (!isNew) haveEarlier = ReadHeaderRow(bizSorszam, earlierFields, earlier);
        r = StoreOrderHeader(mode, bizSorszam, header, store.RendeloID);
    } catch (const std::exception&) {
        return TOrderWriteStatus::NoNumber;
    }
    // An empty number means StoreOrderHeader refused the order, so no document is attempted.
    if (r.BIZSORSZAM.isEmpty()) return TOrderWriteStatus::NoNumber;
    SaveStepPause();  // the header row is stored, the document not yet

    bool written = false;
    TFDBFile doc;
    try {
        BuildOrderDocument(doc, r, header, items);
        const QString path = OrderDocumentPath(r.BIZSORSZAM);
        // New and SaveAsNew go through WriteNewFile and never replace an existing file; Modify
        // overwrites its own document through SaveToFile.
        written = isNew ? WriteNewFile(path, doc.SaveToBytes()) : doc.SaveToFile(path);
    } catch (const std::exception&) {
        written = false;
    }
    if (!written) {
        // The undo counts as done only if the undo call succeeded and matched the mode. For
        // example, a Modify whose earlier row could not be read still has its row deleted, yet
        // undone stays false, so the caller names the number.
        const bool undone = UndoHeaderRow(r.BIZSORSZAM, haveEarlier ? &earlierFields : nullptr,
                                          haveEarlier ? &earlier : nullptr) &&
                            (isNew || haveEarlier);
        if (headerUndone) *headerUndone = undone;
        result = r;  // the caller names the number in its message
        return TOrderWriteStatus::DocumentFailed;
    }

    // A copy waiting for upload is withdrawn: the saved order has to be sent again.
    const QString outgoing = OutgoingOrderDocumentPath(r.BIZSORSZAM);
    // The result of the removal is not checked.
    if (QFileInfo::exists(outgoing)) QFile::remove(outgoing);

    try {
        // The in-memory row comes last: a failure here leaves the order on disk and the status
        // still Written.
        if (store.Megfej) UpdateMemoryRow(*store.Megfej, mode, doc, r.BIZSORSZAM);
    } catch (const std::exception&) {
        // The order is stored in megfej.dbf and its document; the list shows it after the next
        // reload of the header table.
    }
    result = r;
    return TOrderWriteStatus::Written;
}

int WriteOrders(TOrderSaveMode mode, const QString& bizSorszam, const TMegFej& header, const TListCegTermek& groups,
                const TOrderStore& store, TListOrderWriteResult* results)
{
    int written = 0;
    for (const TCegTermek& g : groups) {
        TMegFej h = header;
        h.SRCKOD = g.CEGKOD;
        h.SRCNEV = g.CEGNEV;
        h.NETTO = g.Netto;
        h.BRUTTO = g.Brutto;
        TOrderWriteResult res;
        res.CEGKOD = g.CEGKOD;
        res.CEGNEV = g.CEGNEV;
        res.ItemCount = g.Count;
        res.Netto = g.Netto;
        res.Brutto = g.Brutto;
        // A modified order has one number: a second group would overwrite the first one's document.
        if (mode == TOrderSaveMode::Modify && &g != &groups.first()) res.Status = TOrderWriteStatus::NoNumber;
        else res.Status = WriteOrderDocument(mode, bizSorszam, h, res.Sorszam, g.Items, store, &res.HeaderUndone);
        if (res.Status == TOrderWriteStatus::Written) ++written;
        // Failed groups are reported too, so results lines up one to one with groups.
        if (results) results->append(res);
    }
    return written;
}

namespace {
void LogLine(const QString& line)
{
    // Errors while logging are swallowed, so writing the log can never make the check throw.
    try {
        WriteDebugLog(line);
    } catch (const std::exception&) {
    }
}

// Lower-case names of the plain files in a folder.
QSet<QString> FolderNames(const QString& folder)
{
    QSet<QString> names;
    // Hidden files are included, and names are lower-cased so later lookups ignore letter case.
    const QStringList list = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    for (const QString& n : list) names.insert(n.toLower());
    return names;
}
}  // namespace

TUnfinishedOrders CheckUnfinishedOrders(const QDateTime& now)
{
    TUnfinishedOrders found;
    try {
        // Every number that has a header row in megfej.dbf, and which of them are in state new.
        QSet<QString> numbers;
        QStringList fresh;
        {
            TDbf t;
            // If the table is missing or cannot be opened, numbers stays empty; then no side file
            // can pass the check below and none is promoted.
            if (QFileInfo::exists(FindFileCI(MegfejFileName())) && OpenDBF(t, FindFileCI(MegfejFileName()), kCodePage)) {
                const int biz = t.FieldIndex("BIZSORSZAM"), state = t.FieldIndex("STATE");
                const int rows = t.RecordCount();
                for (int r = 0; biz >= 0 && r < rows; ++r) {
                    const QString n = t.ValueAt(r, biz).toString().trimmed();
                    if (n.isEmpty()) continue;
                    numbers.insert(n.toLower());
                    const QVariant st = state < 0 ? QVariant() : t.ValueAt(r, state);
                    // A null, invalid or zero STATE counts as new; a row with STATE 1, for
                    // example, is never listed.
                    if (st.isNull() || !st.isValid() || st.toLongLong() == 0) fresh.append(n);
                }
            }
        }

        const QString tetel = GetTetelDir();
        QSet<QString> docs = FolderNames(tetel);
        // For example, if now is 10:00:00, any side file modified after 09:59:00 is treated as a
        // save in progress.
        const QDateTime oldEnough = now.addSecs(-kSideFileMinAgeSecs);
        static const QRegularExpression complete(QStringLiteral("^(.+)\\.mgr\\.uj$"), QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression partial(QStringLiteral("^.+\\.mgr(\\.uj)?\\.[A-Za-z0-9]{6}$"),
                                                QRegularExpression::CaseInsensitiveOption);
        const QFileInfoList sides = QDir(tetel).entryInfoList({QStringLiteral("*.mgr.*")}, QDir::Files | QDir::Hidden);
        QSet<QString> beingSaved;  // numbers whose side file another program may be writing
        for (const QFileInfo& fi : sides) {
            const QString name = fi.fileName();
            if (fi.lastModified() > oldEnough) {
                // The number is the text before the first ".mgr.", lower-cased; for example
                // "A-12.mgr.uj" shields "a-12" from the WithoutDocument list.
                beingSaved.insert(name.left(name.indexOf(QStringLiteral(".mgr."), 0, Qt::CaseInsensitive)).toLower());
                continue;
            }
            const QRegularExpressionMatch m = complete.match(name);
            if (m.hasMatch()) {
                const QString number = m.captured(1);
                const QString docName = (number + QStringLiteral(".mgr")).toLower();
                QFile f(fi.absoluteFilePath());
                bool whole = false;
                if (f.open(QIODevice::ReadOnly)) {
                    const QByteArray trailer(OrderDocumentTrailer);
                    // A file is whole only when it ends with the trailer bytes; a file shorter
                    // than the trailer is not whole.
                    whole = f.size() >= trailer.size() && f.seek(f.size() - trailer.size()) && f.read(trailer.size()) == trailer;
                    f.close();
                }
                // A side file is promoted only when it is whole, its number has a header row, and
                // no document of that number exists yet.
                if (whole && numbers.contains(number.toLower()) && !docs.contains(docName) && !OrderDocumentExists(number)) {
                    // The only copy of the order's items: kept when it cannot be put in place.
                    if (!QFile::rename(fi.absoluteFilePath(), tetel + number + QStringLiteral(".mgr"))) continue;
                    docs.insert(docName);
                    found.Completed.append(number);
                    LogLine(QStringLiteral("Megszakadt rögzítés: a(z) %1 dokumentuma elkészült, a helyére került.").arg(number));
                    continue;
                }
            } else if (!partial.match(name).hasMatch()) {
                continue;  // not ours
            }
            if (QFile::remove(fi.absoluteFilePath())) ++found.LeftoversRemoved;
        }

        const QSet<QString> arhiv = FolderNames(GetTetelArhivDir()), send = FolderNames(GetSendDir());
        for (const QString& n : fresh) {
            const QString docName = (n + QStringLiteral(".mgr")).toLower();
            // A document in the archive folder or in the send folder also counts as present.
            if (docs.contains(docName) || arhiv.contains(docName) || send.contains(docName) || beingSaved.contains(n.toLower()))
                continue;
            found.WithoutDocument.append(n);
            LogLine(QStringLiteral("Dokumentum nélküli megrendelés (megszakadt rögzítés?): %1").arg(n));
        }
    } catch (const std::exception& e) {
        // Any exception ends the check early; whatever was found up to that point is still
        // returned.
        LogLine(QStringLiteral("A megszakadt rögzítések ellenőrzése nem sikerült: %1").arg(QString::fromLocal8Bit(e.what())));
    }
    return found;
}

QString UnfinishedOrdersText(const TUnfinishedOrders& found)
{
    QStringList lines;
    // Each part is added only when it has entries, so an empty TUnfinishedOrders yields an empty
    // text.
    if (!found.Completed.isEmpty())
        lines << QStringLiteral("Megszakadt rögzítés után elkészült megrendelés: ") + found.Completed.join(QStringLiteral(", "));
    if (!found.WithoutDocument.isEmpty())
        lines << QStringLiteral("Dokumentum nélküli megrendelés (a rögzítés megszakadt, nem küldhető el): ") +
                     found.WithoutDocument.join(QStringLiteral(", ")) +
                 QStringLiteral("\r\nEllenőrizze a megrendelések listájában, és ha kell, törölje és rögzítse újra!");
    return lines.join(QStringLiteral("\r\n"));
}

TFieldDefs RendeltTetelFields(bool withSourceCompany)
{
    // Text columns get their item widths; the numeric columns are given no width.
    TFieldDefs fields{{"KOD", TFieldType::String, RendeltTetelKodWidth},
                      {"NEV", TFieldType::String, RendeltTetelNevWidth},
                      {"RENDMENNY", TFieldType::Float},
                      {"EAR", TFieldType::Float},
                      {"BRUTTOEAR", TFieldType::Float},
                      {"NETTO", TFieldType::Float},
                      {"BRUTTO", TFieldType::Float}};
    if (withSourceCompany) {
        fields.append({"CEGKOD", TFieldType::String, RendeltTetelCegKodWidth});
        fields.append({"CEGNEV", TFieldType::String, RendeltTetelCegNevWidth});
    }
    return fields;
}
