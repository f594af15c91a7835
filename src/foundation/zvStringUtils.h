#pragma once
// Text helpers: splitting and joining delimited text, searching, the wildcard template match
// of colouring rules and filters, padding and quoting, the code counter NextStr and two edit
// distances. All work on QString (UTF-16); positions are 1-based like the rest of the program.
#include "Codepage.h"
#include "StringList.h"
#include "Variant.h"

#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringConverter>
#include <QStringList>
#include <vector>

// A cursor: the token or word found and its 1-based position (-1 when nothing was found).
struct PositionRecord
{
    QString Text;
    int Position = -1;
};

// The alphabet of NextStr.
enum LocalizeParams { lpALL = 0, lpOnlyOEM = 1, lpOnlyANSI = 2, lpONlyDigits = 3 };

// Flags of the standard replace.
enum ReplaceFlag { rfReplaceAll = 1, rfIgnoreCase = 2 };
using ReplaceFlags = int;

// ---- Splitting and joining ----

// Text cut at every separator character; two adjacent separators give an empty item, an empty
// text gives no items.
QStringList StringToArray(const QString &text, const QString &separators = QStringLiteral(";"),
                          bool trimItems = false);
// The same with whole strings as separators.
QStringList StringToArraySeps(const QString &text, const QStringList &separators, bool trimItems = false);
// StringToArray with every item read as a 64-bit integer (0 when it is not one).
QList<qint64> StringToInt64Array(const QString &text, const QString &separators = QStringLiteral(";"),
                                 bool trimItems = false);
// The items appended to list (emptied first unless addValues); empty separators mean ";".
void StringToList(const QString &str, StringList &list, const QString &separators = QStringLiteral(";"),
                  bool addValues = false, bool trimStrings = false);
void StringToListSeps(const QString &str, StringList &list, const QStringList &separators,
                      bool addValues = false, bool trimStrings = false);
QString ListToString(const StringList &list, const QString &separator = QStringLiteral(";"));
// Items converted to text (Null and Empty as ""), each wrapped in quoteWith, joined with delimiter.
QString ArrayToString(const std::vector<Variant> &arr, const QString &delimiter = QStringLiteral(";"),
                      const QString &quoteWith = QString());
QString ArrayToString(const QStringList &arr, const QString &delimiter = QStringLiteral(";"),
                      const QString &quoteWith = QString());
QString ArrayToString(const QList<int> &arr, const QString &delimiter = QStringLiteral(";"),
                      const QString &quoteWith = QString());
QString ArrayToString(const QList<qint64> &arr, const QString &delimiter = QStringLiteral(";"),
                      const QString &quoteWith = QString());
// Text as a name=value list split at the characters of delimiter; sets (an empty value removes)
// the entry of name and joins the list again with delimiter.
QString SetDelimitedValue(const QString &text, const QString &name, const QString &value,
                          const QString &delimiter);
// The index-th item (from 1) between occurrences of the whole delimiter; "" when absent.
QString GetDelimitedItem(const QString &text, int index, const QString &delimiter);
// Replaces item index (from 1) of strValue split at delimiter, padding with empty items.
void SetSubstring(QString &strValue, int index, const QString &substrValue,
                  const QString &delimiter = QStringLiteral("\r\n"));
QString SetSubstring1(const QString &strValue, int index, const QString &substrValue,
                      const QString &delimiter = QStringLiteral("\r\n"));
bool IsEmptyDelimitedString(const QString &text, const QString &delimiters = QStringLiteral(";"),
                            bool trimItems = false);
// Appends addValue to value, with delimiter between when value is not empty.
void IncStr(QString &value, const QString &addValue, const QString &delimiter = QString());
// The same as a function: value stays as it is, the joined text is returned.
QString IncStrF(const QString &value, const QString &addValue, const QString &delimiter = QString());

// ---- Searching and testing ----

// 1-based position of the last occurrence, 0 when none.
int LastPos(const QString &substr, const QString &sourceString);
int IndexOfString(const QString &text, const QStringList &items, bool ignoreCase = false);
// Index of the first item with which text, from the 1-based position from on, begins.
int IndexOfPrefix(const QString &text, const QStringList &items, bool ignoreCase = false, int from = 1);
bool StringInArray(const QString &value, const QStringList &items, bool trimItems = false,
                   bool ignoreCase = false);
bool StringInList(const QString &value, const QString &listValue, const QString &separators,
                  bool trimStrings = true, bool ignoreCase = false);
bool StringInList1(const QString &value, const QString &listValue, const QStringList &separators,
                   bool trimStrings = true, bool ignoreCase = false);
// The wildcard match: 'АСПИРИН%' = starts with, '%МГ' = ends with, '%ТАБ%' = contains.
bool StrInTemplate(const QString &tempStr, const QString &pStr, bool caseSensitive = false,
                   QChar symb = QLatin1Char('%'), QChar delimiter = QChar(0));
bool StrInTemplateList(const StringList &list, const QString &str, bool caseSensitive = false,
                       QChar symb = QLatin1Char('%'));
bool IsEnclosedText(const QString &text);
bool IsDigit(QChar c);
bool IsAlphaDigit(QChar c, bool onlyAlpha = false, bool onlyUpper = false);
// The keys that start typing in a grid (virtual-key codes).
bool IsTextChar(int key);

// ---- Changing text ----

// The standard replace: the first occurrence, or all with rfReplaceAll; rfIgnoreCase.
QString StringReplace(const QString &text, const QString &oldPattern, const QString &newPattern,
                      ReplaceFlags flags);
QString StringReplaceMulti(const QString &text, const QStringList &oldPatterns,
                           const QStringList &newPatterns, ReplaceFlags flags);
// Characters of chars become newChar; removed when newChar is #0.
QString ReplaceChars(const QString &text, const QString &chars, QChar newChar);
QString ReplaceWithCRLF(const QString &text, const QString &str);
QString ReplaceCRLF(const QString &text, const QString &str);
QString DeleteSpaces(const QString &value);
QString TrimChars(const QString &text, QChar ch, bool fromStart = true, bool fromEnd = true);
QString TrimEnclosingChars(const QString &text, QChar firstChar, QChar lastChar);
QString QuoteString(const QString &text);
QString UnquoteString(const QString &text);
QString UnquoteCSVField(const QString &text);
QString StrPad(const QString &sourceValue, int len, const QString &padValue = QString(), bool leftPad = true);
QString StrLPad(const QString &sourceValue, int len, const QString &padValue = QString());
QString StrRPad(const QString &sourceValue, int len, const QString &padValue = QString());
// s widened to len characters with c: centred ((len - length) div 2 before, the rest after),
// on the left or on the right; s unchanged when it is not shorter.
QString StrCenter(const QString &s, int len, QChar c = QLatin1Char(' '));
QString StrPadLeft(const QString &s, int len, QChar c = QLatin1Char(' '));
QString StrPadRight(const QString &s, int len, QChar c = QLatin1Char(' '));
// The characters in reverse order (a surrogate pair stays one character).
QString ReverseString(const QString &text);
// Between single quotes, each single quote inside doubled.
inline QString QuotedStr(const QString &text) { return QuoteString(text); }
// count copies of ch; none for count 0 or less.
QString StringOfChar(QChar ch, int count);
QString FirstUpperCase(const QString &text);
QString ReverseCase(const QString &text);
QChar StrFirstChar(const QString &text);
QString IfEmptyStr(const QString &text, const QString &def);
QString Coalesce_String(const QStringList &values);
// The whole stream from its start: by its byte-order mark (UTF-8, UTF-16), else as CP1251.
QString StreamToString(QIODevice &stream);
QString StreamToString(QIODevice &stream, QStringConverter::Encoding encoding);
QString StreamToString(QIODevice &stream, Codepage::Page page);
// The next code after value over a fixed alphabet.
QString NextStr(const QString &value, int firstSymbol, int maxLength, int defaultLength,
                LocalizeParams locParams = lpALL);

// ---- Cursors ----

// The token of text after leading blanks up to the next delimiter character; with noQuotes
// false a token opening with a double quotation mark runs over delimiters inside the quotes.
void GetNextToken(QStringView text, const QString &delimiters, bool noQuotes, PositionRecord &pr);
// The first word of str after the space characters, or a multi-character delimiter found there.
void GetWord(const QString &str, PositionRecord &pr, const QString &spaceChars = QStringLiteral(" \r\t"),
             bool leftTrim = true, const QStringList &multiCharDelimiters = {}, bool upperCase = false);
// The first run of letters and digits that starts with a letter.
void GetNextWord(const QString &text, PositionRecord &pr);
// Where to break text of at most count characters: one past the last break character, 0 when none.
int FindBreakPos(const QString &text, int count, const QString &breakChars);

// ---- Edit distance ----

int LeveDist(const QString &s, const QString &t);
// The same on the first 199 characters of each string.
int LeveDist1(const QString &s, const QString &t);
