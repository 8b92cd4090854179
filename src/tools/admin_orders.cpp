// kelobolt-admin commands of order entry: an inventory file of a hand-held terminal recorded as
// a new order, through the same order-entry rules and save path as the product list window; the
// order headers listed with what their documents hold, through the order list's rules.
#include "AdminCommand.h"

#include "FileLookup.h"
#include "MainIni.h"
#include "Messages.h"
#include "OrderEntry.h"
#include "OrderHeaderRules.h"
#include "Paths.h"
#include "ProgramDir.h"
#include "UtilMegfej.h"
#include "UtilMegrend.h"
#include "UtilMegrendList.h"
#include "dMainData.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Printed after every argument error and when the positional count is wrong.
const char kUsage[] =
    "Használat: kelobolt-admin order-import DIR FILE.ltr [--customer VKOD] [--agent KOD] "
    "[--deadline yyyy.mm.dd] [--remark TEXT] [--check]\n";

// Messages of the order-entry rules, printed on standard error instead of dialogs.
class TConsoleMessages : public TMessageHandler {
public:
    // Installs itself as the global message handler when built and clears it when destroyed, so
    // rule messages reach standard error only while this object lives.
    explicit TConsoleMessages(QTextStream& err) : FErr(err) { SetMessageHandler(this); }
    ~TConsoleMessages() override { SetMessageHandler(nullptr); }
    void ShowMsg(const QString& title, const QString& text, int, int) override
    {
        // Each CR LF in the text becomes a newline plus two spaces, so the lines of a message stay
        // indented under its title.
        FErr << title << ": " << QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n  ")) << "\n";
    }
    bool ConfirmMsg(const QString& title, const QString& text, int w, int h) override
    {
        ShowMsg(title, text, w, h);
        // Every confirmation is printed and answered no, so a rule that asks the user follows its
        // refusing path without any input.
        return false;
    }
    // Wait messages and message pumping have nothing to do on a console.
    void ShowWaitMessage(const QString&, const QString&) override {}
    void HideWaitMessage() override {}
    void ProcessMessages() override {}

private:
    QTextStream& FErr;
};

// Restores the program folder of the executable when the command ends.
struct TProgramDirScope {
    // Sets the override for the command's lifetime. The destructor clears it with an empty string,
    // so every early return leaves the override cleared.
    explicit TProgramDirScope(const QString& dir) { SetProgramDirOverride(dir); }
    ~TProgramDirScope() { SetProgramDirOverride(QString()); }
};

int RunOrderImport(const QStringList& args, QTextStream& out, QTextStream& err)
{
    QStringList positional;
    QString customer, agent, deadlineText, remark;
    bool haveAgent = false, haveCustomer = false, check = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // An option that needs a value matches only when another argument follows. "--agent" as
        // the last argument therefore falls through to the unknown-option error.
        const bool hasValue = i + 1 < args.size();
        if (a == "--customer" && hasValue) {
            customer = args[++i];
            haveCustomer = true;
        } else if (a == "--agent" && hasValue) {
            agent = args[++i];
            haveAgent = true;
        } else if (a == "--deadline" && hasValue) {
            deadlineText = args[++i];
        } else if (a == "--remark" && hasValue) {
            remark = args[++i];
        } else if (a == "--check") {
            check = true;
        } else if (!a.startsWith("--")) {
            // Anything without "--" is positional; exactly two are required, the program folder
            // and then the inventory file.
            positional << a;
        } else {
            err << "Ismeretlen vagy hiányos kapcsoló: " << a << "\n" << kUsage;
            return 1;
        }
    }
    if (positional.size() != 2) {
        err << kUsage;
        return 1;
    }
    // Both paths are made absolute before the override is set, so relative arguments are taken
    // from the current directory.
    const QString dir = QDir(positional[0]).absolutePath();
    const QString file = QFileInfo(positional[1]).absoluteFilePath();
    if (!QFileInfo(dir).isDir()) {
        err << "A programmappa nem található: " << positional[0] << "\n";
        return 1;
    }
    QDateTime deadline;
    if (!deadlineText.isEmpty()) {
        // The deadline must be a four-digit year, two-digit month and two-digit day separated by
        // dots; it becomes midnight of that day.
        const QDate d = QDate::fromString(deadlineText, QStringLiteral("yyyy.MM.dd"));
        if (!d.isValid()) {
            err << "Hibás szállítási határidő: " << deadlineText << " (formája: éééé.hh.nn)\n";
            return 1;
        }
        deadline = QDateTime(d, QTime(0, 0));
    }
    // Every argument check runs before the program folder override is set, so a rejected call
    // touches nothing in the folder.
    if (!QFileInfo(file).isFile()) {
        err << "A leltárfájl nem található: " << positional[1] << "\n";
        return 1;
    }

    TProgramDirScope scope(dir);
    TConsoleMessages messages(err);
    TMainIni ini;
    ReadMainIni(ini);
    // RendeloID is required here because it also names the store the order is recorded into.
    if (ini.RendeloID.isEmpty()) {
        err << "Hiba: Nincs kitöltve a rendelésazonosító!\n";
        return 1;
    }
    if (!FileExistsCI(GetDataDir() + "termek.dbf")) {
        err << "Nincsenek termékek: hiányzik a termék törzs (Data/termek.dbf).\n";
        return 1;
    }
    // An option that the settings switch off only brings a warning; the import goes on.
    if (haveCustomer && !ini.UseUgyfelKod)
        err << "Figyelmeztetés: a beállítások szerint nincs ügyfélkód, a --customer értéke nem kerül a megrendelésbe.\n";
    if (haveAgent && !ini.UseUgynokKod)
        err << "Figyelmeztetés: a beállítások szerint nincs ügynökkód, az alapértelmezett ügynökkód kerül a megrendelésbe.\n";

    // The start-up steps the window relies on: folders, order tables, headers and master data.
    const QStringList folderProblems = CreateStartupFolders();
    // Any folder that cannot be created stops the command, and each problem is printed on its own
    // indented line.
    if (!folderProblems.isEmpty()) {
        err << "A program mappái nem hozhatók létre:\n  " << folderProblems.join("\n  ") << "\n";
        return 1;
    }
    TMainData md;
    if (!md.CreateOrderTables()) {
        err << "A megrendelés táblák (megfej.dbf, sorszam.dbf) nem hozhatók létre a Data mappában.\n";
        return 1;
    }
    // A save of an earlier run that was cut short: finished or named here, as at the window's start.
    const QString unfinished = UnfinishedOrdersText(CheckUnfinishedOrders());
    // An unfinished earlier save only brings a warning; it does not stop the import.
    if (!unfinished.isEmpty()) err << "Figyelmeztetés: " << QString(unfinished).replace(QStringLiteral("\r\n"), QStringLiteral("\n  ")) << "\n";
    try {
        md.LoadOrderHeaders();
        md.LoadMasterData();
    } catch (const EDataSetError& e) {
        err << "A törzsadatok nem olvashatók: " << e.Message() << "\n";
        return 1;
    }
    // Checked again after loading, because termek.dbf can exist and still give no rows.
    if (md.rxmdTermek.IsEmpty()) {
        err << "Nincsenek termékek: a termék törzs (Data/termek.dbf) üres vagy nem olvasható.\n";
        return 1;
    }

    TOrderHeaderInput input;
    input.UgyfelKod = customer;
    // Without --agent the settings' default agent code is used, whether or not agent codes are
    // switched on.
    input.UgynokKod = haveAgent ? agent : ini.DefUgynokKod;
    input.SzallHat = deadline;
    input.Megj1 = remark;
    // A rejected header ends the command with 1; no message is printed for it here.
    if (!CheckOrderHeaderInput(ini, input)) return 1;
    if (ini.UseUgyfelKod && !customer.isEmpty()) {
        TVevo v;
        // An unknown customer only brings a warning; the code still goes into the order, without
        // name or address.
        if (!FindCustomer(&md.dbfVevo, customer, v))
            err << "Figyelmeztetés: nincs ilyen aktív ügyfél: " << customer << " (a kód név és cím nélkül kerül a megrendelésbe)\n";
    }

    TOrderEntryParams params;
    params.OrderMode = true;
    params.SaveMode = TOrderSaveMode::New;
    params.Settings = ini;
    params.UseWorkingCopy = false;  // the shop's unfinished order in the window stays as it is
    TOrderEntry entry(&md.rxmdTermek, params);
    entry.StartItems();
    // Quantities are cleared first, so only the lines of the inventory file make up the order.
    entry.ClearProductQuantities();
    const TInventoryImportResult imported = entry.ImportInventoryFile(file, VonalkodList, check);
    if (!imported.FileRead) {
        err << imported.Error << "\n";
        return 1;
    }
    err << "Leltárfájl: " << imported.UsableLines << " használható sor, " << imported.Applied << " beírva, "
        << imported.UnknownBarcode << " ismeretlen vonalkód, " << imported.NotListed << " nem rendelhető termék, "
        << imported.Refused << " elutasítva\n";
    // A file that was read can still apply nothing, for example when every barcode is unknown. No
    // order is recorded then.
    if (!entry.HasItems()) {
        err << "A leltárfájlból egyetlen tétel sem került a megrendelésbe, nincs mit rögzíteni.\n";
        return 1;
    }
    // The header totals are taken from the entry after the import, so they match the items being
    // recorded.
    input.Netto = entry.NettoSum();
    input.Brutto = entry.BruttoSum();
    const TMegFej header = MakeOrderHeader(ini, input, &md.dbfVevo, QDateTime::currentDateTime());
    const TRecordOrderResult r = entry.RecordOrder(header, TOrderStore{ini.RendeloID, &md.rxmdMegfej});
    // Only orders marked Written are printed, one tab-separated line each: sequence number,
    // company code, item count, then net and gross with two decimals.
    for (const TOrderWriteResult& o : r.Orders) {
        if (o.Status != TOrderWriteStatus::Written) continue;
        out << o.Sorszam.BIZSORSZAM << "\t" << o.CEGKOD << "\t" << o.ItemCount << "\t" << QString::number(o.Netto, 'f', 2)
            << "\t" << QString::number(o.Brutto, 'f', 2) << "\n";
    }
    // Returns 0 only when every order was written and at least one exists. A partly written result
    // returns 1 even though its written lines were printed.
    return r.Written == r.Orders.size() && r.Written > 0 ? 0 : 1;
}

}  // namespace

KB_ADMIN_COMMAND("order-import", "order-import DIR FILE.ltr [--customer VKOD] [--agent KOD] [--deadline yyyy.mm.dd] [--remark TEXT] [--check]",
                 "Leltárfájl tételei új megrendelésként, adatforrásonként egy megrendelés (mint a Tétel beemel + Rögzít).",
                 RunOrderImport);

// ---------------------------------------------------------------- orders

namespace {

QJsonValue OrderJsonValue(const QVariant& v)
{
    // An invalid variant becomes JSON null.
    if (!v.isValid()) return QJsonValue();
    switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool();
    case QMetaType::LongLong:
    // Both integer types are passed on as double, the number type of QJsonValue.
    case QMetaType::Int: return double(v.toLongLong());
    case QMetaType::Double: return v.toDouble();
    case QMetaType::QDate: return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    // Dates and date-times are written as text, without any time zone.
    case QMetaType::QDateTime: return v.toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    default: {
        const QString s = v.toString();
        // Other types go through toString. An empty string becomes null, so a blank text column
        // appears as null in the output.
        return s.isEmpty() ? QJsonValue() : QJsonValue(s);
    }
    }
}

int RunOrders(const QStringList& args, QTextStream& out, QTextStream& err)
{
    const char usage[] = "Használat: kelobolt-admin orders MAPPA [--archive] [--state new|sent|all]\n";
    QString dir;
    bool archive = false;
    TOrderStateFilter state = TOrderStateFilter::All;
    // --state accepts new, sent or all, and the last one given wins. Without it, every header is
    // listed.
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--archive")) {
            archive = true;
        } else if (a == QLatin1String("--state") && i + 1 < args.size()) {
            const QString v = args[++i];
            if (v == QLatin1String("new")) state = TOrderStateFilter::New;
            else if (v == QLatin1String("sent")) state = TOrderStateFilter::Sent;
            else if (v == QLatin1String("all")) state = TOrderStateFilter::All;
            else {
                err << "Ismeretlen állapot: " << v << " (new, sent vagy all)\n" << usage;
                return 1;
            }
        } else if (dir.isEmpty() && !a.startsWith(QLatin1String("--"))) {
            dir = a;
        } else {
            err << "Ismeretlen vagy hiányos kapcsoló: " << a << "\n" << usage;
            return 1;
        }
    }
    if (dir.isEmpty()) {
        err << usage;
        return 1;
    }
    if (!QFileInfo(QDir(dir).filePath(QStringLiteral("Data"))).isDir()) {
        err << "Nem programmappa (nincs benne Data mappa): " << dir << "\n";
        return 1;
    }
    TProgramDirScope scope(dir);
    // --archive switches both the table checked here and the dataset read below to the archive.
    const QString table = FindFileCI(archive ? ArhivMegfejFileName() : MegfejFileName());
    if (!QFileInfo(table).isFile()) {
        err << "Nincs megrendelés tábla: " << table << "\n";
        return 1;
    }
    TMainData data;
    data.LoadOrderHeaders();
    TRxMemoryData& headers = archive ? data.rxmdMegfej_Arhiv : data.rxmdMegfej;
    // If the dataset is still inactive after loading, the table counts as unreadable.
    if (!headers.Active()) {
        err << "A megrendelés tábla nem olvasható: " << table << "\n";
        return 1;
    }
    const TFieldDefs& fields = headers.Fields();
    for (headers.First(); !headers.Eof(); headers.Next()) {
        if (!OrderStateMatches(headers, state)) continue;
        QJsonObject row;
        // Every column of the header row becomes a key named after its field, with the value
        // converted by OrderJsonValue.
        for (int f = 0; f < fields.size(); ++f) row[fields[f].Name] = OrderJsonValue(headers.Value(f));
        const TOrderDocumentSummary doc =
            ReadOrderDocumentSummary(headers.FieldValue(QStringLiteral("BIZSORSZAM")).toString().trimmed(), archive);
        row["document"] = doc.Read;
        row["items"] = doc.ItemCount;
        row["items_netto"] = doc.Netto;
        row["items_brutto"] = doc.Brutto;
        // Each matching header is printed as one compact JSON object on its own line.
        out << QString::fromUtf8(QJsonDocument(row).toJson(QJsonDocument::Compact)) << "\n";
    }
    return 0;
}
}  // namespace

KB_ADMIN_COMMAND("orders", "orders DIR [--archive] [--state new|sent|all]",
                 "A DIR programmappa megrendelései (--archive: az archívak) soronként egy JSON objektumként: a "
                 "megfej.dbf oszlopai, és a bizonylatból olvasott tételszám és összegek.",
                 RunOrders);
