#pragma once
// The data module's devices: the barcode scanner of the program as the local settings set it,
// and the watched folders whose new files go to a command. One per data module (TDM::Devices()),
// on the main thread.
#include <QStringList>

#include <memory>

class MemDataSet;
class TDM;
class TzvBarCodeScaner;
struct TAutoScanWatch;

class TDeviceService
{
public:
    // The scanner is made at once, a child of the module; the folders are watched from the first
    // CheckAutoScanDir.
    explicit TDeviceService(TDM &dm);
    ~TDeviceService();

    // The barcode scanner driver of the program.
    TzvBarCodeScaner *BarCodeScaner() const { return FBarCodeScaner; }
    // Closes and reopens the scanner with the current local settings.
    void Checkscanerparams();
    // Whether the workstation's scanner type is "Не выбрано" (no scanner set).
    bool ScannerNotSet() const;
    // The watched-folder list "AutoScanFiles.v2.xml" of the data folder, as an in-memory table
    // (DirName, AliasName, DirCommand, DirFileName); a missing file gives an empty table.
    static QString AutoScanDirFileName();
    void GetAutoScanDirIni(MemDataSet &Dataset);
    void SaveAutoScanDirIni(MemDataSet &Dataset);
    // Rebuilds the watcher of the listed folders (each with its subfolders) and queues a first
    // run of every watched folder after ScanDirsDelay seconds; failures become notifications.
    void CheckAutoScanDir();
    // One run of watched folder Index (its row of the list): the new complete files of one
    // subfolder go to the folder's command; the folder's state file remembers them.
    void RunAutoScanDir(int Index);
    // The folders the watcher currently watches (tests).
    QStringList WatchedFolders() const;

private:
    TDM &FDM;
    TzvBarCodeScaner *FBarCodeScaner = nullptr;
    std::unique_ptr<TAutoScanWatch> FAutoScan;
};
