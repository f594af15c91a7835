#pragma once
// "Редактор цвета:" — a colour from the list, or any colour through "Редактировать".
#include "WinColors.h"

#include <QDialog>

class ColorBox;
class QPushButton;

class TzvColorDialogForm : public QDialog
{
    Q_OBJECT
public:
    explicit TzvColorDialogForm(QWidget *parent = nullptr);
    ColorBox *ColorBox1 = nullptr;
    QPushButton *BtnEdit = nullptr;
};

// True and the chosen colour on OK; false with Color unchanged otherwise.
bool ExecuteColorDialog(TColor &Color);
