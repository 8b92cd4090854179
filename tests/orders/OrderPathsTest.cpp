/*
 * Checks that one order number maps to a .mgr document of the same name in Data/Tetel,
 * Data/Tetel/Arhiv and Ftp/Send, all under the temporary program folder.
 */
#include "TestSupport.h"
#include "UtilMegrend.h"

#include <gtest/gtest.h>

TEST(OrderPaths, DocumentsLiveInTheirThreeFolders)
{
    TTempProgramDir dir;
    const QString number = QStringLiteral("BOLT01-24-00007");
    EXPECT_EQ(OrderDocumentPath(number), dir.File(QStringLiteral("Data/Tetel/BOLT01-24-00007.mgr")));
    EXPECT_EQ(ArchivedOrderDocumentPath(number), dir.File(QStringLiteral("Data/Tetel/Arhiv/BOLT01-24-00007.mgr")));
    EXPECT_EQ(OutgoingOrderDocumentPath(number), dir.File(QStringLiteral("Ftp/Send/BOLT01-24-00007.mgr")));
}
