#pragma once
#include "DateTime.h"

#include <QDialog>

class QDateEdit;
class QLabel;

// "Введите интервал:" — the start and the end date.
class TQueryDateIntervalForm : public QDialog
{
    Q_OBJECT
public:
    explicit TQueryDateIntervalForm(QWidget *parent = nullptr);
    QLabel *Label1 = nullptr;
    QDateEdit *EditMinData = nullptr;
    QDateEdit *EditMaxData = nullptr;
};
