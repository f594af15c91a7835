#include "GetValStringForm.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

TGetValStringForm::TGetValStringForm(QWidget *parent) : TInPlaceEditorForm(parent)
{
    Edit = new QWidget(this);
    Edit->setObjectName(QStringLiteral("Edit"));
    auto *row = new QHBoxLayout(Edit);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    EditText = new QLineEdit(Edit);
    EditText->setObjectName(QStringLiteral("EditText"));
    EditButton = new QToolButton(Edit);
    EditButton->setObjectName(QStringLiteral("EditButton"));
    EditButton->setText(QStringLiteral("..."));
    EditButton->setToolTip(QStringLiteral("(Ctrl + Стрелка вниз)"));
    row->addWidget(EditText);
    row->addWidget(EditButton);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Edit);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    Edit->setFixedSize(121, 21);
    connect(EditButton, &QToolButton::clicked, this, [this] {
        if (OnButtonClick)
            OnButtonClick();
    });
    for (QWidget *w : {static_cast<QWidget *>(EditText), static_cast<QWidget *>(EditButton)})
        w->installEventFilter(this);
    SetButtonVisible(false);
}

bool TGetValStringForm::ButtonVisible() const { return EditButton->width() > 0 && !EditButton->isHidden(); }

void TGetValStringForm::SetButtonVisible(bool visible)
{
    EditButton->setFixedWidth(visible ? 15 : 0);
    EditButton->setVisible(visible);
}

void TGetValStringForm::SetCoord(QWidget *Control, const QRect &Rect, bool SetSizes, bool OnlyMaxWidth)
{
    placeAt(Control, Rect);
    if (!SetSizes)
        return;
    const int w = OnlyMaxWidth ? qMax(Rect.width(), Edit->width()) : Rect.width();
    Edit->setFixedSize(w, Rect.height());
    adjustSize();
}

void TGetValStringForm::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    LastKey = 0;
    EditText->setFocus();
    if (SelText)
        EditText->selectAll();
    else
        EditText->setCursorPosition(int(EditText->text().size()));
}

bool TGetValStringForm::handleKey(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Down && (e->modifiers() & Qt::ControlModifier)) {
        if (ButtonVisible())
            EditButton->click();
        return true;
    }
    return TInPlaceEditorForm::handleKey(e);
}
