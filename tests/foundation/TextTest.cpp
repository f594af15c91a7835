/*
 * Checks string helpers against literal results: counting up codes, wildcard matching, padding,
 * edit distance, splitting and joining, searching, replacing, decoding streams and scanning for
 * tokens. The tests share no state and can run in any order. Many literals are Russian, because
 * case folding, alphabets and code pages have to work for Cyrillic as well as Latin. The scanning
 * functions report through a PositionRecord that the caller passes in, with the text found and its
 * position counted from 1. One of the two edit distance functions serves as the reference for the
 * other when it runs in several threads.
 */
#include "zvStringUtils.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <thread>

TEST(foundation, NextStrCountsOverItsAlphabet)
{
    // The number first is the 1-based position where counting may begin, max the greatest length,
    // and def the length of the code made from an empty value.
    struct Case { const char *value; int first, max, def; LocalizeParams lp; const char *next; };
    // In lpALL digits come first, then Latin, then Cyrillic letters. The last symbol wraps to 0
    // and carries left: "A0Я" becomes "A10". When all places are used up the code grows while max
    // allows, "999" to "9990"; at full length it comes back unchanged. In "19" with first 2 the
    // carry may not touch the 1, so it stays as well.
    const Case cases[] = {
        {"A0Z", 1, 3, 3, lpALL, "A0А"},   // Cyrillic А after Latin Z
        {"A0Я", 1, 3, 3, lpALL, "A10"},
        {"A09", 1, 3, 3, lpALL, "A0A"},
        {"A0Y", 1, 3, 3, lpALL, "A0Z"},
        {"a0b", 1, 3, 3, lpALL, "A0C"},
        {"0099", 1, 4, 4, lpONlyDigits, "0100"},
        {"999", 1, 4, 3, lpONlyDigits, "9990"},
        {"999", 1, 3, 3, lpONlyDigits, "999"},
        {"A9", 1, 2, 2, lpOnlyANSI, "AA"},
        {"AZ", 1, 2, 2, lpOnlyANSI, "B0"},
        {"AЁ", 1, 2, 2, lpOnlyOEM, "AА"},  // Ё is not in the alphabet
        {"АЕ", 1, 2, 2, lpOnlyOEM, "АЖ"},
        {"", 1, 5, 3, lpALL, "000"},
        {"X", 3, 5, 1, lpALL, "X0"},
        {"19", 2, 2, 2, lpONlyDigits, "19"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(NextStr(QString::fromUtf8(c.value), c.first, c.max, c.def, c.lp), QString::fromUtf8(c.next))
            << c.value;
}

TEST(foundation, StrInTemplateMatchesWildcards)
{
    // The text comes second; with caseSensitive false "АБ%ВГ" accepts "абвг".
    struct Case { const char *tmpl, *text; bool caseSensitive; bool match; };
    // Pieces outside the wildcards are tied to the ends of the text: "%МГ" accepts "Аспирин 500
    // мг" but not the same with a full stop after it. Blanks around the text do not count.
    // Templates made of wildcards alone are expected to match nothing.
    const Case cases[] = {
        {"АБ%ВГ", "абвг", false, true},
        {"АБ%ВГ", "абвг", true, false},
        {"A%B", "A", false, false},
        {"%", "anything", false, false},
        {"%%", "anything", false, false},
        {"%ТАБ%", "Аспирин таб. 500 мг", false, true},
        {"%ТАБ%", "ТАБЛЕТКИ", false, true},
        {"%ТАБ%", "АСПИРИН", false, false},
        {"%Б%", "АБ", false, false},          // a middle piece may not begin at the last character
        {"АСПИРИН%", "  аспирин С  ", false, true},
        {"АСПИРИН%", "АНАЛЬГИН", false, false},
        {"%МГ", "Аспирин 500 мг", false, true},
        {"%МГ", "Аспирин 500 мг.", false, false},
        {"ЦИТРАМОН", "цитрамон", false, true},
        {"ЦИТРАМОН", "цитрамон п", false, false},
        {"%А%Б%", "ХАБ", false, false},        // Б must come after А and before the end
        {"%А%Б%", "ХАХБХ", false, true},
        {"%Б%А%", "ХАХБХ", false, false},
        {"X%", "", false, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(StrInTemplate(QString::fromUtf8(c.tmpl), QString::fromUtf8(c.text), c.caseSensitive), c.match)
            << c.tmpl << " / " << c.text;
    // Alternatives separated by a delimiter, tried in order.
    EXPECT_TRUE(StrInTemplate(QStringLiteral("НОШПА% ; %МГ"), QStringLiteral("Аспирин 5 мг"), false,
                              QLatin1Char('%'), QLatin1Char(';')));
    // Neither alternative fits: the text does not begin with НОШПА and does not end in МЛ.
    EXPECT_FALSE(StrInTemplate(QStringLiteral("НОШПА%;%МЛ"), QStringLiteral("Аспирин 5 мг"), false,
                               QLatin1Char('%'), QLatin1Char(';')));
    // Text after a seventh wildcard is ignored.
    EXPECT_TRUE(StrInTemplate(QStringLiteral("A*B*C*D*E*F*G*ZZZ"), QStringLiteral("AXBXCXDXEXFXG"), false,
                              QLatin1Char('*')));
    StringList rules(QStringList{QStringLiteral("НОШПА%"), QStringLiteral("%МГ")});
    // One matching rule is enough. The first fails and the second accepts the ending, ignoring
    // case.
    EXPECT_TRUE(StrInTemplateList(rules, QStringLiteral("Аспирин 5 мг")));
    EXPECT_FALSE(StrInTemplateList(rules, QStringLiteral("Аспирин")));
}

TEST(foundation, StrPadFillsAndCuts)
{
    // The fill text is repeated and cut to the missing length: three characters from "ab" give
    // "aba". False as the last argument fills on the right; by default the filling goes on the
    // left.
    EXPECT_EQ(StrPad(QStringLiteral("7"), 4, QStringLiteral("ab"), false), QStringLiteral("7aba"));
    EXPECT_EQ(StrPad(QStringLiteral("12"), 5, QStringLiteral("0")), QStringLiteral("00012"));
    // Text longer than the width loses its end.
    EXPECT_EQ(StrPad(QStringLiteral("123456"), 5), QStringLiteral("12345"));
    EXPECT_EQ(StrPad(QStringLiteral("12345"), 5, QStringLiteral("0")), QStringLiteral("12345"));
    EXPECT_EQ(StrLPad(QStringLiteral("1"), 3), QStringLiteral("  1"));
    EXPECT_EQ(StrRPad(QStringLiteral("1"), 4, QStringLiteral("xy")), QStringLiteral("1xyx"));
}

TEST(foundation, LeveDistCountsEdits)
{
    // Two edits: drop the f, add an n.
    EXPECT_EQ(LeveDist(QStringLiteral("flaw"), QStringLiteral("lawn")), 2);
    EXPECT_EQ(LeveDist(QString(), QStringLiteral("abc")), 3);
    EXPECT_EQ(LeveDist(QStringLiteral("abc"), QString()), 3);
    EXPECT_EQ(LeveDist(QStringLiteral("kitten"), QStringLiteral("sitting")), 3);
    // Upper and lower case count as different characters.
    EXPECT_EQ(LeveDist(QStringLiteral("Аспирин"), QStringLiteral("аспирин")), 1);
    EXPECT_EQ(LeveDist1(QStringLiteral("flaw"), QStringLiteral("lawn")), 2);
    // Only the first 199 characters count.
    const QString a(250, QLatin1Char('a'));
    // The two strings agree in the first 199 characters, so LeveDist1 sees no difference, while
    // LeveDist counts the 51 replaced ones.
    EXPECT_EQ(LeveDist1(a, a.left(199) + QString(51, QLatin1Char('b'))), 0);
    EXPECT_EQ(LeveDist(a, a.left(199) + QString(51, QLatin1Char('b'))), 51);
}

TEST(foundation, LeveDist1RunsInSeveralThreads)
{
    std::vector<std::pair<QString, QString>> inputs;
    // A fixed seed gives the same words on each run.
    QRandomGenerator gen(42);
    auto word = [&gen] {
        QString s;
        // Lengths from 1 to 119 stay below the 199 characters LeveDist1 looks at; with longer
        // words the two functions could rightly disagree.
        const int n = gen.bounded(1, 120);
        for (int i = 0; i < n; ++i)
            s += QChar(char16_t('a' + gen.bounded(4)));
        return s;
    };
    for (int i = 0; i < 4 * 50; ++i)
        inputs.emplace_back(word(), word());
    // got has its full size before the threads start, so no write can move its storage.
    std::vector<int> expected, got(inputs.size());
    // The reference values are computed by the other function, on this thread, before the others
    // start.
    for (const auto &[s, t] : inputs)
        expected.push_back(LeveDist(s, t));
    std::vector<std::thread> threads;
    for (int k = 0; k < 4; ++k)
        threads.emplace_back([&, k] {
            for (int round = 0; round < 20; ++round)
                for (size_t i = k; i < inputs.size(); i += 4)
                    got[i] = LeveDist1(inputs[i].first, inputs[i].second);
        });
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(got, expected);
}

TEST(foundation, SplittingAndJoining)
{
    // An empty piece between two separators is kept, so positions stay meaningful.
    const QStringList three = StringToArray(QStringLiteral("a;;b"), QStringLiteral(";"), false);
    EXPECT_EQ(three, (QStringList{QStringLiteral("a"), QString(), QStringLiteral("b")}));
    EXPECT_TRUE(StringToArray(QString(), QStringLiteral(";")).isEmpty());
    // Here the separator text is a set of single characters: both "," and ";" split. The last
    // argument trims the pieces.
    EXPECT_EQ(StringToArray(QStringLiteral(" a ,b; c"), QStringLiteral(",;"), true),
              (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    // Separators are whole strings and case matters: " OR " splits, " or " stays inside the piece.
    EXPECT_EQ(StringToArraySeps(QStringLiteral("a OR b or c;d"), {QStringLiteral(" OR "), QStringLiteral(";")}),
              (QStringList{QStringLiteral("a"), QStringLiteral("b or c"), QStringLiteral("d")}));
    EXPECT_EQ(StringToArraySeps(QStringLiteral("a|b"), {QStringLiteral("|")}),
              (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    // A piece that is not a number becomes 0 and is not dropped, so indexes still match the text.
    EXPECT_EQ(StringToInt64Array(QStringLiteral("1;x;9000000000")), (QList<qint64>{1, 0, 9000000000LL}));

    StringList list;
    list.Add(QStringLiteral("old"));
    // The old content is replaced, and an empty separator still splits at ";".
    StringToList(QStringLiteral("a;b"), list, QString());
    EXPECT_EQ(list.toQStringList(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    // True as the last argument appends instead of replacing.
    StringToList(QStringLiteral("c"), list, QStringLiteral(";"), true);
    EXPECT_EQ(ListToString(list, QStringLiteral(", ")), QStringLiteral("a, b, c"));
    EXPECT_EQ(ListToString(StringList()), QString());

    // A null value is written as an empty quoted item, so the number of items is kept.
    EXPECT_EQ(ArrayToString(std::vector<Variant>{Variant(1), Variant::null(), Variant(QStringLiteral("x"))},
                            QStringLiteral(","), QStringLiteral("'")),
              QStringLiteral("'1','','x'"));
    EXPECT_EQ(ArrayToString(QList<qint64>{1, 2}), QStringLiteral("1;2"));
    EXPECT_EQ(ArrayToString(QStringList{}), QString());

    // Items count from 1; 0 and numbers past the end give an empty string.
    EXPECT_EQ(GetDelimitedItem(QStringLiteral("a,b,c"), 2, QStringLiteral(",")), QStringLiteral("b"));
    EXPECT_EQ(GetDelimitedItem(QStringLiteral("a,b,c"), 4, QStringLiteral(",")), QString());
    EXPECT_EQ(GetDelimitedItem(QStringLiteral("a,b,c"), 0, QStringLiteral(",")), QString());
    EXPECT_EQ(GetDelimitedItem(QStringLiteral("a::b"), 2, QStringLiteral("::")), QStringLiteral("b"));

    QString s = QStringLiteral("a");
    // Missing items in between are created empty: setting the third in "a" gives "a;;x".
    SetSubstring(s, 3, QStringLiteral("x"), QStringLiteral(";"));
    EXPECT_EQ(s, QStringLiteral("a;;x"));
    EXPECT_EQ(SetSubstring1(QStringLiteral("a\r\nb"), 1, QStringLiteral("z")), QStringLiteral("z\r\nb"));

    // The name is matched without regard to case and written back as the caller spells it.
    EXPECT_EQ(SetDelimitedValue(QStringLiteral("a=1;b=2"), QStringLiteral("B"), QStringLiteral("3"),
                                QStringLiteral(";")),
              QStringLiteral("a=1;B=3"));
    // An empty value removes the whole pair together with its separator; a name not yet present,
    // as in the next check, is appended.
    EXPECT_EQ(SetDelimitedValue(QStringLiteral("a=1;b=2"), QStringLiteral("a"), QString(), QStringLiteral(";")),
              QStringLiteral("b=2"));
    EXPECT_EQ(SetDelimitedValue(QStringLiteral("a=1"), QStringLiteral("c"), QStringLiteral("x y"),
                                QStringLiteral(";")),
              QStringLiteral("a=1;c=x y"));

    // Blanks count as empty only when the last argument asks for trimming.
    EXPECT_TRUE(IsEmptyDelimitedString(QStringLiteral("; ;"), QStringLiteral(";"), true));
    EXPECT_FALSE(IsEmptyDelimitedString(QStringLiteral("; ;"), QStringLiteral(";"), false));
    EXPECT_TRUE(IsEmptyDelimitedString(QString(), QStringLiteral(";"), false));

    QString v;
    // The separator goes between two non-empty parts: none is put before the first, and adding an
    // empty part leaves v as it was.
    IncStr(v, QStringLiteral("x"), QStringLiteral(", "));
    IncStr(v, QStringLiteral("y"), QStringLiteral(", "));
    IncStr(v, QString(), QStringLiteral(", "));
    EXPECT_EQ(v, QStringLiteral("x, y"));
}

TEST(foundation, SearchingText)
{
    // Positions count from 1 and 0 means not found, while the index functions below count from 0
    // and use -1.
    EXPECT_EQ(LastPos(QStringLiteral("a"), QStringLiteral("banana")), 6);
    EXPECT_EQ(LastPos(QStringLiteral("z"), QStringLiteral("banana")), 0);
    const QStringList items{QStringLiteral("Один"), QStringLiteral("два")};
    EXPECT_EQ(IndexOfString(QStringLiteral("ДВА"), items, true), 1);
    EXPECT_EQ(IndexOfString(QStringLiteral("ДВА"), items, false), -1);
    // Position 3 of the text is where "and" begins. The result is the index of the matching prefix
    // in the list, not a position in the text.
    EXPECT_EQ(IndexOfPrefix(QStringLiteral("x and y"), {QStringLiteral("OR"), QStringLiteral("AND")}, true, 3), 1);
    EXPECT_EQ(IndexOfPrefix(QStringLiteral("x and y"), {QStringLiteral("AND")}, false, 3), -1);
    // Position 4 lies past the end of "abc", where not even an empty prefix is found.
    EXPECT_EQ(IndexOfPrefix(QStringLiteral("abc"), {QStringLiteral("")}, false, 4), -1);
    EXPECT_TRUE(StringInList(QStringLiteral("b"), QStringLiteral("a; b ;c"), QStringLiteral(";")));
    EXPECT_FALSE(StringInList(QStringLiteral("B"), QStringLiteral("a; b ;c"), QStringLiteral(";")));
    // The fourth argument trims the items and is on by default; the fifth ignores case and is off
    // by default. Without trimming " b " does not equal "b".
    EXPECT_TRUE(StringInList(QStringLiteral("B"), QStringLiteral("a; b ;c"), QStringLiteral(";"), true, true));
    EXPECT_FALSE(StringInList(QStringLiteral("b"), QStringLiteral("a; b ;c"), QStringLiteral(";"), false));
    EXPECT_TRUE(StringInList1(QStringLiteral("b"), QStringLiteral("a OR b"), {QStringLiteral("OR")}));

    // Outer blanks are ignored and the two marks may be of different kinds, unlike in
    // UnquoteString, which leaves such text alone. A single mark cannot serve as both ends.
    EXPECT_TRUE(IsEnclosedText(QStringLiteral(" \"text' ")));
    EXPECT_TRUE(IsEnclosedText(QStringLiteral("''")));
    EXPECT_FALSE(IsEnclosedText(QStringLiteral("\"")));
    EXPECT_FALSE(IsEnclosedText(QStringLiteral("\"text")));

    // The second argument excludes digits, the third accepts upper case letters only.
    EXPECT_TRUE(IsAlphaDigit(QChar(u'Ж'), true, true));
    EXPECT_FALSE(IsAlphaDigit(QChar(u'ж'), true, true));
    EXPECT_FALSE(IsAlphaDigit(QLatin1Char('5'), true));
    EXPECT_TRUE(IsAlphaDigit(QLatin1Char('5')));
    for (int key : {32, 48, 57, 65, 90, 97, 122, 96, 186, 188, 190, 219, 221, 222, 0x0416})
        EXPECT_TRUE(IsTextChar(key)) << key;
    for (int key : {13, 16, 17, 18, 8, 9, 27, 46})
        EXPECT_FALSE(IsTextChar(key)) << key;
}

TEST(foundation, ChangingText)
{
    // A run of blanks, tabs and line breaks shrinks to one space, and the ends are trimmed.
    EXPECT_EQ(DeleteSpaces(QStringLiteral("  a \t\r\n b  ")), QStringLiteral("a b"));
    EXPECT_EQ(StringReplaceMulti(QStringLiteral("a-b_c a"), {QStringLiteral("-"), QStringLiteral("_"), QStringLiteral("A")},
                                 {QStringLiteral("+"), QStringLiteral("=")}, rfReplaceAll | rfIgnoreCase),
              QStringLiteral("=+b=c =")); // the last new pattern is reused
    // Without rfReplaceAll just the first match is replaced.
    EXPECT_EQ(StringReplace(QStringLiteral("aXa"), QStringLiteral("a"), QStringLiteral("b"), 0), QStringLiteral("bXa"));
    EXPECT_EQ(ReplaceChars(QStringLiteral("a-b.c"), QStringLiteral("-."), QLatin1Char(' ')), QStringLiteral("a b c"));
    // A zero character as the replacement deletes the matches.
    EXPECT_EQ(ReplaceChars(QStringLiteral("a-b.c"), QStringLiteral("-."), QChar(0)), QStringLiteral("abc"));
    EXPECT_EQ(ReplaceWithCRLF(QStringLiteral("a<br>b<BR>c"), QStringLiteral("<br>")), QStringLiteral("a\r\nb\r\nc"));
    EXPECT_EQ(ReplaceCRLF(QStringLiteral("a\r\nb"), QStringLiteral(" | ")), QStringLiteral("a | b"));
    // The two flags stand for the start and the end of the text.
    EXPECT_EQ(TrimChars(QStringLiteral("00120"), QLatin1Char('0'), true, false), QStringLiteral("120"));
    EXPECT_EQ(TrimChars(QStringLiteral("00120"), QLatin1Char('0'), true, true), QStringLiteral("12"));
    EXPECT_EQ(TrimEnclosingChars(QStringLiteral(" ( x ) "), QLatin1Char('('), QLatin1Char(')')), QStringLiteral("x"));
    // One character cannot be both the opening and the closing one, so the text stays.
    EXPECT_EQ(TrimEnclosingChars(QStringLiteral("("), QLatin1Char('('), QLatin1Char(')')), QStringLiteral("("));
    EXPECT_EQ(QuoteString(QStringLiteral("O'Neil")), QStringLiteral("'O''Neil'"));
    EXPECT_EQ(UnquoteString(QStringLiteral("\"a\"")), QStringLiteral("a"));
    EXPECT_EQ(UnquoteString(QStringLiteral("\"a'")), QStringLiteral("\"a'"));
    EXPECT_EQ(UnquoteString(QStringLiteral("'")), QStringLiteral("'"));
    // Blanks outside the quotes are dropped and each doubled quote inside becomes one.
    EXPECT_EQ(UnquoteCSVField(QStringLiteral(" \"a \"\"b\"\"\" ")), QStringLiteral("a \"b\""));
    EXPECT_EQ(FirstUpperCase(QStringLiteral("аспирин")), QStringLiteral("Аспирин"));
    EXPECT_EQ(ReverseCase(QStringLiteral("АбC1")), QStringLiteral("аБc1"));
    EXPECT_EQ(StrFirstChar(QString()), QChar(0));
    EXPECT_EQ(IfEmptyStr(QString(), QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_EQ(Coalesce_String({QString(), QStringLiteral("b"), QStringLiteral("c")}), QStringLiteral("b"));
    EXPECT_EQ(Coalesce_String({}), QString());
}

TEST(foundation, StreamToStringHonoursTheMark)
{
    struct Case { QByteArray bytes; QString text; };
    // The first three rows start with the UTF-8, UTF-16 little-endian and UTF-16 big-endian marks;
    // the mark chooses the decoding and is not part of the result. The last row has no mark and is
    // read as Windows-1251.
    const Case cases[] = {
        {QByteArray("\xEF\xBB\xBF\xD0\xAF"), QStringLiteral("Я")},
        {QByteArray("\xFF\xFE/\x04", 4), QStringLiteral("Я")},
        {QByteArray("\xFE\xFF\x04/", 4), QStringLiteral("Я")},
        {QByteArray("\xDF\xE1"), QStringLiteral("Яб")},
    };
    for (const Case &c : cases) {
        QBuffer buf;
        buf.setData(c.bytes);
        buf.open(QIODevice::ReadOnly);
        buf.seek(buf.size()); // read from the start whatever the position
        EXPECT_EQ(StreamToString(buf), c.text);
    }
    QBuffer buf;
    buf.setData(QByteArray("\xE0\xE1"));
    buf.open(QIODevice::ReadOnly);
    // The second argument decides for text without a mark: the same two bytes would read "аб" in
    // Windows-1251.
    EXPECT_EQ(StreamToString(buf, Codepage::Cp866), QStringLiteral("рс"));
    QBuffer marked;
    marked.setData(QByteArray("\xEF\xBB\xBF\xD0\xAF"));
    marked.open(QIODevice::ReadOnly);
    // The mark is removed even when the encoding is named by the caller.
    EXPECT_EQ(StreamToString(marked, QStringConverter::Utf8), QStringLiteral("Я"));
}

TEST(foundation, CursorsFindTokensAndWords)
{
    PositionRecord pr;
    GetNextToken(QStringLiteral("  abc;def"), QStringLiteral(";"), false, pr);
    EXPECT_EQ(pr.Text, QStringLiteral("abc"));
    EXPECT_EQ(pr.Position, 3);
    // With nothing but blanks the position is one past the end, 4 for three blanks. GetWord
    // reports -1 in that case.
    GetNextToken(QStringLiteral("   "), QStringLiteral(";"), false, pr);
    EXPECT_EQ(pr.Text, QString());
    EXPECT_EQ(pr.Position, 4);
    // A separator inside quotes does not end the token. The quotes, doubled ones included, stay in
    // the text as written.
    GetNextToken(QStringLiteral("\"a;\"\"b\"x;c"), QStringLiteral(";"), false, pr);
    EXPECT_EQ(pr.Text, QStringLiteral("\"a;\"\"b\"x"));
    GetNextToken(QStringLiteral("\"a;b"), QStringLiteral(";"), false, pr);
    EXPECT_EQ(pr.Text, QStringLiteral("\"a;b"));
    // The quote is never closed. With false the token runs to the end of the text, with true the
    // separator ends it.
    GetNextToken(QStringLiteral("\"a;b"), QStringLiteral(";"), true, pr);
    EXPECT_EQ(pr.Text, QStringLiteral("\"a"));

    GetWord(QStringLiteral(" \tselect x"), pr, QStringLiteral(" \r\t"), true, {}, true);
    EXPECT_EQ(pr.Text, QStringLiteral("SELECT"));
    EXPECT_EQ(pr.Position, 3);
    // The delimiter ends the word although there is no blank before it.
    GetWord(QStringLiteral("a<>b"), pr, QStringLiteral(" "), true, {QStringLiteral("<>")});
    EXPECT_EQ(pr.Text, QStringLiteral("a"));
    // A delimiter stops the skipping of blanks and is returned as written, never upper-cased.
    GetWord(QStringLiteral("  Or b"), pr, QStringLiteral(" "), true, {QStringLiteral(" OR ")}, true);
    EXPECT_EQ(pr.Text, QStringLiteral(" Or "));
    // The delimiter includes its own leading blank, so it begins at the second blank, not at the
    // O.
    EXPECT_EQ(pr.Position, 2);
    GetWord(QStringLiteral("x Or b"), pr, QStringLiteral(" "), true, {QStringLiteral(" OR ")}, true);
    EXPECT_EQ(pr.Text, QStringLiteral("X"));
    GetWord(QStringLiteral("  "), pr);
    EXPECT_EQ(pr.Position, -1);

    // The number is passed over. A word begins with a letter but may contain digits, and the
    // hyphen ends it.
    GetNextWord(QStringLiteral("12, ab3c-d"), pr);
    EXPECT_EQ(pr.Text, QStringLiteral("ab3c"));
    EXPECT_EQ(pr.Position, 5);
    GetNextWord(QStringLiteral("12 34"), pr);
    EXPECT_EQ(pr.Position, -1);
    EXPECT_EQ(pr.Text, QString());

    // Looks for the last word start, right after a blank, that is not beyond the limit. In the
    // first text "ghi" starts exactly at 9. In the second it starts at 10, so the answer falls
    // back to "def" at 5. With no blank to break at the result is 0.
    EXPECT_EQ(FindBreakPos(QStringLiteral("abc def ghi"), 9, QStringLiteral(" ")), 9);
    EXPECT_EQ(FindBreakPos(QStringLiteral("abc def  ghi"), 9, QStringLiteral(" ")), 5);
    EXPECT_EQ(FindBreakPos(QStringLiteral("abcdef"), 4, QStringLiteral(" ")), 0);
}

TEST(foundation, PaddingQuotingAndReversing)
{
    struct Case
    {
        QString got, want;
    };
    // An odd remainder goes to the right: three stars split into one and two. Text that is too
    // long is returned whole by StrCenter, where StrPad would cut it, and negative widths and
    // counts do no harm. The emoji takes two UTF-16 units, which have to keep their order when the
    // string is reversed.
    const Case cases[] = {
        {StrCenter(QStringLiteral("ab"), 5, QLatin1Char('*')), QStringLiteral("*ab**")},
        {StrCenter(QStringLiteral("abc"), 2), QStringLiteral("abc")},
        {StrPadLeft(QStringLiteral("7"), 3, QLatin1Char('0')), QStringLiteral("007")},
        {StrPadRight(QStringLiteral("7"), 3), QStringLiteral("7  ")},
        {StrPadRight(QStringLiteral("long"), -1), QStringLiteral("long")},
        {StringOfChar(QLatin1Char('x'), 3), QStringLiteral("xxx")},
        {StringOfChar(QLatin1Char('x'), -2), QString()},
        {QuotedStr(QStringLiteral("it's")), QStringLiteral("'it''s'")},
        {ReverseString(QStringLiteral("абв")), QStringLiteral("вба")},
        {ReverseString(QStringLiteral("a") + QString::fromUcs4(U"\U0001F600") + QStringLiteral("b")),
         QStringLiteral("b") + QString::fromUcs4(U"\U0001F600") + QStringLiteral("a")},
        {IncStrF(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral(";")), QStringLiteral("a;b")},
        {IncStrF(QString(), QStringLiteral("b"), QStringLiteral(";")), QStringLiteral("b")},
        {IncStrF(QStringLiteral("a"), QString(), QStringLiteral(";")), QStringLiteral("a")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.got, c.want);
}
