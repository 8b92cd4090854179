/*
 * Looks up customers by exact code and builds the order header and the editor's start values from
 * the settings and the user's input. FindCustomer locates a row and CurrentCustomer copies its
 * five columns. MakeOrderHeader performs that lookup itself, so it moves the customer table's
 * current row.
 */
#include "OrderHeaderRules.h"

#include "Messages.h"
#include "UtilDataSet.h"

#include <QLocale>

TVevo CurrentCustomer(const TDataSet* customers)
{
    TVevo c;
    c.VKOD = GetFieldString(customers, "VKOD");
    c.VNEV = GetFieldString(customers, "VNEV");
    c.VIRS = GetFieldString(customers, "VIRS");
    c.VVAR = GetFieldString(customers, "VVAR");
    c.VUTC = GetFieldString(customers, "VUTC");
    return c;
}

bool FindCustomer(TDataSet* customers, const QString& code, TVevo& customer)
{
    customer = TVevo{};
    // The customer is reset first, so every false return leaves it empty.
    if (!customers || !customers->Active() || code.isEmpty() || !customers->HasField("VKOD")) return false;
    // Exact match, letter case counts (Locate without options); trailing blanks of the DBF
    // column are not part of the value.
    if (!customers->Locate("VKOD", code)) return false;
    customer = CurrentCustomer(customers);
    return true;
}

QString CustomerInfoText(const TVevo& c)
{
    return c.VNEV + QStringLiteral("\r\n") + c.VIRS + QStringLiteral(" ") + c.VVAR + QStringLiteral("\r\n") + c.VUTC;
}

bool CustomerCodeRequired(const TMainIni& settings)
{
    return settings.KotelezoUgyfelkod && settings.UseUgyfelKod;
}

bool CheckOrderHeaderInput(const TMainIni& settings, const TOrderHeaderInput& input)
{
    if (CustomerCodeRequired(settings) && input.UgyfelKod.isEmpty()) {
        ShowMsg(QStringLiteral("Kötelező mező"), QStringLiteral("Kötelező az ügyfélkód kitöltése!"));
        return false;
    }
    return true;
}

TMegFej MakeOrderHeader(const TMainIni& settings, const TOrderHeaderInput& input, TDataSet* customers,
                        const QDateTime& now)
{
    TMegFej h;
    if (settings.UseUgyfelKod) {
        TVevo c;
        // The result is not checked: an unknown code keeps UGYFELKOD but leaves the name and
        // address empty.
        FindCustomer(customers, input.UgyfelKod, c);
        h.UGYFELKOD = input.UgyfelKod;
        h.UGYFELNEV = c.VNEV;
        h.IRSZAM = c.VIRS;
        h.VAROS = c.VVAR;
        h.UTCA = c.VUTC;
    }
    h.BOLTKOD = settings.DefBoltKod;
    h.UGYNOKKOD = settings.UseUgynokKod ? input.UgynokKod : settings.DefUgynokKod;
    // KELT carries only the date, at midnight; the clock time goes to IDO as 24-hour hours and
    // minutes, such as 14:05.
    h.KELT = QDateTime(now.date(), QTime(0, 0));
    h.IDO = now.toString(QStringLiteral("HH:mm")).left(5);
    h.SZALLHAT = input.SzallHat;
    h.MEGJ1 = input.Megj1;
    h.MEGJ2 = input.Megj2;
    h.NETTO = input.Netto;
    h.BRUTTO = input.Brutto;
    return h;
}

TOrderHeaderInput InitialOrderHeaderInput(TOrderSaveMode mode, const TMainIni& settings, const TMegFej& current)
{
    TOrderHeaderInput in;
    switch (mode) {
    case TOrderSaveMode::New:
        in.UgynokKod = settings.DefUgynokKod;
        break;
    case TOrderSaveMode::Modify:
        in.SzallHat = current.SZALLHAT;
        in.UgynokKod = current.UGYNOKKOD;
        in.UgyfelKod = current.UGYFELKOD;
        in.Megj1 = current.MEGJ1;
        in.Megj2 = current.MEGJ2;
        break;
    // SaveAsNew keeps every default: empty strings, an invalid deadline and zero totals.
    case TOrderSaveMode::SaveAsNew:
        break;
    }
    return in;
}

QString OrderTotalsText(double netto, double brutto)
{
    // Uses the system locale's decimal sign and grouping with two decimals, so 1234.5 ends in .50
    // or ,50 depending on the locale.
    const QLocale loc = QLocale::system();
    return QStringLiteral("Nettó: ") + loc.toString(netto, 'f', 2) + QStringLiteral("  Bruttó:") +
           loc.toString(brutto, 'f', 2);
}
