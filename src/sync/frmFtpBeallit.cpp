/*
 * Builds a fixed-size two-page dialog whose pages share one layout of connection rows, fills it
 * from the settings read in InitForm and writes them back on OK. MakePage creates each page:
 * connection rows whose object names carry a prefix, a rule, then the rows a callback adds. The
 * constructor copies the control pointers each page received into the form's fields. LoadFields
 * shows FSettings, and Fields starts from a copy of FSettings and overwrites only what the dialog
 * shows, so values without a control are saved unchanged. Both depend on FSettings, which InitForm
 * loads.
 */
#include "frmFtpBeallit.h"

#include "Messages.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <climits>
#include <functional>

namespace {
QLineEdit* MakeEdit(QWidget* parent, const char* name, bool masked = false)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    if (masked) e->setEchoMode(QLineEdit::Password);
    return e;
}

QSpinBox* MakePort(QWidget* parent, const char* name)
{
    auto* e = new QSpinBox(parent);
    e->setObjectName(QLatin1String(name));
    // The range reaches INT_MAX so any stored port can be shown; with no arrow buttons the port is
    // only typed. A value outside the range, such as a negative one, is shown clamped by the spin
    // box.
    e->setRange(0, INT_MAX);
    e->setButtonSymbols(QAbstractSpinBox::NoButtons);
    e->setAlignment(Qt::AlignRight);
    return e;
}

QCheckBox* MakeCheck(QWidget* parent, const char* name, const QString& caption)
{
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(QLatin1String(name));
    return c;
}

QFrame* MakeRule(QWidget* parent)
{
    auto* rule = new QFrame(parent);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    return rule;
}

// The connection controls of a page, named "edt" / "cb" + prefix + the field.
struct TConnectionControls {
    QLineEdit* server;
    QLineEdit* user;
    QLineEdit* password;
    QSpinBox* port;
    QCheckBox* passive;
    QComboBox* tls;  // item index = the key TLS
};

QFormLayout* MakeConnectionRows(QWidget* page, const QString& prefix, TConnectionControls& c)
{
    // Builds object names from the kind, the prefix and the field: an empty prefix gives
    // "edtServer", and "FTPSync_" gives "edtFTPSync_Server", matching the form's field names. The
    // temporary QByteArray lives until the end of each call expression, so constData stays valid
    // while the helper copies it.
    const auto name = [&](const char* kind, const char* field) { return QByteArray(kind) + prefix.toLatin1() + field; };
    c.server = MakeEdit(page, name("edt", "Server").constData());
    c.user = MakeEdit(page, name("edt", "User").constData());
    c.password = MakeEdit(page, name("edt", "Password").constData(), true);
    c.port = MakePort(page, name("edt", "Port").constData());
    c.passive = MakeCheck(page, name("cb", "Passive").constData(), QStringLiteral("Passzív kapcsolat"));
    c.tls = new QComboBox(page);
    c.tls->setObjectName(QLatin1String(name("cb", "Titkositas")));
    // The item order makes the index equal the stored TLS mode: 0 none, 1 explicit FTPS, 2
    // implicit FTPS. Adding or reordering items would change what each stored number means.
    c.tls->addItems({QStringLiteral("Nincs"), QStringLiteral("FTPS (explicit)"), QStringLiteral("FTPS (implicit)")});
    auto* rows = new QFormLayout;
    rows->addRow(QStringLiteral("Server:"), c.server);
    rows->addRow(QStringLiteral("Felhasználó:"), c.user);
    rows->addRow(QStringLiteral("Jelszó:"), c.password);
    rows->addRow(QStringLiteral("Port:"), c.port);
    // An empty label keeps the check box in the field column, under the edits.
    rows->addRow(QString(), c.passive);
    rows->addRow(QStringLiteral("Titkosítás:"), c.tls);
    return rows;
}

// A page: the connection rows, a rule, the page's own rows.
QWidget* MakePage(QTabWidget* tabs, const char* name, const QString& caption, const QString& prefix, TConnectionControls& c,
                  const std::function<void(QWidget*, QFormLayout*)>& ownRows)
{
    // The page has no parent here; addTab reparents it to the tab widget, which then owns it.
    auto* page = new QWidget;
    page->setObjectName(QLatin1String(name));
    auto* lay = new QVBoxLayout(page);
    lay->addLayout(MakeConnectionRows(page, prefix, c));
    lay->addWidget(MakeRule(page));
    auto* own = new QFormLayout;
    // The callback creates the page's own controls with the page as parent and adds their rows to
    // the lower form, so they appear below the rule.
    ownRows(page, own);
    lay->addLayout(own);
    lay->addStretch(1);
    tabs->addTab(page, caption);
    return page;
}

void ShowAccount(const TConnectionControls& c, const TFtpAccount& a)
{
    c.server->setText(a.Server);
    c.user->setText(a.User);
    c.password->setText(a.Password);
    c.port->setValue(a.Port);
    c.passive->setChecked(a.Passive);
    // A value the list does not hold (a hand-edited file) shows no choice and stays as it is.
    c.tls->setCurrentIndex(a.Tls.Mode >= 0 && a.Tls.Mode < c.tls->count() ? a.Tls.Mode : -1);
}

// The typed connection; CAFile and Fingerprint, which the dialog does not show, come from shown.
TFtpAccount TypedAccount(const TConnectionControls& c, const TFtpAccount& shown)
{
    // Starting from the shown TLS keeps the fields the dialog has no control for. The mode is
    // replaced only when an item is selected: a stored mode of 7 is shown as no choice, index -1,
    // and saved again as 7.
    TFtpTls tls = shown.Tls;
    if (c.tls->currentIndex() >= 0) tls.Mode = c.tls->currentIndex();
    return TFtpAccount{c.server->text(), c.user->text(), c.password->text(), c.port->value(), c.passive->isChecked(), tls};
}
}

// The window flags give a dialog with a system menu, a minimize and a close button. The
// constructor builds both pages first, then the button row under them.
TFormFtpBeallit::TFormFtpBeallit(QWidget* parent)
    : TBaseForm(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                            Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FormFtpBeallit"));
    SetFormCaption(QStringLiteral("FTP beállítás"));
    setFixedSize(460, 489);  // room for the encryption row of each page

    pcMain = new QTabWidget(this);
    pcMain->setObjectName(QStringLiteral("pcMain"));
    // Value-initialised, so every pointer starts as null until MakeConnectionRows fills it. The
    // lambdas capture this and run inside MakePage, so the folder and ini fields are set before
    // MakePage returns.
    TConnectionControls tool{}, sync{};
    tsAlapadat = MakePage(pcMain, "tsAlapadat", QStringLiteral("KeloFTP kapcsolódási adatok"), QString(), tool,
                          [this](QWidget* page, QFormLayout* rows) {
                              edtDirTermek = MakeEdit(page, "edtDirTermek");
                              edtDirUgyfel = MakeEdit(page, "edtDirUgyfel");
                              edtDirMegrend = MakeEdit(page, "edtDirMegrend");
                              rows->addRow(QStringLiteral("Termék mappa:"), edtDirTermek);
                              rows->addRow(QStringLiteral("Ügyfél mappa:"), edtDirUgyfel);
                              rows->addRow(QStringLiteral("Megrendelés mappa:"), edtDirMegrend);
                          });
    // The "FTPSync_" prefix gives the second page's connection controls the names
    // edtFTPSync_Server, cbFTPSync_Titkositas and so on.
    tsLetoltes = MakePage(pcMain, "tsLetoltes", QStringLiteral("Egyéb letöltések"), QStringLiteral("FTPSync_"), sync,
                          [this](QWidget* page, QFormLayout* rows) {
                              edtFTPSync_IniFilePath = MakeEdit(page, "edtFTPSync_IniFilePath");
                              edtFTPSync_IniFileName = MakeEdit(page, "edtFTPSync_IniFileName");
                              cbFTPSync_Aktiv = MakeCheck(page, "cbFTPSync_Aktiv", QStringLiteral("Aktív"));
                              rows->addRow(QStringLiteral("FTP ini fájl útvonala:"), edtFTPSync_IniFilePath);
                              rows->addRow(QStringLiteral("FTP ini fájl neve:"), edtFTPSync_IniFileName);
                              rows->addRow(QString(), cbFTPSync_Aktiv);
                          });
    // Copies the pointers the helper filled into the named fields that LoadFields and Fields use.
    // This must follow both MakePage calls.
    edtServer = tool.server;
    edtUser = tool.user;
    edtPassword = tool.password;
    edtPort = tool.port;
    cbPassive = tool.passive;
    cbTitkositas = tool.tls;
    edtFTPSync_Server = sync.server;
    edtFTPSync_User = sync.user;
    edtFTPSync_Password = sync.password;
    edtFTPSync_Port = sync.port;
    cbFTPSync_Passive = sync.passive;
    cbFTPSync_Titkositas = sync.tls;

    pnlButtons = new QWidget(this);
    pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
    actOK = new QAction(QStringLiteral("OK"), this);
    actOK->setObjectName(QStringLiteral("actOK"));
    actMegsem = new QAction(QStringLiteral("Mégsem"), this);
    actMegsem->setObjectName(QStringLiteral("actMegsem"));
    btnOK = new QPushButton(actOK->text(), pnlButtons);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnMegsem = new QPushButton(actMegsem->text(), pnlButtons);
    btnMegsem->setObjectName(QStringLiteral("btnMegsem"));
    // The buttons only trigger the actions, so clicking a button and triggering an action by other
    // means both run the same slot.
    connect(btnOK, &QPushButton::clicked, actOK, &QAction::trigger);
    connect(btnMegsem, &QPushButton::clicked, actMegsem, &QAction::trigger);
    connect(actOK, &QAction::triggered, this, &TFormFtpBeallit::actOKExecute);
    connect(actMegsem, &QAction::triggered, this, &TFormFtpBeallit::actMegsemExecute);
    auto* buttons = new QHBoxLayout(pnlButtons);
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnMegsem);

    auto* lay = new QVBoxLayout(this);
    lay->addWidget(pcMain, 1);
    lay->addWidget(pnlButtons);
}

// Reloads the settings on every show, so values typed before a cancel are not seen again. The
// first page is selected and the server field gets the focus.
void TFormFtpBeallit::InitForm()
{
    pcMain->setCurrentWidget(tsAlapadat);
    // FSettings stays the base that Fields copies over when saving.
    FSettings = LoadFtpSettings();
    LoadFields();
    edtServer->setFocus();
}

void TFormFtpBeallit::LoadFields()
{
    // The braces build a TConnectionControls in its field order: server, user, password, port,
    // passive, tls. The pointers must be listed in that order.
    ShowAccount({edtServer, edtUser, edtPassword, edtPort, cbPassive, cbTitkositas}, FSettings.Account);
    edtDirTermek->setText(FSettings.Folders.Termek);
    edtDirUgyfel->setText(FSettings.Folders.Ugyfel);
    edtDirMegrend->setText(FSettings.Folders.Megrend);
    const TMainIni& m = FSettings.Main;
    // The second page's account comes from the Main section through FtpSyncAccount. The active
    // flag and the ini path and name also come from that section.
    ShowAccount({edtFTPSync_Server, edtFTPSync_User, edtFTPSync_Password, edtFTPSync_Port, cbFTPSync_Passive, cbFTPSync_Titkositas},
                FtpSyncAccount(m));
    cbFTPSync_Aktiv->setChecked(m.Active);
    edtFTPSync_IniFilePath->setText(m.IniFilePath);
    edtFTPSync_IniFileName->setText(m.IniFileName);
}

TFtpSettings TFormFtpBeallit::Fields() const
{
    // Copying FSettings first keeps every part of the settings that has no control in the dialog.
    TFtpSettings s = FSettings;
    s.Account = TypedAccount({edtServer, edtUser, edtPassword, edtPort, cbPassive, cbTitkositas}, FSettings.Account);
    s.Folders = TFtpFolders{edtDirTermek->text(), edtDirUgyfel->text(), edtDirMegrend->text()};
    // The typed account is written back into s.Main. The hidden TLS fields come from the account
    // derived from the Main section as it was read, not from the copy being changed.
    SetFtpSyncAccount(s.Main, TypedAccount({edtFTPSync_Server, edtFTPSync_User, edtFTPSync_Password, edtFTPSync_Port,
                                            cbFTPSync_Passive, cbFTPSync_Titkositas},
                                           FtpSyncAccount(FSettings.Main)));
    s.Main.Active = cbFTPSync_Aktiv->isChecked();
    s.Main.IniFilePath = edtFTPSync_IniFilePath->text();
    s.Main.IniFileName = edtFTPSync_IniFileName->text();
    return s;
}

void TFormFtpBeallit::actOKExecute()
{
    // When saving fails the dialog shows a message and returns without accept(), so it stays open
    // with the typed values.
    if (!SaveFtpSettings(Fields())) {
        ShowMsg(QStringLiteral("FTP beállítás"),
                QStringLiteral("A beállítások nem menthetők! Ellenőrizze, hogy a program mappája írható-e."));
        return;
    }
    accept();
}

void TFormFtpBeallit::actMegsemExecute()
{
    reject();
}

// The form lives on the stack and is destroyed on return. Only a successful save reaches accept(),
// so only that returns true.
bool ShowFtpSettings(QWidget* parent)
{
    TFormFtpBeallit form(parent);
    return form.ShowModal() == QDialog::Accepted;
}
