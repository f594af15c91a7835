// " Генератор штрих-кода" offscreen: the formatting of UPC/EAN codes and the enabling table, the
// options and font surviving a reopening, "Копировать в файл" writing a BMP that zbarimg reads,
// "Печатать" handing the layout the current picture, and a picture of the window with an EAN-13.
#include "../GoodsFixture.h"
#include "TestDirs.h"

#include "BarCodeForm.h"
#include "BarcodeReadBack.h"
#include "PrivateProgramFolder.h"
#include "RecordingUiPort.h"
#include "RepoManager.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

namespace {

class goods_BarCodeForm : public goods
{
protected:
    void SetUp() override
    {
        goods::SetUp();
        UsePrivateProgramFolder();
        QFile::remove(TBarCodeForm::SettingsFileName());
    }
    static void type(TBarCodeForm &f, int t) { f.EditType->setCurrentIndex(t); }
    // As the user sets a box (the click applies the options).
    static void setBox(QCheckBox *box, bool on)
    {
        if (box->isChecked() != on)
            box->click();
    }
};

} // namespace

TEST_F(goods_BarCodeForm, FormattingAndEnabling)
{
    TBarCodeForm f;
    struct Case
    {
        int type;
        bool frontZeros, formatEdit;
        QString input, drawn, field;
    };
    const QString ean3 = QStringLiteral("123000000000") + BarcodeCheckChar(bcEAN_13, QStringLiteral("123000000000"));
    const QString ean3f = QStringLiteral("000000000123") + BarcodeCheckChar(bcEAN_13, QStringLiteral("000000000123"));
    const std::vector<Case> cases = {
        {bcEAN_13, false, false, QStringLiteral("123"), ean3, QStringLiteral("123")},
        {bcEAN_13, true, false, QStringLiteral("123"), ean3f, QStringLiteral("123")},
        {bcEAN_13, true, true, QStringLiteral("123"), ean3f, ean3f},
        {bcEAN_13, false, false, QStringLiteral("40063813339312345678"), QStringLiteral("4006381333931"), QStringLiteral("400638133393")},
        {bcUPC_E, false, false, QStringLiteral("123"), QStringLiteral("123000"), QStringLiteral("123")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.input.toStdString());
        type(f, c.type);
        setBox(f.EditFirstNULL, c.frontZeros);
        setBox(f.CheckFormatEdit, c.formatEdit);
        f.EditBAR->setText(c.input);
        EXPECT_EQ(f.Drawn(), c.drawn);
        EXPECT_EQ(f.EditBAR->text(), c.field);
        EXPECT_EQ(f.Drawn().size(), c.type == bcEAN_13 ? 13 : 6);
    }
    type(f, bcUPC_E);
    EXPECT_FALSE(f.CheckControlCheck->isEnabled());
    type(f, bcCode128);
    EXPECT_TRUE(f.ButtonA->isEnabled());
    EXPECT_TRUE(f.ButtonB->isEnabled());
    for (QWidget *w : std::initializer_list<QWidget *>{f.EditDopBar, f.CheckFormat, f.EditFirstNULL, f.CheckControlCheck, f.CheckFormatEdit})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    f.EditBAR->setText(QStringLiteral("Vexlager-01"));
    EXPECT_EQ(f.Drawn(), QStringLiteral("Vexlager-01"));
}

TEST_F(goods_BarCodeForm, OptionsAndFontSurviveReopening)
{
    {
        TBarCodeForm f;
        type(f, bcCode39);
        setBox(f.CheckShowQuardChars, true);
        f.EditSpaceRatio->setValue(2.5);
        QFont font(QStringLiteral("DejaVu Sans"), 14);
        font.setBold(true);
        f.SetPictureFont(font);
    }
    ASSERT_TRUE(QFile::exists(TBarCodeForm::SettingsFileName()));
    TBarCodeForm g;
    EXPECT_EQ(g.EditType->currentIndex(), int(bcCode39));
    EXPECT_TRUE(g.CheckShowQuardChars->isChecked());
    EXPECT_DOUBLE_EQ(g.EditSpaceRatio->value(), 2.5);
    EXPECT_EQ(g.PictureFont().pointSize(), 14);
    EXPECT_TRUE(g.PictureFont().bold());
    EXPECT_EQ(g.PictureFont().family(), QStringLiteral("DejaVu Sans"));
}

TEST_F(goods_BarCodeForm, FileAndPrintCarryTheScannablePicture)
{
    if (!vex::test::ZbarAvailable())
        GTEST_SKIP() << "zbarimg is not installed";
    QTemporaryDir tmp;
    TBarCodeForm f;
    f.resize(700, 500);
    f.show();
    type(f, bcEAN_13);
    f.EditBAR->setText(QStringLiteral("400638133393"));
    const QString file = tmp.filePath(QStringLiteral("code.bmp"));
    FPort->PushAnswer(UiAnswer{1, 0, 0, file});
    ASSERT_TRUE(f.CopyToFile());
    EXPECT_EQ(FPort->Records(UiRecord::Query).value(0).Caption, QStringLiteral("Сохранить изображение штрих-кода"));
    // The file is a BMP; zbarimg here reads it through a PNG copy made from the file's own pixels.
    QImage bmp;
    ASSERT_TRUE(bmp.load(file, "BMP"));
    const QString copy = tmp.filePath(QStringLiteral("code.png"));
    ASSERT_TRUE(bmp.save(copy));
    EXPECT_EQ(vex::test::ZbarRead(copy), QStringLiteral("4006381333931"));

    // What the layout gets when it asks for data: the manager's data set, its row's PICTURE.
    EXPECT_EQ(f.RepoManager->GroupName, QStringLiteral("ГенераторШтрихкода"));
    ASSERT_EQ(f.RepoManager->DataSet(), &f.PrintData);
    f.RepoManager->OnNeedData(f.RepoManager);
    f.PrintData.First();
    const QByteArray picture = f.PrintData.FieldByName(QStringLiteral("PICTURE"))->Value().toBytes();
    ASSERT_FALSE(picture.isEmpty());
    const QString png = tmp.filePath(QStringLiteral("printed.png"));
    QFile out(png);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(picture);
    out.close();
    EXPECT_EQ(vex::test::ZbarRead(png), QStringLiteral("4006381333931"));
}

// The window with an EAN-13, for a person to look at: VEX_SCREENSHOT_DIR names the folder.
TEST_F(goods_BarCodeForm, PictureOfTheWindow)
{
    const QString dir = vex::test::PictureDir();
    TBarCodeForm f;
    f.BtnPanel->click();
    f.resize(720, 560);
    f.show();
    type(f, bcEAN_13);
    f.EditBAR->setText(QStringLiteral("460123456789"));
    QApplication::processEvents();
    EXPECT_TRUE(f.grab().save(dir + QStringLiteral("/barcode_generator_ean13.png")));
}
