/*
 * Builds a three-column list whose add, change and delete actions depend on one right; merging is
 * not passed to that check.
 */
#include "p2RefForwardAgentsUnit.h"

#include "RefListColumns.h"
#include "RefListRights.h"

tP2RefForwardAgentsForm::tP2RefForwardAgentsForm(QObject *aOwner) : Tp2RefForm(aOwner)
{
    setWindowTitle(QStringLiteral("Экспедиторы"));
    SetRefListColumns(Grid, {{"name", "Наименование"}, {"COMMENTS", "Комментарий"}, {"ID", "Код"}});
    KeepRecordActionsByPolicy(this, {ActionAdd, ActionUpdate, ActionDelete}, "REF:FORWARDAGENTS:EDIT", false);
}
