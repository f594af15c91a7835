/*
 * Publishes the data module, the price and reference services, the database file store and the
 * packed-data readers to scripts as plain functions. One table pairs each declaration with a small
 * handler that unpacks the arguments, calls the service and wraps the result.
 * RegisterDBMainScripts walks the table from top to bottom, so a type row must stand before the
 * functions that name its types. For functions listed as writing, and for factories asked for a
 * writing transaction, it puts a check of the script right before the handler. The data module is
 * looked up anew for each call, not kept.
 */
#include "DBMainScriptsUnit.h"
#include "ScriptRight.h"
#include "DM.h"
#include "StockService.h"
#include "RefLookups.h"
#include "NamedLocks.h"
#include "MarkService.h"
#include "DocNumbering.h"
#include "DBCatalog.h"
#include "DatabaseBackup.h"
#include "FsFuncXMLLoad.h"
#include "DbFilesStore.h"
#include "FBLoginModel.h"
#include "IniFile.h"
#include "ScriptDBObjects.h"
#include "ScriptDataSets.h"
#include "ScriptIniFiles.h"
#include "ScriptStreams.h"
#include "ScriptStrings.h"
#include "ScriptWrappers.h"
#include "zvStringUtils.h"
#include "zvWaitUnit1.h"

#include <algorithm>
#include <iterator>

const char *const DBMainScriptsUnitModuleName = "DBMainScriptsUnit.Tcallmethodclass";

namespace {
const char *const Peloria = "Peloria";
const char *const FilesCategory = "DBFilesInterface(P)";

// Called when a script function runs, not when it is registered, so a missing data module fails
// that one call with a message and leaves registration working.
TDM &dm()
{
    TDM *d = DM();
    if (!d)
        throw Exception(QStringLiteral("Модуль данных не создан"));
    return *d;
}

using fb::VarArr;
using scriptdb::Params;

// The query functions read in a transaction only for reading: a writing procedure or statement
// run through one (select * from set_goods_balances(...)) fails in the engine with "attempted
// update during read-only transaction", said to the script's author in Russian instead.
constexpr qint64 gdsReadOnlyTrans = 335544361;

// Runs the callable and returns its result; the one error it rewrites is an attempt to change data
// in a read-only transaction. The function argument is the script name put at the head of the new
// message, so it has to agree with the row's declaration.
template <class Run>
Variant readingQuery(const char *function, Run &&run)
{
    try {
        return run();
    } catch (const Exception &e) {
        // The pointer is null when the exception is not an engine error; then the text alone
        // decides.
        const auto *fe = dynamic_cast<const EFbError *>(&e);
        // Either sign is enough, the engine's code or the phrase in the message, because an
        // exception that carries just text has no code to compare.
        if (!(fe && fe->gdsCode() == gdsReadOnlyTrans)
            && !e.message().contains(QLatin1String("read-only transaction"), Qt::CaseInsensitive))
            throw;
        // The bare throw above passes other errors on unchanged, with their own type; this one
        // replaces the engine's text with advice to use DBExecSQL or a writing transaction.
        throw Exception(QString::fromLatin1(function)
                        + QStringLiteral(" выполняет запрос в транзакции только для чтения, а запрос изменяет данные. Процедуру, "
                                         "которая пишет в базу (например, set_goods_balances), вызывайте через DBExecSQL или "
                                         "запросом в транзакции для записи."));
    }
}

// Transaction arguments of the declared family (a UIB one where FIBPlus is declared is refused).
fb::Transaction *fibTr(CallContext &c, int i)
{
    return CallContext::Cast<fb::Transaction>(scriptdb::ArgOfClass(c, i, QStringLiteral("TFIBTransaction")));
}
fb::Transaction *uibTr(CallContext &c, int i)
{
    return CallContext::Cast<fb::Transaction>(scriptdb::ArgOfClass(c, i, QStringLiteral("TUIBTransaction")));
}
DateTime date(CallContext &c, int i) { return c.ArgDateTime(i); }

// A new object of the data module's factories handed to the script: with no owner it is the
// script's, never the data module's (where it would live until the program ends).
Variant made(CallContext &c, QObject *o, QObject *owner, const QString &cls)
{
    // Replaces whatever parent the factory gave. With an owner, Qt deletes the object together
    // with it; with null the object has no parent and the script has to delete it.
    o->setParent(owner);
    return scriptdb::Made(c, o, cls);
}

// The dataset counterpart of made: the script receives a wrapper around the dataset, so the owner
// is given to the wrapper and the dataset itself keeps no parent.
Variant madeDataSet(CallContext &c, fb::FbDataSet *ds, QObject *owner, const QString &cls)
{
    ds->setParent(nullptr);
    return scriptdb::Made(c, scriptdb::WrapDataSet(ds, owner), cls);
}

// Turns a nil or foreign argument into a readable error. Handlers that fill a stream call it
// first, so the mistake shows before the database is read.
ScriptStream *stream(CallContext &c, int i)
{
    auto *s = c.ArgObjectAs<ScriptStream>(i);
    if (!s)
        throw Exception(QStringLiteral("Не задан поток"));
    return s;
}

// Returns the script's wrapper rather than its list, because a handler that fills the list also
// has to call Changed on the wrapper.
ScriptStrings *strings(CallContext &c, int i)
{
    ScriptStrings *s = ScriptStringsOf(c.Arg(i));
    if (!s)
        throw Exception(QStringLiteral("Не задан список строк"));
    return s;
}

// Gives the ini object behind the script's wrapper by reference, so what is written to it lands in
// the script's own object.
CustomIniFile &ini(CallContext &c, int i)
{
    auto *s = c.ArgObjectAs<ScriptIniFile>(i);
    if (!s)
        throw Exception(QStringLiteral("Не задан ini-файл"));
    return s->Ini();
}

// Merges rather than replaces: keys of the source are added or overwritten, and nothing is erased.
// If the source has x=1 in a section and the target has y=2 there, the target ends with both.
void copyIni(CustomIniFile &from, CustomIniFile &to)
{
    StringList sections;
    from.ReadSections(sections);
    for (int i = 0; i < sections.Count(); ++i) {
        // A fresh list for each section, so keys of the previous section cannot be carried over.
        StringList keys;
        from.ReadSection(sections[i], keys);
        for (int k = 0; k < keys.Count(); ++k)
            to.WriteString(sections[i], keys[k], from.ReadString(sections[i], keys[k], QString()));
    }
}

// Returned by value and built for each call on the connection the data module has at that moment,
// so nothing is kept from one script call to the next.
DbFilesStore files() { return DbFilesStore(dm().GetDB()); }

// Shared by GetFixedDiscountsValue and GetFixedDiscountsSummaryValue, which declare the same nine
// parameters and differ in the field they return. Indexes 0 to 8 follow those declarations, so a
// parameter inserted there must be inserted here too. A script that calls both functions makes the
// lookup twice.
FixedDiscRec fixedDiscounts(CallContext &c)
{
    return dm().Stock().GetFixedDiscounts(c.ArgInt64(0), c.ArgInt64(1), date(c, 2), date(c, 3), c.ArgInt64(4), c.ArgString(5),
                                  c.ArgBoolean(6), c.ArgInt64(7), c.ArgBoolean(8));
}

// Shared by GetRegistryPriceID and GetRegistryPrice, which take the same six parameters and return
// the ID and the price of the row found. The last one is declared smallint, hence the narrowing to
// 16 bits.
RegistryPriceREC registryPrice(CallContext &c)
{
    return dm().Stock().GetRegistryPrice(c.ArgInt64(0), c.ArgInt64(1), c.ArgString(2), c.ArgString(3), date(c, 4),
                                 qint16(c.ArgInteger(5)));
}

using Handler = Variant (*)(CallContext &c);

// A row of the module: a function, or (declaration nullptr) the place where the types named in
// category are registered.
struct Row
{
    // The text the script engine parses. The function's name is also cut out of it and compared
    // with the lists of writing functions, so renaming a function here means renaming it there.
    const char *declaration;
    // In a type row this holds one of the two constants below instead of a category shown to the
    // user.
    const char *category;
    const char *description;
    // A plain function pointer, so the lambdas of the table can capture nothing; they get what
    // they need from the call context and the helpers above.
    Handler handler;
};

// Registration compares the pointer, not the text, so a type row has to use this very constant and
// not an equal literal.
const char *const NotifyTypes = "TNotifyLogTypes";
const char *const PackTypes = "TPackType";
// The null declaration is what marks a row as a type row; the handler stays null too, so
// registration must leave such a row before it reaches the handler.
#define TYPES(n) {nullptr, n, nullptr, nullptr}

const char *const CurrencyListRule =
    "Проверить строку на валидность и вернуть стандартизированный вид. Предполагается список значений в формате цены "
    "#.00## с разделителем  копеек '.', перечисленных через указанный в программе разделитель, либо ';',либо '|'. "
    "FromDelimiter: - делимитер в исходнике, если пусто, то берется установленный в программе, либо один из "
    "безусловных (';','|'). ToDelimiter - делимитер в результате. Если пусто, то берется установленный в программе ";

// Pastes the name into both the declaration and the call: FILTER_ROW(Milk) declares
// IDGOODSInFilterMilk and calls the filter method IDGOODSInFilterMilk. The spelling has to match
// the method's, case included.
#define FILTER_ROW(Name)                                                                                              \
    {"function IDGOODSInFilter" #Name "(ID_GOODS: int64): Boolean", Peloria,                                         \
     "Товар входит в товарные группы фильтра " #Name ".",                                                            \
     [](CallContext &c) { return Variant(dm().RefLookups().Filters.IDGOODSInFilter##Name(c.ArgInt64(0))); }}

// The order carries meaning: rows are registered as they stand, and a type row has to precede the
// first function that uses its types. NotifyTypes stands before CreateNotify and so also covers
// TOrgType and TIDType of the later sections; PackTypes stands before DBFileFromStream.
const Row Rows[] = {
    // A. SQL on the data module
    {"function DBExecSQL(const SQL :string; ParamValues :array of variant) :variant", Peloria,
     "Функция исполняет SQL-предложение.", [](CallContext &c) { return dm().ExecSQL(c.ArgString(0), Params(c.Arg(1))); }},
    {"function DBQueryValue(const SQL :string; ParamValues :array of variant) :Variant", Peloria,
     "Функция исполняет SQL-запрос, возвращает самую первую запись, самое первое поле.",
     [](CallContext &c) { return readingQuery("DBQueryValue", [&] { return dm().QueryValue(c.ArgString(0), Params(c.Arg(1))); }); }},
    {"function DBQueryValueTR(const SQL :string; ParamValues :array of variant; Transaction :TFIBTransaction) :Variant",
     Peloria, "Функция исполняет SQL-запрос, возвращает самую первую запись, самое первое поле.",
     [](CallContext &c) {
         // The cast reaches the TCustomDM overload that takes a transaction. The error translation
         // applies here too, since the script's transaction may itself be read-only.
         return readingQuery("DBQueryValueTR",
                             [&] { return static_cast<TCustomDM &>(dm()).QueryValue(c.ArgString(0), Params(c.Arg(1)), fibTr(c, 2)); });
     }},
    {"function DBQueryValues(const SQL :string; ParamValues :array of variant) :Variant", Peloria,
     "Функция исполняет SQL-запрос, возвращает вариантный массив данных.",
     [](CallContext &c) {
         // The rows come back as the library's variant array and are converted to the form scripts
         // index.
         return readingQuery("DBQueryValues", [&] { return scriptdb::Array(dm().QueryValues(c.ArgString(0), Params(c.Arg(1)))); });
     }},
    {"function DBQueryValuesTR(const SQL :string; ParamValues :array of variant; Transaction :TFIBTransaction) :Variant",
     Peloria, "Функция исполняет SQL-запрос, возвращает вариантный массив данных.",
     [](CallContext &c) {
         return readingQuery("DBQueryValuesTR", [&] {
             // Same steps as DBQueryValues, but in the script's transaction, which is the third
             // script argument and also comes last in the C++ call.
             return scriptdb::Array(static_cast<TCustomDM &>(dm()).QueryValues(c.ArgString(0), Params(c.Arg(1)), fibTr(c, 2)));
         });
     }},
    {"procedure DBReadQuery(Destination :TClientDataSet; const SQL :string; ParamValues :array of variant)", Peloria,
     "Процедура исполняет SQL-запрос и копирует все его строки в ClientDataSet.",
     [](CallContext &c) {
         // Resolved before the query runs, so a wrong destination is found without a trip to the
         // database.
         MemDataSet *m = scriptdb::ClientDataSetArg(c, 0);
         ControlsDisabler quiet(m); // the script's dataset object hears of the new rows once
         dm().ReadQuery(m, c.ArgString(1), Params(c.Arg(2)));
         return Variant();
     }},
    {"procedure DBReadQueryTR(Destination :TClientDataSet; const SQL :string; ParamValues :array of variant; Transaction :TFIBTransaction)",
     Peloria, "Процедура исполняет SQL-запрос в указанной транзакции и копирует все его строки в ClientDataSet.",
     [](CallContext &c) {
         MemDataSet *m = scriptdb::ClientDataSetArg(c, 0);
         // As in DBReadQuery, notifications are held back until this object goes out of scope,
         // which happens even if the query throws.
         ControlsDisabler quiet(m);
         // The transaction is the script's last argument but comes before the parameter values in
         // ReadQuery, hence index 3 ahead of index 2.
         static_cast<TCustomDM &>(dm()).ReadQuery(m, c.ArgString(1), fibTr(c, 3), Params(c.Arg(2)));
         return Variant();
     }},
    // B. Connections, transactions, queries, datasets
    {"function MainFibDatabase :TPFibDatabase", Peloria, "Основное подключение к базе данных. Удалять нельзя.",
     [](CallContext &) {
         fb::Database *db = dm().GetFibDB();
         // The script gets the program's own connection and not a new one, so it is marked as
         // borrowed before it is wrapped.
         ScriptWrappers::MarkBorrowed(db);
         return scriptdb::Value(db, QStringLiteral("TpFIBDatabase"));
     }},
    {"function DBCreateTransaction(AOwner :tcomponent =nil; Write :boolean = true; SnapShot :boolean = false) :TUIBTransaction",
     Peloria, "генерирует UIBTransaction с предустановленными параметрами. Удалять самостоятельно",
     [](CallContext &c) {
         // Kept in a variable because it is used twice: the factory gets it, and made sets it
         // again as the parent. With nil the script is responsible for deleting the transaction.
         QObject *owner = c.ArgObject(0);
         return made(c, dm().CreateTransaction(owner, c.ArgBoolean(1), c.ArgBoolean(2)), owner, QStringLiteral("TUIBTransaction"));
     }},
    {"function DBCreateQuery(AOwner :tcomponent =nil; Write :boolean = false; Snapshot :boolean =false) :TUibQuery", Peloria,
     "генерирует UIBQuery с предустановленными параметрами. Удалять самостоятельно",
     [](CallContext &c) {
         QObject *owner = c.ArgObject(0);
         // The second argument is Write. When it is true, registration has already asked for the
         // script right before this handler runs.
         return made(c, dm().CreateQuery(owner, c.ArgBoolean(1), c.ArgBoolean(2)), owner, QStringLiteral("TUIBQuery"));
     }},
    {"function DBCreateQuery1(AOwner :tcomponent =nil; Transaction : TUibTransaction = nil) :TUibQuery", Peloria,
     "генерирует UIBQuery с предустановленными параметрами. Удалять самостоятельно",
     [](CallContext &c) {
         QObject *owner = c.ArgObject(0);
         // Both data module interfaces offer a CreateQuery with an owner and a transaction; the
         // cast to IDMInterface picks the UIB one, while DBCreateFibQuery1 casts to
         // IDMFibInterface.
         return made(c, static_cast<IDMInterface &>(dm()).CreateQuery(owner, uibTr(c, 1)), owner, QStringLiteral("TUIBQuery"));
     }},
    {"function DBCreateDataSet(AOwner :tcomponent =nil; Write :boolean = false; Snapshot :boolean = false) :TUibDataSet",
     Peloria, "генерирует UIBDataSet с предустановленными параметрами. Удалять самостоятельно",
     [](CallContext &c) {
         // The dataset is created without an owner on purpose: AOwner goes to the wrapper, through
         // madeDataSet.
         return madeDataSet(c, dm().CreateDataSet(nullptr, c.ArgBoolean(1), c.ArgBoolean(2)), c.ArgObject(0),
                            QStringLiteral("TUIBDataSet"));
     }},
    {"function DBCreateDataSet1(AOwner :tcomponent =nil; Transaction : TUibTransaction) :TUIBDataSet", Peloria,
     "генерирует UIBDataSet с предустановленными параметрами. Удалять самостоятельно",
     [](CallContext &c) {
         // The UIB interface again, now with the script's transaction; uibTr refuses one of the
         // FIBPlus family.
         return madeDataSet(c, static_cast<IDMInterface &>(dm()).CreateDataSet(nullptr, uibTr(c, 1)), c.ArgObject(0),
                            QStringLiteral("TUIBDataSet"));
     }},
    {"function DBCreateFibTransaction(AOwner :tcomponent =nil; Write :boolean = true; SnapShot :boolean = false) :tpfibTransaction",
     Peloria, "генерирует pFIBTransaction с предустановленными параметрами. Удалять самостоятельно",
     [](CallContext &c) {
         QObject *owner = c.ArgObject(0);
         // The class name given here decides which members the script sees, so it has to fit the
         // type in the declaration.
         return made(c, dm().CreateFibTransaction(owner, c.ArgBoolean(1), c.ArgBoolean(2)), owner,
                     QStringLiteral("TpFIBTransaction"));
     }},
    {"function DBCreateFibQuery(AOwner :tcomponent =nil; Write :boolean = false; Snapshot :boolean =false) :tpfibQuery",
     Peloria, "генерирует pFIBQuery с предустановленными параметрами. Удалять самостоятельно",
     [](CallContext &c) {
         QObject *owner = c.ArgObject(0);
         return made(c, dm().CreateFibQuery(owner, c.ArgBoolean(1), c.ArgBoolean(2)), owner, QStringLiteral("TpFIBQuery"));
     }},
    {"function DBCreateFibQuery1(AOwner :tcomponent =nil; Transaction : TFibTransaction = nil) :tpfibQuery", Peloria,
     "генерирует pFIBQuery с предустановленными параметрами. Удалять самостоятельно",
     [](CallContext &c) {
         QObject *owner = c.ArgObject(0);
         // The FIBPlus counterpart of DBCreateQuery1, with both the interface and the transaction
         // check switched to that family.
         return made(c, static_cast<IDMFibInterface &>(dm()).CreateQuery(owner, fibTr(c, 1)), owner, QStringLiteral("TpFIBQuery"));
     }},
    {"function DBCreateFibDataSet(AOwner :tcomponent =nil; Write :boolean = false; Snapshot :boolean = false) :tpfibDataSet",
     Peloria, "генерирует pFIBDataSet с предустановленными параметрами. Удалять самостоятельно",
     [](CallContext &c) {
         // Created without an owner for the same reason as the UIB dataset: the wrapper is the
         // object that AOwner owns.
         return madeDataSet(c, dm().CreateFibDataSet(nullptr, c.ArgBoolean(1), c.ArgBoolean(2)), c.ArgObject(0),
                            QStringLiteral("TpFIBDataSet"));
     }},
    {"function DBCreateFibDataSet1(AOwner :tcomponent =nil; Transaction : TFibTransaction; UpdateTransaction :tFibTransaction = nil) :tpfibDataSet",
     Peloria, "генерирует pFIBDataSet с предустановленными параметрами. Удалять самостоятельно",
     [](CallContext &c) {
         // Argument 1 is the transaction for reading and argument 2 the one for updates, which the
         // declaration lets a script leave out.
         return madeDataSet(c, static_cast<IDMFibInterface &>(dm()).CreateDataSet(nullptr, fibTr(c, 1), fibTr(c, 2)), c.ArgObject(0),
                            QStringLiteral("TpFIBDataSet"));
     }},
    {"function ConnectToDB(pOnlyAdmins :Boolean = false; pNonStop :Boolean = false; const pUserName :string=''; const pPassword :string=''; const pDatabase :string = ''; const pServer :string = ''; const pPort :string = '') :boolean",
     Peloria, "Подключение к базе данных, смена пользователя",
     [](CallContext &c) {
         // the password goes to the login and nowhere else
         const bool ok = LoginUser(c.ArgBoolean(0), c.ArgString(2), false, c.ArgString(6), c.ArgString(5), c.ArgString(4),
                                   c.ArgString(3), c.ArgBoolean(1));
         // The data module connects only after a successful login; after a refused one the script
         // just gets false.
         if (ok)
             dm().Connect(true);
         return Variant(ok);
     }},
    {"function BackupDatabase(OutputDir: string;  ShowForm :boolean = true; pArchFilename :string = '') :string", Peloria,
     "Функция выполняет резервное копирование, возвращает текст ошибки, или пустую строку, если OK.",
     [](CallContext &c) { return Variant(BackupDatabase(c.ArgString(0), c.ArgBoolean(1), c.ArgString(2))); }},
    {"procedure CheckIndexStatistics", Peloria, "Процедура обновляет статистику индексов базы данных.",
     [](CallContext &) {
         // Changes the database although it takes no arguments, so its name is in the Writers
         // list.
         dm().Catalog().CheckIndexStatistics();
         return Variant();
     }},
    // C. Locks, counters, notifications
    {"function LockParam(const ParamName: string) :boolean", Peloria,
     "Функция создает блокировку с именем, указанным в ParamName, видимую другими модулями, обращенными к базе данных",
     [](CallContext &c) { return Variant(dm().Locks().LockParam(c.ArgString(0))); }},
    {"procedure UnLockParam(const ParamName: string; DeleteParam :boolean = false)", Peloria,
     "Процедура снимает блокировку с именем, указанным в ParamName",
     [](CallContext &c) {
         dm().Locks().UnLockparam(c.ArgString(0), c.ArgBoolean(1));
         return Variant();
     }},
    {"function GetDBGenerator(const pName :string; WithLock :boolean) :string", Peloria,
     "Функция возвращает значение именованного счетчика базы данных.",
     [](CallContext &c) { return Variant(dm().Numbering().GetDBGenerator(c.ArgString(0), c.ArgBoolean(1))); }},
    {"procedure SetDBGenerator(const pName :string; const pValue :string)", Peloria,
     "Процедура устанавливает значение именованного счетчика базы данных.",
     [](CallContext &c) {
         dm().Numbering().SetDBGenerator(c.ArgString(0), c.ArgString(1));
         return Variant();
     }},
    TYPES(NotifyTypes),
    {"procedure CreateNotify(IDMessage: Integer; Msg: string; Sender: string = ''; Subject: string = ''; NOtifyLogType: TNotifyLogTypes = atInformation)",
     Peloria, "Процедура создает уведомление, видимое всеми рабочими местами.",
     [](CallContext &c) {
         // The script's order differs from the service's: message, sender, type, subject and then
         // the ID are taken from positions 1, 2, 4, 3 and 0.
         dm().CreateNotify(c.ArgString(1), c.ArgString(2), TNotifyLogTypes(c.ArgEnum(4)), c.ArgString(3), c.ArgInt64(0));
         return Variant();
     }},
    // D. Organisations
    {"function GetExternalOrgCode(id_orgs_internal :int64; id_orgs_external:int64 ): string", Peloria,
     "Функция возвращает код, под которым контрагент знает организацию.",
     [](CallContext &c) { return Variant(dm().RefLookups().Orgs.GetExternalORGCode(c.ArgInt64(0), c.ArgInt64(1))); }},
    {"function GetIDInternalFromExternalORGCode(id_orgs_external :int64; CODE :string; CODE1 :string='') :int64", Peloria,
     "Функция возвращает ID своей организации по коду контрагента.",
     [](CallContext &c) { return Variant(dm().RefLookups().Orgs.GetIDInternalFromExternalORGCode(c.ArgInt64(0), c.ArgString(1), c.ArgString(2))); }},
    {"function GetOrgParamValue(const ID :int64; const ParamName :string) :Variant", Peloria,
     "Функция возвращает значение параметра организации.",
     [](CallContext &c) {
         // Null and empty both become an empty string and other values become text, so although
         // the function is declared Variant, a stored number 5 reaches the script as "5".
         const Variant v = dm().RefLookups().Orgs.GetOrgParamValue(c.ArgInt64(0), c.ArgString(1));
         return Variant(v.isNullOrEmpty() ? QString() : v.toString());
     }},
    {"function GetOrgAdvVal(ID_ORG :int64; const ParamName :string; const DefaultVAlue :string= '') :string", Peloria,
     "Функция возвращает дополнительное значение организации.",
     [](CallContext &c) { return Variant(dm().RefLookups().Orgs.GetOrgAdvVal(c.ArgInt64(0), c.ArgString(1), c.ArgString(2))); }},
    {"procedure SetOrgAdvVal(ID_ORG :int64; const ParamName :string; ParamValue :string)", Peloria,
     "Процедура записывает дополнительное значение организации.",
     [](CallContext &c) {
         dm().RefLookups().Orgs.SetOrgAdvVal(c.ArgInt64(0), c.ArgString(1), c.ArgString(2));
         return Variant();
     }},
    {"function SelectOrg(const pOrgType: TOrgType; pCurrName :string = ''; pCurrentID: int64 =0;  pCurrentINN: string = ''; pCaption :string = ''): int64",
     Peloria, "Функция показывает справочник организаций и возвращает ID выбранной.",
     [](CallContext &c) {
         // The enumeration arrives as a position and is cast, so the names registered for TOrgType
         // must stand in the order of the C++ type.
         return Variant(dm().RefLookups().Orgs.SelectOrg(TOrgType(c.ArgEnum(0)), c.ArgString(1), c.ArgInt64(2), c.ArgString(3), c.ArgString(4)));
     }},
    // E. Goods, barcodes, marking
    {"function GetGroupCodeFromCode(const CODE_GOODS :string) :string", Peloria,
     "Функция возвращает код товарной группы, с которого начинается код товара.",
     [](CallContext &c) { return Variant(dm().RefLookups().Groups.GetGroupCodeFromCode(c.ArgString(0))); }},
    {"function GetGroupIDFromCode(const CODE_GOODS :string) :string", Peloria,
     "Функция возвращает ID товарной группы, с кода которой начинается код товара.",
     [](CallContext &c) { return Variant(dm().RefLookups().Groups.GetGroupIDFromCODE(c.ArgString(0))); }},
    {"function GetIDByBarcode(const Scancode: string; IDType: TIDType): Int64", Peloria,
     "Функция возвращает ID объекта по внутреннему штрихкоду.",
     [](CallContext &c) { return Variant(dm().RefLookups().Barcodes.GetIDByBarcode(c.ArgString(0), TIDType(c.ArgEnum(1))).ID); }},
    {"function GetIDTypeByBarcode(const Scancode: string; IDType: TIDType): TIDType", Peloria,
     "Функция возвращает вид объекта по внутреннему штрихкоду.",
     [](CallContext &c) { return Variant(int(dm().RefLookups().Barcodes.GetIDByBarcode(c.ArgString(0), TIDType(c.ArgEnum(1))).IDType)); }},
    {"function GetBarcode(ID: Int64; IDType :TIDType): string", Peloria, "Функция возвращает внутренний штрихкод объекта.",
     [](CallContext &c) { return Variant(dm().RefLookups().Barcodes.GetBarcode(c.ArgInt64(0), TIDType(c.ArgEnum(1)))); }},
    {"function HasMarks(ID_ROW :int64) : integer", Peloria,
     "Функция возвращает количество кодов маркировки строки приходной накладной.",
     [](CallContext &c) { return Variant(dm().Marks().HasMarks(c.ArgInt64(0))); }},
    {"function IsMarking(ID_ROW: int64): boolean", Peloria, "Функция проверяет, подлежит ли товар партии маркировке.",
     [](CallContext &c) { return Variant(dm().Marks().IsMarking(c.ArgInt64(0))); }},
    {"function IDGOODSInFilter(ID_GOODS :int64; GrList :string) :boolean", Peloria,
     "Функция проверяет, входит ли товар в одну из перечисленных товарных групп.",
     [](CallContext &c) { return Variant(dm().RefLookups().Filters.IDGOODSInFilter(c.ArgInt64(0), c.ArgString(1))); }},
    {"function IDGOODSInFilterEGAIS(ID_GOODS :int64): boolean", Peloria, "Товар входит в товарные группы фильтра EGAIS.",
     [](CallContext &c) { return Variant(dm().RefLookups().Filters.IDGOODSInFilterEGAIS(c.ArgInt64(0))); }},
    {"function IDGOODSInFilterEGAISBEER(ID_GOODS :int64): boolean", Peloria,
     "Товар входит в товарные группы фильтра EGAISBEER.",
     [](CallContext &c) { return Variant(dm().RefLookups().Filters.IDGOODSInFilterEGAISBEER(c.ArgInt64(0))); }},
    FILTER_ROW(TOBACCO),
    FILTER_ROW(Milk),
    FILTER_ROW(Water),
    FILTER_ROW(BAD),
    FILTER_ROW(MIZD),
    FILTER_ROW(ASEPT),
    {"function IDGOODSInFilterMED(ID_GOODS :int64): boolean", Peloria, "Товар входит в товарные группы фильтра MED.",
     [](CallContext &c) { return Variant(dm().RefLookups().Filters.IDGOODSInFilterMED(c.ArgInt64(0))); }},
    {"function IDGOODSIsNotOtherMarks(ID_GOODS: Int64): boolean", Peloria,
     "Функция проверяет, что товар не относится к прочим маркируемым группам.",
     [](CallContext &c) { return Variant(dm().RefLookups().Filters.IDGoodsIsNotOtherMarks(c.ArgInt64(0))); }},
    {"function InvAutoGenIsActive(ID_ORG, ID_STORAGE: int64; DT :tdatetime=0): boolean", Peloria,
     "Функция проверяет, включено ли автосоздание накладных поставщика для склада на дату.",
     [](CallContext &c) { return Variant(dm().RefLookups().Orgs.InvAutoGenIsActive(c.ArgInt64(0), c.ArgInt64(1), date(c, 2))); }},
    // F. Prices, registers, discounts
    {"procedure CheckAVGPrices(Days: integer = 0;WF :TMyWait = nil)", Peloria, "Процедура пересчитывает средние цены.",
     [](CallContext &c) {
         // The cast gives null for nil and for an object that is not a TMyWait, so the wait window
         // is optional and a wrong object counts as none.
         dm().Stock().CheckAVGPrices(c.ArgInteger(0), qobject_cast<TMyWait *>(c.ArgObject(1)));
         return Variant();
     }},
    {"function GetOutPriceByGroups(const ID_GOODS: Int64; CurrValue :Currency;  InPrice: Currency; Storage :int64; VarNum :integer): Currency",
     Peloria, "Рассчитать цену продажи от товарных групп",
     [](CallContext &c) {
         // Money results go through ScriptResult::Currency, so the script receives the currency
         // type of the declaration and not a plain number.
         return ScriptResult::Currency(dm().Stock().GetOutPricesFromGroupList(c.ArgInt64(0), c.ArgCurrency(1), c.ArgCurrency(2),
                                                                      c.ArgInt64(3), c.ArgInteger(4)));
     }},
    {"function GetOutPricesFromGroupList(const ID_GOODS: Int64; CurrValue :Currency;  InPrice: Currency; Storage :int64; VarNum :integer): Currency",
     Peloria, "Рассчитать цену продажи от товарных групп (синоним GetOutPriceByGroups)",
     [](CallContext &c) {
         // The same call as in GetOutPriceByGroups; the two names are synonyms, so a change to one
         // row belongs in the other.
         return ScriptResult::Currency(dm().Stock().GetOutPricesFromGroupList(c.ArgInt64(0), c.ArgCurrency(1), c.ArgCurrency(2),
                                                                      c.ArgInt64(3), c.ArgInteger(4)));
     }},
    {"function CheckPriceRegistry(PriceRegistry :Currency; PriceRegistryInInvoice :Currency) :currency", Peloria,
     "Функция выбирает цену реестра по настройкам программы.",
     [](CallContext &c) { return ScriptResult::Currency(dm().Stock().CheckPriceRegistry(c.ArgCurrency(0), c.ArgCurrency(1))); }},
    {"function CheckCurrencyList(CurrencyList: string;FromDelimiter :string = '';ToDelimiter :string = ''): string", Peloria,
     CurrencyListRule,
     [](CallContext &c) { return Variant(TStockService::CheckCurrencyList(c.ArgString(0), c.ArgString(1), c.ArgString(2))); }},
    {"function GetCurrencyFromList(CurrencyList :string; Index :integer) :currency", Peloria,
     "Вернуть число (формат цены #.00## с разделителем '.'), соответственно индексу: // 1 - первый, 2 - второй..., -1 - последний, -2 - предпоследний...",
     [](CallContext &c) { return ScriptResult::Currency(TStockService::GetCurrencyFromList(c.ArgString(0), c.ArgInteger(1))); }},
    {"function GetCurrencyListSize(CurrencyList: string): integer", Peloria,
     "Вернуть количество элементов в списке, разделенном пробелами, либо указанным в программе разделителем",
     [](CallContext &c) { return Variant(TStockService::GetCurrencyListSize(c.ArgString(0))); }},
    {"function GetRegistryPriceID(pID_GOODS: int64; pID_Producers: int64; pBARCODE :string; pGTIN :string; pDate: TDAteTime; IsLiveneed :smallint): int64",
     Peloria, "Функция возвращает ID строки реестра цен, найденной для товара.",
     [](CallContext &c) { return Variant(registryPrice(c).ID); }},
    {"function GetRegistryPrice(pID_GOODS: int64; pID_Producers: int64; pBARCODE :string; pGTIN :string; pDate: TDAteTime; IsLiveneed :smallint): currency",
     Peloria, "Функция возвращает цену строки реестра цен, найденной для товара.",
     [](CallContext &c) { return ScriptResult::Currency(registryPrice(c).Price); }},
    {"function DBGetAdvPricesInSQL(ID_CARDS_FIELD :string; AsField :string = 'adv_prices_in') :string", Peloria,
     "Функция возвращает текст SQL со списком цен поставщиков партии.",
     [](CallContext &c) { return Variant(TStockService::GetAdvPricesInSQL(c.ArgString(0), c.ArgString(1))); }},
    {"function DBGetAdvPricesIn(ID_CARDS :int64) :string", Peloria, "Функция возвращает список цен поставщиков партии.",
     [](CallContext &c) { return Variant(dm().Stock().GetAdvPricesIn(c.ArgInt64(0))); }},
    {"function GetFixedDiscountsValue(ID_GOODS: Int64; ID_Storage: Int64 = 0; SHELF_LIFE :tdatetime = 0; DATE_IN :TDateTime=0;ID_DOC_REASONS_IN: Int64 = 0; BARCODE :string = ''; IsCashForm :boolean = false; ID_DOC_REASONS_OUT: Int64 = 0; IsMarking :boolean = false) :Double",
     Peloria, "Функция возвращает значение фиксированной скидки товара.",
     [](CallContext &c) { return Variant(fixedDiscounts(c).DiscountValue); }},
    {"function GetFixedDiscountsSummaryValue(ID_GOODS: Int64; ID_Storage: Int64 = 0; SHELF_LIFE :tdatetime = 0; DATE_IN :TDateTime=0;ID_DOC_REASONS_IN: Int64 = 0; BARCODE :string = ''; IsCashForm :boolean = false; ID_DOC_REASONS_OUT: Int64 = 0; IsMarking :boolean = false) :Double",
     Peloria, "Функция возвращает суммарное значение фиксированной скидки товара.",
     [](CallContext &c) { return Variant(fixedDiscounts(c).DiscountSummaryValue); }},
    // H. Database file store
    {"function  DBFileID(const DbFilename :string) :int64", FilesCategory,
     "Получить ID файла встроенной файловой базы с указанным именем.",
     [](CallContext &c) { return Variant(files().DBFileID(c.ArgString(0))); }},
    {"procedure DbFileCheckExists(const DbFilename :string)", FilesCategory,
     "Проверить, что файл есть во встроенной файловой базе; если нет - ошибка.",
     [](CallContext &c) {
         // Reports by exception: a script that goes on after this line can rely on the file having
         // been there, while DBFileExists answers with a boolean instead.
         files().DbFileCheckExists(c.ArgString(0));
         return Variant();
     }},
    {"function  DBFileExists(const DBFilename :string) :boolean", FilesCategory,
     "Проверить, есть ли файл во встроенной файловой базе.",
     [](CallContext &c) { return Variant(files().DBFileExists(c.ArgString(0))); }},
    {"function  DBFileSize(const DBFilename :string) :int64", FilesCategory,
     "Получить размер файла встроенной файловой базы.",
     [](CallContext &c) { return Variant(files().DBFileSize(c.ArgString(0))); }},
    {"function  DBFileRealSize(const DBFilename :string) :int64", FilesCategory,
     "Получить размер файла встроенной файловой базы без упаковки.",
     [](CallContext &c) { return Variant(files().DBFileRealSize(c.ArgString(0))); }},
    {"function  DBFileDT(const DBFilename :string) :tdatetime", FilesCategory,
     "Получить дату файла встроенной файловой базы.",
     [](CallContext &c) { return ScriptResult::DateTime(files().DBFileDT(c.ArgString(0))); }},
    {"function  DBFileREGDT(const DBFilename :string) :tdatetime", FilesCategory,
     "Получить дату записи файла во встроенную файловую базу.",
     [](CallContext &c) { return ScriptResult::DateTime(files().DBFileREGDT(c.ArgString(0))); }},
    {"procedure DBFileList(const DBFileMask :string; List :TStrings)", FilesCategory,
     "Получить список файлов встроенной файловой базы по маске.",
     [](CallContext &c) {
         // The list is checked before the store is asked, so a nil argument raises its own
         // message.
         ScriptStrings *s = strings(c, 1);
         files().DBFileList(c.ArgString(0), s->List());
         // The store filled the inner list directly, past the wrapper, so the wrapper has to be
         // told afterwards.
         s->Changed();
         return Variant();
     }},
    {"procedure DBFileDelete(const DBFilename :string)", FilesCategory, "Удалить файл из встроенной файловой базы.",
     [](CallContext &c) {
         files().DBFileDelete(c.ArgString(0));
         return Variant();
     }},
    {"procedure DBFileRename(const DBFilename :string; NewFilename :string)", FilesCategory,
     "Переименовать файл встроенной файловой базы.",
     [](CallContext &c) {
         files().DBFileRename(c.ArgString(0), c.ArgString(1));
         return Variant();
     }},
    {"procedure DBFileCopy(const DBFilename :string; NewFilename :string; ReplaceExisting :boolean = false)", FilesCategory,
     "Скопировать файл встроенной файловой базы.",
     [](CallContext &c) {
         files().DBFileCopy(c.ArgString(0), c.ArgString(1), c.ArgBoolean(2));
         return Variant();
     }},
    {"procedure DBFileToStream(const DBFilename :string; Stream :TStream)", FilesCategory,
     "Записать в Stream содержимое файла встроенной файловой базы.",
     [](CallContext &c) {
         ScriptStream *s = stream(c, 1);
         // Unlike LoadFileFromPackData, this row does not set the stream's position afterwards, so
         // a script that reads the bytes back has to rewind it first.
         s->WriteBytes(files().DBFileToBytes(c.ArgString(0)));
         return Variant();
     }},
    TYPES(PackTypes),
    {"procedure DBFileFromStream(const DBFilename :string;Stream :TStream; FileAge :tdatetime = 0; PackType :tPackType = ptNone)",
     FilesCategory, "Записать во встроенную файловую базу содержимое Stream.",
     [](CallContext &c) {
         ScriptStream *s = stream(c, 1);
         // Rewinds first, so the whole stream is stored wherever the script left its position;
         // after writing 100 bytes a script would otherwise stand at the end, with nothing left to
         // read.
         s->SetPosition(0);
         // Reads as many bytes as the stream's size into memory before storing them, so a large
         // file needs that much memory for the call.
         files().DBFileFromBytes(c.ArgString(0), s->ReadBytes(s->Size()), date(c, 2), TPackType(c.ArgEnum(3)));
         return Variant();
     }},
    {"procedure DBFileToFile(const DBFilename :string; const OutFileName :string)", FilesCategory,
     "Выгрузить файл встроенной файловой базы на диск.",
     [](CallContext &c) {
         // Writes to the disk and not to the database, so unlike DBFileFromFile it is not in the
         // Writers list.
         files().DBFileToFile(c.ArgString(0), c.ArgString(1));
         return Variant();
     }},
    {"procedure DBFileFromFile(const DBFileName :string;const FileName :string; PackType :tpackType = ptNone)", FilesCategory,
     "Загрузить файл с диска во встроенную файловую базу.",
     [](CallContext &c) {
         files().DBFileFromFile(c.ArgString(0), c.ArgString(1), TPackType(c.ArgEnum(2)));
         return Variant();
     }},
    {"procedure DBFileToStrings(const DBFileName :string; Strings :TStrings)", FilesCategory,
     "Прочитать текстовый файл встроенной файловой базы в список строк.",
     [](CallContext &c) {
         ScriptStrings *s = strings(c, 1);
         files().DBFileToStrings(c.ArgString(0), s->List());
         // Needed for the same reason as in DBFileList: the lines were put into the inner list
         // without the wrapper's knowledge.
         s->Changed();
         return Variant();
     }},
    {"procedure DBFileFromStrings(const DBFileName :string; Strings :TStrings; FileAge :tdatetime = 0; PackType :tPackType = ptNone)",
     FilesCategory, "Записать список строк во встроенную файловую базу.",
     [](CallContext &c) {
         // The store wants the packing before the date, while the declaration has them the other
         // way round, so index 3 comes before index 2.
         files().DBFileFromStrings(c.ArgString(0), strings(c, 1)->List(), TPackType(c.ArgEnum(3)), date(c, 2));
         return Variant();
     }},
    {"procedure DBFileToIni(const DBFileName :string; Ini :TCustomIniFile)", FilesCategory,
     "Прочитать ini-файл встроенной файловой базы в объект Ini.",
     [](CallContext &c) {
         // Taken first, so a missing ini object raises its error before the file is read.
         CustomIniFile &to = ini(c, 1);
         // The store reads into an ini object in memory, while the script's object may be of
         // another kind, so the content passes through this temporary one.
         MemIniFile m;
         files().DBFileToIni(c.ArgString(0), m);
         // Keys the script's object already had and the stored file lacks stay in place; a script
         // that wants an exact copy should pass an empty object.
         copyIni(m, to);
         return Variant();
     }},
    {"procedure DBFileFromIni(const DBFileName :string; Ini :TCustomIniFile; FileAge :tdatetime = 0; PackType :tPackType = ptNone)",
     FilesCategory, "Записать содержимое объекта Ini во встроенную файловую базу.",
     [](CallContext &c) {
         MemIniFile m;
         // Starts from an empty object in memory, so the stored file holds exactly the keys that
         // the script's object lists.
         copyIni(ini(c, 1), m);
         // Packing comes before the date here as well, the reverse of the script's order.
         files().DBFileFromIni(c.ArgString(0), m, TPackType(c.ArgEnum(3)), date(c, 2));
         return Variant();
     }},
    {"function DBFileCheckName(const DBFileName :string) :string", FilesCategory,
     "Привести имя файла к виду встроенной файловой базы.",
     [](CallContext &c) { return Variant(files().DBFileCheckName(c.ArgString(0))); }},
    // I. Packed data
    {"procedure LoadFileFromPackData(TableName :string; ID :int64; OutStream :TStream; Filemask :string = '';  PackFieldName :string = 'packdata')",
     Peloria, "Вернуть в Stream содержимое файла из ZIP-пакета данных в BLOB-поле",
     [](CallContext &c) {
         ScriptStream *s = stream(c, 2);
         // The service takes table, field, mask and ID, whereas the script gives table, ID,
         // stream, mask and field; hence the indexes 0, 4, 3, 1. The bytes are fetched completely
         // before the stream is touched, so an error while reading leaves it as it was.
         const QByteArray bytes = dm().Catalog().LoadFileFromPackData(c.ArgString(0), c.ArgString(4), c.ArgString(3), c.ArgInt64(1));
         s->WriteBytes(bytes);
         // Leaves the stream at its start, so the script can read the content at once.
         s->SetPosition(0);
         return Variant();
     }},
    {"procedure LoadFileFromPackData1(PackField :tField; OutStream :TStream; Filemask :string = '')", Peloria,
     "Вернуть в Stream содержимое файла из ZIP-пакета данных в поле набора данных",
     [](CallContext &c) {
         ScriptStream *s = stream(c, 1);
         auto *f = c.ArgObjectAs<ScriptField>(0);
         // A nil field is passed on as a null pointer, so the catalogue decides what that means
         // and nothing is dereferenced here.
         const QByteArray bytes = dm().Catalog().LoadFileFromPackData(f ? &f->Get() : nullptr, c.ArgString(2));
         s->WriteBytes(bytes);
         s->SetPosition(0);
         return Variant();
     }},
    {"procedure LoadXMLFromPackData(TableName :string; ID :int64; OutXML :tjclSimpleXML; Filemask :string = '';  PackFieldName :string = 'packdata')",
     Peloria, "Загрузить в XML содержимое файла из ZIP-пакета данных в BLOB-поле",
     [](CallContext &c) {
         // A missing XML object goes to the loader before any packed data is read, so its handling
         // of null comes ahead of the database work.
         if (!c.ArgObject(2))
             LoadScriptXMLBytes(nullptr, {});
         LoadScriptXMLBytes(c.ArgObject(2), dm().Catalog().LoadFileFromPackData(c.ArgString(0), c.ArgString(4), c.ArgString(3), c.ArgInt64(1)));
         return Variant();
     }},
    {"procedure LoadXMLFromPackData1(PackField :tField; OutXML :tjclSimpleXML; Filemask :string = '')", Peloria,
     "Загрузить в XML содержимое файла из ZIP-пакета данных в поле набора данных",
     [](CallContext &c) {
         // The same early call as in LoadXMLFromPackData, here with the XML object at position 1.
         if (!c.ArgObject(1))
             LoadScriptXMLBytes(nullptr, {});
         auto *f = c.ArgObjectAs<ScriptField>(0);
         // Same field lookup and mask as in LoadFileFromPackData1, but the bytes go into the
         // script's XML object instead of a stream.
         LoadScriptXMLBytes(c.ArgObject(1), dm().Catalog().LoadFileFromPackData(f ? &f->Get() : nullptr, c.ArgString(2)));
         return Variant();
     }},
    // J. Strings
    {"function LeveDist(const Value1,Value2 :string): integer", Peloria, "Рассчитать расстояние Левенштейна",
     [](CallContext &c) { return Variant(LeveDist(c.ArgString(0), c.ArgString(1))); }},
    {"function LeveDist1(const Value1,Value2 :string): integer", Peloria, "Рассчитать расстояние Левенштейна (тест)",
     [](CallContext &c) { return Variant(LeveDist1(c.ArgString(0), c.ArgString(1))); }},
};
#undef FILTER_ROW
#undef TYPES

// The enumerations, the constant and the variables, before CreateNotify (the first function
// naming one of them).
void registerMainScriptTypes(ScriptScope &scope)
{
    // Handlers cast the script's position straight to the C++ enumeration, so this list and the
    // ones below must keep the order of their C++ types; a name added in the middle would shift
    // those after it.
    scope.AddEnum(QStringLiteral("TNotifyLogTypes"), QStringLiteral("atInformation, atError, atALERT, atAnnouncement, atOutput"));
    // Used in both directions: GetIDByBarcode casts a position to TIDType, and GetIDTypeByBarcode
    // returns one as a number. Counting from 0, idtGoods is 5.
    scope.AddEnum(QStringLiteral("TIDType"),
                  QStringLiteral("idtUnknown,idtOrg,idtInInvoices,idtOutInvoices,idtWayBills,idtGoods,idtInInvoicesRows,idtCards"));
    scope.AddEnum(QStringLiteral("TOrgType"),
                  QStringLiteral("atNone, atAllAgents, atStorage, atInOrg, atOutOrg, atAgent, atFinance, atCashClient,AtChL"));
    scope.AddConst(QStringLiteral("AdvPricesInDelimiter"), QStringLiteral("string"), Variant(QStringLiteral(";")));
    // Without a connection (a batch run whose login failed still runs its scripts) the
    // variables take their empty values instead of failing the script before it starts.
    TDM *d = FindDMInterface() ? DM() : nullptr;
    // A data module without a live connection is treated as none, because the settings read below
    // come through it. The database pointer is tested before it is asked whether it is connected.
    if (d && !(d->GetFibDB() && d->GetFibDB()->Connected()))
        d = nullptr;
    // Read once, when the scope is filled: a script sees the value of that moment, and -1 if there
    // is no connection.
    scope.AddVariable(QStringLiteral("DefaultInvoiceRound"), QStringLiteral("Integer"),
                      Variant(d ? d->Ini()->DefaultInvoiceRound() : -1));
    // Stays 0 without a connection, so a script that may run that way has to test DBIniFile before
    // using it.
    Variant ini(0);
    if (d)
        ini = ScriptIniFileValue(scope.Host(), d->Ini()->Ini());
    // With a connection this wraps the program's own settings object, so what a script writes
    // through it goes to that object and not to a copy.
    scope.AddVariable(QStringLiteral("DBIniFile"), QStringLiteral("TCustomIniFile"), ini);
    // Falls back to 0, cast to 64 bits so that both branches have the same type as the int64
    // variable.
    scope.AddVariable(QStringLiteral("ID_ORG_MAIN"), QStringLiteral("int64"), Variant(d ? d->Ini()->MainOrg() : qint64(0)));
}

// The functions that change the database: they run only for a user holding the scripts' right.
const char *const Writers[] = {"DBExecSQL",        "SetDBGenerator",  "SetOrgAdvVal",      "CheckAVGPrices",
                               "CheckIndexStatistics", "DBFileDelete", "DBFileRename",      "DBFileCopy",
                               "DBFileFromStream", "DBFileFromFile",  "DBFileFromStrings", "DBFileFromIni"};
// The factories whose second argument (Write) asks for a transaction that may write.
const char *const WritingFactories[] = {"DBCreateTransaction", "DBCreateQuery",    "DBCreateDataSet",
                                        "DBCreateFibTransaction", "DBCreateFibQuery", "DBCreateFibDataSet"};

// "function DBExecSQL(const SQL ..." -> "DBExecSQL".
QString functionName(const char *declaration)
{
    // Collapses runs of spaces first, since some declarations have two after the keyword.
    // "function  DBFileID(const" becomes "function DBFileID(const"; the space is at 8, the name
    // starts at 9 and the scan stops at the bracket at 17, giving "DBFileID".
    const QString d = QString::fromUtf8(declaration).simplified();
    const qsizetype start = d.indexOf(QLatin1Char(' ')) + 1;
    // The scan also stops at the end of the text, which "procedure CheckIndexStatistics" needs, as
    // it has no bracket.
    qsizetype end = start;
    while (end < d.size() && (d[end].isLetterOrNumber() || d[end] == QLatin1Char('_')))
        ++end;
    return d.mid(start, end - start);
}

// Taking the array by reference lets the compiler supply its length, so the lists can grow without
// a count to maintain.
template <std::size_t N>
bool listed(const char *const (&list)[N], const QString &name)
{
    // An exact comparison, case included: a name spelt differently in the list than in its
    // declaration would not be found, and the function would run without the right being asked.
    return std::any_of(std::begin(list), std::end(list), [&](const char *n) { return name == QLatin1String(n); });
}
} // namespace

void RegisterDBMainScripts(ScriptScope &scope)
{
    for (const Row &r : Rows) {
        if (!r.declaration) {
            // Compares addresses, which works because both sides come from the same constant. Any
            // other type row falls to the branch below and registers TPackType, so a third kind of
            // type row needs a branch of its own.
            if (r.category == NotifyTypes)
                registerMainScriptTypes(scope);
            else
                scope.AddEnum(QStringLiteral("TPackType"), QStringLiteral("ptNone,ptZip,ptZLib"));
            // A type row has neither a function name nor a handler, so the rest of the loop must
            // not see it.
            continue;
        }
        const Handler h = r.handler;
        const QString name = functionName(r.declaration);
        // Worked out once per row at registration, so a script call tests two flags instead of
        // searching the lists.
        const bool writes = listed(Writers, name), writesWhenAsked = listed(WritingFactories, name);
        scope.AddMethod(QString::fromUtf8(r.declaration),
                        [h, name, writes, writesWhenAsked](QObject *, ClassEntry *, const QString &, CallContext &c) {
                            // Argument 1 is read as a boolean only for the listed factories; in
                            // other functions it may be something else, such as the SQL text of
                            // DBReadQuery. DBCreateQuery(nil, true) asks for the right,
                            // DBCreateQuery(nil, false) does not.
                            if (writes || (writesWhenAsked && c.ArgBoolean(1)))
                                RequireScriptWriteRight(name);
                            // Reached after the check, so an exception raised there stops the call
                            // before the handler has done anything.
                            return h(c);
                        },
                        QString::fromUtf8(r.category), QString::fromUtf8(r.description));
    }
}

void RegisterDBMainScriptsModule()
{
    // Puts the function itself on the list under the module's name; the table is walked when that
    // function is called with a scope. AddOnce keeps a second call from listing the module twice.
    ScriptModuleList::instance().AddOnce(ScriptModuleSlot::Product, QString::fromLatin1(DBMainScriptsUnitModuleName),
                                         RegisterDBMainScripts, true);
}
