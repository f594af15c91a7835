#pragma once
// Named colouring rules of a grid: a form registers a rule once (font colour, background,
// bold, the fields it applies to) and applies it by name to the cell being painted.
#include "WinColors.h"

#include <QFont>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class Field;

enum TBoolValue { zvUnassigned, zvNobold, zvBold };

// The font of a cell being painted: the Qt font and its colour.
struct CellFont
{
    QFont Font;
    TColor Color = clBlack;
};

// The grid's cell colour event: Field may be null (a column without a field).
using TGetCellParamsEvent =
    std::function<void(QObject *Sender, Field *Field, CellFont &AFont, TColor &Background, bool Highlight)>;

class TShowColumnProperties : public QObject
{
    Q_OBJECT
public:
    explicit TShowColumnProperties(QObject *Aowner = nullptr);
    ~TShowColumnProperties() override;

    // Adds the rule, or replaces the values of the first rule of exactly that name. Fields is
    // split at ";" and ","; an empty list applies the rule to every field.
    void SetValue(const QString &Name, const QString &Fields, TColor Color, TColor ColorBG, TBoolValue BoldValue);
    // Applies the first rule whose name is Name (exactly) or whose "%" template matches Name
    // (any letter case): font colour unless clNone or black, background unless clNone, black
    // or white, and the bold style. A font colour equal to the applied background is skipped.
    void GetValue(const QString &Name, const Field *AField, CellFont &AFont, TColor &ColorBG) const;
    // Clears the name of the first rule so named; the rule keeps its place.
    void DeleteValue(const QString &Name);

    int Count() const { return int(FFieldLists.size()); }
    void SetCount(int n);

    // Read access for the layout tools.
    QString Names(int i) const { return FNames.at(i); }
    TColor Colors(int i) const { return FColors.at(i); }
    TColor ColorBGs(int i) const { return FColorBGs.at(i); }
    TBoolValue Bolds(int i) const { return FBolds.at(i); }
    QStringList FieldLists(int i) const { return FFieldLists.at(i); }

private:
    std::vector<QString> FNames;
    std::vector<TColor> FColors;
    std::vector<TBoolValue> FBolds;
    std::vector<TColor> FColorBGs;
    std::vector<QStringList> FFieldLists;
};
