// kelobolt-admin: the administrator's and support's command line.
#include "AdminCommand.h"

#include <QCoreApplication>
#include <QFileDevice>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {
// A function-local static is constructed on first use, so RegisterAdminCommand works even when
// called from other translation units' static initialisers, whatever their order.
std::vector<TAdminCommand>& Commands()
{
    static std::vector<TAdminCommand> all;
    return all;
}

void Usage(QTextStream& s)
{
    s << "Használat: kelobolt-admin PARANCS [ARGUMENTUMOK]\n\nParancsok:\n";
    // Sorts a copy by name with strcmp (byte order), leaving the registration order of Commands()
    // unchanged.
    auto all = Commands();
    std::sort(all.begin(), all.end(), [](const TAdminCommand& a, const TAdminCommand& b) { return std::strcmp(a.name, b.name) < 0; });
    for (const TAdminCommand& c : all) s << "  " << c.usage << "\n      " << QString::fromUtf8(c.summary) << "\n";
}
}

void RegisterAdminCommand(const TAdminCommand& command)
{
    Commands().push_back(command);
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout), err(stderr);
    out.setEncoding(QStringConverter::Utf8);
    err.setEncoding(QStringConverter::Utf8);
    QStringList args = app.arguments().mid(1);
    // With no arguments the usage goes to stderr with exit code 1; an explicit help request prints
    // to stdout with 0.
    if (args.isEmpty() || args.first() == "--help" || args.first() == "-h" || args.first() == "help") {
        Usage(args.isEmpty() ? err : out);
        return args.isEmpty() ? 1 : 0;
    }
    const QString name = args.takeFirst();
    // The first registered command whose name matches exactly (case-sensitive) runs; remaining
    // arguments are passed without the command name.
    for (const TAdminCommand& c : Commands()) {
        if (name == QLatin1String(c.name)) {
            int rc = c.run(args, out, err);
            out.flush();
            // A full disk or a closed output must not pass for a finished command.
            const auto* file = qobject_cast<QFileDevice*>(out.device());
            // A failed write forces exit code 1. The message is added only when the command itself
            // reported success.
            if (out.status() != QTextStream::Ok || (file && file->error() != QFileDevice::NoError)) {
                if (rc == 0) err << "Az eredmény nem írható ki: " << (file ? file->errorString() : QString()) << "\n";
                rc = 1;
            }
            err.flush();
            return rc;
        }
    }
    err << "Ismeretlen parancs: " << name << "\n";
    Usage(err);
    return 1;
}
