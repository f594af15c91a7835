/*
 * Declares a reference list window that adds to Tp2RefForm just its constructor and the element
 * class it works on.
 */
#pragma once
// The list "Справочник категорий групп товаров".
#include "p2RefElementGoodsGroupCatUnit.h"
#include "p2RefUnit.h"

class tP2RefGoodsGroupsCatForm : public Tp2RefForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit tP2RefGoodsGroupsCatForm(QObject *aOwner = nullptr);
    TzvRefElementClass GetElementClass() const override { return RefElementClass<Tp2RefElementGoodsGroupCat>(); }
};
