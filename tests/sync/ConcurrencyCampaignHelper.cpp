// KeloBolt's side of the concurrency campaign, headless, from the program's own core functions:
//
//   concurrency-campaign-helper DIR ORDERS SEED
//
// In the program folder DIR it records ORDERS orders one after another (WriteOrders, as the
// product list's "Rögzít" does) and hands each to Ftp/Send (CopyOrderDocumentToSend, as "Küld"
// does); between them it modifies orders the order list would let it modify (still new in the
// in-memory header table) and sends them again, deletes orders (DeleteOrder), mostly among the
// latest orders, which the tool is likely handling at that moment, marks some for
// sending in memory, and runs the sync timer's status-file step (ProcessSynFiles) after every
// step, while the transfer tool, started by the test in a loop, marks orders sent in megfej.dbf
// and drops status files. Choices come from SEED.
//
//   concurrency-campaign-helper record DIR ORDERS SEED
//
// only records ORDERS orders and prints their numbers, one a line: two of them at once are two
// writers appending to megfej.dbf and advancing sorszam.dbf together.
//
// Then the campaign hands every live order to Ftp/Send once more, writes "final-send" in DIR and keeps
// applying status files until the test has written "tool-done" (the tool has sent everything)
// and no status file is left (at most 300 s). Its report, "campaign.txt" in DIR (UTF-8):
//   live NUMBER         an order that must be present, one line each
//   deleted NUMBER      an order deleted on the way
//   marked NUMBER       a live order marked for sending in memory
//   modified N          how many modifications were saved
//   memory FIELD=VALUE<TAB>...   one line per row of the in-memory header table at the end
// Exit code 0 when every step did what it should; otherwise 2 and the reason on stderr.
#include "MainIni.h"
#include "Paths.h"
#include "ProgramDir.h"
#include "UtilMegfej.h"
#include "UtilMegrend.h"
#include "UtilMegrendList.h"
#include "UtilSync.h"
#include "dMainData.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <QTextStream>
#include <QThread>
#include <cstdio>

namespace {
int Fail(const QString& why)
{
    std::fprintf(stderr, "%s\n", why.toUtf8().constData());
    return 2;
}

TListCegTermek OneGroup(int i, int variant)
{
    TRendeltTetel t;
    t.KOD = QStringLiteral("K%1").arg(i, 4, 10, QLatin1Char('0'));
    t.NEV = QStringLiteral("Árvíztűrő tükörfúrógép %1/%2").arg(i).arg(variant);
    t.RENDMENNY = 1 + variant;
    t.EAR = 100;
    t.BRUTTOEAR = 127;
    t.NETTO = 100 * t.RENDMENNY;
    t.BRUTTO = 127 * t.RENDMENNY;
    t.CEGKOD = QStringLiteral("C1");
    t.CEGNEV = QStringLiteral("Nagyker Kft.");
    TListCegTermek groups;
    GroupItemsByCompany(groups, {t});
    return groups;
}

TMegFej Header(int i, int variant)
{
    TMegFej h;
    h.UGYFELKOD = QStringLiteral("V%1").arg(i);
    h.UGYFELNEV = QStringLiteral("Vevő %1 (változat %2)").arg(i).arg(variant);
    h.KELT = QDateTime::currentDateTime();
    h.IDO = h.KELT.toString(QStringLiteral("HH:mm"));
    h.MEGJ1 = QStringLiteral("%1. változat").arg(variant);
    return h;
}

QString Text(const QVariant& v)
{
    if (!v.isValid() || v.isNull()) return QString();
    if (v.typeId() == QMetaType::QDate) return v.toDate().toString(Qt::ISODate);
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().date().toString(Qt::ISODate);
    if (v.typeId() == QMetaType::Bool) return v.toBool() ? QStringLiteral("T") : QStringLiteral("F");
    if (v.typeId() == QMetaType::Double) return QString::number(v.toDouble(), 'f', 2);
    return v.toString();
}
}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool recordOnly = args.value(0) == QLatin1String("record");
    if (recordOnly) args.removeFirst();
    if (args.size() != 3) return Fail(QStringLiteral("usage: concurrency-campaign-helper [record] DIR ORDERS SEED"));
    const QString dir = QDir(args[0]).absolutePath();
    const int orders = args[1].toInt();
    QRandomGenerator rng(args[2].toUInt());
    SetProgramDirOverride(dir);

    TMainIni ini;
    ReadMainIni(ini);
    ini.RendeloID = QStringLiteral("BOLT01");
    if (!WriteMainIni(ini)) return Fail(QStringLiteral("settings not written"));
    CreateStartupFolders();
    TMainData md;
    if (!md.CreateOrderTables()) return Fail(QStringLiteral("order tables not created"));
    md.LoadOrderHeaders();
    TRxMemoryData& mem = md.rxmdMegfej;
    const TOrderStore store{ini.RendeloID, &mem};

    if (recordOnly) {
        // A second writer beside the first (kelobolt-admin's order-import while the shop records):
        // orders only, their numbers on stdout.
        for (int i = 0; i < orders; ++i) {
            TListOrderWriteResult results;
            if (WriteOrders(TOrderSaveMode::New, QString(), Header(i, 0), OneGroup(i, 0), store, &results) != 1)
                return Fail(QStringLiteral("order %1 not recorded").arg(i));
            std::printf("%s\n", results.value(0).Sorszam.BIZSORSZAM.toUtf8().constData());
            std::fflush(stdout);
        }
        return 0;
    }

    QStringList live, deleted;
    QSet<QString> marked;
    int modified = 0;
    const auto tick = [&] { ProcessSynFiles(md); };
    const auto stateInMemory = [&](const QString& number) {
        return mem.Locate(QStringLiteral("BIZSORSZAM"), number) ? mem.FieldValue(QStringLiteral("STATE")).toInt() : -1;
    };
    try {
        for (int i = 0; i < orders; ++i) {
            TListOrderWriteResult results;
            if (WriteOrders(TOrderSaveMode::New, QString(), Header(i, 0), OneGroup(i, 0), store, &results) != 1)
                return Fail(QStringLiteral("order %1 not recorded").arg(i));
            const QString number = results.value(0).Sorszam.BIZSORSZAM;
            if (live.contains(number) || deleted.contains(number)) return Fail(QStringLiteral("number given twice: %1").arg(number));
            live << number;
            if (!CopyOrderDocumentToSend(number, false)) return Fail(QStringLiteral("not handed to Ftp/Send: %1").arg(number));
            tick();
            // Modify an order the order list would let us modify (still new in memory), and send it again.
            // Recent orders mostly: the tool is likely uploading and marking them right now.
            const auto recent = [&] { return live.at(live.size() - 1 - int(rng.bounded(qMin<qsizetype>(live.size(), 4)))); };
            if (i % 3 != 0) {
                const QString target = recent();
                if (stateInMemory(target) == 0) {
                    const int variant = 1 + int(rng.bounded(5));
                    TListOrderWriteResult r;
                    if (WriteOrders(TOrderSaveMode::Modify, target, Header(i, variant), OneGroup(i, variant), store, &r) != 1)
                        return Fail(QStringLiteral("modification of %1 not saved").arg(target));
                    ++modified;
                    if (!CopyOrderDocumentToSend(target, false)) return Fail(QStringLiteral("not handed to Ftp/Send: %1").arg(target));
                }
                tick();
            }
            if (i % 5 == 4 && live.size() > 3) {
                const QString target = recent();
                if (!DeleteOrder(target, &mem)) return Fail(QStringLiteral("order %1 not deleted").arg(target));
                live.removeAll(target);
                marked.remove(target);
                deleted << target;
                tick();
            }
            if (i % 7 == 6) {
                const QString target = live.at(int(rng.bounded(live.size())));
                if (!mem.Locate(QStringLiteral("BIZSORSZAM"), target)) return Fail(QStringLiteral("not in memory: %1").arg(target));
                mem.Edit();
                mem.SetFieldValue(QStringLiteral("JELOL"), true);
                mem.Post();
                marked.insert(target);
            }
            QThread::msleep(rng.bounded(15));
        }
        // Everything live goes once more, so every order must end sent.
        for (const QString& number : live)
            if (!CopyOrderDocumentToSend(number, false)) return Fail(QStringLiteral("not handed to Ftp/Send: %1").arg(number));
        QFile(dir + QStringLiteral("/final-send")).open(QIODevice::WriteOnly);
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            tick();
            const bool toolDone = QFile::exists(dir + QStringLiteral("/tool-done"));
            if (toolDone && QDir(GetSyncDir()).entryList({QStringLiteral("*.syn")}, QDir::Files).isEmpty()) break;
            if (waited.elapsed() > 300000) return Fail(QStringLiteral("the tool did not finish within 300 s"));
            QThread::msleep(50);
        }
    } catch (const std::exception& e) {
        return Fail(QStringLiteral("exception: %1").arg(QString::fromUtf8(e.what())));
    }

    QFile out(dir + QStringLiteral("/campaign.txt"));
    if (!out.open(QIODevice::WriteOnly)) return Fail(QStringLiteral("campaign.txt not written"));
    QTextStream s(&out);
    s.setEncoding(QStringConverter::Utf8);
    for (const QString& n : live) s << "live " << n << "\n";
    for (const QString& n : deleted) s << "deleted " << n << "\n";
    for (const QString& n : marked) s << "marked " << n << "\n";
    s << "modified " << modified << "\n";
    mem.SetFiltered(false);
    for (int r = 0; r < mem.RecordCount(); ++r) {
        QStringList cells;
        for (int f = 0; f < mem.FieldCount(); ++f) cells << mem.Fields()[f].Name + QLatin1Char('=') + Text(mem.ValueAt(r, f));
        s << "memory " << cells.join(QLatin1Char('\t')) << "\n";
    }
    return 0;
}
