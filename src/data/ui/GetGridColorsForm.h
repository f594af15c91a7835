#pragma once
// The colour window of a filter tree's colour column: the font and background colours of one
// node, each with a button that clears it; borderless, placed by the caller at the cell.
#include "WinColors.h"

#include <QDialog>

class QComboBox;
class QToolButton;
class QPushButton;

class TGetGridColorsForm : public QDialog
{
    Q_OBJECT
public:
    explicit TGetGridColorsForm(QWidget *parent = nullptr);

    void SetColors(TColor font, TColor back);
    TColor FontColor() const;
    TColor BackColor() const;

    QComboBox *ColorFont = nullptr;
    QComboBox *ColorBack = nullptr;
    QToolButton *ClearFont = nullptr;
    QToolButton *ClearBack = nullptr;
    QPushButton *ButtonOk = nullptr;
    QPushButton *ButtonCancel = nullptr;

private:
    static void select(QComboBox *box, TColor color);
    static TColor selected(const QComboBox *box);
};
