/*
 * Writes amounts, counts, sizes and dates as text, mostly Russian, and reads loosely typed numbers
 * and dates back. Writing splits a number into groups of three digits, words each group by gender
 * and lets pluralOf choose the noun form. Reading first tidies the text, then hands it to the
 * strict conversion functions and falls back to a default when they refuse it. Functions that need
 * other format settings change a copy, so the caller's settings stay as they were.
 */
#include "MoneyText.h"
#include "Exceptions.h"
#include "Formatting.h"
#include "Rounding.h"

#include <algorithm>
#include <cmath>

namespace {

const char *const Hundreds[] = {"", "сто", "двести", "триста", "четыреста", "пятьсот",
                                "шестьсот", "семьсот", "восемьсот", "девятьсот"};
// Indexed by the last two digits less 10: 15 is entry 5.
const char *const Teens[] = {"десять", "одиннадцать", "двенадцать", "тринадцать", "четырнадцать",
                             "пятнадцать", "шестнадцать", "семнадцать", "восемнадцать", "девятнадцать"};
// Entries 0 and 1 stay empty because 10 to 19 are worded from Teens.
const char *const Tens[] = {"", "", "двадцать", "тридцать", "сорок", "пятьдесят",
                            "шестьдесят", "семьдесят", "восемьдесят", "девяносто"};
// One and two are left empty here since their words depend on gender; groupWords supplies them
// itself.
const char *const Units[] = {"", "", "", "три", "четыре", "пять", "шесть", "семь", "восемь", "девять"};

// A power of 1000 with its noun: one goes with 1, few with 2 to 4, many with the rest. The gender
// is that of the noun and governs the words for one and two before it.
struct ScaleNoun
{
    qint64 scale;
    int gender;
    const char *one, *few, *many;
};
// Must run from the largest to the smallest, as MoneyText takes each scale off the remainder in
// turn. The thousand is feminine: "одна тысяча", "две тысячи".
const ScaleNoun Scales[] = {
    {1000000000000LL, 1, "триллион", "триллиона", "триллионов"},
    {1000000000LL, 1, "миллиард", "миллиарда", "миллиардов"},
    {1000000LL, 1, "миллион", "миллиона", "миллионов"},
    {1000LL, 2, "тысяча", "тысячи", "тысяч"},
};

const char *const MonthsGenitive[] = {"Января", "Февраля", "Марта", "Апреля", "Мая", "Июня",
                                      "Июля", "Августа", "Сентября", "Октября", "Ноября", "Декабря"};
const char *const MonthsNominative[] = {"Январь", "Февраль", "Март", "Апрель", "Май", "Июнь",
                                        "Июль", "Август", "Сентябрь", "Октябрь", "Ноябрь", "Декабрь"};
const char *const MonthsShort[] = {"ЯНВ", "ФЕВ", "МАР", "АПР", "МАЙ", "ИЮН",
                                   "ИЮЛ", "АВГ", "СЕН", "ОКТ", "НОЯ", "ДЕК"};

enum class Plural { One, Few, Many };

// Picks the Russian noun form from the last digits. 121 becomes 21, then 1, which is One; 111
// becomes 11, which is not above 20 and so stays Many.
Plural pluralOf(qint64 n)
{
    // Negative numbers take Many whatever their digits, so a caller that wants -1 treated as 1 has
    // to pass the absolute value, as DaysToText does.
    if (n < 0)
        return Plural::Many;
    if (n > 100)
        n %= 100;
    if (n > 20)
        n %= 10;
    if (n == 1)
        return Plural::One;
    if (n >= 2 && n <= 4)
        return Plural::Few;
    return Plural::Many;
}

QString pick(qint64 n, const char *one, const char *few, const char *many)
{
    switch (pluralOf(n)) {
    case Plural::One: return QString::fromUtf8(one);
    case Plural::Few: return QString::fromUtf8(few);
    default: return QString::fromUtf8(many);
    }
}

void addWord(QString &text, const char *word)
{
    text += QLatin1Char(' ');
    text += QString::fromUtf8(word);
}

// Words of 0..999, each word after one blank; empty for 0. Gender 1, 2, 3; any other gender
// leaves out the units one and two.
QString groupWords(int n, int gender)
{
    QString text;
    if (n / 100 > 0)
        addWord(text, Hundreds[n / 100]);
    int r = n % 100;
    // For 215 the remainder is 15, which gives "пятнадцать"; no units word may follow, hence the
    // early return.
    if (r >= 10 && r <= 19) {
        addWord(text, Teens[r - 10]);
        return text;
    }
    if (r >= 20)
        addWord(text, Tens[r / 10]);
    int u = r % 10;
    if (u == 1) {
        if (gender == 1)
            addWord(text, "один");
        else if (gender == 2)
            addWord(text, "одна");
        else if (gender == 3)
            addWord(text, "одно");
    } else if (u == 2) {
        if (gender == 1 || gender == 3)
            addWord(text, "два");
        else if (gender == 2)
            addWord(text, "две");
    } else if (u >= 3) {
        addWord(text, Units[u]);
    }
    return text;
}

// Words of a count that may exceed 999 (only the trillions can): digits then.
QString countWords(qint64 n, int gender)
{
    // 1500 trillions come out as "1500 триллионов"; the limit also keeps the index into Hundreds
    // within 0..9.
    return n <= 999 ? groupWords(int(n), gender) : QLatin1Char(' ') + QString::number(n);
}

QString upperFirst(QString s)
{
    if (!s.isEmpty())
        s[0] = s[0].toUpper();
    return s;
}

// Narrower than QChar::isDigit, which also accepts the digits of other scripts.
bool isAsciiDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }

// Characters are taken off the ends until the text starts and ends with a digit.
void trimToDigits(QString &t)
{
    // "ОТ05.03.2020Г." loses its front letters first, then the tail, and leaves "05.03.2020". A
    // text without digits ends up empty.
    while (!t.isEmpty() && !(isAsciiDigit(t.front()) && isAsciiDigit(t.back()))) {
        if (isAsciiDigit(t.front()))
            t.chop(1);
        else
            t.remove(0, 1);
    }
}

// Every other mark becomes the date separator; a month and year get "01" in front.
void normaliseDateMarks(QString &t, const FormatSettings &fs, bool keepTimeSeparator)
{
    // Expects a text already trimmed to digits at both ends. With "." as the date separator
    // "03/2020" becomes "03.2020", has one mark, and is completed to "01.03.2020". Kept time
    // separators are not counted.
    int seps = 0;
    for (QChar &c : t) {
        if (isAsciiDigit(c) || (keepTimeSeparator && c == fs.TimeSeparator))
            continue;
        if (c != fs.DateSeparator)
            c = fs.DateSeparator;
        ++seps;
    }
    if (seps == 1)
        t = QStringLiteral("01") + fs.DateSeparator + t;
}

// Tries the settings' short date format, then year first.
template <typename Parse>
DateTime readDate(const QString &t, DateTime Default, const FormatSettings &fs, Parse parse)
{
    if (t.isEmpty())
        return Default;
    DateTime v;
    if (parse(t, v, fs))
        return v;
    // Only the order of the fields changes for the second try; the separator stays the one
    // normaliseDateMarks has put into the text.
    FormatSettings ymd = fs;
    ymd.ShortDateFormat = QStringLiteral("yyyy/mm/dd");
    if (parse(t, v, ymd))
        return v;
    return Default;
}

// A field of the fixed-position date-time form, read by the standard integer conversion.
// Fields are unsigned 16-bit numbers: outside 0..65535 is a range error.
bool readField(const QString &t, int from, int length, int &out)
{
    // There are two kinds of failure: a field that is no number returns false and leads the caller
    // to its default, while a number outside the range raises.
    qint64 v;
    if (!TryStrToInt64(t.mid(from, length), v))
        return false;
    if (v < 0 || v > 65535)
        throw ERangeError(QStringLiteral("Значение поля даты и времени \"%1\" вне диапазона 0..65535").arg(t.mid(from, length)));
    out = int(v);
    return true;
}

// The fixed-position form "yyyy-mm-ddThh…" or "dd-mm-yyyyThh…": false when the text has
// another shape (then the general form reads it).
bool readFixedDateTime(const QString &t, DateTime Default, const FormatSettings &fs, DateTime &result)
{
    // Returns true as soon as the date separators fit, even if a field later proves unreadable;
    // result is then Default and the caller does not try the general form.
    const int L = t.size();
    auto isDateSep = [&](int i) {
        if (i >= L)
            return false;
        QChar c = t[i];
        return c == QLatin1Char('-') || c == QLatin1Char('.') || c == QLatin1Char('/') || c == fs.DateSeparator;
    };
    auto isTimeSep = [&](int i) { return i < L && (t[i] == QLatin1Char(':') || t[i] == fs.TimeSeparator); };
    auto isDigit = [&](int i) { return i < L && isAsciiDigit(t[i]); };

    int year = 0, month = 0, day = 0;
    bool ok;
    // Both forms take ten characters, so "T" stands at index 10 and the hours at 11 whichever
    // comes first, year or day.
    if (isDateSep(4) && isDateSep(7))
        ok = readField(t, 0, 4, year) && readField(t, 5, 2, month) && readField(t, 8, 2, day);
    else if (isDateSep(2) && isDateSep(5))
        ok = readField(t, 0, 2, day) && readField(t, 3, 2, month) && readField(t, 6, 4, year);
    else
        return false;
    // Set before the remaining checks, so that each early return below leaves the default in
    // place.
    result = Default;
    if (!ok || year == 0 || month == 0 || day == 0)
        return true;

    int hour = 0, minute = 0, second = 0, msec = 0;
    if (!readField(t, 11, 2, hour))
        return true;
    // With separators the minutes are at 14, the seconds at 17 and the milliseconds at 20; in the
    // compact form the minutes are at 13 and the seconds at 15.
    if (isTimeSep(13)) {
        if (L >= 15 && !readField(t, 14, 2, minute))
            return true;
        if (L >= 18 && isTimeSep(16)) {
            if (!readField(t, 17, 2, second))
                return true;
            if (L > 19 && t[19] == QLatin1Char('.') && !readField(t, 20, 3, msec))
                return true;
        }
    } else if (isDigit(13) && isDigit(14)) {
        if (!readField(t, 13, 2, minute))
            return true;
        if (L >= 17 && isDigit(15) && isDigit(16) && !readField(t, 15, 2, second))
            return true;
    }

    // The zone: the first "+", else the first "-", after the hours.
    int offsetMinutes = 0;
    // The search starts behind the hours, so the dashes of the date are not taken for a sign.
    QString zone = t.mid(13);
    int sign = zone.indexOf(QLatin1Char('+'));
    int dir = 1;
    if (sign < 0) {
        sign = zone.indexOf(QLatin1Char('-'));
        dir = -1;
    }
    if (sign >= 0) {
        QString z = zone.mid(sign + 1);
        int oh = 0, om = 0;
        if (!readField(z, 0, 2, oh))
            return true;
        // Minutes of the offset are optional: "03:00" has them at 3, "0300" at 2, and "03" has
        // none.
        if (z.size() > 3) {
            if (z[2] == QLatin1Char(':') || z[2] == fs.TimeSeparator) {
                if (!readField(z, 3, 2, om))
                    return true;
            } else if (isAsciiDigit(z[2]) && isAsciiDigit(z[3]) && !readField(z, 2, 2, om)) {
                return true;
            }
        }
        // "+03:00" gives 180 and "-03:30" gives -210. Without a sign the offset stays 0 and the
        // time counts as UTC.
        offsetMinutes = dir * (oh * 60 + om);
    }

    QDate date(year, month, day);
    QTime time(hour, minute, second, msec);
    // QDate and QTime refuse values such as 31 February or 25 hours; these too end in the default.
    if (year > 9999 || !date.isValid() || !time.isValid())
        return true;
    QDateTime utc(date, time, Qt::UTC);
    // The offset is subtracted because the written time is UTC plus offset: 10:20 at +03:00 is
    // 07:20 UTC. Only then is it turned into the local time of this machine.
    utc = utc.addSecs(-qint64(offsetMinutes) * 60);
    result = dt::FromQDateTime(utc.toLocalTime());
    return true;
}

// Adds no zone mark; the caller appends "Z" or an offset.
QString isoText(const QDateTime &q)
{
    return q.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
}

} // namespace

QString MoneyText(double Value, bool OkPunct, bool OkDigits, bool OkNullKop, bool OkCurrText, int Pol,
                  const QString &Separator)
{
    // NaN and infinity are refused here because the conversions to integers below have no defined
    // result for them.
    if (!std::isfinite(Value))
        throw EConvertError(QStringLiteral("Сумма прописью: значение не является числом"));
    double x = zvRoundTo(Value, -2, rpDefault);
    // The sign is taken after rounding, so an amount that rounds to zero gets no "Минус".
    const bool negative = x < 0;
    x = std::fabs(x);

    // Whole roubles and kopecks; a fraction that rounds up to 100 kopecks carries over.
    long double whole = std::floor((long double)x);
    // Rounded, not cut: 0.29 is stored slightly below its value, so times 100 it would be cut to
    // 28 kopecks.
    long double k = std::nearbyint(((long double)x - whole) * 100.0L);
    if (k >= 100) {
        k -= 100;
        whole += 1;
    }
    // Converting a value beyond the range of qint64 is undefined, so larger amounts are held at
    // its maximum.
    qint64 rest = whole < 9.2e18L ? qint64(whole) : INT64_MAX;
    const int kop = int(k);

    QString text;
    // 1234567 gives 1 million, then 234 thousands, and leaves 567. After the loop rest is below
    // 1000, as groupWords requires.
    for (const ScaleNoun &s : Scales) {
        qint64 c = rest / s.scale;
        if (c > 0) {
            text += QLatin1Char(' ') + countWords(c, s.gender);
            text += QLatin1Char(' ') + pick(c, s.one, s.few, s.many);
            rest -= c * s.scale;
        }
    }
    text += QLatin1Char(' ') + groupWords(int(rest), Pol);
    if (OkCurrText) {
        // The noun follows the last group alone: 1000000 leaves 0 and takes "рублей". With no
        // roubles at all the noun is left out, so 0.50 can read "Пятьдесят копеек".
        Plural form = pluralOf(rest);
        if (form != Plural::Many || !text.trimmed().isEmpty())
            text += QLatin1Char(' ') + pick(rest, "рубль", "рубля", "рублей");
    }
    text += Separator;
    if (kop != 0 || OkNullKop) {
        text += QLatin1Char(' ');
        // Five kopecks are "05" in digits. In words the gender is 2, because the kopeck is
        // feminine: "одна копейка", "две копейки".
        text += OkDigits ? QStringLiteral("%1").arg(kop, 2, 10, QLatin1Char('0')) : groupWords(kop, 2);
        if (OkCurrText)
            text += QLatin1Char(' ') + pick(kop, "копейка", "копейки", "копеек");
    }
    // Trimmed before the sign and the full stop are added, so that no blank is left inside and
    // upperFirst, which comes last, meets a letter.
    text = text.trimmed();
    if (negative)
        text = QStringLiteral("Минус ") + text;
    if (OkPunct)
        text += QLatin1Char('.');
    return upperFirst(text);
}

// The forms are passed in the order many, one, few, unlike pick, which takes one, few, many. For
// 5, 1 and 2 they are chosen in that order.
QString WordFormByNumber(qint64 N, const QString &FormMany, const QString &FormOne, const QString &FormFew)
{
    switch (pluralOf(N)) {
    case Plural::One: return FormOne;
    case Plural::Few: return FormFew;
    default: return FormMany;
    }
}

QString DaysToText(qint64 N)
{
    // The noun is chosen by the absolute value while the number keeps its sign: -1 gives "-1
    // день".
    qint64 a = N < 0 ? -N : N;
    return QString::number(N) + pick(a, " день", " дня", " дней");
}

QString GetMonthName(int Month, int Form, bool FirstCapital, bool UpperCase)
{
    // Checked first because Month - 1 is used as an index. Form 1 is the genitive; any other value
    // gives the nominative.
    if (Month < 1 || Month > 12)
        throw ERangeError(QStringLiteral("Номер месяца %1 вне диапазона 1..12").arg(Month));
    QString name = QString::fromUtf8(Form == 1 ? MonthsGenitive[Month - 1] : MonthsNominative[Month - 1]);
    name = UpperCase ? name.toUpper() : name.toLower();
    // The first letter is set last and so overrides UpperCase: month 3 with UpperCase but without
    // FirstCapital gives "мАРТ".
    name[0] = FirstCapital ? name[0].toUpper() : name[0].toLower();
    return name;
}

QString GetMonthNameOfDate(DateTime Date, int Form, bool FirstCapital, bool UpperCase)
{
    int y, m, d;
    dt::DecodeDate(Date, y, m, d);
    return GetMonthName(m, Form, FirstCapital, UpperCase);
}

QString BitesToStrGOST(qint64 Value, const FormatSettings &fs)
{
    struct Unit
    {
        double size;
        char letter;
    };
    // Steps of 1000, not 1024, the largest first, so the first unit that goes at least once into
    // the value is used. Values below 1000, negative ones included, are printed as plain numbers.
    static const Unit units[] = {{1e18, 'E'}, {1e15, 'P'}, {1e12, 'T'}, {1e9, 'G'}, {1e6, 'M'}, {1e3, 'K'}};
    for (const Unit &u : units) {
        double q = double(Value) / u.size;
        if (q < 1)
            continue;
        QString num;
        // Decimals shrink as the number grows: 1234567 gives 1.23M with a point as separator,
        // 45678 gives 45.7K, and 999999 is cut to 999K.
        if (q < 10)
            num = FormatFloat(QStringLiteral(",0.##"), q, fs);
        else if (q < 100)
            num = FormatFloat(QStringLiteral(",0.#"), q, fs);
        else
            num = QString::number(qint64(std::trunc(q)));
        return num + QLatin1Char(u.letter);
    }
    return QString::number(Value);
}

double StrToFloatProtected(const QString &Value, double Default, const FormatSettings &fs)
{
    QString t = Value.trimmed();
    t.remove(QLatin1Char(' '));
    t.remove(QChar(0x00A0));
    t = t.trimmed();

    const QChar sep = fs.DecimalSeparator;
    bool pointSeen = false;
    // Goes from the end so that the last mark inside the number becomes the decimal separator and
    // earlier ones drop out: with "," as separator "1,234.50" turns into "1234,50". Going
    // backwards, a removal does not shift the characters still to be visited.
    for (int i = t.size() - 1; i >= 0; --i) {
        QChar c = t[i];
        if (isAsciiDigit(c) || c == QLatin1Char('E') || c == QLatin1Char('e'))
            continue;
        // A sign stays only at the start or straight after the exponent letter, as in "-1E-5".
        if ((c == QLatin1Char('+') || c == QLatin1Char('-')) &&
            (i == 0 || t[i - 1] == QLatin1Char('E') || t[i - 1] == QLatin1Char('e')))
            continue;
        // A mark at the very end is cut off, as in "100р". If it is the decimal separator it still
        // counts as seen, so "1.234," with "," as separator reads as 1234.
        if (i == t.size() - 1) {
            t.chop(1);
            if (c == sep)
                pointSeen = true;
        } else if (!pointSeen) {
            t[i] = sep;
            pointSeen = true;
        } else {
            t.remove(i, 1);
        }
    }
    if (t.isEmpty())
        return Default;
    double v;
    return TryStrToFloat(t, v, fs) ? v : Default;
}

int StrToIntProtected(const QString &Value) { return StrToIntDef(Value, 0); }

qint64 StrToInt64Protected(const QString &Value) { return StrToInt64Def(Value, 0); }

bool StrToBoolProtected(const QString &Value)
{
    // Compared with the trimmed text in upper case, so new entries must be in upper case. Any text
    // not listed is true, "2" as well as "нет данных".
    static const char *const falseTexts[] = {"", "0", "-", "FALSE", "НЕТ", "ЛОЖЬ", "NO", "NONE", "NULL"};
    const QString t = Value.toUpper().trimmed();
    for (const char *f : falseTexts)
        if (t == QString::fromUtf8(f))
            return false;
    return true;
}

DateTime StrToDateProtected(const QString &Value, DateTime Default, const FormatSettings &fs)
{
    QString t = Value.trimmed().toUpper();
    t.remove(QLatin1Char(' '));
    // Month names to numbers: genitive, then nominative, then abbreviations; the first
    // occurrence of each name only.
    auto replaceNames = [&t](auto namesOf) {
        for (int m = 0; m < 12; ++m) {
            const QString name = QString::fromUtf8(namesOf(m)).toUpper();
            int at = t.indexOf(name);
            if (at >= 0)
                t.replace(at, name.size(), QStringLiteral("%1").arg(m + 1, 2, 10, QLatin1Char('0')));
        }
    };
    // Longer forms must go first: "МАР" is the start of "МАРТА", and replacing it earlier would
    // leave "03ТА". "05-МАР-2020" becomes "05-03-2020".
    replaceNames([](int m) { return MonthsGenitive[m]; });
    replaceNames([](int m) { return MonthsNominative[m]; });
    replaceNames([](int m) { return MonthsShort[m]; });
    // Trimming comes before the marks are changed, since a stray mark at an end would otherwise be
    // counted as a date separator.
    trimToDigits(t);
    normaliseDateMarks(t, fs, false);
    return readDate(t, Default, fs, [](const QString &s, DateTime &v, const FormatSettings &f) { return TryStrToDate(s, v, f); });
}

DateTime StrToTimeProtected(const QString &Value, DateTime Default, const FormatSettings &fs)
{
    const QString t = Value.trimmed();
    DateTime v;
    if (t.isEmpty() || !TryStrToTime(t, v, fs))
        return Default;
    return v;
}

DateTime StrToDateTimeProtected(const QString &Value, DateTime Default, const FormatSettings &fs)
{
    QString t = Value.trimmed().toUpper();
    // The text is already in upper case, so a small "t" counts as well. A text with "T" here but
    // other date separators goes on to the general form.
    if (t.size() >= 11 && t[10] == QLatin1Char('T')) {
        DateTime v;
        if (readFixedDateTime(t, Default, fs, v))
            return v;
    }
    trimToDigits(t);
    // Time separators are kept here, or the hours and minutes would turn into date fields.
    normaliseDateMarks(t, fs, true);
    return readDate(t, Default, fs, [](const QString &s, DateTime &v, const FormatSettings &f) { return TryStrToDateTime(s, v, f); });
}

bool CheckIntegerText(const QString &Text, bool RaiseError)
{
    qint64 v;
    // An empty or blank text passes as valid; a caller that needs a number must check for that
    // itself.
    if (Text.trimmed().isEmpty() || TryStrToInt64(Text, v))
        return true;
    if (RaiseError)
        throw MyNumberConvError(QStringLiteral("Неправильный формат целого"));
    return false;
}

QString zvFloatToStr(double Value)
{
    FormatSettings fs = GetFormatSettings();
    fs.DecimalSeparator = QLatin1Char('.');
    // These have no digits for the pattern below to lay out. Finite values get a point whatever
    // the user's settings, and up to 18 decimals without closing zeros: 2.5 gives "2.5".
    if (std::isnan(Value) || std::isinf(Value))
        return FloatToStr(Value, fs);
    return FormatFloat(QStringLiteral("0.##################"), Value, fs);
}

QString zvFormatFloat(const QString &FormatStr, double Value, const FormatSettings &fs)
{
    FormatSettings copy = fs;
    copy.DecimalSeparator = QLatin1Char('.');
    return FormatFloat(FormatStr, Value, copy);
}

QString zvCurrToStrF(Currency Value, const QString &ParDecimalSeparator, const QString &ParCurrencyString,
                     const QString &parthousandSeparator, int ParCurrencyDecimals, const FormatSettings &fs)
{
    // "?" keeps the setting from fs, while an empty separator is a real value and sets a null
    // character. For the decimals -1 means keep.
    const QString keep = QStringLiteral("?");
    FormatSettings copy = fs;
    if (ParDecimalSeparator != keep)
        copy.DecimalSeparator = ParDecimalSeparator.isEmpty() ? QChar() : ParDecimalSeparator[0];
    if (parthousandSeparator != keep)
        copy.ThousandSeparator = parthousandSeparator.isEmpty() ? QChar() : parthousandSeparator[0];
    if (ParCurrencyString != keep)
        copy.CurrencyString = ParCurrencyString;
    // The clamp keeps the value within what quint8 can hold: 25 becomes 18 and -5 becomes 0.
    if (ParCurrencyDecimals != -1)
        copy.CurrencyDecimals = quint8(std::clamp(ParCurrencyDecimals, 0, 18));
    return CurrToStrF(Value, copy.CurrencyDecimals, copy).trimmed();
}

QString CurrToStrPoint(Currency Value, const FormatSettings &fs)
{
    return zvCurrToStrF(Value, QStringLiteral("."), QString(), QString(), 2, fs);
}

QString zvFormatDateTime(const QString &Format, DateTime DT, const QString &NullValue, QChar DateSep,
                         const FormatSettings &fs)
{
    // A value of exactly 0 stands for "no date" here and is replaced by NullValue without
    // formatting.
    if (DT == 0)
        return NullValue;
    if (DateSep.isNull())
        return FormatDateTime(Format, DT, fs);
    FormatSettings copy = fs;
    copy.DateSeparator = DateSep;
    return FormatDateTime(Format, DT, copy);
}

QString FormatDateText(const QString &Text, const FormatSettings &fs)
{
    // Zero serves as the sign of failure, so a text that cannot be read comes back unchanged.
    DateTime v = StrToDateTimeProtected(Text, 0, fs);
    return v != 0 ? FormatDateTime(QStringLiteral("dd-mm-yyyy hh:nn:ss"), v, fs) : Text;
}

QString DateTimeToUTCString(DateTime Value, bool UseOffset)
{
    QDateTime local = dt::ToQDateTime(Value);
    if (!UseOffset)
        return isoText(local.toUTC()) + QLatin1Char('Z');
    const int offset = dt::ToQDateTime(dt::Now()).offsetFromUtc();
    // Whole minutes without the sign, which is written separately: 10800 seconds give 180 and
    // "+03:00", -12600 give 210 and "-03:30".
    const int a = std::abs(offset) / 60;
    return isoText(local) + (offset >= 0 ? QLatin1Char('+') : QLatin1Char('-')) +
           QStringLiteral("%1:%2").arg(a / 60, 2, 10, QLatin1Char('0')).arg(a % 60, 2, 10, QLatin1Char('0'));
}
