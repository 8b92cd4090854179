#pragma once
// Archiving: old sent orders leave megfej.dbf for arhivmegfej.dbf at start-up, their documents
// leave Data/Tetel for Data/Tetel/Arhiv; on request the archived documents and the archive table
// are packed into a time-stamped zip in ArchivData and deleted.
//
// The archive pass never loses an order. Whatever moment it is stopped at (a crash, a kill),
// each order is in megfej.dbf or in arhivmegfej.dbf, and the next pass finishes a move that was
// cut short, so afterwards no order is in both. A document is deleted only after its copy in the
// archive folder is complete; megfej.dbf is compacted into a new file beside the old one, which
// then replaces it.
#include <QDate>
#include <QDateTime>
#include <QString>

class TMainData;

// The start-up pass. Moves every row of megfej.dbf with STATE 1 and KELT before today minus
// ArhivNap days (main settings) to arhivmegfej.dbf, and its document (when there is one) to the
// archive folder; a row whose copy an interrupted pass already put into arhivmegfej.dbf is moved
// in any case. Then megfej.dbf is compacted (deleted rows are gone for good), both tables are
// closed and, when anything moved, data's in-memory header tables are reloaded.
// Uses data.dbfTemp (megfej.dbf, exclusively) and data.dbfTemp2 (arhivmegfej.dbf).
// Answers the number of orders moved. Not an error: a missing table, or megfej.dbf held by
// another program; nothing is archived then (the pass runs again at the next start) and, when
// skipped is given, it receives the reason. A failing write throws EDataSetError after the
// tables are compacted and closed; the orders moved until then stay moved.
int ArchiveOldOrders(TMainData& data, const QDate& today, QString* skipped = nullptr);
inline int ArchiveOldOrders(TMainData& data) { return ArchiveOldOrders(data, QDate::currentDate()); }

// ArchivData/yyyymmdd_hhnn_sszzz.zip for the moment given; when that file exists already, the
// next free millisecond, so two archives made in one second (or one millisecond) never share
// a name.
QString ArchiveZipFileName(const QDateTime& now);

// Packs every Data/Tetel/Arhiv/*.mgr and Data/arhivmegfej.dbf (each under its file name,
// level 9) into a new ArchiveZipFileName(now), reads the zip back, and only when every file is
// in it whole deletes the documents and the table. Answers the number of documents zipped; 0,
// with nothing deleted, when there is no archived document, when zipping is not available
// (zipAvailable false), or when writing or checking the zip failed (a zip that failed its check
// is removed). A missing archive table is not an error: the documents are zipped without it.
// zipFile receives the zip's name when one was made. A partial zip that an interrupted zipping left
// in ArchivData (older than a minute) is removed first.
int ZipArchivedOrders(const QDateTime& now, QString* zipFile = nullptr, bool zipAvailable = true);
inline int ZipArchivedOrders() { return ZipArchivedOrders(QDateTime::currentDateTime()); }
