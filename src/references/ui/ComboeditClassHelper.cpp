/*
 * Links an edit field to an element of a reference book through an event filter and two signal
 * connections. BindComboEditToElement creates the helper and the element, both tied to the field.
 * Key presses reach OnKeyDown before the field sees them, and clicks go to OnClickEvent, which
 * hands the text to the picker. Whether the element has an ID is the shared state: it decides
 * between the resolved and the unresolved look.
 */
#include "ComboeditClassHelper.h"

#include "Exceptions.h"
#include "QtColors.h"

#include <QKeyEvent>

namespace {

const QString NotFoundText = QStringLiteral("( Не найдено! )");

// Unresolved search text: underlined in the link colour.
void markUnresolved(TzvComboEdit *edit)
{
    edit->SetFontUnderline(true);
    edit->SetFontColor(ColorToQColor(clHotLight));
    edit->update();
}

} // namespace

TComboeditClassHelper::TComboeditClassHelper(QObject *AOwner) : QObject(AOwner)
{
    setObjectName(QStringLiteral("ComboeditClassHelper"));
}

void TComboeditClassHelper::OnClickEvent(QObject *Sender)
{
    auto *edit = qobject_cast<TzvComboEdit *>(Sender);
    TzvRefElement *e = GetElement(Sender, true);
    e->SetFilterStringLine(1, edit ? edit->text() : QString());
    e->SelectDialog();
}

bool TComboeditClassHelper::OnKeyDown(QObject *Sender, int Key, Qt::KeyboardModifiers Shift)
{
    auto *edit = qobject_cast<TzvComboEdit *>(Sender);
    if (!edit)
        return false;
    // Enter is tested before DirectInput, so it opens the picker even in a field that takes no
    // typing.
    if (FCanUseEnter && (Key == Qt::Key_Return || Key == Qt::Key_Enter)) {
        edit->DoClick();
        return true;
    }
    if (!edit->DirectInput())
        return false;
    // Moving the caret or pressing Escape does not change the text, so these keys keep the chosen
    // record. Down also passes through here, to reach the field as its click key.
    switch (Key) {
    case Qt::Key_Escape:
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
        return false;
    default:
        break;
    }
    Q_UNUSED(Shift);
    TzvRefElement *e = GetElement(edit, true);
    // The ID is cleared on the first key of a new search; later keys find it empty and do not call
    // SetID again. The result stays false so that the field still receives the typed character.
    if (!e->ID().isEmpty())
        e->SetID(QString());
    markUnresolved(edit);
    return false;
}

bool TComboeditClassHelper::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && watched == parent()) {
        auto *k = static_cast<QKeyEvent *>(event);
        if (OnKeyDown(watched, k->key(), k->modifiers())) {
            // The event is accepted as well as filtered, so Qt does not pass Enter on to the
            // parent, where a dialog would press its default button.
            event->accept();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void TComboeditClassHelper::RefreshComboEditText()
{
    if (auto *edit = qobject_cast<TzvComboEdit *>(parent()))
        ::RefreshComboEditText(edit);
}

TzvRefElement *BindComboEditToElement(TzvComboEdit *ComboEdit, const TzvRefElementClass &ElementClass,
                                      const QString &DefaultSelectFilterAction, TNotifyEvent OnSetID, TNotifyEvent OnSetIDDetail,
                                      bool CanUseEnter)
{
    if (!ComboEdit)
        throw Exception(QStringLiteral("Comboedit не назначен"));
    if (!ElementClass)
        throw Exception(QStringLiteral("ElementClass не назначен"));
    auto *helper = new TComboeditClassHelper(ComboEdit);
    helper->SetCanUseEnter(CanUseEnter);
    // The field's own handlers of these events give way to the binding.
    QObject::disconnect(ComboEdit, &TzvComboEdit::ButtonClick, nullptr, nullptr);
    // A null receiver drops all connections of the signal. Both disconnects must therefore stay
    // ahead of the connects below, or they would remove the helper's own.
    QObject::disconnect(ComboEdit, &TzvComboEdit::DoubleClick, nullptr, nullptr);
    QObject::connect(ComboEdit, &TzvComboEdit::ButtonClick, helper, [helper, ComboEdit] { helper->OnClickEvent(ComboEdit); });
    QObject::connect(ComboEdit, &TzvComboEdit::DoubleClick, helper, [helper, ComboEdit] { helper->OnClickEvent(ComboEdit); });
    ComboEdit->installEventFilter(helper);
    ComboEdit->SetButtonFlat(true);
    ComboEdit->setCursor(Qt::PointingHandCursor);
    ComboEdit->SetDirectInput(true);
    ComboEdit->SetButtonText(QStringLiteral("…"));
    ComboEdit->clear();
    ComboEdit->SetClickKey(QKeyCombination(Qt::NoModifier, Qt::Key_Down));
    TzvRefElement *e = ElementClass.Create(ComboEdit);
    // The handlers are attached once the element exists, so nothing that happens during Create can
    // call them.
    e->SetOnSetID(std::move(OnSetID));
    e->SetOnSetIDDetail(std::move(OnSetIDDetail));
    e->SetDefaultSelectFilterAction(DefaultSelectFilterAction);
    return e;
}

void RefreshComboEditText(TzvComboEdit *ComboEdit)
{
    if (!ComboEdit)
        return;
    TzvRefElement *e = GetElement(ComboEdit, true);
    if (!e->ID().isEmpty()) {
        ComboEdit->SetFontUnderline(false);
        ComboEdit->SetFontColor(ColorToQColor(clWindowText));
        // An ID without a record keeps its value and gets the normal look; only the text tells the
        // user. Setting text from code sends no key press, so the filter does not clear the ID.
        ComboEdit->setText(e->IsValidID() ? e->GetNameValue() : NotFoundText);
    } else {
        ComboEdit->setText(QString());
        markUnresolved(ComboEdit);
    }
}
