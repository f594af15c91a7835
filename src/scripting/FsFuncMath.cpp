// The mathematical module: price rounding, decimal rounding by mode, first-non-zero and
// conditional helpers, exact fractions and random numbers for scripts.
#include "EngineLibrary.h"
#include "Exceptions.h"
#include "FsFuncUnit.h"
#include "Rational.h"
#include "Rounding.h"
#include "ScriptStrings.h"
#include "zvVariants.h"

#include <chrono>
#include <random>

using fsfunc::Entry;

namespace {

// Gives scripts their number functions by pairing two tables: declarations with category and help
// text here, and handlers under upper-case names further down. A handler takes its arguments by
// position from the CallContext, lets the rounding, fraction or variant helpers do the arithmetic,
// and wraps the result in the type its declaration promises. Fractions have no script type of
// their own: they travel as a 64-bit numerator and a 32-bit denominator, and come back through two
// var parameters. Randomize and RandomRange both work on the generator that ScriptRandomEngine
// returns. The registration function at the end hands both tables over together.
const Entry kMathEntries[] = {
    {Entry::Function, R"~(function GetRoundingMoney(Cena: Currency; RoundingType: Integer; GetRoundingMoneyUp :boolean = false; TrimValue: boolean = false; DivNum :integer = 0): Currency)~", "Mathematical(Drontex)", R"~(Округление числа по определенным в программе правилам округления)~"},
    {Entry::Function, R"~(procedure GetRoundingMoneyVariants(Items :TStrings))~", "Mathematical(Drontex)", R"~(Получить список вариантов округления)~"},
    {Entry::Const, "rpDown", "integer", "-1"},
    {Entry::Const, "rpNearest", "integer", "0"},
    {Entry::Const, "rpUp", "integer", "1"},
    {Entry::Const, "rpTruncate", "integer", "2"},
    {Entry::Const, "rpDefault", "integer", "100"},
    {Entry::Function, R"~(function zvRoundTo(Value: double; ADigit: Integer = 0; RoundTo: integer = rpDEFAULT) {rpDown,rpNearest,rpUp,rpTruncate,rpDefault}): double)~", "Mathematical(Drontex)", R"~(Округление числа до N знаков с использованием правил округления)~"},
    {Entry::Function, R"~(function RoundTo(const AValue: Double; const ADigit: integer): Double)~", "Mathematical(Drontex)", R"~(Округление числа до N знаков)~"},
    {Entry::Function, R"~(function Coalesce_Float(const Value1: Double;const Value2: Double;const Value3: Double=0;const Value4: Double=0;const Value5: Double=0) :double )~", "Mathematical(Drontex)", R"~(Вернуть самое первое ненулевое число)~"},
    {Entry::Function, R"~(function Coalesce_Integer(const Value1: Integer;const Value2: Integer;const Value3: Integer=0;const Value4: INteger=0;const Value5: INteger=0) :integer )~", "Mathematical(Drontex)", R"~(Вернуть самое первое ненулевое целое число)~"},
    {Entry::Function, R"~(function Coalesce_Int64(const Value1: int64;const Value2: int64;const Value3: int64=0;const Value4: Int64=0;const Value5: Int64=0) :Int64 )~", "Mathematical(Drontex)", R"~(Вернуть самое первое ненулевое число int64)~"},
    {Entry::Function, R"~(function Coalesce_Var(const Value1: Variant; const Value2: Variant; const Value3: int64=Null; const Value4: Int64=Null; const Value5: Int64=Null): Variant)~", "Mathematical(Drontex)", R"~(Вернуть самое первое ненулевое число Variant)~"},
    {Entry::Function, R"~(function NullIf_Float(const TestValue: Double; const CheckValue: Double; const NullValue: Double=0) :double )~", "Mathematical(Drontex)", R"~(Проверить на равенство TestValue и CheckVAlue и вернуть NullVAlue, если равны)~"},
    {Entry::Function, R"~(function NullIf(const TestValue: variant; const CheckValue: variant; const NullValue: variant=0) :variant )~", "Mathematical(Drontex)", R"~(Проверить на равенство TestValue и CheckVAlue и вернуть NullVAlue, если равны)~"},
    {Entry::Function, R"~(procedure ParseStringToRational(Value :string; VAR ResultNumerator :int64; VAR ResultDenominator :integer))~", "Mathematical(Drontex)", R"~(Перевести строку в рациональную дробь)~"},
    {Entry::Function, R"~(procedure StringToRational(Value :string; VAR ResultNumerator :int64; VAR ResultDenominator :integer))~", "Mathematical(Drontex)", R"~(Перевести строку в рациональную дробь (синоним ParseStringToRational))~"},
    {Entry::Function, R"~(procedure ParseFloatToRational(Value :double; Scale :integer = -10; pRoundTo :integer = rpDefault;  VAR ResultNumerator :int64; VAR ResultDenominator :integer))~", "Mathematical(Drontex)", R"~(Перевести double в рациональную дробь)~"},
    {Entry::Function, R"~(procedure FloatToRational(Value :double; Scale :integer = -10; pRoundTo :integer = rpDefault;  VAR ResultNumerator :int64; VAR ResultDenominator :integer))~", "Mathematical(Drontex)", R"~(Перевести double в рациональную дробь (синоним ParseFloatToRational))~"},
    {Entry::Function, R"~(function ParseRationalToString(Numerator :Int64; Denominator: Integer; Pow10AsDecimal: Boolean = True; BlankResultIf0: Boolean = False): string)~", "Mathematical(Drontex)", R"~(Перевести дробь в нормализованную строку)~"},
    {Entry::Function, R"~(function AsNormString(Numerator :Int64; Denominator: Integer; Pow10AsDecimal: Boolean = True; BlankResultIf0: Boolean = False): string)~", "Mathematical(Drontex)", R"~(Перевести дробь в нормализованную строку (синоним ParseRationalToString))~"},
    {Entry::Function, R"~(function RationalToString(Numerator :Int64; Denominator: Integer; Pow10AsDecimal: Boolean = True; BlankResultIf0: Boolean = False): string)~", "Mathematical(Drontex)", R"~(Перевести дробь в нормализованную строку (синоним ParseRationalToString))~"},
    {Entry::Function, R"~(function ParseRationalToFloat(Numerator :Int64; Denominator: Integer; ADigit :integer = 2147483647; pRoundTo: Integer = rpDEFAULT): Double)~", "Mathematical(Drontex)", R"~(Перевести дробь в число с плавающей точкой)~"},
    {Entry::Function, R"~(function RationalToFloat(Numerator :Int64; Denominator: Integer; ADigit :integer = 2147483647; pRoundTo: Integer = rpDEFAULT): Double)~", "Mathematical(Drontex)", R"~(Перевести дробь в число с плавающей точкой (синоним ParseRationalToFloat))~"},
    {Entry::Function, R"~(procedure Randomize)~", "Mathematical(Drontex)", R"~(Инициализировать Random)~"},
    {Entry::Function, R"~(function RandomRange(const AFrom, ATo: Integer): Integer)~", "Mathematical(Drontex)", R"~(Сгенерировать случайный integer из диапазона)~"},
    {Entry::Function, R"~(function ifthen_string(AValue :boolean; ATrue :string; AFalse :string = '') :string)~", "Mathematical(Drontex)", R"~(ifthen для строк)~"},
    {Entry::Function, R"~(function ifthen_currency(AValue :boolean; ATrue :currency; AFalse :currency = 0) :currency)~", "Mathematical(Drontex)", R"~(ifthen для денежных величин)~"},
    {Entry::Function, R"~(function ifthen_double(AValue :boolean; ATrue :double; AFalse :double = 0) :double)~", "Mathematical(Drontex)", R"~(ifthen для double)~"},
    {Entry::Function, R"~(function ifthen_integer(AValue :boolean; ATrue :integer; AFalse :integer = 0) :integer)~", "Mathematical(Drontex)", R"~(ifthen для integer)~"},
    {Entry::Function, R"~(function ifthen_int64(AValue :boolean; ATrue :int64; AFalse :int64 = 0) :int64)~", "Mathematical(Drontex)", R"~(ifthen для int64)~"},
};

// Builds the fraction that the text and float conversions start from, taking the numerator from
// argument 0 and the denominator from argument 1. Both conversions therefore depend on these two
// staying first in their declarations.
TRational fractionArgs(CallContext &c)
{
    // The numerator is read as 64 bits and the denominator as 32, matching the Int64 and Integer
    // of the script declarations. Reading the numerator through the plain integer accessor would
    // lose large values.
    return MakeRational(AsInt64(c.Arg(0), 0), AsInteger(c.Arg(1), 0));
}

// Numerator and denominator written back into the two var parameters from index i on.
Variant writeFraction(CallContext &c, int i, const TRational &r)
{
    // The index depends on the declaration: the string parsers pass 1, so arguments 1 and 2 are
    // filled; the float parsers pass 3, because Scale and pRoundTo stand at 1 and 2, so arguments
    // 3 and 4 are filled.
    c.SetArg(i, ScriptResult::Int64(r.Numerator));
    // The denominator must directly follow the numerator in the declaration, since its place is
    // derived from i and not passed.
    c.SetArg(i + 1, ScriptResult::Integer(r.Denominator));
    // These are procedures for the script, so the call itself yields an empty value and the
    // results exist just in the var parameters.
    return Variant();
}

// Serves three script names, ParseRationalToString, AsNormString and RationalToString, which share
// one parameter list. A change here changes all three.
Variant rationalToString(CallContext &c)
{
    TRational r = fractionArgs(c);
    const bool pow10 = AsBoolean(c.Arg(2), false);
    // Argument 3 picks the variant that can give a blank text, and argument 2 is passed on to
    // whichever variant is chosen.
    return Variant(AsBoolean(c.Arg(3), false) ? RationalToStringOrBlank(r, pow10) : RationalToString(r, pow10));
}

// Serves both ParseRationalToFloat and its synonym RationalToFloat.
Variant rationalToFloat(CallContext &c)
{
    TRational r = fractionArgs(c);
    // Argument 2 is the digit and argument 3 the rounding mode. When a script leaves them out, the
    // declared defaults are 2147483647 and rpDefault, which the table above sets to 100.
    return Variant(RationalToFloat(r, c.ArgInteger(2), c.ArgInteger(3)));
}

// Draws from a half-open range: the lower bound can come up, the upper one cannot. The bounds may
// be given in either order, so RandomRange(5, 1) and RandomRange(1, 5) both give 1 to 4.
Variant randomRange(CallContext &c)
{
    const qint64 a = c.ArgInteger(0), b = c.ArgInteger(1);
    // The bounds are sorted first because uniform_int_distribution requires its lower limit not to
    // exceed its upper one.
    const qint64 lo = std::min(a, b), hi = std::max(a, b);
    // Equal bounds leave an empty half-open range, for which hi - 1 would fall below lo and break
    // the distribution's precondition. The bound itself is returned instead, and the generator is
    // not advanced.
    if (lo == hi)
        return Variant(int(lo));
    // The distribution includes both of its limits, so 1 is taken off the upper one to keep it out
    // of the results: bounds 1 and 5 give limits 1 and 4.
    std::uniform_int_distribution<qint64> d(lo, hi - 1);
    // The drawn number lies between two bounds that were read as integers, so narrowing it back to
    // int loses nothing.
    return Variant(int(d(ScriptRandomEngine())));
}

// Separates the case where none of the five arguments has a value from the real choice, which is
// left to Coalesce_Var.
Variant coalesceVar(CallContext &c)
{
    std::vector<Variant> values;
    // The declaration has five parameters, the last three defaulting to Null, so an argument the
    // script omits counts as having no value.
    for (int i = 0; i < 5; ++i)
        values.push_back(c.Arg(i));
    // The loop merely looks for one argument that is neither null nor empty. Once it finds one,
    // the whole list goes to Coalesce_Var, not the argument found, so the rule for what is chosen
    // stays in that function.
    for (const Variant &v : values)
        if (!v.isNullOrEmpty())
            return Coalesce_Var(values);
    return Variant(); // none: an empty result
}

// Shorthand for the handler table alone; it needs a variable named c in scope and is undefined
// again after the table, as is F.
#define I(i) c.ArgInteger(i)
// Makes one table row from a name and a handler body. The body is a macro argument, so a comma
// outside parentheses would split it, and braces do not protect it; that is why the handlers
// declare their locals in separate statements. The macro adds the last semicolon itself.
#define F(name, body) {name, [](CallContext &c) -> Variant { body; }}

// Each function of the declaration table has its row here, in upper case, while the rp constants
// need none. Synonyms repeat the same body. The ifthen rows convert both alternatives before they
// look at the condition, so a value that cannot be converted matters even when it is not the one
// chosen. NULLIF_FLOAT turns its arguments into doubles first, whereas NULLIF compares the
// variants as they were passed.
const fsfunc::Named kMathHandlers[] = {
    F("GETROUNDINGMONEY",
      return ScriptResult::Currency(GetRoundingMoney(c.ArgCurrency(0), I(1), c.ArgBoolean(2), c.ArgBoolean(3), I(4)))),
    F("GETROUNDINGMONEYVARIANTS",
      if (ScriptStrings *s = ScriptStringsOf(c.Arg(0))) {
          // Runs just when argument 0 is a string list; for anything else the call ends with an
          // empty result and no error.
          GetRoundingMoneyVariants(s->List());
          // Comes after the filling, because the list is changed directly through List() and the
          // wrapper has to be told of it separately.
          s->Changed();
      } return Variant()),
    F("ZVROUNDTO", return Variant(zvRoundTo(c.ArgDouble(0), I(1), I(2)))),
    F("ROUNDTO", return Variant(RoundTo(c.ArgDouble(0), I(1)))),
    F("COALESCE_FLOAT",
      return Variant(double(Coalesce_Float({(long double)c.ArgAsFloat(0), (long double)c.ArgAsFloat(1),
                                            (long double)c.ArgAsFloat(2), (long double)c.ArgAsFloat(3),
                                            (long double)c.ArgAsFloat(4)})))),
    F("COALESCE_INTEGER",
      return Variant(int(Coalesce_Integer({c.ArgAsInteger(0), c.ArgAsInteger(1), c.ArgAsInteger(2),
                                           c.ArgAsInteger(3), c.ArgAsInteger(4)})))),
    F("COALESCE_INT64",
      return ScriptResult::Int64(Coalesce_Int64({AsInt64(c.Arg(0), 0), AsInt64(c.Arg(1), 0), AsInt64(c.Arg(2), 0),
                                                 AsInt64(c.Arg(3), 0), AsInt64(c.Arg(4), 0)}))),
    F("COALESCE_VAR", return coalesceVar(c)),
    F("NULLIF_FLOAT",
      return Variant(NullIf(Variant(c.ArgDouble(0)), Variant(c.ArgDouble(1)), Variant(c.ArgDouble(2))).toDouble())),
    F("NULLIF", return NullIf(c.Arg(0), c.Arg(1), c.Arg(2))),
    F("PARSESTRINGTORATIONAL", return writeFraction(c, 1, ParseStringToRational(c.ArgString(0)))),
    F("STRINGTORATIONAL", return writeFraction(c, 1, ParseStringToRational(c.ArgString(0)))),
    F("PARSEFLOATTORATIONAL", return writeFraction(c, 3, ParseFloatToRational(c.ArgAsFloat(0), I(1), I(2)))),
    F("FLOATTORATIONAL", return writeFraction(c, 3, ParseFloatToRational(c.ArgAsFloat(0), I(1), I(2)))),
    F("PARSERATIONALTOSTRING", return rationalToString(c)),
    F("ASNORMSTRING", return rationalToString(c)),
    F("RATIONALTOSTRING", return rationalToString(c)),
    F("PARSERATIONALTOFLOAT", return rationalToFloat(c)),
    F("RATIONALTOFLOAT", return rationalToFloat(c)),
    F("RANDOMIZE",
      ScriptRandomEngine().seed(quint64(std::chrono::steady_clock::now().time_since_epoch().count())); return Variant()),
    F("RANDOMRANGE", return randomRange(c)),
    F("IFTHEN_STRING",
      const QString t = AsString(c.Arg(1)); const QString f = AsString(c.Arg(2));
      return Variant(AsString(Variant(c.ArgBoolean(0) ? t : f)))),
    F("IFTHEN_CURRENCY",
      const Currency t = AsCurrency(c.Arg(1)); const Currency f = AsCurrency(c.Arg(2));
      return ScriptResult::Currency(c.ArgBoolean(0) ? t : f)),
    F("IFTHEN_DOUBLE",
      const double t = c.ArgAsFloat(1); const double f = c.ArgAsFloat(2); return Variant(c.ArgBoolean(0) ? t : f)),
    F("IFTHEN_INTEGER",
      const int t = c.ArgAsInteger(1); const int f = c.ArgAsInteger(2); return Variant(c.ArgBoolean(0) ? t : f)),
    F("IFTHEN_INT64",
      const qint64 t = AsInt64(c.Arg(1), 0); const qint64 f = AsInt64(c.Arg(2), 0);
      return ScriptResult::Int64(c.ArgBoolean(0) ? t : f)),
};

#undef I
#undef F

} // namespace

void RegisterTcallmethodclassMath(ScriptScope &scope)
{
    // The sizes are computed from the arrays, so a new row needs no count adjusted. The two names
    // in the braces must stay spelled as in the declaration table.
    fsfunc::RegisterTable(scope, kMathEntries, std::size(kMathEntries), kMathHandlers, std::size(kMathHandlers),
                          {"Randomize", "RandomRange"});
}
