#pragma once
#include "DateTime.h"

#include <QDialog>

class QDateEdit;
class QLabel;
class QPushButton;
class QTimeEdit;

// "Укажите дату:" — a date and a time; "Текущие" puts the current moment in.
class TQueryDateTimeForm : public QDialog
{
    Q_OBJECT
public:
    explicit TQueryDateTimeForm(QWidget *parent = nullptr);
    void SetValue(DateTime value);
    DateTime Value() const;

    QLabel *Label1 = nullptr;
    QDateEdit *EditDate = nullptr;
    QTimeEdit *EditTime = nullptr;
    QPushButton *BtnNow = nullptr;
};
