/*
 * Checks that the dash or arrow marks in front of captions are removed or replaced, first on plain
 * strings and then on real widgets. The string test fixes which texts count as captions and which
 * as values. The widget test installs the rule for the application and expects it to take effect
 * whenever a widget is shown.
 */
#include "ReadableCaptions.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

TEST(foundation_ui_ReadableCaptions, MarksGoAndValuesStay)
{
    // A leading dash goes when a letter or an opening bracket follows, with or without blanks
    // between. It stays before a digit, before another dash or a comma, and when it stands alone,
    // so amounts and placeholders survive. Dashes further inside are kept, and "->" becomes an
    // arrow followed by exactly one space.
    const struct
    {
        const char *text, *shown;
    } cases[] = {
        {"-ИНН", "ИНН"},
        {"- склад", "склад"},
        {"  - серия", "серия"},
        {"-eng", "eng"},
        {"-штрих-код", "штрих-код"},
        {"- остаток на дату\n (по-умолчанию - сегодня)", "остаток на дату\n (по-умолчанию - сегодня)"},
        {"-(даты накладных)", "(даты накладных)"},
        {"->Расход", "→ Расход"},
        {"-> Приход", "→ Приход"},
        // values and plain captions as they are
        {"-", "-"},
        {"-5,00", "-5,00"},
        {"- 12", "- 12"},
        {"--", "--"},
        {"-,--", "-,--"},
        {"Склад", "Склад"},
        {"Склад - основной", "Склад - основной"},
        {"", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ReadableCaption(QString::fromUtf8(c.text)), QString::fromUtf8(c.shown));
    }
}

// Captions set before the window shows and after it was first shown read without their marks.
TEST(foundation_ui_ReadableCaptions, WindowsShowTheirCaptionsWithoutMarks)
{
    InstallReadableCaptions();
    InstallReadableCaptions(); // once for the application
    QDialog d;
    auto *layout = new QVBoxLayout(&d);
    auto *label = new QLabel(QStringLiteral("-ИНН"), &d);
    auto *value = new QLabel(QStringLiteral("-"), &d);
    auto *check = new QCheckBox(QStringLiteral("- весовые товары"), &d);
    auto *group = new QGroupBox(QStringLiteral("-eng"), &d);
    auto *bar = new QToolBar(&d);
    // The mark sits on the action and not on a widget, so the rule has to reach a tool bar's
    // actions as well.
    QAction *over = bar->addAction(QStringLiteral("->Расход"));
    for (QWidget *w : {static_cast<QWidget *>(label), static_cast<QWidget *>(value), static_cast<QWidget *>(check),
                       static_cast<QWidget *>(group), static_cast<QWidget *>(bar)})
        layout->addWidget(w);
    // No events are processed before the checks, so the captions must already be changed when
    // show() returns. The text itself is replaced, not just its painting.
    d.show();
    EXPECT_EQ(label->text(), QStringLiteral("ИНН"));
    EXPECT_EQ(value->text(), QStringLiteral("-"));
    EXPECT_EQ(check->text(), QStringLiteral("весовые товары"));
    EXPECT_EQ(group->title(), QStringLiteral("eng"));
    EXPECT_EQ(over->text(), QStringLiteral("→ Расход"));
    // A label shown later, or shown again after its caption changed.
    auto *late = new QLabel(QStringLiteral("-штрих-код"), &d);
    layout->addWidget(late);
    // A child added to a window that is already visible stays hidden until shown itself, and that
    // show is what cleans its caption.
    late->show();
    EXPECT_EQ(late->text(), QStringLiteral("штрих-код"));
    label->hide();
    // Set while the label is hidden; the next show has to treat the new text even though this
    // label was treated before.
    label->setText(QStringLiteral("-КПП"));
    label->show();
    EXPECT_EQ(label->text(), QStringLiteral("КПП"));
}
