// Texts of HTTP status codes: the constants' names with their descriptions for exactly the forty
// named codes, nothing for any other.
#include "HttpStatusTexts.h"

#include <gtest/gtest.h>

TEST(channels, HttpStatusTexts)
{
    struct Case
    {
        int code;
        const char *text;
    };
    const Case cases[] = {
        {200, "HTTP_STATUS_OK: The request completed successfully."},
        {100, "HTTP_STATUS_CONTINUE:  The request can be continued."},
        {404, "HTTP_STATUS_NOT_FOUND: The server has not found anything that matches the requested URI."},
        {449, "HTTP_STATUS_RETRY_WITH: The request should be retried after doing the appropriate action."},
        {505, "HTTP_STATUS_VERSION_NOT_SUP: The server does not support the HTTP protocol version that was used in the "
              "request message."},
        {306, ""}, {416, ""}, {418, ""}, {0, ""}, {-404, ""}, {1404, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(HttpStatusText(c.code).toStdString(), c.text);
    }
    // Every named code has a text of its own constant, and there are exactly forty of them.
    int named = 0;
    for (int code = 0; code < 1000; ++code) {
        const QString t = HttpStatusText(code);
        if (t.isEmpty())
            continue;
        ++named;
        SCOPED_TRACE(code);
        EXPECT_TRUE(t.startsWith(QStringLiteral("HTTP_STATUS_")));
        EXPECT_EQ(t.count(QStringLiteral(": ")), 1);
    }
    EXPECT_EQ(named, 40);
}
