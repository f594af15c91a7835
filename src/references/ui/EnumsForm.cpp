#include "EnumsForm.h"

#include "RefListColumns.h"

TEnumsForm::TEnumsForm(QObject *aOwner) : Tp2RefForm(aOwner)
{
    setWindowTitle(QStringLiteral("Множества"));
    SetRefListColumns(Grid, {{"ID", "Код"}, {"Name", "Множество"}, {"name_ftype", "Тип данных"}, {"fvalues", "Набор значений"}});
}
