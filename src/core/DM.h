#pragma once
// The program's one data module: both connections with the current login, the database-wide
// settings, the timers of the core, the lost-connection restore and the periodic reconnection,
// the one-line SQL helpers of the default engine, database and context variables, and the
// services the module carries over its connections and settings, each a class of its own with
// its own header (devices, stock, numbering, lookups, marks, locks, exchange marks, the HTTP
// link, the catalogue, the events and the SQL trace), reached as DM()->Stock().X(). Created
// before the login; no connection is opened at creation. Main thread only, except the helpers
// called with a transaction of the caller's own.
// A file that needs only the module as a pointer, its connections, its settings or the one-line
// SQL helpers includes DMQueries.h, which this header includes, instead.
#include "DMQueries.h"
#include "MyDBIniFile.h"
#include "DBThread.h"
#include "DataModule.h"
#include "HardDisconnect.h"
#include "InterfaceUserProgram.h"
#include "StringList.h"
#include "UibHelpers.h"

#include <QPointer>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>

class TDeviceService;
class TStockService;
class TDocNumbering;
struct TRefLookups;
class TMarkService;
class TNamedLocks;
class TExchangeMarks;
class THttpLink;
class TDBCatalog;
class TDBEvents;
class TSQLTrace;

class TDM : public TCustomDM
{
    Q_OBJECT
public:
    // The creation steps. The first module made becomes the program's DM() and is registered
    // as the data-module service.
    explicit TDM(QObject *parent = nullptr);
    ~TDM() override;

signals:
    // Both attachments are open and the steps after connecting have run (every Connect).
    void Connected();
    // The window message Msg to every form (32843 for the mail events: wParam 1 for a new
    // incoming, lParam 1 for a sent one).
    void MessageToAllForms(int Msg, qint64 wParam, qint64 lParam);
    // The message 1567 to the main window after every connect; receivers run synchronously.
    void MainFormMessage(int Msg, qint64 wParam, qint64 lParam);

public:

    // ---- hook lists of the later parts of the module's life
    using THook = std::function<void(TDM &)>;
    // Start-up checks, run in order at the end of the creation (under the creation's guard).
    static void RegisterStartupCheck(int order, THook hook);
    // Steps of AfterConnectInit, run in the order of their numbers.
    static void RegisterAfterConnectStep(int step, THook hook);
    static void ClearHooksForTests();

    // ---- fields
    TMyDBIniFile *Ini() const { return FIni.get(); }
    StringList &TypesList() { return FTypesList; }
    StringList &GenTypesList() { return FGenTypesList; }
    TDBEngineType DefaultEngineType() const { return FDefaultEngineType; }
    // A test seam: the engine of the default-engine helpers is fixed to enFibPlus otherwise.
    void SetDefaultEngineTypeForTests(TDBEngineType e) { FDefaultEngineType = e; }
    int AttemptRestoreConn() const { return FAttemptRestoreConn; }

    // ---- timers
    QTimer TimerReconnectInterval;
    TTimerHardDisconnectThreads &TimerHardDisconnectThreads() { return *FTimerHardDisconnectThreads; }
    // The reconnection interval in minutes (negative counts as 0); the timer runs exactly when
    // the interval is not 0.
    void SetReconnectInterval(int minutes);
    // The timers take their intervals from the local settings (the reconnection for now).
    void CheckTimerProperties();

    // ---- the services the module carries, each over the module's connections and settings
    // The barcode scanner and the watched folders (DeviceService.h).
    TDeviceService &Devices();
    // Goods balances, prices and promotions (StockService.h).
    TStockService &Stock();
    // Document numbers and named counters on UIBDB, made on first use (DocNumbering.h).
    TDocNumbering &Numbering();
    // Reference lookups on FibDB, made on first use (RefLookups.h).
    TRefLookups &RefLookups();
    // Marking codes of lots and the marking switches of document reasons (MarkService.h).
    TMarkService &Marks();
    // Named locks across workstations (NamedLocks.h).
    TNamedLocks &Locks();
    // Identity in the exchange network, processed GUIDs, exchange marks and row versions
    // (ExchangeMarks.h).
    TExchangeMarks &Exchange();
    // The HTTP JSON service of this workstation and its client (HttpLink.h).
    THttpLink &Http();
    // Metadata, enumerations, index statistics and packed data (DBCatalog.h).
    TDBCatalog &Catalog();
    // The Firebird events on UIBDB and their handlers (DBEvents.h).
    TDBEvents &Events();
    // The SQL trace of FibDB (SQLTrace.h).
    TSQLTrace &SQLTrace();

    // The exception hook of the global handler once connected: keeps nothing for now.
    void SaveExceptionData(QObject *Sender, const std::exception &E) { Q_UNUSED(Sender); Q_UNUSED(E); }
    // The periodic reconnection: skipped while any long operation runs; UIBDB comes back only
    // when FibDB did.
    void TimerReconnectIntervalTimer();

    // ---- lost connection of FibDB
    static constexpr int WaitForRestoreConnect = 25000;
    // Runs fn after ms milliseconds (a single-shot timer; tests replace it).
    std::function<void(int ms, std::function<void()> fn)> RestoreTimer;

    // ---- connections
    void AfterConnectInit() override;
    // The current login's parameters and the current user's context variable (LoginParams.h).
    void SetLoginParams(QObject *Component) override;
    void SetContextParams(QObject *Component) override;
    // The component's current-user interface (null when it has none); without a component the
    // registered current-user object, or null.
    static std::shared_ptr<IInterfaceUserProgram> GetUserProgramInterface(QObject *Component);

    // ---- default-engine helpers (a transaction of their own each)
    Variant QueryValue(const QString &SQL, const VarArr &Params = {});
    VarArr QueryValues(const QString &SQL, const VarArr &Params = {});
    VarArr QueryValuesRows(const QString &SQL, const VarArr &Params = {});
    Variant QueryValues2D(const QString &SQL, const VarArr &Params = {});
    Variant ExecSQL(const QString &SQL, const VarArr &Params = {});
    Variant UpdateSQL(const QString &SQL, const VarArr &Params = {}) { return ExecSQL(SQL, Params); }
    void ReadQuery(MemDataSet *Destination, const QString &SQL, const VarArr &Params = {});
    using TCustomDM::ExecSQL;
    using TCustomDM::QueryValue;
    using TCustomDM::QueryValues;
    using TCustomDM::QueryValues2D;
    using TCustomDM::QueryValuesRows;
    using TCustomDM::ReadQuery;
    using TCustomDM::UpdateSQL;

    // ---- database variables
    // Set_DB_VARS: TCustomDM's (DataModule.h).
    int ReadDefaultRoundParam();

    // ---- context variables (a transaction or database component; none: the default engine's FibDB)
    Variant GetContextVariable(TContextSpace ContextSpace, const QString &VarName, QObject *Component = nullptr);
    void SetContextVariable(TContextSpace ContextSpace, const QString &VarName, const QString &VarValue,
                            QObject *Component = nullptr);

    // ---- enumerations (the rest in DBCatalog.h): the values of enumeration Name
    QStringList GetEnumArr(const QString &Name) override;

    // ---- notifications
    // One NOTIFY_LOGS row for every workstation (IDMessage 0, an empty Sender or Subject: Null).
    // Never raises: a notification must not break the work that reports it.
    void CreateNotify(const QString &Msg, const QString &Sender, TNotifyLogTypes NOtifyLogType,
                      const QString &Subject, qint64 IDMessage);

protected:
    void BeforeConnect(fb::Database *db) override;
    void AfterConnect(fb::Database *db) override;

private:
    struct TServices;
    std::unique_ptr<TMyDBIniFile> FIni;
    TDBEngineType FDefaultEngineType = enFibPlus;
    int FAttemptRestoreConn = 0;
    StringList FTypesList;
    StringList FGenTypesList;
    bool FRestorePending = false;
    TTimerHardDisconnectThreads *FTimerHardDisconnectThreads = nullptr;
    std::unique_ptr<TServices> FServices;

    void FibDBLostConnect(fb::Database *db);
    void scheduleRestore();
    void tryRestoreConnect();
    void FibDBAfterRestoreConnect();
    fb::Database *defaultEngineDatabase() const;
};
