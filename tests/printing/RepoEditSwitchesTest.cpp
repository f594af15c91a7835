// The layout switches follow the rights keys through the report manager's switch setter.
#include "RepoEdit.h"
#include "RepoEditBackend.h"
#include "RepoManager.h"

#include <gtest/gtest.h>

#include <set>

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
        SetPrintSwitchesFromPolicy([&c](const QString &key) { return !c.denied.count(key); });
        EXPECT_EQ(LayoutPrintingEnabled, c.printing);
        EXPECT_EQ(LayoutEditingEnabled, c.editing);
    }
    EXPECT_NE(FindReportBackend(rtQR), nullptr);
}
