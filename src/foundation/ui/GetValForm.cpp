#include "GetValForm.h"

#include "Rounding.h"
#include "StringList.h"

#include <QCheckBox>
#include <QComboBox>
#include <algorithm>
#include <QDoubleValidator>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QKeyEvent>
#include <QLineEdit>

TInPlaceEditorForm::TInPlaceEditorForm(QWidget *parent) : QDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
}

void TInPlaceEditorForm::placeAt(QWidget *Control, const QRect &Rect)
{
    move(Control ? Control->mapToGlobal(Rect.topLeft()) : Rect.topLeft());
}

void TInPlaceEditorForm::closeWithKey(int key)
{
    LastKey = key;
    done(key == VK_RETURN || key == VK_UP || key == VK_DOWN ? QDialog::Accepted : QDialog::Rejected);
}

bool TInPlaceEditorForm::handleKey(QKeyEvent *e)
{
    const auto mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        closeWithKey(VK_RETURN);
        return true;
    case Qt::Key_Escape:
        closeWithKey(VK_ESCAPE);
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (mods)
            return false;
        closeWithKey(e->key() == Qt::Key_Up ? VK_UP : VK_DOWN);
        return true;
    default:
        return false;
    }
}

void TInPlaceEditorForm::setVisible(bool visible)
{
    FShowing = visible;
    QDialog::setVisible(visible);
    FShowing = false;
}

bool TInPlaceEditorForm::eventFilter(QObject *watched, QEvent *event)
{
    // A dialog being shown gives its box the focus as if by Tab, and a line edit focused by Tab
    // selects its whole text: the character the user typed to open the editor would then be
    // replaced by the next one. That focus is passed on as a plain one, which keeps the text,
    // its cursor and whatever the editor selected itself.
    if (FShowing && event->type() == QEvent::FocusIn && qobject_cast<QLineEdit *>(watched)) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) {
            FShowing = false;
            QFocusEvent plain(QEvent::FocusIn, Qt::OtherFocusReason);
            QCoreApplication::sendEvent(watched, &plain);
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress && handleKey(static_cast<QKeyEvent *>(event)))
        return true;
    return QDialog::eventFilter(watched, event);
}

void TInPlaceEditorForm::keyPressEvent(QKeyEvent *e)
{
    if (!handleKey(e))
        QDialog::keyPressEvent(e);
}

TGetValForm::TGetValForm(QWidget *parent) : TInPlaceEditorForm(parent)
{
    setObjectName(QStringLiteral("GetValForm"));
    EditValue = new QLineEdit(this);
    EditValue->setObjectName(QStringLiteral("EditValue"));
    EditValue->setToolTip(QStringLiteral(" Вызов калькулятора - CTRL+Стрелка ВНИЗ"));
    auto *validator = new QDoubleValidator(EditValue);
    validator->setNotation(QDoubleValidator::StandardNotation);
    EditValue->setValidator(validator);
    EditRovn = new QComboBox(this);
    EditRovn->setObjectName(QStringLiteral("EditRovn"));
    StringList variants;
    GetRoundingMoneyVariants(variants);
    EditRovn->addItems(variants.toQStringList());
    EditRovn->setCurrentIndex(0);
    EditRovnUp = new QCheckBox(QStringLiteral("Округлять вверх"), this);
    EditRovnUp->setObjectName(QStringLiteral("EditRovnUp"));

    placeControls(121, 21);
    // The form sees keys before its controls.
    for (QWidget *w : {static_cast<QWidget *>(EditValue), static_cast<QWidget *>(EditRovn),
                       static_cast<QWidget *>(EditRovnUp)})
        w->installEventFilter(this);
}

void TGetValForm::SetCoord(QWidget *Control, const QRect &Rect, bool SetSizes, bool OnlyMaxWidth)
{
    placeAt(Control, Rect);
    const QPoint cell = pos();
    if (SetSizes) {
        const int w = OnlyMaxWidth ? qMax(Rect.width(), EditValue->width()) : Rect.width();
        placeControls(w, Rect.height());
    }
    keepWithinScreen(cell);
}

void TGetValForm::keepWithinScreen(const QPoint &cell)
{
    QScreen *s = QGuiApplication::screenAt(cell);
    if (!s)
        s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!s)
        return;
    const QRect area = s->availableGeometry();
    const int right = area.x() + area.width(), bottom = area.y() + area.height();
    const int editH = EditValue->height(), listsH = height() - editH - 1;
    // Left: the lists reach back from the cell as far as they must; the edit stays on the cell
    // (moving too only when the cell itself passes the edge).
    const int over = std::max(0, cell.x() + width() - right);
    const int shift = std::min(over, width() - EditValue->width());
    const int left = cell.x() - over;
    // Down: below the screen's bottom the lists go above the edit.
    const bool above = cell.y() + height() > bottom && cell.y() - listsH - 1 >= area.y();
    const int top = above ? cell.y() - listsH - 1 : std::min(cell.y(), bottom - height());
    EditValue->move(shift, above ? listsH + 1 : 0);
    const int listsTop = above ? 0 : editH + 1;
    EditRovn->move(0, listsTop);
    EditRovnUp->move(0, listsTop + EditRovn->height() + 1);
    move(std::max(area.x(), left), std::max(area.y(), top));
}

void TGetValForm::placeControls(int Width, int Height)
{
    // The edit covers the cell; the rounding list and its check box below it are never narrower
    // than their texts, nor lower than their own height.
    const int wide = std::max({Width, EditRovn->sizeHint().width(), EditRovnUp->sizeHint().width()});
    EditValue->setGeometry(0, 0, Width, Height);
    EditRovn->setGeometry(0, Height + 1, wide, std::max(21, EditRovn->sizeHint().height()));
    EditRovnUp->setGeometry(0, EditRovn->y() + EditRovn->height() + 1, wide, std::max(17, EditRovnUp->sizeHint().height()));
    // The form shrinks to its controls.
    setFixedSize(wide, EditRovnUp->y() + EditRovnUp->height());
}

void TGetValForm::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    LastKey = 0;
    EditValue->setFocus();
    EditValue->deselect();
    if (EditValue->cursorPosition() == 0 && !EditValue->text().isEmpty())
        EditValue->setCursorPosition(1);
}

bool TGetValForm::handleKey(QKeyEvent *e)
{
    const bool shifted = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (shifted && e->key() == Qt::Key_Left) {
        if (EditRovn->currentIndex() > 0)
            EditRovn->setCurrentIndex(EditRovn->currentIndex() - 1);
        return true;
    }
    if (shifted && e->key() == Qt::Key_Right) {
        if (EditRovn->currentIndex() < EditRovn->count() - 1)
            EditRovn->setCurrentIndex(EditRovn->currentIndex() + 1);
        return true;
    }
    return TInPlaceEditorForm::handleKey(e);
}
