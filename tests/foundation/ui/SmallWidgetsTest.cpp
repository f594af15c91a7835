/*
 * Drives two small pieces of UI directly, with no user input. The first test opens and closes a
 * TzvStrEdit by text and by button and counts its events. The second passes a font and a colour
 * through the font form, then answers the modal colour dialog from a handler set beforehand.
 */
#include "ColorBox.h"
#include "zvColorDialogForm.h"
#include "zvFontDialogForm.h"
#include "zvStrEdit.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSpinBox>
#include <gtest/gtest.h>

#include "ModalHelper.h"

namespace {

TEST(foundation_ui, StrEditOpensByTextAndButton)
{
    TzvStrEdit e;
    int events = 0;
    // Counts an event only when its sender is the edit itself, not its inner button.
    e.OnButtonClick = [&](QObject *s) { events += s == &e; };
    EXPECT_EQ(e.toolTip(), QStringLiteral("+/- : Включить=выключить дополнительную строку!"));
    EXPECT_EQ(e.CaptionText(), QStringLiteral("Дополнительно:"));
    EXPECT_FALSE(e.IsOpened());
    e.SetText(QString()); // closed stays closed
    EXPECT_FALSE(e.IsOpened());
    EXPECT_FALSE(e.FEdit->isEnabled());
    e.SetText(QStringLiteral("срочно"));
    EXPECT_TRUE(e.IsOpened());
    EXPECT_TRUE(e.FEdit->isEnabled());
    e.SetText(QString()); // open stays open
    EXPECT_TRUE(e.IsOpened());
    e.findChild<QToolButton *>(QStringLiteral("FButton"))->click();
    EXPECT_FALSE(e.IsOpened());
    e.FButton->click();
    EXPECT_TRUE(e.IsOpened());
    // One event for each change of state: the text opens, one click closes, the next opens.
    EXPECT_EQ(events, 3);
}

TEST(foundation_ui, FontAndColourDialogs)
{
    TzvFontDialogForm f;
    QFont font(QStringLiteral("DejaVu Sans"), 14);
    font.setItalic(true);
    TColor color = clRed;
    f.SetSelectedFont(&font, &color);
    EXPECT_EQ(f.FontSizeEdit->value(), 14);
    EXPECT_TRUE(f.CheckItalic->isChecked());
    EXPECT_FALSE(f.CheckBold->isChecked());
    f.CheckBold->setChecked(true);
    f.FontSizeEdit->setValue(9);
    QFont out;
    // Starts at 0 so that clRed below can only have come from the form.
    TColor outColor = 0;
    f.GetSelectedFont(&out, &outColor);
    EXPECT_TRUE(out.bold());
    EXPECT_TRUE(out.italic());
    EXPECT_EQ(out.pointSize(), 9);
    EXPECT_EQ(outColor, clRed);

    TColor c = clBlue;
    OnModal([](QDialog *d) {
        d->findChild<ColorBox *>(QStringLiteral("ColorBox1"))->SetSelected(clGreen);
        Click(d, "BtnOk");
    }, QStringLiteral("zvColorDialogForm"));
    EXPECT_TRUE(ExecuteColorDialog(c));
    EXPECT_EQ(c, clGreen);
    OnModal([](QDialog *d) {
        d->findChild<ColorBox *>(QStringLiteral("ColorBox1"))->SetSelected(clRed);
        Click(d, "BtnCancel");
    }, QStringLiteral("zvColorDialogForm"));
    EXPECT_FALSE(ExecuteColorDialog(c));
    // Cancel leaves the caller's colour alone, although clRed was selected in the box.
    EXPECT_EQ(c, clGreen);
}

} // namespace
