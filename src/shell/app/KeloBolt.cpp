// KeloBolt: the order-entry program.
#include "DebugLog.h"
#include "DesktopOpen.h"
#include "FileLookup.h"
#include "HungarianUi.h"
#include "ProgramDir.h"
#include "SingleInstance.h"
#include "StartupTimes.h"
#include "Upgrade.h"
#include "MainIni.h"
#include "Utils.h"
#include "dMain.h"
#include "dMessage.h"
#include "frmFtpBeallit.h"
#include "frmMain.h"
#include "frmWaitMessage.h"

#include <QApplication>
#include <QMessageBox>
#include <exception>


int main(int argc, char** argv)
{
    StartupClockStart();
    TStartupLap lap;
    // 1.
    TKeloBoltApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("KeloBolt"));
    InstallHungarianUi(app);
    InstallDesktopOpenHandler();
    lap.Lap(QStringLiteral("application"));
    // 2. The settings snapshot taken at start: only the updater decision reads it.
    TMainIni startupIni;
    ReadMainIni(startupIni);
    lap.Lap(QStringLiteral("settings"));
    // 3.
    auto* formMain = new TFormMain;
    TdmMessage message;
    lap.Lap(QStringLiteral("main window created"));
    // 4. One copy at a time.
    TSingleInstanceLock lock(QStringLiteral("KeloBolt"));
    if (!lock.Acquire()) {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), QStringLiteral("Egy példányban már fut a program!"),
                        QMessageBox::Ok);
        box.exec();
        delete formMain;
        return 0;
    }
    // 5.
    TFormWaitMessage wait;
    message.SetWaitForm(&wait);
    lap.Lap(QStringLiteral("single instance, wait window"));
    // 6. Hand-over to the updater.
    if (startupIni.AutoProgramSync && !HasCommandLineSwitch(app.arguments().mid(1), QStringLiteral("/vavodedere"))) {
        StartUpgrade(QCoreApplication::applicationFilePath());
        lock.Release();
        delete formMain;
        return 0;
    }
    // 7. Without the transfer tool's settings the FTP settings dialog comes first; start-up goes
    //    on whatever happens there.
    if (!FileExistsCI(ProgramDir() + QStringLiteral("KeloFtp.ini"))) ShowFtpSettings();
    lap.Lap(QStringLiteral("updater check, FTP settings check"));
    // 8.
    // The main window needs only the order headers and the customers; the products and the
    // steps after them run once it has been painted, with the commands that read them off.
    TdmMain dm;
    dm.SetMainForm(formMain);
    dm.DataModuleCreate(true);
    lap.Lap(QStringLiteral("data module"));
    dm.RunStepsAfterFirstPaint(formMain);
    // 9.
    formMain->show();
    lap.Lap(QStringLiteral("main window show"));
    const int rc = app.exec();
    // 10.
    delete formMain;
    lock.Release();
    return rc;
}
