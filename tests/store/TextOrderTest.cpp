// The ranks the list sorts use (RankTextsHu) against the collator's own comparison
// (CompareTextHu): the same order, the same equal texts, for tricky Hungarian texts and for
// every short text over an alphabet of the letters that form double letters, accents, case,
// digits, blanks and characters outside Latin.
#include "TextOrder.h"

#include <QString>
#include <QStringList>
#include <algorithm>
#include <gtest/gtest.h>
#include <numeric>

namespace {

// Sorted by rank, each text must compare after (or, with an equal rank, equal to) the one
// before it; as the collator's order is transitive, that is the collator's order entire.
::testing::AssertionResult RanksFollowCollator(const QStringList& texts)
{
    QVector<QStringView> views;
    for (const QString& t : texts) views << t;
    const QVector<quint32> ranks = RankTextsHu(views);
    if (ranks.size() != texts.size()) return ::testing::AssertionFailure() << "wrong number of ranks";
    QVector<int> order(texts.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return ranks[a] < ranks[b]; });
    for (qsizetype i = 1; i < order.size(); ++i) {
        const int a = order[i - 1], b = order[i];
        const int c = CompareTextHu(texts[a], texts[b]);
        const bool sameRank = ranks[a] == ranks[b];
        if (sameRank ? c != 0 : c >= 0)
            return ::testing::AssertionFailure()
                   << "\"" << texts[a].toStdString() << "\" (rank " << ranks[a] << ") and \"" << texts[b].toStdString()
                   << "\" (rank " << ranks[b] << "): the collator says " << c;
    }
    // Ranks have no gaps.
    QVector<quint32> distinct = ranks;
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    if (!distinct.isEmpty() && distinct.last() + 1 != quint32(distinct.size()))
        return ::testing::AssertionFailure() << "ranks with gaps";
    return ::testing::AssertionSuccess();
}

TEST(TextOrder, TrickyHungarianTextsRankAsTheCollatorOrdersThem)
{
    const QStringList texts = {
        // double and triple letters, also doubled ("ccs" = "cs" + "cs"), in every case
        "cukor", "csoki", "Csoki", "CSOKI", "cSoki", "ccs", "cscs", "Ccs", "CCS", "kacsa", "kaccsa", "kacssa",
        "dz", "dzs", "ddz", "ddzs", "dzsungel", "Dzsungel", "edz", "eddz", "madzag", "bridzs",
        "gyár", "ggy", "Ggy", "gyógy", "nagy", "naggyal", "ly", "lly", "hely", "hellyel", "lyuk",
        "ny", "nny", "hány", "hánnyal", "sz", "ssz", "Ssz", "szesz", "asszony", "ty", "tty", "hattyú",
        "zs", "zzs", "rozs", "rozzsal", "Zsír", "zsír", "zsíros", "Zsiráf",
        // accents: a/á, e/é, o/ó/ö/ő, u/ú/ü/ű, upper and lower
        "a", "á", "A", "Á", "alma", "álma", "Alma", "ALMA", "e", "é", "Étcsokoládé", "etcsokolade", "o", "ó", "ö", "ő", "Ö", "Ő",
        "Őszibarack", "öszibarack", "Oszi", "u", "ú", "ü", "ű", "Ü", "Ű", "ülés", "űr", "Úr", "ur", "üzlet", "uzsonna",
        // digits, blanks, punctuation, empties
        "", " ", "  ", "0", "00", "1", "10", "2", "1,5 l", "1.5 l", "15 l", "Tej 1 l", "Tej 1,5 l", "Tej 10 l", "Tej  1 l",
        "Tej", "Tej ", "tej-föl", "tejföl", "tej föl", "Tejföl 10 db", "-", "_", "(a)", "a/b", "#1", "%", "*",
        // other Latin letters, symbols beyond Latin-1, other scripts, combining accents, ignorables
        "ß", "ss", "æ", "ae", "ø", "o", "ł", "l", "č", "c", "š", "ş", "ž", "ý", "y", "ÿ", "l·l", "ll",
        "\u017Fz", "\u20AC 5", "Ωmega", "омега", "Омега", "日本", "a\u0301", "\u00E1", "o\u030B", "\u0151",
        "c\u030Cs", "cs\u030C", "\u0001", "\u00AD", "a\u00ADb", "ab", "\u200B", "\uFEFFx", "x",
    };
    EXPECT_TRUE(RanksFollowCollator(texts));
}

// Every text of up to three characters over the alphabet: double letters formed and broken at
// each position, accents and case around them, and units the key table does not hold.
TEST(TextOrder, EveryShortTextRanksAsTheCollatorOrdersIt)
{
    const QString alphabet = QString::fromUtf8("cCsSzZdDgGyYlLnNtToöőÖŐaá 1-") + QChar(0x0301) + QChar(0x0436) + QChar(0x0160);
    QStringList texts = {QString()};
    for (QChar a : alphabet) {
        texts << QString(a);
        for (QChar b : alphabet) {
            texts << QString(a) + b;
            for (QChar c : alphabet) texts << QString(a) + b + c;
        }
    }
    EXPECT_TRUE(RanksFollowCollator(texts));
}

// Longer texts built from syllables that make double letters meet: "dzs" next to "zs",
// "ggy" next to "gy", a combining accent or a Cyrillic letter here and there.
TEST(TextOrder, LongerTextsRankAsTheCollatorOrdersThem)
{
    const QStringList parts = {"c", "cs", "ccs", "d", "dz", "dzs", "ddzs", "g", "gy", "ggy", "l", "ly", "n", "ny", "s", "sz",
                               "ssz", "t", "ty", "z", "zs", "zzs", "a", "á", "e", "é", "o", "ö", "ő", "u", "ü", "ű", "Cs",
                               "SZ", "Ő", " ", "1", "0,5", "-", "\u0301", "ж"};
    QStringList texts;
    quint32 x = 2024;
    for (int i = 0; i < 6000; ++i) {
        QString t;
        x = x * 1103515245u + 12345u;
        const int n = 1 + int((x >> 16) % 8);
        for (int k = 0; k < n; ++k) {
            x = x * 1103515245u + 12345u;
            t += parts[int((x >> 16) % quint32(parts.size()))];
        }
        texts << t;
    }
    EXPECT_TRUE(RanksFollowCollator(texts));
}

TEST(TextOrder, RepeatedTextsShareTheirRank)
{
    const QStringList texts = {"Tej", "kenyér", "Tej", "TEJ", "", "kenyér", "", "Kenyér"};
    QVector<QStringView> views;
    for (const QString& t : texts) views << t;
    const QVector<quint32> ranks = RankTextsHu(views);
    EXPECT_EQ(ranks, QVector<quint32>({2, 1, 2, 2, 0, 1, 0, 1}));
}

}  // namespace
