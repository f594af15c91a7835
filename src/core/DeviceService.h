#pragma once
// The data module's devices: the barcode scanner of the program as the local settings set it,
// and the watched folders whose new files go to a command. One per data module (the module's
// Devices()), on the main thread.
#include <QStringList>

#include <functional>
#include <memory>

class MemDataSet;
class QObject;
class TzvBarCodeScaner;
struct TAutoScanWatch;

class TDeviceService
{
public:
    // A notification of a failure of the watched folders to every workstation (the module's
    // CreateNotify of an error).
    using TErrorNotify = std::function<void(const QString &Message, const QString &Subject)>;
    // The scanner is made at once, a child of Owner (the module), which also carries the
    // deferred runs of the folders; the folders are watched from the first CheckAutoScanDir.
    TDeviceService(QObject *Owner, TErrorNotify Notify);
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
    QObject *FOwner;
    TErrorNotify FNotify;
    TzvBarCodeScaner *FBarCodeScaner = nullptr;
    std::unique_ptr<TAutoScanWatch> FAutoScan;
};
