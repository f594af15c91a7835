#pragma once
// "Условие активации уведомления:": the type of a condition and its value. The value is picked
// by type: a text prompt for the goods code, the code-group code and the name part (an empty
// answer is refused and asked again, Cancel keeps the old value); the select dialogs of the goods
// groups, the organisations and the goods for the others. Changing the type clears the value.
// "Принять" without a type warns "Не указан тип условия активации" and keeps the editor open.
#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;

class TEditCashMessageLinkForm : public QDialog
{
    Q_OBJECT
public:
    explicit TEditCashMessageLinkForm(QWidget *parent = nullptr);

    QComboBox *EditTypeLink = nullptr;
    QLineEdit *EditCodeLink = nullptr; // the display text of the value, read-only
    QToolButton *ButtonPick = nullptr;
    QPushButton *BtnOk = nullptr, *BtnCancel = nullptr;

    // The condition's type (1..6, 0 for none chosen).
    int TypeLink() const;
    void SetTypeLink(int Type);
    QString CodeLink() const { return FCodeLink; }
    // Sets the value and its display text; an empty value clears both.
    void SetCodeLink(const QString &Value);
    // The value's picker of the chosen type.
    void PickValue();
    bool Check();

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    QString FCodeLink;
};
