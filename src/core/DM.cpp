#include "DM.h"
#include "DMConnectionRestore.h"
#include "GlobalExceptReport.h"
#include "ServiceRegistry.h"

#include "ActiveProcessUnit.h"
#include "AppDataFolderUnit.h"
#include "AppIniFile.h"
#include "AutoScanWatch.h"
#include "FbErrorOptions.h"
#include "Balances.h"
#include "GridLayoutList.h"
#include "HardDisconnect.h"
#include "HttpJsonService.h"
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

std::function<void(const QString &)> &sqlLogViewer()
{
    static std::function<void(const QString &)> f;
    return f;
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

const QStringList &TDM::EventNames()
{
    static const QStringList names = {
        QStringLiteral("ini updated"),   QStringLiteral("Need shutdown"), QStringLiteral("New Message"),
        QStringLiteral("Message Sent"),  QStringLiteral("Outgoing Mail"), QStringLiteral("Incoming Mail"),
        QStringLiteral("NOTIFY_LOGS_INSERT"), QStringLiteral("TEST_EVENT"), QStringLiteral("VISITORS_CURRENT")};
    return names;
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

TDM::TDM(QObject *parent) : TCustomDM(parent)
{
    // The error handler's options, all five, for every statement while the module lives.
    fb::SetErrorHandlerOptions(fb::AllErrorHandlerOptions);
    RestoreTimer = [this](int ms, std::function<void()> fn) { QTimer::singleShot(ms, this, std::move(fn)); };
    TimerReconnectInterval.setInterval(0);
    TimerSetGoodsBalances.setInterval(60000);
    // The retry of balance registers a save could not update: once, in the background of the
    // second attachment.
    connect(&TimerSetGoodsBalances, &QTimer::timeout, this, [this] {
        TimerSetGoodsBalances.stop();
        StartGoodsBalancesCatchUp(false);
    });
    // Work left queued by a program that ended between a save's commit and its balances (a
    // crash, a killed process) is caught up soon after connecting, as the timer would.
    connect(this, &TDM::Connected, this, [this] {
        // No event loop will turn here: the queue is worked off before anything else runs.
        if (const auto &log = SynchronousBalanceCatchUp()) {
            const QString line = CatchUpGoodsBalances(FUIBDB);
            if (!line.isEmpty())
                log(line);
            return;
        }
        try {
            if (uib::UIBQueryValueDB(QStringLiteral("select first 1 1 from goods_balances_queue"), {}, FUIBDB).isNullOrEmpty())
                return;
        } catch (const Exception &) {
            return;
        }
        QTimer::singleShot(0, this, [this] {
            if (FUIBDB->Connected())
                StartGoodsBalancesCatchUp(true);
        });
    });
    connect(&TimerReconnectInterval, &QTimer::timeout, this, &TDM::TimerReconnectIntervalTimer);
    FTimerHardDisconnectThreads = new TTimerHardDisconnectThreads(FUIBDB, this);
    FBarCodeScaner = new TzvBarCodeScaner(this);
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
        if (FSQLMonitor)
            SQLMonitorSQL(sql, dt::Now());
    };
    connect(FUIBDB, &fb::Database::detaching, this, [this] { FEventsRegistered = false; });

    // 1.
    FDefaultEngineType = enFibPlus;
    // 2.
    FIni = std::make_unique<TMyDBIniFile>(FFibDB);
    // 3.
    FMyID = -1;
    FMyType = TSTIDTypes::stNone;
    // 4.
    TActiveProcess busy;
    // 5.
    FOldisSkidki = 0;
    FScriptEqualCens = nullptr;
    FScriptEqualRSCens = nullptr;
    FTypesList.Clear();
    FGenTypesList.Clear();
    // 6.
    ReportDefaultFibDB = FFibDB;
    // 7.
    try {
        CheckTimerProperties();
        Checkscanerparams();
        CheckHTTPServer();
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

void TDM::StartGoodsBalancesCatchUp(bool retryOnError)
{
    if (FBalancesThread)
        return; // one run at a time; the running one takes the queue as it finds it
    FBalancesThread = TGoodsBalances::StartSetGoodsBalancesThread([this, retryOnError](TDBThread *t) {
        if (retryOnError && !t->Terminated() && !t->ExceptionMessage().isEmpty())
            TimerSetGoodsBalances.start();
    });
}

TDM::~TDM()
{
    pendingRestores().erase(this);
    auto &hooks = restoredHooks();
    hooks.erase(std::remove_if(hooks.begin(), hooks.end(), [this](const TRestoredHook &h) { return h.Module == this; }), hooks.end());
    fb::SetErrorHandlerOptions(0);
    // A running balance catch-up is stopped and undone before the module goes.
    if (FBalancesThread) {
        TDBThread *t = FBalancesThread.data();
        t->Terminate();
        t->wait();
        if (t->Transaction() && t->Transaction()->Active())
            t->Transaction()->Abandon();
        delete t;
    }
    // No request may run once the module starts going.
    FHttpServer.reset();
    FLockers.clear();
    FLockIdle.clear();
    FTypesList.Clear();
    FGenTypesList.Clear();
    if (ReportDefaultFibDB == FFibDB)
        ReportDefaultFibDB = nullptr;
    FNumbering.reset();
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
        if (db == FUIBDB && !FEventsRegistered)
            registerEvents();
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
}

void TDM::AfterConnectInit()
{
    THookList steps = afterConnectSteps();
    steps.emplace(1, [](TDM &dm) { dm.SaveYesterdaySID(); });
    steps.emplace(2, [](TDM &dm) { dm.FMyID = -1; });
    steps.emplace(3, [](TDM &) {
        if (GetAppIniFile()->ShowNotify())
            GetNotifyManager()->ShowLastNotify(1);
    });
    steps.emplace(4, [](TDM &dm) { emit dm.MainFormMessage(MainFormAfterConnectMessage, 0, 0); });
    steps.emplace(5, [](TDM &dm) { dm.Ini()->SetGridSaver(); });
    steps.emplace(6, [](TDM &dm) { dm.Ini()->CheckTaxSummaryParams(); });
    steps.emplace(7, [](TDM &dm) { dm.UpdateGNVLS(); });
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
// Events

void TDM::RegisterEventHandler(const QString &EventName, TEventHandler handler) { FEventHandlers[EventName] = std::move(handler); }

void TDM::registerEvents()
{
    QPointer<TDM> self(this);
    FUIBDB->RegisterEvents(EventNames(), [self](const QString &name, int count) {
        if (self)
            self->deliverEvent(name, count);
    });
    FEventsRegistered = true;
}

// ---------------------------------------------------------------------------------------------
// Lost connection of FibDB: the failing call raises to its caller; the module waits and
// attaches again until it succeeds.

void TDM::FibDBLostConnect(fb::Database *)
{
    if (FRestorePending)
        return;
    CreateHint(QStringLiteral("Подключение к базе данных утеряно. Автоматическое восстановление начнется через ")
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
        CreateHint(QStringLiteral("Попытка восстановить подключение к базе данных №") + QString::number(FAttemptRestoreConn),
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
        if (FUIBDB->Connected() && !FEventsRegistered)
            registerEvents();
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при попытке восстановления активного состояния"), 120);
    }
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
// SQL trace

void TDM::SQLMonitorSQL(const QString &EventText, DateTime)
{
    try {
        TLogFile log(GetSQLMonitorLogName(), false, 10000000);
        log.AddStr(EventText);
    } catch (...) {
        // the trace never disturbs the statement
    }
}

QString TDM::GetSQLMonitorLogName()
{
    return GetAppLocalDataFolder() + QFileInfo(GetProgramFilePath()).completeBaseName() + QStringLiteral(".sql.log");
}

void TDM::SetSQLLogViewer(std::function<void(const QString &)> viewer) { sqlLogViewer() = std::move(viewer); }

void TDM::ShowSQLLog()
{
    try {
        const QString name = GetSQLMonitorLogName();
        if (QFileInfo::exists(name)) {
            if (sqlLogViewer())
                sqlLogViewer()(name);
        } else {
            CreateHintW(QStringLiteral("Файл лога ") + name + QStringLiteral(" не найден. Возможно, лог еще не использовался."));
        }
    } catch (...) {
    }
}

void TDM::FIBParamsToText(fb::Statement &Query, QString &Text)
{
    QStringList lines;
    const int n = Query.ParamCount();
    for (int i = 0; i < n; ++i)
        lines << Query.ParamName(i) + QLatin1Char('=') + Query.Param(i).toString();
    Text = lines.join(QLatin1Char('\r'));
}

// ---------------------------------------------------------------------------------------------
// Database variables

void TDM::Set_DB_VARS(const QString &VAR_NAME, const Variant &Value)
{
    Variant v = Value;
    if (v.type() == Variant::Bool)
        v = Variant(v.toBool() ? 1 : 0);
    const QString column = DbVarsColumn(VAR_NAME);
    if (!column.isEmpty())
        uib::UIBExecSQL(QStringLiteral("update DB_VARS set ") + fib::QuoteIdentifier(column) + QStringLiteral("=:VAL"), {v},
                        FUIBDB);
    else
        uib::UIBExecSQL(QStringLiteral("update or insert into DB_VARS_EXTENDED (FVALUE,NAME) values (:FVALUE,:NAME) matching(NAME)"),
                        {v.isNullOrEmpty() ? Variant::null() : Variant(v.toString()), VAR_NAME}, FUIBDB);
}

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

// ---------------------------------------------------------------------------------------------
// Metadata and SQL text

bool TDM::TableExists(const QString &TableName) { return uib::UIBTableExists(FUIBDB, TableName); }

fib::ProcParamsARR TDM::GetProcParameters(const QString &ProcName, bool Input)
{
    fib::ProcParamsARR params;
    uib::UIBGetProcedureParams(FUIBDB, ProcName, Input, params);
    return params;
}

bool TDM::IsProcedure(const QString &ProcName) { return uib::UIBProcedureExists(FUIBDB, ProcName); }

QString TDM::GetFieldsSQL(const QString &SourceName, const QString &SourceAliasName, const QString &DestinationAliasName,
                          bool Quote)
{
    return GetFieldsSQL(SourceName, SourceAliasName, DestinationAliasName, Quote, {}, {});
}

QString TDM::GetFieldsSQL(const QString &SourceName, const QString &SourceAliasName, const QString &DestinationAliasName,
                          bool Quote, const QStringList &FieldList, const QStringList &ExclusionList)
{
    QString text;
    fib::GetFieldsSQL(FFibDB, SourceName, text, Quote, SourceAliasName, DestinationAliasName, FieldList, ExclusionList);
    return text;
}

QString TDM::zvRoundToSQL(const QString &Value, int Digits, int RoundMode) { return ::zvRoundToSQL(Value, Digits, RoundMode); }

// ---------------------------------------------------------------------------------------------
// Enumerations

TEnumParams TDM::GetEnum(const QString &Name)
{
    TEnumParams r;
    const Variant id = QueryValue(QStringLiteral("select first 1 id from enums where upper(name)=:name"), {Name.toUpper()});
    if (id.isNullOrEmpty())
        return r;
    r.ID = id.toInt64();
    r.Value = AsString(QueryValue(QStringLiteral("select fvalues from enums where id=:id"), {r.ID}));
    r.Delimiter = r.Value.contains(QLatin1Char(',')) ? QLatin1Char(',') : QLatin1Char(';');
    return r;
}

QStringList TDM::GetEnumArr(const QString &Name)
{
    const TEnumParams e = GetEnum(Name);
    if (e.Value.isEmpty())
        return {};
    return e.Value.split(e.Delimiter);
}

void TDM::GetEnumList(const QString &Name, StringList &List)
{
    List.Clear();
    for (const QString &item : GetEnumArr(Name))
        List.Add(item);
}

std::vector<int> TDM::GetEnumNDSArr()
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    std::vector<int> out;
    for (const QString &item : GetEnumArr(QStringLiteral("nds"))) {
        if (!digits.match(item).hasMatch())
            continue;
        bool ok = false;
        const int v = item.toInt(&ok);
        if (ok)
            out.push_back(v);
    }
    return out;
}

void TDM::AddEnum(const QString &Name, const QString &Value)
{
    const TEnumParams e = GetEnum(Name);
    if (e.ID != 0) {
        const QChar delimiter = e.Delimiter.isNull() ? QLatin1Char(';') : e.Delimiter;
        if (e.Value.toUpper().split(delimiter).contains(Value.toUpper()))
            return;
        QString values = e.Value;
        if (!values.isEmpty())
            values += delimiter;
        values += Value;
        ExecSQL(QStringLiteral("update enums set fvalues = :fvalues where id = :id"), {values, e.ID});
    } else {
        ExecSQL(QStringLiteral("insert into enums(name,fvalues) values (:name,:fvalues)"), {Name, Value});
    }
}

// ---------------------------------------------------------------------------------------------
// Identity in the exchange network

qint64 TDM::MyID()
{
    if (FMyID == -1)
        FMyID = AsInt64(GET_DB_VARS(QStringLiteral("STID")), 0);
    return FMyID;
}

TSTIDTypes TDM::MyType()
{
    MyID();
    return FMyType;
}

TSubscriberProperties TDM::FindSubscriber(qint64 ID)
{
    TSubscriberProperties r;
    if (ID != 0) {
        const VarArr row = UIB().QueryValues(
            QStringLiteral("select id, isdisabled, zentar_mail, regdt From STID_STORAGES where id = :id"), {ID}, nullptr);
        if (!row.empty()) {
            r.ID = AsInt64(row[0], -1);
            r.Enabled = AsInteger(row[1], 0) == 0;
            r.main_mail = AsString(row[2]);
            r.regdt = row[3].isNullOrEmpty() ? 0 : row[3].toDateTime();
            r.DBType = TSTIDTypes::stStorage;
            r.TypeCode = QStringLiteral("STOR");
        }
        return r;
    }
    r.ID = 0;
    r.Name = QStringLiteral("Peloria2");
    r.Enabled = true;
    try {
        r.main_mail = AsString(GET_DB_VARS(QStringLiteral("main_address")));
    } catch (...) {
        r.main_mail.clear();
    }
    r.regdt = dt::EncodeDate(2011, 1, 1);
    r.DBType = TSTIDTypes::stMain;
    r.TypeCode = QStringLiteral("MAIN");
    return r;
}

TSubscriberProperties TDM::FindSubscriber(const QString &EMAIL)
{
    const QString mail = EMAIL.trimmed().toUpper();
    if (mail.isEmpty())
        return FindSubscriber(qint64(-1));
    if (mail == AsString(GET_DB_VARS(QStringLiteral("main_address"))).toUpper())
        return FindSubscriber(qint64(0));
    const Variant id = QueryValue(QStringLiteral("select id From subscriber where zentar_mail = :email"), {EMAIL});
    if (id.isNullOrEmpty())
        return FindSubscriber(qint64(-1));
    return FindSubscriber(id.toInt64());
}

QString TDM::MyStringIdentity() { return FindSubscriber(MyID()).Name; }

// ---------------------------------------------------------------------------------------------
// Named locks

namespace {

bool validLockName(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(name).hasMatch();
}

} // namespace

bool TDM::LockParam(const QString &ParamName)
{
    try {
        if (!validLockName(ParamName))
            return false;
        const QString key = QStringLiteral("LOCKERS_") + ParamName;
        if (FLockers.count(key))
            return false;
        // The statement of the name's last lock, still prepared, when it ended cleanly.
        std::unique_ptr<fb::Statement> q;
        if (auto idle = FLockIdle.find(key); idle != FLockIdle.end()) {
            q = std::move(idle->second);
            FLockIdle.erase(idle);
        }
        if (!q || q->GetTransaction()->Active() || q->GetTransaction()->DefaultDatabase() != FUIBDB) {
            q.reset(uib::NewUIBQueryDB(nullptr, FUIBDB, true, false));
            q->setObjectName(key);
        }
        fb::Transaction *tr = q->GetTransaction();
        const QString lockSQL = QStringLiteral("select id from lockers where name = :name  with lock ");
        try {
            // The lock's transaction stays open until UnLockparam; on a failure it goes with
            // the query, rolled back.
            tr->StartTransaction();
            q->SetSQL(lockSQL);
            q->SetParam(0, ParamName);
            q->Execute();
            if (!q->HasRow()) {
                // The row to lock is created (and committed) first, then locked.
                q->closeCursor();
                q->SetSQL(QStringLiteral("insert into lockers (name) values (:name)"));
                q->SetParam(0, ParamName);
                q->Execute();
                q->closeCursor();
                tr->Commit();
                tr->StartTransaction();
                q->SetSQL(lockSQL);
                q->SetParam(0, ParamName);
                q->Execute();
            }
            if (!q->HasRow())
                throw EDatabaseError(QStringLiteral("Блокировка ") + ParamName + QStringLiteral(" не получена"));
        } catch (...) {
            q->closeCursor();
            return false;
        }
        FLockers[key] = std::move(q);
        return true;
    } catch (...) {
        return false;
    }
}

void TDM::UnLockparam(const QString &ParamName, bool DeleteParam)
{
    const QString key = QStringLiteral("LOCKERS_") + ParamName;
    auto it = FLockers.find(key);
    if (it == FLockers.end())
        return;
    std::unique_ptr<fb::Statement> q = std::move(it->second);
    FLockers.erase(it);
    try {
        q->closeCursor();
        if (DeleteParam) {
            q->SetSQL(QStringLiteral("delete from lockers where name = :name"));
            q->SetParam(0, ParamName);
            q->Execute();
        }
        q->GetTransaction()->Commit();
        keepLockStatement(key, std::move(q));
    } catch (...) {
        // the transaction ends with the query
    }
}

fb::Statement *TDM::LockStatement(const QString &ParamName)
{
    const auto it = FLockers.find(QStringLiteral("LOCKERS_") + ParamName);
    if (it == FLockers.end())
        return nullptr;
    fb::Statement *lock = it->second.get();
    if (auto *work = lock->findChild<fb::Statement *>(QString(), Qt::FindDirectChildrenOnly))
        return work;
    // A child of the lock's statement, which owns the transaction too: the transaction is made
    // its last child again so that the work statement goes before it when the lock's goes.
    fb::Transaction *tr = lock->GetTransaction();
    auto *work = new fb::Statement(lock, tr);
    tr->setParent(nullptr);
    tr->setParent(lock);
    return work;
}

void TDM::UnLockparamCommitting(const QString &ParamName)
{
    const QString key = QStringLiteral("LOCKERS_") + ParamName;
    auto it = FLockers.find(key);
    if (it == FLockers.end())
        return;
    // Out of the register first: whatever the commit does, the lock is no longer this program's
    // (a failed commit leaves the transaction to the query, which rolls it back).
    std::unique_ptr<fb::Statement> q = std::move(it->second);
    FLockers.erase(it);
    q->closeCursor();
    q->GetTransaction()->Commit();
    keepLockStatement(key, std::move(q));
}

// Kept for the name's next lock (a run of exports locks once per request); a few names at most.
void TDM::keepLockStatement(const QString &key, std::unique_ptr<fb::Statement> q)
{
    if (FLockIdle.size() >= 8)
        FLockIdle.erase(FLockIdle.begin());
    FLockIdle[key] = std::move(q);
}
