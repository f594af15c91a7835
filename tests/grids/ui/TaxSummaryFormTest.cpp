// The totals window and its print button.
#include "DataModule.h"
#include "RepoManagerService.h"
#include "ServiceRegistry.h"
#include "ShippedLayoutFields.h"
#include "TaxSummaryForm.h"
#include "TaxSummaryUnit.h"
#include "zvDBGridControl.h"

#include <QCoreApplication>
#include <QToolButton>
#include <gtest/gtest.h>

// Drives the totals window of a TSummary through showing, printing, hiding and closing, and looks
// the window up with SummaryForm, which gives null once it is hidden. The row count follows from
// the "nds" values set first. Both tests replace something process-wide, the report factory or the
// timer factory, and put it back at the end.
TEST(grids_ui, TaxSummaryWindowAndPrint)
{
    SetEnumArrValues(QStringLiteral("nds"), {"0", "10", "20"});
    auto factory = RegisterRecordingRepoManagerFactory();
    TSummary s(nullptr, QStringLiteral("Накладная 5"));
    s.CurrQuantity = TRational{1, 1};
    s.CurrSummaryOut = Currency::fromInt(120);
    s.CurrNDSOut = 20;
    s.Add();
    ShowSummary(&s, true);
    TTaxSummaryForm *f = SummaryForm(&s);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->windowTitle(), QString::fromUtf8("Итого: Накладная 5"));
    EXPECT_TRUE(f->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(f->SpButtonPrint->toolTip(), QString::fromUtf8("Печать.."));
    // Three "nds" values give three rate rows, and the totals line makes four.
    EXPECT_EQ(f->CDS.RecordCount(), 4);
    EXPECT_EQ(f->zvDBGrid1->Columns()[1]->Title().Caption, QString::fromUtf8("В стоимости продажи|Сумма"));
    // the totals line is bold
    f->CDS.Last();
    CellFont font;
    TColor bg = clWindow;
    // The handler is called directly with a null column, so the record CDS stands on decides the
    // font: last is bold, first is plain.
    f->zvDBGrid1->OnGetCellParams(f->zvDBGrid1, nullptr, font, bg, false);
    EXPECT_TRUE(font.Font.bold());
    f->CDS.First();
    CellFont plain;
    f->zvDBGrid1->OnGetCellParams(f->zvDBGrid1, nullptr, plain, bg, false);
    EXPECT_FALSE(plain.Font.bold());

    f->SpButtonPrint->click();
    auto recs = factory->Records();
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0]->GroupName, QString::fromUtf8("Итоговые суммы"));
    EXPECT_EQ(recs[0]->MainDataSet, &f->CDS);
    // Joining the missing names makes a failure print them.
    EXPECT_EQ(ShippedLayoutFields::MissingFields(QStringLiteral("Итоговые суммы[Основной]"), f->CDS).join(u", ").toStdString(), "");
    EXPECT_EQ(recs[0]->Variable(QStringLiteral("VARCaption")).toString(), f->windowTitle());
    EXPECT_EQ(recs[0]->Executed, std::vector<int>{0});
    f->zvDBGrid1->SetSaverEnabled(false);
    ShowSummary(&s, false);
    EXPECT_EQ(SummaryForm(&s), nullptr);
    ServiceRegistry::instance().Unregister<IRepoManagerFactory>();
}

TEST(grids_ui, SummaryFreesItselfATickAfterItsWindowCloses)
{
    SetEnumArrValues(QStringLiteral("nds"), {"0", "10", "20"});
    // A QPointer turns null when its object is deleted, so the timer and the summary can be tested
    // without touching freed memory.
    QPointer<QTimer> timer;
    auto oldFactory = SummaryFreeTimerFactory;
    SummaryFreeTimerFactory = [&timer] {
        timer = new QTimer;
        timer->setInterval(0);
        return timer.data();
    };
    QPointer<TSummary> s = new TSummary(nullptr, QStringLiteral("x"));
    s->FreeOnClose = true;
    ShowSummary(s, true);
    SummaryForm(s)->zvDBGrid1->SetSaverEnabled(false);
    SummaryForm(s)->close(); // closing frees the window
    // Carries out the pending deletion without letting timers run, so the free timer exists but
    // has not ticked yet.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(timer);
    EXPECT_TRUE(s);
    // reopened before the tick: it stays
    ShowSummary(s, true);
    SummaryForm(s)->zvDBGrid1->SetSaverEnabled(false);
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(s);
    ShowSummary(s, false);
    // processEvents delivers the tick but no deferred deletion outside an event loop, so that is
    // sent by hand.
    for (int i = 0; i < 5 && s; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_FALSE(s);
    // The replacement captures a local by reference and must not outlive this test.
    SummaryFreeTimerFactory = oldFactory;
}
