#pragma once
// Reads an order document with the independent python reader (tests/orders/mgr_read.py) under
// Debian's python3; the JSON it prints, or an error text naming what the reader refused.
#include "TestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

inline QJsonObject ReadMgrWithPython(const QString& path, QString* error)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {SourceFile(QStringLiteral("tests/orders/mgr_read.py")), path});
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished(5000);
        *error = QStringLiteral("the python reader did not finish within 30 s");
        return {};
    }
    if (p.exitCode() != 0) {
        *error = QString::fromUtf8(p.readAllStandardError());
        return {};
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}
