#include "zvColorDialogForm.h"

#include "ColorBox.h"
#include "DialogParts.h"
#include "QtColors.h"

#include <QApplication>
#include <QColorDialog>
#include <QPushButton>
#include <QVBoxLayout>

TzvColorDialogForm::TzvColorDialogForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("zvColorDialogForm"));
    setWindowTitle(QStringLiteral("Редактор цвета:"));
    auto *lay = new QVBoxLayout(this);
    ColorBox1 = new ColorBox(this);
    ColorBox1->setObjectName(QStringLiteral("ColorBox1"));
    lay->addWidget(ColorBox1);
    auto *row = dialogparts::AddAcceptCancelRow(this);
    BtnEdit = new QPushButton(QStringLiteral("Редактировать"), this);
    BtnEdit->setObjectName(QStringLiteral("BtnEdit"));
    row->insertWidget(0, BtnEdit);
    lay->addLayout(row);
    connect(BtnEdit, &QPushButton::clicked, this, [this] {
        const QColor c = QColorDialog::getColor(ColorToQColor(ColorBox1->Selected()), this, windowTitle());
        if (c.isValid())
            ColorBox1->SetSelected(QColorToColor(c));
    });
}

bool ExecuteColorDialog(TColor &Color)
{
    TzvColorDialogForm form;
    form.ColorBox1->SetSelected(Color);
    QCoreApplication::processEvents();
    if (form.exec() != QDialog::Accepted)
        return false;
    Color = form.ColorBox1->Selected();
    return true;
}
