/*
 * Exposes the VAT totals object and the price rules to scripts. TaxSummaryScriptModule fills a
 * script scope with declarations and property accessors, and the constructor, methods and free
 * functions share one dispatcher, summaryCall, which picks the C++ call by upper-cased name and
 * wraps its result for the script. Access to an existing object passes through summaryOf, which
 * turns a missing one into an exception. The Visible property goes through window callbacks held
 * in one file-wide variable; they have to be installed before it has an effect. Registration hands
 * the module function to the start-up list and does not run it.
 */
#include "TaxSummaryScript.h"

#include "Exceptions.h"
#include "ScriptRegistry.h"
#include "TaxSummary.h"
#include "TaxSummaryUnit.h"

namespace {
// Shared by all TSummary objects in the process. Both functions start empty, which is why the two
// accessors below test them before calling. There is no lock here, so install the calls before
// other threads can use them.
TSummaryWindowCalls gWindowCalls;
} // namespace

// Replaces both calls together; passing a default-constructed struct takes them out again.
void SetSummaryWindowCalls(TSummaryWindowCalls calls) { gWindowCalls = std::move(calls); }

// Calling an empty std::function throws std::bad_function_call, so the emptiness test has to come
// first; && then skips the call and the answer is false.
bool SummaryVisible(TSummary &s) { return gWindowCalls.IsShown && gWindowCalls.IsShown(s); }

void SetSummaryVisible(TSummary &s, bool Value)
{
    if (gWindowCalls.Show)
        gWindowCalls.Show(s, Value);
}

namespace {

// Gate for instance access by methods and properties: the cast yields null for a missing object,
// and the script then gets an exception in place of a null dereference. The reference is borrowed,
// so callers must not keep it beyond the call.
TSummary &summaryOf(QObject *instance)
{
    TSummary *s = CallContext::Cast<TSummary>(instance);
    if (!s)
        throw Exception(QStringLiteral("Объект TSummary не создан"));
    return *s;
}

// Checks the number against the first and last enumerators before casting, because the amount
// functions switch over the type and would return zero for a stray value. An enumerator added
// after stNDS needs the upper bound moved here and a new name in the AddEnum list.
TSummaryType summaryType(const CallContext &ctx, int i)
{
    const int v = ctx.ArgEnum(i);
    if (v < stSummaryFull || v > stNDS)
        throw ERangeError(QStringLiteral("Неверное значение TSummaryType: ") + QString::number(v));
    return TSummaryType(v);
}

// Keeps the low 16 bits without a range check: 70000 arrives as 70000 - 65536 = 4464.
int16_t smallInt(const CallContext &ctx, int i) { return int16_t(ctx.ArgInteger(i)); }

// The script calls take the database settings for the tax handling type and the vital-drug
// formula when they pass -1.
int16_t firstNacenType(const CallContext &ctx, int i)
{
    // Only -1 selects the setting. 0 is a handling type of its own and is passed on, like any
    // other number.
    const int16_t v = smallInt(ctx, i);
    return v == -1 ? int16_t(taxSettings()->FirstNacenType) : v;
}
int16_t firstPercentFormulaGNVLS(const CallContext &ctx, int i)
{
    // Same rule as for the handling type: 0 is a real formula code, so a script that wants the
    // configured formula has to pass -1 or leave the parameter at its declared default.
    const int16_t v = smallInt(ctx, i);
    return v == -1 ? int16_t(taxSettings()->FirstPercentFormulaGNVLS) : v;
}

// One dispatcher for every call of the module, by the upper-cased name.
Variant summaryCall(QObject *instance, ClassEntry *cls, const QString &name, CallContext &ctx)
{
    // constructor and methods of TSummary
    if (name == QLatin1String("CREATE"))
        return ScriptResult::Object(new TSummary(ctx.ArgObject(0)), QStringLiteral("TSummary"));
    // A class entry marks a method call on an object; the free functions further down are reached
    // without one. CREATE is tested earlier because no instance exists at that point and summaryOf
    // would throw.
    if (cls) {
        // Resolved before the name is looked at, so even the calls that do nothing raise the
        // exception when the object is missing.
        TSummary &s = summaryOf(instance);
        // Read once for all methods, including those declared without parameters, which ignore the
        // value. GetValue takes an index in this position, not a rate.
        const int nds = ctx.ArgInteger(0);
        // The second argument is read only when the script passed it; otherwise -1 is used, the
        // same default as in the declarations.
        const int ndsGr = ctx.Count() > 1 ? ctx.ArgInteger(1) : -1;
        if (name == QLatin1String("CLEAR"))
            s.Clear();
        else if (name == QLatin1String("CLEARTMP"))
            s.ClearTMP();
        else if (name == QLatin1String("ADD"))
            s.Add();
        else if (name == QLatin1String("CLEARTMPFULL") || name == QLatin1String("ADDOTHER"))
            ; // kept for old scripts: nothing to do
        else if (name == QLatin1String("GETINDEX"))
            return ScriptResult::Integer(s.GetIndex(nds));
        else if (name == QLatin1String("GETINDEXCOUNT"))
            return ScriptResult::Integer(s.GetIndexCount());
        else if (name == QLatin1String("GETVALUE"))
            return ScriptResult::Integer(s.GetValue(nds));
        else if (name == QLatin1String("ADDINDEX"))
            return ScriptResult::Integer(s.AddIndex(nds));
        else if (name == QLatin1String("GETSUMMARYOUT"))
            return ScriptResult::Currency(s.GetSummaryOut(nds, ndsGr));
        else if (name == QLatin1String("GETSUMMARYOUT1"))
            return ScriptResult::Currency(s.GetSummaryOut1(nds, ndsGr));
        else if (name == QLatin1String("GETSUMMARYSUP"))
            return ScriptResult::Currency(s.GetSummarySup(nds, ndsGr));
        else if (name == QLatin1String("GETSUMMARYIN"))
            return ScriptResult::Currency(s.GetSummaryIn(nds, ndsGr));
        else if (name == QLatin1String("GETSUMMARYMARGIN"))
            return ScriptResult::Currency(s.GetSummaryMargin(nds, ndsGr));
        else if (name == QLatin1String("GETSUMMARYPERCENT"))
            return ScriptResult::Currency(s.GetSummaryPercent(nds, ndsGr));
        else if (name == QLatin1String("GETSUMMARYNDSOUT"))
            return ScriptResult::Currency(s.GetSummaryNDSOUT(nds, ndsGr));
        else if (name == QLatin1String("GETSUMMARYNDSOUT1"))
            return ScriptResult::Currency(s.GetSummaryNDSOUT1(nds, ndsGr));
        else if (name == QLatin1String("GETSUMMARYNDSSUP"))
            return ScriptResult::Currency(s.GetSummaryNDSSup(nds, ndsGr));
        else if (name == QLatin1String("GETSUMMARYNDSIN"))
            return ScriptResult::Currency(s.GetSummaryNDSIn(nds, ndsGr));
        // Procedures end here after doing their work, and so does a method name that matched no
        // branch: both give an empty Variant and no error.
        return Variant();
    }
    // the functions
    if (name == QLatin1String("GETOUTPRICEFROMFIRSTPERCENT"))
        return ScriptResult::Currency(GetOutPriceFromFirstPercent(
            ctx.ArgDouble(0), ctx.ArgCurrency(1), ctx.ArgCurrency(2), ctx.ArgCurrency(3), ctx.ArgCurrency(4),
            ctx.ArgInteger(5), ctx.ArgInteger(6), smallInt(ctx, 7), smallInt(ctx, 8), smallInt(ctx, 9),
            firstNacenType(ctx, 10), firstPercentFormulaGNVLS(ctx, 11)));
    // The argument positions here and in the other branches must follow the declaration strings in
    // TaxSummaryScriptModule. A parameter inserted there shifts the later indexes here, and the
    // compiler cannot notice a mismatch.
    if (name == QLatin1String("GETPERCENT"))
        return ScriptResult::Double(GetPercent(ctx.ArgDouble(0), ctx.ArgDouble(1), ctx.ArgInteger(2)));
    if (name == QLatin1String("GETFIRSTPERCENT"))
        return ScriptResult::Double(GetFirstPercent(
            ctx.ArgCurrency(0), ctx.ArgCurrency(1), ctx.ArgCurrency(2), ctx.ArgCurrency(3), ctx.ArgCurrency(4),
            smallInt(ctx, 5), smallInt(ctx, 6), smallInt(ctx, 7), smallInt(ctx, 8), firstNacenType(ctx, 9),
            firstPercentFormulaGNVLS(ctx, 10)));
    if (name == QLatin1String("CHECKMAXPERCENT"))
        return ScriptResult::Double(
            CheckMaxPercent(ctx.ArgDouble(0), ctx.ArgCurrency(1), ctx.ArgBoolean(2), ctx.ArgBoolean(3), ctx.ArgBoolean(4)));
    if (name == QLatin1String("GETGETSUMMARY"))
        return ScriptResult::Currency(GetGetSummary(summaryType(ctx, 0), ctx.ArgCurrency(1), ctx.ArgInteger(2),
                                                    ctx.ArgInteger(3), smallInt(ctx, 4)));
    if (name == QLatin1String("GETSUMMARYP"))
        return ScriptResult::Currency(GetSummaryP(summaryType(ctx, 0), ctx.ArgCurrency(1), ctx.ArgDouble(2),
                                                  ctx.ArgInteger(3), ctx.ArgInteger(4), smallInt(ctx, 5)));
    // Takes the quantity as numerator and denominator, so 1 and 3 stand for one third. This moves
    // the later arguments one place on compared with GETSUMMARYP.
    if (name == QLatin1String("GETSUMMARYP1"))
        return ScriptResult::Currency(GetSummaryP1(summaryType(ctx, 0), ctx.ArgCurrency(1),
                                                   MakeRational(ctx.ArgInt64(2), ctx.ArgInteger(3)), ctx.ArgInteger(4),
                                                   ctx.ArgInteger(5), smallInt(ctx, 6)));
    // A function that was declared but has no branch above ends here and gives the script an empty
    // value silently.
    return Variant();
}

using CurrencyField = Currency TSummary::*;
using IntegerField = int TSummary::*;

// Binds a script property to a money field through a pointer to member. The lambdas capture that
// pointer by value and look the object up on each access, so one registration serves all TSummary
// instances.
void addCurrency(ClassEntry *c, const char *name, CurrencyField f)
{
    c->AddProperty(
        QString::fromLatin1(name), QStringLiteral("Currency"),
        [f](QObject *instance, ClassEntry *, const QString &) { return ScriptResult::Currency(summaryOf(instance).*f); },
        [f](QObject *instance, ClassEntry *, const QString &, const Variant &v) {
            // The script value passes through double before it becomes Currency, and the
            // assignment touches this field alone; no recalculation is started from here.
            summaryOf(instance).*f = Currency::fromDouble(v.toDouble());
        });
}

// Integer counterpart of addCurrency, with the same lookup on each access.
void addInteger(ClassEntry *c, const char *name, IntegerField f)
{
    c->AddProperty(
        QString::fromLatin1(name), QStringLiteral("Integer"),
        [f](QObject *instance, ClassEntry *, const QString &) { return ScriptResult::Integer(summaryOf(instance).*f); },
        [f](QObject *instance, ClassEntry *, const QString &, const Variant &v) { summaryOf(instance).*f = v.toInt(); });
}

} // namespace

// Works on the scope it is given. The enumeration is added before the functions whose declarations
// name it as a parameter type.
void TaxSummaryScriptModule(ScriptScope &s)
{
    ClassEntry *c = s.AddClassIfNew(QStringLiteral("TSummary"), QStringLiteral("TComponent"));
    // Skips the enumeration when the scope already knows the name, in line with the IfNew calls
    // used for the class and the functions.
    if (!s.Find(QStringLiteral("TSummaryType")))
        s.AddEnum(QStringLiteral("TSummaryType"), QStringLiteral("stSummaryFull, stSummaryNoNDS, stNDS"));
    c->AddConstructor(QStringLiteral("constructor Create(AOwner :TComponent)"), summaryCall);
    // Each name, upper-cased, must equal a string compared in summaryCall: "GetSummaryOUT" is
    // served by the GETSUMMARYOUT branch. A new method needs an entry here and a branch there;
    // with the entry alone it returns an empty value.
    for (const char *d : {
             "procedure Clear",
             "procedure ClearTMP",
             "procedure ClearTMPFull",
             "procedure Add",
             "procedure AddOther",
             "function GetIndex(NDSValue :integer) :integer",
             "function GetIndexCount :integer",
             "function GetValue(index :integer): integer",
             "function AddIndex(NDSValue :integer) :integer",
             "function GetSummaryOUT(NDS :integer=-1; NDSGR :integer=-1 ) :currency",
             "function GetSummaryOUT1(NDS :integer=-1; NDSGR :integer=-1 ) :currency",
             "function GetSummarySUP(NDS :integer=-1; NDSGR :integer=-1 ) :currency",
             "function GetSummaryIn(NDS :integer=-1; NDSGR :integer=-1 ) :currency",
             "function GetSummaryMargin(NDS :integer=-1; NDSGR :integer=-1 ) :currency",
             "function GetSummaryPercent(NDS :integer = -1; NDSGR :integer=-1) :currency",
             "function GetSummaryNDSOUT(NDS :integer = -1; NDSGR :integer=-1) :currency",
             "function GetSummaryNDSOUT1(NDS :integer = -1; NDSGR :integer=-1) :currency",
             "function GetSummaryNDSSUP(NDS :integer = -1; NDSGR :integer=-1) :currency",
             "function GetSummaryNDSIn(NDS :integer = -1; NDSGR :integer=-1) :currency",
         })
        c->AddMethod(QString::fromLatin1(d), summaryCall);

    // The published current-row properties, the caption, the self-release switch and the window.
    c->AddProperty(
        QStringLiteral("CurrQuantity"), QStringLiteral("Extended"),
        [](QObject *instance, ClassEntry *, const QString &) {
            // The field holds a rational number while scripts see a floating one, so reading and
            // writing convert in opposite directions.
            return ScriptResult::Double(RationalToDouble(summaryOf(instance).CurrQuantity));
        },
        [](QObject *instance, ClassEntry *, const QString &, const Variant &v) {
            summaryOf(instance).CurrQuantity = RationalFromFloat(v.toDouble());
        });
    // The property names are what scripts use, so renaming a C++ field must leave these strings as
    // they are.
    addCurrency(c, "CurrPriceOut", &TSummary::CurrPriceOut);
    addCurrency(c, "CurrPriceOut1", &TSummary::CurrPriceOut1);
    addCurrency(c, "CurrPriceSup", &TSummary::CurrPriceSup);
    addCurrency(c, "CurrPriceIn", &TSummary::CurrPriceIn);
    addCurrency(c, "CurrSummaryOut", &TSummary::CurrSummaryOut);
    addCurrency(c, "CurrSummaryOut1", &TSummary::CurrSummaryOut1);
    addCurrency(c, "CurrSummarySup", &TSummary::CurrSummarySup);
    addCurrency(c, "CurrSummaryIn", &TSummary::CurrSummaryIn);
    addCurrency(c, "CurrSummaryNDSOut", &TSummary::CurrSummaryNDSOut);
    addCurrency(c, "CurrSummaryNDSOut1", &TSummary::CurrSummaryNDSOut1);
    addCurrency(c, "CurrSummaryNDSSup", &TSummary::CurrSummaryNDSSup);
    addCurrency(c, "CurrSummaryNDSIn", &TSummary::CurrSummaryNDSIn);
    addInteger(c, "CurrNDSOut", &TSummary::CurrNDSOut);
    addInteger(c, "CurrNDSSup", &TSummary::CurrNDSSup);
    addInteger(c, "CurrNDSIn", &TSummary::CurrNDSIn);
    // Goes through Caption() and SetCaption(), unlike the properties above that read and write a
    // field directly.
    c->AddProperty(
        QStringLiteral("Caption"), QStringLiteral("string"),
        [](QObject *instance, ClassEntry *, const QString &) { return ScriptResult::String(summaryOf(instance).Caption()); },
        [](QObject *instance, ClassEntry *, const QString &, const Variant &v) { summaryOf(instance).SetCaption(v.toString()); });
    c->AddProperty(
        QStringLiteral("FreeOnClose"), QStringLiteral("Boolean"),
        [](QObject *instance, ClassEntry *, const QString &) { return ScriptResult::Boolean(summaryOf(instance).FreeOnClose); },
        [](QObject *instance, ClassEntry *, const QString &, const Variant &v) { summaryOf(instance).FreeOnClose = v.toBool(); });
    // No field stands behind this property: reading asks the installed window call and writing
    // forwards the wanted state to it.
    c->AddProperty(
        QStringLiteral("Visible"), QStringLiteral("Boolean"),
        [](QObject *instance, ClassEntry *, const QString &) { return ScriptResult::Boolean(SummaryVisible(summaryOf(instance))); },
        [](QObject *instance, ClassEntry *, const QString &, const Variant &v) { SetSummaryVisible(summaryOf(instance), v.toBool()); });

    const QString category = QStringLiteral("Peloria");
    const QString sumText = QStringLiteral("Вычислить сумму");
    // Pairs of declaration and description. The defaults written here matter to the C++ side: -1
    // for the last two price parameters makes the dispatcher take the settings, and -100 for
    // RoundN turns rounding off in GetPercent.
    const std::pair<const char *, QString> functions[] = {
        {"function GetOutPriceFromFirstPercent(Percent: double; PriceIN : Currency;  PriceFirst: Currency; PriceRegistry, PriceRegistryInvoice: Currency; NDS_OUT: integer; NDS_IN: integer;IsLiveNeed :smallint; IsNarcotic :smallint; ISWHSStorage :smallint = 0; pFirstNacenType :smallint = -1; pFirstPercentFormulaGNVLS :smallint = -1): Currency",
         QStringLiteral("Вычислить цену продажи по проценту наценки от производителя")},
        {"function GetPercent(MaxValue, MinValue: double; RoundN: integer = -100): double",
         QStringLiteral("Вычислить процент между максимальным и минимальным значениями")},
        {"function GetFirstPercent(PriceOut, PriceIn, PriceFirst, PriceRegistry, PriceRegistryInvoice: currency; NDS_OUT, NDS_IN :SmallInt;  IsLiveneed :SmallInt; ISWHSStorage :smallint = 0; pFirstNacenType :smallint = -1; pFirstPercentFormulaGNVLS :smallint = -1): double",
         QStringLiteral("Вычислить процент наценки от производителя")},
        {"function CheckMaxPercent(CurrMaxPercent :double; FirstPrice :Currency;  IsLiveNeed :Boolean; IsNarcotic :boolean; IsWHSStorage :boolean = false) :double",
         QStringLiteral("Вычислить максимальный процент наценки от производителя")},
        {"function GetGetSummary(ParType: TSummaryType; Summary: currency; NDSValue :integer; NDSGroup :integer = -1; FilterNDS :smallint = -1): Currency",
         sumText},
        {"function GetSummaryP(ParType: TSummaryType; Price :currency; QuantityDBL :double; NDSValue :integer; NDSGroup :integer = -1; FilterNDS :smallint = -1): Currency",
         sumText},
        {"function GetSummaryP1(ParType: TSummaryType; Price :currency; Quantity :int64; QuantityDNMR :integer; NDSValue :integer; NDSGroup :integer = -1; FilterNDS :smallint = -1): Currency",
         sumText},
    };
    // The same dispatcher as for the methods; AddMethodIfNew leaves a function already present in
    // the scope in place.
    for (const auto &f : functions)
        s.AddMethodIfNew(QString::fromLatin1(f.first), summaryCall, category, f.second);
}

void RegisterTaxSummaryScriptModule()
{
    // Only the function pointer is handed over, together with the name that identifies the module
    // in the list.
    ScriptModuleList::instance().AddOnce(ScriptModuleSlot::Library, QStringLiteral("TaxSummaryUnit.Tcallmethodclass"),
                                         TaxSummaryScriptModule);
}
