#pragma once
// The card "Пользователь": name, taxpayer number, password, group, the user's storage (the cash
// desk sells from it wherever the user chose none of his own) and "Пользователь активен".
// The password is masked with "#" until "Показать пароль" is checked.
#include "RefCardForm.h"

class QCheckBox;
class QLineEdit;

class TEditUsersForm : public TRefCardForm
{
    Q_OBJECT
public:
    explicit TEditUsersForm(QWidget *parent = nullptr);
    void CheckShowPasswordClick();

    QLineEdit *EditPassword = nullptr;
    QCheckBox *CheckShowPassword = nullptr;
};
