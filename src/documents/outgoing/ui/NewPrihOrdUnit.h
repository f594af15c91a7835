#pragma once
// "Приходный ордер:": the date and number of the cash receipt order printed for an outgoing
// invoice (the number at most 20 characters).
#include "DateTime.h"

#include <QDialog>

class QLineEdit;

class TNewPrihOrdForm : public QDialog
{
    Q_OBJECT
public:
    explicit TNewPrihOrdForm(QWidget *parent = nullptr);
    QLineEdit *EditDate = nullptr, *EditNomer = nullptr;
    void SetDate(DateTime Value);
    DateTime Date() const;
};
