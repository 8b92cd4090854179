/*
 * Builds and runs the "Beállítások" dialog. The constructor lays out two tab pages and a button
 * strip whose buttons each trigger one QAction. InitForm fills the controls from a fresh reading
 * of the main settings file. actOKExecute reads the file again, copies the controls over its
 * [Main] and [User] fields and writes the record back. Combo box indices are stored as the integer
 * settings themselves, so each list's item order must match the values the file uses. The second
 * page is hidden by InitForm and shown only by actJelszoExecute once the typed password matches.
 */
#include "frmBeallitas.h"


#include "AdminPassword.h"
#include "MainIni.h"
#include "Messages.h"
#include "Paths.h"
#include "UtilArhiv.h"
#include "UtilDisplayFields.h"
#include "UtilMegfej.h"
#include "frmFtpBeallit.h"
#include "frmInputInt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
// Caption of the window and of the messages OK raises; the maintenance commands use their own
// titles.
const QString kTitle = QStringLiteral("Beállítások");

// The action is owned by owner, so it lives as long as the dialog; the object name lets tools and
// tests find it.
QAction* MakeAction(QObject* owner, const char* name, const QString& caption)
{
    auto* a = new QAction(caption, owner);
    a->setObjectName(QString::fromLatin1(name));
    return a;
}

// The button copies the action's caption once, at creation, but follows its enabled state through
// the changed signal, so disabling the action disables the button too. Auto-default is off so that
// Enter is not taken by whichever button has focus but goes to the one marked default (OK).
QPushButton* ActionButton(QWidget* parent, const char* name, QAction* action)
{
    auto* b = new QPushButton(action->text(), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    b->setEnabled(action->isEnabled());
    QObject::connect(b, &QPushButton::clicked, action, &QAction::trigger);
    QObject::connect(action, &QAction::changed, b, [b, action] { b->setEnabled(action->isEnabled()); });
    return b;
}

// A check box with its caption to the left of the box.
QCheckBox* CheckBox(QWidget* parent, const char* name, const QString& caption)
{
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setLayoutDirection(Qt::RightToLeft);
    return c;
}

QComboBox* DropDown(QWidget* parent, const char* name, const QStringList& items)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->addItems(items);
    return c;
}

QLineEdit* Edit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

// Whole numbers: digits only while typing; a value read from the file is shown as it is.
QLineEdit* NumberEdit(QWidget* parent, const char* name)
{
    auto* e = Edit(parent, name);
    e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // At most nine digits, so any accepted text fits in an int (999999999 is below 2147483647); a
    // minus sign cannot be typed.
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), e));
    e->setMaximumWidth(90);
    return e;
}

// A row holding one control at its natural width, on the left.
void AddLeftRow(QFormLayout* form, QWidget* control)
{
    // The stretch after the control takes the spare width, so the control keeps its size hint
    // instead of spanning the form; having no label, the row covers both form columns.
    auto* row = new QHBoxLayout;
    row->addWidget(control);
    row->addStretch(1);
    form->addRow(row);
}

// An index outside the list (such as -1) selects nothing.
void SelectIndex(QComboBox* box, int index)
{
    // Example: DefState defaults to -1 in a missing file, so no state is selected; OK then reads
    // currentIndex -1 and writes -1 back. A stored TermekTipus of 7 (items are 0..6) also shows
    // nothing selected and would be saved as -1.
    box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1);
}

// The number in an edit; empty (or not a number) is 0.
int NumberOf(const QLineEdit* edit)
{
    bool ok = false;
    // Leading and trailing blanks are ignored; empty text or a number too large for an int fails
    // toInt and gives 0, so an emptied edit is saved as 0.
    const int v = edit->text().trimmed().toInt(&ok);
    return ok ? v : 0;
}
}  // namespace

// A fixed-size dialog with title bar, system menu, minimise and close buttons but no maximise
// button.
TFormBeallitas::TFormBeallitas(QWidget* parent)
    : TBaseForm(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                            Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FormBeallitas"));
    setWindowTitle(kTitle);
    setFixedSize(613, 445);
    // The 16-pixel font is set on the dialog before any child exists, so every control created
    // below inherits it.
    QFont f = font();
    f.setPixelSize(16);
    setFont(f);

    // Each command is an action and every button below is only a view of one, so the slots
    // connected here are the one place each command runs.
    actOK = MakeAction(this, "actOK", QStringLiteral("OK"));
    actMegsem = MakeAction(this, "actMegsem", QStringLiteral("Mégsem"));
    actJelszo = MakeAction(this, "actJelszo", QStringLiteral("Jelszó egyéb beállíáshoz"));
    actFTP = MakeAction(this, "actFTP", QStringLiteral("FTP beállítások..."));
    actDelOszlopBeallitas = MakeAction(this, "actDelOszlopBeallitas", QStringLiteral("Oszlopbeállítások törlése..."));
    actZipArchiv = MakeAction(this, "actZipArchiv", QStringLiteral("Arcív adatok tömörítése és törlése"));
    // The FTP settings dialog is not part of this build: its command stays disabled rather than
    // pretend to work.
    connect(actOK, &QAction::triggered, this, &TFormBeallitas::actOKExecute);
    connect(actMegsem, &QAction::triggered, this, &TFormBeallitas::actMegsemExecute);
    connect(actJelszo, &QAction::triggered, this, &TFormBeallitas::actJelszoExecute);
    connect(actFTP, &QAction::triggered, this, &TFormBeallitas::actFTPExecute);
    connect(actDelOszlopBeallitas, &QAction::triggered, this, &TFormBeallitas::actDelOszlopBeallitasExecute);
    connect(actZipArchiv, &QAction::triggered, this, &TFormBeallitas::actZipArchivExecute);

    pcMain = new QTabWidget(this);
    pcMain->setObjectName(QStringLiteral("pcMain"));

    // ---- "Alapadatok"
    tsAlapadatok = new QWidget;
    // The page is created without a parent; pcMain takes ownership of it when addTab adds it.
    tsAlapadatok->setObjectName(QStringLiteral("tsAlapadatok"));
    cbSyncData = CheckBox(tsAlapadatok, "cbSyncData", QStringLiteral("Adatok szinkronizálása program indulásakor"));
    // The item order is the stored DefState value: 0 new, 1 sent, 2 all.
    cbDefState = DropDown(tsAlapadatok, "cbDefState", {QStringLiteral("Új"), QStringLiteral("Elküldött"), QStringLiteral("Összes")});
    edtKepWidth = NumberEdit(tsAlapadatok, "edtKepWidth");
    // Seven items, indices 0..6, the range of TermekTipus; the first item is stored as 0.
    cbTermekTipus = DropDown(tsAlapadatok, "cbTermekTipus",
                             {QStringLiteral("Nincs"), QStringLiteral("1-es terméktípus"), QStringLiteral("2-es terméktípus"),
                              QStringLiteral("3-as terméktípus"), QStringLiteral("4-es terméktípus"),
                              QStringLiteral("5-ös terméktípus"), QStringLiteral("6-os terméktípus")});
    // Both maintenance buttons sit on the first page, so they work without the administrator
    // password.
    btnDelGridSettings = ActionButton(tsAlapadatok, "btnDelGridSettings", actDelOszlopBeallitas);
    btnZipArchivData = ActionButton(tsAlapadatok, "btnZipArchivData", actZipArchiv);
    {
        auto* form = new QFormLayout;
        AddLeftRow(form, cbSyncData);
        form->addRow(QStringLiteral("Megrendelés listánál alapért állapot:"), cbDefState);
        form->addRow(QStringLiteral("Kép szélessége:"), edtKepWidth);
        form->addRow(QStringLiteral("Cikklistánál használandó terméktípus kódja:"), cbTermekTipus);
        auto* page = new QVBoxLayout(tsAlapadatok);
        page->addLayout(form);
        page->addStretch(1);
        page->addWidget(btnDelGridSettings, 0, Qt::AlignLeft);
        page->addWidget(btnZipArchivData, 0, Qt::AlignLeft);
    }

    // ---- "Egyéb beállítások"
    tsEgyeb = new QWidget;
    tsEgyeb->setObjectName(QStringLiteral("tsEgyeb"));
    edtRendeloID = Edit(tsEgyeb, "edtRendeloID");
    // Letters A-Z, a-z and digits only (also when pasted): the identifier names order documents.
    edtRendeloID->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[A-Za-z0-9]*")), edtRendeloID));
    edtUgynokKod = Edit(tsEgyeb, "edtUgynokKod");
    edtBoltKod = Edit(tsEgyeb, "edtBoltKod");
    cbUseUgynokkod = CheckBox(tsEgyeb, "cbUseUgynokkod", QStringLiteral("Ügynökkód megadása"));
    cbUseUgyfelKod = CheckBox(tsEgyeb, "cbUseUgyfelKod", QStringLiteral("Ügyfélkód megadása"));
    cbKotelezoUgyfelkod = CheckBox(tsEgyeb, "cbKotelezoUgyfelkod", QStringLiteral("Kötelező ügyfélkód"));
    // One list for both drop-downs; its indices 0..2 are the stored CheckKarton and CheckKeszlet
    // values, and the defaults of a missing file (0 and 1) each select an item.
    const QStringList checkItems = {QStringLiteral("Nem történik semmi"), QStringLiteral("Figyelmeztet"), QStringLiteral("Nem engedi")};
    cbCheckKarton = DropDown(tsEgyeb, "cbCheckKarton", checkItems);
    cbCheckKeszlet = DropDown(tsEgyeb, "cbCheckKeszlet", checkItems);
    cbUseMinRend = CheckBox(tsEgyeb, "cbUseMinRend", QStringLiteral("Min.rendelés figyelembevétele"));
    edtArhivNap = NumberEdit(tsEgyeb, "edtArhivNap");
    btnFTP = ActionButton(tsEgyeb, "btnFTP", actFTP);
    cbSyncProgram = CheckBox(tsEgyeb, "cbSyncProgram", QStringLiteral("Program frissítése indulásakor"));
    cbUseKartonAr = CheckBox(tsEgyeb, "cbUseKartonAr", QStringLiteral("Kartonos ár használata"));
    {
        auto* form = new QFormLayout;
        form->addRow(QStringLiteral("Rendelő egyedi azonosítója:"), edtRendeloID);
        form->addRow(QStringLiteral("Alapértelmezett ügynökkód:"), edtUgynokKod);
        form->addRow(QStringLiteral("Alapértelmezett boltkód:"), edtBoltKod);
        AddLeftRow(form, cbUseUgynokkod);
        AddLeftRow(form, cbUseUgyfelKod);
        AddLeftRow(form, cbKotelezoUgyfelkod);
        form->addRow(QStringLiteral("Nem egész karton esetén:"), cbCheckKarton);
        form->addRow(QStringLiteral("Készlethiány esetén:"), cbCheckKeszlet);
        AddLeftRow(form, cbUseMinRend);
        // The day count and its label share one row, the label taking the spare width so the text
        // follows the number.
        auto* arhiv = new QHBoxLayout;
        arhiv->addWidget(edtArhivNap);
        auto* lblArhivNap = new QLabel(QStringLiteral("nappal korábbi elküldött megrendelések arhiválása"), tsEgyeb);
        lblArhivNap->setObjectName(QStringLiteral("lblArhivNap"));
        arhiv->addWidget(lblArhivNap, 1);
        form->addRow(arhiv);
        AddLeftRow(form, btnFTP);
        AddLeftRow(form, cbSyncProgram);
        AddLeftRow(form, cbUseKartonAr);
        auto* page = new QVBoxLayout(tsEgyeb);
        page->addLayout(form);
        page->addStretch(1);
    }
    // The chain runs through the second page in the order its rows are laid out.
    setTabOrder(edtRendeloID, edtUgynokKod);
    setTabOrder(edtUgynokKod, edtBoltKod);
    setTabOrder(edtBoltKod, cbUseUgynokkod);
    setTabOrder(cbUseUgynokkod, cbUseUgyfelKod);
    setTabOrder(cbUseUgyfelKod, cbKotelezoUgyfelkod);
    setTabOrder(cbKotelezoUgyfelkod, cbCheckKarton);
    setTabOrder(cbCheckKarton, cbCheckKeszlet);
    setTabOrder(cbCheckKeszlet, cbUseMinRend);
    setTabOrder(cbUseMinRend, edtArhivNap);
    setTabOrder(edtArhivNap, btnFTP);
    setTabOrder(btnFTP, cbSyncProgram);
    setTabOrder(cbSyncProgram, cbUseKartonAr);

    // Pages are looked up later with indexOf, so their positions are not hard-coded anywhere else.
    pcMain->addTab(tsAlapadatok, QStringLiteral("Alapadatok"));
    pcMain->addTab(tsEgyeb, QStringLiteral("Egyéb beállítások"));

    // ---- the button strip
    btnJelszo = ActionButton(this, "btnJelszo", actJelszo);
    btnJelszo->setFixedWidth(204);
    btnOK = ActionButton(this, "btnOK", actOK);
    // OK is the default button, so Enter anywhere in the dialog runs actOKExecute through the
    // button's clicked signal.
    btnOK->setDefault(true);
    btnMegsem = ActionButton(this, "btnMegsem", actMegsem);
    auto* strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("pnlButtons"));
    strip->setFixedHeight(53);
    auto* buttons = new QHBoxLayout(strip);
    buttons->addWidget(btnJelszo);
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnMegsem);

    auto* layout = new QVBoxLayout(this);
    // No bottom margin: the strip's fixed 53-pixel height gives the space below the buttons.
    layout->setContentsMargins(4, 4, 4, 0);
    layout->addWidget(pcMain, 1);
    layout->addWidget(strip);
}

// True once the administrator password has shown the second page; false from each InitForm until
// then.
bool TFormBeallitas::EgyebVisible() const
{
    return pcMain->isTabVisible(pcMain->indexOf(tsEgyeb));
}

void TFormBeallitas::InitForm()
{
    // A fresh reading each time: nothing from an earlier opening is reused.
    TMainIni ini;
    ReadMainIni(ini);
    cbSyncData->setChecked(ini.AutoDataSync);
    SelectIndex(cbDefState, ini.DefState);
    edtKepWidth->setText(QString::number(ini.PicWidth));
    SelectIndex(cbTermekTipus, ini.TermekTipus);
    edtRendeloID->setText(ini.RendeloID);
    // The identifier as read, kept so OK can tell an untouched identifier from one the user
    // changed.
    FRendeloIDRead = ini.RendeloID;
    edtUgynokKod->setText(ini.DefUgynokKod);
    edtBoltKod->setText(ini.DefBoltKod);
    cbUseUgynokkod->setChecked(ini.UseUgynokKod);
    cbUseUgyfelKod->setChecked(ini.UseUgyfelKod);
    cbKotelezoUgyfelkod->setChecked(ini.KotelezoUgyfelkod);
    SelectIndex(cbCheckKarton, ini.CheckKarton);
    SelectIndex(cbCheckKeszlet, ini.CheckKeszlet);
    cbUseMinRend->setChecked(ini.UseMinRend);
    edtArhivNap->setText(QString::number(ini.ArhivNap));
    cbSyncProgram->setChecked(ini.AutoProgramSync);
    cbUseKartonAr->setChecked(ini.UseKartonAr);

    // The dialog opens on the first page with the second hidden, whatever an earlier opening left;
    // with focus on OK, Enter accepts at once.
    pcMain->setCurrentWidget(tsAlapadatok);
    pcMain->setTabVisible(pcMain->indexOf(tsEgyeb), false);
    btnOK->setFocus();
}

void TFormBeallitas::actOKExecute()
{
    // The identifier starts every document number, which has room for MaxRendeloIDLength
    // characters of it: a longer one would make every new order fail to save. A value that was
    // in the file already is written back as it was.
    const QString rendeloID = edtRendeloID->text();
    // Example: a stored identifier already over the limit that the user leaves alone skips the
    // check and is saved as is; any edit that leaves it over the limit, even a shortening one, is
    // refused.
    if (rendeloID != FRendeloIDRead && rendeloID.size() > MaxRendeloIDLength) {
        ShowMsg(kTitle, QStringLiteral("A rendelő egyedi azonosítója legfeljebb %1 karakter lehet (most %2 karakter)!")
                            .arg(MaxRendeloIDLength)
                            .arg(rendeloID.size()));
        // The page is brought forward only when it is already visible, so a refused value never
        // reveals the hidden page without the password.
        if (EgyebVisible()) {
            pcMain->setCurrentWidget(tsEgyeb);
            edtRendeloID->setFocus();
        }
        return;
    }
    // Re-read, so that the settings this dialog does not show (the whole [FTPSync] section, or
    // what another dialog saved meanwhile) keep their values.
    TMainIni ini;
    ReadMainIni(ini);
    // Every control of both pages is copied, the hidden page's too; while hidden, its controls
    // still hold the values InitForm loaded.
    ini.RendeloID = rendeloID;
    ini.DefUgynokKod = edtUgynokKod->text();
    ini.DefBoltKod = edtBoltKod->text();
    ini.AutoDataSync = cbSyncData->isChecked();
    ini.UseUgynokKod = cbUseUgynokkod->isChecked();
    ini.UseUgyfelKod = cbUseUgyfelKod->isChecked();
    ini.KotelezoUgyfelkod = cbKotelezoUgyfelkod->isChecked();
    ini.UseMinRend = cbUseMinRend->isChecked();
    ini.AutoProgramSync = cbSyncProgram->isChecked();
    ini.UseKartonAr = cbUseKartonAr->isChecked();
    // currentIndex is -1 when nothing is selected, so an unselected list is stored as -1.
    ini.DefState = cbDefState->currentIndex();
    ini.TermekTipus = cbTermekTipus->currentIndex();
    ini.CheckKarton = cbCheckKarton->currentIndex();
    ini.CheckKeszlet = cbCheckKeszlet->currentIndex();
    // Empty edits are stored as 0 through NumberOf.
    ini.PicWidth = NumberOf(edtKepWidth);
    ini.ArhivNap = NumberOf(edtArhivNap);
    // WriteMainIni leaves the file as it was when it fails, so nothing is half saved.
    if (!WriteMainIni(ini)) {
        ShowMsg(kTitle, QStringLiteral("A beállítások nem menthetők, a fájl nem írható: %1").arg(GetMainIniFileName()));
        return;  // the dialog stays open with the user's values
    }
    accept();
}

void TFormBeallitas::actMegsemExecute()
{
    // Nothing is written here; only what the FTP and maintenance commands did themselves remains.
    reject();
}

void TFormBeallitas::actJelszoExecute()
{
    // Cancelling the input box ends here with nothing changed, as does an empty answer.
    if (!InputValue(TInputKind::Text, QStringLiteral("Jelszó"), QStringLiteral("Jelszó:"), 0, QLatin1Char('*'), this)) return;
    const QString typed = InputResult.toString();
    if (typed.isEmpty()) return;
    // The expected password is built from Now() at the moment of comparison, so it depends on the
    // clock; a wrong password is ignored silently and the page stays hidden. Replacing Now lets a
    // test fix the clock.
    if (typed == BuildAdminPassword(Now())) pcMain->setTabVisible(pcMain->indexOf(tsEgyeb), true);
}

void TFormBeallitas::actFTPExecute()
{
    // What the FTP dialog saves is its own; this dialog's OK re-reads the file first and keeps it.
    ShowFtpSettings(this);
}

void TFormBeallitas::actDelOszlopBeallitasExecute()
{
    // Declining the question deletes nothing.
    if (!ConfirmMsg(QStringLiteral("Törlés"), QStringLiteral("Biztosan törli az összes oszlopbeállítást?"))) return;
    ClearGridFormats();
}

void TFormBeallitas::actZipArchivExecute()
{
    if (!ConfirmMsg(QStringLiteral("Arcív adatok tömörítése"), QStringLiteral("Biztosan végrehajtja a funkciót?"))) return;
    // ZipArchivedOrders answers how many items it processed; the count is shown even when it is 0.
    const int n = ZipArchivedOrders();
    ShowMsg(QStringLiteral("Archív adatok tömörítése"), QString::number(n) + QStringLiteral(" adaton végrehajtva!"));
}

void TFormBeallitas::keyPressEvent(QKeyEvent* event)
{
    // Esc is accepted here so the base dialog does not reject on its own; the dialog closes only
    // when ConfirmExit agrees, and writes nothing.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        if (ConfirmExit()) reject();
        return;
    }
    // Every other key gets the base form's handling.
    TBaseForm::keyPressEvent(event);
}
