#include "frmFtpBeallit.h"

#include "Messages.h"

#include <QAction>
#include <QCheckBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <climits>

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
}

TFormFtpBeallit::TFormFtpBeallit(QWidget* parent)
    : TBaseForm(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                            Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FormFtpBeallit"));
    SetFormCaption(QStringLiteral("FTP beállítás"));
    setFixedSize(460, 459);

    pcMain = new QTabWidget(this);
    pcMain->setObjectName(QStringLiteral("pcMain"));

    tsAlapadat = new QWidget;
    tsAlapadat->setObjectName(QStringLiteral("tsAlapadat"));
    auto* form1 = new QFormLayout;
    edtServer = MakeEdit(tsAlapadat, "edtServer");
    edtUser = MakeEdit(tsAlapadat, "edtUser");
    edtPassword = MakeEdit(tsAlapadat, "edtPassword", true);
    edtPort = MakePort(tsAlapadat, "edtPort");
    cbPassive = MakeCheck(tsAlapadat, "cbPassive", QStringLiteral("Passzív kapcsolat"));
    form1->addRow(QStringLiteral("Server:"), edtServer);
    form1->addRow(QStringLiteral("Felhasználó:"), edtUser);
    form1->addRow(QStringLiteral("Jelszó:"), edtPassword);
    form1->addRow(QStringLiteral("Port:"), edtPort);
    form1->addRow(QString(), cbPassive);
    auto* form1b = new QFormLayout;
    edtDirTermek = MakeEdit(tsAlapadat, "edtDirTermek");
    edtDirUgyfel = MakeEdit(tsAlapadat, "edtDirUgyfel");
    edtDirMegrend = MakeEdit(tsAlapadat, "edtDirMegrend");
    form1b->addRow(QStringLiteral("Termék mappa:"), edtDirTermek);
    form1b->addRow(QStringLiteral("Ügyfél mappa:"), edtDirUgyfel);
    form1b->addRow(QStringLiteral("Megrendelés mappa:"), edtDirMegrend);
    auto* page1 = new QVBoxLayout(tsAlapadat);
    page1->addLayout(form1);
    page1->addWidget(MakeRule(tsAlapadat));
    page1->addLayout(form1b);
    page1->addStretch(1);
    pcMain->addTab(tsAlapadat, QStringLiteral("KeloFTP kapcsolódási adatok"));

    tsLetoltes = new QWidget;
    tsLetoltes->setObjectName(QStringLiteral("tsLetoltes"));
    auto* form2 = new QFormLayout;
    edtFTPSync_Server = MakeEdit(tsLetoltes, "edtFTPSync_Server");
    edtFTPSync_User = MakeEdit(tsLetoltes, "edtFTPSync_User");
    edtFTPSync_Password = MakeEdit(tsLetoltes, "edtFTPSync_Password", true);
    edtFTPSync_Port = MakePort(tsLetoltes, "edtFTPSync_Port");
    cbFTPSync_Passive = MakeCheck(tsLetoltes, "cbFTPSync_Passive", QStringLiteral("Passzív kapcsolat"));
    form2->addRow(QStringLiteral("Server:"), edtFTPSync_Server);
    form2->addRow(QStringLiteral("Felhasználó:"), edtFTPSync_User);
    form2->addRow(QStringLiteral("Jelszó:"), edtFTPSync_Password);
    form2->addRow(QStringLiteral("Port:"), edtFTPSync_Port);
    form2->addRow(QString(), cbFTPSync_Passive);
    auto* form2b = new QFormLayout;
    edtFTPSync_IniFilePath = MakeEdit(tsLetoltes, "edtFTPSync_IniFilePath");
    edtFTPSync_IniFileName = MakeEdit(tsLetoltes, "edtFTPSync_IniFileName");
    cbFTPSync_Aktiv = MakeCheck(tsLetoltes, "cbFTPSync_Aktiv", QStringLiteral("Aktív"));
    form2b->addRow(QStringLiteral("FTP ini fájl útvonala:"), edtFTPSync_IniFilePath);
    form2b->addRow(QStringLiteral("FTP ini fájl neve:"), edtFTPSync_IniFileName);
    form2b->addRow(QString(), cbFTPSync_Aktiv);
    auto* page2 = new QVBoxLayout(tsLetoltes);
    page2->addLayout(form2);
    page2->addWidget(MakeRule(tsLetoltes));
    page2->addLayout(form2b);
    page2->addStretch(1);
    pcMain->addTab(tsLetoltes, QStringLiteral("Egyéb letöltések"));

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

void TFormFtpBeallit::InitForm()
{
    pcMain->setCurrentWidget(tsAlapadat);
    FSettings = LoadFtpSettings();
    LoadFields();
    edtServer->setFocus();
}

void TFormFtpBeallit::LoadFields()
{
    const TFtpAccount& a = FSettings.Account;
    edtServer->setText(a.Server);
    edtUser->setText(a.User);
    edtPassword->setText(a.Password);
    edtPort->setValue(a.Port);
    cbPassive->setChecked(a.Passive);
    edtDirTermek->setText(FSettings.Folders.Termek);
    edtDirUgyfel->setText(FSettings.Folders.Ugyfel);
    edtDirMegrend->setText(FSettings.Folders.Megrend);
    const TMainIni& m = FSettings.Main;
    edtFTPSync_Server->setText(m.Server);
    edtFTPSync_User->setText(m.User);
    edtFTPSync_Password->setText(m.Password);
    edtFTPSync_Port->setValue(m.Port);
    cbFTPSync_Passive->setChecked(m.Passive);
    cbFTPSync_Aktiv->setChecked(m.Active);
    edtFTPSync_IniFilePath->setText(m.IniFilePath);
    edtFTPSync_IniFileName->setText(m.IniFileName);
}

TFtpSettings TFormFtpBeallit::Fields() const
{
    TFtpSettings s = FSettings;
    s.Account = TFtpAccount{edtServer->text(), edtUser->text(), edtPassword->text(), edtPort->value(), cbPassive->isChecked()};
    s.Folders = TFtpFolders{edtDirTermek->text(), edtDirUgyfel->text(), edtDirMegrend->text()};
    s.Main.Server = edtFTPSync_Server->text();
    s.Main.User = edtFTPSync_User->text();
    s.Main.Password = edtFTPSync_Password->text();
    s.Main.Port = edtFTPSync_Port->value();
    s.Main.Passive = cbFTPSync_Passive->isChecked();
    s.Main.Active = cbFTPSync_Aktiv->isChecked();
    s.Main.IniFilePath = edtFTPSync_IniFilePath->text();
    s.Main.IniFileName = edtFTPSync_IniFileName->text();
    return s;
}

void TFormFtpBeallit::actOKExecute()
{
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

bool ShowFtpSettings(QWidget* parent)
{
    TFormFtpBeallit form(parent);
    return form.ShowModal() == QDialog::Accepted;
}
