#pragma once
// Binding an edit field to a reference book: the field owns an element of the book and a
// TComboeditClassHelper. The field shows the chosen record's name (resolved) or the user's
// search text underlined in the link colour (unresolved); its button, a double click, Enter and
// the Down key open the book's picker; the first typed key forgets the chosen record.
#include "zvComboEdit.h"
#include "zvRefElementUnit.h"

class TComboeditClassHelper : public QObject, public IRefComboEditLink
{
    Q_OBJECT
public:
    explicit TComboeditClassHelper(QObject *AOwner);

    bool CanUseEnter() const { return FCanUseEnter; }
    void SetCanUseEnter(bool v) { FCanUseEnter = v; }

    // The button, a double click, Enter, Down: the field's text becomes line 1 of the element's
    // FilterString and the picker opens.
    void OnClickEvent(QObject *Sender);
    // True when the key is swallowed.
    bool OnKeyDown(QObject *Sender, int Key, Qt::KeyboardModifiers Shift);

    void RefreshComboEditText() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool FCanUseEnter = true;
};

// Makes the field a bound field of the class: "Comboedit не назначен" without a field,
// "ElementClass не назначен" without a class. Returns the new element, owned by the field.
TzvRefElement *BindComboEditToElement(TzvComboEdit *ComboEdit, const TzvRefElementClass &ElementClass,
                                      const QString &DefaultSelectFilterAction = QString(), TNotifyEvent OnSetID = {},
                                      TNotifyEvent OnSetIDDetail = {}, bool CanUseEnter = true);

// Shows the state of the field's element: the record's name in the window-text colour (or
// "( Не найдено! )" when the code no longer exists), or, without an ID, an empty text
// underlined in the link colour.
void RefreshComboEditText(TzvComboEdit *ComboEdit);
