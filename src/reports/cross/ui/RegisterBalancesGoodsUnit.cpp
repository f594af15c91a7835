/*
 * Registers one balances window together with two rights, one for the report itself and one for
 * printing from it.
 */
#include "RegisterBalancesGoodsUnit.h"

#include "BalancesGoodsUnit.h"
#include "FBUserProgram.h"
#include "KnownForms.h"
#include "ReportFrameUnit.h"

void RegisterBalancesGoodsUnit()
{
    RegisterKnownForm<TBalancesGoodsForm>();
    RegisterPolicy(QStringLiteral("REPORTS:BALANCES_GOODS"), QStringLiteral("Номенклатурные остатки"),
                   ReportRightDescription(QStringLiteral("Номенклатурные остатки")), true, true, 0);
    // Extends the window's key with ":PRINT"; no second form goes with it.
    RegisterPolicy(QStringLiteral("REPORTS:BALANCES_GOODS:PRINT"), QStringLiteral("Картотека: печать"),
                   QStringLiteral("Доступ к печати из формы \"Номенклатурные остатки\""), true, true, 0);
}
