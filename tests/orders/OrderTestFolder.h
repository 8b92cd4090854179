#pragma once
// A temporary program folder ready to record orders: its folders, megfej.dbf, arhivmegfej.dbf
// and sorszam.dbf, the in-memory header table loaded from them, and the store for WriteOrders
// (orderer identifier BOLT01).
#include "TestSupport.h"
#include "UtilDBF.h"
#include "UtilDataSet.h"
#include "UtilMegrend.h"
#include "Paths.h"
#include "dMainData.h"

#include <QMap>

struct TOrderFolder {
    TTempProgramDir dir;
    TMainData md;
    TOrderStore store;
    TOrderFolder()
    {
        CreateStartupFolders();
        CreateOrderHeaderTables();
        CreateSerialNumberTable();
        md.LoadOrderHeaders();
        store.RendeloID = "BOLT01";
        store.Megfej = &md.rxmdMegfej;
    }
    // Live rows of megfej.dbf in file order: BIZSORSZAM and the row's values by field name.
    QVector<QPair<QString, QVariantMap>> MegfejRows() const
    {
        QVector<QPair<QString, QVariantMap>> rows;
        TDbf t;
        if (!OpenDBF(t, MegfejFileName(), 1250)) return rows;
        for (t.First(); !t.Eof(); t.Next()) {
            QVariantMap m;
            for (int f = 0; f < t.FieldCount(); ++f) m[t.Fields()[f].Name] = t.Value(f);
            rows.append({GetFieldString(&t, "BIZSORSZAM"), m});
        }
        return rows;
    }
    QVariantMap MegfejRow(const QString& number) const
    {
        for (const auto& r : MegfejRows())
            if (r.first == number) return r.second;
        return {};
    }
    QStringList MegfejColumn(const QString& field) const
    {
        QStringList l;
        for (const auto& r : MegfejRows()) l << r.second.value(field).toString();
        return l;
    }
    // Puts a foreign file where the document of the order after the next new one (in 2026)
    // will go; answers its path.
    QString BlockSecondDocument() const
    {
        const qint32 next = NextSerialNumber("BOLT012026", false);
        const QString path = OrderDocumentPath(MakeBizSorszam("BOLT01", 2026, next + 1));
        dir.Write(path.mid(dir.Path().size()), "foreign document");
        return path;
    }
};
