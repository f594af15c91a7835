#pragma once
// The dialog "Редактирование параметров" of one additional-field definition: name, code
// (shown only), type, display format, the reasons the field is offered for, "Активен" and the
// four colours (font and background of filled and of empty values; "none" allowed).
#include "AddInfoTypesUnit.h"

#include <QDialog>

class ColorBox;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

class TEditPreqAddInfoTypeForm : public QDialog
{
    Q_OBJECT
public:
    explicit TEditPreqAddInfoTypeForm(QWidget *parent = nullptr);
    void SetDefinition(const TAdvInfoDefinition &Def);
    TAdvInfoDefinition Definition() const;

    QLineEdit *EditName = nullptr;
    QLineEdit *EditID = nullptr;
    QComboBox *EditTypeID = nullptr;
    QLineEdit *EditFormat = nullptr;
    QLineEdit *EditDocReasons = nullptr;
    QCheckBox *EditIsEnabled = nullptr;
    ColorBox *EditColor1 = nullptr;
    ColorBox *EditColor1Bg = nullptr;
    ColorBox *EditColor2 = nullptr;
    ColorBox *EditColor2BG = nullptr;
    QPushButton *BtnOk = nullptr;
    QPushButton *BtnCancel = nullptr;
};
