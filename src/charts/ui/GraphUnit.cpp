#include "GraphUnit.h"

#include "AppIniFile.h"
#include "ChartTable.h"
#include "Exceptions.h"
#include "DateTime.h"
#include "FormatSettings.h"
#include "Formatting.h"
#include "MemDataSet.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QApplication>
#include <QCategoryAxis>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGraphicsSimpleTextItem>
#include <QLegend>
#include <QLegendMarker>
#include <QLocale>
#include <QHBoxLayout>
#include <QHorizontalStackedBarSeries>
#include <QLabel>
#include <QLineSeries>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPieSeries>
#include <QPieSlice>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QSpinBox>
#include <QToolBar>
#include <QValueAxis>
#include <QXYSeries>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

const QString GraphCaption = QStringLiteral("Графическое представление данных");

// The design look: background gradient from the bottom up, a palette for the bars.
const QColor GradientBottom(128, 255, 255), GradientTop(102, 102, 255);
const QColor BarPalette[] = {QColor(255, 0, 0),   QColor(0, 128, 0),     QColor(255, 255, 0), QColor(0, 0, 255),
                             QColor(255, 0, 255), QColor(0, 255, 255),   QColor(255, 128, 0), QColor(128, 0, 128),
                             QColor(0, 128, 128), QColor(128, 128, 0),   QColor(0, 255, 0),   QColor(128, 0, 0),
                             QColor(0, 0, 128),   QColor(192, 192, 192), QColor(255, 128, 192)};

// The first line (a report's total) in navy; the others each in a colour of its own, far from
// navy and from each other and none too pale for the light background; past the list, hues a
// golden angle apart.
const QColor FirstLineColour(0, 0, 128);
const QColor LinePalette[] = {QColor(220, 0, 0),   QColor(0, 150, 0),   QColor(255, 128, 0), QColor(160, 0, 160),
                              QColor(0, 150, 150), QColor(128, 128, 0), QColor(255, 0, 255), QColor(128, 64, 0),
                              QColor(0, 0, 255),   QColor(96, 96, 96),  QColor(255, 100, 160), QColor(0, 200, 100)};

QColor lineColour(size_t index)
{
    if (index == 0)
        return FirstLineColour;
    if (index - 1 < std::size(LinePalette))
        return LinePalette[index - 1];
    return QColor::fromHsv(int((index * 137) % 360), 255, 190);
}

// The room between a point and its value mark.
constexpr qreal PointLabelGap = 4;

// The locale whose separators are the program's, for the numbers the chart writes itself (the
// axes): the one of a few whose decimal and thousands separators both match, else Russian for
// a decimal comma and the C locale for a point; no grouping when the program has none.
QLocale numberLocale(const FormatSettings &fs)
{
    const QLocale candidates[] = {QLocale(QLocale::Russian, QLocale::Russia), QLocale(QLocale::German, QLocale::Germany),
                                  QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::French, QLocale::France),
                                  QLocale(QLocale::German, QLocale::Switzerland)};
    QLocale chosen = fs.DecimalSeparator == QLatin1Char(',') ? candidates[0] : QLocale::c();
    for (const QLocale &l : candidates)
        if (l.decimalPoint() == QString(fs.DecimalSeparator) && l.groupSeparator() == QString(fs.ThousandSeparator)) {
            chosen = l;
            break;
        }
    chosen.setNumberOptions(fs.ThousandSeparator.isNull() ? QLocale::OmitGroupSeparator : QLocale::DefaultNumberOptions);
    return chosen;
}

QString money(double v) { return FormatFloat(QStringLiteral(",0.00"), v); }
QString percent(double v) { return FormatFloat(QStringLiteral(",0.#"), v) + QLatin1Char('%'); }

// The mark text of a value in a label style (the order of "Значения" … "X-значение").
QString markText(int style, const QString &label, double value, double pct, double x)
{
    switch (style) {
    case 1: case 6: return percent(pct);
    case 2: case 5: return label;
    case 3: case 7: return label + QLatin1Char(' ') + percent(pct);
    case 4: return label + QLatin1Char(' ') + money(value);
    case 8: return money(x);
    default: return money(value);
    }
}

// A number field of the tool panel with its label before it.
QSpinBox *spin(QWidget *parent, QLayout *layout, const char *name, const QString &label, const QString &hint, int min, int max)
{
    auto *caption = new QLabel(label, parent);
    caption->setObjectName(QStringLiteral("Label") + QString::fromLatin1(name).mid(4));
    caption->setToolTip(hint);
    layout->addWidget(caption);
    auto *s = new QSpinBox(parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setToolTip(hint);
    s->setRange(min, max);
    s->setSingleStep(5);
    caption->setBuddy(s);
    layout->addWidget(s);
    return s;
}

// The range an axis shows for values from lo to hi: a single value (one day, one sum) gets
// room on both sides, so that its point or bar stands inside the plot with ticks around it.
std::pair<double, double> shownRange(double lo, double hi, double single, bool fromZero)
{
    if (fromZero) {
        lo = std::min(lo, 0.0);
        hi = std::max(hi, 0.0);
    }
    if (hi - lo <= 0)
        return {lo - single, hi + single};
    const double pad = (hi - lo) * 0.05;
    return {fromZero && lo == 0 ? lo : lo - pad, fromZero && hi == 0 ? hi : hi + pad};
}

QAction *checkAction(QObject *parent, const char *name, const QString &caption)
{
    auto *a = new QAction(caption, parent);
    a->setObjectName(QString::fromLatin1(name));
    a->setCheckable(true);
    return a;
}

QAction *button(QToolBar *bar, const char *name, const QString &hint)
{
    QAction *a = bar->addAction(hint);
    a->setObjectName(QString::fromLatin1(name));
    a->setToolTip(hint);
    return a;
}

bool isDateField(MemDataSet *t, const QString &name)
{
    Field *f = t->FindField(name);
    return f && f->IsDateTimeField();
}

} // namespace

TGraphForm::TGraphForm(QWidget *parent) : TGraphForm(parent, TGraphKind::Base, GraphCaption) {}

TGraphForm::TGraphForm(QWidget *parent, TGraphKind Kind, const QString &DesignCaption)
    : TForm(parent, Qt::Window), FKind(Kind), FOptions(TGraphOptions::Design(Kind))
{
    build(DesignCaption);
}

void TGraphForm::build(const QString &DesignCaption)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(DesignCaption);
    FTitle = DesignCaption;
    FTable = new MemDataSet;

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    PanelTop = new QWidget(this);
    PanelTop->setObjectName(QStringLiteral("PanelTop"));
    auto *rows = new QVBoxLayout(PanelTop);
    rows->setContentsMargins(2, 2, 2, 2);
    rows->setSpacing(2);
    // Rows: the buttons; the 3D and legend tool bars; the 3D numbers; the margins.
    auto *top = new QHBoxLayout, *second = new QHBoxLayout;
    auto *numbers = new QHBoxLayout, *margins = new QHBoxLayout;
    rows->addLayout(top);
    rows->addLayout(second);
    rows->addLayout(numbers);
    rows->addLayout(margins);
    layout->addWidget(PanelTop);

    ToolBarButtons = new QToolBar(PanelTop);
    ToolBarButtons->setObjectName(QStringLiteral("ToolBarButtons"));
    top->addWidget(ToolBarButtons);
    BtnPrint = button(ToolBarButtons, "BtnPrint", QStringLiteral("Печать"));
    BitBtnFile = button(ToolBarButtons, "BitBtnFile", QStringLiteral("Сохранить в файле"));
    BtnPlus = button(ToolBarButtons, "BtnPlus", QStringLiteral("Увеличить изображение"));
    BtnMinus = button(ToolBarButtons, "BtnMinus", QStringLiteral("Уменьшить изображение"));
    ActionShowTitle = checkAction(this, "ActionShowTitle", QStringLiteral("Показать Заголовок"));
    ActionShowLegend = checkAction(this, "ActionShowLegend", QStringLiteral("Показать легенду"));
    ActionTransparent = checkAction(this, "ActionTransparent", QStringLiteral("Прозрачные метки"));
    ActionLabels = checkAction(this, "ActionLabels", QStringLiteral("Показать метки"));
    ActionGradient = checkAction(this, "ActionGradient", QStringLiteral("Показать градиентный фон"));
    Action3D = checkAction(this, "Action3D", QStringLiteral("3D - вид"));
    for (QAction *a : {ActionGradient, ActionLabels, ActionTransparent, ActionShowTitle})
        ToolBarButtons->addAction(a);

    ToolBar3D = new QToolBar(PanelTop);
    ToolBar3D->setObjectName(QStringLiteral("ToolBar3D"));
    top->addStretch(1);
    second->addWidget(ToolBar3D);
    ToolBar3D->addAction(Action3D);
    SpeedButton3dzoomout = button(ToolBar3D, "SpeedButton3dzoomout", QStringLiteral("Увеличить 3D картинку"));
    SpeedButton3dzoomin = button(ToolBar3D, "SpeedButton3dzoomin", QStringLiteral("Уменьшить 3D картинку"));

    ToolBarLegend = new QToolBar(PanelTop);
    ToolBarLegend->setObjectName(QStringLiteral("ToolBarLegend"));
    second->addWidget(ToolBarLegend);
    ToolBarLegend->addAction(ActionShowLegend);
    EditLegend = new QComboBox(ToolBarLegend);
    EditLegend->setObjectName(QStringLiteral("EditLegend"));
    EditLegend->addItems({QStringLiteral("Внизу"), QStringLiteral("Сверху"), QStringLiteral("Слева"), QStringLiteral("Справа")});
    ToolBarLegend->addWidget(EditLegend);
    EditLabsStyle = new QComboBox(ToolBarLegend);
    EditLabsStyle->setObjectName(QStringLiteral("EditLabsStyle"));
    EditLabsStyle->addItems({QStringLiteral("Значения"), QStringLiteral("Проценты"), QStringLiteral("Метки"),
                             QStringLiteral("Метки с процентами"), QStringLiteral("Метки со значениями"),
                             QStringLiteral("Легенда"), QStringLiteral("Проценты с общим"),
                             QStringLiteral("Метка с процентом общим"), QStringLiteral("X-значение")});
    ToolBarLegend->addWidget(EditLabsStyle);

    second->addStretch(1);
    const QString rotation = QStringLiteral("Вращения");
    EditRotation = spin(PanelTop, numbers, "EditRotation", QStringLiteral("Поворот:"), rotation, -100000, 100000);
    EditElevation = spin(PanelTop, numbers, "EditElevation", QStringLiteral("Наклон:"), rotation, -100000, 100000);
    EditHorizOffset = spin(PanelTop, numbers, "EditHorizOffset", QStringLiteral("Смещение: гориз."),
                           QStringLiteral("Горизонтальное смещение"), -100000, 100000);
    EditVertOffset = spin(PanelTop, numbers, "EditVertOffset", QStringLiteral("верт."), QStringLiteral("Вертикальное смещение"),
                          -100000, 100000);
    EditPerspective = spin(PanelTop, numbers, "EditPerspective", QStringLiteral("Перспектива:"), QStringLiteral("Перспектива"),
                           -100000, 100000);
    numbers->addStretch(1);
    EditMarginLeft = spin(PanelTop, margins, "EditMarginLeft", QStringLiteral("Отступы, %: слева"), QStringLiteral("Отступ слева"), 0, 100);
    EditMarginRight = spin(PanelTop, margins, "EditMarginRight", QStringLiteral("справа"), QStringLiteral("Отступ справа"), 0, 100);
    EditMarginTop = spin(PanelTop, margins, "EditMarginTop", QStringLiteral("сверху"), QStringLiteral("Отступ сверху"), 0, 100);
    EditMarginBottom = spin(PanelTop, margins, "EditMarginBottom", QStringLiteral("снизу"), QStringLiteral("Отступ снизу"), 0, 100);
    margins->addStretch(1);

    FChart = new QChart;
    FChart->setTitleFont(QFont(QStringLiteral("Tahoma"), 13));
    // The legend in the program's own font, never smaller than a readable 9 points.
    QFont legendFont = QApplication::font();
    if (legendFont.pointSizeF() > 0 && legendFont.pointSizeF() < 9)
        legendFont.setPointSizeF(9);
    FChart->legend()->setFont(legendFont);
    // Axis and mark numbers with the separators the program shows sums with.
    FChart->setLocalizeNumbers(true);
    FChart->setLocale(numberLocale(GetFormatSettings()));
    connect(FChart, &QChart::plotAreaChanged, this, &TGraphForm::placePointLabels);
    // Queued: a legend moved while the chart lays itself out would wait for the next layout.
    connect(FChart, &QGraphicsWidget::geometryChanged, this, &TGraphForm::placeLegend, Qt::QueuedConnection);
    DBChart = new QChartView(FChart, this);
    DBChart->setObjectName(QStringLiteral("DBChart"));
    DBChart->setRenderHint(QPainter::Antialiasing);
    DBChart->setRubberBand(QChartView::RectangleRubberBand);
    layout->addWidget(DBChart, 1);

    // Qt Charts draws flat: no 3D view to switch, turn or zoom.
    for (QWidget *w : std::initializer_list<QWidget *>{EditRotation, EditElevation, EditHorizOffset, EditVertOffset, EditPerspective})
        w->setEnabled(false);
    for (QAction *a : {Action3D, SpeedButton3dzoomout, SpeedButton3dzoomin})
        a->setEnabled(false);

    connect(BtnPlus, &QAction::triggered, this, &TGraphForm::BtnPlusClick);
    connect(BtnMinus, &QAction::triggered, this, &TGraphForm::BtnMinusClick);
    connect(BtnPrint, &QAction::triggered, this, &TGraphForm::BtnPrintClick);
    connect(BitBtnFile, &QAction::triggered, this, &TGraphForm::BitBtnFileClick);
    connect(SpeedButton3dzoomout, &QAction::triggered, this, &TGraphForm::SpeedButton3dzoomoutClick);
    connect(SpeedButton3dzoomin, &QAction::triggered, this, &TGraphForm::SpeedButton3dzoominClick);
    auto flag = [this](QAction *a, int TGraphOptions::*m) {
        connect(a, &QAction::toggled, this, [this, m](bool on) {
            if (FApplying)
                return;
            FOptions.*m = on ? 1 : 0;
            ApplyOptions();
        });
    };
    flag(ActionShowTitle, &TGraphOptions::ShowTitle);
    flag(ActionShowLegend, &TGraphOptions::ShowLegend);
    flag(ActionTransparent, &TGraphOptions::LabTransparent);
    flag(ActionLabels, &TGraphOptions::Labels);
    flag(ActionGradient, &TGraphOptions::Gradient);
    auto index = [this](QComboBox *c, int TGraphOptions::*m) {
        connect(c, &QComboBox::currentIndexChanged, this, [this, m](int i) {
            if (FApplying || i < 0)
                return;
            FOptions.*m = i;
            ApplyOptions();
        });
    };
    index(EditLegend, &TGraphOptions::Legend);
    index(EditLabsStyle, &TGraphOptions::LabIndex);
    auto value = [this](QSpinBox *s, int TGraphOptions::*m) {
        connect(s, &QSpinBox::valueChanged, this, [this, m](int v) {
            if (FApplying)
                return;
            FOptions.*m = v;
            ApplyOptions();
        });
    };
    value(EditMarginLeft, &TGraphOptions::MarginLeft);
    value(EditMarginRight, &TGraphOptions::MarginRight);
    value(EditMarginTop, &TGraphOptions::MarginTop);
    value(EditMarginBottom, &TGraphOptions::MarginBottom);

    // A size to work in before the form saver brings back the kept bounds; never narrower than
    // the tool panel with its labels.
    resize(960, 640);
    zvFormSaverGraph = new TzvFormSaver(this);
    zvFormSaverGraph->setObjectName(QStringLiteral("zvFormSaverGraph"));
    zvFormSaverGraph->CheckMDI = true;
    updateTitle();
    LoadSettings();
}

TGraphForm::~TGraphForm()
{
    writeSettings();
    delete FTable;
}

void TGraphForm::closeEvent(QCloseEvent *event)
{
    writeSettings();
    TForm::closeEvent(event);
}

void TGraphForm::writeSettings()
{
    if (FSaved)
        return;
    FSaved = true;
    try {
        if (CustomIniFile *ini = GetAppIniFile())
            SaveGraphOptions(*ini, SettingsSection(), FKind, FOptions);
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
}

QString TGraphForm::SettingsSection() const
{
    return GraphSection(QString::fromLatin1(metaObject()->className()), windowTitle());
}

void TGraphForm::LoadSettings()
{
    if (CustomIniFile *ini = GetAppIniFile())
        LoadGraphOptions(*ini, SettingsSection(), FKind, FOptions);
    ApplyOptions();
}

void TGraphForm::SetTitle(const QString &Value)
{
    setWindowTitle(Value);
    FTitle = Value;
    FTitleLines.clear();
    updateTitle();
    LoadSettings();
}

QString TGraphForm::Title() const { return windowTitle(); }

void TGraphForm::AddTitleLine(const QString &Line)
{
    FTitleLines << Line;
    updateTitle();
}

void TGraphForm::updateTitle()
{
    QStringList lines{FTitle.isEmpty() ? QStringLiteral("График") : FTitle.toHtmlEscaped()};
    for (const QString &l : FTitleLines)
        lines << l.toHtmlEscaped();
    FChart->setTitle(lines.join(QStringLiteral("<br>")));
}

void TGraphForm::BindSeries(const TChartBinding &Binding)
{
    TChartBinding b = Binding;
    b.Kind = SeriesKind();
    if (FBindings.empty())
        FBindings.push_back(b);
    else
        FBindings.front() = b;
}

void TGraphForm::AddSeries(const TChartBinding &Binding) { FBindings.push_back(Binding); }

void TGraphForm::SetOtherSlicePercent(double Percent) { FOtherPercent = Percent; }

void TGraphForm::ShowChart()
{
    RebuildSeries();
    show();
    raise();
}

void TGraphForm::RebuildSeries()
{
    clearPointLabels();
    FMainSeries = nullptr;
    FChart->removeAllSeries();
    for (QAbstractAxis *a : FChart->axes()) {
        FChart->removeAxis(a);
        delete a;
    }
    if (!FTable->Active())
        return;
    std::vector<QLineSeries *> lines;
    const TChartBinding *firstLine = nullptr;
    for (size_t i = 0; i < FBindings.size(); ++i) {
        const TChartBinding &b = FBindings[i];
        switch (b.Kind) {
        case TChartKind::HorBar: addBar(b); break;
        case TChartKind::Pie: addPie(b); break;
        case TChartKind::Line:
            if (!firstLine)
                firstLine = &b;
            lines.push_back(makeLine(b, lines.size()));
            break;
        }
        if (i == 0 && b.Kind != TChartKind::Line && !FChart->series().isEmpty())
            FMainSeries = FChart->series().last();
    }
    if (!lines.empty()) {
        // The first line (a report's total) is drawn last, over the lines it sums, so that it
        // stays in sight where one of them runs along it. The axes follow its fields.
        std::rotate(lines.begin(), lines.begin() + 1, lines.end());
        for (QLineSeries *line : lines)
            FChart->addSeries(line);
        addLineAxes(*firstLine);
        for (QLineSeries *line : lines) {
            line->attachAxis(FChart->axes(Qt::Horizontal).first());
            line->attachAxis(FChart->axes(Qt::Vertical).first());
        }
        if (FBindings.front().Kind == TChartKind::Line) {
            FMainSeries = lines.back();
            makePointLabels(lines.back());
        }
    }
    fitAxes();
    AfterRebuild();
    ApplyOptions();
}

// Sets the range of every value and date axis from the values of the series attached to it.
// Qt Charts leaves an axis over a single value without a range, and the chart then draws no
// plot at all; sums start from zero so that one bar or one point is seen against the axis.
void TGraphForm::fitAxes()
{
    for (QAbstractAxis *axis : FChart->axes()) {
        double lo = 0, hi = 0;
        bool any = false;
        const auto take = [&](double v) {
            lo = any ? std::min(lo, v) : v;
            hi = any ? std::max(hi, v) : v;
            any = true;
        };
        const bool horizontal = axis->orientation() == Qt::Horizontal;
        for (QAbstractSeries *series : FChart->series()) {
            if (!series->attachedAxes().contains(axis))
                continue;
            if (auto *xy = qobject_cast<QXYSeries *>(series)) {
                for (const QPointF &p : xy->points())
                    take(horizontal ? p.x() : p.y());
            } else if (auto *bars = qobject_cast<QAbstractBarSeries *>(series)) {
                if (qobject_cast<QBarCategoryAxis *>(axis))
                    continue;
                for (QBarSet *set : bars->barSets())
                    for (int i = 0; i < set->count(); ++i)
                        take(set->at(i));
            }
        }
        if (!any)
            continue;
        if (auto *d = qobject_cast<QDateTimeAxis *>(axis)) {
            const auto [from, to] = shownRange(lo, hi, 86400000.0, false);
            d->setRange(QDateTime::fromMSecsSinceEpoch(qint64(from)), QDateTime::fromMSecsSinceEpoch(qint64(to)));
            // No more ticks than days, so that no date is written twice.
            d->setTickCount(std::clamp(int((to - from) / 86400000.0) + 1, 2, 7));
        } else if (auto *c = qobject_cast<QCategoryAxis *>(axis)) {
            const auto [from, to] = shownRange(lo, hi, 0.5, false);
            c->setStartValue(from);
            c->setRange(from, to);
        } else if (auto *v = qobject_cast<QValueAxis *>(axis)) {
            const auto [from, to] = shownRange(lo, hi, std::max(1.0, std::fabs(hi)), true);
            v->setRange(from, to);
            v->applyNiceNumbers();
        }
    }
}

// The bars in the order of their positions, the smallest (the last row) at the bottom: one
// set per row with its value on its own category, so each bar has a colour of its own.
void TGraphForm::addBar(const TChartBinding &b)
{
    struct Bar
    {
        double Pos, Value;
        QString Label;
    };
    std::vector<Bar> bars;
    for (FTable->First(); !FTable->Eof(); FTable->Next())
        bars.push_back({FTable->FieldByName(b.YField)->AsFloat(), FTable->FieldByName(b.XField)->AsFloat(),
                        FTable->FieldByName(b.LabelsField)->AsString()});
    FTable->First();
    std::stable_sort(bars.begin(), bars.end(), [](const Bar &l, const Bar &r) { return l.Pos < r.Pos; });
    auto *series = new QHorizontalStackedBarSeries;
    series->setName(b.Title);
    QStringList categories;
    for (size_t i = 0; i < bars.size(); ++i) {
        // Categories must differ: a repeated name gets invisible spaces.
        QString label = bars[i].Label;
        while (categories.contains(label))
            label += QChar(0x200B);
        categories << label;
        auto *set = new QBarSet(bars[i].Label);
        set->setColor(BarPalette[i % std::size(BarPalette)]);
        for (size_t j = 0; j < bars.size(); ++j)
            *set << (j == i ? bars[i].Value : 0.0);
        series->append(set);
    }
    series->setLabelsFormat(QStringLiteral("@value"));
    series->setLabelsPosition(QAbstractBarSeries::LabelsInsideEnd);
    FChart->addSeries(series);
    auto *y = new QBarCategoryAxis;
    y->setObjectName(QStringLiteral("BarLabels"));
    y->append(categories);
    FChart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(y);
    auto *x = new QValueAxis;
    x->setLabelFormat(QStringLiteral("%.2f"));
    x->setObjectName(QStringLiteral("BarValues"));
    FChart->addAxis(x, Qt::AlignBottom);
    series->attachAxis(x);
}

void TGraphForm::addPie(const TChartBinding &b)
{
    struct Slice
    {
        double X, Value;
        QString Label;
    };
    std::vector<Slice> slices;
    double total = 0;
    for (FTable->First(); !FTable->Eof(); FTable->Next()) {
        const double v = FTable->FieldByName(b.YField)->AsFloat();
        slices.push_back({b.XField.isEmpty() ? 0.0 : FTable->FieldByName(b.XField)->AsFloat(), v,
                          FTable->FieldByName(b.LabelsField)->AsString()});
        total += std::fabs(v);
    }
    FTable->First();
    auto *series = new QPieSeries;
    series->setName(b.Title);
    double rest = 0;
    for (const Slice &s : slices) {
        const double pct = total > 0 ? std::fabs(s.Value) / total * 100 : 0;
        if (FOtherPercent > 0 && pct < FOtherPercent) {
            rest += s.Value;
            continue;
        }
        QPieSlice *slice = series->append(markText(FOptions.LabIndex, s.Label, s.Value, pct, s.X), s.Value);
        slice->setProperty("Label", s.Label);
    }
    if (rest != 0) {
        const double pct = total > 0 ? std::fabs(rest) / total * 100 : 0;
        QPieSlice *slice = series->append(markText(FOptions.LabIndex, ChartOtherName, rest, pct, 0), rest);
        slice->setProperty("Label", ChartOtherName);
    }
    series->setPieStartAngle(FPieAngle);
    series->setPieEndAngle(FPieAngle + 360);
    FChart->addSeries(series);
}

// A line of the table's values, in the colour of its place among the lines (index 0: the
// first line), its points drawn; the chart takes it later.
QLineSeries *TGraphForm::makeLine(const TChartBinding &b, size_t index)
{
    auto *series = new QLineSeries;
    series->setName(b.Title);
    const bool dates = isDateField(FTable, b.XField);
    for (FTable->First(); !FTable->Eof(); FTable->Next()) {
        const double x = dates ? double(dt::ToQDateTime(FTable->FieldByName(b.XField)->AsDateTime()).toMSecsSinceEpoch())
                               : FTable->FieldByName(b.XField)->AsFloat();
        series->append(x, FTable->FieldByName(b.YField)->AsFloat());
    }
    FTable->First();
    QPen pen(lineColour(index));
    pen.setWidth(2);
    series->setPen(pen);
    series->setPointsVisible(true);
    series->setMarkerSize(8);
    return series;
}

// The axes of the lines, by the fields of the first: dates, the points' own names, or numbers
// along X; sums in the program's money format along Y.
void TGraphForm::addLineAxes(const TChartBinding &b)
{
    if (!FChart->axes(Qt::Horizontal).isEmpty() && !FChart->axes(Qt::Vertical).isEmpty())
        return;
    QAbstractAxis *x = nullptr;
    if (isDateField(FTable, b.XField)) {
        auto *d = new QDateTimeAxis;
        d->setFormat(QStringLiteral("dd.MM.yyyy"));
        x = d;
    } else if (!b.LabelsField.isEmpty() && b.LabelsField.compare(b.XField, Qt::CaseInsensitive) != 0 && FTable->FindField(b.LabelsField)) {
        x = categoryAxis(b);
    } else {
        x = new QValueAxis;
    }
    FChart->addAxis(x, Qt::AlignBottom);
    auto *y = new QValueAxis;
    y->setLabelFormat(QStringLiteral("%.2f"));
    FChart->addAxis(y, Qt::AlignLeft);
    for (QAbstractAxis *a : {x, static_cast<QAbstractAxis *>(y)}) {
        if (auto *v = qobject_cast<QValueAxis *>(a))
            connect(v, &QValueAxis::rangeChanged, this, &TGraphForm::placePointLabels);
        else if (auto *d = qobject_cast<QDateTimeAxis *>(a))
            connect(d, &QDateTimeAxis::rangeChanged, this, &TGraphForm::placePointLabels);
    }
}

// One value mark per point of the line, in the program's money format; placed once the chart
// knows where its points stand.
void TGraphForm::makePointLabels(QLineSeries *line)
{
    for (int i = 0; i < line->count(); ++i) {
        auto *label = new QGraphicsSimpleTextItem(money(line->at(i).y()), FChart);
        label->setFont(FChart->legend()->font());
        label->setBrush(Qt::black);
        label->setZValue(100);
        label->setVisible(false);
        FPointLabels.push_back(label);
    }
}

void TGraphForm::clearPointLabels()
{
    for (QGraphicsSimpleTextItem *label : FPointLabels)
        delete label;
    FPointLabels.clear();
}

// Each mark beside its point: right of the point's marker, centred on it, or left of it where
// the mark would leave the plot; hidden while its point is outside the plot (zoomed away) or
// the labels option is off.
void TGraphForm::placePointLabels()
{
    auto *line = qobject_cast<QLineSeries *>(FMainSeries);
    if (!line || FPointLabels.empty())
        return;
    const QRectF plot = FChart->plotArea();
    const qreal marker = line->markerSize();   // the points' radius
    for (size_t i = 0; i < FPointLabels.size() && int(i) < line->count(); ++i) {
        QGraphicsSimpleTextItem *label = FPointLabels[i];
        const QPointF p = FChart->mapToPosition(line->at(int(i)), line);
        const QRectF r = label->boundingRect();
        qreal x = p.x() + marker + PointLabelGap;
        if (x + r.width() > plot.right())
            x = p.x() - marker - PointLabelGap - r.width();
        label->setPos(x, p.y() - r.height() / 2);
        label->setVisible(FOptions.Labels == 1 && plot.adjusted(-1, -1, 1, 1).contains(p));
    }
}

// The X axis of a line whose points are named by a field of their own (the periods of a cross
// report): each point's name stands under it; of many points every n-th is named.
QAbstractAxis *TGraphForm::categoryAxis(const TChartBinding &b)
{
    std::vector<std::pair<double, QString>> marks;
    for (FTable->First(); !FTable->Eof(); FTable->Next())
        marks.emplace_back(FTable->FieldByName(b.XField)->AsFloat(), FTable->FieldByName(b.LabelsField)->AsString());
    FTable->First();
    std::stable_sort(marks.begin(), marks.end(), [](const auto &l, const auto &r) { return l.first < r.first; });
    auto *axis = new QCategoryAxis;
    axis->setObjectName(QStringLiteral("PointLabels"));
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    const size_t step = std::max<size_t>(1, (marks.size() + 30) / 31);
    double last = 0;
    for (size_t i = 0; i < marks.size(); i += step) {
        if (i > 0 && marks[i].first <= last)
            continue;
        QString label = marks[i].second;
        while (axis->categoriesLabels().contains(label))
            label += QChar(0x200B);
        axis->append(label, marks[i].first);
        last = marks[i].first;
    }
    return axis;
}

void TGraphForm::ApplyOptions()
{
    FApplying = true;
    const TGraphOptions &o = FOptions;
    Action3D->setChecked(o.View3D == 1);
    ActionGradient->setChecked(o.Gradient == 1);
    ActionLabels->setChecked(o.Labels == 1);
    ActionTransparent->setChecked(o.LabTransparent == 1);
    ActionTransparent->setEnabled(o.Labels == 1);
    ActionShowLegend->setChecked(o.ShowLegend == 1);
    ActionShowTitle->setChecked(o.ShowTitle == 1);
    EditLegend->setCurrentIndex(o.Legend);
    EditLabsStyle->setCurrentIndex(o.LabIndex);
    EditLegend->setEnabled(o.ShowLegend == 1);
    EditLabsStyle->setEnabled(o.ShowLegend == 1);
    EditRotation->setValue(o.Rotation);
    EditElevation->setValue(o.Elevation);
    EditHorizOffset->setValue(o.HorizOffset);
    EditVertOffset->setValue(o.VertOffset);
    EditPerspective->setValue(o.Perspective);
    EditMarginLeft->setValue(o.MarginLeft);
    EditMarginRight->setValue(o.MarginRight);
    EditMarginTop->setValue(o.MarginTop);
    EditMarginBottom->setValue(o.MarginBottom);

    if (o.Gradient == 1) {
        QLinearGradient g(0, 1, 0, 0);
        g.setCoordinateMode(QGradient::ObjectBoundingMode);
        g.setColorAt(0, GradientBottom);
        g.setColorAt(1, GradientTop);
        FChart->setBackgroundBrush(g);
    } else {
        FChart->setBackgroundBrush(Qt::white);
    }
    if (o.ShowTitle == 1)
        updateTitle();
    else
        FChart->setTitle(QString());
    FChart->legend()->setVisible(o.ShowLegend == 1);
    placeLegend();
    // Margins in percent of the chart's size, as the options count them.
    const QSizeF size = DBChart->size();
    FChart->setMargins(QMargins(int(size.width() * o.MarginLeft / 100), int(size.height() * o.MarginTop / 100),
                                int(size.width() * o.MarginRight / 100), int(size.height() * o.MarginBottom / 100)));
    // The marks of the main series.
    if (QAbstractSeries *first = FMainSeries) {
        const bool labels = o.Labels == 1;
        if (auto *bar = qobject_cast<QAbstractBarSeries *>(first)) {
            bar->setLabelsVisible(labels);
        } else if (auto *pie = qobject_cast<QPieSeries *>(first)) {
            double total = 0;
            for (QPieSlice *s : pie->slices())
                total += std::fabs(s->value());
            for (QPieSlice *s : pie->slices()) {
                const double pct = total > 0 ? std::fabs(s->value()) / total * 100 : 0;
                s->setLabel(markText(o.LabIndex, s->property("Label").toString(), s->value(), pct, 0));
                s->setLabelVisible(labels);
            }
        } else if (qobject_cast<QLineSeries *>(first)) {
            placePointLabels();
        }
    }
    FApplying = false;
}

// The legend where the options put it, except that a row under or over the plot that cannot
// take every name whole (Qt then cuts the names short) becomes a column at the right, where
// each name is written out.
void TGraphForm::placeLegend()
{
    static const Qt::Alignment legendAt[] = {Qt::AlignBottom, Qt::AlignTop, Qt::AlignLeft, Qt::AlignRight};
    QLegend *legend = FChart->legend();
    Qt::Alignment at = legendAt[qBound(0, FOptions.Legend, GraphLegendCount - 1)];
    if (at == Qt::AlignBottom || at == Qt::AlignTop) {
        const QFontMetricsF fm(legend->font());
        qreal row = 0;
        for (QLegendMarker *m : legend->markers())
            if (m->isVisible())
                row += fm.horizontalAdvance(m->label()) + fm.height() + 24;   // marker, gaps and margins
        const QMarginsF margins = FChart->margins();
        if (row > FChart->size().width() - margins.left() - margins.right())
            at = Qt::AlignRight;
    }
    if (legend->alignment() != at)
        legend->setAlignment(at);
}

int TGraphForm::ZoomPercent() const { return int(std::lround(FZoom * 100)); }

void TGraphForm::BtnPlusClick()
{
    FZoom *= 1.05;
    FChart->zoom(1.05);
}

void TGraphForm::BtnMinusClick()
{
    FZoom *= 0.95;
    FChart->zoom(0.95);
}

void TGraphForm::SpeedButton3dzoomoutClick() { FOptions.Zoom3d += 5; }

void TGraphForm::SpeedButton3dzoominClick()
{
    if (FOptions.Zoom3d >= 6)
        FOptions.Zoom3d -= 5;
}

void TGraphForm::BtnPrintClick()
{
    CustomIniFile *ini = GetAppIniFile();
    QPrinter printer(QPrinter::HighResolution);
    if (ini)
        printer.setResolution(ReadGraphPrintResolution(*ini, SettingsSection(), printer.resolution()));
    QPrintPreviewDialog preview(&printer, this);
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter *p) {
        QPainter painter(p);
        DBChart->render(&painter);
    });
    preview.exec();
    DBChart->update();
    if (!ini)
        return;
    const QMarginsF m = printer.pageLayout().margins(QPageLayout::Millimeter);
    WriteGraphPrintSettings(*ini, SettingsSection(),
                            {printer.resolution(), int(std::lround(m.left())), int(std::lround(m.top())),
                             int(std::lround(m.bottom())), int(std::lround(m.right()))});
}

bool TGraphForm::SaveToFile(const QString &FileName)
{
    const QString suffix = QFileInfo(FileName).suffix().toLower();
    if (suffix == QLatin1String("pdf")) {
        QPdfWriter writer(FileName);
        QPainter painter;
        if (!painter.begin(&writer))
            return false;
        DBChart->render(&painter);
        return painter.end();
    }
    const char *format = suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg") ? "JPG"
                         : suffix == QLatin1String("bmp")                                   ? "BMP"
                                                                                            : "PNG";
    return DBChart->grab().save(FileName, format);
}

void TGraphForm::BitBtnFileClick()
{
    const QString name = AskFileName ? AskFileName()
                                     : QFileDialog::getSaveFileName(this, QStringLiteral("Сохранить в файле:"), QString(),
                                                                    QStringLiteral("PNG (*.png);;JPEG (*.jpg);;BMP (*.bmp);;PDF (*.pdf)"));
    if (name.isEmpty())
        return;
    if (!SaveToFile(name))
        CreateHintE(QStringLiteral("Не удалось записать файл ") + name);
}
