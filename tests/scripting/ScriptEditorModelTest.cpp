// The script editor's model: the trees from a real host's description with a module of this
// test, completion of an object declared in the script, the completion markup, the store-name
// rule and the breakpoint list.
#include "FunctionSetDescription.h"
#include "ScriptEditorModel.h"
#include "ScriptModules.h"
#include "ScriptRegistry.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
// Looks only at the given level, with an exact, case-sensitive match, and returns the first hit or
// nullptr. The pointer leads into the vector passed in, so it must not outlive that vector or a
// change to it.
const TScriptTreeNode *childNamed(const std::vector<TScriptTreeNode> &nodes, const QString &text)
{
    for (const TScriptTreeNode &n : nodes)
        if (n.Text == text)
            return &n;
    return nullptr;
}

// A small description as the engine writes it.
const QString SmallDescription = uR"xml(<?xml version="1.0"?>
<FunctionSet>
 <Functions>
  <Category name="ctString"><Function text="function UpperCase(S: String): String" description="Верхний регистр"/></Category>
  <Category name="Peloria"><Function text="procedure CreateHint(Msg: String)" description="Уведомление"/></Category>
 </Functions>
 <Classes>
  <Class text="TStrings = TPersistent"><Member text="function Add(const S: String): Integer"/><Member text="property Text: String"/></Class>
  <Class text="TStringList = TStrings"><Member text="procedure Sort"/><Member text="index property Values(Name: String): String"/><Member text="event OnChange"/></Class>
 </Classes>
 <Types><Type text="TAlignment: (taLeftJustify, taRightJustify)"/></Types>
 <Variables><Variable text="Application: TApplication"/></Variables>
</FunctionSet>)xml"_s;
} // namespace

TEST(scripting_ScriptEditor, TreesMergeAModuleCategoryWithTheEngines)
{
    RegisterScriptModules();
    // The test's function is registered under "Strings", while the tree shows that category as
    // "Строковые". It has to be in place before DescribeFunctionSet is called below, so that the
    // description can include it.
    ScriptModuleList::instance().AddOnce(ScriptModuleSlot::Product, u"TEditorTreeTestModule"_s, [](ScriptScope &s) {
        s.AddMethod(u"function EditorTestTwice(S: String): String"_s,
                    [](QObject *, ClassEntry *, const QString &, CallContext &) { return Variant(); }, u"Strings"_s,
                    u"Дважды"_s);
    });
    TScriptEditorModel m(DescribeFunctionSet());
    // Counted by hand because childNamed stops at the first match and would not notice a second
    // node of the same name.
    int stringsNodes = 0;
    for (const TScriptTreeNode &c : m.Functions())
        stringsNodes += c.Text == u"Строковые"_s;
    EXPECT_EQ(stringsNodes, 1);
    const TScriptTreeNode *strings = childNamed(m.Functions(), u"Строковые"_s);
    ASSERT_NE(strings, nullptr);
    EXPECT_NE(childNamed(strings->Children, u"EditorTestTwice(S: String): String"_s), nullptr);
    bool engineLength = false;
    for (const TScriptTreeNode &f : strings->Children)
        engineLength |= f.Text.startsWith(u"Length("_s);
    EXPECT_TRUE(engineLength) << "the engine's string functions share the node";
    // Starts at 1 so that each node can be compared with the one before it; the children must be
    // in ascending order regardless of case.
    for (size_t i = 1; i < strings->Children.size(); ++i)
        EXPECT_LE(strings->Children[i - 1].Text.compare(strings->Children[i].Text, Qt::CaseInsensitive), 0);

    // Completion after "sl." where the script declares sl as a TStringList.
    const QString script = u"// sl: TForm in a comment\n"
                           "procedure P;\nvar sl: TForm;\nbegin end;\n"
                           "var\n  i: Integer;\n  sl : TStringList;\nbegin\n  sl.\nend."_s;
    EXPECT_EQ(m.GetParentClassName(script, 5, 8), u"TStringList"_s);
    QStringList names;
    for (const TScriptCompletionItem &c : m.GetCompletionList(u"TStringList"_s))
        names << c.Insert;
    EXPECT_TRUE(names.contains(u"Sort"_s)) << names.join(u","_s).toStdString();
    EXPECT_TRUE(names.contains(u"Add"_s)) << "members of the ancestor TStrings";
    // Column 8 is the end of "  x := 1". No dot stands before the caret, so there is no class to
    // complete.
    EXPECT_EQ(m.GetParentClassName(u"begin\n  x := 1\nend."_s, 8, 1), QString());
}

TEST(scripting_ScriptEditor, CompletionMarkupAsTheBoxDrawsIt)
{
    TScriptEditorModel m(SmallDescription);
    struct Case
    {
        QString insert, shown;
    };
    // The text after the last colon of a function is its category, not its result type:
    // CreateHint, a procedure, shows Peloria, and UpperCase shows String from ctString. A class
    // shows its ancestor there, an enumeration its values, and a variable has no such tail.
    std::vector<Case> expected = {
        {u"UpperCase"_s, u"\\color{clBlue}function\\color{clBlack} \\column{}\\style{+B}UpperCase\\style{-B}(S: String): String    \\color{clGreen}:String"_s},
        {u"CreateHint"_s, u"\\color{clNavy}procedure\\color{clBlack} \\column{}\\style{+B}CreateHint\\style{-B}(Msg: String)    \\color{clGreen}:Peloria"_s},
        {u"TStrings"_s, u"\\color{clPurple}class\\color{clBlack} \\column{}\\style{+B}TStrings\\style{-B}    \\color{clGreen} TPersistent"_s},
        {u"TStringList"_s, u"\\color{clPurple}class\\color{clBlack} \\column{}\\style{+B}TStringList\\style{-B}    \\color{clGreen} TStrings"_s},
        {u"TAlignment"_s, u"\\color{clGray}enum\\color{clBlack} \\column{}\\style{+B}TAlignment\\style{-B}    \\color{clGreen}: (taLeftJustify, taRightJustify)"_s},
        {u"Application"_s, u"\\color{clMaroon}var\\color{clBlack} \\column{}\\style{+B}Application: TApplication"_s},
    };
    // An empty class name asks for the global list: functions, classes, types and variables, each
    // in the order of the description.
    const std::vector<TScriptCompletionItem> all = m.GetCompletionList(QString());
    // Fatal on purpose, since the loop below uses one index for both lists.
    ASSERT_EQ(all.size(), expected.size());
    for (size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(expected[i].insert.toStdString());
        EXPECT_EQ(all[i].Insert, expected[i].insert);
        EXPECT_EQ(all[i].Shown, expected[i].shown);
    }
    // A class lists its own members first and then those of its ancestor, and the tail names the
    // class that declares the member. TPersistent is not described, so the chain ends with
    // TStrings.
    expected = {
        {u"Sort"_s, u"\\color{clNavy}procedure\\color{clBlack} \\column{}\\style{+B}Sort\\style{-B}    \\color{clGreen}Class: TStringList"_s},
        {u"Values"_s, u"\\color{clGreen}index property\\color{clBlack} \\column{}\\style{+B}Values\\style{-B}(Name: String): String    \\color{clGreen}Class: TStringList"_s},
        {u"OnChange"_s, u"\\color{clMaroon}event\\color{clBlack} \\column{}\\style{+B}OnChange\\style{-B}    \\color{clGreen}Class: TStringList"_s},
        {u"Add"_s, u"\\color{clBlue}function\\color{clBlack} \\column{}\\style{+B}Add\\style{-B}(const S: String): Integer    \\color{clGreen}Class: TStrings"_s},
        {u"Text"_s, u"\\color{clGreen}property\\color{clBlack} \\column{}\\style{+B}Text\\style{-B}: String    \\color{clGreen}Class: TStrings"_s},
    };
    // The lower-case name checks that the class is found regardless of case, while the markup
    // keeps the spelling of the description.
    const std::vector<TScriptCompletionItem> members = m.GetCompletionList(u"tstringlist"_s);
    ASSERT_EQ(members.size(), expected.size());
    for (size_t i = 0; i < members.size(); ++i) {
        SCOPED_TRACE(expected[i].insert.toStdString());
        EXPECT_EQ(members[i].Insert, expected[i].insert);
        EXPECT_EQ(members[i].Shown, expected[i].shown);
    }
    // A global variable's type and a class name itself.
    EXPECT_EQ(m.GetParentClassName(u"Application."_s, 12, 0), u"TApplication"_s);
    // Column 19 is the end of the text, after the half-typed member "Cr". The part before the dot
    // decides, and a class name stands for itself.
    EXPECT_EQ(m.GetParentClassName(u"x := TStringList.Cr"_s, 19, 0), u"TStringList"_s);
}

TEST(scripting_ScriptEditor, StoreNamesInsertTextsAndBreakpoints)
{
    struct Case
    {
        QString typed, stored;
    };
    // The prefix is added unless the name already begins with exactly "scripts\" in lower case.
    // "Scripts\a.pas" therefore gets a second folder in front, and a subfolder such as "sub" is
    // kept.
    for (const Case &c : {Case{u"a.pas"_s, u"scripts\\a.pas"_s}, Case{u"scripts\\a.pas"_s, u"scripts\\a.pas"_s},
                          Case{u"Scripts\\a.pas"_s, u"scripts\\Scripts\\a.pas"_s}, Case{u"sub\\b.pas"_s, u"scripts\\sub\\b.pas"_s}}) {
        SCOPED_TRACE(c.typed.toStdString());
        EXPECT_EQ(TScriptEditorModel::StoreScriptName(c.typed), c.stored);
    }
    TScriptEditorModel m(SmallDescription);
    const TScriptTreeNode *upper = &childNamed(m.Functions(), u"Строковые"_s)->Children.at(0);
    // The result type after the closing bracket is cut off, but the colons within the parameter
    // list stay. CreateHint has no result type and comes through whole.
    EXPECT_EQ(TScriptEditorModel::InsertTextOf(*upper, 0), u"UpperCase(S: String)"_s);
    const TScriptTreeNode *hint = &childNamed(m.Functions(), u"Peloria"_s)->Children.at(0);
    EXPECT_EQ(TScriptEditorModel::InsertTextOf(*hint, 0), u"CreateHint(Msg: String)"_s);
    // For a variable only the name is inserted, without ": TApplication".
    EXPECT_EQ(TScriptEditorModel::InsertTextOf(m.Variables().at(0), 3), u"Application"_s);

    // The return value tells the new state: true when the line now has a breakpoint, false when
    // the call removed it.
    EXPECT_TRUE(m.ToggleBreakpoint(7));
    EXPECT_TRUE(m.ToggleBreakpoint(3));
    EXPECT_EQ(m.Breakpoints(), (QList<int>{7, 3}));
    EXPECT_EQ(m.GetBreakpointIndex(3), 1);
    EXPECT_FALSE(m.ToggleBreakpoint(7));
    EXPECT_EQ(m.Breakpoints(), QList<int>{3});
    m.ClearBreakpoints();
    // A line without a breakpoint has index -1, also when the list is empty.
    EXPECT_EQ(m.GetBreakpointIndex(3), -1);
}
