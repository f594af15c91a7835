#include "p2RefBanksUnit.h"

#include "RefListColumns.h"

#include <QAction>

tP2RefBanksForm::tP2RefBanksForm(QObject *aOwner) : Tp2RefForm(aOwner)
{
    setWindowTitle(QStringLiteral("Справочник банков"));
    SetRefListColumns(Grid, {
                                {"name", "Наименование"},
                                {"bik", "БИК"},
                                {"corr_account", "Корр.счет"},
                                {"NAME_CITY", "Город"},
                                {"NAME_COUNTRY", "Страна"},
                                {"inn", "ИНН"},
                                {"ID", "Код"},
                            });
}
