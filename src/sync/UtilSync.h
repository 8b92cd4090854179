#pragma once
// The synchronisation cycle: what the sync timer of the main data module does every two seconds
// with the files the transfer tool leaves behind.
//
// A tick, in this order:
//   1. the status files Data/Sync/<BIZSORSZAM>.syn: each order's row is read from megfej.dbf
//      into the in-memory header table, then the file is deleted;
//   2. Data/termek.zip.ftp: the product table is reloaded, then the marker deleted;
//   3. Data/vevo.zip.ftp: the customer table is closed, vevo.zip unpacked into Data, the table
//      reopened, then the marker deleted;
//   4. with SyncRequested on and the tool no longer running: SyncRequested off, and the follow-up
//      run that fetches the sync client's settings starts (when "FTPSync" is active);
//   5. keloftpsync.dat in the program folder: deleted, and the sync client started.
// A failure is written to the debug log as "Sync error : " + text and ends the tick; a marker
// whose reload failed stays for the next tick, as do status files that could not be applied.
// The busy flag is on during a tick (a tick arriving meanwhile returns at once) and off again
// on every path.
#include <QString>
#include <functional>

class TMainData;

// Whether a program runs, as the cycle asks it; tests replace it. Empty restores IsProcessRunning.
using TProcessRunningCheck = std::function<bool(const QString& exeName)>;
void SetSyncProcessCheck(TProcessRunningCheck check);
bool SyncProcessRunning(const QString& exeName);

struct TSyncHooks {
    // After a tick handled status files (applied, or deleted for an unknown order): an open order
    // list recounts.
    std::function<void()> OrderHeadersChanged;
};

// Unpacks every member of the archive into its own folder, overwriting; false when the archive
// could not be read or a member not written (errors are not raised).
bool ExtractZip(const QString& zipFile);

// Closes the customer table, unpacks Data/vevo.zip and reopens the table (RefreshCustomers).
// Throws EDataSetError when vevo.dbf exists but the table could not be opened again.
void ReloadCustomers(TMainData& data);

// Step 1 above. Rows are found by BIZSORSZAM (exact) with the header table's filter off, so
// an order hidden by the order list's filter is updated, never added twice; the current row
// stays on the order it was on (the last row when that order is gone). A status file whose order
// is not in megfej.dbf is deleted. An order already in the table keeps its mark for sending
// (JELOL): the mark lives only in memory and a status file must not clear it. orderHeadersChanged is called once when any file was handled.
// Throws EDataSetError when megfej.dbf cannot be opened or a row not stored; the status files
// not yet applied then stay.
void ProcessSynFiles(TMainData& data, const std::function<void()>& orderHeadersChanged = {});

// One tick of the sync timer (see above).
void SyncTimerTick(TMainData& data, bool& syncBusy, const TSyncHooks& hooks = {});
