// The layout switches follow the rights keys, through the report manager's switch setter when
// the report manager is there.
#include "RepoEdit.h"
#include "RepoEditBackend.h"

#include <gtest/gtest.h>

#include <set>

#if __has_include("RepoManager.h")
#include "RepoManager.h"
#define VEX_HAVE_REPO_MANAGER 1
#endif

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
        SetLayoutSwitchesFromPolicy(policy);
        EXPECT_EQ(LayoutPrintingEnabled, c.printing);
        EXPECT_EQ(LayoutEditingEnabled, c.editing);
    }
    EXPECT_NE(FindReportBackend(rtQR), nullptr);
}
