#include "dMain.h"

#include "DebugLog.h"
#include "FtpTransfer.h"
#include "Messages.h"
#include "Paths.h"
#include "UtilArhiv.h"
#include "UtilMegrend.h"
#include "UtilDisplayFields.h"
#include "WebLinks.h"
#include "frmMain.h"
#include "frmSplash.h"

#include <QApplication>
#include <cstdio>
#include <exception>
#include <stdexcept>

TdmMain* dmMain = nullptr;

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
        {QStringLiteral("folders"), [] { CreateStartupFolders(); }},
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
        {QStringLiteral("master data"), [this] { LoadMasterData(); }},
        {QStringLiteral("archive"), [this] { ArchiveOldOrders(*this); }},
        {QStringLiteral("grid layouts"), [] { LoadGridFormats(); }},
        {QStringLiteral("web links"), [] { WebLinkList() = ReadWebLinks(); }},
        {QStringLiteral("start"), [] { WriteDebugLog(QStringLiteral("start")); }},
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

void TdmMain::DataModuleCreate()
{
    SyncBusy = false;
    // The timer lives from the data module's creation; the splash and wait windows let
    // messages through, so it can tick during the start-up steps already.
    tmrSync.start();
    auto* splash = new TFormSplash();
    splash->show();
    QCoreApplication::processEvents();
    try {
        RunStartupSteps();
    } catch (const std::exception& e) {
        aeMainException(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        aeMainException(QStringLiteral("ismeretlen hiba"));
    }
    splash->close();
    delete splash;
    if (!FDamagedTables.isEmpty()) ShowMsg(QStringLiteral("Sérült adattábla"), DamagedTablesText(FDamagedTables));
    if (!FUnfinishedOrders.isEmpty()) ShowMsg(QStringLiteral("Megszakadt rögzítés"), FUnfinishedOrders);
}

void TdmMain::RunStartupSteps()
{
    for (const TStartupStep& step : StartupSteps) step.run();
}

void TdmMain::tmrSyncTimer()
{
    SyncTimerTick(*this, SyncBusy, SyncHooks);
}
