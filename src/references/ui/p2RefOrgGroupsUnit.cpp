/*
 * Sets the title and the two columns of a plain list of organisation groups on the inherited grid.
 */
#include "p2RefOrgGroupsUnit.h"

#include "RefListColumns.h"

#include <QAction>

tP2RefOrgGroupsForm::tP2RefOrgGroupsForm(QObject *aOwner) : Tp2RefForm(aOwner)
{
    setWindowTitle(QStringLiteral("Справочник групп организаций"));
    SetRefListColumns(Grid, {
                                {"name", "Наименование"},
                                {"ID", "Код"},
                            });
}
