// The order list's rules without the window: the state filter and document numbers that must
// never name a file outside their folder.
#include "Paths.h"
#include "TestSupport.h"
#include "UtilMegfej.h"
#include "UtilMegrend.h"
#include "UtilMegrendList.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

// The state box index maps to a filter, and each case checks whether a one-row table's current
// record passes it.
TEST(OrderListRules, StateFilterKeepsTheRowsOfTheChosenState)
{
    struct {
        int boxIndex;
        QVariant state;
        bool kept;
    } cases[] = {
        {-1, 1, true},  {2, 0, true},         {2, QVariant(), true},  // nothing chosen, "Összes"
        {0, 0, true},   {0, QVariant(), true}, {0, 1, false},          // "Új": an empty STATE is new
        {1, 1, true},   {1, 0, false},         {1, QVariant(), false},  // "Elküldött"
    };
    for (const auto& c : cases) {
        TRxMemoryData t;
        // A single float STATE field is all OrderStateMatches reads. A fresh one-row table per
        // case makes the posted row the current record.
        TFieldDefs defs(1);
        defs[0].Name = "STATE";
        defs[0].Type = TFieldType::Float;
        t.CreateTable(defs);
        t.Open();
        t.Append();
        t.SetFieldValue("STATE", c.state);
        t.Post();
        // The state is printed with the index so a failing case names itself.
        EXPECT_EQ(OrderStateMatches(t, OrderStateFilterFromIndex(c.boxIndex)), c.kept)
            << c.boxIndex << " " << c.state.toString().toStdString();
    }
}

TEST(OrderListRules, NumbersThatLeaveTheirFolderNameNoFile)
{
    // TTempProgramDir gives each test its own program folder, which the path helpers below resolve
    // against.
    TTempProgramDir dir;
    CreateStartupFolders();
    ASSERT_TRUE(CreateOrderHeaderTables());
    // These two files lie where the numbers would point if they were joined to the document folder
    // unchecked.
    dir.Write("Data/secret.mgr", "not an order");
    dir.Write("Data/Tetel/Arhiv/x.mgr", "archived");
    // Each number tries to escape the document folder: a parent step, a subfolder, the folder's
    // own parent, and a parent step written with a backslash.
    for (const QString& number : {QString("../secret"), QString("Arhiv/x"), QString(".."), QString("..\\secret")}) {
        EXPECT_TRUE(OrderListDocumentPath(number, false).isEmpty()) << number.toStdString();
        EXPECT_FALSE(CopyOrderDocumentToSend(number, false)) << number.toStdString();
        TRxMemoryData items;
        EXPECT_FALSE(LoadOrderItems(number, false, items));
    }
    // Nothing was copied into the send folder, and both decoy files are unchanged.
    EXPECT_TRUE(QDir(GetSendDir()).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(dir.Read("Data/secret.mgr"), QByteArray("not an order"));
    EXPECT_EQ(dir.Read("Data/Tetel/Arhiv/x.mgr"), QByteArray("archived"));
}

TEST(OrderListRules, ACopyInFtpSendIsReplacedWhole)
{
    TTempProgramDir dir;
    CreateStartupFolders();
    dir.Write("Data/Tetel/BOLT01-24-00001.mgr", "new text");
    // The waiting copy differs in letter case from the document name and is longer than the new
    // text.
    dir.Write("Ftp/Send/bolt01-24-00001.MGR", "an older, longer copy of the document");
    EXPECT_TRUE(CopyOrderDocumentToSend("BOLT01-24-00001", false));
    // The existing name, with its case, is kept and no second file appears. The contents are
    // replaced whole, leaving no tail of the longer copy.
    EXPECT_EQ(QDir(GetSendDir()).entryList(QDir::Files), QStringList{"bolt01-24-00001.MGR"});
    EXPECT_EQ(dir.Read("Ftp/Send/bolt01-24-00001.MGR"), QByteArray("new text"));
    // A number with no document file returns false.
    EXPECT_FALSE(CopyOrderDocumentToSend("BOLT01-24-00002", false));  // no document
}
