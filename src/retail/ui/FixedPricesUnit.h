#pragma once
// "Фиксированные цены": the fixed-price rules, sorted "Товар, склад" or "Склад, товар".
// Edit(0) adds rules (one per checked storage, or one for all storages), Edit(ID) changes one;
// both show the editor again after a failed check or a duplicate.
#include "DiscountBookForms.h"

class TFixedPricesForm : public TDiscountBookListForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TFixedPricesForm(QWidget *parent = nullptr);

    void Open(qint64 ID) override;
    void Edit(qint64 ID);
    void ActionDeleteExecute();
};

