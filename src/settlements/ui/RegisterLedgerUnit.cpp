/*
 * Registers the ledger part of the program at start: its access rights, its windows and the
 * handler that opens the operations journal. The rights come from a fixed table that is passed row
 * by row to the policy registry, while windows are entered by class so that they can be found by
 * name. Nothing is shown here; the journal is created only when its action runs.
 */
#include "RegisterLedgerUnit.h"

#include "AccMovementUnit.h"
#include "AccOperJournalUnit.h"
#include "AccSummMovementUnit.h"
#include "AccountsBalancesUnit.h"
#include "AccountsOborotUnit.h"
#include "AccOperUnit.h"
#include "FBUserProgram.h"
#include "KnownForms.h"
#include "LedgerBooksUnit.h"
#include "RightsGate.h"
#include "zvControls.h"

namespace {

// One access right: its key, the caption in the rights list and a longer hint. The texts are UTF-8
// literals.
struct Policy
{
    const char *key, *caption, *hint;
};

// Colons in a key express nesting, and each parent here stands before its children:
// ACCOUNTS:ACCOUNTS comes before ACCOUNTS:ACCOUNTS:EDIT. Captions such as \"Редактирование\"
// repeat under several parents, so only the key identifies a right. Changing a key detaches it
// from the checks that use the old text.
const Policy kPolicies[] = {
    {"ACCOUNTS:ACCOUNTS_GROUPS", "Справочник \"Синтетические счета\"", "Доступ к справочнику синтетических счетов"},
    {"ACCOUNTS:ACCOUNTS_GROUPS:EDIT", "Редактирование", "Доступ к редактированию элементов справочника синтетических счетов"},
    {"ACCOUNTS:ACCOUNTS_GROUPS:DELETE", "Удаление", "Доступ к удалению синтетического счета"},
    {"ACCOUNTS:ACCOUNTS", "Справочник \"Аналитические счета\"", "Доступ к справочнику аналитических счетов"},
    {"ACCOUNTS:ACCOUNTS:EDIT", "Редактирование", "Доступ к редактированию элементов справочника аналитических счетов"},
    {"ACCOUNTS:ACCOUNTS:DELETE", "Удаление", "Доступ к удалению аналитического счета"},
    {"ACCOUNTS:OPERTYPES_GROUPS", "Справочник \"Группы типовых операций\"", "Доступ к справочнику групп типовых операций"},
    {"ACCOUNTS:OPERTYPES_GROUPS:EDIT", "Редактирование", "Доступ к редактированию элементов справочника групп типовых операций"},
    {"ACCOUNTS:OPERTYPES_GROUPS:DELETE", "Удаление", "Доступ к удалению группы типовых операций"},
    {"ACCOUNTS:OPER_TYPES", "Справочник \"типовые операции\"", "Доступ к типовым операциям"},
    {"ACCOUNTS:OPER_TYPES:EDIT", "Редактирование", "Доступ к редактированию типовой операции"},
    {"ACCOUNTS:OPER_TYPES:EDITROW", "Редактирование состава", "Доступ к редактированию состава типовой операции"},
    {"ACCOUNTS:ACCOPER", "Операция со счетами", "Доступ к операциям со счетами"},
    {"ACCOUNTS:ACCOPER:EDIT", "Редактирование", "Доступ к редактированию операций со счетами"},
    {"ACCOUNTS:ACCOPERJOURNAL", "Журнал операций со счетами", "Доступ к журналу операций со счетами"},
    {"ACCOUNTS:BALANCES_INIT", "Исходные остатки на счетах", "Доступ к исходным остаткам на аналитических счетах"},
    {"ACCOUNTS:BALANCES_INIT:EDIT", "Редактирование", "Доступ к редактированию исходных остатков аналитических счетов"},
    {"ACCOUNTS:BALANCES_INIT:DELETE", "Удаление", "Доступ к удалению в исходных остатках аналитических счетов"},
    {"ACCOUNTS:ACCOUNTS_COLLECTS", "Справочник \"набор счетов\"", "Доступ к наборам счетов"},
    {"ACCOUNTS:ACCOUNTS_COLLECTS:EDIT", "Редактирование", "Доступ к редактированию набора счетов"},
    {"ACCOUNTS:ACCOUNTS_COLLECTS:EDITROW", "Редактирование состава", "Доступ к редактированию состава набора счетов"},
    {"ACCOUNTS:ACCMOVEMENT", "Движение по счету (карточка счета)", "Отчет по движению по счету"},
    {"ACCOUNTS:BALANCES", "Остатки на счетах", "Отчет по остаткам на счетах"},
    {"ACCOUNTS:OBOROT", "Оборотная ведомость на счетах", "Оборотная ведомость на счетах"},
    // The caption is kept as the rights list has always shown it.
    {"ACCOUNTS:SUMMARY_MOVEMENT", "Совдное движение по счетам", "Сводное движение по счетам"},
};

} // namespace

// A repeated call skips the windows that are already known, but passes the rights and the action
// handler on again.
void RegisterLedgerUnit()
{
    // Every right gets the same last three arguments; only the texts differ. Decoding from UTF-8
    // keeps the Cyrillic intact.
    for (const Policy &p : kPolicies)
        RegisterPolicy(QString::fromUtf8(p.key), QString::fromUtf8(p.caption), QString::fromUtf8(p.hint), true, true, 0);
    RegisterLedgerBooks();
    // The text must equal the name the class is registered under. If a class is renamed without
    // changing it, the test finds nothing and registers the form each time. The same holds for the
    // checks below.
    if (FindKnownForm(QStringLiteral("TAccOperForm")).isEmpty())
        RegisterKnownForm<TAccOperForm>();
    if (FindKnownForm(QStringLiteral("TAccMovementForm")).isEmpty())
        RegisterKnownForm<TAccMovementForm>();
    if (FindKnownForm(QStringLiteral("TAccountsBalancesForm")).isEmpty())
        RegisterKnownForm<TAccountsBalancesForm>();
    if (FindKnownForm(QStringLiteral("TAccountsOborotForm")).isEmpty())
        RegisterKnownForm<TAccountsOborotForm>();
    if (FindKnownForm(QStringLiteral("TAccSummMovementForm")).isEmpty())
        RegisterKnownForm<TAccSummMovementForm>();
    // The journal has no entry among the windows above; this handler is how it gets opened here.
    RegisterActionHandler(QStringLiteral("ActionAccOperJournal"), [] {
        QWidget *w = CreateFormWithWaitCursor([](QWidget *) { return new TAccOperJournalForm; });
        // The cast gives null if creation returned nothing or another type, and then no load is
        // started.
        if (auto *j = qobject_cast<TAccOperJournalForm *>(w))
            j->Open(true, 0);
    });
}
