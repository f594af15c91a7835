#include "p2RefDivisionsUnit.h"

#include "RefListColumns.h"
#include "RefListRights.h"

#include <QAction>

tp2RefDivisionsForm::tp2RefDivisionsForm(QObject *aOwner) : Tp2RefForm(aOwner)
{
    setWindowTitle(QStringLiteral("Залы/Отделы"));
    SetRefListColumns(Grid, {{"name", "Наименование"}, {"name_parent", "Головное предприятие"}, {"ID", "ID"}});
    KeepRecordActionsByPolicy(this, {ActionAdd, ActionUpdate, ActionDelete}, "REF:DIVISIONS:EDIT", true);
    // No merge of organisations (the framework hides it: ORGS has no merge procedure).
}
