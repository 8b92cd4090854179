#include "dMain.h"

#include "DebugLog.h"
#include "FtpTransfer.h"
#include "IniFile.h"
#include "Messages.h"
#include "Paths.h"
#include "StartupTimes.h"
#include "UtilArhiv.h"
#include "UtilMegrend.h"
#include "UtilDisplayFields.h"
#include "WebLinks.h"
#include "frmMain.h"
#include "frmSplash.h"

#include <QApplication>
#include <QDir>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <utility>

TdmMain* dmMain = nullptr;

QStringList UnreadableSettingsFiles()
{
    QStringList out;
    for (const QString& name : {GetMainIniFileName(), ProgramFileName(QStringLiteral("KeloFtp.ini")), GetSyncIniFileName()}) {
        TIniFile ini;
        ini.SetFileName(name);
        if (!ini.Load()) out << QDir::toNativeSeparators(name) + QStringLiteral(": ") + ini.ErrorText();
    }
    return out;
}

QString UnreadableSettingsText(const QStringList& problems)
{
    return QStringLiteral("A következő beállítási fájl nem olvasható:\n%1\n"
                          "A program az alapbeállításokkal indul, és a fájlt nem írja felül.")
        .arg(problems.join(QLatin1Char('\n')));
}

QString FolderProblemsText(const QStringList& problems)
{
    return QStringLiteral("A program nem tudja létrehozni az adatmappáit:\n%1\n"
                          "Megrendelés így nem rögzíthető. Ellenőrizze, hogy a program mappája írható-e!")
        .arg(problems.join(QLatin1Char('\n')));
}

void aeMainException(const QString& message)
{
    static bool logging = false;
    if (logging) return;  // a failure while logging a failure must not loop
    logging = true;
    try {
        WriteDebugLog(QStringLiteral("Exception:") + message);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "KeloBolt: a hibanapló nem írható (%s): Exception:%s\n", e.what(), message.toLocal8Bit().constData());
    } catch (...) {
        std::fprintf(stderr, "KeloBolt: a hibanapló nem írható: Exception:%s\n", message.toLocal8Bit().constData());
    }
    logging = false;
}

bool TKeloBoltApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        aeMainException(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        aeMainException(QStringLiteral("ismeretlen hiba"));
    }
    return false;
}

TdmMain::TdmMain(QObject* parent) : TMainData(parent)
{
    dmMain = this;
    tmrSync.setInterval(2000);
    connect(&tmrSync, &QTimer::timeout, this, &TdmMain::tmrSyncTimer);
    SyncHooks.OrderHeadersChanged = [this] { emit OrderHeadersSynced(); };
    StartupSteps = {
        // The zip support is built into the program.
        {QStringLiteral("zip support"), [this] { ZipDllPresent = true; }},
        // A folder that cannot be made (a file in its place, a program folder without write
        // permission) is told to the user once the splash has closed; the log may be unwritable.
        {QStringLiteral("folders"), [this] {
             FFolderProblems = CreateStartupFolders();
             for (const QString& p : FFolderProblems) std::fprintf(stderr, "KeloBolt: %s\n", p.toLocal8Bit().constData());
         }},
        // Settings files that cannot be read give their defaults and are never overwritten; the
        // user is told, and the log says which and why.
        {QStringLiteral("settings files"), [this] {
             FSettingsProblems = UnreadableSettingsFiles();
             try {
                 for (const QString& p : FSettingsProblems) WriteDebugLog(QStringLiteral("Beállítási fájl: ") + p);
             } catch (const EFileWriteError&) {
                 // A log that cannot be written (full disk) must not cost the remaining steps.
             }
         }},
        // A damaged order table must not cost the customers, products, layouts and links:
        // start-up goes on, and the user is told which file it is once the splash (which stays
        // on top and would hide the message) has closed.
        {QStringLiteral("order tables"), [this] {
             FDamagedTables.clear();
             if (CreateOrderTables(&FDamagedTables)) return;
             WriteDebugLog(QStringLiteral("Sérült tábla: ") + FDamagedTables.join(QStringLiteral(", ")));
         }},
        // A save cut short by a crash: its document put in place, or the order named to the user.
        {QStringLiteral("unfinished orders"), [this] { FUnfinishedOrders = UnfinishedOrdersText(CheckUnfinishedOrders()); }},
        // With libzip built in there are no support libraries to point the zip component at.
        {QStringLiteral("order headers"), [this] { LoadOrderHeaders(); }},
        // The master data (LoadMasterData): customers, then products.
        {QStringLiteral("customers"), [this] { RefreshCustomers(); }},
        // From here on nothing is needed to show the main window: these may run once it is up,
        // with the commands that read the data off until they are through.
        {QStringLiteral("products"), [this] { RefreshProducts(); }, true},
        {QStringLiteral("archive"), [this] { ArchiveOldOrders(*this); }, true},
        {QStringLiteral("grid layouts"), [] { LoadGridFormats(); }, true},
        {QStringLiteral("web links"), [] { WebLinkList() = ReadWebLinks(); }, true},
        {QStringLiteral("start"), [] { WriteDebugLog(QStringLiteral("start")); }, true},
    };
}

TdmMain::~TdmMain()
{
    tmrSync.stop();
    if (dmMain == this) dmMain = nullptr;
}

void TdmMain::SetMainForm(TFormMain* form)
{
    FMainForm = form;
    OnUpdateStatusBar = [this] {
        if (FMainForm) FMainForm->UpdateStatusBar();
    };
}

void TdmMain::DataModuleCreate(bool afterWindow)
{
    SyncBusy = false;
    FNextStep = 0;
    FStepsFailed = false;
    FDataReady = !afterWindow;
    // The timer lives from the data module's creation; the splash and wait windows let
    // messages through, so it can tick during the start-up steps already.
    tmrSync.start();
    auto* splash = new TFormSplash();
    {
        TStartupStepTimer time(QStringLiteral("splash"));
        splash->show();
        QCoreApplication::processEvents();
    }
    RunSteps(!afterWindow);
    splash->close();
    delete splash;
    if (!FSettingsProblems.isEmpty())
        ShowMsg(QStringLiteral("Beállítások"), UnreadableSettingsText(FSettingsProblems), 480, 160);
    // Tables in a folder that could not be made are missing, not damaged: the folder is the news.
    if (!FFolderProblems.isEmpty()) ShowMsg(QStringLiteral("Adatmappa"), FolderProblemsText(FFolderProblems), 480, 160);
    else if (!FDamagedTables.isEmpty()) ShowMsg(QStringLiteral("Sérült adattábla"), DamagedTablesText(FDamagedTables));
    if (!FUnfinishedOrders.isEmpty()) ShowMsg(QStringLiteral("Megszakadt rögzítés"), FUnfinishedOrders);
}

void TdmMain::RunStartupSteps(bool all)
{
    while (!FStepsFailed && FNextStep < StartupSteps.size()) {
        const TStartupStep& step = StartupSteps[FNextStep];
        if (!all && step.afterWindow) return;
        ++FNextStep;
        TStartupStepTimer time(step.name);
        step.run();
    }
}

void TdmMain::RunSteps(bool all)
{
    try {
        RunStartupSteps(all);
    } catch (const std::exception& e) {
        FStepsFailed = true;
        aeMainException(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        FStepsFailed = true;
        aeMainException(QStringLiteral("ismeretlen hiba"));
    }
}

void TdmMain::RunStepsAfterWindow()
{
    if (FDataReady || FRunningAfterWindow) return;
    FRunningAfterWindow = true;
    ReportStartupStep(QStringLiteral("main window shown"), 0, 0);
    TStartupLap lap;
    RunSteps(true);
    FRunningAfterWindow = false;
    FDataReady = true;
    lap.Lap(QStringLiteral("data ready"));
    emit DataReadyChanged(true);
    // From the message loop, not from inside whatever called this.
    for (auto& command : std::exchange(FWaitingCommands, {})) QTimer::singleShot(0, this, command);
}

void TdmMain::WhenDataReady(std::function<void()> command, TDataWait wait)
{
    if (FDataReady) {
        command();
    } else if (!FRunningAfterWindow && wait == TDataWait::Start) {
        RunStepsAfterWindow();
        command();
    } else {
        FWaitingCommands.append(std::move(command));
    }
}

void TdmMain::RunStepsAfterFirstPaint(TFormMain* form, int fallbackMs)
{
    if (FDataReady) return;
    connect(form, &TFormMain::FirstPainted, this, &TdmMain::RunStepsAfterWindow, Qt::SingleShotConnection);
    QTimer::singleShot(fallbackMs, this, &TdmMain::RunStepsAfterWindow);
}

void TdmMain::tmrSyncTimer()
{
    // The start-up loads are still running (a wait window lets the tick in): the tool's results
    // are applied at a later tick, once the tables they change are in.
    if (!FDataReady) return;
    SyncTimerTick(*this, SyncBusy, SyncHooks);
}
