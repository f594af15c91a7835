#pragma once
// The list "Справочник производителей товаров" of the producers book and its picker.
#include "p2RefElementProducersUnit.h"
#include "p2RefUnit.h"

class tP2RefProducersForm : public Tp2RefForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit tP2RefProducersForm(QObject *aOwner = nullptr);
    TzvRefElementClass GetElementClass() const override { return RefElementClass<tp2RefElementProducers>(); }

protected:
    void TableAfterOpen() override;
};
