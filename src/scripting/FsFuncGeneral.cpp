// The general module of scripts: barcode texts, date and time arithmetic and time zones, and
// the shell: commands, programs, process and module lists, system error texts and the login
// sessions. What this system cannot do (DLLs, simulated keys, WMI, the Windows task list) is
// refused by name.
#include "CommandRunner.h"
#include "DateTime.h"
#include "Exceptions.h"
#include "ExecuteCommand.h"
#include "FileExecute.h"
#include "FsFuncUnit.h"
#include "Identifiers.h"
#include "MoneyText.h"
#include "ScriptStrings.h"
#include "StringList.h"
#include "SynapseAdvUnit.h"
#include "TickStamp.h"
#include "zvStringUtils.h"
#include "zvVariants.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTimeZone>

#include <cmath>
#include <cstring>
#include <pwd.h>
#include <unistd.h>
#include <utmpx.h>

using fsfunc::Entry;

namespace {

// Each function's Pascal declaration fixes the argument order that the handlers further down read
// by index: in IncDate, argument 1 is Days, 2 is Months and 3 is Years. A changed parameter list
// therefore needs the matching handler changed too. Enum rows carry a type name and its values in
// order and have no handler. The order of TExecState matters, because execState receives the value
// as a number.
const Entry kGeneralEntries[] = {
    {Entry::Function, R"~(function GZCodeEAN13_A(Const S : String): String)~", "Barcodes(Drontex)", R"~(Returns Code String for barcode Code EAN13)~"},
    {Entry::Function, R"~(function CorrectBarCode(const BarCode: string; Trim13: boolean; Add13 :boolean; OnlyDigits: Boolean;TrimNullsBefore :boolean): string)~", "Barcodes(Drontex)", R"~(Correct barcode)~"},
    {Entry::Function, R"~(function BarcodeAdd13(const Barcode :string):string)~", "Barcodes(Drontex)", R"~(Get barcode with 13-th)~"},
    {Entry::Enum, "ConversionTypes", "ctAnsi2OEM, ctNone, ctOem2ANSI, ctAnsi2Koi8,ctKoi82Ansi,ctAnsi2UTF8,ctUTF82Ansi,ctUTF82String,ctString2UTF8", nullptr},
    {Entry::Function, R"~(function HourOf(const AValue: TDateTime): Word)~", "DateTime(Drontex)", R"~(HourOf)~"},
    {Entry::Function, R"~(function GetTickCount :int64)~", "DateTime(Drontex)", R"~(GetTickCount)~"},
    {Entry::Function, R"~(function MinuteOf(const AValue: TDateTime): Word)~", "DateTime(Drontex)", R"~(MinuteOf)~"},
    {Entry::Function, R"~(function SecondOf(const AValue: TDateTime): Word)~", "DateTime(Drontex)", R"~(SecondOf)~"},
    {Entry::Function, R"~(function MillisecondOf(const AValue: TDateTime): Word)~", "DateTime(Drontex)", R"~(MillisecondOf)~"},
    {Entry::Function, R"~(function IncTime(ATime: TDateTime; Hours, Minutes, Seconds,MSecs: Integer): TDateTime)~", "DateTime(Drontex)", R"~(IncTime)~"},
    {Entry::Function, R"~(function IncDate(ADate: TDateTime; Days, Months, Years: Integer): TDateTime)~", "DateTime(Drontex)", R"~(IncDate)~"},
    {Entry::Function, R"~(function YearsBetween(const ANow, AThen: TDateTime): Integer)~", "DateTime(Drontex)", R"~(YearsBetween)~"},
    {Entry::Function, R"~(function MonthsBetween(const ANow, AThen: TDateTime): Integer)~", "DateTime(Drontex)", R"~(MonthsBetween)~"},
    {Entry::Function, R"~(function MonthsBetween1(const Date1, Date2: TDateTime): Double)~", "DateTime(Drontex)", R"~(Сколько месяцев между двумя датами (реализация Jedi))~"},
    {Entry::Function, R"~(function WeeksBetween(const ANow, AThen: TDateTime): Integer;)~", "DateTime(Drontex)", R"~(WeeksBetween)~"},
    {Entry::Function, R"~(function DaysBetween(const ANow, AThen: TDateTime): Integer;)~", "DateTime(Drontex)", R"~(DaysBetween)~"},
    {Entry::Function, R"~(function HoursBetween(const ANow, AThen: TDateTime): Integer;)~", "DateTime(Drontex)", R"~(HoursBetween)~"},
    {Entry::Function, R"~(function MinutesBetween(const ANow, AThen: TDateTime): Integer;)~", "DateTime(Drontex)", R"~(MinutesBetween)~"},
    {Entry::Function, R"~(function SecondsBetween(const ANow, AThen: TDateTime): Integer;)~", "DateTime(Drontex)", R"~(SecondsBetween)~"},
    {Entry::Function, R"~(function MillisecondsBetween(const ANow, AThen: TDateTime): double;)~", "DateTime(Drontex)", R"~(MillisecondsBetween)~"},
    {Entry::Function, R"~(function FirstUpperCase(const value :String) :string)~", "DateTime(Drontex)", R"~(FirstUpperCase)~"},
    {Entry::Function, R"~(function ReverseCase(const Value: string): string)~", "DateTime(Drontex)", R"~(ReverseCase)~"},
    {Entry::Function, R"~(function DayOfTheWeek(const AValue: TDateTime): Word)~", "DateTime(Drontex)", R"~(День недели, где 1-Понедельник,...7-Воскресенье)~"},
    {Entry::Function, R"~(function DateOf(const AValue: TDateTime): TDateTime)~", "DateTime(Drontex)", R"~(DateOf)~"},
    {Entry::Function, R"~(function TimeOf(const AValue: TDateTime): TDateTime)~", "DateTime(Drontex)", R"~(TimeOf)~"},
    {Entry::Function, R"~(function LocalDateTimeToUTC(Value :TDatetime) :TDatetime)~", "DateTime(Drontex)", R"~(Перевести локальное время во всемирное)~"},
    {Entry::Function, R"~(function UTCToLocalDateTime(Value :TDatetime) :TDatetime)~", "DateTime(Drontex)", R"~(Перевести всемирное время в локальное)~"},
    {Entry::Function, R"~(function LocalDateTimeOffset :tdatetime)~", "DateTime(Drontex)", R"~(Вернуть локальное смещение времени)~"},
    {Entry::Function, R"~(function DateTimeToUTCString(Value :TDAteTime; UseOffset :boolean = true) :string)~", "DateTime(Drontex)", R"~(Вывести дату и время по ГОСТ Р 7.0.64—2018.)~"},
    {Entry::Function, R"~(function GMTToLocalDateTime(S: string): TDateTime)~", "DateTime(Drontex)", R"~(Перевести строке даты GMT в локальную дату и время)~"},
    {Entry::Function, R"~(function DoCommandLine(const CommandLine :string; const CommandType :integer = 0; const FreeOnTerminate :boolean = true):string)~", "Shell(Drontex)", R"~(Выполнить командную строку: батник, любую командную строку, открытие файла внешним редактором (Commandtype =1); Скрипт ActiveScript (2); скрипт (3); процедуру в скрипте или просто процедуру, используя знак-указатель на процедуру '?'; печатную форму (4); тип 0 или -1 - определение автоматически.)~"},
    {Entry::Function, R"~(function GetLocalComputerName: string)~", "Shell(Drontex)", R"~(Вернуть локальное имя компьютера)~"},
    {Entry::Function, R"~(function GetLocalUserName: string)~", "Shell(Drontex)", R"~(Вернуть локальное имя пользователя)~"},
    {Entry::Function, R"~(function GetEnvironmentVariable(const Name: string): string)~", "Shell(Drontex)", R"~(Вернуть значение переменной среды)~"},
    {Entry::Function, R"~(function RunningProcessesList(const List: TStrings; FullPath: Boolean = True): Boolean)~", "Shell(Drontex)", R"~(Вернуть список активных процессов)~"},
    {Entry::Function, R"~(function LoadedModulesList(const List: TStrings; ProcessID: DWORD; HandlesOnly: Boolean = False): Boolean)~", "Shell(Drontex)", R"~(Вернуть список активных модулей)~"},
    {Entry::Function, R"~(function GetTasksList(const List: TStrings): Boolean)~", "Shell(Drontex)", R"~(Вернуть список активных модулей)~"},
    {Entry::Function, R"~(function LoadLibrary(ModuleName: PChar): longword)~", "Shell(Drontex)", R"~(Загрузить DLL-библиотеку)~"},
    {Entry::Function, R"~(function FreeLibrary(Module: LongWord): LongBool)~", "Shell(Drontex)", R"~(Выгрузить DLL-библиотеку)~"},
    {Entry::Function, R"~(function GetProcAddress(Module: LongWord; Proc: PChar): Pointer)~", "Shell(Drontex)", R"~(Получить адрес процедуры в DLL-модуле)~"},
    {Entry::Enum, "TJvValidateEditDisplayFormat", "jvedfAlphabetic, jvedfAlphaNumeric, jvedfBinary,jvedfCheckChars, jvedfCurrency, jvedfCustom, jvedfFloat, jvedfFloatGeneral, jvedfHex, jvedfInteger,jvedfNonCheckChars, jvedfNone, jvedfOctal, jvedfPercent, jvedfScientific, jvedfYear, jvedfDecimal", nullptr},
    {Entry::Enum, "TJvImageKind", "ikCustom, ikDefault, ikDropDown, ikEllipsis", nullptr},
    {Entry::Enum, "TExecState", "esNormal, esMinimized, esMaximized, esHidden", nullptr},
    {Entry::Function, R"~(function FileExecute(const CommandLine :string; InitialState :TExecState): cardinal)~", "Shell(Drontex)", R"~(Запустить процесс)~"},
    {Entry::Function, R"~(function ShellExecEx(const FileName: string; const Parameters: string = ''; const Verb: string = '';  CmdShow: Integer = 1 {SW_SHOWNORMAL}): Boolean)~", "Shell(Drontex)", R"~(Запустить процесс (JclShell-версия))~"},
    {Entry::Function, R"~(function FileExecuteWait(const CommandLine :string; InitialState :TExecState): cardinal)~", "Shell(Drontex)", R"~(Запустить процесс и дождаться окончания его выполнения)~"},
    {Entry::Function, R"~(function ShellExecAndWait(const FileName: string; const Parameters: string = ''; const Verb: string = ''; CmdShow: Integer = 1 {SW_SHOWNORMAL}; const Directory: string = ''): Boolean)~", "Shell(Drontex)", R"~(Запустить процесс и дождаться окончания его выполнения (JclShell-версия))~"},
    {Entry::Function, R"~(function SysErrorMessage(ErrCode :cardinal) :string)~", "Shell(Drontex)", R"~(Вернёт тест ошибки с кодом ErrCode (системная SysUtils.SysErrorMessage))~"},
    {Entry::Function, R"~(function GetSysErrorMessage(ErrCode :cardinal) :string)~", "Shell(Drontex)", R"~(Вернёт тест ошибки с кодом ErrCode (расширенная версия системной SysUtils.SysErrorMessage))~"},
    {Entry::Function, R"~(function GetLastError :cardinal)~", "Shell(Drontex)", R"~(Вернёт системный код ошибки. Текст смотреть с помощью SysErrorMessage или GetSysErrorMessage.)~"},
    {Entry::Function, R"~(function SendKeys(SendKeysString : string; Wait : Boolean) : Boolean)~", "Shell(Drontex)", R"~(Эмуляция набора нескольких клавиш. Поддерживаются виртуальные клавиши)~"},
    {Entry::Enum, "TKeyState", "ksDown, ksUp", nullptr},
    {Entry::Function, R"~(procedure SendKey(Vk :smallint; ScanCode :smallint; KeyState: TKeyState))~", "Shell(Drontex)", R"~(Эмуляция нажатия клавиши)~"},
    {Entry::Function, R"~(function AppActivate(WindowName : string) : boolean)~", "Shell(Drontex)", R"~(Активировать окно с указанным именем)~"},
    {Entry::Function, R"~(function MagWmiGetOneQ (const Arg, Prop: string ; var ResStr: string): integer)~", "Shell(Drontex)", R"~(Вернуть данные из WMI согласно запросу Arg в переменную ResStr. Возвращает значение >0 при успешном запросе, -1 при ошибке.)~"},
    {Entry::Function, R"~(procedure GetUserSessionList(OnlyActive: Boolean; OnlyNotEmpty: Boolean; List: TStrings))~", "Shell(Drontex)", R"~(Вернуть список имен сессий в системе)~"},

};

// Shared by the handlers that only throw, so a script calling such a function gets an exception
// with a readable reason instead of a made-up result.
const QString kNoDll = QStringLiteral("Загрузка DLL-библиотек недоступна в этой системе");
const QString kNoKeys = QStringLiteral("Эмуляция клавиатуры и активация окон других программ недоступны в этой системе");

// Builds the text that a barcode font draws as EAN-13. The first digit stays plain, the next six
// become letters counted from A or K, then come a star, five digits and the check digit as letters
// counted from a, and a plus. For 460123456789 the check digit is 3 and the result is
// 4GKBCNO*fghijd+.
QString ean13ForFont(const QString &s)
{
    // A thirteenth digit is cut off and worked out anew below, so a wrong one in the input has no
    // effect. Short input is filled with zeros on the left: 123 becomes 000000000123, and an empty
    // string becomes twelve zeros.
    const QString d = s.left(12).rightJustified(12, QLatin1Char('0'));
    // Any other character gives an empty result; letting it through would push the parity index
    // and the letters out of range.
    for (QChar ch : d)
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            return QString();
    // Digits are kept from index 1 so that the indexes match the digit positions in the EAN-13
    // rule.
    int v[13];
    for (int i = 0; i < 12; ++i)
        v[i + 1] = d[i].unicode() - '0';
    // Even positions weigh 3 and odd ones 1. For 460123456789 that is 3 * 31 + 24 = 117, so the
    // check digit is 10 - 7 = 3. The outer remainder turns 10 into 0 when the sum ends in 0.
    const int check = (10 - ((3 * (v[2] + v[4] + v[6] + v[8] + v[10] + v[12]) + v[1] + v[3] + v[5] + v[7] + v[9] + v[11]) % 10)) % 10;
    // The row is picked by the first digit, which has no bars of its own and is expressed only
    // through this pattern of A and B sets. Row 4, ABAABB, turns the digits 601234 into GKBCNO.
    static const char *const parity[] = {"AAAAAA", "AABABB", "AABBAB", "AABBBA", "ABAABB",
                                         "ABBAAB", "ABBBAA", "ABABAB", "ABABBA", "ABBABA"};
    QString r = d.left(1);
    // k is a digit position from 2 to 7, hence k - 2 as the index into the six-letter pattern.
    for (int k = 2; k <= 7; ++k)
        r += QChar((parity[v[1]][k - 2] == 'A' ? 'A' : 'K') + v[k]);
    r += QLatin1Char('*');
    for (int k = 8; k <= 12; ++k)
        r += QChar('a' + v[k]);
    r += QChar('a' + check);
    r += QLatin1Char('+');
    return r;
}

// Milliseconds of a moment, the date and the time part counted apart.
qint64 msOf(DateTime d)
{
    // Truncation goes towards zero, so for a negative moment both the days and the remaining
    // fraction are negative.
    const double days = std::trunc(d);
    // Rounding the fraction to whole milliseconds removes floating-point noise; without it a
    // difference of exactly one hour could come out slightly short and be truncated to 0 hours.
    // The sign is put back by hand because of fabs: -1.25 gives -86400000 - 21600000 = -108000000.
    return qint64(days) * 86400000 + qint64(std::llround(std::fabs(d - days) * 86400000.0)) * (d < 0 ? -1 : 1);
}

// Distance between the first two arguments, the same in either order. It is a double so that the
// ...Between handlers can divide by fractional units before they truncate. YearsBetween uses
// 365.25 days and MonthsBetween 30.4375, so they count average lengths and not calendar dates: 365
// days are 0 years, 30 days are 0 months and 31 days are 1 month.
double spanMs(CallContext &c) { return double(std::llabs(msOf(c.ArgDateTime(0)) - msOf(c.ArgDateTime(1)))); }

// The index must be 0 for hours, 1 for minutes, 2 for seconds or 3 for milliseconds; it is not
// checked, and the handlers pass constants.
int timePart(DateTime d, int which)
{
    int h, m, s, ms;
    dt::DecodeTime(d, h, m, s, ms);
    const int parts[] = {h, m, s, ms};
    return parts[which];
}

// Every amount may be negative or larger than its usual range, such as 90 minutes.
DateTime incTime(DateTime t, int hours, int minutes, int seconds, int msecs)
{
    // Whole days are split off, and division and remainder keep the sign, so -25 hours is -1 day
    // and -1 hour. The products are computed as doubles because 35792 minutes in milliseconds
    // would already overflow an int.
    DateTime r = t + hours / 24
                 + (double(hours % 24) * 3600000.0 + double(minutes) * 60000.0 + double(seconds) * 1000.0 + msecs) / 86400000.0;
    // Wraps a bare time of day past midnight: 00:00 minus one hour is -0.0417, which becomes
    // 0.9583, that is 23:00.
    if (r < 0)
        r += 1;
    return r;
}

// Months and years are applied first, then the day is limited to the length of the new month, and
// only then are the days added. So 31 January 2023 plus one month and one day goes through 28
// February to 1 March.
DateTime incDate(DateTime d, int days, int months, int years)
{
    int y, m, day;
    dt::DecodeDate(d, y, m, day);
    // The remainder lies between -11 and 11, so the month ends up between -10 and 23 and a single
    // correction by 12 below is enough. Whole years within the months go to the year: -13 months
    // is one year and one month back.
    m += months % 12;
    y += years + months / 12;
    if (m <= 0) {
        m += 12;
        --y;
    } else if (m > 12) {
        m -= 12;
        ++y;
    }
    // This must follow the month and year correction, since the length of February depends on the
    // final year. Without it a date such as 30 February would reach EncodeDate.
    day = std::min(day, dt::DaysInMonth(y, m));
    // The date is rebuilt without a time, so the time of day of the original value is added back.
    return dt::EncodeDate(y, m, day) + days + dt::TimeOf(d);
}

// Calendar difference in months with the leftover days rounded to quarters, unlike MonthsBetween,
// which divides by an average month. From 20 January to 10 March 2023 it finds 2 months and -10
// days, borrows February's 28 days to get 1 month and 18 days, and returns 1.75.
double monthsBetween1(DateTime a, DateTime b)
{
    // With the earlier date first, the result does not depend on the order of the arguments.
    if (a > b)
        std::swap(a, b);
    int y1, m1, d1, y2, m2, d2;
    dt::DecodeDate(a, y1, m1, d1);
    dt::DecodeDate(b, y2, m2, d2);
    int years = y2 - y1, months = m2 - m1, days = d2 - d1;
    // Borrows the length of the month before the later date, which for January is December of the
    // previous year. This has to come before the year borrow, because it can itself push the
    // months below zero.
    if (days < 0) {
        --months;
        const int pm = m2 == 1 ? 12 : m2 - 1;
        days += dt::DaysInMonth(m2 == 1 ? y2 - 1 : y2, pm);
    }
    // November to February starts as one year and -9 months and becomes 0 years and 3 months.
    if (months < 0) {
        --years;
        months += 12;
    }
    double r = years * 12 + months;
    // Leftovers of up to one day add nothing, while more than 20 days count as a full month.
    if (days >= 2 && days <= 6)
        r += 0.25;
    else if (days >= 7 && days <= 14)
        r += 0.5;
    else if (days >= 15 && days <= 20)
        r += 0.75;
    else if (days > 20)
        r += 1;
    return r;
}

// The offset is taken for the moment being converted and not for today, so a summer date uses
// summer time where the zone has it. It comes in seconds and is turned into a fraction of a day:
// 10800 seconds, or UTC+3, subtracts 0.125.
DateTime localToUtc(DateTime v)
{
    const QDateTime local = dt::ToQDateTime(v);
    return v - double(local.offsetFromUtc()) * 1000.0 / 86400000.0;
}

DateTime utcToLocal(DateTime v)
{
    const QDateTime utc = dt::ToQDateTime(v);
    // The date and clock reading are first relabelled as UTC without shifting them; only then does
    // toLocalTime apply the zone rules valid at that moment.
    return dt::FromQDateTime(QDateTime(utc.date(), utc.time(), QTimeZone::utc()).toLocalTime());
}

// Returns the list behind a script argument, or null if the argument yields none. The holder is
// handed back as well, because callers must call Changed on it once they have filled the list.
StringList *listOf(CallContext &c, int i, ScriptStrings *&holder)
{
    holder = ScriptStringsOf(c.Arg(i));
    return holder ? &holder->List() : nullptr;
}

// The executables of the running processes, from /proc.
bool runningProcesses(CallContext &c)
{
    ScriptStrings *s = nullptr;
    StringList *l = listOf(c, 0, s);
    // With no list to fill, the script gets False and nothing is read.
    if (!l)
        return false;
    l->Clear();
    const bool full = c.ArgBoolean(1);
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : pids) {
        // Process directories in /proc have purely numeric names; the conversion serves only as a
        // test that filters out entries such as sys or net.
        bool digits = false;
        pid.toLongLong(&digits);
        if (!digits)
            continue;
        // The link cannot be read for kernel threads, nor usually for other users' processes
        // without extra rights. Its target is then empty and the process is left out. Several
        // processes of one program give several equal lines.
        const QString exe = QFileInfo(QStringLiteral("/proc/") + pid + QStringLiteral("/exe")).symLinkTarget();
        if (!exe.isEmpty())
            l->Add(full ? exe : QFileInfo(exe).fileName());
    }
    // Called once after the whole list is filled, not for each line.
    s->Changed();
    return true;
}

// The files a process has mapped (or their load addresses), from /proc/<pid>/maps.
bool loadedModules(CallContext &c)
{
    ScriptStrings *s = nullptr;
    StringList *l = listOf(c, 0, s);
    if (!l)
        return false;
    l->Clear();
    QFile maps(QStringLiteral("/proc/%1/maps").arg(c.ArgCardinal(1)));
    // A process that has ended or may not be inspected gives False, with the list already emptied.
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    // A library is usually mapped in several segments, one line each, so paths already listed are
    // remembered to name each file once.
    QStringList seen;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        // A line holds the address range, rights, offset, device, inode and path, with padding
        // before the path that simplified reduces to single spaces. Anonymous memory has no sixth
        // field, and areas such as [heap] or [stack] do not start with a slash, so both are
        // skipped.
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() < 6 || !f[5].startsWith('/'))
            continue;
        // A path with spaces was split into several fields and is joined again here.
        const QString path = QString::fromLocal8Bit(f.mid(5).join(' '));
        if (seen.contains(path))
            continue;
        seen << path;
        // The start of the range is written as a Pascal hex number: 7f1c2a000000-7f1c2a028000
        // gives $7F1C2A000000. As the kernel lists mappings by rising address, the first line of a
        // file carries its lowest address.
        l->Add(c.ArgBoolean(2) ? QStringLiteral("$") + QString::fromLatin1(f[0].split('-').value(0)).toUpper() : path);
    }
    s->Changed();
    return true;
}

// The user names of the login sessions in the login records.
void userSessions(CallContext &c)
{
    ScriptStrings *s = nullptr;
    StringList *l = listOf(c, 2, s);
    if (!l)
        return;
    l->Clear();
    const bool onlyNotEmpty = c.ArgBoolean(1);
    // The record reader keeps one position for the whole process, so it is rewound before the loop
    // and closed after it. Another thread reading the records at the same time would disturb this
    // loop.
    setutxent();
    while (const utmpx *u = getutxent()) {
        // Other record types, such as boot times and ended sessions, are not logins.
        if (u->ut_type != USER_PROCESS)
            continue;
        // A name that fills the whole field has no terminating zero, so its length is bounded by
        // the field size. A user with several sessions appears several times.
        const QString name = QString::fromLocal8Bit(QByteArray(u->ut_user, qsizetype(strnlen(u->ut_user, sizeof u->ut_user))));
        if (!onlyNotEmpty || !name.isEmpty())
            l->Add(name);
    }
    endutxent();
    s->Changed();
}

QString userName()
{
    // The strings of the found record point into this buffer, so the name is copied into a QString
    // before the function returns.
    char buf[4096];
    passwd pw{}, *found = nullptr;
    // The call also returns 0 when the user id has no record, leaving found null, so both are
    // tested. In that case, or if the record does not fit the buffer, the USER variable is used,
    // which may be empty.
    if (getpwuid_r(geteuid(), &pw, buf, sizeof buf, &found) == 0 && found)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::fromLocal8Bit(qgetenv("USER"));
}

QString sysErrorMessage(quint32 code)
{
    char buf[512];
    // This form of strerror_r returns the text and may point to a constant string without touching
    // buf, so the return value must be used and not the buffer. Codes are errno numbers: 13 is a
    // permission error.
    return QString::fromLocal8Bit(strerror_r(int(code), buf, sizeof buf));
}

TExecState execState(CallContext &c, int i)
{
    const int v = c.ArgInteger(i);
    // Scripts pass the state as a plain number, so anything outside the enum falls back to a
    // normal window and is never cast to an invalid value.
    return v >= esNormal && v <= esHidden ? TExecState(v) : esNormal;
}

// Only the default action opens a file here.
void checkVerb(const QString &verb)
{
    // An empty verb and open in any letter case pass. Callers check this first, so a refused verb
    // throws before anything is started.
    if (!verb.isEmpty() && verb.compare(QLatin1String("open"), Qt::CaseInsensitive) != 0)
        throw Exception(QStringLiteral("Действие ") + verb + QStringLiteral(" недоступно в этой системе"));
}

TExecState showState(int cmdShow)
{
    // These are the Windows show-window numbers that scripts pass as CmdShow. The declared default
    // of 1 and any number not listed end in the normal state.
    switch (cmdShow) {
    case 0: return esHidden;
    case 2: case 6: case 7: return esMinimized;
    case 3: return esMaximized;
    default: return esNormal;
    }
}

bool shellExecAndWait(CallContext &c)
{
    checkVerb(c.ArgString(2));
    const QString file = c.ArgString(0);
    const QString dir = c.ArgString(4);
    // Used only for the existence test: a relative name is looked up in the given directory, so
    // report.sh with /srv/jobs is tested as /srv/jobs/report.sh.
    const QString resolved = QFileInfo(file).isRelative() && !dir.isEmpty() ? QDir(dir).filePath(file) : file;
    // A bare program name need not exist as a file here if it is found through PATH. When neither
    // test succeeds, the script gets False and no start is attempted.
    if (!QFileInfo::exists(resolved) && QStandardPaths::findExecutable(file).isEmpty())
        return false;
    // The name goes on as the script gave it, with the directory passed separately. The result of
    // the call is dropped, so True does not tell whether the program itself succeeded.
    FileExecuteWait(file, c.ArgString(1), dir, showState(c.ArgInteger(3)));
    return true;
}

// Wraps a body in a lambda without captures, so everything must come through c. A body may hold
// several statements, but a comma outside parentheses, as in int a, b, would be taken as another
// macro argument and not compile.
#define F(name, body) {name, [](CallContext &c) -> Variant { body; }}
#define DTA(i) c.ArgDateTime(i)

// Names are the declared ones in capitals, and bodies choose the ScriptResult type that matches
// the declared result. DayOfTheWeek shifts a week counted from Sunday as 1 to one counted from
// Monday: Sunday gives (1 + 5) % 7 + 1 = 7 and Monday (2 + 5) % 7 + 1 = 1. GMTToLocalDateTime
// returns 0 for text that cannot be parsed, and ShellExecEx reports True only for a FileExecute
// result above 32.
const fsfunc::Named kGeneralHandlers[] = {
    F("GZCODEEAN13_A", return Variant(ean13ForFont(c.ArgString(0)))),
    F("CORRECTBARCODE",
      return Variant(CorrectBarCode(c.ArgString(0), c.ArgBoolean(1), c.ArgBoolean(2), c.ArgBoolean(3), c.ArgBoolean(4)))),
    F("BARCODEADD13", return Variant(BarcodeAdd13(c.ArgString(0)))),
    F("HOUROF", return ScriptResult::Word(quint16(timePart(DTA(0), 0)))),
    F("GETTICKCOUNT", return ScriptResult::Int64(qint64(GetTickCount()))),
    F("MINUTEOF", return ScriptResult::Word(quint16(timePart(DTA(0), 1)))),
    F("SECONDOF", return ScriptResult::Word(quint16(timePart(DTA(0), 2)))),
    F("MILLISECONDOF", return ScriptResult::Word(quint16(timePart(DTA(0), 3)))),
    F("INCTIME", return ScriptResult::DateTime(incTime(DTA(0), c.ArgInteger(1), c.ArgInteger(2), c.ArgInteger(3), c.ArgInteger(4)))),
    F("INCDATE", return ScriptResult::DateTime(incDate(DTA(0), c.ArgInteger(1), c.ArgInteger(2), c.ArgInteger(3)))),
    F("YEARSBETWEEN", return Variant(int(std::trunc(spanMs(c) / 86400000.0 / 365.25)))),
    F("MONTHSBETWEEN", return Variant(int(std::trunc(spanMs(c) / 86400000.0 / 30.4375)))),
    F("MONTHSBETWEEN1", return Variant(monthsBetween1(DTA(0), DTA(1)))),
    F("WEEKSBETWEEN", return Variant(int(std::trunc(spanMs(c) / 86400000.0 / 7)))),
    F("DAYSBETWEEN", return Variant(int(std::trunc(spanMs(c) / 86400000.0)))),
    F("HOURSBETWEEN", return ScriptResult::Int64(qint64(spanMs(c) / 3600000.0))),
    F("MINUTESBETWEEN", return ScriptResult::Int64(qint64(spanMs(c) / 60000.0))),
    F("SECONDSBETWEEN", return ScriptResult::Int64(qint64(spanMs(c) / 1000.0))),
    F("MILLISECONDSBETWEEN", return ScriptResult::Int64(qint64(spanMs(c)))),
    F("FIRSTUPPERCASE", return Variant(FirstUpperCase(c.ArgString(0)))),
    F("REVERSECASE", return Variant(ReverseCase(c.ArgString(0)))),
    F("DAYOFTHEWEEK", return ScriptResult::Word(quint16((dt::DayOfWeek(DTA(0)) + 5) % 7 + 1))),
    F("DATEOF", return ScriptResult::DateTime(std::trunc(DTA(0)))),
    F("TIMEOF", return ScriptResult::DateTime(DTA(0) - std::trunc(DTA(0)))),
    F("LOCALDATETIMETOUTC", return ScriptResult::DateTime(localToUtc(DTA(0)))),
    F("UTCTOLOCALDATETIME", return ScriptResult::DateTime(utcToLocal(DTA(0)))),
    F("LOCALDATETIMEOFFSET", return ScriptResult::DateTime(QDateTime::currentDateTime().offsetFromUtc() / 3600.0)),
    F("DATETIMETOUTCSTRING", return Variant(DateTimeToUTCString(DTA(0), c.ArgBoolean(1)))),
    F("GMTTOLOCALDATETIME",
      const QDateTime d = ParseInternetDate(c.ArgString(0));
      return ScriptResult::DateTime(d.isValid() ? dt::FromQDateTime(d.toLocalTime()) : 0)),
    F("DOCOMMANDLINE",
      QString result; ExecuteCommand(c.ArgString(0), c.ArgInteger(1), c.ArgBoolean(2), result); return Variant(result)),
    F("GETLOCALCOMPUTERNAME", return Variant(QSysInfo::machineHostName())),
    F("GETLOCALUSERNAME", return Variant(userName())),
    F("GETENVIRONMENTVARIABLE", return Variant(QString::fromLocal8Bit(qgetenv(c.ArgString(0).toLocal8Bit().constData())))),
    F("RUNNINGPROCESSESLIST", return Variant(runningProcesses(c))),
    F("LOADEDMODULESLIST", return Variant(loadedModules(c))),
    F("GETTASKSLIST", throw Exception(QStringLiteral("Список задач Windows недоступен в этой системе"))),
    F("LOADLIBRARY", throw Exception(kNoDll)),
    F("FREELIBRARY", throw Exception(kNoDll)),
    F("GETPROCADDRESS", throw Exception(kNoDll)),
    F("FILEEXECUTE", return ScriptResult::Cardinal(quint32(FileExecute(c.ArgString(0), execState(c, 1))))),
    F("SHELLEXECEX",
      checkVerb(c.ArgString(2));
      return Variant(FileExecute(c.ArgString(0), c.ArgString(1), QString(), showState(c.ArgInteger(3))) > 32)),
    F("FILEEXECUTEWAIT", return ScriptResult::Cardinal(quint32(FileExecuteWait(c.ArgString(0), execState(c, 1))))),
    F("SHELLEXECANDWAIT", return Variant(shellExecAndWait(c))),
    F("SYSERRORMESSAGE", return Variant(sysErrorMessage(c.ArgCardinal(0)))),
    F("GETSYSERRORMESSAGE", return Variant(sysErrorMessage(c.ArgCardinal(0)))),
    F("GETLASTERROR", return ScriptResult::Cardinal(quint32(ScriptLastOsError()))),
    F("SENDKEYS", throw Exception(kNoKeys)),
    F("SENDKEY", throw Exception(kNoKeys)),
    F("APPACTIVATE", throw Exception(kNoKeys)),
    F("MAGWMIGETONEQ", throw Exception(QStringLiteral("WMI недоступен в этой системе"))),
    F("GETUSERSESSIONLIST", userSessions(c); return Variant()),
};

#undef F
#undef DTA

} // namespace

void RegisterTcallmethodclassGeneral(ScriptScope &scope)
{
    // A new function needs a declaration in the first table and a handler in the second. The
    // closing list repeats names from the date group in their declared spelling, from HourOf to
    // TimeOf; the UTC and GMT conversions are not in it.
    fsfunc::RegisterTable(scope, kGeneralEntries, std::size(kGeneralEntries), kGeneralHandlers, std::size(kGeneralHandlers),
                          {"HourOf", "GetTickCount", "MinuteOf", "SecondOf", "MillisecondOf", "IncTime", "IncDate",
                           "YearsBetween", "MonthsBetween", "MonthsBetween1", "WeeksBetween", "DaysBetween", "HoursBetween",
                           "MinutesBetween", "SecondsBetween", "MillisecondsBetween", "FirstUpperCase", "ReverseCase",
                           "DayOfTheWeek", "DateOf", "TimeOf"});
}
