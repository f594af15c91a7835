/*
 * Checks that codes 1 and 2 give their Russian names and that 0, 3 and -1 give empty text.
 */
#include "BoxTypeName.h"
#include "GoodsFixture.h"

TEST_F(goods, BoxTypeNameNamesOpenAndClosedBoxesOnly)
{
    struct Case { int code; const char *text; };
    const Case cases[] = {{1, "Открытая"}, {2, "Закрытая"}, {0, ""}, {3, ""}, {-1, ""}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(BoxTypeName(c.code), QString::fromUtf8(c.text));
    }
}
