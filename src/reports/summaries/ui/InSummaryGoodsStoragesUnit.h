#pragma once
#include "InSummaryGoodsOrgsUnit.h"

// "Суммарная ведомость поступлений товаров по складам": one row per receiving storage; the
// supplier filters test the lots' supplier.
class TInSummaryGoodsStoragesForm : public TInSummaryGoodsOrgsForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TInSummaryGoodsStoragesForm(QWidget *parent = nullptr);
};
