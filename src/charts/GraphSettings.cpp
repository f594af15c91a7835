/*
 * Loads and saves the display and print options of chart windows as integers in an ini section.
 * Tables link each key name to a member of TGraphOptions, a validity rule and a default; loading
 * walks these tables, while saving walks separate name lists and looks the members up in the same
 * tables. Every chart kind uses the base keys, and the bar and pie kinds add their own. A value
 * that fails its rule leaves the option as the caller passed it.
 */
#include "GraphSettings.h"

#include "CustomIniFile.h"

namespace {

enum class Test { Flag, Legend, LabIndex, Margin, Value3D };

// Member points into TGraphOptions, so a new integer option needs only a table row for loading and
// a name in a write list for saving.
struct GraphKey
{
    const char *Name;
    int TGraphOptions::*Member;
    Test Rule;
    int Default;
};

// The read order of the base window.
const GraphKey BaseKeys[] = {
    {"3D", &TGraphOptions::View3D, Test::Flag, 0},
    {"Gradient", &TGraphOptions::Gradient, Test::Flag, 1},
    {"Legend", &TGraphOptions::Legend, Test::Legend, 0},
    {"Labels", &TGraphOptions::Labels, Test::Flag, 1},
    {"LabTransparent", &TGraphOptions::LabTransparent, Test::Flag, 1},
    {"ShowLegend", &TGraphOptions::ShowLegend, Test::Flag, 0},
    {"ShowTitle", &TGraphOptions::ShowTitle, Test::Flag, 1},
    {"LabIndex", &TGraphOptions::LabIndex, Test::LabIndex, 0},
    {"MarginLeft", &TGraphOptions::MarginLeft, Test::Margin, -1},
    {"MarginRight", &TGraphOptions::MarginRight, Test::Margin, -1},
    {"MarginTop", &TGraphOptions::MarginTop, Test::Margin, -1},
    {"MarginBottom", &TGraphOptions::MarginBottom, Test::Margin, -1},
    {"Elevation", &TGraphOptions::Elevation, Test::Value3D, GraphNoValue},
    {"HorizOffset", &TGraphOptions::HorizOffset, Test::Value3D, GraphNoValue},
    {"VertOffset", &TGraphOptions::VertOffset, Test::Value3D, GraphNoValue},
    {"Perspective", &TGraphOptions::Perspective, Test::Value3D, GraphNoValue},
    {"Zoom3d", &TGraphOptions::Zoom3d, Test::Value3D, GraphNoValue},
};
// The default -1 is not a valid flag, so a missing key fails the rule and keeps the current
// option.
const GraphKey BarKeys[] = {
    {"NLabLeft", &TGraphOptions::NLabLeft, Test::Flag, -1},
    {"NLabBottom", &TGraphOptions::NLabBottom, Test::Flag, -1},
    {"NLabTop", &TGraphOptions::NLabTop, Test::Flag, -1},
    {"NLabRight", &TGraphOptions::NLabRight, Test::Flag, -1},
    {"AxisVisible", &TGraphOptions::AxisVisible, Test::Flag, -1},
};
// Rotation is loaded for the pie only, although the base write list stores it for every kind.
const GraphKey PieKeys[] = {
    {"Rotation", &TGraphOptions::Rotation, Test::Value3D, GraphNoValue},
    {"Circled", &TGraphOptions::Circled, Test::Flag, -1},
};

// The write list of the base window, then the kinds' additions.
const char *const BaseWrite[] = {"3D", "Gradient", "Legend", "Labels", "LabTransparent", "ShowLegend",
                                 "ShowTitle", "LabIndex", "MarginLeft", "MarginRight", "MarginTop", "MarginBottom",
                                 "Rotation", "Elevation", "HorizOffset", "VertOffset", "Perspective", "Zoom3d"};
const char *const BarWrite[] = {"AxisVisible", "NLabLeft", "NLabRight", "NLabTop", "NLabBottom"};
// Rotation is also in the base list, so for a pie the same value is written twice under one key.
const char *const PieWrite[] = {"Rotation", "Circled"};

// Decides whether a value read from the file may replace an option. GraphNoValue is the marker for
// a missing 3D value; other 3D numbers, negative ones included, are accepted without a range
// check.
bool passes(Test rule, int v)
{
    switch (rule) {
    case Test::Flag: return v == 0 || v == 1;
    case Test::Legend: return v >= 0 && v < GraphLegendCount;
    case Test::LabIndex: return v >= 0 && v < GraphLabStyleCount;
    case Test::Margin: return v >= 0;
    case Test::Value3D: return v != GraphNoValue;
    }
    return false;
}

template <size_t N>
void readKeys(CustomIniFile &ini, const QString &section, const GraphKey (&keys)[N], TGraphOptions &o)
{
    for (const GraphKey &k : keys) {
        // Defaults pass through the same rule as stored values. A missing "Gradient" gives 1,
        // which is valid and replaces the option even if it was 0; a missing "MarginLeft" gives
        // -1, which is refused, so the option stays.
        const int v = ini.ReadInteger(section, QString::fromLatin1(k.Name), k.Default);
        if (passes(k.Rule, v))
            o.*(k.Member) = v;
    }
}

int valueOf(const TGraphOptions &o, const char *name)
{
    // Keys are matched by exact name, case included, across all three tables.
    const QLatin1String n(name);
    for (const GraphKey &k : BaseKeys)
        if (n == QLatin1String(k.Name))
            return o.*(k.Member);
    for (const GraphKey &k : BarKeys)
        if (n == QLatin1String(k.Name))
            return o.*(k.Member);
    for (const GraphKey &k : PieKeys)
        if (n == QLatin1String(k.Name))
            return o.*(k.Member);
    // A name found in no table would be saved as 0, so each name in a write list must also stand
    // in a key table.
    return 0;
}

template <size_t N>
void writeKeys(CustomIniFile &ini, const QString &section, const char *const (&names)[N], const TGraphOptions &o)
{
    for (const char *name : names)
        ini.WriteInteger(section, QString::fromLatin1(name), valueOf(o, name));
}

} // namespace

TGraphOptions TGraphOptions::Design(TGraphKind Kind)
{
    TGraphOptions o;
    // Only the pie has its own starting view; other kinds keep the initial values of the
    // structure.
    if (Kind == TGraphKind::Pie) {
        o.Elevation = 315;
        o.HorizOffset = -36;
        o.VertOffset = -8;
        o.Perspective = 0;
        o.Zoom3d = 87;
    }
    return o;
}

// Class "TForm" and caption "Sales" give the section "TForm\Sales". A changed caption therefore
// leads to a different section, and settings saved under the old one are not found.
QString GraphSection(const QString &ClassName, const QString &Caption) { return ClassName + QLatin1Char('\\') + Caption; }

void LoadGraphOptions(CustomIniFile &Ini, const QString &Section, TGraphKind Kind, TGraphOptions &Options)
{
    // Options has to hold sensible values before the call, for example those from Design, because
    // refused keys leave it untouched.
    readKeys(Ini, Section, BaseKeys, Options);
    if (Kind == TGraphKind::HorBar)
        readKeys(Ini, Section, BarKeys, Options);
    else if (Kind == TGraphKind::Pie)
        readKeys(Ini, Section, PieKeys, Options);
}

void SaveGraphOptions(CustomIniFile &Ini, const QString &Section, TGraphKind Kind, const TGraphOptions &Options)
{
    // Values are written without a check. A margin of -1 is stored as it is and refused again on
    // loading.
    writeKeys(Ini, Section, BaseWrite, Options);
    if (Kind == TGraphKind::HorBar)
        writeKeys(Ini, Section, BarWrite, Options);
    else if (Kind == TGraphKind::Pie)
        writeKeys(Ini, Section, PieWrite, Options);
}

int ReadGraphPrintResolution(CustomIniFile &Ini, const QString &Section, int CurrentResolution)
{
    // A missing key returns the caller's resolution; a stored number is returned without a range
    // check.
    return Ini.ReadInteger(Section, QStringLiteral("PrintResolution"), CurrentResolution);
}

void WriteGraphPrintSettings(CustomIniFile &Ini, const QString &Section, const TGraphPrintSettings &Print)
{
    // The "Print" prefix keeps these margins apart from the chart's own "MarginLeft" and similar
    // keys when both use one section.
    Ini.WriteInteger(Section, QStringLiteral("PrintMarginLeft"), Print.MarginLeft);
    Ini.WriteInteger(Section, QStringLiteral("PrintMarginTop"), Print.MarginTop);
    Ini.WriteInteger(Section, QStringLiteral("PrintMarginBottom"), Print.MarginBottom);
    Ini.WriteInteger(Section, QStringLiteral("PrintMarginRight"), Print.MarginRight);
    Ini.WriteInteger(Section, QStringLiteral("PrintResolution"), Print.Resolution);
}
