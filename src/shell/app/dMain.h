#pragma once
// The main data module: owns the shared data of the run (TMainData: product table, order
// headers, customer table, scratch tables) and the sync timer, and brings the program up behind
// the splash window.
#include "UtilSync.h"
#include "dMainData.h"

#include <QApplication>
#include <QObject>
#include <QTimer>
#include <QVector>
#include <functional>

class TFormMain;

class TdmMain : public TMainData {
    Q_OBJECT
public:
    explicit TdmMain(QObject* parent = nullptr);
    ~TdmMain() override;

    // Clears SyncBusy, shows the splash, runs the start-up steps, closes the splash (also when a
    // step failed: the failure is logged as "Exception:" + text and the remaining steps skipped).
    // An order table that could not be made right does not stop the steps: after the splash has
    // closed the user is told which file is damaged (ShowMsg).
    void DataModuleCreate();
    // The start-up steps in their order; throws what a step throws (the rest are skipped).
    void RunStartupSteps();

    struct TStartupStep {
        QString name;
        std::function<void()> run;
    };
    // The steps RunStartupSteps runs, in order. Tests may replace them.
    QVector<TStartupStep> StartupSteps;

    bool ZipDllPresent = false;
    bool SyncBusy = false;
    QTimer tmrSync;
    // What a tick calls back; OrderHeadersChanged emits OrderHeadersSynced.
    TSyncHooks SyncHooks;

    // The main window whose status bar the master-data loads refresh.
    void SetMainForm(TFormMain* form);

signals:
    // A status file of the transfer tool was applied to rxmdMegfej: an open order list recounts.
    void OrderHeadersSynced();

public slots:
    // One tick of the synchronisation cycle (UtilSync).
    void tmrSyncTimer();

private:
    TFormMain* FMainForm = nullptr;
    QStringList FDamagedTables;     // full names, from the order-tables step
    QStringList FFolderProblems;    // "<folder>: <why>", from the folders step
    QStringList FSettingsProblems;  // "<file>: <why>", from the settings-files step
};

extern TdmMain* dmMain;

// The settings files of the program folder (KeloBoltiRendelo.ini, KeloFtp.ini, KeloFtpSyncIni.ini)
// that exist but cannot be read, each as "<file>: <why>"; empty when all can be read or are missing.
QStringList UnreadableSettingsFiles();
// The messages shown after the splash for unreadable settings files and for folders that
// could not be made.
QString UnreadableSettingsText(const QStringList& problems);
QString FolderProblemsText(const QStringList& problems);

// Logs an exception that reached the message loop: "Exception:" + text, nothing shown.
// A failing log write never escapes from here.
void aeMainException(const QString& message);

// The application object: exceptions that escape an event handler end up in its notify,
// are logged through aeMainException and the program goes on.
class TKeloBoltApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override;
};
