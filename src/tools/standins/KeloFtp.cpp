// The transfer tool stand-in: see UtilKeloFtp.h.
#include "UtilKeloFtp.h"

#include <QCoreApplication>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    return RunKeloFtp(app.arguments().mid(1));
}
