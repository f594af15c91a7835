// The chart windows offscreen: created by class name, a 45-row bar table as 31 bars with the
// first row on top, zoom, saving a picture, the kept look per class and title, the pie's
// rotation, and a screenshot of a bar chart.
#include "ChartTable.h"
#include "HorBarGraphUnit.h"
#include "InterfaceGraphUnit.h"
#include "KnownForms.h"
#include "LineGraphUnit.h"
#include "PieGraphUnit.h"
#include "RegisterCharts.h"

#include "AppIniFile.h"
#include "MemDataSet.h"
#include "PrivateProgramFolder.h"
#include "TestDirs.h"

#include <QAbstractBarSeries>
#include <QAction>
#include <QApplication>
#include <QBarCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QDir>
#include <QImage>
#include <QLineSeries>
#include <QPieSeries>
#include <QPointer>
#include <QSpinBox>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

std::unique_ptr<MemDataSet> orgs(int n)
{
    auto ds = std::make_unique<MemDataSet>();
    ds->GetFieldDefs().Add(QStringLiteral("ID"), ftLargeint);
    ds->GetFieldDefs().Add(QStringLiteral("NAME"), ftString, 100);
    ds->GetFieldDefs().Add(QStringLiteral("SUMMARY_SUP"), ftCurrency);
    ds->CreateDataSet();
    for (int i = 0; i < n; ++i) {
        ds->Append();
        ds->FieldByName(QStringLiteral("ID"))->SetAsLargeInt(100 + i);
        ds->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("Поставщик %1").arg(i + 1));
        ds->FieldByName(QStringLiteral("SUMMARY_SUP"))->SetAsCurrency(Currency::fromDouble(1000 - i * 10));
        ds->Post();
    }
    ds->First();
    return ds;
}

IInterfaceGraph *open(const char *cls, QPointer<QWidget> &w)
{
    w = CreateKnownForm(QString::fromLatin1(cls), nullptr, false);
    return w ? GetIInterfaceGraph(w) : nullptr;
}

} // namespace

class charts_ui : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        UsePrivateProgramFolder();
        GetAppIniFile();
        ClearKnownForms();
        RegisterCharts();
    }
};

TEST_F(charts_ui, BarChartOf45RowsShows31BarsFirstOnTopZoomsAndSaves)
{
    EXPECT_EQ(KnownFormNames(), (QStringList{QStringLiteral("TGraphForm"), QStringLiteral("THorBarGraphForm"),
                                             QStringLiteral("TPieGraphForm"), QStringLiteral("TLineGraphForm")}));
    QPointer<QWidget> w;
    IInterfaceGraph *g = open("THorBarGraphForm", w);
    ASSERT_TRUE(g);
    EXPECT_TRUE(w->isWindow());
    EXPECT_TRUE(w->testAttribute(Qt::WA_DeleteOnClose));
    g->SetTitle(QStringLiteral("Суммарная ведомость поступлений товаров по поставщикам"));
    g->AddTitleLine(QStringLiteral("По стоимости закупки"));
    auto src = orgs(45);
    FillBarChartTable({src.get(), QStringLiteral("SUMMARY_SUP")}, *g->Table());
    g->BindSeries({TChartKind::HorBar, QString(), QStringLiteral("NAME"), QStringLiteral("SUMMARY"), QStringLiteral("ID")});
    g->ShowChart();
    auto *form = qobject_cast<THorBarGraphForm *>(w);
    ASSERT_TRUE(form);
    form->resize(900, 700);
    QApplication::processEvents();

    QBarCategoryAxis *axis = nullptr;
    for (QAbstractAxis *a : form->Chart()->axes(Qt::Vertical))
        axis = axis ? axis : qobject_cast<QBarCategoryAxis *>(a);
    ASSERT_TRUE(axis);
    const QStringList bars = axis->categories();
    ASSERT_EQ(bars.size(), 31);
    EXPECT_EQ(bars.last(), QStringLiteral("Поставщик 1"));   // the last category stands on top
    EXPECT_EQ(bars.first(), QStringLiteral("Другие"));
    EXPECT_EQ(form->TitleLines(), QStringList{QStringLiteral("По стоимости закупки")});

    form->findChild<QAction *>(QStringLiteral("BtnPlus"))->trigger();
    EXPECT_EQ(form->ZoomPercent(), 105);
    form->findChild<QAction *>(QStringLiteral("BtnMinus"))->trigger();
    EXPECT_EQ(form->ZoomPercent(), 100);

    QTemporaryDir dir;
    const QString png = dir.path() + QStringLiteral("/chart.png");
    form->AskFileName = [png] { return png; };
    form->findChild<QAction *>(QStringLiteral("BitBtnFile"))->trigger();
    QImage image(png);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), form->DBChart->width());
    const QString shots = vex::test::BinaryDir(u"/screenshots");
    QDir().mkpath(shots);
    image.save(shots + QStringLiteral("/charts_bar_45.png"));

    // Flat charts: the 3D controls stay disabled, margins and labels work.
    EXPECT_FALSE(form->Action3D->isEnabled());
    EXPECT_FALSE(form->EditElevation->isEnabled());
    EXPECT_TRUE(form->EditMarginLeft->isEnabled());
    form->ActionLabels->trigger();
    EXPECT_FALSE(form->ActionTransparent->isEnabled());
    auto *bar = qobject_cast<QAbstractBarSeries *>(form->Chart()->series().first());
    ASSERT_TRUE(bar);
    EXPECT_FALSE(bar->isLabelsVisible());
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(charts_ui, LookIsKeptPerClassAndTitleAndTheLastClosedWins)
{
    const QString title = QStringLiteral("Один заголовок");
    QPointer<QWidget> a, b;
    open("TPieGraphForm", a)->SetTitle(title);
    open("TPieGraphForm", b)->SetTitle(title);
    auto *pa = qobject_cast<TPieGraphForm *>(a), *pb = qobject_cast<TPieGraphForm *>(b);
    ASSERT_TRUE(pa && pb);
    EXPECT_EQ(pa->SettingsSection(), QStringLiteral("TPieGraphForm\\Один заголовок"));
    pa->ActionGradient->trigger();       // 0 in the first window
    pb->ActionShowLegend->trigger();     // legend in the second, gradient stays 1
    pb->close();
    pa->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    TAppIniFile *ini = GetAppIniFile();
    const QString s = QStringLiteral("TPieGraphForm\\Один заголовок");
    EXPECT_EQ(ini->ReadInteger(s, QStringLiteral("Gradient"), -1), 0);
    EXPECT_EQ(ini->ReadInteger(s, QStringLiteral("ShowLegend"), -1), 0);

    // The pie reads "Rotation" back; the bar window with the same title does not.
    ini->WriteInteger(s, QStringLiteral("Rotation"), 40);
    ini->WriteInteger(GraphSection(QStringLiteral("THorBarGraphForm"), title), QStringLiteral("Rotation"), 40);
    QPointer<QWidget> p, h;
    open("TPieGraphForm", p)->SetTitle(title);
    open("THorBarGraphForm", h)->SetTitle(title);
    EXPECT_EQ(qobject_cast<TGraphForm *>(p)->Options().Rotation, 40);
    EXPECT_EQ(qobject_cast<TGraphForm *>(p)->Options().Gradient, 0);
    EXPECT_EQ(qobject_cast<TGraphForm *>(h)->Options().Rotation, 360);
    EXPECT_EQ(qobject_cast<TGraphForm *>(h)->Options().Gradient, 1);
    p->close();
    h->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(charts_ui, PieGathersSmallSlicesAndTurnsLineTakesDates)
{
    QPointer<QWidget> w;
    IInterfaceGraph *g = open("TPieGraphForm", w);
    auto src = orgs(3);
    src->Last();
    src->Edit();
    src->FieldByName(QStringLiteral("SUMMARY_SUP"))->SetAsCurrency(Currency::fromDouble(10));   // below 1 %
    src->Post();
    FillPieChartTable({src.get(), QStringLiteral("SUMMARY_SUP")}, *g->Table(), true);
    g->BindSeries({TChartKind::Pie, QString(), QStringLiteral("NAME"), QStringLiteral("ID_ORGS"), QStringLiteral("SUMMARY")});
    g->SetOtherSlicePercent(1);
    g->ShowChart();
    auto *pie = qobject_cast<TPieGraphForm *>(w);
    auto *series = qobject_cast<QPieSeries *>(pie->Chart()->series().first());
    ASSERT_TRUE(series);
    ASSERT_EQ(series->count(), 3);
    EXPECT_EQ(series->slices().last()->property("Label").toString(), QStringLiteral("Другие"));
    EXPECT_DOUBLE_EQ(series->slices().last()->value(), 10);
    pie->ActionRotation->trigger();
    EXPECT_EQ(pie->PieAngle(), 5);
    EXPECT_EQ(series->pieStartAngle(), 5);
    w->close();

    QPointer<QWidget> l;
    IInterfaceGraph *line = open("TLineGraphForm", l);
    MemDataSet &t = *line->Table();
    t.GetFieldDefs().Add(QStringLiteral("DATE_DOC"), ftDate);
    t.GetFieldDefs().Add(QStringLiteral("SUMMARY"), ftCurrency);
    t.CreateDataSet();
    for (int d : {10, 12, 20}) {
        t.Append();
        t.FieldByName(QStringLiteral("DATE_DOC"))->SetAsDateTime(dt::EncodeDate(2024, 3, d));
        t.FieldByName(QStringLiteral("SUMMARY"))->SetAsCurrency(Currency::fromDouble(d * 10));
        t.Post();
    }
    line->BindSeries({TChartKind::Line, QString(), QStringLiteral("DATE_DOC"), QStringLiteral("DATE_DOC"), QStringLiteral("SUMMARY")});
    line->ShowChart();
    auto *ls = qobject_cast<QLineSeries *>(qobject_cast<TGraphForm *>(l)->Chart()->series().first());
    ASSERT_TRUE(ls);
    ASSERT_EQ(ls->count(), 3);
    EXPECT_LT(ls->at(0).x(), ls->at(1).x());
    EXPECT_EQ(ls->at(2).y(), 200);
    l->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
