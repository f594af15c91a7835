// The price-list windows on a small screen: the price-list workplace (as opened and maximised),
// the summary price list with its prices and total in sight, and the price loader's mapping
// dialog with whole captions and a way out. ctest runs each again on screens of 1280×800 and
// 1600×1000.
#include "../PricesFixture.h"

#include "CopyTab2Tab.h"
#include "IniFile.h"
#include "KnownForms.h"
#include "MemDataSet.h"
#include "MultiPriceUIUnit.h"
#include "PricesUnit.h"
#include "PrivateProgramFolder.h"
#include "RegisterPurchasing.h"
#include "RightsGate.h"
#include "ScreenFit.h"
#include "StringList.h"
#include "p2PriceLoaderUnit.h"
#include "zvCopyTable2TableUnit.h"
#include "zvDBGridControl.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>

namespace {

// Fails with the list of everything that OutsideTheScreen() reports for the window. Pending events
// are handled first, because a window just shown or maximised gets its final geometry through
// them.
void ExpectFits(QWidget *w, const char *how)
{
    QApplication::processEvents();
    const QStringList faults = vex::test::OutsideTheScreen(w);
    EXPECT_TRUE(faults.isEmpty()) << how << " on " << vex::test::ScreenText(w).toStdString() << "\n"
                                  << faults.join(u'\n').toStdString();
}

// The control is shown and lies wholly inside the window.
void ExpectInSight(QWidget *window, QWidget *c, const char *what)
{
    // Returns from this helper only; a caller that goes on to use the control needs its own check.
    ASSERT_NE(c, nullptr) << what;
    // Asks whether the control would be visible with the window shown, so hidden parents in
    // between count as well.
    EXPECT_TRUE(c->isVisibleTo(window)) << what;
    // The corner is translated into window coordinates, as a control deep in the layout knows only
    // its position within its parent. The result can then be compared with the window's own
    // rectangle.
    const QRect r(c->mapTo(window, QPoint(0, 0)), c->size());
    EXPECT_TRUE(window->rect().contains(r)) << what;
}

// Runs the price windows in a private program folder and removes the multi-price window, its
// handler and the registered classes after each test.
class purchasing_WindowsFit : public PricesTest
{
protected:
    void SetUp() override
    {
        // Comes before the base set-up, so that it already runs with the private folder.
        UsePrivateProgramFolder();
        PricesTest::SetUp();
    }
    void TearDown() override
    {
        // The test does not own this window, which is reached through a function. When it was not
        // opened, the pointer is null and delete does nothing.
        delete MultiPriceUIForm();
        UnregisterActionHandler(QStringLiteral("ActionMultiprice"));
        ClearKnownForms();
        PricesTest::TearDown();
    }
};

} // namespace

TEST_F(purchasing_WindowsFit, PricesFormFitsTheScreen)
{
    // The sort and the filters start from 0, so the layout measured does not depend on stored
    // settings.
    for (const char *key : {"Sort", "filterdetail", "filterregistered"})
        GetAppIniFile()->WriteInteger(QStringLiteral("TPricesForm"), QString::fromLatin1(key), 0);
    auto *f = new TPricesForm;
    f->show();
    f->OpenDoc();
    // The order matters: the same window is measured at its opening size first and then maximised,
    // and it is not brought back.
    for (bool maximised : {false, true}) {
        SCOPED_TRACE(maximised ? "maximised" : "as opened");
        if (maximised)
            f->showMaximized();
        ExpectFits(f, maximised ? "maximised" : "as opened");
        ExpectInSight(f, f->findChild<QToolButton *>(QStringLiteral("SpButtonRefresh")), "Открыть");
        for (QComboBox *c : {f->EditSort, f->EditFilterDetail, f->EditFilterRegistered})
            ExpectInSight(f, c, qPrintable(c->objectName()));
    }
    delete f;
}

TEST_F(purchasing_WindowsFit, MultiPriceFitsTheScreen)
{
    // Registration supplies the handler that is looked up and called on the next line, the way the
    // menu command would.
    RegisterPurchasingWindows();
    FindActionHandler(QStringLiteral("ActionMultiprice"))();
    // Waits for the prices to be collected, so that the window is measured with its contents.
    ASSERT_TRUE(MultiPriceUIForm()->WaitCollected());
    TMultiPriceUIForm *form = MultiPriceUIForm();
    ASSERT_NE(form, nullptr);
    form->show();
    for (bool maximised : {false, true}) {
        SCOPED_TRACE(maximised ? "maximised" : "as opened");
        if (maximised)
            form->showMaximized();
        ExpectFits(form, maximised ? "maximised" : "as opened");
        auto *bar = form->findChild<QToolBar *>(QStringLiteral("ToolBar"));
        ASSERT_NE(bar, nullptr);
        ExpectInSight(form, form->LabSumma, "Итого");
        // Both rectangles are put into the coordinates of the form; without that, controls with
        // different parents could not be tested for overlap.
        const QRect barRect(bar->mapTo(form, QPoint(0, 0)), bar->size());
        const QRect sumRect(form->LabSumma->mapTo(form, QPoint(0, 0)), form->LabSumma->size());
        EXPECT_FALSE(barRect.intersects(sumRect)) << "Итого over the tool bar";
        // Both prices in sight without scrolling the grid sideways.
        TzvDBGrid *grid = form->GridMain3;
        for (const char *field : {"PRICE", "PRICE_DISCOUNT"}) {
            SCOPED_TRACE(field);
            // The column is looked up by field name, so the check does not depend on the order of
            // the columns. It stays null when the field has none.
            TzvColumn *c = nullptr;
            for (int i = 0; i < grid->Columns().Count(); ++i)
                if (grid->Columns().Items(i)->FieldName() == QLatin1String(field))
                    c = grid->Columns().Items(i);
            ASSERT_NE(c, nullptr);
            EXPECT_TRUE(c->Showing());
            const int at = c->Index();
            // The right edge, position plus width, has to lie within the visible part of the grid:
            // a column at 700 that is 90 wide needs a viewport of at least 790.
            EXPECT_LE(grid->columnViewportPosition(at) + grid->columnWidth(at), grid->viewport()->width());
        }
    }
}

TEST_F(purchasing_WindowsFit, PriceMappingDialogFitsTheScreen)
{
    // An empty table with the headings of a supplier's file is enough, as the dialog maps fields
    // and not rows.
    MemDataSet source;
    for (const char *n : {"КОД", "НАИМЕНОВАНИЕ", "ПРОИЗВОДИТЕЛЬ", "ЦЕНА", "ЦЕНА_ПРОИЗВ", "НДС", "КОЛИЧЕСТВО"})
        source.GetFieldDefs().Add(QString::fromUtf8(n), ftString, 40);
    // The field definitions have to be complete before the data set is created from them.
    source.CreateDataSet();
    StringList targets;
    for (const QString &line : PriceLoaderTargetLines())
        targets.Add(line);
    // The model is given the source and the form is given the model. Declared in this order, they
    // are destroyed in reverse, so neither outlives what it was built on.
    TCopyTab2TabModel model(&source);
    model.SetTargets(targets);
    TCopyTab2TabForm form(model);
    // Shown without exec(), so the test keeps control and can measure and click.
    form.show();
    ExpectFits(&form, "as opened");
    // Every caption of the receiving fields whole.
    auto *grid = form.findChild<QTableWidget *>(QStringLiteral("GridDestination"));
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->rowCount(), 32);
    const QFontMetrics fm(grid->font());
    // The margin Qt's item painting leaves on each side of the text. With a metric of 2 it is 3
    // per side, so a caption of 200 pixels needs a column of 206.
    const int textMargin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
    for (int r = 0; r < grid->rowCount(); ++r) {
        const QString title = grid->item(r, 0)->text();
        EXPECT_LE(fm.horizontalAdvance(title) + 2 * textMargin, grid->columnWidth(0)) << title.toStdString();
    }
    EXPECT_LE(grid->columnViewportPosition(1) + grid->columnWidth(1), grid->viewport()->width()) << "the mapping column in sight";
    // A way out without a choice.
    QPushButton *cancel = nullptr;
    // Found by its caption, the thing a user would look for.
    for (QPushButton *b : form.findChildren<QPushButton *>())
        if (b->text() == QStringLiteral("Отмена"))
            cancel = b;
    ExpectInSight(&form, cancel, "Отмена");
    // Repeated here because the fatal check inside ExpectInSight() ends only that helper, and the
    // click needs a button.
    ASSERT_NE(cancel, nullptr);
    cancel->click();
    EXPECT_EQ(form.result(), int(QDialog::Rejected));
}
