/*
 * Sets the title and two grid columns of a list otherwise left to Tp2RefForm.
 */
#include "p2RefGoodsGroupsCatUnit.h"

#include "RefListColumns.h"

tP2RefGoodsGroupsCatForm::tP2RefGoodsGroupsCatForm(QObject *aOwner) : Tp2RefForm(aOwner)
{
    setWindowTitle(QStringLiteral("Справочник категорий групп товаров"));
    SetRefListColumns(Grid, {{"ID", "Код"}, {"name", "Наименование"}});
}
