// The chart windows offscreen: created by class name, a 45-row bar table as 31 bars with the
// first row on top, zoom, saving a picture, the kept look per class and title, the pie's
// rotation, and a screenshot of a bar chart.
#include "ChartTable.h"
#include "HorBarGraphUnit.h"
#include "InterfaceGraphUnit.h"
#include "KnownForms.h"
#include "LineGraphUnit.h"
#include "PieGraphUnit.h"
#include "RegisterChartsWindows.h"

#include "AppIniFile.h"
#include "FormatSettings.h"
#include "Formatting.h"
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
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QImage>
#include <QLabel>
#include <QLegend>
#include <QLineSeries>
#include <QPieSeries>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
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
        RegisterChartsWindows();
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

namespace {

// Pixels dark enough to be a series' line, point or bar outline, or the text of a label,
// against the chart's light gradient and white plot.
int darkPixels(const QImage &image, const QRect &area)
{
    int n = 0;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            n += c.red() + c.green() + c.blue() < 250 ? 1 : 0;
        }
    return n;
}

// Pixels of a colour far from grey: a bar's palette colour.
int colouredPixels(const QImage &image, const QRect &area, const QColor &colour)
{
    int n = 0;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            n += std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) + std::abs(c.blue() - colour.blue()) < 40;
        }
    return n;
}

} // namespace

// A chart of a single day or a single value: the point or bar stands inside the plot, both
// axes carry labels, the legend is in the program's font and the window opens at a size to
// work in. Cases: a line over one date, a cross report's line (points named by a period
// field), a bar chart of one row.
TEST_F(charts_ui, OneDayAndOneValueShowThePointOrBarWithAxesAndLabels)
{
    struct Case
    {
        const char *name, *cls;
        TChartKind kind;
        const char *labels, *x, *y;
        const char *picture, *windowPicture; // the chart alone and the whole window
    };
    const Case cases[] = {
        {"line_one_day", "TLineGraphForm", TChartKind::Line, "DATE_DOC", "DATE_DOC", "SUMMARY", "charts_line_one_day", "charts_line_one_day_window"},
        {"cross_one_period", "TLineGraphForm", TChartKind::Line, "NAME", "ID", "SUMMARY", "charts_cross_one_period", nullptr},
        {"bar_one_value", "THorBarGraphForm", TChartKind::HorBar, "NAME", "SUMMARY", "ID", "charts_bar_one_value", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QPointer<QWidget> w;
        IInterfaceGraph *g = open(c.cls, w);
        ASSERT_TRUE(g);
        g->SetTitle(QStringLiteral("Отчет за один день"));
        MemDataSet &t = *g->Table();
        t.GetFieldDefs().Add(QStringLiteral("ID"), ftInteger);
        t.GetFieldDefs().Add(QStringLiteral("NAME"), ftString, 50);
        t.GetFieldDefs().Add(QStringLiteral("DATE_DOC"), ftDate);
        t.GetFieldDefs().Add(QStringLiteral("SUMMARY"), ftCurrency);
        t.CreateDataSet();
        t.Append();
        t.FieldByName(QStringLiteral("ID"))->SetAsInteger(c.kind == TChartKind::HorBar ? -1 : 1);
        t.FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("16.12.2026"));
        t.FieldByName(QStringLiteral("DATE_DOC"))->SetAsDateTime(dt::EncodeDate(2026, 12, 16));
        t.FieldByName(QStringLiteral("SUMMARY"))->SetAsCurrency(Currency::fromDouble(2235));
        t.Post();
        g->BindSeries({c.kind, QStringLiteral("ИТОГО"), QString::fromLatin1(c.labels), QString::fromLatin1(c.x), QString::fromLatin1(c.y)});
        g->ShowChart();
        auto *form = qobject_cast<TGraphForm *>(w);
        ASSERT_TRUE(form);
        // Opened at a size to work in, whatever a caller does next.
        EXPECT_GE(form->width(), 640);
        EXPECT_GE(form->height(), 480);
        QApplication::processEvents();

        // The legend's font is the program's, at a readable size.
        EXPECT_EQ(form->Chart()->legend()->font().family(), QApplication::font().family());
        EXPECT_GE(form->Chart()->legend()->font().pointSizeF(), 9.0);
        // The number fields of the tool panel carry labels.
        for (QSpinBox *s : form->PanelTop->findChildren<QSpinBox *>()) {
            auto *label = form->PanelTop->findChild<QLabel *>(QStringLiteral("Label") + s->objectName().mid(4));
            ASSERT_TRUE(label) << s->objectName().toStdString();
            EXPECT_EQ(label->buddy(), s);
            EXPECT_FALSE(label->text().isEmpty());
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width())
                << label->text().toStdString();
        }

        const QImage image = form->DBChart->grab().toImage();
        const QRect plot = form->Chart()->plotArea().toRect();
        ASSERT_GT(plot.width(), 100);
        ASSERT_GT(plot.height(), 100);
        const QRect inside = plot.adjusted(2, 2, -2, -2);
        if (c.kind == TChartKind::HorBar)
            EXPECT_GT(colouredPixels(image, inside, QColor(255, 0, 0)), 100) << "the bar";
        else
            EXPECT_GT(darkPixels(image, inside), 20) << "the point";
        // The labels of both axes: under the plot and left of it.
        const QRect below(plot.left(), plot.bottom() + 2, plot.width(), 30);
        const QRect left(0, plot.top(), plot.left() - 2, plot.height());
        EXPECT_GT(darkPixels(image, below), 20) << "labels under the plot";
        EXPECT_GT(darkPixels(image, left), 20) << "labels left of the plot";
        for (QAbstractAxis *a : form->Chart()->axes())
            EXPECT_TRUE(a->isVisible() && a->labelsVisible());
        const QString shots = vex::test::PictureDir();
        image.save(shots + u'/' + QString::fromLatin1(c.picture) + QStringLiteral(".png"));
        if (c.windowPicture)
            form->grab().save(shots + u'/' + QString::fromLatin1(c.windowPicture) + QStringLiteral(".png"));
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A report's total over its parts (the cross report's chart: "ИТОГО", then one line per reason):
// the total is drawn last, over a part that runs along it; every line has a colour of its own;
// each value mark of the total stands beside its point, off the marker, in the program's money
// format; the axis numbers carry the program's separators; the legend names every line whole.
TEST_F(charts_ui, TotalLineOverItsPartsInOwnColoursWithMarksBesideThePoints)
{
    const FormatSettings before = GetFormatSettings();
    SetProcessFormatSettings(RussianFormatSettings());
    constexpr int Parts = 13;
    QPointer<QWidget> w;
    IInterfaceGraph *g = open("TLineGraphForm", w);
    ASSERT_TRUE(g);
    g->SetTitle(QStringLiteral("Итого и основания"));
    MemDataSet &t = *g->Table();
    t.GetFieldDefs().Add(QStringLiteral("ID"), ftInteger);
    t.GetFieldDefs().Add(QStringLiteral("NAME"), ftString, 20);
    for (int k = 0; k <= Parts; ++k)
        t.GetFieldDefs().Add(QStringLiteral("S%1").arg(k), ftCurrency);
    t.CreateDataSet();
    for (int i = 1; i <= 4; ++i) {
        t.Append();
        t.FieldByName(QStringLiteral("ID"))->SetAsInteger(i);
        t.FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("Период %1").arg(i));
        // The first reason makes the whole total; the others are small.
        const Currency total = Currency::fromDouble(1000 * i + 234.5);
        t.FieldByName(QStringLiteral("S0"))->SetAsCurrency(total);
        t.FieldByName(QStringLiteral("S1"))->SetAsCurrency(total);
        for (int k = 2; k <= Parts; ++k)
            t.FieldByName(QStringLiteral("S%1").arg(k))->SetAsCurrency(Currency::fromDouble(10 * k * i));
        t.Post();
    }
    g->BindSeries({TChartKind::Line, QStringLiteral("ИТОГО"), QStringLiteral("NAME"), QStringLiteral("ID"), QStringLiteral("S0")});
    for (int k = 1; k <= Parts; ++k)
        g->AddSeries({TChartKind::Line, QStringLiteral("Основание %1").arg(k), QStringLiteral("NAME"), QStringLiteral("ID"),
                      QStringLiteral("S%1").arg(k)});
    auto *form = qobject_cast<TGraphForm *>(w);
    ASSERT_TRUE(form);
    g->ShowChart();
    form->resize(1280, 760);
    form->ActionShowLegend->setChecked(true);
    form->ActionLabels->setChecked(true);
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();

    QChart *chart = form->Chart();
    const QList<QAbstractSeries *> series = chart->series();
    ASSERT_EQ(series.size(), Parts + 1);
    auto *total = qobject_cast<QLineSeries *>(series.last());
    ASSERT_TRUE(total);
    EXPECT_EQ(total->name(), QStringLiteral("ИТОГО"));
    EXPECT_EQ(form->MainSeries(), total);
    QSet<QRgb> colours;
    for (QAbstractSeries *s : series)
        colours.insert(qobject_cast<QLineSeries *>(s)->pen().color().rgb());
    EXPECT_EQ(colours.size(), Parts + 1) << "a colour per line";

    // Between the first two points the total and the first reason run together: the total's
    // colour is seen there.
    // (The first reason's red would show around the middle if it lay on top.)
    const QImage image = form->DBChart->viewport()->grab().toImage();
    const QPointF a = chart->mapToPosition(total->at(0), total), b = chart->mapToPosition(total->at(1), total);
    const QPoint middle = form->DBChart->mapFromScene(chart->mapToScene((a + b) / 2));
    int navyish = 0, reddish = 0;
    for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx) {
            const QColor c = image.pixelColor(middle + QPoint(dx, dy));
            navyish += c.blue() > c.red() + 40 && c.green() < 90 ? 1 : 0;
            reddish += c.red() > c.blue() + 60 ? 1 : 0;
        }
    EXPECT_GT(navyish, 2);
    EXPECT_EQ(reddish, 0);

    // The marks: money texts, each beside its point and off the point's marker.
    const std::vector<QGraphicsSimpleTextItem *> &marks = form->PointLabels();
    ASSERT_EQ(marks.size(), size_t(4));
    EXPECT_EQ(marks[0]->text(), QStringLiteral("1\u00a0234,50"));
    // The marker's radius as drawn: the run of navy pixels right of the first point's centre.
    const QPoint first = form->DBChart->mapFromScene(chart->mapToScene(chart->mapToPosition(total->at(0), total)));
    int marker = 0;
    while (marker < 30) {
        const QColor c = image.pixelColor(first + QPoint(marker + 1, 0));
        if (!(c.blue() > c.red() + 40 && c.green() < 90))
            break;
        ++marker;
    }
    EXPECT_GE(marker, 3);
    for (size_t i = 0; i < marks.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(marks[i]->text(), FormatFloat(QStringLiteral(",0.00"), total->at(int(i)).y()));
        EXPECT_TRUE(marks[i]->isVisible());
        const QPointF p = chart->mapToPosition(total->at(int(i)), total);
        const QRectF r = marks[i]->mapRectToItem(chart, marks[i]->boundingRect());
        EXPECT_FALSE(r.intersects(QRectF(p - QPointF(marker + 1, marker + 1), QSizeF(2 * marker + 2, 2 * marker + 2)))) << "off the marker";
        EXPECT_LT(std::min(std::abs(r.left() - p.x()), std::abs(r.right() - p.x())), marker + 12) << "beside the point";
        EXPECT_NEAR(r.center().y(), p.y(), 2);
    }

    // The axis numbers and the legend's names, as the chart writes them.
    QStringList numbers, texts;
    // (A text item gives a no-break space back as a plain one.)
    const QRegularExpression number(QStringLiteral("^-?[0-9][0-9 ]*(,[0-9]+)?$"));
    for (QGraphicsItem *item : chart->scene()->items())
        if (auto *text = dynamic_cast<QGraphicsTextItem *>(item); text && text->isVisible()) {
            texts << text->toPlainText();
            if (number.match(text->toPlainText()).hasMatch())
                numbers << text->toPlainText();
        }
    EXPECT_GE(numbers.size(), 3) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(numbers.contains(QStringLiteral("1 000,00"))) << "thousands grouped: " << numbers.join(QLatin1Char('|')).toStdString();
    for (const QString &n : numbers)
        EXPECT_TRUE(n.endsWith(QStringLiteral(",00"))) << n.toStdString();
    for (QAbstractSeries *s : series)
        EXPECT_TRUE(texts.contains(s->name())) << "legend: " << s->name().toStdString();
    form->grab().save(vex::test::PictureDir() + QStringLiteral("/charts_total_over_reasons.png"));
    form->ActionLabels->setChecked(false);
    for (QGraphicsSimpleTextItem *m : marks)
        EXPECT_FALSE(m->isVisible());
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SetProcessFormatSettings(before);
}
