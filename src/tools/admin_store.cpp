// kelobolt-admin commands of the data store: looking into DBF and FDB files, and writing sample
// master data into a program folder.
#include "AdminCommand.h"
#include "DbfJson.h"
#include "FileLookup.h"

#include "UtilDBF.h"
#include "UtilFileDB.h"
#include "ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <charconv>
#include <cmath>
#include <random>

namespace {

bool OpenForDump(const QString& file, int codePage, TDbf& dbf, QTextStream& err)
{
    // Checking for a regular file first gives a "not found" message apart from the table's own
    // open error in dbf.LastError().
    if (!QFileInfo(file).isFile()) {
        err << "A fájl nem található: " << file << "\n";
        return false;
    }
    if (!dbf.Open(file, codePage)) {
        err << "A tábla nem olvasható: " << dbf.LastError() << "\n";
        return false;
    }
    return true;
}

int RunDbfInfo(const QStringList& args, QTextStream& out, QTextStream& err)
{
    if (args.size() != 1) {
        err << "Használat: kelobolt-admin dbf-info FÁJL\n";
        return 1;
    }
    TDbf dbf;
    // The code page argument here is 0, the same value dbf-dump passes when no --codepage is
    // given.
    if (!OpenForDump(args[0], 0, dbf, err)) return 1;
    // The header is written as one JSON object: version, file code page, physical record count and
    // a fields array.
    out << "{\"version\":" << dbf.Version() << ",\"codepage\":" << dbf.FileCodePage()
        << ",\"records\":" << dbf.PhysicalRecordCount() << ",\"fields\":[";
    bool first = true;
    for (const TDbfFieldInfo& f : dbf.DbfFields()) {
        // The one-character field type is widened to a QString with QChar::fromLatin1 so
        // JsonString can quote it.
        out << (first ? "" : ",") << "{\"name\":" << JsonString(f.Name) << ",\"type\":" << JsonString(QString(QChar::fromLatin1(f.Type)))
            << ",\"length\":" << f.Length << ",\"decimals\":" << f.Decimals << "}";
        first = false;
    }
    out << "]}\n";
    return 0;
}

int RunDbfDump(const QStringList& args, QTextStream& out, QTextStream& err)
{
    QString file;
    int codePage = 0;
    for (int i = 0; i < args.size(); ++i) {
        // "--codepage" is taken as an option only when a value follows. As the last token, it
        // falls through to the usage error below.
        if (args[i] == "--codepage" && i + 1 < args.size()) {
            bool ok = false;
            codePage = args[++i].toInt(&ok);
            // Non-numeric or negative code pages are rejected; 0 is accepted.
            if (!ok || codePage < 0) {
                err << "Érvénytelen kódlap: " << args[i] << "\n";
                return 1;
            }
        } else if (file.isEmpty() && !args[i].startsWith("--")) {
            file = args[i];
        } else {
            err << "Használat: kelobolt-admin dbf-dump FÁJL [--codepage N]\n";
            return 1;
        }
    }
    if (file.isEmpty()) {
        err << "Használat: kelobolt-admin dbf-dump FÁJL [--codepage N]\n";
        return 1;
    }
    TDbf dbf;
    if (!OpenForDump(file, codePage, dbf, err)) return 1;
    // Straight from the record bytes into large UTF-8 chunks: the stream's own encoding of a
    // QString per value was most of the time of a big table.
    out.flush();
    const TDbfJsonLines lines(dbf);
    QString why;
    // A stream without a device, such as one over a QString, gets the same lines built into one
    // UTF-8 buffer. That buffer is decoded and written through the stream.
    if (QIODevice* device = out.device()) {
        if (!lines.WriteAll(*device, &why)) {
            err << "Az eredmény nem írható ki: " << why << "\n";
            return 1;
        }
    } else {
        QByteArray text;
        // r counts up to RecordCount(), and StoredRowAt(r) maps it to the stored row whose bytes
        // RecordData returns.
        for (int r = 0; r < dbf.RecordCount(); ++r) lines.AppendRecord(dbf.RecordData(dbf.StoredRowAt(r)), text);
        out << QString::fromUtf8(text);
    }
    return 0;
}

int RunFdbDump(const QStringList& args, QTextStream& out, QTextStream& err)
{
    if (args.size() != 1) {
        err << "Használat: kelobolt-admin fdb-dump FÁJL\n";
        return 1;
    }
    TFDBFile fdb;
    try {
        // A false answer means the file could not be loaded. A bad date inside the file comes
        // instead as EFDBConvertError, reported separately.
        if (!fdb.LoadFromFile(args[0])) {
            err << "A fájl nem található vagy nem olvasható: " << args[0] << "\n";
            return 1;
        }
    } catch (const EFDBConvertError& e) {
        err << "Hibás dátum a fájlban: " << QString::fromStdString(e.what()) << "\n";
        return 1;
    }
    out << "{\"id\":" << JsonString(fdb.DB.Id) << ",\"hashcode\":" << JsonString(fdb.DB.HashCode) << ",\"tables\":[";
    for (int i = 0; i < fdb.DB.Tables.size(); ++i) out << (i ? "," : "") << JsonString(fdb.DB.Tables[i].Name);
    out << "],\"fields\":[";
    for (int i = 0; i < fdb.DB.Fields.size(); ++i) {
        const TFDBFieldItem& f = fdb.DB.Fields[i];
        // Each field is listed with the name of the table it belongs to (looked up by TableIndex)
        // and its data type's name.
        out << (i ? "," : "") << "{\"table\":" << JsonString(fdb.TableNameOf(f.TableIndex)) << ",\"name\":" << JsonString(f.Name)
            << ",\"type\":" << JsonString(FDBDataTypeName(f.DataType)) << "}";
    }
    out << "],\"records\":[";
    for (int r = 0; r < fdb.RecordCount(); ++r) {
        out << (r ? "," : "") << "{\"table\":" << JsonString(fdb.RecordTableName(r)) << ",\"values\":{";
        // GetRecordFields gives each value of record r with its name and data type; the values are
        // written as one JSON object keyed by name.
        const TListResultField values = fdb.GetRecordFields(r);
        for (int v = 0; v < values.size(); ++v) {
            const QVariant& val = values[v].Value;
            QString text = JsonValue(val);
            // String fields are always quoted through JsonString of the text, whatever JsonValue
            // would give. Invalid values keep JsonValue's form.
            if (val.isValid() && values[v].DataType == TFDBDataType::String) text = JsonString(val.toString());
            out << (v ? "," : "") << JsonString(values[v].Name) << ":" << text;
        }
        out << "}}";
    }
    out << "]}\n";
    return 0;
}

// ---------------------------------------------------------------- sample data

class TSampleRandom {
public:
    // The same seed gives the same sequence of draws, and so the same sample data, on every run.
    explicit TSampleRandom(quint64 seed) : FGen(seed) {}
    // The raw 64-bit engine output is reduced with %, without any std distribution, so results do
    // not depend on the standard library. n <= 0 answers 0.
    int Below(int n) { return n <= 0 ? 0 : int(FGen() % quint64(n)); }  // same on every platform
    template <typename T>
    const T& Pick(const QVector<T>& v) { return v[Below(int(v.size()))]; }
    // Chance(30) is true when a draw in 0..99 is below 30, so about 30 percent of the time.
    bool Chance(int percent) { return Below(100) < percent; }

private:
    std::mt19937_64 FGen;
};

const QVector<QString> kFood = {
    QStringLiteral("Őszibarack befőtt"), QStringLiteral("Ürmös bor"), QStringLiteral("Tűzálló tál"), QStringLiteral("Füstölt kolbász"),
    QStringLiteral("Gyümölcslé őszi"), QStringLiteral("Kávé őrölt"), QStringLiteral("Tejföl"), QStringLiteral("Csípős paprikakrém"),
    QStringLiteral("Ásványvíz szénsavas"), QStringLiteral("Étcsokoládé"), QStringLiteral("Almás rétes"), QStringLiteral("Őrölt bors"),
    QStringLiteral("Túró rudi"), QStringLiteral("Mosószer ÜLTRA"), QStringLiteral("Öblítő friss"), QStringLiteral("Hűtőtáska"),
    QStringLiteral("Szőlőzsír"), QStringLiteral("Fűszerkeverék"), QStringLiteral("Paradicsomlé"), QStringLiteral("Zöldborsó"), QStringLiteral("ŰRHAJÓS keksz"), QStringLiteral("Nyúlós cukor"),
};
const QVector<QString> kSize = {"100 g", "250 g", "500 g", "1 kg", "0,5 l", "1 l", "1,5 l", "2 l", "6 db", "10 db"};
const QVector<QString> kMaker = {
    QStringLiteral("Ős-Termék Kft."), QStringLiteral("Ügyes Kéz Bt."), QStringLiteral("Zöldmező Zrt."), QStringLiteral("Alföldi Ízek Kft."),
    QStringLiteral("Balatoni Pincészet"), QStringLiteral("Érdi Gyümölcs Kft."), QStringLiteral("Hűs Forrás Kft."), QStringLiteral("Mátra Tej Zrt."),
    QStringLiteral("Tiszta Ház Kft."), QStringLiteral("Őrség Ízei Bt."), QStringLiteral("Újpesti Pékség"), QStringLiteral("Dél-Alföld Kft."),
};
const QVector<QString> kTown = {QStringLiteral("Budapest"), QStringLiteral("Győr"), QStringLiteral("Pécs"), QStringLiteral("Szőny"),
                               QStringLiteral("Kőszeg"), QStringLiteral("Hódmezővásárhely"), QStringLiteral("Űrhegy"), QStringLiteral("Őriszentpéter"), QStringLiteral("Üllő")};
const QVector<QString> kStreet = {QStringLiteral("Fő utca"), QStringLiteral("Kossuth Lajos utca"), QStringLiteral("Petőfi tér"),
                                 QStringLiteral("Szőlő utca"), QStringLiteral("Űrhajós utca"), QStringLiteral("Rákóczi út")};
const QVector<QString> kPerson = {QStringLiteral("Kovács"), QStringLiteral("Szőke"), QStringLiteral("Tűri"), QStringLiteral("Őry"),
                                 QStringLiteral("Ürge"), QStringLiteral("Nagy"), QStringLiteral("Fehér"), QStringLiteral("Kőműves")};
const QVector<QString> kShopKind = {QStringLiteral("ABC"), QStringLiteral("Élelmiszer Bt."), QStringLiteral("Vegyesbolt"),
                                   QStringLiteral("Kisáruház Kft."), QStringLiteral("Csemege")};
const QVector<QString> kPromo = {QStringLiteral("Havi akció"), QStringLiteral("Őszi kiárusítás"), QStringLiteral("Újdonság"),
                                QStringLiteral("Szuper ár")};
const QVector<QPair<QString, QString>> kSources = {
    {"C01", QStringLiteral("Központi raktár")}, {"C02", QStringLiteral("Győri telephely")}, {"C03", QStringLiteral("Hűtött áru raktár")},
    {"C04", QStringLiteral("Őszi Kft. (szállító)")}};
// Dictionaries of the type filters: FEJ, names of its items.
const QVector<QPair<int, QVector<QString>>> kTypeDicts = {
    {4, {QStringLiteral("Élelmiszer"), QStringLiteral("Ital"), QStringLiteral("Vegyiáru"), QStringLiteral("Háztartási cikk")}},
    {5, {QStringLiteral("Hűtött"), QStringLiteral("Fagyasztott"), QStringLiteral("Száraz")}},
    {6, {QStringLiteral("Hazai"), QStringLiteral("Import")}},
    {13, {QStringLiteral("Kis kiszerelés"), QStringLiteral("Családi"), QStringLiteral("Gyűjtő")}},
    {14, {QStringLiteral("Bio"), QStringLiteral("Hagyományos")}},
    {15, {QStringLiteral("Szezonális"), QStringLiteral("Állandó"), QStringLiteral("Kifutó")}},
};

TListDBFField Fields(const QVector<std::tuple<const char*, TFieldType, int, int>>& cols)
{
    TListDBFField l;
    // The tuple lists size before decimals, but AddDBFField takes decimals before size, hence the
    // swapped order in this call.
    for (const auto& [name, type, size, dec] : cols) AddDBFField(l, name, type, false, dec, size);
    return l;
}

QString Ean13(TSampleRandom& rnd)
{
    // A 12-digit body is built from the prefix and 9 random digits, then a check digit is added.
    QString d = "599";
    for (int i = 0; i < 9; ++i) d += QChar('0' + rnd.Below(10));
    int sum = 0;
    // Digits at even positions weigh 1 and those at odd positions weigh 3. Example: "599000000000"
    // sums to 5 + 27 + 9 = 41, so the check digit is (10 - 1) % 10 = 9.
    for (int i = 0; i < 12; ++i) sum += (d[i].unicode() - '0') * (i % 2 ? 3 : 1);
    // The outer % 10 turns a sum that ends in 0 into check digit 0 rather than 10.
    return d + QChar('0' + (10 - sum % 10) % 10);
}

bool WriteTable(const QString& file, const TListDBFField& fields, int cp, const QVector<QVector<QVariant>>& rows, QTextStream& err)
{
    TDbfWriter w;
    // Begin fails only on the field list, and no rows are written then. The table is written by
    // Commit.
    if (!w.Begin(file, fields, cp)) {
        err << "Hibás mezőlista: " << file << "\n";
        return false;
    }
    for (const auto& r : rows) w.Append(r);
    if (!w.Commit()) {
        err << "Nem sikerült írni: " << file << "\n";
        return false;
    }
    return true;
}

int RunMakeSample(const QStringList& args, QTextStream& out, QTextStream& err)
{
    QString dir;
    qint64 products = 200;
    quint64 seed = 1;
    for (int i = 0; i < args.size(); ++i) {
        bool ok = true;
        // Each option consumes the token after it. Without a following token it falls to ok =
        // false and the usage message.
        if (args[i] == "--products" && i + 1 < args.size()) products = args[++i].toLongLong(&ok);
        else if (args[i] == "--seed" && i + 1 < args.size()) seed = args[++i].toULongLong(&ok);
        else if (dir.isEmpty() && !args[i].startsWith("--")) dir = args[i];
        else ok = false;
        // The product count range is checked after every token, so an out-of-range --products
        // fails at once.
        if (!ok || products < 1 || products > 2000000) {
            err << "Használat: kelobolt-admin make-sample MAPPA [--products N] [--seed S] (N: 1..2000000)\n";
            return 1;
        }
    }
    if (dir.isEmpty()) {
        err << "Használat: kelobolt-admin make-sample MAPPA [--products N] [--seed S]\n";
        return 1;
    }
    // A folder copied from Windows may hold DATA/ and TERMEK.DBF: those are written, no second copy.
    const QString data = ResolveDirCI(QDir(dir).absolutePath(), {QStringLiteral("Data")}).chopped(1);
    if (!QDir().mkpath(data)) {
        err << "A mappa nem hozható létre: " << data << "\n";
        return 1;
    }
    // Every rnd call below consumes draws in a fixed order. Adding, removing or reordering a draw
    // changes all later data for the same seed.
    TSampleRandom rnd(seed);
    // Promotion dates below are counted as day offsets from base.
    const QDate base(2024, 1, 1);
    try {
        // Manufacturers: one code per name, as the wholesaler's master holds them.
        QVector<QPair<QString, QString>> makers;
        // Codes are zero-padded to three digits: index 0 gives "GY001", index 11 gives "GY012".
        for (int i = 0; i < kMaker.size(); ++i) makers.append({QStringLiteral("GY%1").arg(i + 1, 3, 10, QChar('0')), kMaker[i]});

        const TListDBFField termekFields = Fields({
            {"KOD", TFieldType::String, 20, 0}, {"NEV", TFieldType::String, 60, 0}, {"RENDMENNY", TFieldType::Integer, 10, 0},
            {"SUMMENNY", TFieldType::Float, 12, 2}, {"MINRMENNY", TFieldType::Integer, 10, 0}, {"DBNEAR", TFieldType::Float, 14, 2},
            {"DBBEAR", TFieldType::Float, 14, 2}, {"KARNEAR", TFieldType::Float, 14, 2}, {"KARBEAR", TFieldType::Float, 14, 2},
            {"AFA_KULCS", TFieldType::Float, 6, 2}, {"ADATUMTOL", TFieldType::Date, 0, 0}, {"ADATUMIG", TFieldType::Date, 0, 0},
            {"KARSZORZO", TFieldType::Integer, 10, 0}, {"RAKSZORZO", TFieldType::Integer, 10, 0}, {"UGYKOD", TFieldType::String, 10, 0},
            {"UGYNEV", TFieldType::String, 50, 0}, {"AKCIOS", TFieldType::Boolean, 1, 0}, {"TIPUSNEV", TFieldType::String, 40, 0},
            {"LISTAID", TFieldType::Integer, 10, 0}, {"VONALKOD", TFieldType::String, 20, 0}, {"CEGKOD", TFieldType::String, 10, 0},
            {"CEGNEV", TFieldType::String, 50, 0}, {"TIPUS1", TFieldType::Integer, 6, 0}, {"TIPUS2", TFieldType::Integer, 6, 0},
            {"TIPUS3", TFieldType::Integer, 6, 0}, {"TIPUS4", TFieldType::Integer, 6, 0}, {"TIPUS5", TFieldType::Integer, 6, 0},
            {"TIPUS6", TFieldType::Integer, 6, 0},
        });
        const TListDBFField vonalkodFields = Fields({{"TER_KOD", TFieldType::String, 20, 0}, {"TER_NEV", TFieldType::String, 50, 0},
                                                     {"TMV_MEE", TFieldType::Integer, 5, 0}, {"MER_NEV", TFieldType::String, 20, 0},
                                                     {"TMV_MENNY", TFieldType::Float, 12, 3}, {"VONALKOD", TFieldType::String, 50, 0}});
        TDbfWriter termek, vonalkod;
        // Both product tables are begun before any row is appended, and the two are filled
        // together in one loop.
        if (!termek.Begin(FindFileCI(data + "/termek.dbf"), termekFields, 1250) ||
            !vonalkod.Begin(FindFileCI(data + "/vonalkod.dbf"), vonalkodFields, 1250)) {
            err << "Hibás mezőlista\n";
            return 1;
        }
        for (qint64 i = 0; i < products; ++i) {
            // Product codes run "T000001", "T000002", and so on, padded to six digits.
            const QString kod = QStringLiteral("T%1").arg(i + 1, 6, 10, QChar('0'));
            const QString nev = rnd.Pick(kFood) + " " + rnd.Pick(kSize) + (rnd.Chance(30) ? QStringLiteral(" (%1)").arg(rnd.Pick(kPerson)) : QString());
            const auto& maker = makers[rnd.Below(int(makers.size()))];
            const auto& src = kSources[rnd.Below(int(kSources.size()))];
            const double afa = QVector<double>{5, 18, 27}[rnd.Below(3)];
            // The net price is drawn in hundredths, so it runs from 0.50 to 5000.49.
            const double net = (50 + rnd.Below(500000)) / 100.0;
            // Gross is net plus VAT, rounded to hundredths. For example, net 10.00 at 27 gives
            // round(1270) / 100 = 12.70.
            const double gross = std::round(net * (100 + afa)) / 100.0;
            const int carton = QVector<int>{0, 6, 10, 12, 20, 24}[rnd.Below(6)];
            const bool promo = rnd.Chance(15);
            const QString ean = Ean13(rnd);
            // Values must follow the termekFields order: 22 values here, plus the 6 TIPUS values
            // appended next, matching its 28 columns. Braced-list elements are evaluated left to
            // right, which fixes the draw order within the row. RENDMENNY stays empty.
            QVector<QVariant> row = {
                kod, nev, QVariant(), rnd.Chance(10) ? 0.0 : rnd.Below(100000) / 100.0, rnd.Chance(80) ? 0 : 1 + rnd.Below(12),
                net, gross, carton ? std::round(net * 95) / 100.0 : net, carton ? std::round(gross * 95) / 100.0 : gross, afa,
                promo ? QVariant(base.addDays(rnd.Below(300))) : QVariant(), promo ? QVariant(base.addDays(300 + rnd.Below(60))) : QVariant(),
                carton, carton * (1 + rnd.Below(10)), maker.first, maker.second, promo, promo ? rnd.Pick(kPromo) : QString(),
                1 + rnd.Below(3), ean, src.first, src.second};
            // About 10 percent of the type values are 0; the rest are an item number from 1 up to
            // that dictionary's size.
            for (const auto& dict : kTypeDicts) row.append(rnd.Chance(10) ? 0 : 1 + rnd.Below(int(dict.second.size())));
            termek.Append(row);
            // Each product gets a unit barcode row with the product's own EAN. The name is cut to
            // 50 characters, TER_NEV's width.
            vonalkod.Append({kod, nev.left(50), 1, "db", 1.0, ean});
            // Products with a carton size get a second barcode row: a carton with that quantity
            // and a fresh EAN.
            if (carton) vonalkod.Append({kod, nev.left(50), 2, "karton", double(carton), Ean13(rnd)});
        }
        if (!termek.Commit() || !vonalkod.Commit()) {
            err << "Nem sikerült írni a termékeket: " << data << "\n";
            return 1;
        }

        QVector<QVector<QVariant>> vevok;
        // There are at least 20 customers, otherwise one per 50 products: 200 products give 20,
        // 5000 give 100.
        const qint64 customers = qMax<qint64>(20, products / 50);
        for (qint64 i = 0; i < customers; ++i) {
            // About 85 percent of customers are "AKT"; the rest get one of three other status
            // texts, one of them the same word in lower case.
            const QString status = rnd.Chance(85) ? "AKT" : QVector<QString>{"INAKT", "akt", "TOROLT"}[rnd.Below(3)];
            vevok.append({QStringLiteral("V%1").arg(i + 1, 5, 10, QChar('0')), rnd.Pick(kPerson) + " " + rnd.Pick(kShopKind),
                          QString::number(1000 + rnd.Below(9000)), rnd.Pick(kTown),
                          rnd.Pick(kStreet) + " " + QString::number(1 + rnd.Below(120)) + ".", status});
        }
        QVector<QVector<QVariant>> cegek;
        for (const auto& s : kSources) cegek.append({s.first, s.second});
        QVector<QVector<QVariant>> szotar;
        // The promotion names go under FEJ 20 with IDs 1..4, the same names drawn for TIPUSNEV.
        for (int i = 0; i < kPromo.size(); ++i) szotar.append({20, i + 1, kPromo[i]});
        for (const auto& dict : kTypeDicts)
            for (int i = 0; i < dict.second.size(); ++i) szotar.append({dict.first, i + 1, dict.second[i]});
        if (!WriteTable(FindFileCI(data + "/vevo.dbf"),
                        Fields({{"VKOD", TFieldType::String, 10, 0}, {"VNEV", TFieldType::String, 50, 0}, {"VIRS", TFieldType::String, 10, 0},
                                {"VVAR", TFieldType::String, 40, 0}, {"VUTC", TFieldType::String, 50, 0}, {"VTP2", TFieldType::String, 10, 0}}),
                        852, vevok, err) ||
            !WriteTable(FindFileCI(data + "/ceg.dbf"), Fields({{"KOD", TFieldType::String, 10, 0}, {"BOLTNEV", TFieldType::String, 50, 0}}), 1250,
                        cegek, err) ||
            !WriteTable(FindFileCI(data + "/Szotartetel.dbf"),
                        Fields({{"FEJ", TFieldType::Integer, 5, 0}, {"ID", TFieldType::Integer, 8, 0}, {"NEV", TFieldType::String, 60, 0}}),
                        1250, szotar, err))
            return 1;
    } catch (const EDataSetError& e) {
        err << e.Message() << "\n";
        return 1;
    }
    const QString zip = FindFileCI(data + "/termek.zip");
    // An earlier termek.zip is removed, so ZipAddFiles starts from no file.
    QFile::remove(zip);
    // The archive entry is always named "termek.dbf" in lower case, whatever the case of the file
    // FindFileCI found.
    if (!ZipAddFiles(zip, {{FindFileCI(data + "/termek.dbf"), "termek.dbf"}})) {
        err << "Nem sikerült a termek.zip írása: " << zip << "\n";
        return 1;
    }
    // The customer master as the wholesaler hands it out: vevo.dbf alone in vevo.zip.
    const QString vevoZip = FindFileCI(data + "/vevo.zip");
    QFile::remove(vevoZip);
    if (!ZipAddFiles(vevoZip, {{FindFileCI(data + "/vevo.dbf"), "vevo.dbf"}})) {
        err << "Nem sikerült a vevo.zip írása: " << vevoZip << "\n";
        return 1;
    }
    // The success line gives the data folder and the number of products written.
    out << "Mintaadatok: " << data << " (" << products << " termék)\n";
    return 0;
}

}  // namespace

KB_ADMIN_COMMAND("dbf-info", "dbf-info FÁJL", "Egy DBF tábla fejléce JSON-ban.", RunDbfInfo);
// Registrations give the command name, its usage line, its description and the handler, which
// answers the exit code.
KB_ADMIN_COMMAND("dbf-dump", "dbf-dump FÁJL [--codepage N]", "Egy DBF tábla élő sorai, soronként egy JSON objektum.", RunDbfDump);
KB_ADMIN_COMMAND("fdb-dump", "fdb-dump FÁJL", "Egy FDB szövegtábla (pl. .mgr) tartalma JSON-ban.", RunFdbDump);
KB_ADMIN_COMMAND("make-sample", "make-sample MAPPA [--products N] [--seed S]",
                 "Minta törzsadatok egy programmappa Data/ mappájába.", RunMakeSample);
