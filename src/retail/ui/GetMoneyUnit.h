#pragma once
// The money dialog of the cash desk (TGetMoneyForm, "Внесение суммы"): the amount, and the
// register and department as whole numbers; the register is disabled while the workstation has
// no cash device groups. Deposits and withdrawals read the amount alone.
#include "Currency.h"

#include <QDialog>

class QDoubleSpinBox;
class QLabel;
class QSpinBox;

class TGetMoneyForm : public QDialog
{
    Q_OBJECT
public:
    explicit TGetMoneyForm(QWidget *parent = nullptr);
    QDoubleSpinBox *EditSumma = nullptr;
    QSpinBox *EditDevice = nullptr, *EditSection = nullptr;
    QLabel *LabDevice = nullptr;
    // Shows the dialog with the caption; the amount on OK.
    static bool Ask(const QString &Caption, Currency &Value);
};
