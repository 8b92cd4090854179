// Inventory files (.ltr) of hand-held terminals. What must hold: every usable line names a
// real line of the file in order, its barcode is that line's second field, its quantity lies
// between 0 and the largest an item holds, and a refused quantity is 0.
#include "FuzzCheck.h"

#include "InventoryFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = DecodeInventoryText(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    const QStringList lines = SplitInventoryLines(text);
    const QVector<TInventoryLine> parsed = ParseInventoryText(text);
    int last = 0;
    for (const TInventoryLine& l : parsed) {
        FUZZ_CHECK(l.LineNo > last && l.LineNo <= lines.size());
        last = l.LineNo;
        const QStringList fields = SplitLineListFields(lines[l.LineNo - 1]);
        FUZZ_CHECK(fields.size() == 5);
        FUZZ_CHECK(l.Barcode == fields[1]);
        FUZZ_CHECK(l.Quantity >= 0 && l.Quantity <= MaxOrderQuantity);
        if (l.Negative || l.TooLarge) FUZZ_CHECK(l.Quantity == 0);
    }
    for (const QString& line : lines) FUZZ_CHECK(!line.contains(QLatin1Char('\n')) && !line.contains(QLatin1Char('\r')));
    return 0;
}
