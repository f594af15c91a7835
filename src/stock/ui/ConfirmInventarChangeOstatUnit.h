#pragma once
// "Запрос параметров:" of the clearing: clear the counted balances (default) or bring them to
// the book balances, optionally only for rows received within two dates (inclusive).
#include "DateTime.h"

#include <QDialog>

class DateEdit;
class QRadioButton;

class TConfirmInventarChangeOstatForm : public QDialog
{
    Q_OBJECT
public:
    explicit TConfirmInventarChangeOstatForm(QWidget *parent = nullptr);
    bool Restore() const;
    DateTime After() const;
    DateTime Before() const;

    QRadioButton *RadioClear = nullptr, *RadioRestore = nullptr;
    DateEdit *EditAfter = nullptr, *EditBefore = nullptr;
};
