// Start-up benchmark. Builds a program folder with
//   - the make-sample master data (100,000 products by default, their barcodes, customers),
//   - order headers: three quarters in megfej.dbf (recent ones, sent and not sent, plus a few old
//     sent ones that the archive pass moves at every start), a quarter in arhivmegfej.dbf, each
//     with its order document,
//   - a grid layout file and web links,
// copies the real KeloBolt into it and starts it (offscreen, private HOME and runtime folder)
// until its main window is shown, several times. KeloBolt reports its own steps
// (KELOBOLT_STARTUP_TIMES, see StartupTimes.h); each step is printed with its median and slowest
// time beside `cat` of the files the step reads, timed in the same run.
// Run: build/bin/bench_startup [--products N] [--orders N] [--runs N] [--dir DIR] [--program KELOBOLT]
//   --dir DIR builds the folder there and leaves it (for profiling: DIR/prog/KeloBolt);
//   --program starts a copy of another KeloBolt build (to compare two builds on the same data).
#include "BenchSupport.h"
#include "Paths.h"
#include "ProgramDir.h"
#include "UtilDBF.h"
#include "UtilDisplayFields.h"
#include "UtilMegfej.h"
#include "UtilMegrend.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QProcessEnvironment>
#include <cstdio>

namespace {
struct TOptions {
    qint64 Products = 100000;
    int Orders = 10000;
    int Runs = 5;
    QString Dir;
    QString Program;  // another KeloBolt build to start; empty: the one beside this benchmark
};

bool ParseOptions(const QStringList& args, TOptions& o)
{
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        const bool hasValue = i + 1 < args.size();
        bool ok = hasValue;
        if (a == "--products" && hasValue) o.Products = args[++i].toLongLong(&ok);
        else if (a == "--orders" && hasValue) o.Orders = args[++i].toInt(&ok);
        else if (a == "--runs" && hasValue) o.Runs = args[++i].toInt(&ok);
        else if (a == "--dir" && hasValue) o.Dir = args[++i];
        else if (a == "--program" && hasValue) o.Program = args[++i];
        else ok = false;
        if (!ok || o.Products < 1 || o.Orders < 4 || o.Runs < 1) {
            std::fprintf(stderr, "usage: bench_startup [--products N] [--orders N (>= 4)] [--runs N] [--dir DIR] [--program KELOBOLT]\n");
            return false;
        }
    }
    return true;
}

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size()) return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

QByteArray Document(const QString& number)
{
    QByteArray d = "[REC.FEJ]\r\nBIZSORSZAM=" + number.toLatin1() + "\r\n";
    for (int k = 0; k < 12; ++k) d += "[REC.TETEL]\r\nKOD(6)=T" + QByteArray::number(100000 + k) + "\r\nRENDMENNY=12\r\n";
    return d + "[<MEGRENDELES_VEGE>]";
}

// What the order tables hold, and the documents the archive pass moves at every start.
struct TOrderSample {
    int Current = 0, Archived = 0;
    QStringList Moving;  // numbers of the old sent orders in megfej.dbf
};

QVector<QVariant> HeaderRow(const QString& number, int year, int serial, const QDate& kelt, int state, int customer)
{
    QVector<QVariant> row(MegfejFields().size());
    row[0] = number;
    row[1] = year;
    row[2] = serial;
    row[3] = QStringLiteral("V%1").arg(customer, 5, 10, QChar('0'));
    row[4] = QStringLiteral("Minta Kft. %1").arg(customer);
    row[5] = QStringLiteral("1%1").arg(customer % 1000, 3, 10, QChar('0'));
    row[6] = QStringLiteral("Budapest");
    row[7] = QStringLiteral("Fő utca %1.").arg(customer % 200 + 1);
    row[12] = kelt;            // KELT
    row[13] = QStringLiteral("10:30");
    row[14] = kelt.addDays(3);  // SZALLHAT
    row[15] = 1000.0 + serial % 977;
    row[16] = (1000.0 + serial % 977) * 1.27;
    row[17] = state;  // STATE: 1 sent
    row[18] = QStringLiteral("C%1").arg(serial % 3 + 1);
    row[19] = QStringLiteral("Forrás cég %1").arg(serial % 3 + 1);
    if (state == 1) row[20] = kelt.addDays(1);  // ELKULDVE
    return row;
}

// A quarter of the orders in the archive (old, sent); the rest in megfej.dbf, recent except one
// in a hundred: old and sent, so each start moves those to the archive.
bool WriteOrders(int orders, TOrderSample& sample)
{
    const QDate today = QDate::currentDate();
    sample.Archived = orders / 4;
    sample.Current = orders - sample.Archived;
    TDbfWriter megfej, arhiv;
    if (!megfej.Begin(MegfejFileName(), MegfejFields(), 1250) || !arhiv.Begin(ArhivMegfejFileName(), MegfejFields(), 1250))
        return false;
    for (int i = 1; i <= sample.Archived; ++i) {
        const QString number = MakeBizSorszam(QStringLiteral("BOLT01"), 2023, i);
        arhiv.Append(HeaderRow(number, 2023, i, today.addDays(-400 + i % 200), 1, i % 500));
        if (!WriteFile(ArchivedOrderDocumentPath(number), Document(number))) return false;
    }
    for (int i = 1; i <= sample.Current; ++i) {
        const QString number = MakeBizSorszam(QStringLiteral("BOLT01"), 2024, i);
        const bool moving = i % 100 == 0;
        const int state = moving || i % 3 != 0 ? 1 : 0;
        const QDate kelt = moving ? today.addDays(-200) : today.addDays(-(i % 50));
        megfej.Append(HeaderRow(number, 2024, i, kelt, state, i % 500));
        if (moving) sample.Moving << number;
        if (!WriteFile(OrderDocumentPath(number), Document(number))) return false;
    }
    return megfej.Commit() && arhiv.Commit();
}

bool WriteLayouts()
{
    // The product list, the order list and the order's item list, each with a saved layout.
    const char* termek[] = {"KOD", "NEV", "RENDMENNY", "SUMMENNY", "MINRMENNY", "DBNEAR", "DBBEAR", "KARNEAR", "KARBEAR",
                            "AFA_KULCS", "ADATUMTOL", "ADATUMIG", "KARSZORZO", "UGYNEV", "AKCIOS", "TIPUSNEV", "CEGNEV"};
    const char* megfej[] = {"BIZSORSZAM", "KELT", "SZALLHAT", "UGYFELNEV", "VAROS", "NETTO", "BRUTTO", "STATE", "SRCNEV"};
    TListGridFormatItem store;
    auto add = [&](const char* form, const char* grid, const auto& fields) {
        TGridFormatItem g;
        g.FormName = QString::fromLatin1(form);
        g.GridName = QString::fromLatin1(grid);
        for (const char* f : fields) {
            TDisplayField c;
            c.FieldName = QString::fromLatin1(f);
            c.Display = c.FieldName.toLower();
            c.Width = 80;
            g.Columns << c;
        }
        store << g;
    };
    add("FormCikkLista", "grdMaster", termek);
    add("FormCikkLista", "grdDetail", termek);
    add("FormMegrendList", "grdMaster", megfej);
    add("FormMegrendList", "grdDetail", termek);
    return SaveGridFormats(store, GridFormatsFileName());
}

// Puts back what the archive pass of a start changed, so every run starts from the same folder.
bool RestoreOrders(const TOrderSample& sample, const QString& saved)
{
    for (const QString& name : {QStringLiteral("megfej.dbf"), QStringLiteral("arhivmegfej.dbf")}) {
        QFile::remove(GetDataDir() + name);
        if (!QFile::copy(saved + name, GetDataDir() + name)) return false;
    }
    for (const QString& number : sample.Moving) {
        if (QFileInfo::exists(OrderDocumentPath(number))) continue;
        if (!QFile::rename(ArchivedOrderDocumentPath(number), OrderDocumentPath(number))) return false;
    }
    return true;
}

// Wall milliseconds of `cat FILES > /dev/null`.
double CatMs(const QStringList& files)
{
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start(QStringLiteral("cat"), files);
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        std::fprintf(stderr, "cat failed: %s\n", qPrintable(files.join(' ')));
        return -1;
    }
    return t.nsecsElapsed() / 1e6;
}

struct TRun {
    struct TReported {
        QString Name;
        double Wall = 0, Cpu = 0;
    };
    QVector<TReported> Steps;  // in the order the program reported them
    double SinceEntry = 0;   // the program's own clock at "main window shown"
    double Wall = 0;         // process start to the "main window shown" line
    double Cpu = 0;          // the program's CPU time at that line
    double ReadyWall = 0, ReadyCpu = 0;  // the same at "data ready" (every start-up step done)
    QMap<QString, double> Cat;
};

bool StartOnce(const QString& exe, const QProcessEnvironment& env, TRun& run)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(QFileInfo(exe).absolutePath());
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setReadChannel(QProcess::StandardError);
    QElapsedTimer wall;
    wall.start();
    p.start(exe, {});
    if (!p.waitForStarted(30000)) {
        std::fprintf(stderr, "KeloBolt did not start: %s\n", qPrintable(p.errorString()));
        return false;
    }
    QByteArray pending;
    bool shown = false, ready = false;
    while (!ready && wall.elapsed() < 120000) {
        if (!p.waitForReadyRead(1000) && p.state() != QProcess::Running) break;
        pending += p.readAllStandardError();
        int nl;
        while ((nl = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(nl);
            pending.remove(0, nl + 1);
            const QList<QByteArray> f = line.split('\t');
            if (f.size() != 6 || f[0] != "kb-startup") continue;
            const QString name = QString::fromUtf8(f[1]);
            run.Steps << TRun::TReported{name, f[2].toDouble(), f[3].toDouble()};
            if (name == QLatin1String("main window shown")) {
                run.Wall = wall.nsecsElapsed() / 1e6;
                run.Cpu = f[5].toDouble();
                run.SinceEntry = f[4].toDouble();
                shown = true;
            } else if (name == QLatin1String("data ready")) {
                run.ReadyWall = wall.nsecsElapsed() / 1e6;
                run.ReadyCpu = f[5].toDouble();
                ready = true;
            }
        }
    }
    p.terminate();
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished(10000);
    }
    if (!ready)
        std::fprintf(stderr, "KeloBolt did not report its %s within 120 s (exit code %d)\n",
                     shown ? "data ready" : "main window", p.exitCode());
    return ready;
}

double MedianOf(QVector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? -1 : v[v.size() / 2];
}

double MaxOf(const QVector<double>& v) { return v.isEmpty() ? -1 : *std::max_element(v.begin(), v.end()); }
}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TOptions opt;
    if (!ParseOptions(app.arguments(), opt)) return 2;
    QTemporaryDir tmp;
    const QString root = opt.Dir.isEmpty() ? tmp.path() : QDir(opt.Dir).absolutePath();
    if (!opt.Dir.isEmpty() && !QDir().mkpath(root)) return 1;
    const QString prog = root + "/prog";
    QDir().mkpath(prog);
    const QString admin = QCoreApplication::applicationDirPath() + "/kelobolt-admin";
    if (QProcess::execute(admin, {"make-sample", prog, "--products", QString::number(opt.Products), "--seed", "1"}) != 0) {
        std::fprintf(stderr, "make-sample failed\n");
        return 1;
    }
    SetProgramDirOverride(prog);
    CreateStartupFolders();
    TOrderSample sample;
    if (!WriteOrders(opt.Orders, sample) || !WriteLayouts()) return 1;
    if (!WriteFile(prog + "/weblink.txt", "Árlista;https://example.com/arlista.pdf\r\nAkciók;https://example.com/akcio\r\n") ||
        !WriteFile(prog + "/KeloFtp.ini", "[FTP]\r\nServer=127.0.0.1\r\n"))
        return 1;
    const QString saved = root + "/saved/";
    QDir().mkpath(saved);
    for (const QString& name : {QStringLiteral("megfej.dbf"), QStringLiteral("arhivmegfej.dbf")})
        if (!QFile::copy(GetDataDir() + name, saved + name)) return 1;
    const QString exe = prog + "/KeloBolt";
    QFile::remove(exe);
    const QString program = opt.Program.isEmpty() ? QCoreApplication::applicationDirPath() + "/KeloBolt" : opt.Program;
    if (!QFile::copy(program, exe)) {
        std::fprintf(stderr, "cannot copy KeloBolt into %s\n", qPrintable(prog));
        return 1;
    }
    for (const QString& d : {QStringLiteral("/home"), QStringLiteral("/runtime")}) QDir().mkpath(root + d);
    QFile::setPermissions(root + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("HOME", root + "/home");
    env.insert("XDG_RUNTIME_DIR", root + "/runtime");
    env.insert("KELOBOLT_STARTUP_TIMES", "1");

    // The files each step reads, for the cat baseline.
    const QString data = GetDataDir();
    QStringList moved;
    for (const QString& n : sample.Moving) moved << OrderDocumentPath(n);
    const QStringList orderTables = {data + "megfej.dbf", data + "arhivmegfej.dbf"};
    const QHash<QString, QStringList> files = {
        {"order tables", orderTables + QStringList{data + "sorszam.dbf"}},
        {"order headers", orderTables},
        {"customers", {data + "vevo.dbf"}},
        {"products", {data + "termek.dbf", data + "vonalkod.dbf"}},
        {"  product table", {data + "termek.dbf"}},
        {"  barcodes", {data + "vonalkod.dbf"}},
        {"archive", orderTables + moved},
        {"grid layouts", {GridFormatsFileName()}},
        {"web links", {prog + "/weblink.txt"}},
        {"settings", {prog + "/KeloBoltiRendelo.ini"}},
    };
    QStringList all = orderTables + QStringList{data + "sorszam.dbf", data + "vevo.dbf", data + "termek.dbf",
                                                data + "vonalkod.dbf", GridFormatsFileName(), prog + "/weblink.txt"};
    all.removeIf([](const QString& f) { return !QFileInfo::exists(f); });

    QVector<TRun> runs;
    for (int r = 0; r < opt.Runs; ++r) {
        if (!RestoreOrders(sample, saved)) {
            std::fprintf(stderr, "cannot restore the order tables\n");
            return 1;
        }
        TRun run;
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            QStringList existing = it.value();
            existing.removeIf([](const QString& f) { return !QFileInfo::exists(f); });
            if (!existing.isEmpty()) run.Cat[it.key()] = CatMs(existing);
        }
        run.Cat["all"] = CatMs(all);
        if (!StartOnce(exe, env, run)) return 1;
        runs << run;
    }

    // Steps by name and occurrence (the archive pass reloads the order headers, so a name may repeat).
    QStringList order;
    QHash<QString, QVector<double>> times, cpus;
    for (const TRun& run : runs) {
        QHash<QString, int> seen;
        for (const TRun::TReported& step : run.Steps) {
            const int n = seen[step.Name]++;
            const QString key = n == 0 ? step.Name : QStringLiteral("%1 (%2.)").arg(step.Name).arg(n + 1);
            if (!order.contains(key)) order << key;
            times[key] << step.Wall;
            cpus[key] << step.Cpu;
        }
    }
    qint64 bytes = 0;
    for (const QString& f : all) bytes += QFileInfo(f).size();
    std::printf("KeloBolt start-up, offscreen: %lld products, %d order headers (%d in megfej.dbf, of which %lld are old "
                "and sent and move to the archive at each start; %d in arhivmegfej.dbf), %d runs\n",
                opt.Products, opt.Orders, sample.Current, qint64(sample.Moving.size()), sample.Archived, opt.Runs);
    std::printf("%-42s %9s %9s %9s %9s %8s\n", "step (as KeloBolt reports it)", "wall ms", "slowest", "CPU ms",
                "cat ms", "wall/cat");
    std::printf("%-42s %9s %9s %9s %9s\n", "", "(median)", "", "(median)", "(median)");
    auto line = [&](const QString& name, const QVector<double>& v, const QVector<double>& cpu, const QString& catKey) {
        QVector<double> cats;
        for (const TRun& run : runs)
            if (run.Cat.contains(catKey)) cats << run.Cat[catKey];
        const double m = MedianOf(v), c = MedianOf(cats);
        std::printf("%-42s %9.1f %9.1f %9s", qPrintable(name), m, MaxOf(v),
                    cpu.isEmpty() ? "" : qPrintable(QString::number(MedianOf(cpu), 'f', 1)));
        if (cats.isEmpty()) std::printf("\n");
        else std::printf(" %9.1f %8.1f\n", c, c > 0 ? m / c : 0.0);
    };
    for (const QString& key : order) line(key, times[key], cpus[key], key);
    QVector<double> entry, wall, cpu, before, readyWall, readyCpu;
    for (const TRun& run : runs) {
        entry << run.SinceEntry;
        wall << run.Wall;
        cpu << run.Cpu;
        before << run.Wall - run.SinceEntry;
        readyWall << run.ReadyWall;
        readyCpu << run.ReadyCpu;
    }
    std::printf("\n");
    line(QStringLiteral("main window shown, since main()"), entry, {}, QString());
    line(QStringLiteral("before main() (process start, libraries)"), before, cpus.value("process start to main()"), QString());
    line(QStringLiteral("main window shown, since process start"), wall, cpu, QStringLiteral("all"));
    line(QStringLiteral("data ready (all steps), since process start"), readyWall, readyCpu, QStringLiteral("all"));
    std::printf("cat of every file read at start (%lld bytes) is the last rows' baseline; CPU ms: the process's CPU time, the steadier figure on a busy machine; goal: main window shown "
                "within 1000 ms of process start\n",
                bytes);
    if (!opt.Dir.isEmpty()) std::printf("program folder kept: %s\n", qPrintable(prog));
    SetProgramDirOverride(QString());
    return 0;
}
