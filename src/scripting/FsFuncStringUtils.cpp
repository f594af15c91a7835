// The string module: the text routines of the maker's library for scripts, and a few counters
// of alerts, wait windows and deferred calls.
#include "ActiveProcessUnit.h"
#include "EMailAddresses.h"
#include "Encodings.h"
#include "Exceptions.h"
#include "FsFuncUnit.h"
#include "Identifiers.h"
#include "MoneyText.h"
#include "Rounding.h"
#include "ScriptStreams.h"
#include "ScriptStrings.h"
#include "StringCipher.h"
#include "zvFiles.h"
#include "zvShowHintUnit.h"
#include "zvStringUtils.h"
#include "zvVariants.h"
#include "zvWaitUnit1.h"

#include <QBuffer>
#include <vector>

using fsfunc::Entry;

namespace {

// Makes the text, hashing, e-mail and stream routines, along with a few window counters, callable
// from scripts. This table holds what a script sees: the Pascal-style declaration, a category and
// a help line. kStringUtilsHandlers holds the C++ side under the same names in upper case, and
// RegisterTcallmethodclassStringUtils hands both to the scope. A handler reads its arguments from
// the CallContext by zero-based position in the declaration, calls the library routine and wraps
// the result in a Variant. Changing a parameter list here therefore means changing the indexes in
// the matching handler. Var parameters reach the script only through SetArg.
const Entry kStringUtilsEntries[] = {
    {Entry::Function, R"~(function MoneyText(Value: double; OkPunct: boolean = true; OkDigits: boolean = true; OkNullKop: boolean = false; OkCurrText: boolean = true; Pol: integer = 1; Separator: string = '') :string)~", "Strings(Drontex)", R"~(Возвращает сумму прописью.)~"},
    {Entry::Function, R"~(function zvFormatDateTime(Format :string; DT :TDateTime; NullValue :string = ''; DateSep :char = #0) :string;)~", "Strings(Drontex)", R"~(Форматировать дату/время с контролем нулевого значения)~"},
    {Entry::Function, R"~(function IsDigit(Value: char): boolean)~", "Strings(Drontex)", R"~(char is Digit)~"},
    {Entry::Function, R"~(function IsAlphaDigit(Value: char; OnlyAlpha: boolean = false; OnlyUpper: boolean = false): boolean)~", "Strings(Drontex)", R"~(Char is Alpha or digit)~"},
    {Entry::Function, R"~(function ConversionString(const str: string; Conversion: ConversionTypes): string)~", "Strings(Drontex)", R"~(Конвертировать строку (ANSI<->OEM).)~"},
    {Entry::Function, R"~(function AnsiToUtf8(const S: string): String)~", "Strings(Drontex)", R"~(Ansi -> Utf8)~"},
    {Entry::Function, R"~(function Utf8ToAnsi(const S: string): String)~", "Strings(Drontex)", R"~(Utf8 -> Ansi)~"},
    {Entry::Function, R"~(function UTF8ToString(const Source: string):string)~", "Strings(Drontex)", R"~(Utf8 -> String - альтернативный способ)~"},
    {Entry::Function, R"~(function StringToUTF8(const Source: string):string)~", "Strings(Drontex)", R"~(String -> Utf8 - альтернативный способ)~"},
    {Entry::Function, R"~(function StringOfChar(ch :char; count :integer): string)~", "Strings(Drontex)", R"~(Создать строку из символов)~"},
    {Entry::Function, R"~(function GetWord(const Str: string; First: integer; SpaceChars: string = ' '#13#9; LeftTrim: boolean =true): string)~", "Strings(Drontex)", R"~(Взять слово из строки)~"},
    {Entry::Function, R"~(function AnsiUpperCase(const Source: string): string)~", "Strings(Drontex)", R"~(Перевести строку в верхний регистр, с учетом локали.)~"},
    {Entry::Function, R"~(function AnsiPos(const Substr, S: string): Integer)~", "Strings(Drontex)", R"~(Найти подстроку в строке, с учетом локали.)~"},
    {Entry::Function, R"~(function AnsiLowerCase(const Source: string): string)~", "Strings(Drontex)", R"~(Перевести строку в нижний регистр, с учетом локали.)~"},
    {Entry::Function, R"~(function IncludeTrailingPathDelimiter(Const S: String) :string)~", "Strings(Drontex)", R"~(Добавить разделитель \ в конец строки)~"},
    {Entry::Function, R"~(function ExcludeTrailingPathDelimiter(Const S: String) :string)~", "Strings(Drontex)", R"~(Удалить разделитель \ в конце строки)~"},
    {Entry::Function, R"~(function TransToRusChars(const Value: string; toUpper :boolean): string)~", "Strings(Drontex)", R"~(Транслировать латиницу в кириллицу)~"},
    {Entry::Function, R"~(function TransToLatChars(const Value: string; toUpper: boolean): string)~", "Strings(Drontex)", R"~(Транслировать кириллицу в латиницу)~"},
    {Entry::Function, R"~(function Coalesce_String(const Value1: string;const Value2: string;const Value3: string='';const Value4: string='';const Value5: string='') :string )~", "Strings(Drontex)", R"~(Вернуть самое первую ненулевую строку)~"},
    {Entry::Function, R"~(function QuotedStr(Mess: string) :string)~", "Strings(Drontex)", R"~(Взять строку в одинарные кавычки)~"},
    {Entry::Function, R"~(function QuotedString(Mess: string) :string)~", "Strings(Drontex)", R"~(Взять строку в одинарные кавычки)~"},
    {Entry::Function, R"~(function StrToDateProtected(Value: string): TDateTime)~", "Strings(Drontex)", R"~(Защищенный от ошибок перевод строки в дату)~"},
    {Entry::Function, R"~(function StrToDateTimeProtected(Value: string): TDateTime)~", "Strings(Drontex)", R"~(Защищенный от ошибок перевод строки в дату-время)~"},
    {Entry::Function, R"~(function StrToTimeProtected(Value: string): TDateTime)~", "Strings(Drontex)", R"~(Защищенный от ошибок перевод строки во время)~"},
    {Entry::Function, R"~(function StrToFloatProtected(Value: string): double)~", "Strings(Drontex)", R"~(Защищенный от ошибок перевод строки в число с плавающей точкой)~"},
    {Entry::Function, R"~(function StrToIntProtected(Value: string): Integer)~", "Strings(Drontex)", R"~(Защищенный от ошибок перевод строки в целое)~"},
    {Entry::Function, R"~(function StrToBoolProtected(Value: string): boolean)~", "Strings(Drontex)", R"~(Защищенный от ошибок перевод строки в булево значение)~"},
    {Entry::Function, R"~(function StrToInt64Protected(Value: string): Int64)~", "Strings(Drontex)", R"~(Защищенный от ошибок перевод строки в int64)~"},
    {Entry::Function, R"~(function StrCenter(const S: string; L: Integer; C: Char  = ' '): string)~", "Strings(Drontex)", R"~(Расширить строку до длины L и расположить по центру)~"},
    {Entry::Function, R"~(procedure StringToList(const Str: string; List: TStrings; const Separators: string = ';'; AddValues :boolean = false; TrimStrings :boolean = false))~", "Strings(Drontex)", R"~(Разложить строку на строки с учетом сепаратора)~"},
    {Entry::Function, R"~(function ListToString(List :TStrings; const Separator :string = ';') :string)~", "Strings(Drontex)", R"~(Собрать значения списка в строку с указанным разделителем)~"},
    {Entry::Function, R"~(function ArrayToString(Arr :array of variant; const Delimiter :string = ';'; QuoteWith :string = '') :string)~", "Strings(Drontex)", R"~(Перевести вариантный массив в строку)~"},
    {Entry::Function, R"~(function StrPadLeft(const S: string; Len: Integer; C: Char = ' ' ): string)~", "Strings(Drontex)", R"~(Расширить строку до длины L и расположить слева)~"},
    {Entry::Function, R"~(function StrPadRight(const S: string; Len: Integer; C: Char = ' ' ): string)~", "Strings(Drontex)", R"~(Расширить строку до длины L и расположить справа)~"},
    {Entry::Function, R"~(function StringReplace(const S, OldPattern, NewPattern: string; ReplaceAll :boolean = false; IgnoreCase :boolean = false): string)~", "Strings(Drontex)", R"~(Замена в части строки)~"},
    {Entry::Function, R"~(function GetOrdASCII(ch :char) :byte)~", "Strings(Drontex)", R"~(Вернуть ASCII-код символа)~"},
    {Entry::Function, R"~(function GetOrd866(ch :char) :byte)~", "Strings(Drontex)", R"~(Вернуть 866-код символа)~"},
    {Entry::Function, R"~(function GetOrdKoi8(ch :char) :byte)~", "Strings(Drontex)", R"~(Вернуть Koi8-r -код символа)~"},
    {Entry::Function, R"~(function zvCurrToStrF(Value: Currency; const ParDecimalSeparator: string = '?'; const ParCurrencyString: string = '?'; const parthousandSeparator: string = '?'; ParCurrencyDecimals: integer = 2): string)~", "Strings(Drontex)", R"~(Число в строку)~"},
    {Entry::Function, R"~(function zvFloatToStr(Value: Double): string)~", "Strings(Drontex)", R"~(Число в строку, с точкой в качестве разделителя дробной и без разделителя тысяч)~"},
    {Entry::Function, R"~(function zvFormatFloat(FormatStr :string; Value :Double) :string)~", "Strings(Drontex)", R"~(Форматированный вывод числа в строку, разделитель дробной будет заменен на точку)~"},
    {Entry::Function, R"~(function DeleteSpaces(const Value: string): string)~", "Strings(Drontex)", R"~(Удалить лишние пробелы и другие space-символы из строки)~"},
    {Entry::Function, R"~(function StrPad (SourceValue :string; Len :integer; PadValue :string=''; LeftPad :boolean = true): string)~", "Strings(Drontex)", R"~(Обрезает строку до длины Len, либо слева|справа, в зависимости от LeftPad,  добавляет символов из строки PadValue)~"},
    {Entry::Function, R"~(function StrLPad(SourceValue :string; Len :integer; PadValue :string='') :string)~", "Strings(Drontex)", R"~(Обрезает строку до длины Len, слева добавляет символов из строки PadValue)~"},
    {Entry::Function, R"~(function StrRPad(SourceValue :string; Len :integer; PadValue :string='') :string)~", "Strings(Drontex)", R"~(Обрезает строку до длины Len, справа добавляет символов из строки PadVAlue)~"},
    {Entry::Function, R"~(function StrInTemplateList(List: TStrings; const Str: string; CaseSensitive: boolean = false; Symb: char = '%'): boolean)~", "Strings(Drontex)", R"~(Проверить строку на наличие шаблонов, задаваемых списком)~"},
    {Entry::Function, R"~(function StrInTemplate(const TempStr: string; pStr: string; CaseSensitive: boolean = false; Symb: char = '%'; Delimiter: char = #0): boolean)~", "Strings(Drontex)", R"~(Проверить строку на наличие шаблона, задаваемого в строке TempStr)~"},
    {Entry::Function, R"~(function EncodeXHTML(const ASource: String): String)~", "Strings(Drontex)", R"~(Перевести строку в корректную с точки зрения HTML и XML)~"},
    {Entry::Function, R"~(function DecodeXHtml(const ASource: String): String)~", "Strings(Drontex)", R"~(Перевести спец.символы строки HTML или XML в обычные)~"},
    {Entry::Function, R"~(function URLString( Value :string) :string)~", "Strings(Drontex)", R"~(Перевести строку в URL)~"},
    {Entry::Function, R"~(function URLToIDNA(const URL: string): string)~", "Strings(Drontex)", R"~(Перевести строку в IDNA-формат (убрать кириллицы из имени хоста и домена))~"},
    {Entry::Function, R"~(function EncryptString(const Text :string; const Password :string) :string)~", "Strings(Drontex)", R"~(Закриптовать строку)~"},
    {Entry::Function, R"~(function DecryptString(Const Text :string; const Password :string) :string)~", "Strings(Drontex)", R"~(Раскриптовать строку)~"},
    {Entry::Enum, "LocalizeParams", "lpALL, lpOnlyOEM, lpOnlyANSI,lpONlyDigits", nullptr},
    {Entry::Function, R"~(function NextStr(const Value: string; FirstSymbol: integer; MaxLength: integer; DefaultLength: integer; LocParams:  LocalizeParams = lpAll): string)~", "Strings(Drontex)", R"~(Вернуть следующее значение для строковой переменной)~"},
    {Entry::Function, R"~(function BitesToStrGOST(Value :int64) :string)~", "Strings(Drontex)", R"~(Перевести байты в строку с указанием мебагайт и килобайт)~"},
    {Entry::Function, R"~(function LastPos( Substr :string; SourceString :string) :integer)~", "Strings(Drontex)", R"~(Найти последнее вхождение Subst в SourceString)~"},
    {Entry::Function, R"~(function ReverseString(const AText: string): string;)~", "Strings(Drontex)", R"~(Перевернуть строку)~"},
    {Entry::Function, R"~(procedure AddString(Var Value :string; AddValue :String; Delimiter :string = ''))~", "Strings(Drontex)", R"~(Добавить к строке, используя разделитель Delimiter (аналог IncStr))~"},
    {Entry::Function, R"~(function  AddStringF(const Value :string; AddValue :string; Delimiter :string = '') :string)~", "Strings(Drontex)", R"~(Добавить к строке, используя разделитель Delimiter, исполнение в виде функции (аналог IncStrF))~"},
    {Entry::Function, R"~(procedure IncStr(Var Value :string; AddValue :String; Delimiter :string = ''))~", "Strings(Drontex)", R"~(Добавить к строке, используя разделитель Delimiter, вернуть значение в параметре Value (аналог AddString))~"},
    {Entry::Function, R"~(function  IncStrF(const Value :string; AddValue :string; Delimiter :string = '') :string)~", "Strings(Drontex)", R"~(Добавить к строке, используя разделитель Delimiter, исполнение в виде функции (аналог AddStringF))~"},
    {Entry::Function, R"~(procedure AddStringCR(Var Value :string; AddValue :string))~", "Strings(Drontex)", R"~(Добавить к строке, используя разделитель - перенос строки)~"},
    {Entry::Function, R"~(function  AddStringCRF(const Value :string; AddValue :string) :string)~", "Strings(Drontex)", R"~(Добавить к строке, используя разделитель - перенос строки)~"},
    {Entry::Function, R"~(procedure IncStrCR(Var Value :string; AddValue :string))~", "Strings(Drontex)", R"~(Добавить к строке, используя разделитель - перенос строки)~"},
    {Entry::Function, R"~(function  IncStrCRF(const Value :string; AddValue :string) :string)~", "Strings(Drontex)", R"~(Добавить к строке, используя разделитель - перенос строки)~"},
    {Entry::Function, R"~(procedure AddStringCOMMA(Var Value :string; AddValue :string))~", "Strings(Drontex)", R"~(Добавить к строке, используя разделитель - запятую)~"},
    {Entry::Function, R"~(function  AddStringCOMMAF(const Value :string; AddValue :string) :string)~", "Strings(Drontex)", R"~(Добавить к строке, используя разделитель - запятую)~"},
    {Entry::Function, R"~(procedure IncStrCOMMA(Var Value :string; AddValue :string))~", "Strings(Drontex)", R"~(Добавить к строке, используя разделитель - запятую)~"},
    {Entry::Function, R"~(function  IncStrCOMMAF(const Value :string; AddValue :string) :string)~", "Strings(Drontex)", R"~(Добавить к строке, используя разделитель - запятую)~"},
    {Entry::Function, R"~(procedure AddStringSEMICOLON(Var Value :string; AddValue :string))~", "Strings(Drontex)", R"~(Добавить к строке, используя разделитель - точку с запятой)~"},
    {Entry::Function, R"~(function  AddStringSEMICOLONF(const Value :string; AddValue :string) :string)~", "Strings(Drontex)", R"~(Добавить к строке, используя разделитель - точку с запятой)~"},
    {Entry::Function, R"~(procedure IncStrSEMICOLON(Var Value :string; AddValue :string))~", "Strings(Drontex)", R"~(Добавить к строке, используя разделитель - точку с запятой)~"},
    {Entry::Function, R"~(function  IncStrSEMICOLONF(const Value :string; AddValue :string) :string)~", "Strings(Drontex)", R"~(Добавить к строке, используя разделитель - точку с запятой)~"},
    {Entry::Function, R"~(function GetSubstring(const Value :string; Index :integer; const Delimiter :string = #13#10) :string)~", "Strings(Drontex)", R"~(Найти подстроку № Index в строке Value, используя разделитель Delimiter)~"},
    {Entry::Function, R"~(procedure SetSubstring(var StrValue :string; Index :integer; const SubstrValue :string; const Delimiter :string =#13#10))~", "Strings(Drontex)", R"~(Создать подстроку под указанноым номером 1.. в наборе с указанным разделителем. Если нет разделителей, то добавить)~"},
    {Entry::Function, R"~(function  SetSubstring1(const StrValue :string; Index :integer; const SubstrValue :string; const Delimiter :string =#13#10) :string)~", "Strings(Drontex)", R"~(Создать подстроку под указанноым номером 1.. в наборе с указанным разделителем. Если нет разделителей, то добавить - альтернативный вызов)~"},
    {Entry::Function, R"~(function ProcessStackCount)~", "Dialogs(Drontex)", R"~(Получить количество активных процессов, в том числе вызванных окнами-хинтами)~"},
    {Entry::Function, R"~(Procedure CloseHints)~", "Dialogs(Drontex)", R"~(Закрыть принудительно все окна-хинты)~"},
    {Entry::Function, R"~(function GetHintsCount:integer)~", "Dialogs(Drontex)", R"~(Вернуть количество активных окон-хинтов)~"},
    {Entry::Function, R"~(function HintsCount:integer)~", "Dialogs(Drontex)", R"~(Cиноним GetHintsCount)~"},
    {Entry::Function, R"~(function GetWaitFormCount:integer)~", "Dialogs(Drontex)", R"~(Вернуть количество активных wait-форм)~"},
    {Entry::Function, R"~(function WaitFormCount:integer)~", "Dialogs(Drontex)", R"~(Cиноним GetWaitFormCount)~"},
    {Entry::Function, R"~(function CreateGUIDString(WithBrackets :boolean = true) :string)~", "Strings(Drontex)", R"~(Сгенерировать GUID в виде строки)~"},
    {Entry::Function, R"~(procedure EMailAddressDecode(const Text :string; var Name,Address :string; RecNumber :integer = 0))~", "Strings(Drontex)", R"~(Раскодировать адрес эл.почты (если несколько, то взять первый)~"},
    {Entry::Function, R"~(procedure EMailAddressDecode1(const Text :string; var Name,Address,User,Domain :string; RecNumber :integer = 0))~", "Strings(Drontex)", R"~(Раскодировать адрес эл.почты (если несколько, то взять первый)~"},
    {Entry::Function, R"~(procedure EMailAddressesDecode(const Text :string; Addresses :TSTrings; Names : TStrings = nil; Users :TStrings = nil; Domains :TStrings = nil))~", "Strings(Drontex)", R"~(Раскодировать набор адресов эл.почты)~"},
    {Entry::Function, R"~(function EMailAddressGetName(const Text :string; RecNumber :integer = 0) :string)~", "Strings(Drontex)", R"~(Взять имя из адреса эл.почты)~"},
    {Entry::Function, R"~(function EMailAddressGetAddress(const Text :string; RecNumber :integer = 0) :string)~", "Strings(Drontex)", R"~(Взять адрес из адреса эл.почты)~"},
    {Entry::Function, R"~(function EMailAddressGetDomain(const Text :string; RecNumber :integer = 0) :string)~", "Strings(Drontex)", R"~(Взять домен из адреса эл.почты)~"},
    {Entry::Function, R"~(function EMailAddressGetUser(const Text :string; RecNumber :integer = 0) :string)~", "Strings(Drontex)", R"~(Взять юзера из адреса эл.почты)~"},
    {Entry::Function, R"~(function EMailAddressEncode(const Name :string; Address :string) :string)~", "Strings(Drontex)", R"~(Закодировать адрес эл.почты)~"},
    {Entry::Function, R"~(function EMailAddressEncode1(const Name :string; Domain :string; User :string ) :string)~", "Strings(Drontex)", R"~(Закодировать адрес эл.почты)~"},
    {Entry::Function, R"~(procedure EMailAddressesSplit(const Text :string; AddressList :TStrings))~", "Strings(Drontex)", R"~(Раскодировать набор адресов эл.почты)~"},
    {Entry::Function, R"~(function EMailAddressesMerge(AddressList :TStrings) :string)~", "Strings(Drontex)", R"~(Раскодировать набор адресов эл.почты)~"},
    {Entry::Function, R"~(function StringInList(const Value :string; const ListValue :string; const Separators :string; TrimStrings :boolean = true; IgnoreCase :boolean = false) :boolean)~", "Strings(Drontex)", R"~(Определить, является подстрока Value элементом набора строк в ListValue, разделенных одним из перечисленных в Separators разделителем)~"},
    {Entry::Function, R"~(function StringInList1(const Value :string; const ListValue :string; const Separators :array of string; TrimStrings :boolean = true; IgnoreCase :boolean = false) :boolean)~", "Strings(Drontex)", R"~(Определить, является подстрока Value элементом набора строк в ListValue, разделенных одним из перечисленных в Separators разделителем)~"},
    {Entry::Function, R"~(procedure EncodeStream(Input, Output: TStream))~", "Strings(Drontex)", R"~(Закодировать стрим в Base64)~"},
    {Entry::Function, R"~(procedure DecodeStream(Input, Output: TStream))~", "Strings(Drontex)", R"~(Раскодировать стрим из Base64)~"},
    {Entry::Function, R"~(function  EncodeString(const Value: string; DeleteEOL :boolean = true): string)~", "Strings(Drontex)", R"~(Закодировать строку в Base64)~"},
    {Entry::Function, R"~(function  DecodeString(const Input: string): string)~", "Strings(Drontex)", R"~(Раскодировать строку из Base64)~"},
    {Entry::Function, R"~(function StringToHex(const Value :string; const InsertDelimiter :boolean = false) :string)~", "Strings(Drontex)", R"~(Закодировать строку в HEX-формате)~"},
    {Entry::Function, R"~(function HexToString(const Value :string) :string)~", "Strings(Drontex)", R"~(Раскодировать строку из HEX-формата)~"},
    {Entry::Function, R"~(function ByteToHex(const Value :byte) :string)~", "Strings(Drontex)", R"~(Перевести байт в строку hex (2 символа))~"},
    {Entry::Function, R"~(function HexToByte(Value :string) :byte)~", "Strings(Drontex)", R"~(Перевести Hex-строку (только первый символ) в байт)~"},
    {Entry::Function, R"~(function IntToHex(Value: Int64; Digits: Integer): string)~", "Strings(Drontex)", R"~(Число в формат бинарный формат)~"},
    {Entry::Function, R"~(function GetHashSHA256(Stream :tStream; Size :int64 = 0) :string)~", "Strings(Drontex)", R"~(Получить хэш-сумму SHA256 для потока)~"},
    {Entry::Function, R"~(function GetHashZV(Value :string; SectionsCount :byte =3) :Int64)~", "Mathematical(Drontex)", R"~(Получить хэш-сумму строки по собственному алгоритму)~"},
    {Entry::Function, R"~(function MinMoreThan(ValArray :array of Double; MinVal: Double): Double)~", "Mathematical(Drontex)", R"~(Получить минимальное из чисел в массиве ValArray, которые больше MinVal)~"},
    {Entry::Function, R"~(function FirstMoreThan(ValArray :array of Double; MinVal: Double): Double)~", "Mathematical(Drontex)", R"~(Получить первое из чисел в массиве ValArray, которые больше MinVal)~"},
};

// Delimiter for the handlers whose names contain CR. It is the same pair of characters as the
// #13#10 default in the GetSubstring and SetSubstring declarations, so text built with AddStringCR
// can be taken apart by GetSubstring without naming a delimiter.
const QString CRLF = QStringLiteral("\r\n");

// A list argument: nil gives nullptr.
StringList *listArg(CallContext &c, int i)
{
    // The script holds a wrapper object, while the library routines work on the StringList inside
    // it. The result points into that wrapper, so it is borrowed: the caller must not delete it or
    // keep it after the call.
    ScriptStrings *s = ScriptStringsOf(c.Arg(i));
    // Each caller has to decide what a null list means. ListToString and EMailAddressesMerge then
    // return an empty string, StrInTemplateList returns false, StringToList and
    // EMailAddressesSplit do nothing, and emailsDecode passes the null on to the library.
    return s ? &s->List() : nullptr;
}

// Companion to listArg. Routines that fill a list through the raw pointer bypass the script
// wrapper, so the wrapper has to be told afterwards that its content is different. Call it after
// the list is filled, not before, or the notification would go out while the old content is still
// there.
void listChanged(CallContext &c, int i)
{
    // The argument is looked up again and a null is skipped quietly, which lets emailsDecode call
    // this for optional lists without testing them first.
    if (ScriptStrings *s = ScriptStringsOf(c.Arg(i)))
        s->Changed();
}

// Stricter than listArg: a stream is required, so a null result from ArgObjectAs becomes an
// exception that reaches the script. Callers may use the returned pointer without a test of their
// own.
ScriptStream *streamArg(CallContext &c, int i)
{
    // The pointer still belongs to the script side; the functions here only borrow it for the
    // length of the call.
    ScriptStream *s = c.ArgObjectAs<ScriptStream>(i);
    if (!s)
        throw Exception(QStringLiteral("Не указан поток (TStream)"));
    // Non-null from here on, which byteStreamCoder and getHashSHA256 depend on when they
    // dereference the result at once.
    return s;
}

// The joining family: the procedure forms write Value back, the function forms return the text.
Variant joinProc(CallContext &c, const QString &delimiter)
{
    // IncStr changes its first argument in place, so it works on a local copy of the script's
    // value. If it throws, the script's variable keeps its old text, because SetArg has not run
    // yet.
    QString v = c.ArgString(0);
    // The delimiter comes from the handler and not from the arguments. Only AddString and IncStr
    // pass a script argument, number 2; the CR, COMMA and SEMICOLON forms are declared with two
    // parameters and supply a fixed one.
    IncStr(v, c.ArgString(1), delimiter);
    // This is the step that makes the var parameter work. Without it the joined text would be lost
    // with the local variable and the procedure would appear to do nothing.
    c.SetArg(0, Variant(v));
    // An empty Variant is what the procedure handlers return, since the script expects no value
    // from them.
    return Variant();
}

// Takes the same arguments in the same order as joinProc, but leaves the caller's variable alone
// because there is no SetArg. The Add and Inc names lead to the same code, so a change here
// affects both families, and joinProc should be changed along with it to keep the two forms in
// agreement.
Variant joinFunc(CallContext &c, const QString &delimiter) { return Variant(IncStrF(c.ArgString(0), c.ArgString(1), delimiter)); }

// Converts a script array of variants into the numeric form used by MinMoreThan and FirstMoreThan.
// Both handlers keep the returned vector in a named local, because the std::span they pass on only
// views the elements and does not own them.
std::vector<long double> numbers(CallContext &c, int i)
{
    // An empty script array gives an empty vector, so the routine behind the handler receives an
    // empty span and decides the result itself.
    std::vector<long double> r;
    // Elements are appended in script order, none dropped or sorted. FirstMoreThan needs this, as
    // its answer depends on position: for the array 5, 9, 7 and a limit of 6, the first larger
    // number is 9 while the smallest larger one is 7.
    for (const Variant &v : c.ArgList(i))
        r.push_back(AsFloat(v, 0));
    // The values stay long double up to the library call; the two handlers narrow the answer to
    // double only when they build the Variant.
    return r;
}

// Common body of EncodeStream and DecodeStream, which differ only in the coder passed in. The
// coders work on QIODevice while scripts hold ScriptStream objects, so the data goes through two
// memory buffers: script stream to source, coder from source to coded, coded to the output stream.
// Input and result are both held in memory in full, which matters for large streams.
Variant byteStreamCoder(CallContext &c, void (*coder)(QIODevice &, QIODevice &))
{
    // Both streams are resolved before anything is read. A missing output therefore throws while
    // the input position is still where the script left it.
    ScriptStream *in = streamArg(c, 0);
    ScriptStream *out = streamArg(c, 1);
    // Reads from the current position to the end, not from the start, so a script that has just
    // filled the stream must rewind it first. With size 10 and position 4 it asks for 6 bytes;
    // with position 12 the difference is -2 and the clamp turns it into 0, so no negative count is
    // requested.
    QByteArray source = in->ReadBytes(std::max<qint64>(0, in->Size() - in->Position()));
    // QBuffer works directly on the byte array it is given and does not own it. The array must
    // outlive the buffer, which the order of declaration ensures, since locals are destroyed in
    // reverse order. The same holds for coded and output below.
    QBuffer input(&source);
    input.open(QIODevice::ReadOnly);
    QByteArray coded;
    QBuffer output(&coded);
    // A QBuffer has to be opened in a matching mode before use; writes to a closed device fail and
    // coded would stay empty.
    output.open(QIODevice::WriteOnly);
    // The coder sees only the memory buffers, so its reads and seeks do not move the script's
    // streams.
    coder(input, output);
    // The output stream is touched only after the coder has finished. An exception from the coder
    // leaves it unwritten, and the input has by then been read completely, so passing one stream
    // in both roles does not mix reading with writing.
    out->WriteBytes(coded);
    return Variant();
}

// Decodes one address into two var parameters. The outputs sit between the inputs in the
// declaration (Text, Name, Address, RecNumber), which is why the record number is argument 3 and
// not 1.
Variant emailDecode(CallContext &c)
{
    // The results are collected in locals first, so an exception during decoding leaves both
    // script variables as they were.
    QString name, address;
    EMailAddressDecode(c.ArgString(0), name, address, c.ArgInteger(3));
    // Slots 1 and 2 are Name and Address in the declaration. Swapping the indexes would still
    // compile and run, and the script would simply get the two texts exchanged.
    c.SetArg(1, Variant(name));
    c.SetArg(2, Variant(address));
    return Variant();
}

// Wider form of emailDecode with the user and domain parts as additional outputs. Those two take
// slots 3 and 4, so RecNumber moves from argument 3 to argument 5; code copied between the two
// functions needs that index adjusted.
Variant emailDecode1(CallContext &c)
{
    QString name, address, user, domain;
    EMailAddressDecode1(c.ArgString(0), name, address, user, domain, c.ArgInteger(5));
    // The four write-backs follow the declared order Name, Address, User, Domain. The script's
    // incoming values in these slots are not read, so they serve purely as outputs.
    c.SetArg(1, Variant(name));
    c.SetArg(2, Variant(address));
    c.SetArg(3, Variant(user));
    c.SetArg(4, Variant(domain));
    return Variant();
}

// Decodes a whole set of addresses into up to four lists. Names, Users and Domains default to nil
// in the declaration, and a nil one reaches the library as a null pointer.
Variant emailsDecode(CallContext &c)
{
    // The pointer order must match the declaration: Addresses, Names, Users, Domains in slots 1 to
    // 4. They are all StringList pointers, so the compiler would not notice a mix-up.
    EMailAddressesDecode(c.ArgString(0), listArg(c, 1), listArg(c, 2), listArg(c, 3), listArg(c, 4));
    // Notifications wait until the library has filled all the lists, so code reacting to the first
    // one already finds the others complete. The bounds 1 and 4 are the list slots; slot 0 is the
    // text. Lists that were not given are skipped inside listChanged.
    for (int i = 1; i <= 4; ++i)
        listChanged(c, i);
    return Variant();
}

// Script-side wrapper that gathers the bytes and leaves the hashing to GetHashSHA256, whose name
// differs from this one only in the case of the first letter. The size argument selects the mode:
// zero, the declared default, or a negative number means the whole stream, a positive number means
// that many bytes from the current position.
Variant getHashSHA256(CallContext &c)
{
    ScriptStream *s = streamArg(c, 0);
    const qint64 size = c.ArgInt64(1);
    QByteArray bytes;
    if (size <= 0) {
        // Rewinding is needed because ReadBytes starts at the current position. Without it, a
        // stream that was just written would stand at its end and contribute no content to the
        // hash. The old position is not put back, so a script that goes on using the stream must
        // set it itself.
        s->SetPosition(0);
        bytes = s->ReadBytes(s->Size());
    } else {
        // There is no rewind here, so a script can hash a section by positioning first. For
        // example, position 10 and size 20 request the 20 bytes that start at offset 10.
        bytes = s->ReadBytes(size);
    }
    // The buffer only wraps bytes, which therefore must stay alive and unchanged until the hash
    // has been computed.
    QBuffer b(&bytes);
    b.open(QIODevice::ReadOnly);
    return Variant(GetHashSHA256(b));
}

// Range check in front of the library's GetHashZV. A section count outside 1 to 7, such as 0 or 8,
// stops the script call with an exception instead of producing a number.
Variant getHashZV(CallContext &c)
{
    // Read into a local once, so that the value tested is also the value passed on. The
    // declaration supplies 3 when the script leaves it out.
    const int sections = c.ArgInteger(1);
    if (sections < 1 || sections > 7)
        throw Exception(QStringLiteral("Параметр SectionsCount в функции GetHashZV должен быть из диапазона 1..7"));
    // The result goes back through ScriptResult::Int64, as StrToInt64Protected's does, because the
    // script function is declared to return Int64 and not a plain integer.
    return ScriptResult::Int64(GetHashZV(c.ArgString(0), sections));
}

// Formats a number as upper-case hexadecimal with at least the requested number of digits.
Variant intToHex(CallContext &c)
{
    // The cast to unsigned makes negative numbers come out as their 64-bit two's complement
    // pattern and not with a minus sign: -1 gives sixteen F characters. Only the digits a to f are
    // affected by toUpper.
    const QString hex = QString::number(quint64(c.ArgInt64(0)), 16).toUpper();
    // Digits is a minimum width. rightJustified pads on the left and by default does not cut
    // longer text, so 255 with 4 digits gives 00FF, while 4660 with 2 digits stays 1234. The clamp
    // turns a negative width into 0, meaning no padding, and limits large ones: 100 becomes 32.
    return Variant(hex.rightJustified(std::clamp(c.ArgInteger(1), 0, 32), QLatin1Char('0')));
}

// String counterpart of numbers, used for the Separators array of StringInList1. Each array
// element becomes one list entry, so a separator may be several characters long; StringInList
// instead passes its separators on as a single string.
QStringList textList(CallContext &c, int i)
{
    QStringList r;
    // Empty elements are kept as empty strings, so the list has as many entries as the script
    // array.
    for (const Variant &v : c.ArgList(i))
        r << v.toString();
    return r;
}

// These shorthands refer to a variable called c, so they work only where a CallContext of that
// name is in scope, as in the lambdas made by F. Optional parameters are read without checking how
// many were passed, so the handlers count on the declared defaults having been filled in.
#define S(i) c.ArgString(i)
// Also used for enum parameters: ConversionString and NextStr cast the integer to the C++ enum.
// The number behind each name in the script must therefore equal the one in C++, so reordering
// either side changes the meaning of existing scripts.
#define I(i) c.ArgInteger(i)
// StringReplace takes two of these and turns them into flag bits: argument 3 gives rfReplaceAll,
// argument 4 gives rfIgnoreCase, and both together are combined with a bitwise or. With both false
// the flags are 0.
#define B(i) c.ArgBoolean(i)
// For parameters declared as char, including those with a #0 default such as DateSep in
// zvFormatDateTime and Delimiter in StrInTemplate.
#define CH(i) c.ArgChar(i)
// Builds a table row from a name and a list of statements. The lambda captures nothing, so all its
// data must come from c. The statements form a single macro argument: a comma is allowed inside
// parentheses, but one outside them splits the argument, and braces do not protect it. A
// declaration like the one opening emailDecode would not fit for that reason. Every path through
// the body has to return a Variant.
#define F(name, body) {name, [](CallContext &c) -> Variant { body; }}

// Keys are the declared names in upper case, and a new function needs a row in both tables.
// Synonyms such as HintsCount and GetHintsCount have separate rows calling the same routine.
// AnsiPos converts a zero-based index to Pascal counting: "lo" in "hello" is found at 3 and gives
// 4, a miss gives -1 + 1 = 0, and an empty substring is answered with 0 before searching, since
// indexOf would report a match at the start. SetSubstring edits a local copy and writes it back
// through SetArg, as joinProc does.
const fsfunc::Named kStringUtilsHandlers[] = {
    F("MONEYTEXT", return Variant(MoneyText(c.ArgDouble(0), B(1), B(2), B(3), B(4), I(5), S(6)))),
    F("ZVFORMATDATETIME", return Variant(zvFormatDateTime(S(0), c.ArgDateTime(1), S(2), CH(3)))),
    F("ISDIGIT", return Variant(IsDigit(CH(0)))),
    F("ISALPHADIGIT", return Variant(IsAlphaDigit(CH(0), B(1), B(2)))),
    F("CONVERSIONSTRING", return Variant(ConversionString(S(0), ConversionTypes(I(1))))),
    F("ANSITOUTF8", return Variant(AnsiToUtf8(S(0)))),
    F("UTF8TOANSI", return Variant(Utf8ToAnsi(S(0)))),
    F("UTF8TOSTRING", return Variant(UTF8ToString(S(0)))),
    F("STRINGTOUTF8", return Variant(StringToUTF8(S(0)))),
    F("STRINGOFCHAR", return Variant(StringOfChar(CH(0), I(1)))),
    F("GETWORD", PositionRecord pr; GetWord(S(0), pr, S(2), B(3)); c.SetArg(1, Variant(pr.Position)); return Variant(pr.Text)),
    F("ANSIUPPERCASE", return Variant(S(0).toUpper())),
    F("ANSIPOS", const QString sub = S(0); return Variant(sub.isEmpty() ? 0 : int(S(1).indexOf(sub)) + 1)),
    F("ANSILOWERCASE", return Variant(S(0).toLower())),
    F("INCLUDETRAILINGPATHDELIMITER", return Variant(IncludeTrailingPathDelimiter(S(0)))),
    F("EXCLUDETRAILINGPATHDELIMITER", return Variant(ExcludeTrailingPathDelimiter(S(0)))),
    F("TRANSTORUSCHARS", return Variant(TransToRusChars(S(0), B(1)))),
    F("TRANSTOLATCHARS", return Variant(TransToLatChars(S(0), B(1)))),
    F("COALESCE_STRING", return Variant(Coalesce_String({S(0), S(1), S(2), S(3), S(4)}))),
    F("QUOTEDSTR", return Variant(QuotedStr(S(0)))),
    F("QUOTEDSTRING", return Variant(QuotedStr(S(0)))),
    F("STRTODATEPROTECTED", return ScriptResult::DateTime(StrToDateProtected(S(0)))),
    F("STRTODATETIMEPROTECTED", return ScriptResult::DateTime(StrToDateTimeProtected(S(0)))),
    F("STRTOTIMEPROTECTED", return ScriptResult::DateTime(StrToTimeProtected(S(0)))),
    F("STRTOFLOATPROTECTED", return Variant(StrToFloatProtected(S(0)))),
    F("STRTOINTPROTECTED", return Variant(StrToIntProtected(S(0)))),
    F("STRTOBOOLPROTECTED", return Variant(StrToBoolProtected(S(0)))),
    F("STRTOINT64PROTECTED", return ScriptResult::Int64(StrToInt64Protected(S(0)))),
    F("STRCENTER", return Variant(StrCenter(S(0), I(1), CH(2)))),
    F("STRINGTOLIST",
      if (StringList *l = listArg(c, 1)) {
          // Reached only when a list was given; with nil the text is ignored and the call ends
          // quietly. Slot 1 is the list itself, so the separators are argument 2, followed by the
          // AddValues and TrimStrings switches.
          StringToList(S(0), *l, S(2), B(3), B(4));
          // The list was filled behind the wrapper's back, so the wrapper is notified here, once
          // for the whole fill and not per item.
          listChanged(c, 1);
      } return Variant()),
    F("LISTTOSTRING", StringList *l = listArg(c, 0); return Variant(l ? ListToString(*l, S(1)) : QString())),
    F("ARRAYTOSTRING", return Variant(ArrayToString(c.ArgList(0), S(1), S(2)))),
    F("STRPADLEFT", return Variant(StrPadLeft(S(0), I(1), CH(2)))),
    F("STRPADRIGHT", return Variant(StrPadRight(S(0), I(1), CH(2)))),
    F("STRINGREPLACE",
      return Variant(StringReplace(S(0), S(1), S(2), (B(3) ? rfReplaceAll : 0) | (B(4) ? rfIgnoreCase : 0)))),
    F("GETORDASCII", return ScriptResult::Byte(GetOrdASCII(CH(0)))),
    F("GETORD866", return ScriptResult::Byte(GetOrd866(CH(0)))),
    F("GETORDKOI8", return ScriptResult::Byte(GetOrdKoi8(CH(0)))),
    F("ZVCURRTOSTRF", return Variant(zvCurrToStrF(c.ArgCurrency(0), S(1), S(2), S(3), I(4)))),
    F("ZVFLOATTOSTR", return Variant(zvFloatToStr(c.ArgDouble(0)))),
    F("ZVFORMATFLOAT", return Variant(zvFormatFloat(S(0), c.ArgDouble(1)))),
    F("DELETESPACES", return Variant(DeleteSpaces(S(0)))),
    F("STRPAD", return Variant(StrPad(S(0), I(1), S(2), B(3)))),
    F("STRLPAD", return Variant(StrPad(S(0), I(1), S(2), true))),
    F("STRRPAD", return Variant(StrPad(S(0), I(1), S(2), false))),
    F("STRINTEMPLATELIST", StringList *l = listArg(c, 0); return Variant(l && StrInTemplateList(*l, S(1), B(2), CH(3)))),
    F("STRINTEMPLATE", return Variant(StrInTemplate(S(0), S(1), B(2), CH(3), CH(4)))),
    F("ENCODEXHTML", return Variant(EncodeXHTML(S(0)))),
    F("DECODEXHTML", return Variant(DecodeXHtml(S(0)))),
    F("URLSTRING", return Variant(URLString(S(0)))),
    F("URLTOIDNA", return Variant(URLToIDNA(S(0)))),
    F("ENCRYPTSTRING", return Variant(EncryptString(S(0), S(1)))),
    F("DECRYPTSTRING", return Variant(DecryptString(S(0), S(1)))),
    F("NEXTSTR", return Variant(NextStr(S(0), I(1), I(2), I(3), LocalizeParams(I(4))))),
    F("BITESTOSTRGOST", return Variant(BitesToStrGOST(c.ArgInt64(0)))),
    F("LASTPOS", return Variant(LastPos(S(0), S(1)))),
    F("REVERSESTRING", return Variant(ReverseString(S(0)))),
    F("ADDSTRING", return joinProc(c, S(2))),
    F("ADDSTRINGF", return joinFunc(c, S(2))),
    F("INCSTR", return joinProc(c, S(2))),
    F("INCSTRF", return joinFunc(c, S(2))),
    F("ADDSTRINGCR", return joinProc(c, CRLF)),
    F("ADDSTRINGCRF", return joinFunc(c, CRLF)),
    F("INCSTRCR", return joinProc(c, CRLF)),
    F("INCSTRCRF", return joinFunc(c, CRLF)),
    F("ADDSTRINGCOMMA", return joinProc(c, QStringLiteral(","))),
    F("ADDSTRINGCOMMAF", return joinFunc(c, QStringLiteral(","))),
    F("INCSTRCOMMA", return joinProc(c, QStringLiteral(","))),
    F("INCSTRCOMMAF", return joinFunc(c, QStringLiteral(","))),
    F("ADDSTRINGSEMICOLON", return joinProc(c, QStringLiteral(";"))),
    F("ADDSTRINGSEMICOLONF", return joinFunc(c, QStringLiteral(";"))),
    F("INCSTRSEMICOLON", return joinProc(c, QStringLiteral(";"))),
    F("INCSTRSEMICOLONF", return joinFunc(c, QStringLiteral(";"))),
    F("GETSUBSTRING", return Variant(GetDelimitedItem(S(0), I(1), S(2)))),
    F("SETSUBSTRING", QString v = S(0); SetSubstring(v, I(1), S(2), S(3)); c.SetArg(0, Variant(v)); return Variant()),
    F("SETSUBSTRING1", return Variant(SetSubstring1(S(0), I(1), S(2), S(3)))),
    F("PROCESSSTACKCOUNT", return Variant(ProcessStackCount())),
    F("CLOSEHINTS", CloseHints(); return Variant()),
    F("GETHINTSCOUNT", return Variant(GetHintsCount())),
    F("HINTSCOUNT", return Variant(GetHintsCount())),
    F("GETWAITFORMCOUNT", return Variant(GetWaitFormCount())),
    F("WAITFORMCOUNT", return Variant(GetWaitFormCount())),
    F("CREATEGUIDSTRING", return Variant(CreateGUIDString(B(0)))),
    F("EMAILADDRESSDECODE", return emailDecode(c)),
    F("EMAILADDRESSDECODE1", return emailDecode1(c)),
    F("EMAILADDRESSESDECODE", return emailsDecode(c)),
    F("EMAILADDRESSGETNAME", return Variant(EMailAddressGetName(S(0), I(1)))),
    F("EMAILADDRESSGETADDRESS", return Variant(EMailAddressGetAddress(S(0), I(1)))),
    F("EMAILADDRESSGETDOMAIN", return Variant(EMailAddressGetDomain(S(0), I(1)))),
    F("EMAILADDRESSGETUSER", return Variant(EMailAddressGetUser(S(0), I(1)))),
    F("EMAILADDRESSENCODE", return Variant(EMailAddressEncode(S(0), S(1)))),
    F("EMAILADDRESSENCODE1", return Variant(EMailAddressEncode1(S(0), S(1), S(2)))),
    F("EMAILADDRESSESSPLIT",
      if (StringList *l = listArg(c, 1)) {
          // Same pattern as StringToList: a nil list makes the call do nothing, otherwise the
          // library writes directly into the StringList inside the script's object.
          EMailAddressesSplit(S(0), *l);
          // Has to stay after the split, so that whoever reacts to the change sees the new
          // entries.
          listChanged(c, 1);
      } return Variant()),
    F("EMAILADDRESSESMERGE", StringList *l = listArg(c, 0); return Variant(l ? EMailAddressesMerge(*l) : QString())),
    F("STRINGINLIST", return Variant(StringInList(S(0), S(1), S(2), B(3), B(4)))),
    F("STRINGINLIST1", return Variant(StringInList1(S(0), S(1), textList(c, 2), B(3), B(4)))),
    F("ENCODESTREAM", return byteStreamCoder(c, &EncodeStream)),
    F("DECODESTREAM", return byteStreamCoder(c, &DecodeStream)),
    F("ENCODESTRING", return Variant(EncodeString(S(0), B(1)))),
    F("DECODESTRING", return Variant(DecodeString(S(0)))),
    F("STRINGTOHEX", return Variant(StringToHex(S(0), B(1)))),
    F("HEXTOSTRING", return Variant(HexToString(S(0)))),
    F("BYTETOHEX", return Variant(ByteToHex(c.ArgByte(0)))),
    F("HEXTOBYTE", return ScriptResult::Byte(HexToByte(S(0)))),
    F("INTTOHEX", return intToHex(c)),
    F("GETHASHSHA256", return getHashSHA256(c)),
    F("GETHASHZV", return getHashZV(c)),
    F("MINMORETHAN", const auto v = numbers(c, 0); return Variant(double(MinMoreThan(std::span(v), c.ArgDouble(1))))),
    F("FIRSTMORETHAN", const auto v = numbers(c, 0); return Variant(double(FirstMoreThan(std::span(v), c.ArgDouble(1))))),
};

#undef S
#undef I
#undef B
#undef CH
#undef F

} // namespace

// Entry point for the host: the functions become known to a scope once this has been called for
// it. The tables and helpers sit in an unnamed namespace, so this is the only name other source
// files can link to.
void RegisterTcallmethodclassStringUtils(ScriptScope &scope)
{
    // The tables are passed with explicit lengths taken by std::size, so added rows are counted
    // without further edits. The two lengths differ, because the LocalizeParams row declares an
    // enum type and has no handler. Both arrays have static storage and stay valid after this call
    // returns.
    fsfunc::RegisterTable(scope, kStringUtilsEntries, std::size(kStringUtilsEntries), kStringUtilsHandlers, std::size(kStringUtilsHandlers));
}
