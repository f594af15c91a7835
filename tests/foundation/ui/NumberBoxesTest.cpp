#include "FormatSettings.h"
#include "NumberBoxes.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

// With the Russian formats a number box shows "0,00" whatever the machine's locale, and a number
// typed with a point or a comma is the same number; with a point as the formats' separator the box
// shows "0.00" and takes a comma typed as the point.
TEST(foundation_NumberBoxes, BoxesShowTheFormatsSeparatorAndTakeBoth)
{
    InstallNumberBoxes();
    const FormatSettings before = GetFormatSettings();
    struct Restore
    {
        FormatSettings fs;
        ~Restore() { SetProcessFormatSettings(fs); }
    } restore{before};
    for (const QChar separator : {QLatin1Char(','), QLatin1Char('.')}) {
        SCOPED_TRACE(std::string(1, char(separator.unicode())));
        FormatSettings fs = RussianFormatSettings();
        fs.DecimalSeparator = separator;
        SetProcessFormatSettings(fs);
        QDoubleSpinBox box;
        box.setRange(-100, 100);
        box.show();
        QApplication::processEvents();
        EXPECT_EQ(box.text(), separator == QLatin1Char(',') ? QStringLiteral("0,00") : QStringLiteral("0.00"));
        for (const char *typed : {"12.5", "12,5"}) {
            SCOPED_TRACE(typed);
            QLineEdit *line = box.findChild<QLineEdit *>();
            ASSERT_NE(line, nullptr);
            line->selectAll();
            QTest::keyClicks(line, QString::fromLatin1(typed));
            box.interpretText();
            EXPECT_DOUBLE_EQ(box.value(), 12.5);
        }
    }
}
