// Two programs on one table: each handle below stands for a program that opened the table
// before the other wrote (the transfer tool marking an order sent while KeloBolt modifies,
// deletes or appends orders). Nothing one of them wrote may be undone by the other's later write.
#include "GTestQt.h"
#include "TestSupport.h"
#include "UtilDBF.h"

#include <QFile>
#include <QProcess>
#include <functional>
#include <gtest/gtest.h>

namespace {
TListDBFField Fields()
{
    TListDBFField l;
    AddDBFField(l, "BIZ", TFieldType::String, false, 0, 20);
    AddDBFField(l, "NEV", TFieldType::String, false, 0, 30);
    AddDBFField(l, "STATE", TFieldType::Float, false, 0, 4);
    AddDBFField(l, "NAP", TFieldType::Date, false, 0, 0);
    return l;
}

struct TRow {
    QString Biz, Nev;
    int State;
    bool operator==(const TRow& o) const { return Biz == o.Biz && Nev == o.Nev && State == o.State; }
};

std::ostream& operator<<(std::ostream& os, const TRow& r)
{
    return os << r.Biz.toStdString() << "/" << r.Nev.toStdString() << "/" << r.State;
}

// The live rows as a fresh open reads them.
std::vector<TRow> Rows(const QString& file)
{
    TDbf t;
    std::vector<TRow> out;
    if (!t.Open(file, 1250)) return {{"<nem nyílt meg>", t.LastError(), -1}};
    for (t.First(); !t.Eof(); t.Next())
        out.push_back({t.FieldValue("BIZ").toString(), t.FieldValue("NEV").toString(), int(t.FieldValue("STATE").toLongLong())});
    return out;
}

void Append(TDbf& t, const QString& biz, const QString& nev)
{
    t.Append();
    t.SetFieldValue("BIZ", biz);
    t.SetFieldValue("NEV", nev);
    t.SetFieldValue("STATE", 0);
    t.Post();
}

void SetField(TDbf& t, const QString& biz, const char* field, const QVariant& value)
{
    ASSERT_TRUE(t.Locate("BIZ", biz));
    t.Edit();
    t.SetFieldValue(field, value);
    t.Post();
}

struct DbfSharing : ::testing::Test {
    TTempProgramDir dir;
    QString file;
    void SetUp() override
    {
        file = dir.File("megfej.dbf");
        ASSERT_TRUE(CreateDBFTable(file, Fields(), 1250));
        TDbf t;
        ASSERT_TRUE(t.Open(file, 1250));
        Append(t, "A-1", QStringLiteral("Árvíztűrő"));
        Append(t, "A-2", "Kis Bolt");
    }
};
}

// Each case: the tool's handle and ours are both open before either writes; the tool writes
// first, we write second, from the view we opened with.
TEST_F(DbfSharing, AWriteFromAnOlderOpenKeepsWhatTheOtherWroteMeanwhile)
{
    using TStep = std::function<void(TDbf&)>;
    struct {
        const char* name;
        TStep tool, ours;
        std::vector<TRow> expected;
        bool oursThrows;
    } cases[] = {
        {"the tool marks A-1 sent, we rename A-1's customer",
         [](TDbf& t) { SetField(t, "A-1", "STATE", 1); },
         [](TDbf& t) { SetField(t, "A-1", "NEV", "Új Név"); },
         {{"A-1", QStringLiteral("Új Név"), 1}, {"A-2", "Kis Bolt", 0}}, false},
        {"the tool marks A-2 sent, we append an order",
         [](TDbf& t) { SetField(t, "A-2", "STATE", 1); },
         [](TDbf& t) { Append(t, "A-3", "Harmadik"); },
         {{"A-1", QStringLiteral("Árvíztűrő"), 0}, {"A-2", "Kis Bolt", 1}, {"A-3", "Harmadik", 0}}, false},
        {"another writer appends, we append too: both rows stay",
         [](TDbf& t) { Append(t, "B-1", "A másiké"); },
         [](TDbf& t) { Append(t, "A-3", "Miénk"); },
         {{"A-1", QStringLiteral("Árvíztűrő"), 0}, {"A-2", "Kis Bolt", 0}, {"B-1", QStringLiteral("A másiké"), 0}, {"A-3", QStringLiteral("Miénk"), 0}},
         false},
        {"we delete A-1, the tool (opened earlier) marks it sent: the row stays deleted",
         [](TDbf& t) {
             ASSERT_TRUE(t.Locate("BIZ", "A-1"));
             t.Delete();
         },
         [](TDbf& t) { SetField(t, "A-1", "STATE", 1); },
         {{"A-2", "Kis Bolt", 0}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        TDbf tool, ours;
        ASSERT_TRUE(tool.Open(file, 1250));
        ASSERT_TRUE(ours.Open(file, 1250));
        c.tool(tool);
        if (c.oursThrows) {
            EXPECT_THROW(c.ours(ours), EDataSetError);
            ours.Cancel();
        } else {
            c.ours(ours);
        }
        tool.Close();
        ours.Close();
        EXPECT_EQ(Rows(file), c.expected);
    }
}

// The record lock is a byte-range lock that another program sees: a classic POSIX lock taken by
// another process on the record's lock byte fails while we edit the record and succeeds after
// Post; a reader that locks nothing reads the table meanwhile.
TEST_F(DbfSharing, TheRecordLockIsSeenByAnotherProcess)
{
#ifndef Q_OS_UNIX
    GTEST_SKIP() << "fcntl locks";
#else
    const auto tryLock = [&](qint64 offset) {
        QProcess p;
        p.start(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral("-c"),
                 QStringLiteral("import fcntl,sys\nf=open(sys.argv[1],'r+b')\n"
                                "try:\n fcntl.lockf(f, fcntl.LOCK_EX|fcntl.LOCK_NB, 1, int(sys.argv[2]))\n"
                                "except OSError:\n print('taken')\nelse:\n print('free')\n"
                                "import dbfread\nprint(len(list(dbfread.DBF(sys.argv[1], encoding='cp1250'))))\n"),
                 file, QString::number(offset)});
        if (!p.waitForFinished(30000)) {
            p.kill();
            p.waitForFinished(5000);
            return QStringLiteral("timeout");
        }
        return QString::fromUtf8(p.readAllStandardOutput()).simplified();
    };
    TDbf t;
    ASSERT_TRUE(t.Open(file, 1250));
    ASSERT_TRUE(t.Locate("BIZ", "A-2"));
    t.Edit();
    t.SetFieldValue("STATE", 1);
    EXPECT_EQ(tryLock(DbfLockBase + 2), QStringLiteral("taken 2"));
    EXPECT_EQ(tryLock(DbfLockBase + 1), QStringLiteral("free 2"));  // only A-2's record is locked
    t.Post();
    EXPECT_EQ(tryLock(DbfLockBase + 2), QStringLiteral("free 2"));
    t.Edit();
    t.Cancel();
    EXPECT_EQ(tryLock(DbfLockBase + 2), QStringLiteral("free 2"));
#endif
}
