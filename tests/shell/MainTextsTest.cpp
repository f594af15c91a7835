/*
 * Builds the main window's caption, status line and user label from fixed inputs and compares them
 * with the exact strings expected, blanks included. No window or database is opened.
 */
#include "MainTexts.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(shell, CaptionStatusAndUserTexts)
{
    // The database by its short name, whatever the folder separator.
    const struct
    {
        QString Server, Database, Caption;
    } captions[] = {
        {QString(), u"/tmp/x/main.fdb"_s, u"Vexlager -  База :main.fdb:"_s},
        {u"srv"_s, u"/tmp/x/main.fdb"_s, u"Vexlager -  База :srv:main.fdb:"_s},
        {u"srv/3051"_s, u"d:\\db\\main.fdb"_s, u"Vexlager -  База :srv/3051:main.fdb:"_s},
        {QString(), u"main.fdb"_s, u"Vexlager -  База :main.fdb:"_s},
    };
    for (const auto &c : captions) {
        SCOPED_TRACE(c.Database.toStdString());
        EXPECT_EQ(CaptionText(u"Vexlager"_s, c.Server, c.Database), c.Caption);
    }

    const DateTime day = dt::EncodeDate(2024, 1, 5) + 0.75;
    EXPECT_EQ(StatusText(QString(), day), u" Сегодня: 5 января 2024"_s);
    EXPECT_EQ(StatusText(QString(), dt::EncodeDate(2023, 12, 31)), u" Сегодня: 31 декабря 2023"_s);
    // A given text takes the place of the date. Each \r and each \n becomes one blank, so the pair
    // after the first word leaves two blanks and the lone \n one.
    EXPECT_EQ(StatusText(u"Две\r\nстроки\nтут"_s, day), u"Две  строки тут"_s);

    EXPECT_EQ(UserLabelText(QString(), u"admin"_s), u" admin "_s);
    EXPECT_EQ(UserLabelText(u"Иванов"_s, u"admin"_s), u" Иванов "_s);
}
