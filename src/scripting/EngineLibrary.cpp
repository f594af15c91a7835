/*
 * Supplies scripts with conversions, formatting, string, math and date functions, constants and
 * the standard classes. Registration at start-up only stores factories in the module list; a
 * factory later fills a scope with declarations, each paired with a handler. A handler reads its
 * arguments from the call context or from raw Variant pointers, checks what the C++ routine below
 * could not take, and wraps the result in a Variant. Bad input is reported by exceptions such as
 * EConvertError and EInvalidOp. The handlers keep no state between calls except the random engine,
 * which is separate for each thread.
 */
#include "EngineLibrary.h"

#include "ChannelScripts.h"
#include "EngineScriptScope.h"
#include "Formatting.h"
#include "FsFuncUnit.h"
#include "ScriptDataSets.h"
#include "ScriptIniFiles.h"
#include "ScriptStreams.h"
#include "ScriptStrings.h"
#include "ScriptWrappers.h"
#include "WinColors.h"

#include <QThread>
#include <cmath>
#include <random>

const char *const EngineLibraryModuleName = "EngineLibrary";

// The engine is created and seeded from the system's random source the first time a thread asks
// for it. Callers get a reference to the live engine, so reseeding through it changes what later
// Random calls on that thread draw. The reference must not be handed to another thread: it would
// share an unlocked engine and would dangle once the owning thread ends.
std::mt19937_64 &ScriptRandomEngine()
{
    thread_local std::mt19937_64 engine{std::random_device{}()};
    return engine;
}

namespace {

using H = ScriptHandler;

// The argument as a number: integers stay integers, everything else reads as a Double.
bool isIntegral(const Variant &v) { return v.type() == Variant::Int32 || v.type() == Variant::Int64 || v.type() == Variant::Bool; }

// Picks the narrowest integer type that holds the value, so ordinary results stay 32-bit for
// scripts: 2147483647 is returned as an Int32, 2147483648 as an Int64.
Variant intResult(qint64 v)
{
    return v >= INT32_MIN && v <= INT32_MAX ? Variant(int(v)) : Variant(v);
}

// Stops NaN and infinity before a calculation, so that a function using it need only consider what
// finite input can do.
double finiteArg(CallContext &c, int i)
{
    double d = c.ArgDouble(i);
    if (!std::isfinite(d))
        throw EInvalidOp(QStringLiteral("Недопустимое число с плавающей точкой"));
    return d;
}

// Round half to even, to a 64-bit integer, as the platform's Round does.
qint64 roundBankers(double d)
{
    // Converting a double outside the 64-bit range to an integer is undefined in C++. The limit of
    // 9.2e18 lies a little below 2^63 (about 9.223e18), so the few representable values between
    // the two are refused as well.
    if (!std::isfinite(d) || std::fabs(d) >= 9.2e18)
        throw EInvalidOp(QStringLiteral("Число %1 нельзя округлить до целого").arg(FloatToStr(d)));
    // 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. The result follows the thread's rounding mode,
    // so code that changes the mode must restore it.
    return qint64(std::nearbyint(d)); // the default rounding mode is to nearest, ties to even
}

// Cuts toward zero, so 2.7 gives 2 and -2.7 gives -2. The range limit is the one roundBankers
// uses, for the same reason: the cast must not be reached with a value that does not fit.
qint64 truncChecked(double d)
{
    if (!std::isfinite(d) || std::fabs(d) >= 9.2e18)
        throw EInvalidOp(QStringLiteral("Число %1 нельзя привести к целому").arg(FloatToStr(d)));
    return qint64(std::trunc(d));
}

// Latin letters only, as the platform's UpperCase and LowerCase.
QString asciiCase(QString s, bool upper)
{
    // The string is a by-value parameter, so editing it in place leaves the caller's text alone.
    // Upper and lower case of a Latin letter lie 32 apart ('a' is 97, 'A' is 65); Cyrillic and
    // accented letters pass through unchanged.
    for (QChar &ch : s) {
        char16_t u = ch.unicode();
        if (upper && u >= 'a' && u <= 'z')
            ch = QChar(char16_t(u - 32));
        else if (!upper && u >= 'A' && u <= 'Z')
            ch = QChar(char16_t(u + 32));
    }
    return s;
}

// Compares UTF-16 units by number, without any locale. The result is a difference and not just -1,
// 0 or 1: 'abc' against 'abe' gives -2. When one string is the beginning of the other, the lengths
// decide, so 'ab' against 'abcd' also gives -2. Callers should rely on the sign alone.
int compareOrdinal(const QString &a, const QString &b)
{
    const int n = int(std::min(a.size(), b.size()));
    for (int i = 0; i < n; ++i)
        if (a[i] != b[i])
            return int(a[i].unicode()) - int(b[i].unicode());
    return int(a.size()) - int(b.size());
}

// Takes in the space and all control characters below it, tabs and line breaks included. A
// no-break space (U+00A0) is above the limit and is therefore kept by the trimming functions.
bool isBlank(QChar ch) { return ch.unicode() <= ' '; }

// The parts arrive as 64-bit numbers and are range-checked before they are narrowed to int;
// otherwise a month of 4294967298 would wrap to 2 and pass. Dates whose parts are in range but do
// not fit together, such as 31 April, are left to TryEncodeDate.
DateTime encodeDateChecked(qint64 y, qint64 m, qint64 d)
{
    DateTime out;
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > 31 || !dt::TryEncodeDate(int(y), int(m), int(d), out))
        throw EConvertError(QStringLiteral("Неверная дата: год %1, месяц %2, день %3").arg(y).arg(m).arg(d));
    return out;
}

// Works like encodeDateChecked: ranges first, in 64 bits, then the narrowing. Hour 24 and second
// 60 are refused, so the last time accepted is 23:59:59.999.
DateTime encodeTimeChecked(qint64 h, qint64 n, qint64 s, qint64 ms)
{
    DateTime out;
    if (h < 0 || h > 23 || n < 0 || n > 59 || s < 0 || s > 59 || ms < 0 || ms > 999
        || !dt::TryEncodeTime(int(h), int(n), int(s), int(ms), out))
        throw EConvertError(QStringLiteral("Неверное время: %1 ч %2 мин %3 с %4 мс").arg(h).arg(n).arg(s).arg(ms));
    return out;
}

// Guards the date routines against numbers that are no usable date, since a script may pass any
// number as one. The finite test is needed besides the limit because a comparison with NaN is
// false and would let it through. Up to 3000000 days either side of zero is accepted.
DateTime dateArg(CallContext &c, int i)
{
    DateTime d = c.ArgDateTime(i);
    if (!std::isfinite(d) || std::fabs(d) > 3000000)
        throw EConvertError(QStringLiteral("Недопустимое значение даты и времени"));
    return d;
}

// A value as text the way CallContext::ArgString reads it (Empty and Null give ''), read in place
// when it is a String (no copy of it is made); any other value is converted into buf, which the
// result then refers to.
const QString &textRef(const Variant &v, QString &buf)
{
    // The result points into v or into buf, so both must outlive its use. For Empty and Null buf
    // is returned as it stands, which is why callers hand in a fresh, empty string for each
    // argument.
    if (const QString *text = v.stringData())
        return *text;
    if (!v.isNullOrEmpty())
        buf = v.toString();
    return buf;
}

// Shortens the registrations below, whose handler comes last. The literals are read as UTF-8
// because the descriptions are Russian; reading them as Latin-1 would garble them.
void add(ScriptScope &s, const char *decl, const QString &cat, const char *descr, H h)
{
    s.AddMethod(QString::fromUtf8(decl), std::move(h), cat, QString::fromUtf8(descr));
}

void registerConversions(ScriptScope &s)
{
    const QString cat = QStringLiteral("ctConv");
    add(s, "function IntToStr(i: Int64): String", cat, "Преобразует целое число в строку",
        [](QObject *, ClassEntry *, const QString &, CallContext &c) { return Variant(QString::number(c.ArgInt64(0))); });
    // A native entry receives pointers to the argument Variants instead of a call context, so text
    // can be parsed where it lies. The buffer is declared in the handler so that it still exists
    // while StrToInt reads the reference.
    AddEngineNative(s, QStringLiteral("function StrToInt(s: String): Integer"),
        [](const Variant *const *a, Variant *const *) {
            QString buf;
            return Variant(StrToInt(textRef(*a[0], buf)));
        },
        cat, QStringLiteral("Преобразует строку в целое число"));
    add(s, "function StrToIntDef(s: String; Default: Integer): Integer", cat,
        "Преобразует строку в целое число, при ошибке возвращает значение по умолчанию",
        [](QObject *, ClassEntry *, const QString &, CallContext &c) { return Variant(StrToIntDef(c.ArgString(0), c.ArgInteger(1))); });
    add(s, "function StrToInt64(s: String): Int64", cat, "Преобразует строку в 64-битное целое число",
        [](QObject *, ClassEntry *, const QString &, CallContext &c) { return Variant(StrToInt64(c.ArgString(0))); });
    add(s, "function FloatToStr(e: Extended): String", cat, "Преобразует вещественное число в строку",
        [](QObject *, ClassEntry *, const QString &, CallContext &c) { return Variant(FloatToStr(c.ArgDouble(0))); });
    add(s, "function StrToFloat(s: String): Extended", cat, "Преобразует строку в вещественное число",
        [](QObject *, ClassEntry *, const QString &, CallContext &c) { return Variant(StrToFloat(c.ArgString(0))); });
    // The argument is read as Currency, not as a Double, so the value is not taken through binary
    // floating point on its way to text.
    add(s, "function CurrToStr(Value: Currency): String", cat, "Преобразует денежное значение в строку",
        [](QObject *, ClassEntry *, const QString &, CallContext &c) { return Variant(CurrToStr(c.ArgCurrency(0))); });
    // The date functions that take a value go through dateArg, so a NaN or an absurdly large
    // number ends in an EConvertError instead of reaching the calendar code.
    add(s, "function DateToStr(e: Extended): String", cat, "Преобразует дату в строку",
        [](QObject *, ClassEntry *, const QString &, CallContext &c) { return Variant(DateToStr(dateArg(c, 0))); });
    add(s, "function TimeToStr(e: Extended): String", cat, "Преобразует время в строку",
        [](QObject *, ClassEntry *, const QString &, CallContext &c) { return Variant(TimeToStr(dateArg(c, 0))); });
    add(s, "function DateTimeToStr(e: Extended): String", cat, "Преобразует дату и время в строку",
        [](QObject *, ClassEntry *, const QString &, CallContext &c) { return Variant(DateTimeToStr(dateArg(c, 0))); });
    // Although the declaration says Extended, the parsed value is returned through fromDateTime,
    // so the Variant still carries a date and not a bare number. StrToTime and StrToDateTime do
    // the same.
    add(s, "function StrToDate(s: String): Extended", cat, "Преобразует строку в дату",
        [](QObject *, ClassEntry *, const QString &, CallContext &c) { return Variant::fromDateTime(StrToDate(c.ArgString(0))); });
    add(s, "function StrToTime(s: String): Extended", cat, "Преобразует строку во время",
        [](QObject *, ClassEntry *, const QString &, CallContext &c) { return Variant::fromDateTime(StrToTime(c.ArgString(0))); });
    add(s, "function StrToDateTime(s: String): Extended", cat, "Преобразует строку в дату и время",
        [](QObject *, ClassEntry *, const QString &, CallContext &c) { return Variant::fromDateTime(StrToDateTime(c.ArgString(0))); });
    add(s, "function VarToStr(v: Variant): String", cat, "Преобразует значение в строку (Null даёт пустую строку)",
        [](QObject *, ClassEntry *, const QString &, CallContext &c) {
            // Empty and Null are answered here with an empty string, before toString is asked for
            // a text they do not have.
            const Variant &v = c.Arg(0);
            return Variant(v.isNullOrEmpty() ? QString() : v.toString());
        });
    add(s, "function BoolToStr(B: Boolean; UseBoolStrs: Boolean = False): String", cat,
        "Преобразует логическое значение в строку (-1/0 или True/False)",
        [](QObject *, ClassEntry *, const QString &, CallContext &c) { return Variant(BoolToStr(c.ArgBoolean(0), c.ArgBoolean(1))); });
}

void registerFormats(ScriptScope &s)
{
    const QString cat = QStringLiteral("ctFormat");
    add(s, "function Format(Fmt: String; Args: array of const): String", cat, "Форматирует значения по шаблону",
        [](QObject *, ClassEntry *, const QString &, CallContext &c) {
            // The values may come as an array or as one bare value: Format('%d', 5) is handled
            // like Format('%d', [5]). An Empty argument yields an empty list, so a template
            // without placeholders needs no values.
            const Variant &a = c.Arg(1);
            std::vector<Variant> args;
            if (a.isArray())
                args = c.ArgList(1);
            else if (!a.isEmpty())
                args.push_back(a);
            return Variant(Format(c.ArgString(0), args));
        });
    add(s, "function FormatFloat(Fmt: String; Value: Extended): String", cat, "Форматирует вещественное число по шаблону",
        [](QObject *, ClassEntry *, const QString &, CallContext &c) { return Variant(FormatFloat(c.ArgString(0), c.ArgDouble(1))); });
    add(s, "function FormatDateTime(Fmt: String; DateTime: TDateTime): String", cat, "Форматирует дату и время по шаблону",
        [](QObject *, ClassEntry *, const QString &, CallContext &c) { return Variant(FormatDateTime(c.ArgString(0), dateArg(c, 1))); });
}

void registerStrings(ScriptScope &s)
{
    const QString cat = QStringLiteral("ctString");
    AddEngineNative(s, QStringLiteral("function Pos(substr, s: String): Integer"),
        [](const Variant *const *a, Variant *const *) {
            QString subBuf, textBuf;
            const QString &sub = textRef(*a[0], subBuf);
            // Without this test indexOf would find an empty substring at index 0 and the function
            // would answer 1; here the answer is 0, meaning not found.
            if (sub.isEmpty())
                return Variant(0);
            const QString &text = textRef(*a[1], textBuf);
            if (sub.size() == 1) {
                // one character: the character search without the general search's set-up
                const QStringView view(text);
                // The search returns a pointer to the match, or the end of the text when there is
                // none, hence the comparison with the end. The offset from the start counts from
                // zero and scripts count from one: 'b' in 'abc' lies at offset 1 and gives 2. The
                // function belongs to Qt's private namespace, so check it when Qt is upgraded.
                const char16_t *at = QtPrivate::qustrchr(view, sub.front().unicode());
                return Variant(at == view.utf16() + view.size() ? 0 : int(at - view.utf16()) + 1);
            }
            // A miss needs no branch of its own: indexOf returns -1, and adding one makes it 0.
            return Variant(int(text.indexOf(sub)) + 1);
        }, cat, QStringLiteral("Позиция подстроки в строке (0, если её нет)"));
    // Changes the variable's own text when no other value shares it (removing never allocates).
    AddEngineNative(s, QStringLiteral("procedure Delete(var s: String; i, n: Integer)"),
        [](const Variant *const *a, Variant *const *vars) {
            // The text and both numbers must be read before the variable is emptied below, because
            // the first argument and the variable stand for the same string.
            QString str = a[0]->isNullOrEmpty() ? QString() : a[0]->toString();
            qint64 i = a[1]->toInt64(), n = a[2]->toInt64();
            // A start outside the text or a count below one changes nothing, and the variable is
            // not even written.
            if (i >= 1 && i <= str.size() && n > 0) {
                Variant &dest = *vars[0];
                dest = Variant(); // the variable lets go of the text, so that it changes in place
                // The count is cut to what remains after the start. For 'abcdef' with i = 5 and n
                // = 10, two characters remain, so min(10, 2) removes 'ef' and leaves 'abcd'. The
                // cut also makes the cast to int harmless for a huge n.
                str.remove(int(i - 1), int(std::min<qint64>(n, str.size() - (i - 1))));
                // The variable is empty at this point, so this assignment must follow the removal
                // in every case; skipping it would lose the script's text.
                dest = Variant(std::move(str));
            }
            return Variant();
        }, cat, QStringLiteral("Удаляет часть строки"), true);
    add(s, "procedure Insert(s: String; var s2: String; i: Integer)", cat, "Вставляет строку в строку",
        [](QObject *, ClassEntry *, const QString &, CallContext &c) {
            QString dest = c.ArgString(1);
            // A position outside the text is moved to the nearest end instead of failing. For
            // 'abc', 0 becomes 1 and puts the new text in front, while 10 becomes 4 and appends
            // it. An empty target leaves 1 as the sole position.
            qint64 i = std::clamp<qint64>(c.ArgInt64(2), 1, dest.size() + 1);
            dest.insert(int(i - 1), c.ArgString(0));
            c.SetArg(1, Variant(dest));
            return Variant();
        });
    add(s, "function Trim(s: String): String", cat, "Удаляет пробелы и управляющие символы по краям строки",
        [](QObject *, ClassEntry *, const QString &, CallContext &c) {
            const QString str = c.ArgString(0);
            int b = 0, e = int(str.size());
            // The start moves first and stops at the end, so for a text of blanks b equals e, the
            // second loop does not run and the result is empty. For ' a ' the bounds become 1 and
            // 2, which leaves 'a'.
            while (b < e && isBlank(str[b]))
                ++b;
            while (e > b && isBlank(str[e - 1]))
                --e;
            return Variant(str.mid(b, e - b));
        });
    add(s, "function TrimLeft(s: String): String", cat, "Удаляет пробелы и управляющие символы в начале строки",
        [](QObject *, ClassEntry *, const QString &, CallContext &c) {
            const QString str = c.ArgString(0);
            int b = 0;
            while (b < str.size() && isBlank(str[b]))
                ++b;
            return Variant(str.mid(b));
        });
    add(s, "function TrimRight(s: String): String", cat, "Удаляет пробелы и управляющие символы в конце строки",
        [](QObject *, ClassEntry *, const QString &, CallContext &c) {
            const QString str = c.ArgString(0);
            int e = int(str.size());
            while (e > 0 && isBlank(str[e - 1]))
                --e;
            return Variant(str.left(e));
        });
    add(s, "function UpperCase(s: String): String", cat, "Переводит латинские буквы в верхний регистр",
        [](QObject *, ClassEntry *, const QString &, CallContext &c) { return Variant(asciiCase(c.ArgString(0), true)); });
    add(s, "function LowerCase(s: String): String", cat, "Переводит латинские буквы в нижний регистр",
        [](QObject *, ClassEntry *, const QString &, CallContext &c) { return Variant(asciiCase(c.ArgString(0), false)); });
    add(s, "function CompareText(s1, s2: String): Integer", cat, "Сравнивает строки без учёта регистра латинских букв",
        [](QObject *, ClassEntry *, const QString &, CallContext &c) {
            // Both sides are folded to upper case, and that direction affects the order: '_' (95)
            // comes after 'A' (65) but would come before 'a' (97). Letters outside the Latin
            // alphabet still compare by case.
            return Variant(compareOrdinal(asciiCase(c.ArgString(0), true), asciiCase(c.ArgString(1), true)));
        });
    add(s, "function CompareStr(s1, s2: String): Integer", cat, "Сравнивает строки с учётом регистра",
        [](QObject *, ClassEntry *, const QString &, CallContext &c) { return Variant(compareOrdinal(c.ArgString(0), c.ArgString(1))); });
}

void registerMath(ScriptScope &s)
{
    const QString cat = QStringLiteral("ctMath");
    add(s, "function Abs(e: Variant): Variant", cat, "Абсолютная величина числа",
        [](QObject *, ClassEntry *, const QString &, CallContext &c) {
            const Variant &v = c.Arg(0);
            // Integers are handled apart so that they stay exact. The smallest 64-bit value has no
            // positive counterpart and raises an error; the smallest 32-bit one becomes
            // 2147483648, which intResult returns as an Int64.
            if (isIntegral(v)) {
                qint64 x = v.toInt64();
                if (x == INT64_MIN)
                    throw EIntOverflow(QStringLiteral("Переполнение целого"));
                return intResult(x < 0 ? -x : x);
            }
            if (v.type() == Variant::CurrencyT) {
                // The sign is read from the raw value and the negation is done in Currency, so the
                // amount keeps its type and exact digits.
                Currency cur = v.toCurrency();
                return Variant(cur.raw() < 0 ? Currency::fromRaw(0) - cur : cur);
            }
            return Variant(std::fabs(v.toDouble()));
        });
    add(s, "function Round(e: Extended): Int64", cat, "Округляет до целого (половины к чётному)",
        [](QObject *, ClassEntry *, const QString &, CallContext &c) { return intResult(roundBankers(c.ArgDouble(0))); });
    add(s, "function Trunc(e: Extended): Int64", cat, "Отбрасывает дробную часть числа",
        [](QObject *, ClassEntry *, const QString &, CallContext &c) { return intResult(truncChecked(c.ArgDouble(0))); });
    // Unlike Trunc, this returns a floating-point number, so it needs no range limit: 1e300 comes
    // back as it is. It cuts toward zero, turning -2.7 into -2.
    add(s, "function Int(e: Extended): Extended", cat, "Целая часть числа",
        [](QObject *, ClassEntry *, const QString &, CallContext &c) { return Variant(std::trunc(c.ArgDouble(0))); });
    add(s, "function Frac(X: Extended): Extended", cat, "Дробная часть числа",
        [](QObject *, ClassEntry *, const QString &, CallContext &c) {
            // The fraction keeps the sign of the number: -2.75 minus -2 gives -0.75.
            double d = c.ArgDouble(0);
            return Variant(d - std::trunc(d));
        });
    add(s, "function Sqrt(e: Extended): Extended", cat, "Квадратный корень",
        [](QObject *, ClassEntry *, const QString &, CallContext &c) {
            double d = finiteArg(c, 0);
            if (d < 0)
                throw EInvalidOp(QStringLiteral("Квадратный корень из отрицательного числа %1").arg(FloatToStr(d)));
            return Variant(std::sqrt(d));
        });
    add(s, "function Sin(e: Extended): Extended", cat, "Синус",
        [](QObject *, ClassEntry *, const QString &, CallContext &c) { return Variant(std::sin(finiteArg(c, 0))); });
    add(s, "function Cos(e: Extended): Extended", cat, "Косинус",
        [](QObject *, ClassEntry *, const QString &, CallContext &c) { return Variant(std::cos(finiteArg(c, 0))); });
    add(s, "function ArcTan(X: Extended): Extended", cat, "Арктангенс",
        [](QObject *, ClassEntry *, const QString &, CallContext &c) { return Variant(std::atan(c.ArgDouble(0))); });
    add(s, "function Exp(X: Extended): Extended", cat, "Экспонента",
        [](QObject *, ClassEntry *, const QString &, CallContext &c) {
            // A finite argument is not enough, because the result leaves the range of a double a
            // little above 709. Exp(710) therefore raises an error instead of handing infinity to
            // the script.
            double r = std::exp(finiteArg(c, 0));
            if (!std::isfinite(r))
                throw EInvalidOp(QStringLiteral("Переполнение при вычислении Exp(%1)").arg(FloatToStr(c.ArgDouble(0))));
            return Variant(r);
        });
    add(s, "function Ln(X: Extended): Extended", cat, "Натуральный логарифм",
        [](QObject *, ClassEntry *, const QString &, CallContext &c) {
            double d = finiteArg(c, 0);
            // Zero is refused together with negative numbers, since its logarithm would be minus
            // infinity.
            if (d <= 0)
                throw EInvalidOp(QStringLiteral("Логарифм неположительного числа %1").arg(FloatToStr(d)));
            return Variant(std::log(d));
        });
    add(s, "function Power(Base, Exponent: Extended): Extended", cat, "Возведение в степень",
        [](QObject *, ClassEntry *, const QString &, CallContext &c) {
            // Checking the result covers several cases at once: overflow, a zero base with a
            // negative exponent (infinity), and a negative base with a fractional exponent, such
            // as Power(-8, 0.5), which gives NaN.
            double r = std::pow(finiteArg(c, 0), finiteArg(c, 1));
            if (!std::isfinite(r))
                throw EInvalidOp(QStringLiteral("Недопустимая степень: Power(%1, %2)")
                                     .arg(FloatToStr(c.ArgDouble(0)), FloatToStr(c.ArgDouble(1))));
            return Variant(r);
        });
    add(s, "function Random(Range: Integer = 0): Variant", cat,
        "Случайное число: без аргумента от 0 до 1, с аргументом N целое от 0 до N-1",
        [](QObject *, ClassEntry *, const QString &, CallContext &c) -> Variant {
            // Both bounds of the integer distribution are inclusive, hence n - 1: Random(6) draws
            // from 0 to 5.
            int n = c.ArgInteger(0);
            if (n > 0)
                return Variant(int(std::uniform_int_distribution<int>(0, n - 1)(ScriptRandomEngine())));
            // A missing argument and an explicit 0 both select the fraction, which can be 0 but
            // stays below 1. A negative range falls through to the constant 0 and draws nothing
            // from the engine.
            if (c.Arg(0).isEmpty() || n == 0)
                return Variant(std::uniform_real_distribution<double>(0.0, 1.0)(ScriptRandomEngine()));
            return Variant(0);
        });
    // Builds the handler for both Max and Min. The flag is captured by value because the handler
    // is called long after this registration function has returned.
    auto minMax = [](bool max) {
        return [max](QObject *, ClassEntry *, const QString &, CallContext &c) -> Variant {
            const Variant &a = c.Arg(0), &b = c.Arg(1);
            // Two integers are compared as 64-bit numbers, because a double cannot tell apart all
            // integers beyond 2^53. As soon as one side is not an integer, both are read as
            // doubles and so is the result: Max(3, 2.5) returns 3 as a Double.
            if (isIntegral(a) && isIntegral(b)) {
                qint64 x = a.toInt64(), y = b.toInt64();
                return intResult(max ? std::max(x, y) : std::min(x, y));
            }
            double x = a.toDouble(), y = b.toDouble();
            return Variant(max ? (x >= y ? x : y) : (x <= y ? x : y));
        };
    };
    add(s, "function Max(A, B: Variant): Variant", cat, "Большее из двух чисел", minMax(true));
    add(s, "function Min(A, B: Variant): Variant", cat, "Меньшее из двух чисел", minMax(false));
}

void registerDates(ScriptScope &s)
{
    const QString cat = QStringLiteral("ctDate");
    add(s, "function Now: TDateTime", cat, "Текущие дата и время",
        [](QObject *, ClassEntry *, const QString &, CallContext &) { return Variant::fromDateTime(dt::Now()); });
    add(s, "function Date: TDateTime", cat, "Текущая дата",
        [](QObject *, ClassEntry *, const QString &, CallContext &) { return Variant::fromDateTime(dt::Date()); });
    add(s, "function Time: TDateTime", cat, "Текущее время",
        [](QObject *, ClassEntry *, const QString &, CallContext &) { return Variant::fromDateTime(dt::TimeOf(dt::Now())); });
    add(s, "function EncodeDate(Year, Month, Day: Word): TDateTime", cat, "Дата из года, месяца и дня",
        [](QObject *, ClassEntry *, const QString &, CallContext &c) {
            return Variant::fromDateTime(encodeDateChecked(c.ArgInt64(0), c.ArgInt64(1), c.ArgInt64(2)));
        });
    add(s, "function EncodeTime(Hour, Min, Sec, MSec: Word): TDateTime", cat, "Время из часов, минут, секунд и миллисекунд",
        [](QObject *, ClassEntry *, const QString &, CallContext &c) {
            return Variant::fromDateTime(encodeTimeChecked(c.ArgInt64(0), c.ArgInt64(1), c.ArgInt64(2), c.ArgInt64(3)));
        });
    add(s, "procedure DecodeDate(Date: TDateTime; var Year, Month, Day: Word)", cat, "Год, месяц и день даты",
        [](QObject *, ClassEntry *, const QString &, CallContext &c) {
            // The date is checked and decoded before the first SetArg, so an invalid value raises
            // its error while the script's variables are still unchanged. DecodeTime keeps the
            // same order.
            int y, m, d;
            dt::DecodeDate(dateArg(c, 0), y, m, d);
            c.SetArg(1, Variant(y));
            c.SetArg(2, Variant(m));
            c.SetArg(3, Variant(d));
            return Variant();
        });
    add(s, "procedure DecodeTime(Time: TDateTime; var Hour, Min, Sec, MSec: Word)", cat, "Часы, минуты, секунды и миллисекунды времени",
        [](QObject *, ClassEntry *, const QString &, CallContext &c) {
            int h, n, sec, ms;
            dt::DecodeTime(dateArg(c, 0), h, n, sec, ms);
            c.SetArg(1, Variant(h));
            c.SetArg(2, Variant(n));
            c.SetArg(3, Variant(sec));
            c.SetArg(4, Variant(ms));
            return Variant();
        });
    add(s, "function DayOfWeek(const DateTime: TDateTime): Word", cat, "День недели (1 - воскресенье)",
        [](QObject *, ClassEntry *, const QString &, CallContext &c) { return Variant(dt::DayOfWeek(dateArg(c, 0))); });
    add(s, "function IncMonth(const DateTime: TDateTime; NumberOfMonths: Integer = 1): TDateTime", cat,
        "Сдвигает дату на заданное число месяцев",
        [](QObject *, ClassEntry *, const QString &, CallContext &c) {
            return Variant::fromDateTime(dt::IncMonth(dateArg(c, 0), c.ArgInteger(1)));
        });
    add(s, "function IsLeapYear(Year: Word): Boolean", cat, "Високосный ли год",
        [](QObject *, ClassEntry *, const QString &, CallContext &c) { return Variant(dt::IsLeapYear(c.ArgInteger(0))); });
}

void registerConstants(ScriptScope &s)
{
    // Each row pairs the name scripts use with the constant of that name; a new colour needs a row
    // here and nothing else. The loop below registers the values as plain integers of type TColor.
    const std::pair<const char *, TColor> colors[] = {
        {"clBlack", clBlack}, {"clMaroon", clMaroon}, {"clGreen", clGreen}, {"clOlive", clOlive}, {"clNavy", clNavy},
        {"clPurple", clPurple}, {"clTeal", clTeal}, {"clGray", clGray}, {"clSilver", clSilver}, {"clRed", clRed},
        {"clLime", clLime}, {"clYellow", clYellow}, {"clBlue", clBlue}, {"clFuchsia", clFuchsia}, {"clAqua", clAqua},
        {"clWhite", clWhite}, {"clMoneyGreen", clMoneyGreen}, {"clSkyBlue", clSkyBlue}, {"clCream", clCream},
        {"clMedGray", clMedGray}, {"clNone", clNone}, {"clDefault", clDefault},
        {"clScrollBar", clScrollBar}, {"clBackground", clBackground}, {"clActiveCaption", clActiveCaption},
        {"clInactiveCaption", clInactiveCaption}, {"clMenu", clMenu}, {"clWindow", clWindow},
        {"clWindowFrame", clWindowFrame}, {"clMenuText", clMenuText}, {"clWindowText", clWindowText},
        {"clCaptionText", clCaptionText}, {"clActiveBorder", clActiveBorder}, {"clInactiveBorder", clInactiveBorder},
        {"clAppWorkSpace", clAppWorkSpace}, {"clHighlight", clHighlight}, {"clHighlightText", clHighlightText},
        {"clBtnFace", clBtnFace}, {"clBtnShadow", clBtnShadow}, {"clGrayText", clGrayText}, {"clBtnText", clBtnText},
        {"clInactiveCaptionText", clInactiveCaptionText}, {"clBtnHighlight", clBtnHighlight},
        {"cl3DDkShadow", cl3DDkShadow}, {"cl3DLight", cl3DLight}, {"clInfoText", clInfoText}, {"clInfoBk", clInfoBk},
        {"clHotLight", clHotLight}, {"clGradientActiveCaption", clGradientActiveCaption},
        {"clGradientInactiveCaption", clGradientInactiveCaption}, {"clMenuHighlight", clMenuHighlight},
        {"clMenuBar", clMenuBar},
    };
    for (const auto &c : colors)
        s.AddConst(QString::fromLatin1(c.first), QStringLiteral("TColor"), Variant(int(c.second)));

    // The order of the names is a contract with MessageDlg, which casts the script's number to the
    // C++ TMsgDlgType. Reordering them would show another kind of dialog.
    s.AddEnum(QStringLiteral("TMsgDlgType"), QStringLiteral("mtWarning, mtError, mtInformation, mtConfirmation, mtCustom"));
    s.AddEnum(QStringLiteral("TMsgDlgBtn"), QStringLiteral("mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp"));
    // The set repeats the TMsgDlgBtn names in the same order. MessageDlg reads a set as a bit
    // mask, so a name out of place would ask for a different button.
    s.AddEnumSet(QStringLiteral("TMsgDlgButtons"), QStringLiteral("mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp"));
    // The position in the array is the value: mrNone is 0, mrOk 1, mrYes 6 and mrYesToAll 10.
    // Scripts compare these with the number MessageDlg returns, so a name inserted in the middle
    // would shift all those after it.
    const char *const results[] = {"mrNone", "mrOk", "mrCancel", "mrAbort", "mrRetry", "mrIgnore",
                                   "mrYes", "mrNo", "mrAll", "mrNoToAll", "mrYesToAll"};
    for (int i = 0; i < int(std::size(results)); ++i)
        s.AddConst(QString::fromLatin1(results[i]), QStringLiteral("Integer"), Variant(i));
    // An access mode and the sharing flag occupy different bits and can be combined:
    // fmOpenReadWrite or fmShareDenyNone is 2 or 0x40, that is 0x42. The three seek origins reuse
    // 0 to 2, as they are a separate group.
    const std::pair<const char *, int> modes[] = {
        {"fmCreate", 0xFF00}, {"fmOpenRead", 0}, {"fmOpenWrite", 1}, {"fmOpenReadWrite", 2}, {"fmShareDenyNone", 0x40},
        {"soFromBeginning", 0}, {"soFromCurrent", 1}, {"soFromEnd", 2},
    };
    for (const auto &m : modes)
        s.AddConst(QString::fromLatin1(m.first), QStringLiteral("Integer"), Variant(m.second));
}

// The factory kept in the module list; it fills the scope it is given. Functions and constants go
// in first, then the list, stream, ini and dataset classes from their own units.
void engineLibrary(ScriptScope &s)
{
    registerConversions(s);
    registerFormats(s);
    registerStrings(s);
    registerMath(s);
    registerDates(s);
    registerConstants(s);
    RegisterScriptListClasses(s);
    RegisterScriptStreamClasses(s);
    RegisterScriptIniClasses(s);
    RegisterScriptDataSetClasses(s);
}
} // namespace

// Only the list is changed here; the scopes are filled when the stored factories run. The entries
// for other slots carry their own module names, so AddOnce recognises each of them separately.
void RegisterEngineLibrary()
{
    ScriptModuleList &list = ScriptModuleList::instance();
    list.AddOnce(ScriptModuleSlot::EngineLibrary, QString::fromLatin1(EngineLibraryModuleName), engineLibrary);
    // The objects module: the client dataset that scripts fill themselves among its classes.
    list.AddOnce(ScriptModuleSlot::FuncObjects, QStringLiteral("TcallmethodclassObjects"), RegisterTcallmethodclassObjects);
    // Entries of the string and utility modules that the cash scripts call.
    list.AddOnce(ScriptModuleSlot::FuncStringUtils, QStringLiteral("TcallmethodclassStringUtils"), [](ScriptScope &s) {
        // This uses Unicode upper-casing and so also changes Cyrillic letters, where the engine's
        // UpperCase touches Latin ones alone: 'яz' becomes 'ЯZ' here and 'яZ' there.
        s.AddMethod(QStringLiteral("function AnsiUpperCase(const Source: string): string"),
                    [](QObject *, ClassEntry *, const QString &, CallContext &c) { return Variant(c.ArgString(0).toUpper()); },
                    QStringLiteral("Strings(Drontex)"), QStringLiteral("Перевести строку в верхний регистр, с учетом локали."));
    });
    list.AddOnce(ScriptModuleSlot::FuncUtils, QStringLiteral("TcallmethodclassUtils"), RegisterTcallmethodclassUtils);
}
