// The *.inf file information beside a downloaded archive. What must hold: the date-time is a
// finite number (anything unreadable is 0) and formats without trouble; the name is the file's.
#include "FuzzCheck.h"

#include "FtpFileInfo.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = FuzzWriteFile(QStringLiteral("a.inf"), QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    const TFtpFileInfo info = ReadFtpFileInfo(path);
    FUZZ_CHECK(std::isfinite(info.DateTime));
    const QString shown = FormatInfoTimestamp(info.DateTime);
    FUZZ_CHECK(info.DateTime == 0 ? shown == QLatin1String(" - ") : !shown.isEmpty());
    FUZZ_CHECK(!info.FileName.contains(QLatin1Char('\n')) && !info.FileName.contains(QLatin1Char('\r')));
    return 0;
}
