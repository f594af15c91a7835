#include "GetValDateForm.h"

#include "CalendarForm.h"
#include "DialogParts.h"

#include <QDateEdit>
#include <QKeyEvent>
#include <QLineEdit>

TGetValDateForm::TGetValDateForm(QWidget *parent) : TInPlaceEditorForm(parent)
{
    setObjectName(QStringLiteral("GetValDateForm"));
    EditValue = dialogparts::NewDateEdit(this, QStringLiteral("EditValue"));
    EditValue->setToolTip(QStringLiteral("Ctrl+Стрелка ВНИЗ - вызов календарика"));
    EditValue->setGeometry(0, 0, 100, 21);
    setFixedSize(100, 21);
    EditValue->installEventFilter(this);
    if (auto *le = EditValue->findChild<QLineEdit *>())
        le->installEventFilter(this);
}

void TGetValDateForm::SetCoord(QWidget *Control, const QRect &Rect, bool SetWidth, bool OnlyMaxWidth)
{
    placeAt(Control, Rect);
    if (!SetWidth)
        return;
    const int w = OnlyMaxWidth ? qMax(Rect.width(), EditValue->width()) : Rect.width();
    EditValue->resize(w, EditValue->height());
    setFixedSize(w, EditValue->height());
}

void TGetValDateForm::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    LastKey = 0;
    EditValue->setFocus();
}

bool TGetValDateForm::handleKey(QKeyEvent *e)
{
    const auto mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (e->key() == Qt::Key_Down && mods == Qt::ControlModifier) {
        // Ctrl+Down opens the calendar.
        TCalendarForm calendar(this);
        calendar.SetDate(dialogparts::EditDate(EditValue));
        if (calendar.exec() == QDialog::Accepted)
            dialogparts::SetEditDate(EditValue, calendar.Date());
        return true;
    }
    return TInPlaceEditorForm::handleKey(e);
}
