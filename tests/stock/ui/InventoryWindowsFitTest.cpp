// The inventory windows on a small screen, opened as the program opens them in its maximised main
// window: the inventory sheet with a sheet loaded (as opened and maximised) fits the frame and
// shows its main columns without scrolling sideways, and the list of sheets fits the screen with
// its columns in sight. ctest runs each again on screens of 1280×800 and 1600×1000.
#include "../InventoryFixture.h"

#include "ActionCatalogue.h"
#include "InventarUnit.h"
#include "InventorySheet.h"
#include "KnownForms.h"
#include "RegisterStockWindows.h"
#include "ScreenFit.h"
#include "SelectInventoryUnit.h"
#include "zvControls.h"
#include "zvDBGridControl.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTabWidget>

namespace {

// The grid's columns of the fields, by index.
QList<int> columnsOf(TzvDBGrid *grid, const QStringList &fields)
{
    QList<int> out;
    for (const QString &f : fields)
        for (int i = 0; i < grid->Columns().Count(); ++i)
            if (grid->Columns().Items(i)->FieldName() == f)
                out << grid->Columns().Items(i)->Index();
    EXPECT_EQ(out.size(), fields.size());
    return out;
}

class stock_WindowsFit : public InventoryTest
{
protected:
    void SetUp() override
    {
        InventoryTest::SetUp();
        GetAppIniFile()->EraseSection(QStringLiteral("TInventarForm"));
        FMain = vex::test::NewMaximisedFrame();
        SetMainForm(FMain);
        QApplication::processEvents();
    }
    void TearDown() override
    {
        SetMainForm(nullptr);
        delete FMain;
        ClearKnownForms();
        DropPolicyCaches();
        InventoryTest::TearDown();
    }
    QMainWindow *FMain = nullptr;
};

} // namespace

TEST_F(stock_WindowsFit, InventorySheetFitsTheScreen)
{
    TInventorySheet made(dm.get());
    InventoryParams p;
    p.IDStorage = S;
    GetAppIniFile()->WriteInt64(QStringLiteral("TInventarForm"), QStringLiteral("ID"), made.Create(p));
    RegisterStockWindows();
    const CatalogueRow *row = FindCatalogueAction(QStringLiteral("ActionInventar"));
    ASSERT_NE(row, nullptr);
    QWidget *w = CreateKnownForm(row->TargetClass);
    ASSERT_NE(w, nullptr);
    AdjustFormStyleToInterface(w);
    w->show();
    auto *form = qobject_cast<TInventarForm *>(w);
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(form->Sheet().IsOpened());
    auto *sub = qobject_cast<QMdiSubWindow *>(form->parentWidget());
    ASSERT_NE(sub, nullptr);
    form->PageControl->setCurrentWidget(form->TabData);
    // The name, the counted and the book balances, the price.
    const QList<int> main = columnsOf(form->Grid, {QStringLiteral("NAME"), QStringLiteral("BALANCE_REAL_STRING"),
                                                   QStringLiteral("BALANCE_STRING"), QStringLiteral("PRICE_OUT")});
    for (bool maximised : {false, true}) {
        SCOPED_TRACE(maximised ? "maximised" : "as opened");
        if (maximised)
            sub->showMaximized();
        QApplication::processEvents();
        const QStringList faults = vex::test::OutsideTheFrame(sub) + vex::test::ColumnsOutOfSight(form->Grid, main);
        EXPECT_TRUE(faults.isEmpty()) << vex::test::ScreenText(FMain).toStdString() << "\n" << faults.join(u'\n').toStdString();
        EXPECT_TRUE(form->PanelTotals->isVisibleTo(form));
    }
}

TEST_F(stock_WindowsFit, SheetListFitsTheScreen)
{
    TInventorySheet sheet(dm.get());
    TSelectInventoryForm d(&sheet, 0, FMain);
    d.show();
    d.Open();
    QElapsedTimer t;
    t.start();
    while ((d.IsRunning() || !t.hasExpired(20)) && !t.hasExpired(20000))
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    QList<int> all;
    for (int i = 0; i < d.Grid->Columns().Count(); ++i)
        all << i;
    const QStringList faults = vex::test::OutsideTheScreen(&d) + vex::test::ColumnsOutOfSight(d.Grid, all);
    EXPECT_TRUE(faults.isEmpty()) << vex::test::ScreenText(&d).toStdString() << "\n" << faults.join(u'\n').toStdString();
}
