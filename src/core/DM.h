#pragma once
// The program's one data module: both connections with the current login, the database-wide
// settings, the timers of the core, the Firebird event listener, the lost-connection restore
// and the periodic reconnection, the one-line SQL helpers of the default engine, database and
// context variables, metadata, enumerations, the database's identity in the exchange network
// and named locks across workstations. Created before the login; no connection is opened at
// creation. Main thread only, except the helpers called with a transaction of the caller's own.
// A file that needs only the module as a pointer, its connections, its settings or the one-line
// SQL helpers includes DMQueries.h, which this header includes, instead.
#include "DMQueries.h"
#include "DocNumbering.h"
#include "MyDBIniFile.h"
#include "RefLookups.h"
#include "DBThread.h"
#include "DataModule.h"
#include "HardDisconnect.h"
#include "InterfaceUserProgram.h"
#include "StringList.h"
#include "UibHelpers.h"
#include "Rational.h"
#include "PriceRegisters.h"
#include "Discounts.h"
#include "zvBarCodeScaner.h"

#include <QPointer>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>

class Field;
class QIODevice;
struct TAutoScanWatch;
class THttpJsonService;
struct TMarkStatus;
enum TMarkType : int;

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
    int OldisSkidki() const { return FOldisSkidki; }
    void SetOldisSkidki(int v) { FOldisSkidki = v; }
    // The compiled price scripts of the price helpers, made on first use (none at creation).
    QPointer<QObject> FScriptEqualCens;
    QPointer<QObject> FScriptEqualRSCens;
    QPointer<TDBThread> FBalancesThread;

    // ---- timers
    QTimer TimerReconnectInterval;
    QTimer TimerSetGoodsBalances;
    // The background balance catch-up (the timer's and the one after connecting): started
    // unless one runs; retryOnError starts the timer again when the run fails.
    void StartGoodsBalancesCatchUp(bool retryOnError);
    TDBThread *GoodsBalancesThread() const { return FBalancesThread.data(); }
    TTimerHardDisconnectThreads &TimerHardDisconnectThreads() { return *FTimerHardDisconnectThreads; }
    // The reconnection interval in minutes (negative counts as 0); the timer runs exactly when
    // the interval is not 0.
    void SetReconnectInterval(int minutes);
    // The timers take their intervals from the local settings (the reconnection for now).
    void CheckTimerProperties();

    // ---- devices and watched folders
    // The barcode scanner driver of the program.
    TzvBarCodeScaner *BarCodeScaner() const { return FBarCodeScaner; }
    // Closes and reopens the scanner with the current local settings.
    void Checkscanerparams();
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

    // The exception hook of the global handler once connected: keeps nothing for now.
    void SaveExceptionData(QObject *Sender, const std::exception &E) { Q_UNUSED(Sender); Q_UNUSED(E); }
    // The periodic reconnection: skipped while any long operation runs; UIBDB comes back only
    // when FibDB did.
    void TimerReconnectIntervalTimer();

    // ---- Firebird events on UIBDB
    static const QStringList &EventNames();
    // The reaction to one event (DMEvents.cpp); a failing reaction becomes an error alert.
    void UIBEventsEvent(const QString &EventName, int Count);
    using TEventHandler = std::function<void(const QString &EventName, int Count)>;
    // The handler of one event, called on the main thread (replaces an earlier one).
    void RegisterEventHandler(const QString &EventName, TEventHandler handler);
    bool EventsRegistered() const { return FEventsRegistered; }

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

    // ---- SQL trace of FibDB
    bool SQLMonitor() const { return FSQLMonitor; }
    void SetSQLMonitor(bool on) { FSQLMonitor = on; }
    void SQLMonitorSQL(const QString &EventText, DateTime EventTime);
    static QString GetSQLMonitorLogName();
    void ShowSQLLog();
    // Opens a text file in a read-only viewer (installed by the windows library).
    static void SetSQLLogViewer(std::function<void(const QString &fileName)> viewer);
    // "NAME=value" lines joined by #13.
    static void FIBParamsToText(fb::Statement &Query, QString &Text);

    // ---- database variables
    // A Boolean is stored as 1 or 0; a column of DB_VARS is updated there, any other name
    // goes to DB_VARS_EXTENDED; a write transaction of its own.
    void Set_DB_VARS(const QString &VAR_NAME, const Variant &Value);
    int ReadDefaultRoundParam();

    // ---- context variables (a transaction or database component; none: the default engine's FibDB)
    Variant GetContextVariable(TContextSpace ContextSpace, const QString &VarName, QObject *Component = nullptr);
    void SetContextVariable(TContextSpace ContextSpace, const QString &VarName, const QString &VarValue,
                            QObject *Component = nullptr);

    // ---- metadata
    bool TableExists(const QString &TableName);
    fib::ProcParamsARR GetProcParameters(const QString &ProcName, bool Input);
    bool IsProcedure(const QString &ProcName);
    QString GetFieldsSQL(const QString &SourceName, const QString &SourceAliasName, const QString &DestinationAliasName,
                         bool Quote);
    QString GetFieldsSQL(const QString &SourceName, const QString &SourceAliasName, const QString &DestinationAliasName,
                         bool Quote, const QStringList &FieldList, const QStringList &ExclusionList);
    static QString zvRoundToSQL(const QString &Value, int Digits, int RoundMode);

    // ---- enumerations
    TEnumParams GetEnum(const QString &Name);
    QStringList GetEnumArr(const QString &Name) override;
    void GetEnumList(const QString &Name, StringList &List);
    std::vector<int> GetEnumNDSArr();
    void AddEnum(const QString &Name, const QString &Value);

    // ---- identity in the exchange network
    qint64 MyID();
    TSTIDTypes MyType();
    TSubscriberProperties FindSubscriber(qint64 ID);
    TSubscriberProperties FindSubscriber(const QString &EMAIL);
    QString MyStringIdentity();
    QString MyName() { return MyStringIdentity(); }
    qint64 CachedMyID() const { return FMyID; }

    // ---- document numbers and named counters (on UIBDB, with the module's settings)
    // The next number of a document kind; TR is the caller's saving transaction on UIBDB or
    // null (see TDocNumbering::GetNewDocNumber).
    QString GetNewDocNumber(fb::Transaction *TR, TDocumentType DocumentType, qint64 ID_STORAGE, DateTime DateDoc,
                            qint64 id_doc_reason, const QString &FName = QString(), bool ShowWaitPrompt = false);
    QString GetDBGenerator(const QString &pName, bool WithLock);
    void SetDBGenerator(const QString &pName, const QString &pValue);
    void ClearDBGenerator(const QString &pName, bool ByPath);
    // Deletes every document counter when the current user is an administrator.
    void ClearGens();
    TDocNumbering &Numbering();

    // ---- named locks across workstations (never raise)
    bool LockParam(const QString &ParamName);
    void UnLockparam(const QString &ParamName, bool DeleteParam);
    // A statement on the open transaction of a named lock this program holds, else null. Work
    // written through it becomes visible when the lock is released with UnLockparamCommitting;
    // it stays prepared with the lock's own statement for the name's next locks.
    fb::Statement *LockStatement(const QString &ParamName);
    // Releases a held lock (its row kept) by committing its transaction; unlike UnLockparam a
    // failed commit raises, after the lock was released and the transaction's work rolled back.
    void UnLockparamCommitting(const QString &ParamName);
    bool LockCheckMail() { return LockParam(QStringLiteral("checkmail")); }
    void UnLockCheckMail() { UnLockparam(QStringLiteral("checkmail"), false); }
    bool LockParsing() { return LockParam(QStringLiteral("parsing")); }
    void UnLockParsing() { UnLockparam(QStringLiteral("parsing"), false); }
    bool LockSendMail() { return LockParam(QStringLiteral("sendmail")); }
    void UnLockSendMail() { UnLockparam(QStringLiteral("sendmail"), false); }
    bool LockHeld(const QString &ParamName) const { return FLockers.count(QStringLiteral("LOCKERS_") + ParamName) > 0; }

    // ---- goods balances, prices and promotions (Balances.h, Prices.h, Discounts.h), on UIBDB
    bool SetGoodsBalances(qint64 ID_INVOICE, bool CheckExists);
    void SetGoodsBalancesVisual();
    TRational GetBalances(qint64 ID_IN_INVOICES_ROWS, DateTime DATE_REQUIRED);
    TRational GetBalances1(qint64 ID_GOODS, qint64 ID_STORAGE, DateTime DATE_REQUIRED);
    TRational GetBalances2(qint64 ID_GOODS, qint64 ID_STORAGE, DateTime DATE_REQUIRED, qint64 ID_CARDS,
                           const QString &SERIA, const QString &BARCODE, const QString &CARDLIKE,
                           const QString &SERIALIKE, const QString &BARCODELIKE);
    qint16 GetFirstNacenTypeFromOrg(qint64 ID_ORG);
    qint16 GetFirstPercentFormulaGNVLSFromOrg(qint64 ID_ORG);
    bool IsWithoutNDS(qint64 ID_ORG, bool IsStorage);
    Currency GetOutPricesFromGroupList(qint64 ID_GOODS, Currency CurrValue, Currency InPrice, qint64 Storage, int VarNum);
    // The vital-drug price bands from the settings section gnvlspercent (after every connect).
    void UpdateGNVLS();
    // The equalisation scripts (EqualCensScript, EqualRSCensScript): CurrValue when none is set
    // or the run fails (shown as "Ошибка при выполнении скрипта").
    Currency GetEqualPricesFromScript(qint64 ID_GOODS, Currency CurrValue, Currency Price, int NDS);
    Currency GetEqualOutPricesFromScript(qint64 ID_GOODS, Currency CurrValue, Currency FirstPrice, Currency Price, int NDS,
                                         int ID_STORAGE);
    RegistryPriceREC GetRegistryPrice(qint64 ID_GOODS, qint64 ID_PRODUCERS, const QString &BARCODE, const QString &GTIN,
                                      DateTime CURR_DATE, qint16 isliveneed);
    Currency GetRegistryPriceValue(qint64 ID_GOODS, qint64 ID_PRODUCERS, const QString &BARCODE, const QString &GTIN,
                                   DateTime CURR_DATE, qint16 isliveneed);
    // The register price by the priority setting MaxOutPriceFromRegistryPriority.
    Currency CheckPriceRegistry(Currency PriceRegistry, Currency PriceRegistryInInvoice);
    double GetRosnPercentByBarcode(const QString &barcode, qint64 id_storage);
    void CheckAVGPrices(int Days, TMyWait *WF = nullptr);
    static QString GetAdvPricesInSQL(const QString &ID_CARDS_FIELD, const QString &AsField = QString());
    QString GetAdvPricesIn(qint64 ID_CARDS);
    int GetNDSFromProducerBarcodes(const QString &Barcode, int DefaultValue);
    static QString CheckCurrencyList(const QString &CurrencyList, const QString &FromDelimiter = QString(),
                                     const QString &ToDelimiter = QString());
    static std::vector<Currency> GetCurrencyArrFromList(const QString &CurrencyList);
    static Currency GetCurrencyFromList(const QString &CurrencyList, int Index);
    static int GetCurrencyListSize(const QString &CurrencyList);
    // Database variables of the price and register checks (missing: 0 / false).
    int RegistryPricesAlgorithm();
    void SetRegistryPricesAlgorithm(int Value);
    bool CheckReestrOnlyForLiveneed();
    void SetCheckReestrOnlyForLiveneed(bool Value);
    qint64 GoodsPricesOnlyStorage();
    void SetGoodsPricesOnlyStorage(qint64 Value);
    qint16 GoodsPricesCardsPriority();
    void SetGoodsPricesCardsPriority(qint16 Value);
    int BadSeriesFindPercent();
    void SetBadSeriesFindPercent(int Value);
    FixedDiscRec GetFixedDiscounts(qint64 id_goods, qint64 id_storage, DateTime shelf_life, DateTime DATE_IN,
                                   qint64 id_doc_reasons_in, const QString &Barcode, bool IsCashForm,
                                   qint64 ID_DOC_REASONS_OUT, bool IsMarking);
    bool FixedDiscountsActivatedNow();
    bool FixedDiscountsDaysAll();
    bool FixedDiscountsDocReasonActive(qint64 DOC_REASON_OUT);
    int IsSkidki();
    // Announces an hourly discount window that became active (a modal message); remembers the state.
    void CheckSkidkiChanges();
    qint64 GetDiscountCouponType(qint64 ID_STORAGE, qint64 Doc_Reason, Currency Summary);
    TGoodsGiftRec GetGoodsGifts(qint64 ID_GOODS, qint64 ID_Storage);

    // ---- reference lookups (RefLookups.h; on the main connection with the module's settings)
    TRefLookups &RefLookups();
    // organisations and purchasing
    qint64 SelectOrg(TOrgType pOrgType, const QString &pCurrName, qint64 pCurrentID, const QString &pCurrentINN,
                     const QString &pCaption);
    Variant GetOrgParamValue(qint64 ID, const QString &ParamName);
    QString GetOrgAdvVal(qint64 ID_ORG, const QString &ParamName, const QString &DefaultVAlue);
    void SetOrgAdvVal(qint64 ID_ORG, const QString &ParamName, const QString &ParamValue);
    QString GetExternalORGCode(qint64 ID_orgs_Internal, qint64 id_orgs_external);
    qint64 GetIDInternalFromExternalORGCode(qint64 id_orgs_external, const QString &CODE, const QString &CODE1);
    bool InvAutoGenIsActive(qint64 ID_ORG, qint64 ID_STORAGE, DateTime DT, QString &NameTemplate);
    bool InvAutoGenIsActive(qint64 ID_ORG, qint64 ID_STORAGE, DateTime DT);
    qint64 IdACC_Plan(qint64 ID_GOODS, qint64 id_storage);
    void AddToManualDefect(qint64 ID_GOODS, qint64 ID_Storage);
    // document reasons and date limits
    int GetDocReasonType(qint64 ID);
    bool IsTransfer(qint64 ID_DOC_REASON);
    bool IsReturn(qint64 ID_DOC_REASON);
    bool IsReturnOrTransfer(qint64 ID_DOC_REASON);
    bool IsTransferOrReturn(qint64 ID_DOC_REASON);
    qint64 GetIDDocReasons(const QString &CODE);
    QString GetOsnov(qint64 ID_DOC_REASONS);
    bool DocReasonIsDisabled(const QString &CODE);
    QString GetDocReasonDisabledCodes();
    QString GetDocReasonDisabledIDS();
    bool FinanceIsDisabledForDocReason(qint64 ID_Finance, const QString &CodeDocREason);
    bool CheckMinDateDocsEdit(DateTime CurrentDate, bool pShowWarning);
    bool CheckMinDateSeeDoc(DateTime CurrentDate);
    DateTime CorrectMinDateSeeDoc(DateTime CurrentDate);
    // goods-category filters
    bool IDGOODSInFilter(qint64 ID_GOODS, const QString &GrList);
    QString IDGOODSInFilterSQL(const QString &ID_GOODS_FIELD, const QString &GrList, bool NotEmptyResult);
#define VEX_DM_GOODS_FILTER(Name, Setting)                                                                           \
    bool IDGOODSInFilter##Name(qint64 ID_GOODS);                                                                     \
    QString IDGOODSInFilter##Name##SQL(const QString &ID_GOODS_FIELD, const QString &GrList = QString(),             \
                                       bool NotEmptyResult = false);
    VEX_GOODS_FILTER_CATEGORIES(VEX_DM_GOODS_FILTER)
#undef VEX_DM_GOODS_FILTER
    bool IDGoodsIsNotOtherMarks(qint64 ID_GOODS);
    QString IDGOODSIsNotOtherMarksSQL(const QString &ID_GOODS_FIELD, bool NotEmptyResult);
    int FindGOODSInDeviceGroups(qint64 ID_GOODS, const QString &NDS, bool HASMARKS);
    // internal barcodes and stock lots
    TidTypeRec GetIDByBarcode(const QString &Scancode, TIDType IDType);
    QString GetBarcode(qint64 ID, TIDType IDType);
    qint64 GetCardByBarcode(const QString &Scancode);
    QString GetBarcodeFromBPList(qint64 ID_GOODS, qint64 ID_PRODUCERS);
    bool GetGoodsAndProducerFromBP(const QString &Barcode, qint64 &ID_GOODS, qint64 &ID_PRODUCERS);
    bool IsNotNullFieldCard(qint64 ID);
    bool FindID(const QString &Tablename, qint64 ID);
    // goods group lists and ABC classes
    QString GetGoodsCodeGroupsNMListSQL(const QString &CODE_GOODS_FIELD, const QString &AsField = QString());
    QString GetGoodsCodeGroupsNMList(const QString &CODE_GOODS);
    QString GetGoodsGroupsNMListSQL(const QString &ID_CAT_FIELD, const QString &ID_GOODS_FIELD,
                                    const QString &AsField = QString());
    QString GetGoodsGroupsNMListAllSQL(const QString &ID_GOODS_FIELD, const QString &AsField);
    QString GetGoodsGroupsNMList(qint64 ID_CAT, qint64 ID_GOODS);
    QList<qint64> GetGoodsGroupsCATArr();
    QString GetGroupCodeFromCode(const QString &CODE_GOODS);
    QString GetGroupIDFromCODE(const QString &CODE_GOODS);
    bool IsGoodsInGroup(qint64 ID_GOODS, qint64 ID_GROUP);
    QString GetABCVAlue(double IncreasingCoeff, double Amount);

    // ---- notifications, index statistics, packed data and marks (DMScriptSupport.cpp)
    // One NOTIFY_LOGS row for every workstation (IDMessage 0, an empty Sender or Subject: Null).
    // Never raises: a notification must not break the work that reports it.
    void CreateNotify(const QString &Msg, const QString &Sender, TNotifyLogTypes NOtifyLogType,
                      const QString &Subject, qint64 IDMessage);
    // Recomputes the statistics of every user index under a wait window with Stop; the alert
    // "Операция завершена" after the last one. AfterIndex (tests) runs after each index. An
    // account without the right (ALTER ANY TABLE, granted by the base schema and by vexctl db
    // account) stops at the first refusal: Exception "Нет права на обновление статистики
    // индексов. Выполните vexctl db account для учетной записи программы."
    void CheckIndexStatistics(const std::function<void(TMyWait &)> &AfterIndex = {});
    // The first member of the zip package in the field that matches the ";"-separated masks.
    QByteArray LoadFileFromPackData(Field *PackField, const QString &Filemask);
    // The same from the column PackFieldName of row ID of TableName (both checked as names).
    QByteArray LoadFileFromPackData(const QString &TableName, const QString &PackFieldName,
                                    const QString &Filemask, qint64 ID);
    // Adds Stream to the zip archive in column Column of row ID of Table as a file named like the
    // file-name part of FileName (replacing one of that name) (DMPackData.cpp). Table and column
    // are checked against the metadata. TR: the caller's transaction, left open; none: a
    // transaction of its own on FibDB, committed.
    void SaveFileToPackDAta(const QString &Table, QIODevice *Stream, const QString &Column, const QString &FileName,
                            qint64 ID, fb::Transaction *TR = nullptr);
    // Marking codes of an incoming-invoice row; whether a stock lot is subject to marking.
    int HasMarks(qint64 ID_ROW);
    // Whether the incoming row (the lot) is under a quarantine block.
    bool BlockIsEnabled(qint64 ID_ROW);
    bool IsMarking(qint64 ID_ROW);
    // The state of a marking code in an incoming row (MarkStatus.h); ThreadSafe reads on an
    // attachment of its own.
    TMarkStatus MarkStatus(qint64 ID_ROW, const QString &MARK_BARCODE, TMarkType MarkType, bool ThreadSafe);
    // The first suitable incoming mark of a storage (DMMarkStatus.cpp).
    TMarkStatus MarkFind(qint64 ID_Storage, const QString &MARK_BARCODE, bool OnlyReady, TMarkType MarkType);
    // The code was already taken out by an outgoing invoice of the storage.
    bool MarkFindInOutInvoices(qint64 ID_Storage, const QString &Mark_Barcode);
    // The marking switches of a document reason, by code or by ID (Null counts as off).
    bool MDLPDocReasonOutIsDisabled(const QString &CODE_DOC_REASON);
    bool MDLPDocReasonOutIsDisabled(qint64 ID_DOC_REASON);
    bool MDLPDocReasonOutMixIsDisabled(const QString &CODE_DOC_REASON);
    bool MDLPDocReasonOutMixIsDisabled(qint64 ID_DOC_REASON);
    // Our head organisations registered at the marking service that have organisations under
    // them, by ID.
    std::vector<qint64> MDLPGetMainOrgs();

    // The message of the processing error (a type-0 row) of a mail message; empty when none.
    QString GetMailProcessingError(qint64 MsgId);

    // ---- the register of processed GUIDs (DMEvents.cpp)
    qint64 GUID_CHECK_FIND_ID(const QString &GUID, DateTime &REGDT_DELETED, QString &COMMENTS);
    bool GUID_CHECK_FIND(const QString &GUID);
    bool GUID_CHECK_FIND(const QString &GUID, DateTime &REGDT_DELETED);
    bool GUID_CHECK_FIND(const QString &GUID, QString &COMMENTS);
    bool GUID_CHECK_FIND(const QString &GUID, DateTime &REGDT_DELETED, QString &COMMENTS);
    // 0 (false) when the GUID is registered already; REGDT_DELETED 0 and empty COMMENTS: Null.
    qint64 GUID_CHECK_ADD_ID(const QString &GUID, DateTime REGDT_DELETED, const QString &COMMENTS);
    bool GUID_CHECK_ADD(const QString &GUID, DateTime REGDT_DELETED, const QString &COMMENTS);
    bool GUID_CHECK_DELETE(const QString &GUID);

    // ---- exchange marks, row versions and small helpers (DMSync.cpp); database errors raise
    void SavePackageSyncTime(const QString &PackageType, qint64 id_org, TSyncTimeType SyncTimeType, qint64 Value,
                             DateTime TimeValue);
    // id_org 0 reads the row without an organisation; no row gives 0.
    qint64 GetPackageSyncTime(const QString &PackageType, qint64 id_org, TSyncTimeType SyncTimeType);
    DateTime GetPackageSyncTimeAsDateTime(const QString &PackageType, qint64 id_org, TSyncTimeType SyncTimeType);
    void SaveSRVTableSyncTime(const QString &p_Name, DateTime Value);
    DateTime GetSRVTableSyncTime(const QString &Name);
    // Makes sure the row-version mark of the day before Now exists (another workstation
    // writing it at the same moment counts as done).
    void SaveYesterdaySID();
    void SaveYesterdaySID(DateTime Now);
    // The first row version of the day Adate: its mark, else the next later one, else 0.
    qint64 GetSIDForDate(DateTime Adate);
    // The highest row version given out so far; TR null: a read transaction of its own.
    qint64 GetMaxSID(fb::Transaction *TR = nullptr);
    // The row count estimated from the selectivity of the primary key's index; -1 for a name
    // that is no user table with a primary key (names are matched as stored: upper case).
    qint64 GetFastTableRecordCount(const QString &TableName, bool CheckStatistics);
    // For display a memo's text on one line (CR and LF as spaces); otherwise left alone.
    static void StdMemoFieldGetText(Field *Sender, QString &Text, bool DisplayText);
    static QString BoxTypeName(int BoxType);
    static Currency RoundPriceForDivision(int N, Currency Value);

    // ---- the HTTP JSON service of this workstation (HttpJsonService.h) and its client
    // Applies the local settings [httpserver] to the server; errors become an alert.
    void CheckHTTPServer();
    THttpJsonService *HttpServer() const;
    // An error that left a request: logged in "httpserver" and shown by the main thread.
    void IdHTTPServerException(const QString &Message);
    // A request to another instance's service (or any URL) with the current program user's
    // name and password; the answer body into ResultStream (positioned at 0) or as UTF-8 text.
    // Timeout in seconds, 0: the setting. Raises EHTTPNoConnect, EHTTPCommon or the transport's
    // error, each prefixed "Ошибка в HttpClientQueryData: "; returns without an answer when the
    // application or the calling worker thread is being stopped.
    void HttpClientQueryData(const QString &METHOD, const QString &PROCNAME, const QString &PostData,
                             QIODevice *ResultStream, int Timeout);
    QString HttpClientQueryData(const QString &METHOD, const QString &PROCNAME, const QString &PostData, int Timeout);
    void HttpClientQueryData(const QString &METHOD, const QString &PROCNAME, QIODevice *PostStream,
                             QIODevice *ResultStream, int Timeout);
    // The address of a call: PROCNAME itself when it is a full http(s) URL, else host, port and
    // PROCNAME.
    static QString HttpClientURL(const QString &PROCNAME, const QString &Host, const QString &Port);

protected:
    void BeforeConnect(fb::Database *db) override;
    void AfterConnect(fb::Database *db) override;

private:
    std::unique_ptr<TMyDBIniFile> FIni;
    qint64 FMyID = -1;
    TSTIDTypes FMyType = TSTIDTypes::stNone;
    TDBEngineType FDefaultEngineType = enFibPlus;
    int FAttemptRestoreConn = 0;
    StringList FTypesList;
    StringList FGenTypesList;
    int FOldisSkidki = 0;
    bool FSQLMonitor = false;
    bool FEventsRegistered = false;
    bool FRestorePending = false;
    TTimerHardDisconnectThreads *FTimerHardDisconnectThreads = nullptr;
    TzvBarCodeScaner *FBarCodeScaner = nullptr;
    std::map<QString, TEventHandler> FEventHandlers;
    std::map<QString, std::unique_ptr<fb::Statement>> FLockers;
    // Lock statements of released names, prepared and without a transaction, for the next lock.
    std::map<QString, std::unique_ptr<fb::Statement>> FLockIdle;
    void keepLockStatement(const QString &key, std::unique_ptr<fb::Statement> q);
    std::unique_ptr<TDocNumbering> FNumbering;
    std::shared_ptr<TRefLookups> FRefLookups;
    std::unique_ptr<THttpJsonService> FHttpServer;
    std::unique_ptr<TAutoScanWatch> FAutoScan;
    QString FHttpCert, FHttpKey;

    void registerEvents();
    void deliverEvent(const QString &name, int count);
    void FibDBLostConnect(fb::Database *db);
    void scheduleRestore();
    void tryRestoreConnect();
    void FibDBAfterRestoreConnect();
    fb::Database *defaultEngineDatabase() const;
};
