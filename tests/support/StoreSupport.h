#pragma once
// Test helper for code over DBF tables: a whole table written in one call.
#include "UtilDBF.h"

#include <QString>
#include <QVariantList>
#include <QVector>

struct TTestColumn {
    const char* name;
    TFieldType type;
    int size;
    int dec;
};

// Creates the table with these columns (replacing a file of that name) and appends the rows,
// values in column order. False, with what failed in *error when given, on any failure.
bool MakeDbfTable(const QString& file, const QVector<TTestColumn>& cols, const QVector<QVariantList>& rows, int codePage,
                  QString* error = nullptr);
