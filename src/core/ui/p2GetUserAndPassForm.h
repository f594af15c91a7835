#pragma once
// "Запрос пользователя": a user name and a password, both masked, for a service login
// (the database backup asks the server's account with it).
#include <QDialog>

class QLineEdit;
class QPushButton;

class Tp2GetUserAndPassForm : public QDialog
{
    Q_OBJECT
public:
    explicit Tp2GetUserAndPassForm(QWidget *parent = nullptr);

    // False until "Ok" was pressed.
    bool OkResult() const { return FOkResult; }

    QLineEdit *EditUserName = nullptr;
    QLineEdit *EditPassWord = nullptr;
    QPushButton *BtnOk = nullptr;
    QPushButton *BtnCancel = nullptr;

private:
    bool FOkResult = false;
};
