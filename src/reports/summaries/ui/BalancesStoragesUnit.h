#pragma once
// "Товарные остатки, продажи и приходы по складам": the groups window's design with one row per
// storage, sorted on the client by "- сортировка"; groups of any categories may be checked.
#include "BalancesGroupUnit.h"

class TBalancesStoragesForm : public TBalancesGroupForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TBalancesStoragesForm(QWidget *parent = nullptr) : TBalancesGroupForm(parent, TBalancesGroupKind::Storages) {}
    void EditOrderChange() { ApplyOrder(); }
};
