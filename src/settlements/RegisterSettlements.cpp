/*
 * Registers the rights, the reference element classes and the script module of the settlements
 * unit at start-up. RegisterSettlementsLogic hands RegisterSummaryJoinScripts to the module list
 * as a callback, which declares two procedures bound to the common handler Dispatch. A script call
 * then arrives there with its name and arguments and is passed on to SummaryJoinDoc or
 * SummaryJoin.
 */
#include "RegisterSettlements.h"

#include "ContractPickers.h"
#include "FBUserProgram.h"
#include "FbClient.h"
#include "ScriptDBObjects.h"
#include "ScriptRegistry.h"
#include "SummaryJoinUnit.h"

namespace {

// The transaction argument i of a script call: omitted or nil gives none.
fb::Transaction *TransactionArg(CallContext &c, int i)
{
    // The null result matters to the binding routines: without a transaction they open and commit
    // one of their own.
    if (i >= c.Count())
        return nullptr;
    return CallContext::Cast<fb::Transaction>(scriptdb::ArgOfClass(c, i, QStringLiteral("TFIBTransaction")));
}

Variant Dispatch(QObject *, ClassEntry *, const QString &name, CallContext &c)
{
    // Names are compared in upper case, so the spelling used by a script does not matter. The
    // argument numbers below follow the parameter order of the declarations in
    // RegisterSummaryJoinScripts and must change together with them.
    const QString n = name.toUpper();
    if (n == QLatin1String("SUMMARYJOINDOC"))
        SummaryJoinDoc(c.ArgBoolean(0), c.ArgInt64(1), c.ArgInteger(2), c.ArgInt64(3), c.ArgCurrency(4), TransactionArg(c, 5));
    else if (n == QLatin1String("SUMMARYJOIN"))
        SummaryJoin(c.ArgBoolean(0), c.ArgInt64(1), TransactionArg(c, 2));
    // Both routines are procedures, so the result is empty; a name that matches neither ends here
    // too, with nothing done.
    return Variant();
}

} // namespace

void RegisterSummaryJoinScripts(ScriptScope &scope)
{
    const QString cat = QStringLiteral("Peloria");
    // The default of Nil makes the last argument optional, which is the case TransactionArg
    // handles by its count check.
    scope.AddMethod(QStringLiteral("procedure SummaryJoinDoc(IsPayIn :boolean; ID_PAYMENT: int64;TYPE_DOC: Integer;ID_DOC: "
                                   "Int64;SUMMARY: Currency;Transaction: TfibTransaction = Nil)"),
                    Dispatch, cat, QStringLiteral("Увязать оплату с товаром накладной"));
    scope.AddMethod(QStringLiteral("procedure SummaryJoin(IsPayIn: Boolean; ID_PAYMENT: Int64; Transaction: TFibTransaction = nil)"),
                    Dispatch, cat, QStringLiteral("Увязать оплату с товаром контрагента"));
}

void RegisterSettlementsLogic()
{
    RegisterPolicy(QStringLiteral("MONEYS:PAY"), QStringLiteral("Оплата по контрагенту"),
                   QStringLiteral("Внесение и редактирование оплат по контрагентам"), true, true, 10);
    RegisterPolicy(QStringLiteral("MONEYS:INPAYMENTJOURNAL"), QStringLiteral("Реестр приходных платежных документов"), QString(),
                   true, true, 0);
    RegisterPolicy(QStringLiteral("MONEYS:OUTPAYMENTJOURNAL"), QStringLiteral("Реестр расходных платежных документов"),
                   QString(), true, true, 0);
    RegisterPolicy(QStringLiteral("REF:CONTRACTSOUTTYPEGROUPS"), QStringLiteral("Группы типовых договоров с покупателями"),
                   QStringLiteral("Группы типовых договоров с покупателями"), true, true, 0);
    RegisterPolicy(QStringLiteral("REF:CONTRACTSOUTTYPES"), QStringLiteral("Типовые договоры с покупателями"),
                   QStringLiteral("Типовые договоры с покупателями"), true, true, 0);
    RegisterRefElementClass<Tp2RefElementOutOrgsContractTypes>();
    RegisterRefElementClass<Tp2RefElementOutOrgsContractTypeGroups>();
    // The function itself is passed, not its result: the procedures are added when it is called
    // with a scope.
    ScriptModuleList::instance().AddOnce(ScriptModuleSlot::Product, QStringLiteral("Tcallmethodclass"),
                                         RegisterSummaryJoinScripts, true);
}
