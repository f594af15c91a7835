/*
 * Takes the parameters the inherited storages window collects, adds the supplier groups and hands
 * both to the supplier block.
 */
#include "OborotSummarySuppliersUnit.h"

#include "TurnoverBySuppliersBlock.h"

void TOborotSummarySuppliersForm::BuildQuery(TDBThread *Thread)
{
    TTurnoverBySuppliersParams p;
    static_cast<TTurnoverByStoragesParams &>(p) = TurnoverParams();
    p.OrgGroups = OrgGroups;
    BuildTurnoverBySuppliersBlock(*Thread, p);
}
