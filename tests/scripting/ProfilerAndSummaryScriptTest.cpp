// The script modules of the profiler and of the VAT totals, run through the program's host.
#include "DataModule.h"
#include "FormatSettings.h"
#include "FunctionSetDescription.h"
#include "MyFastScript.h"
#include "ScriptModules.h"
#include "ScriptRegistry.h"
#include "TaxSummary.h"
#include "TaxSummaryScript.h"
#include "TaxSummaryUnit.h"
#include "fsScope.h"
#include "zvProfilerUNit.h"

#include <QPointer>
#include <gtest/gtest.h>

namespace {
// Runs scripts against the bindings of the profiler, the VAT totals and the price functions, and
// compares what they leave behind with native state or native results. SetUp registers the script
// modules afresh, sets three VAT rates and default tax settings, and empties the global profiler;
// TearDown resets this shared state so that one test does not leak into the next. A test passes
// its text to runScript(), then reads the script's variables with num() or looks at the C++
// objects directly. The last test runs no script and checks the generated description of the
// registered functions.
class scripting_Bindings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetProcessFormatSettings(RussianFormatSettings());
        ScriptModuleList::instance().ResetForTests();
        RegisterScriptModules();
        // These rates decide the buckets of a new TSummary, so the indexes and counts expected
        // further down depend on this list.
        SetEnumArrValues("nds", {"0", "10", "20"});
        setTaxSettings(TaxSettings());
        zvProfiler()->Init();
    }
    void TearDown() override
    {
        setTaxSettings(TaxSettings());
        SetEnumArrValues("nds", {});
        zvProfiler()->Init();
        dt::SetNowForTests(0);
        ScriptModuleList::instance().ResetForTests();
    }
    // Compiles and runs the text; false with the error text when either fails.
    static ::testing::AssertionResult runScript(TMyFastScript &s, const QString &text)
    {
        // Replaces the previous text, so one script object can run several programs in turn;
        // variables must be read before the next run.
        s.SetText(text);
        if (!s.Compile())
            return ::testing::AssertionFailure() << s.ErrorMsg.toStdString() << " at " << s.ErrorPos.toStdString();
        // A script error becomes a failed assertion carrying its message, so the caller's
        // ASSERT_TRUE prints the reason.
        try {
            s.Execute();
        } catch (const Exception &e) {
            return ::testing::AssertionFailure() << e.message().toStdString();
        }
        return ::testing::AssertionSuccess();
    }
    static double num(TMyFastScript &s, const char *name) { return s.GetVariable(name).toDouble(); }
};
} // namespace

TEST_F(scripting_Bindings, ScriptsTimePointsThroughTheGlobalProfiler)
{
    TMyFastScript s;
    ASSERT_TRUE(runScript(s, "begin\n"
                             "  zvProfiler.Start('a', 'g1');\n"
                             "  zvProfiler.Start('A');\n"
                             "  zvProfiler.Stop('a');\n"
                             "  zvProfiler.Start('y');\n"
                             "  zvProfiler.Stop('Y');\n"
                             "  zvProfiler.Stop('never started');\n"
                             "  zvProfiler.ShowResults;\n"
                             "end."));
    TzvProfiler *p = zvProfiler();
    // Names are compared without regard to case: 'a' and 'A' share one point, as do 'y' and 'Y'.
    // Stopping a name that was never started adds no point, which leaves two.
    ASSERT_EQ(p->Pointers.size(), 2u);
    EXPECT_EQ(p->Pointers[0].pName, "A");
    EXPECT_EQ(p->Pointers[0].pGroupName, "G1");
    // Two starts are counted; the second one, given without a group, leaves the point in G1.
    EXPECT_EQ(p->Pointers[0].pCount, 2);
    ASSERT_EQ(p->GrPointers.size(), 2u); // ShowResults ran the totals
    EXPECT_EQ(p->GrPointers[0].pGroupName, "G1");
    // 'y' was started without a group, so its totals land in the default group.
    EXPECT_EQ(p->GrPointers[1].pGroupName, "Other groups");
    // Two starts of A and one of Y make 3.
    EXPECT_EQ(p->FullCount, 3);

    ASSERT_TRUE(runScript(s, "begin zvProfiler.Init; zvProfiler.CalcResults; end."));
    EXPECT_TRUE(p->Pointers.empty());
    EXPECT_TRUE(p->GrPointers.empty());

    // Every call of the class answers 1.
    fs::fsClassEntry *c = s.Scope().FindClass("TzvProfiler");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->parentName, "TComponent");
    struct Call { const char *name; std::vector<Variant> args; };
    // The members are called directly, past the script parser, with names in upper case. INIT
    // stands last because the check after the loop expects it to have removed the point that START
    // made.
    const Call calls[] = {{"START", {Variant("z"), Variant("")}}, {"STOP", {Variant("z")}},
                          {"CALCRESULTS", {}}, {"SHOWRESULTS", {Variant(false)}}, {"INIT", {}}};
    for (const Call &call : calls) {
        fs::fsMember *m = c->FindMember(call.name);
        ASSERT_NE(m, nullptr) << call.name;
        // The table is const, so the call context gets a modifiable copy of the arguments.
        std::vector<Variant> args = call.args;
        fs::fsCallContext ctx{&s, p, c, QString::fromLatin1(call.name), args};
        EXPECT_EQ(m->call(ctx).toInt(), 1) << call.name;
    }
    EXPECT_TRUE(p->Pointers.empty());
}

TEST_F(scripting_Bindings, ScriptsFeedAndReadATSummary)
{
    TMyFastScript s;
    // The first row is 1.5 * 10 = 15 at output rate 10 and supplier rate 20. Reading CurrNDSOut
    // after Add gives 0, because Add resets the current row, so the second row sets its fields
    // again. Its 120 and 18 are set before ClearTMPFull and AddOther and must survive both calls
    // to reach Add.
    ASSERT_TRUE(runScript(s, "var t: TSummary; n, v, o, i, k, miss: integer; a, b, c, d, pct, q: currency;\n"
                             "begin\n"
                             "  t := TSummary.Create(nil);\n"
                             "  n := t.GetIndexCount;\n"
                             "  v := t.GetValue(3);\n"
                             "  t.CurrQuantity := 1.5; t.CurrPriceOut := 10; t.CurrNDSOut := 10; t.CurrNDSSup := 20;\n"
                             "  t.Add;\n"
                             "  a := t.GetSummaryOUT;\n"
                             "  o := t.CurrNDSOut;\n"
                             "  t.CurrQuantity := 1; t.CurrSummaryOut := 120; t.CurrNDSOut := 18;\n"
                             "  t.ClearTMPFull; t.AddOther;\n"
                             "  t.Add;\n"
                             "  b := t.GetSummaryNDSOUT(2147483647);\n"
                             "  c := t.GetSummaryOUT(10, 20);\n"
                             "  d := t.GetSummaryOUT(10, 0);\n"
                             "  pct := t.GetSummaryPercent;\n"
                             "  i := t.AddIndex(18);\n"
                             "  k := t.GetIndex(18);\n"
                             "  miss := t.GetIndex(7);\n"
                             "  t.ClearTMP;\n"
                             "  t.Clear;\n"
                             "  q := t.GetSummaryOUT;\n"
                             "  t.Caption := 'Накладная';\n"
                             "  t.Free;\n"
                             "end."));
    struct Case { const char *var; double value; };
    // Three rates plus a catch-all bucket valued 2147483647 give n = 4, with that bucket at index
    // 3. Rate 18 is not listed, so its tax goes there: 120 * 18 / 118 = 18.3051 to four places.
    // AddIndex(18) then appends index 4, which GetIndex finds, while the unknown rate 7 gives -1.
    // The pair (10, 20) selects the first row's 15, and (10, 0) matches nothing.
    const Case cases[] = {{"n", 4},     {"v", 2147483647}, {"a", 15},    {"o", 0},   {"b", 18.3051},
                          {"c", 15},    {"d", 0},          {"pct", 100}, {"i", 4},   {"k", 4},
                          {"miss", -1}, {"q", 0}};
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(num(s, c.var), c.value) << c.var;

    // A bad bucket index stops the script with the totals' own message.
    s.SetText("var t: TSummary; begin t := TSummary.Create(nil); try t.GetValue(7); finally t.Free; end; end.");
    ASSERT_TRUE(s.Compile()) << s.ErrorMsg.toStdString();
    try {
        s.Execute();
        ADD_FAILURE() << "no error";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.message().contains(
            "Неверный индекс \"7\" для массива значений ставок НДС (Функция TSummary.GetValue)"))
            << e.message().toStdString();
    }

    // An owner given by the script keeps the object.
    QObject owner;
    // The script can name the C++ object only after it is added here. The script does not call
    // Free, so the summary remains a child of owner, whose destructor deletes it.
    s.AddObject("Owner", &owner);
    ASSERT_TRUE(runScript(s, "var t: TSummary; begin t := TSummary.Create(Owner); t.FreeOnClose := true; end."));
    auto kids = owner.findChildren<TSummary *>();
    ASSERT_EQ(kids.size(), 1);
    EXPECT_TRUE(kids[0]->FreeOnClose);
}

TEST_F(scripting_Bindings, VisibleGoesThroughTheWindowCalls)
{
    TMyFastScript s;
    const char *text = "var t: TSummary; before, after: boolean;\n"
                       "begin\n"
                       "  t := TSummary.Create(nil);\n"
                       "  before := t.Visible;\n"
                       "  t.Visible := true;\n"
                       "  after := t.Visible;\n"
                       "  t.Visible := false;\n"
                       "  t.Free;\n"
                       "end.";
    // Without a window library: nothing is shown.
    ASSERT_TRUE(runScript(s, text));
    // Although the script has just assigned true, the property reads false when there is no window
    // to show.
    EXPECT_FALSE(s.GetVariable("after").toBool());

    std::vector<bool> shown;
    bool open = false;
    // The first call answers whether the window is open, the second shows or hides it. Both
    // capture locals of this test by reference, so they must be taken out again before it ends.
    SetSummaryWindowCalls({[&](TSummary &) { return open; },
                           [&](TSummary &, bool v) {
                               shown.push_back(v);
                               open = v;
                           }});
    ASSERT_TRUE(runScript(s, text));
    SetSummaryWindowCalls({});
    EXPECT_FALSE(s.GetVariable("before").toBool());
    EXPECT_TRUE(s.GetVariable("after").toBool());
    // Two assignments give exactly two entries: reading Visible records nothing, and Free on the
    // already hidden summary adds no further hide.
    EXPECT_EQ(shown, std::vector<bool>({true, false}));
}

TEST_F(scripting_Bindings, PriceFunctionsTakeTheSettingsForMinusOne)
{
    TMyFastScript s;
    // The tax handling type changes the sale price; -1 must pick the snapshot's.
    const auto price = [](int type) {
        return GetOutPriceFromFirstPercent(25, Currency::fromDouble(100), Currency::fromDouble(80), Currency(), Currency(),
                                           20, 10, 0, 0, 0, int16_t(type), 0);
    };
    const auto percent = [](int type) {
        return GetFirstPercent(Currency::fromDouble(130), Currency::fromDouble(100), Currency::fromDouble(80), Currency(),
                               Currency(), 20, 10, 0, 0, int16_t(type), 0);
    };
    QSet<qint64> distinct;
    // If all four types gave the same price, the comparisons below would pass even with the
    // setting ignored, so at least two different prices are required first.
    for (int type = 0; type <= 3; ++type)
        distinct.insert(price(type).raw());
    ASSERT_GT(distinct.size(), 1) << "the case does not tell the types apart";

    for (int type = 0; type <= 3; ++type) {
        TaxSettings t;
        t.FirstNacenType = type;
        // The settings must be in place before the script runs, since p and f leave out the type
        // argument and take it from here. The native helpers get the type as an argument instead.
        setTaxSettings(t);
        ASSERT_TRUE(runScript(s, "var p, p2: currency; f, f2: double;\n"
                                 "begin\n"
                                 "  p := GetOutPriceFromFirstPercent(25, 100, 80, 0, 0, 20, 10, 0, 0);\n"
                                 "  p2 := GetOutPriceFromFirstPercent(25, 100, 80, 0, 0, 20, 10, 0, 0, 0, 1, 0);\n"
                                 "  f := GetFirstPercent(130, 100, 80, 0, 0, 20, 10, 0);\n"
                                 "  f2 := GetFirstPercent(130, 100, 80, 0, 0, 20, 10, 0, 0, 1);\n"
                                 "end."));
        // p must change with the loop's type, whereas p2 passes 1 itself and must stay at the
        // price for type 1 on every pass. f and f2 repeat this for the percentage.
        EXPECT_DOUBLE_EQ(num(s, "p"), price(type).toDouble()) << type;
        EXPECT_DOUBLE_EQ(num(s, "p2"), price(1).toDouble()) << type; // given explicitly
        EXPECT_DOUBLE_EQ(num(s, "f"), percent(type)) << type;
        EXPECT_DOUBLE_EQ(num(s, "f2"), percent(1)) << type;
    }

    ASSERT_TRUE(runScript(s, "var g, sp, sp1, pc, pr, m: double;\n"
                             "begin\n"
                             "  g := GetGetSummary(stNDS, 120, 20);\n"
                             "  sp := GetSummaryP(stNDS, 12, 2, 20);\n"
                             "  sp1 := GetSummaryP1(stNDS, 12, 3, 2, 20);\n"
                             "  pc := GetPercent(150, 100);\n"
                             "  pr := GetPercent(1, 3, -2);\n"
                             "  m := CheckMaxPercent(30, 100, false, false);\n"
                             "end."));
    struct Case { const char *var; double value; };
    // Tax contained in 120 at 20 percent is 120 * 20 / 120 = 20. For sp the total is 12 * 2 = 24,
    // which holds 4; for sp1 the quantity is the fraction 3/2, so the total is 18 and holds 3. 150
    // exceeds 100 by 50 percent. pr and m are compared with the native functions, which shows that
    // the arguments arrive unchanged and in order.
    const Case cases[] = {{"g", 20}, {"sp", 4}, {"sp1", 3}, {"pc", 50}, {"pr", GetPercent(1, 3, -2)},
                          {"m", CheckMaxPercent(30, Currency::fromDouble(100), false, false)}};
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(num(s, c.var), c.value) << c.var;
}

TEST_F(scripting_Bindings, FreshHostDescribesBothModules)
{
    const QString xml = DescribeFunctionSet();
    const int peloria = xml.indexOf("<Category name=\"Peloria\">");
    ASSERT_GE(peloria, 0);
    // Cutting out the text up to the closing tag makes the first list prove that the functions sit
    // in this category, not merely somewhere in the document.
    const int end = xml.indexOf("</Category>", peloria);
    const QString category = xml.mid(peloria, end - peloria);
    // The signatures are matched character by character, including their uneven spacing and case,
    // so reformatting a declaration in the registration breaks this test.
    for (const char *needle :
         {"function GetOutPriceFromFirstPercent(Percent: double; PriceIN : Currency;  PriceFirst: Currency;",
          "description=\"Вычислить цену продажи по проценту наценки от производителя\"",
          "text=\"function GetPercent(MaxValue, MinValue: double; RoundN: integer = -100): double\"",
          "function GetFirstPercent(PriceOut, PriceIn, PriceFirst, PriceRegistry, PriceRegistryInvoice: currency;",
          "function CheckMaxPercent(CurrMaxPercent :double; FirstPrice :Currency;",
          "function GetGetSummary(ParType: TSummaryType; Summary: currency;",
          "function GetSummaryP(ParType: TSummaryType; Price :currency; QuantityDBL :double;",
          "function GetSummaryP1(ParType: TSummaryType; Price :currency; Quantity :int64; QuantityDNMR :integer;"})
        EXPECT_TRUE(category.contains(QString::fromUtf8(needle))) << needle;
    // Classes, the enumeration, the variable and the methods are looked for in the whole
    // description, since they need not be in the category above.
    for (const char *needle : {"<Class text=\"TSummary = TComponent\">", "<Class text=\"TzvProfiler = TComponent\">",
                               "TSummaryType: (stSummaryFull, stSummaryNoNDS, stNDS)",
                               "<Variable text=\"zvProfiler: TzvProfiler\"/>",
                               "procedure ShowResults(Modal :boolean = false)",
                               "function GetSummaryNDSSUP(NDS :integer = -1; NDSGR :integer=-1) :currency",
                               "procedure ClearTMPFull", "procedure AddOther"})
        EXPECT_TRUE(xml.contains(QString::fromUtf8(needle))) << needle;
}
