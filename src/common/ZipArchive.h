#pragma once
// Zip archives through libzip.
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

// Extracts every member into destDir (created when missing), overwriting existing files.
// Each file is written beside its target and renamed into place when complete. Members whose
// names would leave destDir (absolute, "..") or name no file (last part ".") are skipped;
// a name ending in "/" only makes its folder. extracted lists the files written, relative to
// destDir and "/" separated. False when the archive cannot be
// opened or a member cannot be written; members extracted before the failure stay.
bool ZipExtractAll(const QString& zipFile, const QString& destDir, QStringList* extracted = nullptr);

// Adds files to the archive (created when missing) at compression level 9 (deflate), each under
// the name given with it ("/" separated); a member of the same name is replaced.
// False on any error; the archive on disk is then as it was before the call.
bool ZipAddFiles(const QString& zipFile, const QVector<QPair<QString, QString>>& filesAndNames);

// The member names of an archive, in archive order; empty when it cannot be opened.
QStringList ZipMemberNames(const QString& zipFile);

// Reads every member back whole (libzip checks each member's checksum while reading) and
// answers its name with the number of bytes read; -1 for a member that cannot be read whole.
// Empty when the archive cannot be opened. For checking an archive before its sources go.
QMap<QString, qint64> ZipReadBackSizes(const QString& zipFile);
// Reads every member of the archive through, checking the archive's structure and each
// member's checksum. False for a damaged or unreadable archive; nothing is written.
bool ZipVerify(const QString& zipFile);
