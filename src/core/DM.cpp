#include "DM.h"
#include "DBCatalog.h"
#include "DBEvents.h"
#include "SQLTrace.h"
#include "DeviceService.h"
#include "DocNumbering.h"
#include "ExchangeMarks.h"
#include "HttpLink.h"
#include "MarkService.h"
#include "NamedLocks.h"
#include "RefLookups.h"
#include "StockService.h"
#include "DMConnectionRestore.h"
#include "GlobalExceptReport.h"
#include "ServiceRegistry.h"

#include "ActiveProcessUnit.h"
#include "AppDataFolderUnit.h"
#include "AppIniFile.h"
#include "AutoScanWatch.h"
#include "FbErrorOptions.h"
#include "FbErrorTexts.h"
#include "Balances.h"
#include "GridLayoutList.h"
#include "HardDisconnect.h"
#include "LogFileUnit.h"
#include "LoginParams.h"
#include "NotifyManager.h"
#include "Rounding.h"
#include "TaxSummaryUnit.h"
#include "UibHelpers.h"
#include "WorkScope.h"
#include "zvShowHintUnit.h"
#include "zvVariants.h"
#include "zvWaitUnit1.h"

#include <set>
#include <QFileInfo>
#include <QRegularExpression>

QPointer<fb::Database> ReportDefaultFibDB;

namespace {

TDM *&globalDM()
{
    static TDM *dm = nullptr;
    return dm;
}

using THookList = std::multimap<int, TDM::THook>;

THookList &startupChecks()
{
    static THookList l;
    return l;
}

THookList &afterConnectSteps()
{
    static THookList l;
    return l;
}

const QString ConnHeader = QStringLiteral("Подключение к БД");
// The main window's message after every connect.
constexpr int MainFormAfterConnectMessage = 1567;

} // namespace

TDM *DM() { return globalDM(); }

void TDM::RegisterStartupCheck(int order, THook hook) { startupChecks().emplace(order, std::move(hook)); }
void TDM::RegisterAfterConnectStep(int step, THook hook) { afterConnectSteps().emplace(step, std::move(hook)); }

void TDM::ClearHooksForTests()
{
    startupChecks().clear();
    afterConnectSteps().clear();
}

// ---------------------------------------------------------------------------------------------
// Creation and destruction

namespace {
// The data modules whose restore is pending.
std::set<const TDM *> &pendingRestores()
{
    static std::set<const TDM *> modules;
    return modules;
}
} // namespace

bool ConnectionRestorePending(const TDM *dm) { return dm && pendingRestores().count(dm) > 0; }

bool ConnectionAwayError(const TDM *dm, const std::exception &E)
{
    if (const auto *fe = dynamic_cast<const EFbError *>(&E); fe && fb::IsConnectionLost(*fe))
        return true;
    return ConnectionRestorePending(dm) && dynamic_cast<const EDatabaseError *>(&E) != nullptr;
}

namespace {
struct TRestoredHook
{
    const TDM *Module;
    QPointer<QObject> Context;
    std::function<void()> Fn;
};
std::vector<TRestoredHook> &restoredHooks()
{
    static std::vector<TRestoredHook> hooks;
    return hooks;
}
} // namespace

void OnConnectionRestored(const TDM *dm, QObject *Context, std::function<void()> Fn)
{
    auto &hooks = restoredHooks();
    hooks.erase(std::remove_if(hooks.begin(), hooks.end(), [](const TRestoredHook &h) { return !h.Context; }), hooks.end());
    hooks.push_back({dm, Context, std::move(Fn)});
}

// The services the module carries, each given what it uses: the connections with their prepared
// reads, one of them, the settings, a sibling service or a function of the module. The stock
// service is made with the module (it follows the module's connects from the start), the
// scanner's where the module makes its timers, numbering and lookups on first use.
struct TDM::TServices
{
    TServices(TDM &dm, TMyDBIniFile *ini)
        : Stock(std::make_unique<TStockService>(dm, ini)), Http(std::make_unique<THttpLink>()),
          Marks(std::make_unique<TMarkService>(dm, *Http, [&dm]() -> TRefLookups & { return dm.RefLookups(); })),
          Locks(std::make_unique<TNamedLocks>(dm.GetDB())), Exchange(std::make_unique<TExchangeMarks>(dm)),
          Catalog(std::make_unique<TDBCatalog>(dm)),
          Events(std::make_unique<TDBEvents>(dm.GetDB(), ini,
                                             [&dm](int Msg, qint64 wParam, qint64 lParam) {
                                                 emit dm.MessageToAllForms(Msg, wParam, lParam);
                                             })),
          SQLTrace(std::make_unique<TSQLTrace>())
    {
    }
    std::unique_ptr<TDeviceService> Devices;
    std::shared_ptr<TRefLookups> RefLookups;
    std::unique_ptr<TDocNumbering> Numbering;
    std::unique_ptr<TStockService> Stock;
    std::unique_ptr<THttpLink> Http;
    std::unique_ptr<TMarkService> Marks;
    std::unique_ptr<TNamedLocks> Locks;
    std::unique_ptr<TExchangeMarks> Exchange;
    std::unique_ptr<TDBCatalog> Catalog;
    std::unique_ptr<TDBEvents> Events;
    std::unique_ptr<TSQLTrace> SQLTrace;
};

TDeviceService &TDM::Devices() { return *FServices->Devices; }
TStockService &TDM::Stock() { return *FServices->Stock; }
TMarkService &TDM::Marks() { return *FServices->Marks; }
TNamedLocks &TDM::Locks() { return *FServices->Locks; }
TExchangeMarks &TDM::Exchange() { return *FServices->Exchange; }
THttpLink &TDM::Http() { return *FServices->Http; }
TDBCatalog &TDM::Catalog() { return *FServices->Catalog; }
TDBEvents &TDM::Events() { return *FServices->Events; }
TSQLTrace &TDM::SQLTrace() { return *FServices->SQLTrace; }

TDocNumbering &TDM::Numbering()
{
    if (!FServices->Numbering)
        FServices->Numbering = std::make_unique<TDocNumbering>(FUIBDB, FIni.get());
    return *FServices->Numbering;
}

TRefLookups &TDM::RefLookups()
{
    if (!FServices->RefLookups)
        FServices->RefLookups = std::make_shared<TRefLookups>(FFibDB, FIni.get());
    return *FServices->RefLookups;
}

void TDM::CheckTimerProperties()
{
    TActiveProcess busy;
    SetReconnectInterval(GetAppIniFile()->ReconnectInterval());
    Devices().CheckAutoScanDir();
}

QStringList TDM::GetEnumArr(const QString &Name) { return Catalog().GetEnumArr(Name); }

TDM::TDM(QObject *parent) : TCustomDM(parent)
{
    // The error handler's options, all five, for every statement while the module lives.
    fb::SetErrorHandlerOptions(fb::AllErrorHandlerOptions);
    // Error windows show an engine error in the user's words.
    SetExceptionTextHook([](const std::exception &e) {
        const auto *fe = dynamic_cast<const EFbError *>(&e);
        return fe ? fb::UserErrorText(*fe) : QString();
    });
    RestoreTimer = [this](int ms, std::function<void()> fn) { QTimer::singleShot(ms, this, std::move(fn)); };
    TimerReconnectInterval.setInterval(0);
    // The database-wide settings come before the services that are given them (2. below).
    FIni = std::make_unique<TMyDBIniFile>(FFibDB);
    FServices = std::make_unique<TServices>(*this, FIni.get());
    // The balance catch-up follows every connect, before any later receiver of Connected.
    connect(this, &TDM::Connected, this, [this] { FServices->Stock->CatchUpAfterConnect(); });
    connect(&TimerReconnectInterval, &QTimer::timeout, this, &TDM::TimerReconnectIntervalTimer);
    FTimerHardDisconnectThreads = new TTimerHardDisconnectThreads(FUIBDB, this);
    FServices->Devices = std::make_unique<TDeviceService>(this, [this](const QString &Message, const QString &Subject) {
        CreateNotify(Message, QString(), atError, Subject, 0);
    });
    FFibDB->OnConnectionLost = [this](fb::Database *db) { FibDBLostConnect(db); };
    // A loss seen first on the second connection (the cash desk's balance reads, the journals)
    // restores both as well.
    FUIBDB->OnConnectionLost = [this](fb::Database *db) { FibDBLostConnect(db); };
    // A call that failed with the lost connection needs no error window of its own: the alert
    // above tells of the outage once.
    SetSilentExceptionFilter([](const std::exception &e) {
        const auto *fe = dynamic_cast<const EFbError *>(&e);
        return fe && fb::IsConnectionLost(*fe) && fe->message().startsWith(QString::fromUtf8(fb::LostConnectionText));
    });
    FFibDB->OnTrace = [this](const QString &sql, const std::vector<Variant> &) {
        if (FServices->SQLTrace->SQLMonitor())
            FServices->SQLTrace->SQLMonitorSQL(sql, dt::Now());
    };
    connect(FUIBDB, &fb::Database::detaching, this, [this] { FServices->Events->Detached(); });

    // 1.
    FDefaultEngineType = enFibPlus;
    // 2. the settings (made above, before the services)
    // 3.
    FServices->Exchange->ForgetMyID();
    // 4.
    TActiveProcess busy;
    // 5.
    FServices->Stock->SetOldisSkidki(0);
    FServices->Stock->FScriptEqualCens = nullptr;
    FServices->Stock->FScriptEqualRSCens = nullptr;
    FTypesList.Clear();
    FGenTypesList.Clear();
    // 6.
    ReportDefaultFibDB = FFibDB;
    // 7.
    try {
        CheckTimerProperties();
        Devices().Checkscanerparams();
        Http().CheckHTTPServer();
        for (auto &[order, hook] : startupChecks())
            hook(*this);
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }

    if (!globalDM()) {
        globalDM() = this;
        RegisterServices();
        // Units below the core (the quick-phrase editor …) share the program's settings object.
        ServiceRegistry::instance().RegisterUnowned<TMyDBIniFileBase>(FIni.get());
    }
}

TDM::~TDM()
{
    pendingRestores().erase(this);
    auto &hooks = restoredHooks();
    hooks.erase(std::remove_if(hooks.begin(), hooks.end(), [this](const TRestoredHook &h) { return h.Module == this; }), hooks.end());
    fb::SetErrorHandlerOptions(0);
    SetExceptionTextHook({});
    // A running balance catch-up is stopped and undone before the module goes.
    FServices->Stock.reset();
    // No request may run once the module starts going.
    FServices->Http.reset();
    FServices->Locks.reset();
    FTypesList.Clear();
    FGenTypesList.Clear();
    if (ReportDefaultFibDB == FFibDB)
        ReportDefaultFibDB = nullptr;
    FServices->Numbering.reset();
    if (GetService<TMyDBIniFileBase>().get() == FIni.get())
        ServiceRegistry::instance().Unregister<TMyDBIniFileBase>();
    FIni.reset();
    if (globalDM() == this) {
        // the pop-ups read through the program's module
        FreeNotifyManager();
        globalDM() = nullptr;
    }
}

// ---------------------------------------------------------------------------------------------
// Connections

void TDM::SetLoginParams(QObject *Component) { ::SetLoginParams(Component); }
void TDM::SetContextParams(QObject *Component) { ::SetContextParams(Component); }

std::shared_ptr<IInterfaceUserProgram> TDM::GetUserProgramInterface(QObject *Component)
{
    return ::GetUserProgramInterface(Component);
}

void TDM::BeforeConnect(fb::Database *db) { SetLoginParams(db); }

void TDM::AfterConnect(fb::Database *db)
{
    try {
        SetContextParams(db);
        if (db == FUIBDB && !Events().EventsRegistered())
            Events().Register();
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
}

void TDM::AfterConnectInit()
{
    THookList steps = afterConnectSteps();
    steps.emplace(1, [](TDM &dm) { dm.Exchange().SaveYesterdaySID(); });
    steps.emplace(2, [](TDM &dm) { dm.Exchange().ForgetMyID(); });
    steps.emplace(3, [](TDM &) {
        if (GetAppIniFile()->ShowNotify())
            GetNotifyManager()->ShowLastNotify(1);
    });
    steps.emplace(4, [](TDM &dm) { emit dm.MainFormMessage(MainFormAfterConnectMessage, 0, 0); });
    steps.emplace(5, [](TDM &dm) { dm.Ini()->SetGridSaver(); });
    steps.emplace(6, [](TDM &dm) { dm.Ini()->CheckTaxSummaryParams(); });
    steps.emplace(7, [](TDM &dm) { dm.Stock().UpdateGNVLS(); });
    steps.emplace(8, [](TDM &dm) { setDefaultRoundMode(dm.ReadDefaultRoundParam()); });
    // the grids' switches; the report layer adds its own to step 9
    steps.emplace(9, [](TDM &) {
        if (const auto user = ::GetUserProgramInterface()) {
            GridEditorAllowed = user->CheckPolicy(QStringLiteral("УСТАНОВКИ:ТАБЛИЦЫ:РЕДАКТОР"));
            TableExportAllowed = user->CheckPolicy(QStringLiteral("УСТАНОВКИ:ТАБЛИЦЫ:ЭКСПОРТ"));
        }
    });
    try {
        for (auto &[step, hook] : steps)
            hook(*this);
    } catch (const Exception &e) {
        CreateHintE(e.message());
    } catch (const std::exception &e) {
        CreateHintE(QString::fromLocal8Bit(e.what()));
    }
    emit Connected();
}

void TDM::SetReconnectInterval(int minutes)
{
    const int ms = minutes > 0 ? minutes * 60000 : 0;
    TimerReconnectInterval.setInterval(ms);
    if (ms != 0)
        TimerReconnectInterval.start();
    else
        TimerReconnectInterval.stop();
}

void TDM::TimerReconnectIntervalTimer()
{
    // While a lost connection's restore is pending the restore alone attaches again.
    if (TActiveProcess::Count() > 0 || FRestorePending)
        return;
    TActiveProcess busy;
    try {
        const bool wasConnected = FFibDB->Connected();
        try {
            FFibDB->Detach();
        } catch (...) {
        }
        if (wasConnected) {
            try {
                OpenConnection(FFibDB);
            } catch (...) {
            }
        }
        try {
            FUIBDB->Detach();
        } catch (...) {
        }
        if (FFibDB->Connected())
            OpenConnection(FUIBDB);
    } catch (...) {
        // the next tick tries again
    }
}

// ---------------------------------------------------------------------------------------------
// Lost connection of FibDB: the failing call raises to its caller; the module waits and
// attaches again until it succeeds.

void TDM::FibDBLostConnect(fb::Database *)
{
    if (FRestorePending)
        return;
    CreateHintFor(QString::fromLatin1(fb::LostConnectionCause),
                  QStringLiteral("Подключение к базе данных утеряно. Автоматическое восстановление начнется через ")
                      + QString::number(WaitForRestoreConnect / 1000) + QStringLiteral(" секунд."),
                  ConnHeader);
    scheduleRestore();
}

void TDM::scheduleRestore()
{
    FRestorePending = true;
    pendingRestores().insert(this);
    QPointer<TDM> self(this);
    RestoreTimer(WaitForRestoreConnect, [self] {
        if (self)
            self->tryRestoreConnect();
    });
}

void TDM::tryRestoreConnect()
{
    try {
        try {
            FFibDB->Detach();
        } catch (...) {
        }
        BeforeConnect(FFibDB);
        FFibDB->Attach();
        // The second connection went with the server too, whether or not a call has noticed.
        try {
            FUIBDB->Detach();
        } catch (...) {
        }
        OpenConnection(FUIBDB);
    } catch (const Exception &) {
        ++FAttemptRestoreConn;
        CreateHintFor(QString::fromLatin1(fb::LostConnectionCause),
                      QStringLiteral("Попытка восстановить подключение к базе данных №") + QString::number(FAttemptRestoreConn),
                      ConnHeader);
        scheduleRestore();
        return;
    }
    FRestorePending = false;
    pendingRestores().erase(this);
    FibDBAfterRestoreConnect();
}

void TDM::FibDBAfterRestoreConnect()
{
    FAttemptRestoreConn = 0;
    try {
        SetContextParams(FFibDB);
        if (FUIBDB->Connected() && !Events().EventsRegistered())
            Events().Register();
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при попытке восстановления активного состояния"), 120);
    }
    // What told of the outage (this module's notices, the windows' refusals meanwhile) has ended.
    CloseHintsOf(QString::fromLatin1(fb::LostConnectionCause));
    CreateHint(QStringLiteral("Подключение к базе данных восстановлено. Вы можете продолжить работу."), ConnHeader);
    // The windows that waited for the connection read again; a hook may add hooks or close its
    // window, so the list is walked as it was.
    const std::vector<TRestoredHook> hooks = restoredHooks();
    for (const TRestoredHook &h : hooks) {
        if (h.Module != this || !h.Context)
            continue;
        try {
            h.Fn();
        } catch (const Exception &e) {
            CreateHintE(e.message(), QStringLiteral("Ошибка при попытке восстановления активного состояния"), 120);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Default-engine helpers

fb::Database *TDM::defaultEngineDatabase() const
{
    switch (FDefaultEngineType) {
    case enFibPlus: return FFibDB;
    case enUIB: return FUIBDB;
    default: throw EDBEngineExcept(QStringLiteral("Не реализовано для данного типа движка баз данных"));
    }
}

Variant TDM::QueryValue(const QString &SQL, const VarArr &Params)
{
    return SideQueryValue(defaultEngineDatabase() == FUIBDB, SQL, Params, nullptr);
}

VarArr TDM::QueryValues(const QString &SQL, const VarArr &Params)
{
    return SideQueryValues(defaultEngineDatabase() == FUIBDB, SQL, Params, nullptr);
}

VarArr TDM::QueryValuesRows(const QString &SQL, const VarArr &Params)
{
    return SideQueryValuesRows(defaultEngineDatabase() == FUIBDB, SQL, Params, nullptr);
}

Variant TDM::QueryValues2D(const QString &SQL, const VarArr &Params)
{
    return SideQueryValues2D(defaultEngineDatabase() == FUIBDB, SQL, Params, nullptr);
}

Variant TDM::ExecSQL(const QString &SQL, const VarArr &Params)
{
    return SideExecSQL(defaultEngineDatabase() == FUIBDB, SQL, Params, nullptr);
}

void TDM::ReadQuery(MemDataSet *Destination, const QString &SQL, const VarArr &Params)
{
    SideReadQuery(defaultEngineDatabase() == FUIBDB, Destination, SQL, Params, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Database variables

int TDM::ReadDefaultRoundParam() { return AsInteger(GET_DB_VARS(QStringLiteral("defaultroundparam")), 0); }

// ---------------------------------------------------------------------------------------------
// Context variables

Variant TDM::GetContextVariable(TContextSpace ContextSpace, const QString &VarName, QObject *Component)
{
    return uib::GetContextVariable(Component ? Component : defaultEngineDatabase(), ContextSpace, VarName);
}

void TDM::SetContextVariable(TContextSpace ContextSpace, const QString &VarName, const QString &VarValue, QObject *Component)
{
    uib::SetContextVariable(Component ? Component : defaultEngineDatabase(), ContextSpace, VarName, VarValue);
}

