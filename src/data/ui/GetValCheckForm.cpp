#include "GetValCheckForm.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>

TGetValCheckForm::TGetValCheckForm(QWidget *parent) : TInPlaceEditorForm(parent)
{
    Panel = new QFrame(this);
    Panel->setObjectName(QStringLiteral("Panel"));
    EditValue = new QCheckBox(Panel);
    EditValue->setObjectName(QStringLiteral("EditValue"));
    EditValue->setFocusPolicy(Qt::ClickFocus);
    EditValue->adjustSize();
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Panel);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    Panel->setFixedSize(121, 21);
    EditValue->move(0, 0);
    EditValue->installEventFilter(this);
    Panel->installEventFilter(this);
}

void TGetValCheckForm::SetCoord(QWidget *Control, const QRect &Rect, bool SetSizes, bool OnlyMaxWidth)
{
    placeAt(Control, Rect);
    if (!SetSizes)
        return;
    const int w = OnlyMaxWidth ? qMax(Rect.width(), Panel->width()) : Rect.width();
    Panel->setFixedSize(w, Rect.height());
    EditValue->move((w - EditValue->width()) / 2, (Rect.height() - EditValue->height()) / 2);
    adjustSize();
}

void TGetValCheckForm::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    LastKey = 0;
}
