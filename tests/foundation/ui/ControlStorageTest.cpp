/*
 * Runs control values through an ini file in a temporary folder and checks both the stored text
 * and what is read back. A dialog with seven named controls supplies the data: its class name
 * becomes the section and the object names become the keys. Tests write through WriteComponent or
 * Writecomponents, then look at raw bytes, at single keys, or at a second dialog filled by
 * ReadComponents. The two tests at the end leave the ini file aside: one finds controls by
 * attached tags and forms by interface, the other converts stored colour numbers to QColor and
 * back.
 */
#include "CompHelpersUi.h"
#include "ColorBox.h"
#include "DateEdit.h"
#include "Exceptions.h"
#include "FormatSettings.h"
#include "QtColors.h"
#include "RadioGroup.h"
#include "ValidateEdit.h"
#include "zvIniComponents.h"
#include "ThrowsWithText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The class name is test data, since the expected section is [TTestDialog]. Without Q_OBJECT the
// meta-object would report QDialog instead.
class TTestDialog : public QDialog
{
    Q_OBJECT
public:
    TTestDialog()
    {
        check = make<QCheckBox>("CheckA");
        date = make<DateEdit>("DateA");
        combo = make<QComboBox>("ComboA");
        combo->addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        radio = make<RadioGroup>("RadioA");
        radio->SetItems({QStringLiteral("x"), QStringLiteral("y")});
        color = make<ColorBox>("ColorA");
        edit = make<QLineEdit>("EditA");
        number = make<ValidateEdit>("NumberA");
    }
    QList<QObject *> all() const { return {check, date, combo, radio, color, edit, number}; }

    QCheckBox *check;
    DateEdit *date;
    QComboBox *combo;
    RadioGroup *radio;
    ColorBox *color;
    QLineEdit *edit;
    ValidateEdit *number;

private:
    // The dialog is the parent, so Qt deletes the control with it. The object name set here is the
    // key under which the value is stored.
    template <class T>
    T *make(const char *name)
    {
        auto *w = new T(this);
        w->setObjectName(QLatin1String(name));
        return w;
    }
};

class foundation_ControlStorage : public ::testing::Test
{
protected:
    // Googletest builds a new fixture for each test, so each one starts with an empty folder and
    // no controls.ini.
    QTemporaryDir tmp;
    QString file;
    void SetUp() override
    {
        // The comma in the expected text "12,5" comes from these settings.
        SetProcessFormatSettings(RussianFormatSettings());
        file = tmp.path() + QStringLiteral("/controls.ini");
    }
    QByteArray bytes() const
    {
        // Opened without the Text flag, so the \r\n line ends are compared as they are on disk. A
        // file that can't be opened gives the same empty result as an empty file.
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(foundation_ControlStorage, CheckBoxGoesToItsWindowsSection)
{
    TzvIniFile ini(file);
    TTestDialog dlg;
    dlg.check->setChecked(true);
    WriteComponent(ini, dlg.check);
    // The ini object is still open here, so the value must have reached the disk by the time
    // WriteComponent returns.
    EXPECT_EQ(bytes(), QByteArray("[TTestDialog]\r\nCheckA=1\r\n"));
    dlg.check->setChecked(false);
    WriteComponent(ini, dlg.check);
    // The second write replaces the value in place: one CheckA line, not two.
    EXPECT_EQ(bytes(), QByteArray("[TTestDialog]\r\nCheckA=0\r\n"));

    // A control outside any form has no form class to name its section, so it goes to
    // common_components.
    QLineEdit lonely;
    lonely.setObjectName(QStringLiteral("Lonely"));
    lonely.setText(QStringLiteral("текст"));
    WriteComponent(ini, &lonely);
    EXPECT_EQ(ini.ReadString(QStringLiteral("common_components"), QStringLiteral("Lonely"), QString()), QStringLiteral("текст"));
}

// A form shown in the main window's MDI area keeps its controls under its own class name, not
// the main window's: two MDI forms with controls of one name must not share their values.
TEST_F(foundation_ControlStorage, FormsInsideTheMdiAreaKeepTheirOwnSection)
{
    TzvIniFile ini(file);
    QMainWindow main;
    auto *area = new QMdiArea(&main);
    main.setCentralWidget(area);
    auto *dlg = new TTestDialog;
    // addSubWindow puts dlg inside a QMdiSubWindow, which then belongs to the area, so destroying
    // main releases them all. The section search has to stop at dlg and not climb on to the
    // sub-window or main.
    QMdiSubWindow *sub = area->addSubWindow(dlg);
    ASSERT_EQ(dlg->parentWidget(), sub);
    auto *nested = new QLineEdit(dlg->edit->parentWidget());
    nested->setObjectName(QStringLiteral("Nested"));
    EXPECT_EQ(ComponentSection(dlg->check), QStringLiteral("TTestDialog"));
    EXPECT_EQ(ComponentSection(nested), QStringLiteral("TTestDialog"));
    dlg->check->setChecked(true);
    WriteComponent(ini, dlg->check);
    EXPECT_EQ(bytes(), QByteArray("[TTestDialog]\r\nCheckA=1\r\n"));
}

TEST_F(foundation_ControlStorage, EveryClassSurvivesAWriteAndARead)
{
    // The inner block destroys the first dialog before anything is read, so the values can reach
    // the second one only through ini.
    TzvIniFile ini(file);
    {
        TTestDialog dlg;
        dlg.check->setChecked(true);
        dlg.date->SetDate(dt::EncodeDate(2024, 4, 18));
        dlg.combo->setCurrentIndex(2);
        dlg.radio->SetItemIndex(1);
        dlg.color->SetSelected(clRed);
        dlg.edit->setText(QStringLiteral("Поставщик"));
        dlg.number->SetValue(12.5);
        Writecomponents(ini, dlg.all());
    }
    EXPECT_EQ(ini.ReadString(QStringLiteral("TTestDialog"), QStringLiteral("DateA"), QString()), QStringLiteral("18/04/2024"));
    // Colours are stored as decimal numbers with red in the lowest byte, so pure red is 255.
    EXPECT_EQ(ini.ReadString(QStringLiteral("TTestDialog"), QStringLiteral("ColorA"), QString()), QStringLiteral("255"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("TTestDialog"), QStringLiteral("NumberA"), QString()), QStringLiteral("12,5"));
    // The combo box is stored by index, not by text: item "c" is 2.
    EXPECT_EQ(ini.ReadString(QStringLiteral("TTestDialog"), QStringLiteral("ComboA"), QString()), QStringLiteral("2"));

    // A new dialog starts unchecked, with combo index 0 and an empty edit, so the values expected
    // below can't be leftovers.
    TTestDialog fresh;
    ReadComponents(ini, fresh.all());
    EXPECT_TRUE(fresh.check->isChecked());
    EXPECT_EQ(fresh.date->Date(), dt::EncodeDate(2024, 4, 18));
    EXPECT_EQ(fresh.combo->currentIndex(), 2);
    EXPECT_EQ(fresh.radio->ItemIndex(), 1);
    EXPECT_EQ(fresh.color->Selected(), clRed);
    EXPECT_EQ(fresh.edit->text(), QStringLiteral("Поставщик"));
    EXPECT_DOUBLE_EQ(fresh.number->Value(), 12.5);
}

TEST_F(foundation_ControlStorage, MissingKeysAndDefaults)
{
    TzvIniFile ini(file);
    TTestDialog dlg;
    dlg.edit->setText(QStringLiteral("как было"));
    dlg.color->SetSelected(RGBToColor(1, 2, 3)); // not a listed colour: added
    dlg.radio->SetItemIndex(0);
    // Nothing has been written yet, so no key exists. Without a default, a missing key leaves the
    // control as it was.
    ReadComponents(ini, dlg.all());
    EXPECT_EQ(dlg.edit->text(), QStringLiteral("как было"));
    EXPECT_EQ(dlg.color->Selected(), RGBToColor(1, 2, 3));
    EXPECT_EQ(dlg.radio->ItemIndex(), 0);

    // With a default given, a missing key no longer keeps the old value: the default replaces it.
    ReadComponent(ini, dlg.edit, Variant(QStringLiteral("по умолчанию")));
    EXPECT_EQ(dlg.edit->text(), QStringLiteral("по умолчанию"));
    ReadComponent(ini, dlg.check, Variant(true));
    EXPECT_TRUE(dlg.check->isChecked());
    ReadComponent(ini, dlg.number, Variant(2.25));
    EXPECT_DOUBLE_EQ(dlg.number->Value(), 2.25);
    ReadComponent(ini, dlg.radio, Variant(1));
    EXPECT_EQ(dlg.radio->ItemIndex(), 1);
}

TEST_F(foundation_ControlStorage, UnknownAndMissingControlsThrow)
{
    TzvIniFile ini(file);
    TTestDialog dlg;
    auto *memo = new QPlainTextEdit(&dlg);
    // Gives the text of the thrown Exception, or an empty string if nothing was thrown, so a call
    // that fails to throw also fails the comparison.
    auto message = [](const std::function<void()> &f) {
        try {
            f();
        } catch (const Exception &e) {
            return e.message();
        }
        return QString();
    };
    EXPECT_EQ(message([&] { WriteComponent(ini, memo); }),
              QStringLiteral("Данный тип компонента (QPlainTextEdit) не описан в функции TzvIniFile.WriteComponent"));
    EXPECT_EQ(message([&] { ReadComponent(ini, memo); }),
              QStringLiteral("Данный тип компонента (QPlainTextEdit) не описан в функции TzvIniFile.ReadComponent"));
    // A null control has no class to name, so it gets a message of its own.
    EXPECT_EQ(message([&] { WriteComponent(ini, nullptr); }),
              QStringLiteral("Не указан компонент Comp в функции TzvIniFile.WriteComponent"));
    EXPECT_EQ(message([&] { ReadComponent(ini, nullptr); }),
              QStringLiteral("Не указан компонент Comp в функции TzvIniFile.ReadComponent"));

    // the run stops at the failing element: what follows it is not written
    dlg.check->setChecked(true);
    EXPECT_TRUE(ThrowsWithText([&] { Writecomponents(ini, {dlg.edit, memo, dlg.check}); }, QStringLiteral("Данный тип компонента (QPlainTextEdit) не описан в функции TzvIniFile.WriteComponent")));
    // What was written before the failure stays; there is no rollback. EditA holds an empty text,
    // yet its key exists.
    EXPECT_TRUE(ini.ValueExists(QStringLiteral("TTestDialog"), QStringLiteral("EditA")));
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("TTestDialog"), QStringLiteral("CheckA")));
}

namespace {
// The interface is no QObject and GoodsForm has no Q_OBJECT, so Qt's meta-object system knows
// nothing of the link between them.
struct IGoodsTarget
{
    virtual ~IGoodsTarget() = default;
    virtual int Accept() = 0;
};
class GoodsForm : public QWidget, public IGoodsTarget
{
public:
    int Accept() override { return 1; }
};
} // namespace

TEST(foundation_ui, TagsOnControlsAndFormsByInterface)
{
    QWidget form;
    auto *panel = new QWidget(&form);
    auto *inner = new QWidget(panel);
    auto *second = new QWidget(&form);
    new TCompHelperInt64(inner, QStringLiteral("ID"), 5);
    new TCompHelperInt64(second, QStringLiteral("ID"), 6);
    // Without a value the first tag of that name wins. inner lies a level deeper than second but
    // is met first, because panel is the first child of form. Asking for 6 passes over inner,
    // which holds 5.
    EXPECT_EQ(FindControlWithHelper(&form, QStringLiteral("ID")), inner);
    EXPECT_EQ(FindControlWithHelper(&form, QStringLiteral("ID"), true, 6), second);
    EXPECT_EQ(FindControlWithHelper(&form, QStringLiteral("PRICE")), nullptr);

    EXPECT_EQ(FindFormByInterface<IGoodsTarget>(), nullptr);
    GoodsForm goods;
    EXPECT_EQ(FindFormByInterface<IGoodsTarget>(), nullptr); // not shown yet
    goods.show();
    // form is visible too, but it doesn't implement the interface and must be passed over.
    form.show();
    EXPECT_EQ(FindFormByInterface<IGoodsTarget>(), static_cast<IGoodsTarget *>(&goods));
    goods.hide();
    EXPECT_EQ(FindFormByInterface<IGoodsTarget>(), nullptr);
}

TEST(foundation_ui, StoredColoursAsQColors)
{
    EXPECT_EQ(ColorToQColor(clRed), QColor(255, 0, 0));
    EXPECT_EQ(ColorToQColor(RGBToColor(1, 2, 3)), QColor(1, 2, 3));
    EXPECT_EQ(QColorToColor(QColor(0, 0, 255)), clBlue);
    // clNone and clDefault carry no RGB value and both become an invalid QColor. The way back
    // gives clNone, so clDefault doesn't survive a round trip.
    EXPECT_FALSE(ColorToQColor(clNone).isValid());
    EXPECT_FALSE(ColorToQColor(clDefault).isValid());
    EXPECT_EQ(QColorToColor(QColor()), clNone);
    // System colours are looked up in the application palette, so the expected value is taken from
    // there and not written as a number.
    EXPECT_EQ(ColorToQColor(clWindow), QApplication::palette().color(QPalette::Base));
    EXPECT_EQ(clWindow, TColor(0x80000005u));
    // The later spelling of the system colours: the default selection and group-line colours.
    EXPECT_EQ(ColorToQColor(TColor(0xFF00001Au)), ColorToQColor(TColor(0x8000001Au)));
    // Compared with the palette itself, so the check can't pass merely because two spellings are
    // converted alike.
    EXPECT_EQ(ColorToQColor(TColor(0xFF00000Fu)), QApplication::palette().color(QPalette::Button));
}

#include "ControlStorageTest.moc"
