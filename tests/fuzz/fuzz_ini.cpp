// Settings files from disk (any bytes, byte-order marks, line ends). What must hold: every
// section and key the reader lists is found again by name; the profile written out and read
// again holds the same lines (in code page 1250) and writes the same bytes, unless those bytes
// form valid UTF-8 (then they read as UTF-8); a value written under a listed key reads back (a
// line break written as one blank).
#include "FuzzCheck.h"

#include "CodePage.h"
#include "IniFile.h"

#include <QBuffer>

namespace {

QByteArray Bytes(const TIniFile& ini)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    FUZZ_CHECK(ini.Write(buffer));
    return buffer.data();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    TIniFile ini(FuzzWriteFile(QStringLiteral("f.ini"), bytes));
    for (const QString& section : ini.Sections()) {
        FUZZ_CHECK(ini.SectionExists(section));
        for (const QString& key : ini.Keys(section)) FUZZ_CHECK(ini.ValueExists(section, key));
    }
    for (const TIniEntry& e : ini.Entries()) FUZZ_CHECK(ini.SectionExists(e.section));

    const QByteArray written = Bytes(ini);
    TIniFile again(FuzzWriteFile(QStringLiteral("again.ini"), written));
    if (!IsUtf8WithHighBytes(written)) {
        // Saved in code page 1250: what that code page cannot hold (read from a UTF-8 or UTF-16
        // file) becomes "?", everything else stays.
        QStringList held;
        for (const QString& line : ini.Lines()) held << DecodeCodePage(EncodeCodePage(line, 1250), 1250);
        FUZZ_CHECK(again.Lines() == held);
        FUZZ_CHECK(Bytes(again) == written);
    } else {
        // Code page 1250 bytes that happen to form valid UTF-8 (text like "\u0102\u00a9") read as
        // the UTF-8 file they are, like a hand edit saved in UTF-8.
        TIniFile utf8(FuzzWriteFile(QStringLiteral("utf8.ini"), "\xEF\xBB\xBF" + written));
        FUZZ_CHECK(again.Lines() == utf8.Lines());
    }

    const QStringList sections = ini.Sections();
    if (!sections.isEmpty()) {
        const QString section = sections.last();
        const QStringList keys = ini.Keys(section);
        if (!keys.isEmpty()) {
            const QString value = QStringLiteral("új\r\nérték");
            ini.WriteString(section, keys.first(), value);
            FUZZ_CHECK(ini.ReadString(section, keys.first()) == QStringLiteral("új érték"));
        }
    }
    return 0;
}
