// The script editor's text helpers apart from the window: the search step with its options and
// scope, the completion markup taken apart into coloured runs, bookmarks following inserted and
// removed lines, and the settings file with its lower bounds.
#include "CustomIniFile.h"
#include "Exceptions.h"
#include "IniFile.h"
#include "ScriptEditorModel.h"
#include "ScriptTextSearch.h"
#include "ThrowsWithText.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {
// Line starts of the searched text: "Begin" (0), "  begin_x" (9), "  BEGIN" (25), "  z := xbegin + begin" (36).
const QString Searched = u"Begin x;\n  begin_x := 1;\n  BEGIN y;\n  z := xbegin + begin;\nend."_s;
// Turns a zero-based line and column into an offset in Searched, so that the cases can name places
// as they read in the text: at(2, 2) is 9 + 16 + 2 = 27, the "B" of "BEGIN".
int at(int line, int col)
{
    const QStringList lines = Searched.split(u'\n');
    int pos = 0;
    // Splitting drops the line breaks, so a passed line counts one more than its length; without
    // that the offsets would drift by one per line.
    for (int i = 0; i < line; ++i)
        pos += int(lines[i].size()) + 1;
    return pos + col;
}
} // namespace

TEST(scripting_ScriptTextSearch, MatchesFollowTheOptionsAndTheScope)
{
    struct Case
    {
        const char *name;
        QString search;
        bool caseSensitive, wholeWords, regex, backwards;
        int from, rangeStart, rangeEnd;
        QList<int> starts; // every match in turn, each search going on after the previous one
        QString replace = {};
        QStringList replacements = {};
    };
    const int end = int(Searched.size());
    // Some starts need the text at hand. An underscore counts as part of a word, so whole words
    // skip "begin_x" as well as "xbegin". Starting at at(1, 3) misses the "begin" whose first
    // letter is one place earlier. The scope ending at at(3, 20) = 56 cuts off the last letter of
    // the "begin" at 52 to 56, so that match is dropped, not shortened. "^" matches at line
    // starts, and the blanks taken by "\s*" put the match at column 0. "x*" could match nothing at
    // offset 0, yet the answer is the real "x" at 6.
    const QList<Case> cases{
        {"any case, forwards", u"begin"_s, false, false, false, false, 0, 0, end,
         {at(0, 0), at(1, 2), at(2, 2), at(3, 8), at(3, 16)}},
        {"whole words", u"begin"_s, false, true, false, false, 0, 0, end, {at(0, 0), at(2, 2), at(3, 16)}},
        {"letter case counts", u"begin"_s, true, false, false, false, 0, 0, end, {at(1, 2), at(3, 8), at(3, 16)}},
        {"case and whole words", u"begin"_s, true, true, false, false, 0, 0, end, {at(3, 16)}},
        {"backwards from the end", u"begin"_s, false, true, false, true, end, 0, end, {at(3, 16), at(2, 2), at(0, 0)}},
        {"from the middle of a line", u"begin"_s, false, false, false, false, at(1, 3), 0, end,
         {at(2, 2), at(3, 8), at(3, 16)}},
        {"a scope of two lines", u"begin"_s, false, false, false, false, at(1, 0), at(1, 0), at(3, 0), {at(1, 2), at(2, 2)}},
        {"a match crossing the scope's end is out", u"begin"_s, false, false, false, false, 0, 0, at(3, 20), {at(0, 0), at(1, 2), at(2, 2), at(3, 8)}},
        {"expression at line starts", u"^\\s*BEGIN"_s, false, false, true, false, 0, 0, end, {at(0, 0), at(1, 0), at(2, 0)}},
        {"expression backwards", u"b\\w+"_s, true, false, true, true, end, 0, end, {at(3, 16), at(3, 8), at(1, 2)}},
        {"expression groups in the replacement", u"(\\w)egin"_s, false, true, true, false, 0, 0, at(1, 0), {at(0, 0)},
         u"[$1-$0]"_s, {u"[B-Begin]"_s}},
        {"empty matches are no matches", u"x*"_s, false, false, true, false, 0, 0, at(1, 0), {at(0, 6)}},
        {"plain replace text stays as typed", u"end"_s, false, false, false, false, 0, 0, end, {at(4, 0)}, u"$1"_s,
         {u"$1"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TScriptSearchOptions o;
        o.SearchText = c.search;
        o.ReplaceText = c.replace;
        o.CaseSensitive = c.caseSensitive;
        o.WholeWords = c.wholeWords;
        o.RegularExpression = c.regex;
        o.Backwards = c.backwards;
        QList<int> starts;
        QStringList replacements;
        int from = c.from;
        // The bound ends the loop if a search ever returns the same place again; the longest case
        // expects five matches, so 20 cuts off no correct run.
        for (int guard = 0; guard < 20; ++guard) {
            const TScriptTextMatch m = FindScriptText(Searched, from, c.rangeStart, c.rangeEnd, o);
            if (!m.Found())
                break;
            starts << m.Start;
            replacements << m.Replacement;
            // Forwards the next search starts behind the match, so matches don't overlap;
            // backwards it starts at the match's own start, and the next one has to lie before
            // that.
            from = c.backwards ? m.Start : m.Start + m.Length;
        }
        EXPECT_EQ(starts, c.starts);
        // Replacements are compared just for the cases that list them; elsewhere the list is left
        // empty and means "not checked".
        if (!c.replacements.isEmpty()) {
            EXPECT_EQ(replacements, c.replacements);
        }
    }
    // An expression that can't be compiled has to raise an error with a readable text, not pass
    // for a search that found nothing.
    TScriptSearchOptions bad;
    bad.SearchText = u"(unclosed"_s;
    bad.RegularExpression = true;
    EXPECT_TRUE(ThrowsWithText([&] { FindScriptText(Searched, 0, 0, end, bad); }, QStringLiteral("Неверное регулярное выражение")));
}

// The argument of RememberTexts decides whether the replace text is kept too: it is false for
// "beta", so "beta!" is missing below. The second "alpha" moves to the front instead of appearing
// twice. The last round has an empty search text, which is not kept, but its replace text "!" is.
TEST(scripting_ScriptTextSearch, HistoriesKeepTheLatestFirstOnceEach)
{
    TScriptSearchOptions o;
    for (const QString &t : {u"alpha"_s, u"beta"_s, u"alpha"_s, QString()}) {
        o.SearchText = t;
        o.ReplaceText = t + u"!"_s;
        o.RememberTexts(t != u"beta"_s);
    }
    EXPECT_EQ(o.SearchHistory, (QStringList{u"alpha"_s, u"beta"_s}));
    EXPECT_EQ(o.ReplaceHistory, (QStringList{u"!"_s, u"alpha!"_s}));
    // Forty new texts on top of the two already there overrun the limit, so the size must stop at
    // MaxHistory with the newest text in front.
    for (int i = 0; i < 40; ++i) {
        o.SearchText = QString::number(i);
        o.RememberTexts(false);
    }
    EXPECT_EQ(o.SearchHistory.size(), TScriptSearchOptions::MaxHistory);
    EXPECT_EQ(o.SearchHistory.first(), u"39"_s);
}

// The marks are switches that stay on until changed: the colour set before "\column{}" still holds
// in column 1, and "\style{-B}" ends the bold without touching the colour. Text between two marks
// becomes one run with its blanks kept, and text before any colour mark is clBlack, as "plain"
// shows.
TEST(scripting_ScriptEditor, CompletionMarkupBecomesColouredRunsInTwoColumns)
{
    struct Case
    {
        QString shown;
        QList<QStringList> runs; // text, colour, bold ("B" or ""), column
    };
    const QList<Case> cases{
        {u"\\color{clBlue}function\\color{clBlack} \\column{}\\style{+B}UpperCase\\style{-B}(S: String): String    \\color{clGreen}:String"_s,
         {{u"function"_s, u"clBlue"_s, u""_s, u"0"_s},
          {u" "_s, u"clBlack"_s, u""_s, u"0"_s},
          {u"UpperCase"_s, u"clBlack"_s, u"B"_s, u"1"_s},
          {u"(S: String): String    "_s, u"clBlack"_s, u""_s, u"1"_s},
          {u":String"_s, u"clGreen"_s, u""_s, u"1"_s}}},
        {u"\\color{clPurple}class\\color{clBlack} \\column{}\\style{+B}TStringList\\style{-B}    \\color{clGreen} TStrings"_s,
         {{u"class"_s, u"clPurple"_s, u""_s, u"0"_s},
          {u" "_s, u"clBlack"_s, u""_s, u"0"_s},
          {u"TStringList"_s, u"clBlack"_s, u"B"_s, u"1"_s},
          {u"    "_s, u"clBlack"_s, u""_s, u"1"_s},
          {u" TStrings"_s, u"clGreen"_s, u""_s, u"1"_s}}},
        {u"plain"_s, {{u"plain"_s, u"clBlack"_s, u""_s, u"0"_s}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shown.toStdString());
        QList<QStringList> runs;
        // Each run is flattened into strings so that a whole case compares as one value; the null
        // QString for "not bold" equals the empty one in the expected list.
        for (const TCompletionRun &r : ParseCompletionMarkup(c.shown))
            runs << QStringList{r.Text, r.Color, r.Bold ? u"B"_s : QString(), QString::number(r.Column)};
        EXPECT_EQ(runs, c.runs);
    }
    EXPECT_EQ(CompletionColor(u"clNavy"_s), QColor(0, 0, 128));
    EXPECT_EQ(CompletionColor(u"clMaroon"_s), QColor(128, 0, 0));
    EXPECT_EQ(CompletionColor(u"clGray"_s), QColor(128, 128, 128));
    // An unknown name falls back to black and raises no error.
    EXPECT_EQ(CompletionColor(u"noSuchColour"_s), QColor(0, 0, 0));
}

TEST(scripting_ScriptEditor, BookmarksFollowInsertedAndRemovedLines)
{
    struct Case
    {
        const char *name;
        int firstLine, count;
        QList<int> after; // bookmarks 1, 2, 3 set on lines 3, 5, 8
    };
    const QList<Case> cases{
        {"two lines inserted above all", 1, 2, {5, 7, 10}},
        {"a line inserted before a marked line's text", 5, 1, {3, 6, 9}},
        {"a line inserted after the marked lines", 9, 1, {3, 5, 8}},
        {"a line removed between", 4, -1, {3, 4, 7}},
        {"marked lines removed go to the line before", 5, -3, {3, 4, 5}},
        {"the first lines removed", 1, -4, {1, 1, 4}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TScriptEditorModel m;
        m.ToggleBookmark(1, 3);
        m.ToggleBookmark(2, 5);
        m.ToggleBookmark(3, 8);
        m.LinesMoved(c.firstLine, c.count);
        EXPECT_EQ((QList<int>{m.BookmarkLine(1), m.BookmarkLine(2), m.BookmarkLine(3)}), c.after);
        EXPECT_EQ(m.BookmarkLine(0), 0) << "an unset bookmark stays unset";
    }
    TScriptEditorModel m;
    m.ToggleBookmark(4, 7);
    EXPECT_EQ(m.BookmarkAt(7), 4);
    m.ToggleBookmark(4, 9);
    EXPECT_EQ(m.BookmarkAt(7), -1) << "set on another line it moves";
    m.ToggleBookmark(4, 9);
    EXPECT_EQ(m.BookmarkLine(4), 0) << "set again on its line it goes";
}

TEST(scripting_ScriptEditor, SettingsFileKeepsTheKeysWithTheirBounds)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"scriptEdit.ini"_s);
    const QString section = u"TFastScriptEditorForm"_s;
    {
        // The writing object lives in a block of its own, so it is gone before the loop below
        // opens the same path for reading.
        IniFile ini(path);
        ini.WriteInteger(section, u"splitter"_s, 5);
        ini.WriteInteger(section, u"splitter4"_s, 210);
        ini.WriteInteger(section, u"splitter1"_s, -3);
        ini.WriteString(section, u"lastscriptpath"_s, u"/home/u/скрипты"_s);
        ini.WriteInteger(section, u"completionproposalwidth"_s, 480);
        ini.WriteBool(section, u"openfiledefault"_s, false);
        ini.WriteBool(section, u"savefiledefault"_s, false);
    }
    // The flag passed to Read decides whether the two file defaults come from the file: both are
    // stored as false, but without the store they read as true. The splitters don't depend on it:
    // 5 and -3 are raised to 30 both times, and 210 stays.
    for (bool store : {false, true}) {
        SCOPED_TRACE(store ? "with the store" : "without the store");
        IniFile ini(path);
        TScriptEditorSettings s;
        s.Read(ini, section, store);
        EXPECT_EQ(s.Splitter, 30);
        EXPECT_EQ(s.Splitter4, 210);
        EXPECT_EQ(s.Splitter1, 30);
        EXPECT_EQ(s.LastScriptPath, u"/home/u/скрипты"_s);
        EXPECT_EQ(s.CompletionProposalWidth, 480);
        EXPECT_EQ(s.OpenFileDefault, !store);
        EXPECT_EQ(s.SaveFileDefault, !store);
    }
    // With no file behind it, reading must leave the defaults of a newly built settings object in
    // place.
    TScriptEditorSettings fresh;
    IniFile none(dir.filePath(u"none.ini"_s));
    fresh.Read(none, section, true);
    EXPECT_TRUE(fresh.OpenFileDefault);
    EXPECT_TRUE(fresh.SaveFileDefault);
    EXPECT_EQ(fresh.Splitter, TScriptEditorSettings().Splitter);
}
