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
    // With afterWindow, the steps marked afterWindow (the products and what follows them, which
    // the main window does not need) are left for RunStepsAfterWindow, and DataReady() stays false
    // until they have run; a failure before them skips them too.
    void DataModuleCreate(bool afterWindow = false);
    // The steps left by DataModuleCreate(true), in their order; a failure is logged and skips the
    // rest. Then DataReady() turns true, DataReadyChanged is emitted and the commands that waited
    // run. Runs once: a call while they run (from a wait window that lets messages through) or
    // after them does nothing.
    void RunStepsAfterWindow();
    // False only between DataModuleCreate(true) and the end of RunStepsAfterWindow: meanwhile a
    // sync tick waits for the next one, and the commands that read the data go through
    // WhenDataReady.
    bool DataReady() const { return FDataReady; }
    // Runs a command that reads the start-up data once it is all in: at once when it is; when
    // the loads have not begun, they run first (start) or the command waits for them (queue);
    // a command asked for while they run waits, and runs from the message loop after them.
    enum class TDataWait { Start, Queue };
    void WhenDataReady(std::function<void()> command, TDataWait wait = TDataWait::Start);
    // Runs RunStepsAfterWindow once the main window has been painted for the first time, or after
    // fallbackMs at the latest (a window system that does not paint it, a minimised start).
    // Call before showing the window.
    void RunStepsAfterFirstPaint(TFormMain* form, int fallbackMs = 2000);
    // The start-up steps not run yet, in their order (with all false: up to the first afterWindow
    // step); throws what a step throws (the rest are skipped).
    void RunStartupSteps(bool all = true);

    struct TStartupStep {
        QString name;
        std::function<void()> run;
        bool afterWindow = false;  // may run once the main window is up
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
    // DataReady() changed.
    void DataReadyChanged(bool ready);

public slots:
    // One tick of the synchronisation cycle (UtilSync).
    void tmrSyncTimer();

private:
    TFormMain* FMainForm = nullptr;
    QStringList FDamagedTables;     // full names, from the order-tables step
    QStringList FFolderProblems;    // "<folder>: <why>", from the folders step
    QStringList FSettingsProblems;  // "<file>: <why>", from the settings-files step
    bool FDataReady = true;
    bool FRunningAfterWindow = false;
    QVector<std::function<void()>> FWaitingCommands;
    int FNextStep = 0;         // the first step not run yet
    bool FStepsFailed = false; // a step threw: the rest are skipped
    // Runs the steps from FNextStep on, up to the first afterWindow step unless all; logs a
    // failure (the rest are then skipped).
    void RunSteps(bool all);
    QString FUnfinishedOrders;   // what the unfinished-orders step found, for the user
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
