#pragma once
// Goods by assortment plans: "+" where the plan contains the goods.
#include "AccGroupsFormBase.h"

class TAccGroupsInStorages2Form : public TAccGroupsFormBase
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TAccGroupsInStorages2Form(QWidget *parent = nullptr);
    static QString Caption() { return QStringLiteral("Кросс-отчет по асс.планам: товары\\Асс.планы"); }
};
