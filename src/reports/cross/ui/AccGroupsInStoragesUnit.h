#pragma once
// Goods by storages: per checked storage its balance and the plans through which it carries the goods.
#include "AccGroupsFormBase.h"

class TAccGroupsInStoragesForm : public TAccGroupsFormBase
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TAccGroupsInStoragesForm(QWidget *parent = nullptr);
    static QString Caption() { return QStringLiteral("Кросс-отчет по асс.планам: товары\\склады"); }
};
