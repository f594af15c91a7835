#pragma once
// A date field with a drop-down calendar; Date is the program's DateTime (date part).
#include "DateTime.h"

#include <QDateEdit>

class DateEdit : public QDateEdit
{
    Q_OBJECT
public:
    explicit DateEdit(QWidget *parent = nullptr);

    DateTime Date() const;
    void SetDate(DateTime value);
};
