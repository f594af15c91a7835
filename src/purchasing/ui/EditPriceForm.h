#pragma once
// The row dialog "Редактор прайс-листов": a supplier row's names, codes, prices, VAT, units and
// flags, and the dosage-form position of the name set with the track bar under it (the rule is
// formpos:: of PricesList.h over the name field's pixel widths). The values' rules are the
// element's (ElementPricesUnit.h).
#include "ElementPricesUnit.h"
#include "RefCardForm.h"

class DateEdit;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QSlider;
class QSpinBox;

class TEditPriceForm : public TRefCardForm, public IPriceRowForm
{
    Q_OBJECT
public:
    explicit TEditPriceForm(QWidget *parent = nullptr);

    void ShowRow(const TPriceRowValues &Values) override;
    TPriceRowValues ReadRow() override;

    // The form position from the track bar, and the track bar from a form position.
    int FormPos() const;
    void SetFormPos(int Value);

    QLineEdit *EditNameGoods = nullptr, *EditNameProducer = nullptr, *EditNameCountry = nullptr;
    QSlider *EditFormPos = nullptr;
    QLineEdit *EditCodeGoods = nullptr, *EditCodeProducer = nullptr, *EditCodeCountry = nullptr, *EditCODE = nullptr;
    QDoubleSpinBox *EditPRICE = nullptr, *EditPriceFIRST = nullptr, *EditPrice_RTL = nullptr, *EditPriceRegistry = nullptr,
                   *EditEx_Rate = nullptr;
    QComboBox *EditNDS = nullptr;
    QSpinBox *EditMinAmount = nullptr, *EditPlaceCap = nullptr;
    QLineEdit *EditUnits = nullptr, *EditBarcode = nullptr, *EditSeria = nullptr;
    DateEdit *EditShelfLife = nullptr;
    QCheckBox *EditIsLiveNeed = nullptr, *EditIsMarking = nullptr;

private:
    int prefixWidth(int n) const;
    void trackMoved(int position);
    bool FSnapping = false;
};
