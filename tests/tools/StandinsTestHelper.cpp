// The KeloBolt side of the stand-ins' tests, from the project's own code:
//   standins-test-helper make-megfej FILE BIZSORSZAM...   an order header table with these orders,
//                                                          unsent (STATE 0, no ELKULDVE)
//   standins-test-helper                                   as KeloBolt's upgrade: StartUpgrade with
//                                                          its own path, then it waits for the file
//                                                          "may-exit" in its folder (at most 60 s)
//   standins-test-helper /vavodedere                       started again: appends its arguments to
//                                                          "restarted.txt" in its folder
#include "ProgramDir.h"
#include "Upgrade.h"
#include "UtilDBF.h"
#include "UtilMegfej.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.value(0) == QLatin1String("make-megfej")) {
        const QString file = args.value(1);
        if (!CreateDBFTable(file, MegfejFields(), 1250)) return 2;
        TDbf dbf;
        if (!OpenDBF(dbf, file, 1250)) return 2;
        int serial = 0;
        for (const QString& biz : args.mid(2)) {
            dbf.Append();
            dbf.SetFieldValue(QStringLiteral("BIZSORSZAM"), biz);
            dbf.SetFieldValue(QStringLiteral("SORSZAM"), ++serial);
            dbf.SetFieldValue(QStringLiteral("UGYFELNEV"), QStringLiteral("Árvíztűrő Kft."));
            dbf.SetFieldValue(QStringLiteral("STATE"), 0);
            dbf.Post();
        }
        dbf.Close();
        return 0;
    }
    if (args.contains(QStringLiteral("/vavodedere"), Qt::CaseInsensitive)) {
        QFile f(ProgramDir() + QStringLiteral("restarted.txt"));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) return 2;
        f.write(args.join(QLatin1Char(' ')).toUtf8() + "\n");
        return 0;
    }
    if (!StartUpgrade(QCoreApplication::applicationFilePath())) return 2;
    QElapsedTimer t;
    t.start();
    while (!QFile::exists(ProgramDir() + QStringLiteral("may-exit"))) {
        if (t.elapsed() > 60000) {
            std::fprintf(stderr, "no may-exit within 60 s\n");
            return 3;
        }
        QThread::msleep(50);
    }
    return 0;
}
