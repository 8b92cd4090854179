#include "SaveFile.h"

#include <QSaveFile>

bool CommitSaveFile(QSaveFile& file)
{
    if (!file.isOpen()) return false;
    if (!file.flush() || file.error() != QFileDevice::NoError) {
        file.cancelWriting();
        file.commit();  // closes and removes the temporary file; the target is left alone
        return false;
    }
    return file.commit();
}
