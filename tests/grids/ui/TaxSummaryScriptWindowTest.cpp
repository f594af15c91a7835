// Scripts reach the totals window through TSummary's Visible.
#include "DataModule.h"
#include "TaxSummaryForm.h"
#include "TaxSummaryScript.h"
#include "TaxSummaryScriptWindow.h"
#include "zvDBGridControl.h"

#include <gtest/gtest.h>

// Switches a summary's visibility the way a script does, first with no window calls installed and
// then with the real ones, checking that SummaryVisible and SummaryForm agree at each step.
TEST(grids_ui, SummaryVisibleShowsAndFreesTheWindow)
{
    SetEnumArrValues(QStringLiteral("nds"), {"0", "10", "20"});
    TSummary s(nullptr, QStringLiteral("Чек 7"));
    SetSummaryWindowCalls({});
    SetSummaryVisible(s, true); // no window library: nothing happens
    EXPECT_EQ(SummaryForm(&s), nullptr);
    EXPECT_FALSE(SummaryVisible(s));

    InstallTaxSummaryScriptWindow();
    EXPECT_FALSE(SummaryVisible(s));
    SetSummaryVisible(s, true);
    TTaxSummaryForm *f = SummaryForm(&s);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Итого: Чек 7"));
    EXPECT_EQ(f->CDS.RecordCount(), 4); // three rates and the totals line
    EXPECT_TRUE(SummaryVisible(s));
    f->zvDBGrid1->SetSaverEnabled(false);
    SetSummaryVisible(s, false);
    EXPECT_EQ(SummaryForm(&s), nullptr);
    EXPECT_FALSE(SummaryVisible(s));
    // The installed calls and the "nds" list are shared by the whole process, so both are emptied
    // for the tests that follow.
    SetSummaryWindowCalls({});
    SetEnumArrValues(QStringLiteral("nds"), {});
}
