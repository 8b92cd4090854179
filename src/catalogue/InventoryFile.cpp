#include "InventoryFile.h"

#include "CodePage.h"
#include "Utils.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

QString DecodeInventoryText(const QByteArray& bytes)
{
    QByteArray body = bytes;
    const bool bom = body.startsWith("\xEF\xBB\xBF");
    if (bom) body.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(body);
    if (!utf8.hasError()) return text;
    // Not UTF-8: the terminals' ANSI code page. A file with a byte-order mark but broken UTF-8
    // after it is read the same way, without the mark.
    return DecodeCodePage(body, 1250);
}

QStringList SplitInventoryLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n') continue;
        lines.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
        start = i + 1;
    }
    if (start < n) lines.append(text.mid(start));
    return lines;
}

QStringList SplitLineListFields(const QString& line)
{
    QStringList fields = line.split(u';');
    if (!fields.isEmpty() && fields.last().isEmpty()) fields.removeLast();
    return fields;
}

QVector<TInventoryLine> ParseInventoryText(const QString& text)
{
    QVector<TInventoryLine> out;
    const QStringList lines = SplitInventoryLines(text);
    for (int i = 0; i < lines.size(); ++i) {
        const QStringList f = SplitLineListFields(lines[i]);
        if (f.size() != 5) continue;
        TInventoryLine l;
        l.LineNo = i + 1;
        l.Barcode = f[1];
        // A decimal whole number; anything else (a decimal point, letters) counts as 0. Blanks
        // around the number, as some terminals pad their columns, do not make it invalid.
        const qint64 q = StrToInt64Safe(f[4].trimmed());
        if (q < 0) {
            l.Negative = true;
        } else if (q > MaxOrderQuantity) {
            l.TooLarge = true;
        } else {
            l.Quantity = q;
        }
        out.append(l);
    }
    return out;
}

bool ReadInventoryFile(const QString& fileName, QVector<TInventoryLine>& lines, QString* error)
{
    lines.clear();
    if (!QFileInfo(fileName).isFile()) {
        if (error) *error = QStringLiteral("A leltárfájl nem található: ") + fileName;
        return false;
    }
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("A leltárfájl nem olvasható: ") + fileName;
        return false;
    }
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        if (error) *error = QStringLiteral("A leltárfájl nem olvasható: ") + fileName;
        return false;
    }
    lines = ParseInventoryText(DecodeInventoryText(bytes));
    return true;
}
