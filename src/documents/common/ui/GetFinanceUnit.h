#pragma once
// "Выбор источника финансирования": one organisation field bound to the sources of finance.
#include <QDialog>

class TzvComboEdit;
class TzvRefElement;

class TGetFinanceForm : public QDialog
{
    Q_OBJECT
public:
    explicit TGetFinanceForm(QWidget *parent = nullptr);
    TzvComboEdit *EditFinance = nullptr;
    TzvRefElement *Element() const { return FElement; }

private:
    TzvRefElement *FElement = nullptr;
};

// The chosen organisation's ID when the user presses "Принять", 0 otherwise; the field is
// preset to ID when ID is not 0.
qint64 GetFinanceSource(qint64 ID);
