#pragma once
// The request line dialog "Редактор строки заявки": goods (bound to the goods book, or a typed
// name), producer (bound to the producers book, or a typed name), country, shelf life,
// quantity, price and comment. A line bound to a price row (ID_PRICES_ROWS not 0) keeps its
// goods, producer, country and shelf life fixed; choosing a producer puts its country into the
// country field. The values' rules are the element's (p2RefElementPReqUnit.h).
#include "RefCardForm.h"
#include "p2RefElementPReqUnit.h"

class DateEdit;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QSpinBox;

class TEditPReqDetailForm : public TRefCardForm, public IPReqLineForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TEditPReqDetailForm(QWidget *parent = nullptr);

    void ShowLine(const TPReqLineDialog &Values) override;
    TPReqLineDialog ReadLine() override;
    qint64 ID_PRICES_ROWS() const { return FID_PRices_Rows; }
    void SetID_PRICES_ROWS(qint64 Value);
    // The producer chosen in EditProducer.
    void EditProducerSetID();

    TzvComboEdit *EditGoods = nullptr;
    TzvComboEdit *EditProducer = nullptr;
    QLineEdit *EditCountry = nullptr;
    DateEdit *EditShelfLife = nullptr;
    QSpinBox *EditQuantity = nullptr;
    QDoubleSpinBox *EditPrice = nullptr;
    QLineEdit *EditComment = nullptr;

private:
    qint64 FID_PRices_Rows = 0;
};
