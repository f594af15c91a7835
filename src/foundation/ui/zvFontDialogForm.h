#pragma once
// "Редактор шрифта:" — name, colour, size and the four style flags of a font, with the
// platform's standard font dialog behind "Стд. диалог".
#include "WinColors.h"

#include <QDialog>
#include <QFont>

class ColorBox;
class QCheckBox;
class QFontComboBox;
class QPushButton;
class QSpinBox;

class TzvFontDialogForm : public QDialog
{
    Q_OBJECT
public:
    explicit TzvFontDialogForm(QWidget *parent = nullptr);

    // The dialog shows the font (when given) and its colour (when given).
    void SetSelectedFont(const QFont *aFont, const TColor *aColor = nullptr);
    // The dialog's choice, copied into the font and colour when given.
    void GetSelectedFont(QFont *aFont, TColor *aColor = nullptr);

    QFontComboBox *FontNameBox = nullptr;
    ColorBox *FontColorBox = nullptr;
    QSpinBox *FontSizeEdit = nullptr;
    QCheckBox *CheckBold = nullptr;
    QCheckBox *CheckItalic = nullptr;
    QCheckBox *CheckUnderline = nullptr;
    QCheckBox *CheckStrikeOut = nullptr;
    QPushButton *BtnOk = nullptr;
    QPushButton *BtnCancel = nullptr;
    QPushButton *BtnStdDialog = nullptr;

private:
    void runStandardDialog();
    QFont FFont;          // the standard dialog's font
    TColor FColor = clBlack;
};
