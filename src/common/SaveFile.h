#pragma once
// Finishing a QSaveFile so that the file is replaced whole or not at all.
//
// QSaveFile::commit() writes out what is still buffered and renames the file into place, but a
// write that fails while the buffer is written out (a disk that fills up, a file size limit) is
// not counted: a cut file replaces the previous one and commit() answers true. Every writer
// ends its QSaveFile through CommitSaveFile instead.
class QSaveFile;

// Writes out the buffer; when that fails, or any earlier write failed, the temporary file is
// dropped, the previous file stays and the answer is false. Otherwise answers commit().
bool CommitSaveFile(QSaveFile& file);
