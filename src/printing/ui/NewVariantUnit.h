#pragma once
// "Введите имя нового варианта:": the name of a new variant; 1 accept, 2 cancel.
#include <QDialog>

class QLineEdit;

class TNewVariantForm : public QDialog
{
    Q_OBJECT
public:
    explicit TNewVariantForm(QWidget *parent = nullptr);
    QLineEdit *EditName;
};
