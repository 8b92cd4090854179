#pragma once
#include <QString>
#include <QStringList>

// Case-folding lookup of an existing file or folder.
// The exact spelling is tried first; then each path component that does not exist as
// written is matched without regard to letter case in its parent folder.
// Answers the path as it exists on disk. From the first component that exists in no spelling
// on, the given spelling is kept, so a caller that goes on to create the file gets its
// documented name inside the folders that already exist (DATA/megfej.dbf, not a second Data/).
QString FindFileCI(const QString& path);
// The folder base (which must exist) + parts, each part in the spelling of an existing folder
// that matches it without regard to case, else as given; ends in one "/".
QString ResolveDirCI(const QString& base, const QStringList& parts);
bool FileExistsCI(const QString& path);      // a plain file (or a link to one)
bool DirExistsCI(const QString& path);

// A file saved whole (QSaveFile) is first written under its name + "." + six random letters or
// digits and renamed when complete; a program killed in between leaves that temporary behind.
// Removes such temporaries of fileName that are older than a minute (a younger one may belong to
// a save of another program under way). Answers how many were removed; never fails.
int RemoveSaveLeftovers(const QString& fileName);
