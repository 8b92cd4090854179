// FTP folder listings in the Unix, DOS/IIS and MLSD forms, and file masks. What must hold:
// every entry has a usable name that is the decoding of its raw bytes, never "." or "..", a
// size that is not negative; entries and unreadable lines together are no more than the lines;
// a mask matches its own literal name and never hangs.
#include "FuzzCheck.h"

#include "UtilFtpList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QDateTime now(QDate(2026, 3, 15), QTime(12, 0));
    const qsizetype lines = bytes.count('\n') + bytes.count('\r') + 1;
    for (const bool mlsd : {false, true}) {
        const TFtpListing listing = ParseFtpListing(bytes, mlsd, now);
        FUZZ_CHECK(listing.UnreadableLines >= 0);
        FUZZ_CHECK(listing.Entries.size() + listing.UnreadableLines <= lines);
        for (const TFtpListEntry& e : listing.Entries) {
            FUZZ_CHECK(!e.Name.isEmpty() && e.Name != QLatin1String(".") && e.Name != QLatin1String(".."));
            FUZZ_CHECK(e.Name == DecodeFtpName(e.RawName));
            FUZZ_CHECK(e.Size >= 0);
        }
    }
    // The first line as a mask against the second as a name.
    const QList<QByteArray> parts = bytes.split('\n');
    const QString mask = DecodeFtpName(parts.value(0).left(64));
    const QString name = DecodeFtpName(parts.value(1).left(256));
    MatchesMask(name, mask);
    if (!mask.contains(QLatin1Char('*')) && !mask.contains(QLatin1Char('?')) && !mask.contains(QLatin1Char('['))) {
        // Letters are compared case-folded: a capital that folds to the same letter matches
        // (letter by letter: "ß" has no one-letter capital, and "ı" folds apart from "I").
        QString upper = mask;
        for (QChar& c : upper)
            if (c.toUpper().toCaseFolded() == c.toCaseFolded()) c = c.toUpper();
        FUZZ_CHECK(MatchesMask(mask, mask) && MatchesMask(upper, mask));
    }
    if (IsSafeFileName(name)) FUZZ_CHECK(!name.contains(QLatin1Char('/')) && name != QLatin1String(".."));
    return 0;
}
