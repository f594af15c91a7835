#pragma once
// The chart window "Графическое представление данных" and the base of the bar, pie and line
// windows: a chart over the table a caller fills (ChartTable.h), with its look kept per class
// and title (GraphSettings.h), zoom, print preview and saving to a picture or PDF.
//
// A top-level window freed on close; its bounds kept by the form saver. The look of the design
// caption is applied at creation and the look of a title whenever a title is written; closing
// writes the look under the caption the window has then, so of two windows of one class and
// title the last closed wins. Qt Charts draws flat: the 3D action, the 3D edits and the 3D zoom
// buttons stay disabled, and their kept values are read and written back unchanged.
//
// Every series is drawn from the table when the chart is shown (ShowChart) or rebound; a field
// that a binding names and the table lacks raises EDatabaseError from the table.
#include "ChartBinding.h"
#include "GraphSettings.h"
#include "InterfaceGraphUnit.h"
#include "zvFormSaver.h"

#include <functional>
#include <vector>

class MemDataSet;
class QAbstractAxis;
class QAbstractSeries;
class QGraphicsSimpleTextItem;
class QLineSeries;
class QAction;
class QChart;
class QChartView;
class QComboBox;
class QMenu;
class QSpinBox;
class QToolBar;
class QToolButton;
class TzvFormSaver;

class TGraphForm : public TForm, public IInterfaceGraph
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TGraphForm(QWidget *parent = nullptr);
    ~TGraphForm() override;

    // IInterfaceGraph
    void SetTitle(const QString &Value) override;
    QString Title() const override;
    void AddTitleLine(const QString &Line) override;
    MemDataSet *Table() override { return FTable; }
    void BindSeries(const TChartBinding &Binding) override;
    void AddSeries(const TChartBinding &Binding) override;
    void SetOtherSlicePercent(double Percent) override;
    void ShowChart() override;

    // Reads the look kept for the current caption and applies it.
    void LoadSettings();
    const TGraphOptions &Options() const { return FOptions; }
    QString SettingsSection() const;
    QStringList TitleLines() const { return FTitleLines; }
    // The chart's zoom in percent of its first size.
    int ZoomPercent() const;
    QChart *Chart() const { return FChart; }
    // The series the window binds (BindSeries): its marks follow the labels option. Of several
    // lines it is drawn last, over the others.
    QAbstractSeries *MainSeries() const { return FMainSeries; }
    // The value marks of the main line, one per point, beside its point.
    const std::vector<QGraphicsSimpleTextItem *> &PointLabels() const { return FPointLabels; }
    // Draws the series from the table again.
    void RebuildSeries();

    void BtnPlusClick();
    void BtnMinusClick();
    void BtnPrintClick();
    void BitBtnFileClick();
    void SpeedButton3dzoomoutClick();
    void SpeedButton3dzoominClick();
    // The picture of the chart in a file by its extension (png, jpg/jpeg, bmp, pdf); false when
    // it cannot be written.
    bool SaveToFile(const QString &FileName);
    // The save dialog "Сохранить в файле:" (replaceable: tests answer it).
    std::function<QString()> AskFileName;

    QChartView *DBChart = nullptr;
    QWidget *PanelTop = nullptr;
    QToolBar *ToolBarButtons = nullptr, *ToolBar3D = nullptr, *ToolBarLegend = nullptr;
    QAction *BtnPrint = nullptr, *BitBtnFile = nullptr, *BtnPlus = nullptr, *BtnMinus = nullptr,
            *SpeedButton3dzoomout = nullptr, *SpeedButton3dzoomin = nullptr;
    QAction *ActionShowTitle = nullptr, *ActionShowLegend = nullptr, *ActionTransparent = nullptr, *ActionLabels = nullptr,
            *ActionGradient = nullptr, *Action3D = nullptr;
    QComboBox *EditLegend = nullptr, *EditLabsStyle = nullptr;
    QSpinBox *EditRotation = nullptr, *EditElevation = nullptr, *EditHorizOffset = nullptr, *EditVertOffset = nullptr,
             *EditPerspective = nullptr, *EditMarginLeft = nullptr, *EditMarginRight = nullptr, *EditMarginTop = nullptr,
             *EditMarginBottom = nullptr;
    TzvFormSaver *zvFormSaverGraph = nullptr;

protected:
    TGraphForm(QWidget *parent, TGraphKind Kind, const QString &DesignCaption);
    // The kind of the window's own series (BindSeries).
    virtual TChartKind SeriesKind() const { return TChartKind::Line; }
    // Moves the options into the controls and the chart.
    virtual void ApplyOptions();
    // The kind's own series drawing hooks.
    virtual void AfterRebuild() {}
    // Closing frees the window: the look is written then (or at destruction without a close).
    void closeEvent(QCloseEvent *event) override;

    TGraphKind FKind;
    TGraphOptions FOptions;
    MemDataSet *FTable = nullptr;
    QChart *FChart = nullptr;
    std::vector<TChartBinding> FBindings;
    double FOtherPercent = 0;
    double FZoom = 1.0;
    double FPieAngle = 0;
    bool FApplying = false;

private:
    void build(const QString &DesignCaption);
    void updateTitle();
    void addBar(const TChartBinding &b);
    void addPie(const TChartBinding &b);
    QLineSeries *makeLine(const TChartBinding &b, size_t index);
    void addLineAxes(const TChartBinding &b);
    QAbstractAxis *categoryAxis(const TChartBinding &b);
    void makePointLabels(QLineSeries *line);
    void clearPointLabels();
    void placePointLabels();
    void placeLegend();
    void fitAxes();
    void writeSettings();
    QAbstractSeries *FMainSeries = nullptr;
    std::vector<QGraphicsSimpleTextItem *> FPointLabels;
    QString FTitle;
    QStringList FTitleLines;
    bool FSaved = false;
};
