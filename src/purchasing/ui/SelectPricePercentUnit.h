#pragma once
// The dialog "Изменение цен:": a mark-up or discount in percent, the money rounding variant and
// the scope (all lines, marked lines, the current line). The rounding and scope keep their last
// choice in the local settings.
#include <QDialog>

class QComboBox;
class QDoubleSpinBox;

class TSelectPricePercentForm : public QDialog
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TSelectPricePercentForm(QWidget *parent = nullptr);
    ~TSelectPricePercentForm() override;

    // Shows the dialog; false on cancel.
    static bool Ask(QWidget *parent, double &Percent, int &Rounding, int &Scope);

    QDoubleSpinBox *EditPercent = nullptr;
    QComboBox *EditRounding = nullptr;
    QComboBox *EditScope = nullptr;
};
