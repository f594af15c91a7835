#pragma once
// "Редактор фигуры": type, pen and round factor of a shape, on a sample (SeeImage). The caller
// copies the shape into SeeImage->Shape, calls CheckButtons, shows the dialog and copies the
// sample back when it ends with OK (1). Every control writes to the sample at once.
#include "QRModel.h"

#include <QDialog>
#include <QWidget>

class ColorBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

// A shape drawn as it prints.
class TQRShapeSample : public QWidget
{
    Q_OBJECT
public:
    explicit TQRShapeSample(QWidget *parent = nullptr);
    TQRShape Shape;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// Draws a shape of the model in a rectangle (the design view and the sample share it).
class QPainter;
void PaintLayoutShape(QPainter &p, const TQRShape &shape, const QRect &r);

class TEditShapeForm : public QDialog
{
    Q_OBJECT
public:
    explicit TEditShapeForm(QWidget *parent = nullptr);

    void CheckButtons();

    TQRShapeSample *SeeImage;
    QComboBox *EditShapeType, *EditStyle, *EditMode;
    ColorBox *EditPenColor;
    QSpinBox *EditWidth;
    QLineEdit *EditroundFactor;
    QPushButton *BitBtnOk, *BitBtnCancel;

private:
    bool FFilling = false;
    void changed();
};
