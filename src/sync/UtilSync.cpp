#include "UtilSync.h"

#include "DebugLog.h"
#include "FileLookup.h"
#include "FtpTransfer.h"
#include "Paths.h"
#include "ProcessList.h"
#include "UtilDBF.h"
#include "UtilFtpSettings.h"
#include "UtilMegfej.h"
#include "Utils.h"
#include "ZipArchive.h"
#include "dMainData.h"

#include <QFile>
#include <QFileInfo>
#include <exception>

namespace {
TProcessRunningCheck& ProcessCheck()
{
    static TProcessRunningCheck check;
    return check;
}

void LogSyncError(const QString& text)
{
    try {
        WriteDebugLog(QStringLiteral("Sync error : ") + text);
    } catch (const std::exception&) {
        // A log that cannot be written must not stop the cycle.
    }
}

const QString kBizSorszam = QStringLiteral("BIZSORSZAM");
const QString kJelol = QStringLiteral("JELOL");

// The busy flag goes off whichever way the tick ends.
struct TBusyGuard {
    bool& flag;
    ~TBusyGuard() { flag = false; }
};

// The document number a status file names: its name with every occurrence of its extension
// removed.
QString StatusFileKey(const QString& fileName)
{
    const QString suffix = QFileInfo(fileName).suffix();
    if (suffix.isEmpty() && !fileName.endsWith(QLatin1Char('.'))) return fileName;
    QString key = fileName;
    key.remove(QLatin1Char('.') + suffix, Qt::CaseSensitive);
    return key;
}
}

void SetSyncProcessCheck(TProcessRunningCheck check)
{
    ProcessCheck() = std::move(check);
}

bool SyncProcessRunning(const QString& exeName)
{
    if (ProcessCheck()) return ProcessCheck()(exeName);
    return IsProcessRunning(exeName);
}

bool ExtractZip(const QString& zipFile)
{
    const QString path = FindFileCI(zipFile);
    return ZipExtractAll(path, QFileInfo(path).absolutePath());
}

void ReloadCustomers(TMainData& data)
{
    data.dbfVevo.Close();
    if (!ExtractZip(GetDataDir() + QStringLiteral("vevo.zip")))
        LogSyncError(QStringLiteral("A vevo.zip nem bontható ki; a meglévő ügyféltörzs marad."));
    data.RefreshCustomers();
    if (!data.dbfVevo.Active() && FileExistsCI(GetDataDir() + QStringLiteral("vevo.dbf")))
        throw EDataSetError(QStringLiteral("Az ügyféltörzs (vevo.dbf) nem nyitható meg."));
}

void ProcessSynFiles(TMainData& data, const std::function<void()>& orderHeadersChanged)
{
    const QString syncDir = GetSyncDir();
    const TListFileInfo files = FindFiles(syncDir, QStringLiteral("*.syn"));
    if (files.isEmpty()) return;

    TRxMemoryData& mem = data.rxmdMegfej;
    const QString noted = (mem.Active() && !mem.IsEmpty()) ? mem.FieldValue(kBizSorszam).toString() : QString();
    TDisableControls quiet(&mem);
    TDbf dbf;
    if (!OpenDBF(dbf, MegfejFileName(), 1250))
        throw EDataSetError(QStringLiteral("A megfej.dbf nem nyitható meg: %1").arg(dbf.LastError()));

    // The order list may hide rows with its filter; they must be found all the same. The filter
    // is off for the whole batch and back on afterwards, with the noted order current again (the
    // last row when it is gone) and the list told once.
    const bool filtered = mem.Filtered();
    int handled = 0;
    const auto finish = [&] {
        if (mem.State() != TDataSetState::Browse) mem.Cancel();
        mem.SetFiltered(filtered);
        if (mem.Active() && (noted.isEmpty() || !mem.Locate(kBizSorszam, noted))) mem.Last();
        if (handled > 0 && orderHeadersChanged) orderHeadersChanged();
    };
    try {
        mem.SetFiltered(false);
        for (const TFileInfo& file : files) {
            const QString key = StatusFileKey(file.Name);
            if (dbf.Locate(kBizSorszam, key)) {
                if (!mem.Active()) mem.CreateTable(dbf.Fields());
                // The mark for sending lives only in memory (the table's JELOL is never written):
                // a status file arriving while the user marks orders must not take a mark away.
                const int jelol = mem.FieldIndex(kJelol);
                QVariant mark;
                if (mem.Locate(kBizSorszam, key)) {
                    if (jelol >= 0) mark = mem.Value(jelol);
                    mem.Edit();
                } else {
                    mem.Append();
                }
                CopyMatchingFields(dbf, mem);
                if (jelol >= 0 && mem.State() == TDataSetState::Edit) mem.SetValue(jelol, mark);
                mem.Post();
            }
            QFile::remove(syncDir + file.Name);
            ++handled;
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void SyncTimerTick(TMainData& data, bool& syncBusy, const TSyncHooks& hooks)
{
    if (syncBusy) return;
    syncBusy = true;
    TBusyGuard release{syncBusy};
    try {
        ProcessSynFiles(data, hooks.OrderHeadersChanged);
    } catch (const std::exception& e) {
        LogSyncError(QString::fromStdString(e.what()));
    } catch (...) {
        LogSyncError(QStringLiteral("ismeretlen hiba a státuszfájlok feldolgozásában"));
    }
    try {
        const QString productMarker = GetDataDir() + QStringLiteral("termek.zip.ftp");
        if (FileExistsCI(productMarker)) {
            data.RefreshProducts();
            QFile::remove(FindFileCI(productMarker));
        }
        const QString customerMarker = GetDataDir() + QStringLiteral("vevo.zip.ftp");
        if (FileExistsCI(customerMarker)) {
            ReloadCustomers(data);
            QFile::remove(FindFileCI(customerMarker));
        }
        if (SyncRequested && !SyncProcessRunning(QStringLiteral("KeloFtp.exe"))) {
            SyncRequested = false;
            StartFtpSyncDownload();
        }
        const QString finish = GetProgramDir() + QStringLiteral("keloftpsync.dat");
        if (FileExistsCI(finish)) {
            QFile::remove(FindFileCI(finish));
            StartSyncClient();
        }
    } catch (const std::exception& e) {
        LogSyncError(QString::fromStdString(e.what()));
    } catch (...) {
        LogSyncError(QStringLiteral("ismeretlen hiba"));
    }
}
