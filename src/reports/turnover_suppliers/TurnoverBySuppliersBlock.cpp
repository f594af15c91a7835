/*
 * Runs the shared turnover builder with the supplier as its loop key and the supplier groups as
 * its extra filter.
 */
#include "TurnoverBySuppliersBlock.h"

void BuildTurnoverBySuppliersBlock(TDBThread &Thread, const TTurnoverBySuppliersParams &P)
{
    BuildTurnoverBlock(Thread, P, TTurnoverLoopKey::Supplier, P.OrgGroups);
}
