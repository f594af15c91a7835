#pragma once
// The money dialog of the cash desk (TGetMoneyForm): one amount, for deposits and withdrawals.
#include "Currency.h"

#include <QDialog>

class QDoubleSpinBox;

class TGetMoneyForm : public QDialog
{
    Q_OBJECT
public:
    explicit TGetMoneyForm(QWidget *parent = nullptr);
    QDoubleSpinBox *EditSumma = nullptr;
    // Shows the dialog with the caption; the amount on OK.
    static bool Ask(const QString &Caption, Currency &Value);
};
