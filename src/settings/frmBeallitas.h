#pragma once
// "Beállítások": the dialog that edits the [Main] and [User] settings of the main settings file.
// The first page holds the user's own preferences and two maintenance commands; the second,
// "Egyéb beállítások", holds the settings that shape ordering and stays hidden until the
// administrator password (BuildAdminPassword) is typed. "OK" re-reads the file, overwrites the
// dialog's settings and writes the whole record back, so every setting the dialog does not show
// and every other line of the file stay; "Mégsem" and Esc write nothing.
#include "frmBaseForm.h"

#include <QAction>
#include <QDateTime>
#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QWidget;

class TFormBeallitas : public TBaseForm {
    Q_OBJECT
public:
    explicit TFormBeallitas(QWidget* parent = nullptr);

    void InitForm() override;

    // The clock the administrator password is built from when a typed password is compared.
    std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };

    QPushButton *btnJelszo, *btnOK, *btnMegsem;
    QTabWidget* pcMain;
    QWidget *tsAlapadatok, *tsEgyeb;
    // "Alapadatok"
    QCheckBox* cbSyncData;
    QComboBox* cbDefState;
    QLineEdit* edtKepWidth;
    QComboBox* cbTermekTipus;
    QPushButton *btnDelGridSettings, *btnZipArchivData;
    // "Egyéb beállítások"
    QLineEdit *edtRendeloID, *edtUgynokKod, *edtBoltKod;
    QCheckBox *cbUseUgynokkod, *cbUseUgyfelKod, *cbKotelezoUgyfelkod;
    QComboBox *cbCheckKarton, *cbCheckKeszlet;
    QCheckBox* cbUseMinRend;
    QLineEdit* edtArhivNap;
    QPushButton* btnFTP;
    QCheckBox *cbSyncProgram, *cbUseKartonAr;

    QAction *actOK, *actMegsem, *actJelszo, *actFTP, *actDelOszlopBeallitas, *actZipArchiv;

    bool EgyebVisible() const;

public slots:
    void actOKExecute();
    void actMegsemExecute();
    void actJelszoExecute();
    void actFTPExecute();
    void actDelOszlopBeallitasExecute();
    void actZipArchivExecute();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString FRendeloIDRead;
};
