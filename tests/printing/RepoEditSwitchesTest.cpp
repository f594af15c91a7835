// The layout switches follow the rights keys, through the report manager's switch setter when
// the report manager is there.
#include "RepoEdit.h"
#include "RepoEditBackend.h"

#include <gtest/gtest.h>

#include <set>

#include "RepoManager.h"

TEST(printing, LayoutSwitchesFollowTheRightsKeys)
{
    RegisterRepoEditBackend();
    struct Case
    {
        std::set<QString> denied;
        bool printing, editing;
    };
    const Case cases[] = {
        {{"УСТАНОВКИ:ПЕЧАТЬ"}, false, true},
        {{"УСТАНОВКИ:ПЕЧАТЬ:РЕДАКТИРОВАНИЕ"}, true, false},
        {{}, true, true},
    };
    for (const Case &c : cases) {
        const auto policy = [&c](const QString &key) { return !c.denied.count(key); };
        // Through the report manager's setter, as the data module's after-connect step calls it.
        SetPrintSwitchesFromPolicy(policy);
        EXPECT_EQ(LayoutPrintingEnabled, c.printing);
        EXPECT_EQ(LayoutEditingEnabled, c.editing);
        EXPECT_EQ(PrintingEnabled(), c.printing);
    }
    EXPECT_NE(FindReportBackend(rtQR), nullptr);
}
