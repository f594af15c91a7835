// The string, variant and mathematical modules through the program's script host: each entry
// gives the script what the library routine gives in C++, var parameters come back, failures
// keep their classes and texts, and the registered names match their fixtures.
#include "Codepage.h"
#include "DateTime.h"
#include "EMailAddresses.h"
#include "Encodings.h"
#include "FsFuncUnit.h"
#include "Identifiers.h"
#include "MoneyText.h"
#include "MyFastScript.h"
#include "Rational.h"
#include "Rounding.h"
#include "ScriptModules.h"
#include "ScriptNames.h"
#include "ScriptRegistry.h"
#include "ScriptRun.h"
#include "StringCipher.h"
#include "zvStringUtils.h"
#include "zvVariants.h"

#include <QBuffer>
#include <QSet>
#include <gtest/gtest.h>

namespace {

using scripting_FsFunc = ScriptModulesFixture;

// Tables of script expressions are checked against values that are either computed by calling the
// same C++ routine or written out by hand. Each entry goes through checkWired, which evaluates the
// expression in a script host and then asks the script for the type of the result as well.
// Whatever a single expression can't show, such as var parameters, streams and arrays changed in
// place, is run as a whole script and read back from its variables. The last tests look at the
// registration itself: the lists of names, clashes with other modules and what happens when a name
// is already taken.
struct Wired
{
    const char *expr;
    Variant expected; // what the C++ routine gives on the same arguments
    int varType;      // the declared result type as VarType shows it
};

// Evaluates each expression in one host: the value and its VarType equal the case's.
void checkWired(const std::vector<Wired> &cases)
{
    TMyFastScript host;
    for (const Wired &c : cases) {
        SCOPED_TRACE(c.expr);
        const QString expr = QString::fromUtf8(c.expr);
        const Variant v = host.TfsScript::Evaluate(expr);
        // An assertion leaves just this function, so after a script error the remaining entries of
        // the table are skipped while the calling test goes on.
        ASSERT_EQ(host.ErrorMsg, QString());
        // Equal values may differ in type here: 5 and 5.0 count as the same. That is why the
        // declared type is checked separately below.
        EXPECT_TRUE(VarSameValue(v, c.expected)) << v.toString().toStdString() << " / " << c.expected.toString().toStdString();
        // Strings are compared once more as plain text, which requires an exact match and prints
        // both texts on a failure.
        if (c.expected.type() == Variant::String)
            EXPECT_EQ(v.toString(), c.expected.toString());
        // The expression is evaluated a second time inside VarType, so an entry must be
        // repeatable. For a result that changes from call to call, such as a new GUID, the table
        // tests its length instead.
        EXPECT_EQ(host.TfsScript::Evaluate(QStringLiteral("VarType(%1)").arg(expr)).toInt(), c.varType);
    }
}

// These are the type codes of Delphi variants as VarType returns them. Script strings are Unicode
// strings, hence 258 rather than 256.
constexpr int vtNull = 1, vtInteger = 3, vtDouble = 5, vtCurrency = 6, vtDate = 7, vtBoolean = 11, vtByte = 17,
              vtInt64 = 20, vtString = 258;

} // namespace

// Entries that leave out trailing arguments check the defaults declared for the script. Where the
// expected side calls the C++ routine with the same arguments left out, the two sets of defaults
// must agree; changing one alone breaks the test.
TEST_F(scripting_FsFunc, StringEntriesGiveTheRoutinesValuesWithTheirDefaults)
{
    // Some results are easy to misread. StringReplace changes just the first match and minds the
    // case unless both flags are True, so 'aAa' becomes 'bAa' or 'bbb'. StrCenter puts the odd
    // filler on the right: three stars around 'ab' split into one and two. SetSubstring1 adds
    // empty parts up to the requested one, which turns 'a' into 'a;;c'. The width of IntToHex is a
    // minimum, so -1 still shows 16 digits. The index of EMailAddressGetDomain counts from 0, so 1
    // means the second address.
    std::vector<Wired> cases = {
        {"MoneyText(1234.5)", MoneyText(1234.5), vtString},
        {"MoneyText(21, False, False, True, False, 2, ' ')", MoneyText(21, false, false, true, false, 2, QStringLiteral(" ")), vtString},
        {"zvFormatDateTime('dd/mm/yyyy', EncodeDate(2024, 3, 1))", zvFormatDateTime(QStringLiteral("dd/mm/yyyy"), dt::EncodeDate(2024, 3, 1)), vtString},
        {"zvFormatDateTime('dd/mm/yyyy', 0, 'нет', '-')", QStringLiteral("нет"), vtString},
        {"zvFormatDateTime('dd/mm/yyyy', EncodeDate(2024, 3, 1), '', '-')", zvFormatDateTime(QStringLiteral("dd/mm/yyyy"), dt::EncodeDate(2024, 3, 1), QString(), QLatin1Char('-')), vtString},
        {"IsDigit('7x')", true, vtBoolean},
        {"IsDigit('')", false, vtBoolean},
        {"IsAlphaDigit('ф', False, True)", IsAlphaDigit(QChar(0x0444), false, true), vtBoolean},
        {"ConversionString('Привет', ctAnsi2OEM)", ConversionString(QStringLiteral("Привет"), ConversionTypes::ctAnsi2OEM), vtString},
        {"ConversionString('Привет', ctAnsi2Koi8)", ConversionString(QStringLiteral("Привет"), ConversionTypes::ctAnsi2Koi8), vtString},
        {"AnsiToUtf8('Ё1')", AnsiToUtf8(QStringLiteral("Ё1")), vtString},
        {"Utf8ToAnsi(AnsiToUtf8('Ёж'))", QStringLiteral("Ёж"), vtString},
        {"UTF8ToString(StringToUTF8('Ёж'))", QStringLiteral("Ёж"), vtString},
        {"StringOfChar('xy', 3)", QStringLiteral("xxx"), vtString},
        {"AnsiUpperCase('абв')", QStringLiteral("АБВ"), vtString},
        {"AnsiLowerCase('АБВ')", QStringLiteral("абв"), vtString},
        {"AnsiPos('в', 'абв')", 3, vtInteger},
        {"AnsiPos('', 'абв')", 0, vtInteger},
        {"IncludeTrailingPathDelimiter('/data/in')", QStringLiteral("/data/in/"), vtString},
        {"IncludeTrailingPathDelimiter('/data/in/')", QStringLiteral("/data/in/"), vtString},
        {"ExcludeTrailingPathDelimiter('/data/in/')", QStringLiteral("/data/in"), vtString},
        {"TransToLatChars('Щука', False)", TransToLatChars(QStringLiteral("Щука"), false), vtString},
        {"TransToRusChars('Shuka', True)", TransToRusChars(QStringLiteral("Shuka"), true), vtString},
        {"Coalesce_String('', '', 'c')", QStringLiteral("c"), vtString},
        {"QuotedStr('it''s')", QStringLiteral("'it''s'"), vtString},
        {"QuotedString('it''s')", QStringLiteral("'it''s'"), vtString},
        {"StrToDateProtected('1 марта 2024')", Variant::fromDateTime(StrToDateProtected(QStringLiteral("1 марта 2024"))), vtDate},
        {"StrToFloatProtected('1 234,5')", 1234.5, vtDouble},
        {"StrToIntProtected('x')", 0, vtInteger},
        {"StrToInt64Protected('5000000000')", qint64(5000000000), vtInt64},
        {"StrCenter('ab', 5, '*')", QStringLiteral("*ab**"), vtString},
        {"StrCenter('ab', 4)", QStringLiteral(" ab "), vtString},
        {"StrPadLeft('7', 3, '0')", QStringLiteral("007"), vtString},
        {"StrPadRight('7', 3)", QStringLiteral("7  "), vtString},
        {"StringReplace('aAa', 'a', 'b')", QStringLiteral("bAa"), vtString},
        {"StringReplace('aAa', 'a', 'b', True, True)", QStringLiteral("bbb"), vtString},
        {"GetOrdASCII('Ё')", Variant::unsignedOrdinal(0xA8, 17), vtByte},
        {"GetOrdKoi8('П')", Variant::unsignedOrdinal(GetOrdKoi8(QChar(0x041F)), 17), vtByte},
        {"zvCurrToStrF(1234.5)", zvCurrToStrF(Currency::fromDouble(1234.5)), vtString},
        {"zvCurrToStrF(1234.5, '.', '', '', 2)", zvCurrToStrF(Currency::fromDouble(1234.5), QStringLiteral("."), QString(), QString(), 2), vtString},
        {"zvFloatToStr(0.1 + 0.2)", zvFloatToStr(0.1 + 0.2), vtString},
        {"zvFormatFloat('0.00', 2.5)", QStringLiteral("2.50"), vtString},
        {"DeleteSpaces(' a '#9' b ')", QStringLiteral("a b"), vtString},
        {"StrLPad('ab', 4, '0')", QStringLiteral("00ab"), vtString},
        {"StrInTemplate('%ТАБ%', 'аспирин таб.')", true, vtBoolean},
        {"StrInTemplate('А%|Б%', 'бинт', False, '%', '|')", true, vtBoolean},
        {"EncodeXHTML('<a&b>')", QStringLiteral("&lt;a&amp;b&gt;"), vtString},
        {"URLString('a b/ж')", URLString(QStringLiteral("a b/ж")), vtString},
        {"NextStr('A9', 1, 2, 2)", NextStr(QStringLiteral("A9"), 1, 2, 2), vtString},
        {"NextStr('19', 1, 2, 2, lpONlyDigits)", NextStr(QStringLiteral("19"), 1, 2, 2, lpONlyDigits), vtString},
        {"BitesToStrGOST(1540)", BitesToStrGOST(1540), vtString},
        {"LastPos('a', 'abca')", 4, vtInteger},
        {"ReverseString('абв')", QStringLiteral("вба"), vtString},
        {"AddStringCRF('a', 'b')", QStringLiteral("a\r\nb"), vtString},
        {"IncStrCOMMAF('a', 'b')", QStringLiteral("a,b"), vtString},
        {"AddStringSEMICOLONF('', 'b')", QStringLiteral("b"), vtString},
        {"SetSubstring1('a', 3, 'c', ';')", QStringLiteral("a;;c"), vtString},
        {"GetSubstring('a;b', 2, ';')", QStringLiteral("b"), vtString},
        {"EMailAddressGetUser('Иван <i@x.ru>')", QStringLiteral("i"), vtString},
        {"EMailAddressGetDomain('a@b.ru, Иван <i@x.ru>', 1)", QStringLiteral("x.ru"), vtString},
        {"EMailAddressEncode('Иван', 'i@x.ru')", EMailAddressEncode(QStringLiteral("Иван"), QStringLiteral("i@x.ru")), vtString},
        {"EMailAddressEncode1('Иван', 'x.ru', 'i')", EMailAddressEncode1(QStringLiteral("Иван"), QStringLiteral("x.ru"), QStringLiteral("i")), vtString},
        {"StringInList('b', 'a; b,c', ';,')", true, vtBoolean},
        {"StringInList('B', 'a;b', ';', True, False)", false, vtBoolean},
        {"StringInList1('b', 'a<>b', ['<>'])", true, vtBoolean},
        {"EncodeString('Ёж')", EncodeString(QStringLiteral("Ёж")), vtString},
        {"DecodeString(EncodeString('Ёж'))", QStringLiteral("Ёж"), vtString},
        {"ByteToHex(171)", QStringLiteral("AB"), vtString},
        {"HexToByte('f')", Variant::unsignedOrdinal(15, 17), vtByte},
        {"IntToHex(255, 4)", QStringLiteral("00FF"), vtString},
        {"IntToHex(-1, 2)", QStringLiteral("FFFFFFFFFFFFFFFF"), vtString},
        {"GetHashZV('Аспирин')", qint64(GetHashZV(QStringLiteral("Аспирин"))), vtInt64},
        {"GetHashZV('Аспирин', 7)", qint64(GetHashZV(QStringLiteral("Аспирин"), 7)), vtInt64},
        {"Length(CreateGUIDString)", 38, vtInteger},
        {"Length(CreateGUIDString(False))", 36, vtInteger},
        {"GetHintsCount", 0, vtInteger},
        {"HintsCount + WaitFormCount + GetWaitFormCount + ProcessStackCount", 0, vtInteger},
        {"FirstMoreThan([5, 2, 9], 2)", 5.0, vtDouble},
    };
    // A GUID string has 36 characters and two more for its braces, which explains the lengths 38
    // and 36 in the table. The hint, wait form and process counters are expected to be 0, so they
    // need a process where nothing is being shown.
    checkWired(cases);
}

// These entries cover arguments at or beyond the limits: indexes out of range, widths shorter than
// the text, empty strings, and scalars where an array is expected. The routines answer with a
// defined value in these cases and raise nothing.
TEST_F(scripting_FsFunc, StringEdgeCases)
{
    // Parts are numbered from 1, so part 0 and a part past the end are both empty. StrPad cuts a
    // longer text to the width, and a filler of several characters is repeated and cut: three
    // places of 'xy' give 'xyx'. The '#' after StrRPad makes the trailing spaces visible.
    // MinMoreThan looks for the smallest element above the limit and FirstMoreThan for the first
    // one in array order; given a plain number instead of an array, MinMoreThan returns the limit
    // itself. D0 and F3 are the ANSI codes of Р and у.
    std::vector<Wired> cases = {
        {"GetSubstring('a'#13#10'b', 3)", QString(), vtString},
        {"GetSubstring('a', 0)", QString(), vtString},
        {"StrPad('abcdef', 3)", QStringLiteral("abc"), vtString},
        {"StrPad('ab', 5, 'xy', True)", QStringLiteral("xyxab"), vtString},
        {"StrRPad('ab', 4) + '#'", QStringLiteral("ab  #"), vtString},
        {"StrCenter('ab', 5, '*')", QStringLiteral("*ab**"), vtString},
        {"StrToBoolProtected(' нет ')", false, vtBoolean},
        {"StrToBoolProtected('NULL')", false, vtBoolean},
        {"StrToBoolProtected('')", false, vtBoolean},
        {"StrToBoolProtected('1')", true, vtBoolean},
        {"StringToHex('abc', True)", QStringLiteral("61 62 63"), vtString},
        {"StringToHex('a', True)", QStringLiteral("61"), vtString},
        {"HexToString('D0 F3')", QStringLiteral("Ру"), vtString},
        {"QuotedStr('it''s')", QStringLiteral("'it''s'"), vtString},
        {"AddStringF('', 'x', ',')", QStringLiteral("x"), vtString},
        {"ArrayToString(5)", QString(), vtString},
        {"ArrayToString([1, 'a'], ',', '\"')", QStringLiteral("\"1\",\"a\""), vtString},
        {"MinMoreThan([5, 2, 9], 3)", 5.0, vtDouble},
        {"FirstMoreThan([5, 2, 9], 6)", 9.0, vtDouble},
        {"MinMoreThan(7, 3)", 3.0, vtDouble},
        {"GetOrd866('П')", Variant::unsignedOrdinal(143, 17), vtByte},
        {"ConversionString(ConversionString('Привет', ctAnsi2Koi8), ctKoi82Ansi)", QStringLiteral("Привет"), vtString},
        {"DecodeXHtml('&#1055;&#x440;&amp;')", QStringLiteral("Пр&"), vtString},
        {"IncludeTrailingPathDelimiter('/data/in')", QStringLiteral("/data/in/"), vtString},
        {"DecryptString(EncryptString('Секрет', 'к1'), 'к1')", QStringLiteral("Секрет"), vtString},
        {"EncryptString('Привет, мир', 'ключ')", EncryptString(QStringLiteral("Привет, мир"), QStringLiteral("ключ")), vtString},
    };
    checkWired(cases);
}

TEST_F(scripting_FsFunc, VarParametersComeBackAfterTheCall)
{
    TMyFastScript host;
    // The script mixes procedures that change their first argument with functions that return a
    // new string: IncStr turns s into 'a;b', then IncStrF builds 'a;b;c' for t and leaves s as it
    // was. The second address call writes to nm and ad again, so the values checked below are
    // those of the address with index 1. The numerator 5000000000 doesn't fit in 32 bits, which
    // makes the conversion to text and back a test of the Int64 parameter.
    RunScriptText(host, QStringLiteral(
        "var s, t, u, v, nm, ad, us, dm, w: string; n: Int64; d, p, q: Integer; sl: TStringList;\n"
        "begin\n"
        "  s := 'a'; IncStr(s, 'b', ';'); t := IncStrF(s, 'c', ';');\n"
        "  u := 'x'; AddString(u, ''); AddStringCR(u, 'y'); IncStrSEMICOLON(u, 'z');\n"
        "  v := 'a'#13#10'b'; SetSubstring(v, 3, 'z');\n"
        "  EMailAddressDecode('Иван <i@x.ru>', nm, ad);\n"
        "  EMailAddressDecode1('a@b.ru, Пётр <p@y.ru>', nm, ad, us, dm, 1);\n"
        "  ParseStringToRational(RationalToString(5000000000, 3, False), n, d);\n"
        "  p := 0; w := GetWord('  foo bar', p);\n"
        "  q := 5; GetWord('   ', q);\n"
        "  sl := TStringList.Create;\n"
        "  EMailAddressesDecode('a@b.ru, Иван <i@x.ru>', sl);\n"
        "  u := u + '|' + ListToString(sl, ',');\n"
        "  sl.Free;\n"
        "end."));
    EXPECT_EQ(host.GetVariable(QStringLiteral("s")).toString(), QStringLiteral("a;b"));
    EXPECT_EQ(host.GetVariable(QStringLiteral("t")).toString(), QStringLiteral("a;b;c"));
    // Adding an empty string to 'x' brings no separator; then 'y' follows after a line break and
    // 'z' after a semicolon. The part behind '|' holds the decoded addresses without the display
    // name.
    EXPECT_EQ(host.GetVariable(QStringLiteral("u")).toString(), QStringLiteral("x\r\ny;z|a@b.ru,i@x.ru"));
    // The default separator is a line break, so setting part 3 of a two-line text appends a third
    // line.
    EXPECT_EQ(host.GetVariable(QStringLiteral("v")).toString(), QStringLiteral("a\r\nb\r\nz"));
    EXPECT_EQ(host.GetVariable(QStringLiteral("nm")).toString(), QStringLiteral("Пётр"));
    EXPECT_EQ(host.GetVariable(QStringLiteral("ad")).toString(), QStringLiteral("p@y.ru"));
    EXPECT_EQ(host.GetVariable(QStringLiteral("us")).toString(), QStringLiteral("p"));
    EXPECT_EQ(host.GetVariable(QStringLiteral("dm")).toString(), QStringLiteral("y.ru"));
    EXPECT_EQ(host.GetVariable(QStringLiteral("n")).toInt64(), qint64(5000000000));
    // The type is checked as well as the value, since a var parameter must not change the type of
    // the script's variable on the way back.
    EXPECT_EQ(host.TfsScript::Evaluate(QStringLiteral("VarType(n)")).toInt(), vtInt64);
    EXPECT_EQ(host.GetVariable(QStringLiteral("d")).toInt(), 3);
    EXPECT_EQ(host.GetVariable(QStringLiteral("w")).toString(), QStringLiteral("foo"));
    // First is a by-value parameter: the script's variable keeps its value.
    EXPECT_EQ(host.GetVariable(QStringLiteral("p")).toInt(), 0);
    EXPECT_EQ(host.GetVariable(QStringLiteral("q")).toInt(), 5);

    // The first script overwrote the result of its plain EMailAddressDecode call, so that call is
    // checked here by itself.
    RunScriptText(host, QStringLiteral("var nm, ad: string; begin EMailAddressDecode('Иван <i@x.ru>', nm, ad); end."));
    EXPECT_EQ(host.GetVariable(QStringLiteral("nm")).toString(), QStringLiteral("Иван"));
    EXPECT_EQ(host.GetVariable(QStringLiteral("ad")).toString(), QStringLiteral("i@x.ru"));
}

TEST_F(scripting_FsFunc, StreamsEncodeDecodeAndHash)
{
    TMyFastScript host;
    // Writing the string stores one byte per character, including 0 and 255, so the stream holds 5
    // bytes. Positions are set back to 0 before a stream is read, because writing moves them to
    // the end. Without a count the hash must cover the whole decoded stream, though its position
    // is not reset first; with a count of 2 it starts at the current position, 1, and covers 'bc'.
    // The size 8 is what Base64 needs for 5 bytes.
    RunScriptText(host, QStringLiteral(
        "var a, b, c: TMemoryStream; s, h, h2: string;\n"
        "begin\n"
        "  a := TMemoryStream.Create; b := TMemoryStream.Create; c := TMemoryStream.Create;\n"
        "  s := 'abc'#0#255;\n"
        "  a.Write(s, Length(s)); a.Position := 0;\n"
        "  EncodeStream(a, b); b.Position := 0;\n"
        "  DecodeStream(b, c);\n"
        "  h := GetHashSHA256(c); c.Position := 1; h2 := GetHashSHA256(c, 2);\n"
        "  c.Position := 0; SetLength(s, c.Size); c.Read(s, c.Size);\n"
        "  s := s + '|' + IntToStr(b.Size);\n"
        "  a.Free; b.Free; c.Free;\n"
        "end."));
    // The length 7 is explicit because of the zero byte in the middle: five data characters, the
    // bar and the digit 8. A conversion that stopped at the zero would lose the rest.
    EXPECT_EQ(host.GetVariable(QStringLiteral("s")).toString(), QString::fromLatin1("abc\0\xFF|8", 7));
    // The expected hashes come from the C++ routine on the same bytes. The copy is needed because
    // QBuffer takes a pointer to a modifiable array.
    auto sha = [](const QByteArray &bytes) {
        QByteArray copy = bytes;
        QBuffer b(&copy);
        b.open(QIODevice::ReadOnly);
        return GetHashSHA256(b);
    };
    EXPECT_EQ(host.GetVariable(QStringLiteral("h")).toString(), sha(QByteArray("abc\0\xFF", 5)));
    EXPECT_EQ(host.GetVariable(QStringLiteral("h2")).toString(), sha(QByteArray("bc")));
}

// The table checks the type of each result closely, because these functions exist to turn a loose
// variant into a definite type or into Null.
TEST_F(scripting_FsFunc, VariantEntries)
{
    // A default replaces Null but not bad text: AsInt64('x', 5) gives 0, not 5. The AsVarNull
    // functions go the other way and turn 0, or the value named by the second argument, into Null.
    // With True the string version ignores blanks in deciding, yet returns ' a ' with its spaces.
    // Type tests follow the stored type, so '1' is not numeric and a date is not a float. In $200C
    // the array flag $2000 is added to type 12, Variant. VarArrayCreate takes pairs of bounds, so
    // [0, 2, 0, 3] makes two dimensions with 3 as the upper bound of the second.
    std::vector<Wired> cases = {
        {"AsInteger(Null, -1)", -1, vtInteger},
        {"AsInteger('12')", 12, vtInteger},
        {"AsInt64('x', 5)", qint64(0), vtInt64},
        {"AsInt64(Null, 5)", qint64(5), vtInt64},
        {"AsFloat('2,5')", 2.5, vtDouble},
        {"AsCurrency(Null, 1.5)", Currency::fromDouble(1.5), vtCurrency},
        {"AsDateTime(Null, 2)", Variant::fromDateTime(2), vtDate},
        {"AsBoolean(Null, True)", true, vtBoolean},
        {"AsString(Null, 'n')", QStringLiteral("n"), vtString},
        {"AsVarNull_Integer(0)", Variant::null(), vtNull},
        {"AsVarNull_Integer(5)", 5, vtInteger},
        {"AsVarNull_Integer(5, 5)", Variant::null(), vtNull},
        {"AsVarNull_Int64(7)", qint64(7), vtInt64},
        {"AsVarNull_Double(0)", Variant::null(), vtNull},
        {"AsVarNull_DT(0)", Variant::null(), vtNull},
        {"AsVarNull_String('   ', True)", Variant::null(), vtNull},
        {"AsVarNull_String(' a ', True)", QStringLiteral(" a "), vtString},
        {"AsVarNull_Bool(True)", 1, vtInteger},
        {"AsVarNull_Bool(False)", Variant::null(), vtNull},
        {"VarEnsureRange(15, 1, 10)", 10, vtInteger},
        {"VarEnsureRange(-3, 1, 10)", 1, vtInteger},
        {"VarInRange(5, 1, 10)", true, vtBoolean},
        {"VarInRange(11, 1, 10)", false, vtBoolean},
        {"VarSameValue(5, 5.0)", true, vtBoolean},
        {"VarSameValue(Null, Unassigned)", false, vtBoolean},
        {"VarToStrDef(Null, 'x')", QStringLiteral("x"), vtString},
        {"VarToWideStr(Null)", QString(), vtString},
        {"VarToWideStrDef(Unassigned, 'd')", QStringLiteral("d"), vtString},
        {"VarTypeAsText(3)", QStringLiteral("Integer"), vtString},
        {"VarTypeAsText(256)", QStringLiteral("String"), vtString},
        {"VarTypeAsText($200C)", QStringLiteral("Array Variant"), vtString},
        {"VarArrayDimCount(VarArrayCreate([0, 2, 0, 3], 12))", 2, vtInteger},
        {"VarArrayHighBound(VarArrayCreate([0, 2, 0, 3], 12), 2)", 3, vtInteger},
        {"VarArrayLowBound(VarArrayCreate([0, 2], 12), 1)", 0, vtInteger},
        {"VarArrayDimCount(5)", 0, vtInteger},
        {"VarIsEmptyParam(Unassigned)", false, vtBoolean},
        {"VarIsError(1)", false, vtBoolean},
        {"VarIsCustom(1)", false, vtBoolean},
        {"VarIsEmpty(Unassigned)", true, vtBoolean},
        {"VarIsClear(Null)", false, vtBoolean},
        {"VarIsNull(Null)", true, vtBoolean},
        {"VarIsOrdinal(True)", true, vtBoolean},
        {"VarIsFloat(1.5)", true, vtBoolean},
        {"VarIsFloat(Now)", false, vtBoolean},
        {"VarIsNumeric('1')", false, vtBoolean},
        {"VarIsStr('1')", true, vtBoolean},
        {"VarIsArray([1])", true, vtBoolean},
        {"VarFromDateTime(2.5)", Variant::fromDateTime(2.5), vtDate},
        {"VarToDateTime('01.03.2024')", Variant::fromDateTime(dt::EncodeDate(2024, 3, 1)), vtDate},
        {"VarArrayLock(VarArrayCreate([0, 1], 12)) > 0", true, vtBoolean},
    };
    checkWired(cases);

    TMyFastScript host;
    // The element [1, 2] is changed after r has been taken from a. The later 'z' must not show up
    // in r, so a script can't use VarArrayRef to share an array. The lock is released before the
    // script ends.
    RunScriptText(host, QStringLiteral(
        "var a, r: Variant; x, y: string; n: Integer;\n"
        "begin\n"
        "  a := VarArrayCreate([0, 2, 0, 3], 12);\n"
        "  VarArrayPut(a, 'x', [1, 2]); x := VarArrayGet(a, [1, 2]);\n"
        "  r := VarArrayRef(a); VarArrayPut(a, 'z', [1, 2]); y := VarArrayGet(r, [1, 2]);\n"
        "  n := VarArrayLock(a); VarArrayUnlock(a);\n"
        "end."));
    EXPECT_EQ(host.GetVariable(QStringLiteral("x")).toString(), QStringLiteral("x"));
    EXPECT_EQ(host.GetVariable(QStringLiteral("y")).toString(), QStringLiteral("x")); // the copy keeps its element
    EXPECT_GT(host.GetVariable(QStringLiteral("n")).toInt(), 0);
}

TEST_F(scripting_FsFunc, MathEntries)
{
    // The C++ routine takes numerator and denominator as one value, while the script passes them
    // as two arguments, here 1 and 3.
    TRational third{1, 3};
    // The typed Coalesce functions skip zeros as well as Null, but Coalesce_Var skips just Null
    // and Unassigned and so returns 0. NullIf without a third argument gives 0 on equal values.
    // RoundTo sends exact halves to the even digit: 1.125 becomes 1.12, 1.375 becomes 1.38, and
    // 2500 to thousands becomes 2000. These inputs are exact in binary, so they are real halves. A
    // denominator of 0 doesn't divide: RationalToFloat(1, 0) returns the numerator 1. Among the
    // texts, 7/2 is written as a whole part and a fraction, 3 (1/2).
    std::vector<Wired> cases = {
        {"Coalesce_Integer(0, Null, 7)", 7, vtInteger},
        {"Coalesce_Integer(0, 0, 0, 0, 0)", 0, vtInteger},
        {"Coalesce_Int64(0, '5000000000')", qint64(5000000000), vtInt64},
        {"Coalesce_Float(0, 0, 2.5)", 2.5, vtDouble},
        {"Coalesce_Var(Null, Unassigned, 0)", 0, vtInteger},
        {"VarIsEmpty(Coalesce_Var(Null, Unassigned))", true, vtBoolean},
        {"VarIsNull(NullIf(5, 5, Null))", true, vtBoolean},
        {"NullIf(5, 6)", 5, vtInteger},
        {"NullIf(5, 5)", 0, vtInteger},
        {"NullIf_Float(2.5, 2.5, 1)", 1.0, vtDouble},
        {"zvFloatToStr(RationalToFloat(1, 3, -2, rpDown))", QStringLiteral("0.33"), vtString},
        {"RationalToFloat(1, 3, 2, rpDown)", RationalToFloat(third, 2, rpDown), vtDouble},
        {"ParseRationalToFloat(1, 4)", 0.25, vtDouble},
        {"RationalToFloat(1, 0)", 1.0, vtDouble},
        {"RationalToString(0, 1, True, True)", QString(), vtString},
        {"RationalToString(0, 1)", QStringLiteral("0"), vtString},
        {"AsNormString(120, 100)", QStringLiteral("1.20"), vtString},
        {"ParseRationalToString(7, 2, False)", QStringLiteral("3 (1/2)"), vtString},
        {"RoundTo(1.125, -2)", 1.12, vtDouble},
        {"RoundTo(1.375, -2)", 1.38, vtDouble},
        {"RoundTo(2500, 3)", 2000.0, vtDouble},
        {"zvRoundTo(1.125, -2, rpUp)", zvRoundTo(1.125, -2, rpUp), vtDouble},
        {"zvRoundTo(2.5)", zvRoundTo(2.5), vtDouble},
        {"GetRoundingMoney(12.34, 4)", GetRoundingMoney(Currency::fromDouble(12.34), 4), vtCurrency},
        {"GetRoundingMoney(12.34, 4, True)", GetRoundingMoney(Currency::fromDouble(12.34), 4, true), vtCurrency},
        {"ifthen_integer(False, 5)", 0, vtInteger},
        {"ifthen_integer(True, '5')", 5, vtInteger},
        {"ifthen_string(False, 'a')", QString(), vtString},
        {"ifthen_currency(True, 1.5)", Currency::fromDouble(1.5), vtCurrency},
        {"ifthen_double(False, 1, Null)", 0.0, vtDouble},
        {"ifthen_int64(True, 5000000000)", qint64(5000000000), vtInt64},
        {"rpDefault + rpTruncate", 102, vtInteger},
    };
    checkWired(cases);

    TMyFastScript host;
    // RandomRange is called with its bounds reversed and must still give 1 to 4, the larger bound
    // excluded. Each result r sets bit r - 1 in seen, so four different values make 1 + 2 + 4 + 8
    // = 15, and a result outside the range would add 64. In 300 draws the chance of missing one of
    // the four values is negligible.
    RunScriptText(host, QStringLiteral(
        "var sl: TStringList; n: Integer; s: string; i, r, seen: Integer; num: Int64; dn: Integer;\n"
        "begin\n"
        "  sl := TStringList.Create; GetRoundingMoneyVariants(sl); n := sl.Count; s := sl[13]; sl.Free;\n"
        "  Randomize; seen := 0;\n"
        "  for i := 1 to 300 do begin r := RandomRange(5, 1);\n"
        "    if (r < 1) or (r > 4) then seen := seen or 64 else seen := seen or (1 shl (r - 1)); end;\n"
        "  FloatToRational(-2.25, -10, rpDefault, num, dn);\n"
        "end."));
    EXPECT_EQ(host.GetVariable(QStringLiteral("n")).toInt(), 14);
    // The index 13 counts from 0, so this is the last of the 14 variants. Adding or reordering
    // variants changes this check.
    EXPECT_EQ(host.GetVariable(QStringLiteral("s")).toString(), QStringLiteral("<50р-10к, <500р-50к, иначе-1р"));
    EXPECT_EQ(host.GetVariable(QStringLiteral("seen")).toInt(), 15);
    // The script gives the precision and the rounding mode explicitly, while this call relies on
    // the C++ defaults. The two must lead to the same fraction, so a changed default can show up
    // here.
    const TRational f = ParseFloatToRational(-2.25);
    EXPECT_EQ(host.GetVariable(QStringLiteral("num")).toInt64(), f.Numerator);
    EXPECT_EQ(host.GetVariable(QStringLiteral("dn")).toInt(), f.Denominator);
}

TEST_F(scripting_FsFunc, FailuresKeepTheirClassesAndTexts)
{
    struct Case
    {
        const char *statement;
        // A null pointer means that just the exception class is compared, for a failure whose text
        // is not fixed by the test.
        const char *failure;
    };
    // The numeric cases sit right outside the permitted ranges: 0 and 8 for 1..7, and 21 for
    // -20..20. The class before the colon matters as much as the text, because scripts can select
    // their handlers by it.
    const Case cases[] = {
        {"v := GetHashZV('x', 0)", "Exception: Параметр SectionsCount в функции GetHashZV должен быть из диапазона 1..7"},
        {"v := GetHashZV('x', 8)", "Exception: Параметр SectionsCount в функции GetHashZV должен быть из диапазона 1..7"},
        {"EMailAddressesDecode('a@b.ru', nil)", "Exception: Не указан параметр Addresses в функции DecodeEMailAddresses"},
        {"v := RoundTo(1.5, 21)", "ERangeError: Число знаков в RoundTo должно быть от -20 до 20"},
        {"v := VarToDateTime('x')", nullptr},
        {"VarCheckEmpty(Unassigned)", "EVariantTypeCast: Значение варианта не задано (Unassigned)"},
        {"v := VarArrayGet(5, [0])", "EVariantTypeCast: Значение типа Integer не является вариантным массивом"},
        {"CopyOleStreamToStream(1, nil)", "EOleError: OLE-автоматизация недоступна в этой системе: CopyOleStreamToStream"},
    };
    // One host serves the whole table, so each script after the first also shows that the host
    // still works after a failed run.
    TMyFastScript host;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.statement);
        // The wrapper declares v for every statement, whether it is used or not, so one pattern
        // fits assignments and plain calls.
        const QString got = ScriptFailure(host, QStringLiteral("var v: Variant; begin %1; end.").arg(QString::fromUtf8(c.statement)));
        if (c.failure)
            EXPECT_EQ(got, QString::fromUtf8(c.failure));
        else
            EXPECT_TRUE(got.startsWith(QStringLiteral("EVariantTypeCast: "))) << got.toStdString();
    }
    // The handler copies the array element into s and raises the exception again. The failure text
    // therefore still reaches the test, and s shows that the refused call left the parameter array
    // as it was.
    EXPECT_EQ(ScriptFailure(host, QStringLiteral("var p: array of Variant; s: string;\n"
                                           "begin SetLength(p, 1); p[0] := 'keep'; s := 'x';\n"
                                           "  try InvokeOLEMethod(1, 'Open', p, [False]); except s := p[0]; raise; end; end.")),
              QStringLiteral("EOleError: OLE-автоматизация недоступна в этой системе: метод Open не вызван"));
    // Values assigned before a script fails can still be read from the host afterwards; this check
    // depends on that.
    EXPECT_EQ(host.GetVariable(QStringLiteral("s")).toString(), QStringLiteral("keep"));
}

TEST_F(scripting_FsFunc, RegisteredNamesMatchTheirFixtures)
{
    for (const char *module : {"TcallmethodclassStringUtils", "TcallmethodclassVariants", "TcallmethodclassMath"}) {
        SCOPED_TRACE(module);
        const QStringList share = ScriptModuleShare(QString::fromLatin1(module));
        // An empty list ends the test at once, so the comparison with the fixture always has names
        // to work on.
        ASSERT_FALSE(share.isEmpty());
        // The comparison returns the differences as text, so an empty string means a match and
        // anything else is printed as the failure message.
        const QString diff = CompareWithNamesFixture(share, QString::fromLatin1(module));
        EXPECT_TRUE(diff.isEmpty()) << diff.toStdString();
    }
    // This counts the lines that contain a tab, which are the functions and procedures; types and
    // constants are left out. A newly registered function changes the totals below and needs its
    // fixture updated as well.
    auto functions = [](const char *module) {
        int n = 0;
        for (const QString &l : ScriptModuleShare(QString::fromLatin1(module)))
            n += l.contains(QLatin1Char('\t')) ? 1 : 0;
        return n;
    };
    EXPECT_EQ(functions("TcallmethodclassStringUtils"), 109);
    EXPECT_EQ(functions("TcallmethodclassVariants"), 45);
    EXPECT_EQ(functions("TcallmethodclassMath"), 26);
    // The general module's enumeration sits after its three barcode functions.
    const QStringList general = ScriptModuleShare(QString::fromLatin1(FsFuncUnitGeneralModuleName));
    // The size is asserted first because the checks below read the elements 3 and 12 directly.
    ASSERT_GT(general.size(), 12);
    EXPECT_EQ(general[3], QStringLiteral("type ConversionTypes = (ctAnsi2OEM, ctNone, ctOem2ANSI, ctAnsi2Koi8, ctKoi82Ansi, "
                                         "ctAnsi2UTF8, ctUTF82Ansi, ctUTF82String, ctString2UTF8)"));
    // The enumeration at index 3 is followed by its nine values as constants, in order, so they
    // take the places 4 to 12 and the last value is at 12.
    EXPECT_EQ(general[12], QStringLiteral("const ctString2UTF8: ConversionTypes"));

    // No module of the host registers one of these names before them.
    QSet<QString> ours;
    // Names are compared in upper case because Pascal ignores case. The part before the first tab
    // is the declaration, from which the bare name is taken.
    for (const char *module : {"TcallmethodclassStringUtils", "TcallmethodclassVariants", "TcallmethodclassMath"})
        for (const QString &l : ScriptModuleShare(QString::fromLatin1(module)))
            if (l.contains(QLatin1Char('\t')))
                ours.insert(ScriptDeclaredName(l.section(QLatin1Char('\t'), 0, 0)).toUpper());
    for (const ScriptModule &m : ScriptModuleList::instance().Modules()) {
        // The three modules under test are skipped, as they would otherwise clash with their own
        // names.
        if (m.name == QLatin1String("TcallmethodclassStringUtils") || m.name == QLatin1String("TcallmethodclassVariants")
            || m.name == QLatin1String("TcallmethodclassMath"))
            continue;
        // A line that begins with a tab has no declaration in front, so there is no name to
        // compare.
        for (const QString &l : ScriptModuleShare(m.name))
            if (l.contains(QLatin1Char('\t')) && !l.startsWith(QLatin1Char('\t')))
                EXPECT_FALSE(ours.contains(ScriptDeclaredName(l.section(QLatin1Char('\t'), 0, 0)).toUpper()))
                    << m.name.toStdString() << ": " << l.toStdString();
    }
}

TEST_F(scripting_FsFunc, AnEarlierRandomRangeKeepsItsOwnHandler)
{
    // The module list is shared by the whole process and is emptied here, so that the module added
    // next comes before the usual ones.
    ScriptModuleList::instance().ResetForTests();
    ScriptModuleList::instance().Add(ScriptModuleSlot::EngineLibrary, QStringLiteral("OwnRandom"), [](ScriptScope &s) {
        // The handler returns 42, which the usual function can't give for the bounds 1 and 3, so
        // the result tells which of the two was called.
        s.AddMethod(QStringLiteral("function RandomRange(const AFrom, ATo: Integer): Integer"),
                    [](QObject *, ClassEntry *, const QString &, CallContext &) { return Variant(42); });
    });
    // This must follow the Add above: the name is then already taken when the mathematical module
    // is registered, and the earlier handler has to stay in force.
    RegisterScriptModules();
    TMyFastScript host;
    EXPECT_EQ(host.TfsScript::Evaluate(QStringLiteral("RandomRange(1, 3)")).toInt(), 42);
    // Randomize, unknown before, comes from the mathematical module.
    const QStringList math = ScriptModuleShare(QStringLiteral("TcallmethodclassMath"));
    // Giving up one name must not cost the module its others, so Randomize is still listed with
    // its category and description.
    EXPECT_TRUE(math.contains(QStringLiteral("procedure Randomize\tMathematical(Drontex)\tИнициализировать Random")));
}
