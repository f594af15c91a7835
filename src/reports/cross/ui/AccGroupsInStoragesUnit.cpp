#include "AccGroupsInStoragesUnit.h"

TAccGroupsInStoragesForm::TAccGroupsInStoragesForm(QWidget *parent)
    : TAccGroupsFormBase(parent, TAccGroupsWindow::GoodsStorages, Caption(), QStringLiteral("Кроссотчет_асспланы_товары-склады"))
{
    setObjectName(QStringLiteral("AccGroupsInStoragesForm"));
    InitFrame();
}
