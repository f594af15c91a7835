#include "RegisterReferences.h"

#include "FindCodeUnit.h"
#include "OrgsSpecUnit.h"
#include "ParamsRefEditsUnit.h"
#include "RefFormRegistry.h"
#include "RegisterAdminBooks.h"
#include "RegisterOrgsBooks.h"
#include "p2EditGoodsMissUnit.h"
#include "p2EditLabLettersUnit.h"
#include "p2EditSertifUnit.h"
#include "p2RefLabLettersUnit.h"
#include "p2RefSertifUnit.h"
#include "p2RefUserGroupsUnit.h"

namespace {

// The certifying bodies, the letters of rejected series, the excluded goods names and the
// search dialog of the registrations of outside names.
void RegisterRegistrationBooks()
{
    RegisterRefEditFormClass<TEditSertifForm>();
    RegisterRefEditFormClass<TEditLabLettersForm>();
    RegisterRefEditFormClass<TEditGoodsMissForm>();
    RegisterRefListFormClass<tP2RefSertifForm>();
    RegisterRefListFormClass<tP2RefLabLettersForm>();
    RegisterFindCodeDialogPort();
}

} // namespace

void RegisterReferences()
{
    RegisterRefDialogHost();
    RegisterOrgsBooks();
    RegisterRegistrationBooks();
    RegisterParamsRefEdits();
    RegisterUserGroupsBook();
    RegisterAdminBooks();
    RegisterOrgsSpecScriptModule();
}

void RegisterRefDialogHost() { SetRefDialogHost(std::make_shared<TRefDialogHostQt>()); }
