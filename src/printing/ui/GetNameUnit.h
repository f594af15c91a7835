#pragma once
// "Выбор имени:": the new name of the chosen variant; 1 accept, 2 cancel.
#include <QDialog>

class QLineEdit;

class TGetNameForm : public QDialog
{
    Q_OBJECT
public:
    explicit TGetNameForm(QWidget *parent = nullptr);
    QLineEdit *EditName;
};
