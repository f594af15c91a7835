#include "AccGroupsInStorages2Unit.h"

TAccGroupsInStorages2Form::TAccGroupsInStorages2Form(QWidget *parent)
    : TAccGroupsFormBase(parent, TAccGroupsWindow::GoodsPlans, Caption(), QStringLiteral("Кроссотчет_асспланы_товары-склады"))
{
    setObjectName(QStringLiteral("AccGroupsInStorages2Form"));
    InitFrame();
}
