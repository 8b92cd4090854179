#pragma once
// dBase tables: the DBF table dataset TDbf and the helpers through which the program opens its
// tables with the right code page, creates them from a field list and brings an existing table
// to a new structure.
//
// Read: dBase III/IV and FoxPro files; field types C, N, F, D, L, I, B (FoxPro double), Y, T;
// a memo field (M, G, P, or a dBase B that is not 8 bytes wide) reads as empty text. Write: our
// own tables, dBase III with the code page in the language-driver byte (1250 -> 0xC8,
// 852 -> 0x64), field types C, N, F, L, D (and T, I, B, Y in place when the file has them).
//
// Every write (Post, Delete, Pack) has reached the file when it returns, with the header's
// record count and the end marker in place, because other programs read these tables between
// our operations.
//
// Sharing a table with another program (the transfer tool updates megfej.dbf while we work on
// it): writers lock in the dBase family's manner, with byte-range locks past any data the table
// holds, so a reader that locks nothing still reads every byte. Record n (1-based) is byte
// DbfLockBase + n; the whole table is the range DbfLockBase .. DbfLockBase + DbfLockSpan - 1.
// Edit locks its record and reads it afresh from the file (an edit never writes back values
// that another program changed since our Open; a record deleted meanwhile throws), Post writes
// it and unlocks, Cancel unlocks. Delete locks the record for its one byte. An append locks the
// whole table, takes the record count from the file (rows another program appended since our
// Open are kept) and writes after the last record. Open reads header and records under a shared
// lock of the whole table, so it never sees a half-written record of a locking writer. Every
// lock wait has a limit (DbfLockWaitMs); past it the operation fails as "used by another". A table whose header counts more records than the file holds (the last record
// cut short) opens with its complete records; the first write drops the cut-short bytes and puts
// the count right. Other damage (a cut header, lengths that disagree, unknown field types) fails
// the open; garbage in a numeric or date field ("abc", "nan", "inf") reads as null.
#include "Dataset.h"
#include "MemData.h"

#include <QFile>
#include <QString>
#include <QVector>
#include <array>
#include <memory>

constexpr qint64 DbfLockBase = 1000000000;
constexpr qint64 DbfLockSpan = 1000000000;
constexpr int DbfLockWaitMs = 10000;

enum class TDbfOpenMode {
    Shared,     // others may open the table too, except exclusively
    Exclusive,  // fails while anyone else holds the table; keeps everyone else out meanwhile
};

struct TDbfFieldInfo {
    QString Name;
    char Type = 'C';   // the dBase type letter
    int Length = 0;
    int Decimals = 0;
    int Offset = 0;    // within the record, after the deletion flag byte
    TFieldType FieldType = TFieldType::String;
    bool Memo = false;  // reads as empty text, never written
};

// The records of an open table in one block of memory. A large block lies in huge pages where the
// system offers them, so that reading a big table costs a page fault per 2 MB instead of per 4 KB.
class TDbfRecordBlock {
public:
    TDbfRecordBlock() = default;
    ~TDbfRecordBlock() { Clear(); }
    TDbfRecordBlock(const TDbfRecordBlock&) = delete;
    TDbfRecordBlock& operator=(const TDbfRecordBlock&) = delete;

    const char* constData() const { return FData; }
    char* data() { return FData; }
    qint64 size() const { return FSize; }
    // Replaces the contents by the next bytes of the device; false (and empty) when it gives fewer.
    bool ReadFrom(QIODevice& device, qint64 bytes);
    void Append(const char* bytes, qint64 n);
    void Clear();

private:
    void Reserve(qint64 capacity);
    char* FData = nullptr;
    qint64 FSize = 0;
    qint64 FCapacity = 0;
    bool FMapped = false;  // FData came from mmap (FCapacity bytes), else from malloc
};

// A DBF table opened for one operation. The records are read into memory on Open (one read);
// writes go to the file at once. Deleted records stay in the file but are never in the view.
class TDbf : public TDataSet {
    Q_OBJECT
public:
    explicit TDbf(QObject* parent = nullptr);
    ~TDbf() override;

    // Opens the file; codePage 0 takes the file's own (its language-driver byte; 1250 when the
    // byte names none). False on any error (missing, locked, damaged): the table stays closed and
    // LastError() says why. The record filter and Filtered survive Close/Open.
    bool Open(const QString& fileName, int codePage = 0, TDbfOpenMode mode = TDbfOpenMode::Shared);
    void Close() override;
    QString LastError() const { return FError; }
    QString FileName() const { return FFileName; }
    int CodePage() const { return FCodePage; }      // the code page texts are decoded with
    int FileCodePage() const;                        // from the language-driver byte; 0 = none
    int Version() const { return FVersion; }         // the first header byte
    int LanguageDriver() const { return FLangDriver; }
    qint64 PhysicalRecordCount() const { return FRecCount; }  // deleted records included
    const QVector<TDbfFieldInfo>& DbfFields() const { return FInfo; }
    bool IsExclusive() const { return FMode == TDbfOpenMode::Exclusive; }
    // The header counted more records than the file holds; PhysicalRecordCount() is the number of
    // complete ones. Cleared by the first write, which puts the file right.
    bool CutShort() const { return FCutShort; }

    // An exclusive lock of the byte just below the record locks (DbfLockBase - 1), for a run of
    // steps that must not interleave with the same steps of another writer, such as taking an
    // order number and appending the order's row. Readers and record locks are not held up by it.
    // Waits at most DbfLockWaitMs; false when it stays taken. Close releases it.
    bool LockSequence();
    void UnlockSequence();

    // Removes deleted records: the new file is built beside the table and replaces it when
    // complete; the table stays open on it. Needs an exclusive open; throws EDataSetError.
    void Pack();

    // Raw record bytes (deletion flag first) for fast loaders; nullptr when out of range. The
    // records lie one after the other (RecordLength() bytes each) and end at RecordsEnd(); they
    // stay in place until the table is written to, closed or opened again.
    const char* RecordData(qint64 row) const;
    int RecordLength() const { return FRecordLen; }
    const char* RecordsEnd() const { return FRecords.constData() + FRecCount * FRecordLen; }
    // Decodes one field of a record the way the dataset does.
    QVariant DecodeField(const char* record, int field) const;
    // The same for loaders, without a QVariant for text and numeric fields: DecodeField's value
    // as text (null -> ""), and as a number (false, out unchanged, when it is null or no number).
    QString FieldText(const char* record, int field) const;
    bool FieldNumber(const char* record, int field, double& out) const;
    // The character of every byte in the table's code page.
    const char16_t* DecodeTable() const { return FDecode.data(); }

protected:
    qint64 StoredCount() const override { return FRecCount; }
    bool StoredDeleted(qint64 row) const override;
    QVariant StoredValue(qint64 row, int field) const override;
    qint64 StoreRow(qint64 row, const QVector<QVariant>& values) override;
    void DeleteStored(qint64 row) override;
    void BeginEditRow(qint64 row) override;
    void EndEditRow(qint64 row) override;

private:
    bool Fail(const QString& message);
    QByteArray EncodeRecord(const QVector<QVariant>& values, const char* old) const;
    void WriteAt(qint64 pos, const QByteArray& bytes);
    void WriteHeaderCount();
    void RepairCutShort();
    void ReleaseFile();
    // Byte-range locks on the open file (see above); Lock waits at most DbfLockWaitMs and throws
    // EDataSetError when the range stays taken.
    bool TryLockRange(qint64 start, qint64 length, bool exclusive, int waitMs);
    void LockRange(qint64 start, qint64 length, bool exclusive);
    void UnlockRange(qint64 start, qint64 length);
    void LockRecord(qint64 row);
    void UnlockRecord();
    // Reads one record afresh from the file into the in-memory copy; false when the file does
    // not hold it whole.
    bool RereadRecord(qint64 row);
    // Takes the record count from the file's header and reads the records appended since.
    void CatchUpAppends();

    std::unique_ptr<QFile> FFile;
    TDbfOpenMode FMode = TDbfOpenMode::Shared;
    QString FFileName;
    QString FError;
    int FCodePage = 1250;
    int FVersion = 0;
    int FLangDriver = 0;
    int FHeaderLen = 0;
    int FRecordLen = 0;
    qint64 FRecCount = 0;
    bool FCutShort = false;
    qint64 FLockedRow = -1;  // the record locked by Edit; -1 none
    QByteArray FHeader;   // header bytes as read (descriptor area included)
    TDbfRecordBlock FRecords;  // FRecCount * FRecordLen bytes
    QVector<TDbfFieldInfo> FInfo;
    std::array<char16_t, 256> FDecode{};
};

// ---------------------------------------------------------------- table helpers

struct TDBFField {
    QString FieldName;  // at most 64 characters
    TFieldType FieldType = TFieldType::String;  // String (C), Boolean (L), Float (N), Date (D); Integer (N, 0 decimals)
    qint32 Size = 0;    // 0 for dates
    bool Required = false;
    qint32 Precision = 0;
};
using TListDBFField = QVector<TDBFField>;

// Appends one element; the name is cut to 64 characters; a date field gets size 0.
void AddDBFField(TListDBFField& list, const QString& name, TFieldType type, bool required, int precision, int size);
int FindDBFField(const TListDBFField& list, const QString& name);  // letter case ignored; -1

// Closes the table and opens it on the file with the code page. True when it opened; false on
// any error, and the table stays closed.
bool OpenDBF(TDbf& dbf, const QString& fileName, int codePage);
// Creates an empty table with exactly these fields (names over 10 characters are cut, as dBase
// holds no more), replacing an existing file only when the new one is complete. False on any error.
bool CreateDBFTable(const QString& fileName, const TListDBFField& fields, int codePage);
// Empties the list and fills it with the table's fields (name, type, size, decimals). On error
// the list is left as far as it got.
void ReadDBFFields(const QString& fileName, TListDBFField& fields);
// Rewrites the table with exactly these fields: same-named fields (case ignored) keep their
// values, new fields start empty, others are dropped; records keep their order and deletion
// flags. Built beside the table, replaces it only when complete. Needs the table free of
// exclusive users. False on any error, and the old file is untouched.
bool RestructureDBFTable(const QString& fileName, const TListDBFField& fields, int codePage);
// Missing file: CreateDBFTable. Existing: true when its field count equals the list's,
// else RestructureDBFTable. False when the file exists but cannot be opened.
bool EnsureDBFTable(const QString& fileName, const TListDBFField& fields, int codePage);
// Removes the deleted records of a table (exclusive). False on any error.
bool PackDBFTable(const QString& fileName);
// For each field of the source that the destination has (same name, not read-only), copies the
// value, null included. The destination must be in edit or insert state.
void CopyMatchingFields(TDataSet& source, TDataSet& destination);
// Replaces the memory table's structure and rows by the table's records in view order.
// Answers the number of rows.
int CopyDbfToMemory(TDbf& dbf, TRxMemoryData& memory);

// Writes a whole new table in one go (tools and generators): Begin, Append per row, Commit.
// The file appears only on a successful Commit, complete.
class TDbfWriter {
public:
    bool Begin(const QString& fileName, const TListDBFField& fields, int codePage);  // false: bad field list
    void Append(const QVector<QVariant>& values);  // in field order; throws EDataSetError (value too wide)
    bool Commit();  // false when the file could not be written
    qint64 Count() const { return FCount; }

private:
    QString FFileName;
    QVector<TDbfFieldInfo> FInfo;
    int FCodePage = 1250;
    QByteArray FRecords;
    qint64 FCount = 0;
};

// The code page of a language-driver byte (0 when unknown), and the byte we write for a code page.
int CodePageOfLanguageDriver(int languageDriver);
int LanguageDriverOfCodePage(int codePage);
