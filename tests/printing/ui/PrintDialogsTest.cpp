// The variant dialog, the style dialogs and the barcode editor, offscreen.
#include "BarcodePainter.h"
#include "EditBarCodeUnit.h"
#include "RepoManagerFormStyleUnit.h"
#include "VarConfirmUnit.h"
#include "VarFormStyleUnit.h"

#include "RepoEdit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QLineEdit>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

// The editing flag is set before each dialog is constructed, and the buttons are checked against
// the value in force at that time: off for the first, on for the third.
TEST(printing_ui, VariantDialogsStackAndFollowTheEditingRight)
{
    TRepoEdit edit;
    LayoutEditingEnabled = false;
    TVarConfirmForm first(&edit);
    // The first dialog must be placed and visible before the second is constructed, because the
    // second is expected one small caption height lower. With a caption of 20, y goes from 100 to
    // 120.
    first.move(100, 100);
    first.show();
    TVarConfirmForm second(&edit);
    EXPECT_EQ(second.pos().y() - first.pos().y(), SmallCaptionHeight(&second));
    // Without this, a height of 0 would let two exactly overlapping dialogs pass the check above.
    EXPECT_GT(SmallCaptionHeight(&second), 0);
    EXPECT_FALSE(first.BitBtnEdit->isEnabled());
    EXPECT_FALSE(first.NEdit->isEnabled());
    EXPECT_FALSE(first.NCreateQR->isEnabled());
    EXPECT_FALSE(first.NDelete->isEnabled());
    LayoutEditingEnabled = true;
    TVarConfirmForm third(&edit);
    EXPECT_TRUE(third.BitBtnEdit->isEnabled());

    // The state goes in and comes back; the results are the dialog's.
    TVarConfirmState st;
    st.Printers = QStringList{"По умолчанию", "Принтер 2"};
    st.Printer = "Принтер 2";
    st.Variants = QStringList{"- Вариант по умолчанию -", "Склад"};
    // Counted from zero, so 1 selects the second variant in the list.
    st.Selected = 1;
    st.Count = 3;
    st.InOnePaper = true;
    third.LoadState(st);
    TVarConfirmState back;
    third.SaveState(back);
    EXPECT_EQ(back.Printer, "Принтер 2");
    EXPECT_EQ(back.Selected, 1);
    EXPECT_EQ(back.Count, 3);
    EXPECT_TRUE(back.InOnePaper);
    struct Case
    {
        QPushButton *button;
        int result;
    };
    // The third dialog is used because a disabled button ignores click(), and its edit button is
    // enabled.
    for (const Case &c : {Case{third.BitBtnPrint, 1}, Case{third.BitBtnPreview, 6}, Case{third.BitBtnEdit, 4}, Case{third.BitBtnNo, 2}}) {
        // Cleared each time, so a button that sets nothing cannot pass on the result of the one
        // before.
        third.setResult(0);
        c.button->click();
        EXPECT_EQ(third.result(), c.result);
    }
}

TEST(printing_ui, StyleDialogsSetThePreviewStyle)
{
    TVarFormStyleForm f;
    f.SetItemIndex(1);
    EXPECT_EQ(f.ItemIndex(), 1);
    // The button is looked up by its object name, so renaming it in the form breaks this test.
    f.findChild<QPushButton *>("BitBtnOk")->click();
    EXPECT_EQ(f.result(), 1);
    TRepoManagerFormStyleForm m;
    EXPECT_TRUE(m.RadioNormal->isChecked());
    m.findChild<QPushButton *>("BitBtnCancel")->click();
    // Cancelling gives 2 here, not the 0 of QDialog::Rejected.
    EXPECT_EQ(m.result(), 2);
}

// The expression buttons depend on a builder shared by all forms. The first form is made with none
// and hides them, the second is made after one is set and shows them.
TEST(printing_ui, BarcodeEditorEditsTheSample)
{
    SetBarcodeExpressionBuilder(nullptr);
    TEditBarCodeForm f;
    EXPECT_EQ(f.windowTitle(), "Редактор штрих-кодов");
    EXPECT_TRUE(f.SpeedButton1->isHidden());
    EXPECT_TRUE(f.SpeedButton2->isHidden());
    // The caller copies a barcode in and asks the controls to show it.
    TREBarcode b;
    b.Value = "frds.CODE";
    b.BarcodeType = bcCode128;
    b.CheckFormat = false;
    b.NullsBefore = false;
    // Subset 1 corresponds to button B and 0 to button A, as the checks below show.
    b.Code128Subset = 1;
    f.EditBarcode->Barcode = b;
    f.CheckButtons();
    EXPECT_EQ(f.EditValue->text(), "frds.CODE");
    EXPECT_EQ(f.EditType->currentText(), "Code128");
    EXPECT_TRUE(f.ButtonB->isChecked());
    EXPECT_FALSE(f.CheckFormat->isChecked());
    // Ticking "Недостающие нули - спереди" ticks "Контролировать формат".
    f.CheckNullBefore->setChecked(true);
    EXPECT_TRUE(f.CheckFormat->isChecked());
    EXPECT_TRUE(f.EditBarcode->Barcode.CheckFormat);
    EXPECT_TRUE(f.EditBarcode->Barcode.NullsBefore);
    // The enum value serves as the row number, so the rows of the list must stay in the order of
    // the enum.
    f.EditType->setCurrentIndex(bcEAN_13);
    f.EditValue->setText("CODE");
    f.ButtonA->setChecked(true);
    EXPECT_EQ(f.EditBarcode->Barcode.BarcodeType, int(bcEAN_13));
    EXPECT_EQ(f.EditBarcode->Barcode.Value, "CODE");
    EXPECT_EQ(f.EditBarcode->Barcode.Code128Subset, 0);
    // The sample reads as 123 filled with zeros in front to 12 digits, plus the EAN check digit:
    // 1*3 + 2*1 + 3*3 = 14, and 6 more makes 20.
    EXPECT_EQ(f.EditBarcode->SampleCode(), "0000000001236");
    f.EditBarcode->resize(320, 110);
    const QImage shot = f.EditBarcode->grab().toImage();
    // Counts dark pixels along a single row a third of the way down, which crosses the upright
    // bars.
    int dark = 0;
    for (int x = 0; x < shot.width(); ++x)
        dark += qGray(shot.pixel(x, shot.height() / 3)) < 100 ? 1 : 0;
    EXPECT_GT(dark, 20); // the sample is drawn

    // Stands in for the expression dialog. It adds "+1" only for this one prompt, so the "A+1"
    // expected below also proves which prompt the button passes.
    SetBarcodeExpressionBuilder([](QWidget *, const QString &prompt, QString &expr) {
        expr = prompt == "Введите выражение" ? expr + "+1" : expr;
        return true;
    });
    TEditBarCodeForm g;
    EXPECT_FALSE(g.SpeedButton1->isHidden());
    g.EditValue->setText("A");
    g.SpeedButton1->click();
    EXPECT_EQ(g.EditValue->text(), "A+1");
    // The builder outlives the form, so it is removed to keep it from reaching later tests.
    SetBarcodeExpressionBuilder(nullptr);
}
