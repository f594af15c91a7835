#pragma once
// "Настройки просмотра дефектуры и автозаявки:": the rules of the automatic ordering and of the
// pick dialog's Enter key.
#include "AutoPreq.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QRadioButton;
class QSpinBox;

class TExtDefectParamsForm : public QDialog
{
    Q_OBJECT
public:
    explicit TExtDefectParamsForm(QWidget *parent = nullptr);
    void SetParams(const TAutoPreqSettings &s);
    TAutoPreqSettings Params() const;

    QSpinBox *EditDays = nullptr;
    QComboBox *EditForDemandLessThanAmount = nullptr;
    QComboBox *EditForDemandLessThanMinQuantity = nullptr;
    QComboBox *EditForDemandLessThanPlaceCap = nullptr;
    QComboBox *EditForDemandShortShelfLife = nullptr;
    QComboBox *EditForDemandManyProducers = nullptr;
    QCheckBox *CheckForDemandNeedProducer = nullptr;
    QRadioButton *BtnCheckEnter1 = nullptr;
    QRadioButton *BtnCheckEnter2 = nullptr;
};
