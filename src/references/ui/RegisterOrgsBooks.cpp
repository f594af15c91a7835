/*
 * Registers the edit forms, list forms and rights of a group of books, and installs the function
 * that lets a user pick an organisation. The forms are registered by class and get created on
 * request. The picker does not touch the registry itself: it sets up a reference element and runs
 * that element's selection dialog, handing back the chosen ID.
 */
#include "RegisterOrgsBooks.h"

#include "FBUserProgram.h"
#include "OrgLookups.h"
#include "RefFormRegistry.h"
#include "p2EditBanksUnit.h"
#include "p2EditCitiesUnit.h"
#include "p2EditCountriesUnit.h"
#include "p2EditCuratorsUnit.h"
#include "p2EditDocReasonsUnit.h"
#include "p2EditOrgGroupsUnit.h"
#include "p2EditOrgsUnit.h"
#include "p2EditProducersUnit.h"
#include "p2DocReasonsRefUnit.h"
#include "p2RefBanksUnit.h"
#include "p2RefCitiesUnit.h"
#include "p2RefCountriesUnit.h"
#include "p2RefCuratorsUnit.h"
#include "p2RefElementOrgsUnit.h"
#include "p2RefOrgGroupsUnit.h"
#include "p2RefOrgsUnit.h"
#include "p2RefProducersUnit.h"

namespace {

// The organisations picker of SelectOrg.
bool selectOrg(const TSelectOrgRequest &Request, qint64 &ChosenID)
{
    // The element lives for one call, so filters and the current ID of an earlier choice do not
    // carry over to the next one.
    tp2RefElementOrgs e;
    e.SetDefaultSelectFilterAction(Request.DefaultSelectFilterAction);
    e.SetCaptionDialogForm(Request.Caption);
    // The caption, both filter lines and the current ID have to be set before SelectDialog(),
    // which runs the whole choice before it returns.
    e.SetFilterStringLine(1, Request.FilterLine1);
    e.SetFilterStringLine(6, Request.FilterLine6);
    // A CurrentID of 0 stands for no current organisation, and the element is then left without an
    // ID.
    if (Request.CurrentID != 0)
        e.SetIDInt(Request.CurrentID);
    // Both a cancelled dialog and one accepted without an ID count as no choice. ChosenID is then
    // left as the caller had it, so the caller must look at the result before using it.
    if (!e.SelectDialog() || e.IDInt() == 0)
        return false;
    ChosenID = e.IDInt();
    return true;
}

} // namespace

void RegisterOrgsBooks()
{
    RegisterRefEditFormClass<TEditOrgsForm>();
    RegisterRefEditFormClass<TEditOrg_ACCForm>();
    RegisterRefEditFormClass<TEditDocReasonsForm>();
    RegisterRefEditFormClass<TEditCountriesForm>();
    RegisterRefEditFormClass<TEditCitiesForm>();
    RegisterRefEditFormClass<TEditBanksForm>();
    RegisterRefEditFormClass<TEditOrgGroupsForm>();
    RegisterRefEditFormClass<TEditCuratorsForm>();
    RegisterRefEditFormClass<TEditProducersForm>();

    RegisterRefListFormClass<tP2RefOrgsForm>();
    RegisterRefListFormClass<TP2DocReasonsRefForm>();
    RegisterRefListFormClass<tp2RefCountriesForm>();
    RegisterRefListFormClass<tp2RefCitiesForm>();
    RegisterRefListFormClass<tP2RefBanksForm>();
    RegisterRefListFormClass<tP2RefOrgGroupsForm>();
    RegisterRefListFormClass<tp2RefCuratorsForm>();
    RegisterRefListFormClass<tP2RefProducersForm>();

    // The organisation keys come from the orgs_rights constants, while the two curators keys below
    // are literals. A change to such a literal must be repeated wherever the same key is checked.
    RegisterPolicy(orgs_rights::Ref, QStringLiteral("Справочник организаций"), QStringLiteral("Доступ к справочнику организаций"), true, true, 0);
    RegisterPolicy(orgs_rights::Card, QStringLiteral("Карточка"), QStringLiteral("Доступ к просмотру карточки контрагента"), true, true, 0);
    RegisterPolicy(orgs_rights::Edit, QStringLiteral("Редактирование"),
                   QStringLiteral("Доступ к редактированию элементов справочника контрагентов"), true, true, 0);
    RegisterPolicy(orgs_rights::EditTelephone, QStringLiteral("Редактирование номеров телефонов"),
                   QStringLiteral("Доступ к редактированию элементов справочника контрагентов - телефоны"), true, true, 0);
    RegisterPolicy(orgs_rights::Delete, QStringLiteral("Удаление"), QStringLiteral("Доступ к удалению организации"), true, true, 0);
    RegisterPolicy(QStringLiteral("REF:CURATORS"), QStringLiteral("Кураторы"), QStringLiteral("Справочник по кураторам"), true, true, 0);
    RegisterPolicy(QStringLiteral("REF:CURATORS:EDIT"), QStringLiteral("Редактировать"),
                   QStringLiteral("Редактировать справочник по кураторам"), true, true, 0);

    // Hands over a plain function that keeps no state, so it stays valid for the whole run of the
    // program.
    SetSelectOrgDialog(selectOrg);
}
