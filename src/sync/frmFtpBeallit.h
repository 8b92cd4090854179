#pragma once
// The FTP settings dialog: the transfer tool's connection and command files on the first page,
// the connection that fetches the sync client's settings on the second. A thin window over
// LoadFtpSettings / SaveFtpSettings.
#include "UtilFtpSettings.h"
#include "frmBaseForm.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QWidget;

class TFormFtpBeallit : public TBaseForm {
    Q_OBJECT
public:
    explicit TFormFtpBeallit(QWidget* parent = nullptr);

    // Selects the first page and fills the fields from the files (LoadFtpSettings).
    void InitForm() override;

    QTabWidget* pcMain = nullptr;
    QWidget* tsAlapadat = nullptr;
    QWidget* tsLetoltes = nullptr;
    QLineEdit *edtServer, *edtUser, *edtPassword;
    QSpinBox* edtPort;
    QCheckBox* cbPassive;
    QComboBox* cbTitkositas;  // Nincs / FTPS (explicit) / FTPS (implicit): the key TLS 0, 1, 2
    QLineEdit *edtDirTermek, *edtDirUgyfel, *edtDirMegrend;
    QLineEdit *edtFTPSync_Server, *edtFTPSync_User, *edtFTPSync_Password;
    QSpinBox* edtFTPSync_Port;
    QCheckBox* cbFTPSync_Passive;
    QComboBox* cbFTPSync_Titkositas;
    QLineEdit *edtFTPSync_IniFilePath, *edtFTPSync_IniFileName;
    QCheckBox* cbFTPSync_Aktiv;
    QWidget* pnlButtons = nullptr;
    QPushButton *btnOK, *btnMegsem;
    QAction *actOK, *actMegsem;

public slots:
    // Saves and closes; when a file cannot be written, says so and stays open.
    void actOKExecute();
    // Closes without saving (also Esc).
    void actMegsemExecute();

private:
    void LoadFields();
    TFtpSettings Fields() const;
    TFtpSettings FSettings;  // the settings read when the dialog was shown
};

// Creates the dialog, shows it modally and frees it. True when the user saved.
bool ShowFtpSettings(QWidget* parent = nullptr);
