#include "GetVal1Form.h"

#include "Formatting.h"
#include "ValidateEdit.h"

#include <QHBoxLayout>
#include <cmath>

TGetVal1Form::TGetVal1Form(QWidget *parent) : TInPlaceEditorForm(parent)
{
    EditValue = new ValidateEdit(this);
    EditValue->setObjectName(QStringLiteral("EditValue"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(EditValue);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    EditValue->setFixedSize(121, 21);
    EditValue->installEventFilter(this);
}

double TGetVal1Form::Value() const { return EditValue->Value(); }

void TGetVal1Form::SetValue(double value)
{
    const double rounded = std::round(value * 10000.0) / 10000.0;
    EditValue->setText(rounded == 0 ? QString() : FormatFloat(QStringLiteral("0.####"), rounded));
}

void TGetVal1Form::SetCoord(QWidget *Control, const QRect &Rect, bool SetSizes, bool OnlyMaxWidth)
{
    placeAt(Control, Rect);
    if (!SetSizes)
        return;
    const int w = OnlyMaxWidth ? qMax(Rect.width(), EditValue->width()) : Rect.width();
    EditValue->setFixedSize(w, Rect.height());
    adjustSize();
}

void TGetVal1Form::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    LastKey = 0;
    EditValue->setFocus();
    if (seltext)
        EditValue->selectAll();
    else
        EditValue->setCursorPosition(int(EditValue->text().size()));
}
