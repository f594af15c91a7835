#pragma once
#include <QDialog>

class QLabel;
class QLineEdit;

// "Системный пароль" — a masked text.
class TGetPasswordForm : public QDialog
{
    Q_OBJECT
public:
    explicit TGetPasswordForm(QWidget *parent = nullptr);
    QLabel *Label1 = nullptr;
    QLineEdit *EditPassword = nullptr;
};
