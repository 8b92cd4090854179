#include "TextOrder.h"

#include <QCollator>
#include <QHash>
#include <QLocale>
#include <QString>
#include <algorithm>
#include <vector>

namespace {
const QCollator& Collator()
{
    static const QCollator collator = [] {
        QCollator c(QLocale(QLocale::Hungarian, QLocale::Hungary));
        c.setCaseSensitivity(Qt::CaseInsensitive);
        c.setNumericMode(false);
        c.setIgnorePunctuation(false);
        return c;
    }();
    return collator;
}
}  // namespace

int CompareTextHu(QStringView a, QStringView b)
{
    const int c = Collator().compare(a, b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

QVector<quint32> RankTextsHu(const QVector<QStringView>& texts)
{
    // Distinct values first: product tables repeat units, groups and makers many times.
    QHash<QStringView, quint32> seen;
    seen.reserve(texts.size());
    std::vector<quint32> distinctOf(size_t(texts.size()));
    std::vector<QStringView> distinct;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const auto it = seen.constFind(texts[i]);
        if (it != seen.constEnd()) {
            distinctOf[size_t(i)] = *it;
            continue;
        }
        const quint32 d = quint32(distinct.size());
        seen.insert(texts[i], d);
        distinct.push_back(texts[i]);
        distinctOf[size_t(i)] = d;
    }
    const QCollator& collator = Collator();
    std::vector<QCollatorSortKey> keys;
    keys.reserve(distinct.size());
    for (QStringView t : distinct) keys.push_back(collator.sortKey(QString::fromRawData(t.data(), t.size())));
    std::vector<quint32> byKey(distinct.size());
    for (quint32 d = 0; d < byKey.size(); ++d) byKey[d] = d;
    std::sort(byKey.begin(), byKey.end(), [&](quint32 x, quint32 y) { return keys[x].compare(keys[y]) < 0; });
    std::vector<quint32> rankOfDistinct(distinct.size());
    quint32 rank = 0;
    for (size_t i = 0; i < byKey.size(); ++i) {
        if (i > 0 && keys[byKey[i - 1]].compare(keys[byKey[i]]) != 0) ++rank;
        rankOfDistinct[byKey[i]] = rank;
    }
    QVector<quint32> ranks(texts.size());
    for (qsizetype i = 0; i < texts.size(); ++i) ranks[i] = rankOfDistinct[distinctOf[size_t(i)]];
    return ranks;
}
