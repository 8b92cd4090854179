#pragma once
// The order of texts in the program's lists: the Hungarian alphabet (ICU collation for hu_HU),
// letter case ignored, accents and the double letters ("cs", "gy", "sz", ...) where a Hungarian
// reader looks for them: "Étcsokoládé" among the E's, "Őszibarack" after the O's and Ö's, both
// before "Zsír". Texts that differ only in letter case are equal.
#include <QStringView>
#include <QVector>

class QString;

// <0, 0, >0 as a comes before, with or after b.
int CompareTextHu(QStringView a, QStringView b);

// The rank of each text in the order above: equal texts get equal ranks, ranks start at 0 and
// have no gaps. The sort key of each distinct text is computed once, so a column of 100,000
// rows with many repeated values costs one key per value.
QVector<quint32> RankTextsHu(const QVector<QStringView>& texts);

// Builds the tables behind RankTextsHu (the collation elements of the Latin letters, asked from
// ICU once per process, about ten milliseconds) on a pool thread, so that a list window's first
// sort does not wait for them. A sort that comes sooner waits until they are built; calling it
// again does nothing.
void PrepareTextOrderHu();
