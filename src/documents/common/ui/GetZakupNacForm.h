#pragma once
// "Расчет закуп. цены или цены производителя": the percent, the decimals and the price to
// compute back from the sale price (0 purchase, 1 producer). The decimals and the choice are
// kept in the local settings section "TGetZakupNacForm".
#include <QDialog>

class QComboBox;
class QDoubleSpinBox;
class QSpinBox;

class TGetZakupNacForm : public QDialog
{
    Q_OBJECT
public:
    explicit TGetZakupNacForm(QWidget *parent = nullptr);
    ~TGetZakupNacForm() override;
    QDoubleSpinBox *EditPercent = nullptr;
    QSpinBox *EditRound = nullptr;
    QComboBox *EditCenaType = nullptr;
};
