/*
 * Calls the registration routines of the club books, journals and statements in a fixed order,
 * then registers the contact types' element class with the combo edits of the parameters; it keeps
 * no state and returns nothing to the caller.
 */
#include "RegisterClientsUnit.h"

#include "ContactsUnit.h"
#include "ParamsRefEditsUnit.h"
#include "StaffBooks.h"
#include "OutSummaryOutOrgsContractsUnit.h"
#include "RegisterClientsLogic.h"
#include "ServiceJobJournalUnit.h"
#include "StaffBooksUnit.h"
#include "VisitJournalUnit.h"
#include "VisitorsCurrentUnit.h"
#include "p2RefClubMansUnit.h"
#include "p2RefServiceJobsUnit.h"

void RegisterClients()
{
    RegisterClientsLogic();
    RegisterStaffBooks();
    RegisterServiceJobsBook();
    RegisterClubMansBook();
    RegisterContacts();
    RegisterVisitors();
    RegisterServiceJobJournal();
    RegisterVisitJournal();
    RegisterOutSummaryClubForms();
    // The contract reminders' settings page picks a contact type.
    RegisterParamsRefComboEdit(RefElementClass<tp2RefElementContactTypes>());
}
