// The hard stop's choice of attachments.
#include "HardDisconnect.h"

#include <gtest/gtest.h>

TEST(data, HardStopTakesOnlyRepeatedOldStopsOfForeignAttachments)
{
    const qint64 mainID = 7, now = 5000;
    struct Case { WaitStopState w; bool taken; };
    const Case cases[] = {
        {{42, 2, 3999}, true},   // two presses, first 1001 ms back
        {{42, 5, 0}, true},
        {{42, 2, 4000}, false},  // exactly 1000 ms: not more
        {{42, 1, 0}, false},     // one press
        {{0, 3, 0}, false},      // not connected yet
        {{mainID, 3, 0}, false}, // the main connection itself
        {{42, 0, 0}, false},
    };
    for (const Case &c : cases) {
        const auto ids = SelectHardStopAttachments({c.w}, mainID, now);
        EXPECT_EQ(!ids.empty(), c.taken) << c.w.AttachmentID << " " << c.w.StoppingCNT << " " << c.w.StoppingStartTC;
    }
    const auto ids = SelectHardStopAttachments({{1, 2, 0}, {2, 1, 0}, {3, 2, 0}}, mainID, now);
    EXPECT_EQ(ids, (std::vector<qint64>{1, 3}));
}
