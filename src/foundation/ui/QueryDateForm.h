/*
 * Declares a dialog asking for one date, which the caller reads from EditData.
 */
#pragma once
#include "DateTime.h"

#include <QDialog>

class QDateEdit;
class QLabel;

// "Укажите дату:" — one date.
class TQueryDateForm : public QDialog
{
    Q_OBJECT
public:
    explicit TQueryDateForm(QWidget *parent = nullptr);
    QLabel *Label1 = nullptr;
    QDateEdit *EditData = nullptr;
};
