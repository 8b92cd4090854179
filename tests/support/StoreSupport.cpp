/*
 * Creates a DBF table from the column descriptions, reopens it with the same code page and appends
 * each row field by field. It returns false on the first failure and puts a message in error when
 * one is given.
 */
#include "StoreSupport.h"

bool MakeDbfTable(const QString& file, const QVector<TTestColumn>& cols, const QVector<QVariantList>& rows, int codePage,
                  QString* error)
{
    TListDBFField fields;
    for (const TTestColumn& c : cols) AddDBFField(fields, c.name, c.type, false, c.dec, c.size);
    if (!CreateDBFTable(file, fields, codePage)) {
        if (error) *error = QStringLiteral("cannot create ") + file;
        return false;
    }
    TDbf t;
    if (!t.Open(file, codePage)) {
        if (error) *error = t.LastError();
        return false;
    }
    // A value rejected by SetValue or Post throws EDataSetError, and the rows posted before it are
    // not removed.
    try {
        for (const QVariantList& r : rows) {
            t.Append();
            for (int i = 0; i < r.size(); ++i) t.SetValue(i, r[i]);
            t.Post();
        }
    } catch (const EDataSetError& e) {
        if (error) *error = e.Message();
        return false;
    }
    return true;
}
