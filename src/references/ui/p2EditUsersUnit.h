#pragma once
// The card "Пользователь": name, taxpayer number, password, group, the user's storage (the cash
// desk sells from it wherever the user chose none of his own) and "Пользователь активен".
// The password is masked with "#" until "Показать пароль" is checked. For a user whose group may
// use the cash desk, a hint beside "склад" says it is needed while none is chosen.
#include "RefCardForm.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class TzvComboEdit;

class TEditUsersForm : public TRefCardForm
{
    Q_OBJECT
public:
    explicit TEditUsersForm(QWidget *parent = nullptr);
    void CheckShowPasswordClick();
    // The hint beside "склад": shown while the user's group may use the cash desk and no storage
    // is chosen.
    void CheckStorageNeeded();

    QLabel *LabStorageNeeded = nullptr;
    TzvComboEdit *EditGroup = nullptr;
    TzvComboEdit *EditStorage = nullptr;

    QLineEdit *EditPassword = nullptr;
    QCheckBox *CheckShowPassword = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
};
