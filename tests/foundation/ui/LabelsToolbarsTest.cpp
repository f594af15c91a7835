/*
 * Tests currency labels, the keyboard layout label and the tool bar helpers. Currency labels
 * gather amounts in a cache that reaches the value and the caption only on a flush, singly or for
 * a group chosen by ID and owner. The tool bar tests run against a temporary ini file that serves
 * as the default one, which is how the captions switch carries over from one form to the next. The
 * last helper works through the event loop and deletes itself.
 */
#include "Exceptions.h"
#include "FormatSettings.h"
#include "ToolbarHelperUnit.h"
#include "ZVCurrencyLabel.h"
#include "zvIniUnit.h"
#include "zvKeyboardLayoutLabel.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QTemporaryDir>
#include <QThread>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

#include "DemoForm.h"
#include "ThrowsWithText.h"

namespace {

class foundation_Labels : public ::testing::Test
{
protected:
    // The expected captions rest on these formats: a decimal comma and a no-break space between
    // thousands.
    void SetUp() override { SetProcessFormatSettings(RussianFormatSettings()); }
};

TEST_F(foundation_Labels, CurrencyLabelValueCacheAndCaption)
{
    TZVCurrencyLabel l;
    int changes = 0;
    l.OnChangeValue = [&](QObject *s) { changes += s == &l; };
    l.SetValue(5);
    // The cache stands at 8 here; setting the unchanged value 5 brings it back to 5, so the flush
    // below shows 5,00 and not 8,00.
    l.AddCashValue(3);
    l.SetValue(5); // the same value: no event, but the cache is reset
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(l.CashValue, 5);
    l.FlushCashValue();
    EXPECT_EQ(l.text(), QStringLiteral("5,00"));

    l.ClearCashValue();
    l.AddCashValue(1234.5);
    EXPECT_EQ(l.text(), QStringLiteral("5,00")); // no repaint until the flush
    l.FlushCashValue();
    EXPECT_EQ(l.Value(), 1234.5);
    EXPECT_EQ(l.text(), QStringLiteral("1\u00A0234,50"));
    // Without the currency style the grouping and the padded second decimal go, leaving 1234,5.
    l.SetCurrency(false);
    EXPECT_EQ(l.text(), QStringLiteral("1234,5"));
    l.SetDisplayFormat(QStringLiteral("0.0"));
    EXPECT_EQ(l.text(), QStringLiteral("1234,5"));

    int enabledEvents = 0;
    l.OnChangeEnabled = [&](QObject *) { ++enabledEvents; };
    l.SetEnabled(false);
    // A disabled label shows a placeholder, and EnabledValue() gives 0 although 1234.5 was the
    // last value set.
    EXPECT_EQ(l.text(), QStringLiteral("-,--"));
    EXPECT_EQ(l.EnabledValue(), 0);
    EXPECT_EQ(enabledEvents, 1);
    EXPECT_TRUE(l.alignment() & Qt::AlignRight);
}

TEST_F(foundation_Labels, GroupRoutinesByIdAndOwner)
{
    QWidget panel;
    auto *a = new TZVCurrencyLabel(&panel);
    auto *b = new TZVCurrencyLabel(&panel);
    auto *inner = new QWidget(&panel);
    auto *c = new TZVCurrencyLabel(inner); // owned by the panel, not one of its controls
    a->ID = 1;
    b->ID = 2;
    c->ID = 1;
    ClearCashCurrencyLabels(&panel);
    // Amounts add up per ID: 10 + 20 = 30 for ID 1, then 7 for ID 2. Values stay at 0 until the
    // flush.
    for (double v : {10.0, 20.0})
        AddCashValueToCurrencyLabels(&panel, v, 1);
    AddCashValueToCurrencyLabels(&panel, 7, 2);
    EXPECT_EQ(a->Value(), 0);
    // The OfControls routines reach only direct children of the panel, so the nested label keeps 0
    // despite its ID of 1.
    FlushCashCurrencyLabelsOfControls(&panel);
    EXPECT_EQ(a->Value(), 30);
    EXPECT_EQ(b->Value(), 7);
    EXPECT_EQ(c->Value(), 0);
    // This one changes the value at once, with no flush: 7 + 1 = 8.
    AddValueToCurrencyLabels(&panel, 1, 2);
    EXPECT_EQ(b->Value(), 8);
    c->SetValue(4);
    ClearCurrencyLabelsOfControls(&panel);
    EXPECT_EQ(c->Value(), 4);
    // Without OfControls the routine also reaches labels nested deeper, so the 4 that survived the
    // call before is cleared now.
    ClearCurrencyLabels(&panel);
    EXPECT_EQ(c->Value(), 0);
}

TEST_F(foundation_Labels, OneKeyboardLayoutLabelPerForm)
{
    QWidget form;
    auto *box = new QWidget(&form);
    auto *first = new TzvKeyboardLayoutLabel(box);
    EXPECT_EQ(first->text().size(), 2);
    EXPECT_EQ(first->text(), first->text().toLower());
    try {
        // The first label sits in a nested box and this one directly on the form, so the limit
        // holds for the whole form and not per parent.
        new TzvKeyboardLayoutLabel(&form);
        FAIL() << "a second label was accepted";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Only one TKeyboardLayoutLabel component per Form/DataModule allowed!"));
    }
    // When a constructor throws, C++ destroys the base parts already built, so the rejected label
    // is no longer among the form's children.
    EXPECT_EQ(form.findChildren<TzvKeyboardLayoutLabel *>().size(), 1);
}

class foundation_Toolbars : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        ini = std::make_unique<TzvIniFile>(tmp.path() + QStringLiteral("/local.ini"));
        // Creating the ini object is enough to make it the default, where the helpers keep their
        // settings.
        ASSERT_EQ(DefaultIniFile(), ini.get());
    }
    // Declared before the ini so that it is destroyed after it, and the folder is still there when
    // the ini object goes.
    QTemporaryDir tmp;
    std::unique_ptr<TzvIniFile> ini;
};

TEST_F(foundation_Toolbars, CaptionsSwitchIsRememberedPerFormClass)
{
    QWidget plain;
    EXPECT_TRUE(ThrowsWithText([&] { TToolbarHelper bad(&plain); }, QStringLiteral("Owner должен быть элементом класса TToolbar")));
    try {
        TToolbarHelper bad(&plain);
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Owner должен быть элементом класса TToolbar"));
    }

    auto form = std::make_unique<TDemoForm>();
    // Free controls move relative to where they were when the helper came.
    const int panelFirst = form->Panel->height();
    const int toolbarWidthFirst = form->ToolBar1->width();
    const QPoint freeFirst = form->Free->pos();
    auto *helper = new TToolbarHelper(form->ToolBar1);
    EXPECT_FALSE(helper->ShowCaptions());
    const int panelBefore = form->Panel->height();
    const int toolbarBefore = form->ToolBar1->height();
    // Triggered like a user's click, which also stores the switch under a key made of form class,
    // tool bar name and ShowCaptions.
    helper->ShowCaptionsItem()->trigger();
    EXPECT_TRUE(helper->ShowCaptions());
    EXPECT_TRUE(ini->ReadBool(QStringLiteral("PopupmenuHelper"), QStringLiteral("TDemoForm_ToolBar1_ShowCaptions"), false));
    EXPECT_GT(form->ToolBar1->height(), toolbarBefore);
    EXPECT_NE(form->Panel->height(), panelBefore);
    // The panel follows the tool bar with one pixel above and one below: a bar 40 high gives a
    // panel of 42.
    EXPECT_EQ(form->Panel->height(), 1 + 1 + form->ToolBar1->height());
    // The free control moves down by half the panel's growth and right by the tool bar's.
    EXPECT_EQ(form->Free->y(), freeFirst.y() + (form->Panel->height() - panelFirst) / 2);
    EXPECT_EQ(form->Free->x(), freeFirst.x() + form->ToolBar1->width() - toolbarWidthFirst);

    // A second form of the same class reads the stored switch, so its captions are on from the
    // start.
    auto next = std::make_unique<TDemoForm>();
    auto *h2 = new TToolbarHelper(next->ToolBar1);
    EXPECT_TRUE(h2->ShowCaptions());
    EXPECT_TRUE(h2->ShowCaptionsItem()->isChecked());
}

TEST_F(foundation_Toolbars, ExistingMenuAndPanelLeftAlone)
{
    TDemoForm form;
    auto *menu = new QMenu(form.ToolBar1);
    menu->addAction(QStringLiteral("Обновить"));
    SetPopupMenu(form.ToolBar1, menu);
    const int panelHeight = form.Panel->height();
    auto *helper = new TToolbarHelper(form.ToolBar1, true);
    const auto items = PopupMenuOf(form.ToolBar1)->actions();
    // The one existing action stays first; the helper appends a separator and its switch, making
    // three.
    ASSERT_EQ(items.size(), 3);
    EXPECT_TRUE(items[1]->isSeparator());
    EXPECT_EQ(items[2]->text(), QStringLiteral("Отображать заголовки на кнопках"));
    // Unlike the menu item in the test before, this call leaves the panel's height alone and
    // writes no key to the ini.
    helper->SetShowCaptions(true, false);
    EXPECT_EQ(form.Panel->height(), panelHeight);
    EXPECT_FALSE(ini->ValueExists(QStringLiteral("PopupmenuHelper"), QStringLiteral("TDemoForm_ToolBar1_ShowCaptions")));

    // A tool bar without a menu gets one holding only the switch.
    QToolBar bare;
    new TToolbarHelper(&bare);
    ASSERT_NE(PopupMenuOf(&bare), nullptr);
    EXPECT_EQ(PopupMenuOf(&bare)->actions().size(), 1);
}

TEST_F(foundation_Toolbars, DownHelperPressesOnceAndGoes)
{
    QToolButton button;
    // QPointer turns null when the helper is deleted, which both ends the loop and proves that it
    // went.
    QPointer<TDownTBHelper> helper = new TDownTBHelper(&button);
    EXPECT_FALSE(button.isDown());
    // Waits at least a second in all, 200 turns of 5 ms, but stops as soon as the helper is gone.
    // Deferred deletions are sent by hand because processEvents() alone may leave them waiting.
    for (int i = 0; i < 200 && helper; ++i) {
        QThread::msleep(5);
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(button.isDown());
    EXPECT_TRUE(helper.isNull());
}

} // namespace
