/*
 * Provides the sales statement over client contracts by handing the shared statement window a
 * description of its texts, detail boxes and columns. The shared window does the querying, sorting
 * and printing; this form adds the tree of typical contracts and two print variables. The module
 * also registers both statement forms by class name.
 */
#include "OutSummaryOutOrgsContractsUnit.h"

#include "CheckTreeView.h"
#include "ComboeditClassHelper.h"
#include "ContractPickers.h"
#include "Exceptions.h"
#include "KnownForms.h"
#include "RepoManagerService.h"
#include "TreeViewHelperRef.h"
#include "zvRefElementUnit.h"
#include "zvShowHintUnit.h"

#include <QCheckBox>

TOutSummaryOutOrgsContractsForm::TOutSummaryOutOrgsContractsForm(QWidget *owner)
    : TOutSummaryClubForm(owner,
                          {TOutSummaryClubKind::OutOrgsContracts,
                           "Ведомость реализации по исходящим договорам с контрагентами",
                           "Ведомость реализации по исходящим договорам",
                           "Ошибка при генерации запроса по ведомости реализации",
                           {{"EditDetailContractType", "Тип договора", "Детализация по видам услуг"},
                            {"EditDetailManager", "Менеджер", "Детализация по менеджерам в договорах"},
                            {"EditDetailUser", "Пользователь (последний)", "Детализация по пользователям программы, оформившим услугу"},
                            {"EditDetailClient", "Клиент/ покупатель", "Суммы будут детализированы по покупателям (если они указаны)"},
                            {"EditDetailStorage", "Склад/ внутр.предприятие", "Суммы будут детализированы по внутренним предприятиям (складам)"}},
                           "Типовые договора",
                           "ListContractTypes",
                           "EditContractTypes",
                           {{"name_contract_type", "Типовой договор"},
                            {"name_manager", "Менеджер"},
                            {"name_org", "Клиент"},
                            {"name_user", "Пользователь"},
                            {"name_storage", "Склад / внутр.предпр."},
                            {"summary", "Сумма"}}})
{
    // Stays null if the binding fails; the tree is still attached below, so typical contracts can
    // be ticked without the combo.
    TzvRefElement *e = nullptr;
    try {
        e = BindComboEditToElement(EditBook, RefElementClass<Tp2RefElementOutOrgsContractTypes>(), QString(), [this](QObject *) {
            // FBook is set by BindBook, so a callback that arrives earlier does nothing. An empty
            // choice leaves the ticks alone.
            if (FBook && FBook->IDInt() != 0)
                FBook->SynchronizeTo(ListBook);
        });
    } catch (const Exception &ex) {
        CreateHintE(ex.message(), QStringLiteral("Ошибка при открытии ведомости реализации"));
    }
    BindBook(e, new TTreeViewHelperOutOrgsContractTypes(ListBook));
}

void TOutSummaryOutOrgsContractsForm::SetBookVariables(IRepoManager &Repo) const
{
    // The indexes follow the order of the boxes in the constructor's list: 0 is the contract type,
    // 1 the manager. Reordering that list changes what is printed here.
    Repo.SetVariable(QStringLiteral("VARDETAILCONTRACTTYPE"), Variant(Details[0]->isChecked()));
    Repo.SetVariable(QStringLiteral("VARDETAILMANAGER"), Variant(Details[1]->isChecked()));
}

void RegisterOutSummaryClubForms()
{
    // The lookup before each registration makes a repeated call harmless: a form already known is
    // not registered twice.
    if (FindKnownForm(QStringLiteral("TOutSummaryServiceJobsForm")).isEmpty())
        RegisterKnownForm<TOutSummaryServiceJobsForm>();
    if (FindKnownForm(QStringLiteral("TOutSummaryOutOrgsContractsForm")).isEmpty())
        RegisterKnownForm<TOutSummaryOutOrgsContractsForm>();
}
