#pragma once
// "Суммарные остатки по поставщикам": the storages window's design with one row per lot supplier
// (the invoice's organisation when the card names none); the storage filters still act on the
// storage of the incoming row.
#include "SummaryStoragesBalancesUnit.h"

class TSummaryOrgsBalancesForm : public TSummaryStoragesBalancesForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TSummaryOrgsBalancesForm(QWidget *parent = nullptr)
        : TSummaryStoragesBalancesForm(parent, TSummaryBalancesKind::Orgs)
    {
    }
};
