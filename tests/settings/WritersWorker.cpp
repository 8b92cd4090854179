// A program that saves the grid layouts (Data/grids.ini) and the settings file over and over,
// for the test that kills it at random moments.
//   writers_worker DIR   - writes layout set A and settings A, keeps copies of both versions'
//                          files in DIR/ref (grids-A.ini, grids-B.ini, settings-A.ini,
//                          settings-B.ini), prints "READY", then saves B, A, B, ... until killed
#include "MainIni.h"
#include "Paths.h"
#include "ProgramDir.h"
#include "UtilDisplayFields.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdio>

namespace {
TListGridFormatItem Layouts(int version)
{
    TListGridFormatItem store;
    for (int g = 0; g < 40; ++g) {
        TGridFormatItem item;
        item.FormName = QStringLiteral("frmLista%1").arg(g);
        item.GridName = QStringLiteral("grdMaster");
        item.GridHeight = 100 + g + version;
        for (int c = 0; c < 20; ++c)
            item.Columns.append({QStringLiteral("MEZO%1").arg(c), QStringLiteral("Őszibarack árvíztűrő %1/%2").arg(c).arg(version),
                                 c % 3 ? QString() : QStringLiteral("#,##0.00"), (c + version) % 4 != 0, 40 + c * version, c % 3});
        store.append(item);
    }
    return store;
}

TMainIni Settings(int version)
{
    TMainIni ini;
    ini.RendeloID = version ? QStringLiteral("BOLT02") : QStringLiteral("BOLT01");
    ini.DefBoltKod = QStringLiteral("B%1").arg(version);
    ini.ArhivNap = 60 + version;
    ini.Server = version ? QStringLiteral("ftp.pelda.hu") : QStringLiteral("127.0.0.1");
    ini.User = QStringLiteral("felhasználó%1").arg(version);
    ini.IniFilePath = QStringLiteral("/bolt/%1/").arg(version);
    ini.PicWidth = 200 + version;
    return ini;
}

bool Copy(const QString& from, const QString& to)
{
    QFile::remove(to);
    return QFile::copy(from, to);
}
}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) return 2;
    const QString dir = QString::fromLocal8Bit(argv[1]);
    SetProgramDirOverride(dir);
    QDir().mkpath(GetDataDir());
    QDir().mkpath(dir + "/ref");
    const TListGridFormatItem layouts[2] = {Layouts(0), Layouts(1)};
    const TMainIni settings[2] = {Settings(0), Settings(1)};
    for (int v : {1, 0}) {  // A last: the files start as A
        const QString name = v ? "B" : "A";
        if (!SaveGridFormats(layouts[v], GridFormatsFileName()) || !WriteMainIni(settings[v])) return 3;
        if (!Copy(GridFormatsFileName(), dir + "/ref/grids-" + name + ".ini") ||
            !Copy(GetMainIniFileName(), dir + "/ref/settings-" + name + ".ini"))
            return 3;
    }
    std::printf("READY %s\n", qPrintable(QDir(dir).relativeFilePath(GetMainIniFileName())));
    std::fflush(stdout);
    for (unsigned i = 1;; ++i) {
        if (!SaveGridFormats(layouts[i % 2], GridFormatsFileName()) || !WriteMainIni(settings[i % 2])) return 4;
    }
}
