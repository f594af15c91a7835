#pragma once
// The list "Штрихкоды от производителей" and its picker, with the goods and producer filter
// fields above the grid (chosen or typed; either refreshes the list as the search text does).
#include "p2RefElementProducerBarcodesUnit.h"
#include "p2RefUnit.h"

class TzvComboEdit;

class tp2RefProducerBarcodesForm : public Tp2RefForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit tp2RefProducerBarcodesForm(QObject *aOwner = nullptr);
    TzvRefElementClass GetElementClass() const override { return RefElementClass<tp2RefElementProducerBarcodes>(); }
    void ApplyFilters() override;
    QString GetFilterString() override;
    void SetFilterString(const QString &Value) override;
    TProducerBarcodesFilter Filter() const;

    TzvComboEdit *EditNameGoods = nullptr, *EditProducer = nullptr;

protected:
    void TableAfterOpen() override;
};
