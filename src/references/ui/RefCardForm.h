#pragma once
// The edit forms of the reference books: a dialog that shows a card (RefCardValues.h) in its
// controls, found by object name, and reads it back. Line edits, memos, check boxes, item lists,
// colour boxes, date edits, number spin boxes and bound reference fields are understood; Enabled switches any
// child (or "BtnOk") on or off; MaxLength limits line edits. "Принять" (BtnOk) accepts through
// AcceptCard, "Отмена" (BtnCancel) rejects.
#include "RefCardValues.h"

#include <QDialog>

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QLineEdit;
class QPushButton;
class TzvComboEdit;
class DateEdit;

class TRefCardForm : public QDialog, public IRefCardForm
{
    Q_OBJECT
public:
    explicit TRefCardForm(QWidget *parent = nullptr);

    void ShowCard(const TRefCard &Card) override;
    TCardValues ReadCard(const TCardFields &Fields) override;

    QPushButton *BtnOk = nullptr;
    QPushButton *BtnCancel = nullptr;

protected:
    // True while ShowCard fills the controls: handlers of bound fields leave the card alone.
    bool Showing = false;
    // "Принять": accepts unless the book's rule says otherwise.
    virtual bool AcceptCard() { return true; }
    // The "Принять" / "Отмена" row, added at the bottom of Layout.
    void AddButtons(QBoxLayout *Layout);

    // Controls added to a form layout with a caption (an empty caption: none).
    QLineEdit *AddEdit(QFormLayout *Form, const char *Name, const QString &Caption, bool Digits = false);
    QCheckBox *AddCheck(QBoxLayout *Layout, const char *Name, const QString &Caption);
    QComboBox *AddList(QFormLayout *Form, const char *Name, const QString &Caption, const QStringList &Items);
    // Filter: the picker's filter action the field opens with (none when empty).
    TzvComboEdit *AddRef(QFormLayout *Form, const char *Name, const QString &Caption, const TzvRefElementClass &Class,
                         TNotifyEvent OnSetID = {}, const QString &Filter = QString());
    DateEdit *AddDate(QFormLayout *Form, const char *Name, const QString &Caption);
};

// The ID of a bound field's element (0 for none), and setting it.
qint64 BoundID(TzvComboEdit *Edit);
void SetBoundID(TzvComboEdit *Edit, qint64 ID);
