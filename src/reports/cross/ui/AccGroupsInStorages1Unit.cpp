#include "AccGroupsInStorages1Unit.h"

TAccGroupsInStorages1Form::TAccGroupsInStorages1Form(QWidget *parent)
    : TAccGroupsFormBase(parent, TAccGroupsWindow::StoragesPlans, Caption(), QStringLiteral("Кроссотчет_асспланы_склады-асс-гр"))
{
    setObjectName(QStringLiteral("AccGroupsInStorages1Form"));
    InitFrame();
}
