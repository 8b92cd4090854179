// The updater stand-in: see UtilVavOdedere.h.
#include "UtilVavOdedere.h"

#include <QCoreApplication>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    return RunVavOdedere(app.arguments().mid(1));
}
