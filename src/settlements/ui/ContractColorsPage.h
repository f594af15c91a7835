#pragma once
// The page "Цвета" of client contracts: font, background, fields and bold flag of the rules
// "Active" and "NotActive", kept in the local settings section "contract_colors" (keys
// activecolor, activecolorbg, activebold, activefields and the same with "notactive"). The
// contracts journal's page writes the section when "Принять" is pressed; the chooser's page
// only reads it and recolours its own list.
#include "WinColors.h"

#include <QWidget>
#include <functional>

class ColorBox;
class QCheckBox;
class QLineEdit;
class QPushButton;
class TzvDBGrid;

class TContractColorsPage : public QWidget
{
    Q_OBJECT
public:
    // Writes: whether "Принять" stores the page in the section before OnAccept runs.
    TContractColorsPage(bool Writes, QWidget *parent = nullptr);

    bool Writes() const { return FWrites; }
    // Reads the section; a missing key keeps the page's current value.
    void Load();
    // Writes the eight keys.
    void Save();
    // Defines the rules "Active" and "NotActive" on the grid from the page.
    void ApplyRules(TzvDBGrid *Grid) const;
    // Runs after "Принять" (and, on a writing page, after the section is written).
    std::function<void()> OnAccept;

    ColorBox *EditActiveColor = nullptr, *EditActiveColorBG = nullptr;
    ColorBox *EditNotActiveColor = nullptr, *EditNotActiveColorBG = nullptr;
    QLineEdit *EditActiveFields = nullptr, *EditNotActiveFields = nullptr;
    QCheckBox *CheckActiveBold = nullptr, *CheckNotActiveBold = nullptr;
    QPushButton *Button1 = nullptr;

private:
    bool FWrites;
};
