#pragma once
// The look of a chart window, kept per chart class and title in the local settings, section
// "<class>\<caption>" ("THorBarGraphForm\Суммарная ведомость поступлений товаров по
// поставщикам"); every option an integer, flags 0 or 1.
//
// Reading starts from the window's design values and takes a stored value only when it
// passes its test: flags only 0 or 1 ("3D", "Gradient", "Labels", "LabTransparent",
// "ShowLegend", "ShowTitle", and for the bar window the axis keys, for the pie "Circled");
// "Legend" 0…3 and "LabIndex" 0…8 (the lists' ranges); margins only 0 or more; the 3D values
// ("Elevation", "HorizOffset", "VertOffset", "Perspective", "Zoom3d", and for the pie
// "Rotation") only other than -100000. The bar and line windows write "Rotation" but never
// read it back. A missing key reads as its default, which fails the test wherever the table
// of options says so (-1, -100000), so the design value stays.
//
// Closing writes every option under the caption the window has then; the print preview reads
// "PrintResolution" before and writes it with the four print margins after.
#include <QString>

class CustomIniFile;

enum class TGraphKind { Base, HorBar, Pie, Line };

struct TGraphOptions
{
    int View3D = 0, Gradient = 1, Legend = 0, Labels = 1, LabTransparent = 1, ShowLegend = 0, ShowTitle = 1, LabIndex = 0;
    int MarginLeft = 1, MarginRight = 1, MarginTop = 1, MarginBottom = 1;
    int Rotation = 360, Elevation = 360, HorizOffset = 0, VertOffset = 0, Perspective = 44, Zoom3d = 102;
    // Bar window: axes and their labels (left, bottom, top, right).
    int AxisVisible = 1, NLabLeft = 1, NLabBottom = 1, NLabTop = 1, NLabRight = 1;
    // Pie window.
    int Circled = 0;

    // The design values of a window kind (the pie's own 3D view).
    static TGraphOptions Design(TGraphKind Kind);
    bool operator==(const TGraphOptions &) const = default;
};

constexpr int GraphNoValue = -100000;
constexpr int GraphLegendCount = 4;    // "Внизу", "Сверху", "Слева", "Справа"
constexpr int GraphLabStyleCount = 9;  // "Значения" … "X-значение"

// "<ClassName>\<Caption>".
QString GraphSection(const QString &ClassName, const QString &Caption);

// Applies the stored options of the section to Options in the read order of the window kind.
void LoadGraphOptions(CustomIniFile &Ini, const QString &Section, TGraphKind Kind, TGraphOptions &Options);
// Writes every option of the window kind.
void SaveGraphOptions(CustomIniFile &Ini, const QString &Section, TGraphKind Kind, const TGraphOptions &Options);

struct TGraphPrintSettings
{
    int Resolution = 0;
    int MarginLeft = 0, MarginTop = 0, MarginBottom = 0, MarginRight = 0;
};
// "PrintResolution", CurrentResolution when it is missing.
int ReadGraphPrintResolution(CustomIniFile &Ini, const QString &Section, int CurrentResolution);
void WriteGraphPrintSettings(CustomIniFile &Ini, const QString &Section, const TGraphPrintSettings &Print);
