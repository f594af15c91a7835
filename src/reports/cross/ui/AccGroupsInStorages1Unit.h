#pragma once
// Active storages by assortment plans: "+" where the plan is assigned to the storage.
#include "AccGroupsFormBase.h"

class TAccGroupsInStorages1Form : public TAccGroupsFormBase
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TAccGroupsInStorages1Form(QWidget *parent = nullptr);
    static QString Caption() { return QStringLiteral("Кросс-отчет по асс.планам: склады\\группы"); }
};
