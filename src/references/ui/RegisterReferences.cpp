#include "RegisterReferences.h"

#include "FindCodeUnit.h"
#include "OrgsSpecUnit.h"
#include "ParamsRefEditsUnit.h"
#include "RefFormRegistry.h"
#include "RegisterOrgsBooks.h"
#include "p2EditGoodsMissUnit.h"
#include "p2EditLabLettersUnit.h"
#include "p2EditSertifUnit.h"
#include "p2RefLabLettersUnit.h"
#include "p2RefSertifUnit.h"
#include "p2RefUserGroupsUnit.h"

namespace {

template <class TForm>
void registerEditForm()
{
    RegisterRefEditForm(QString::fromLatin1(TForm::staticMetaObject.className()), [](QWidget *parent) -> QWidget * { return new TForm(parent); });
}

// The certifying bodies, the letters of rejected series, the excluded goods names and the
// search dialog of the registrations of outside names.
void RegisterRegistrationBooks()
{
    registerEditForm<TEditSertifForm>();
    registerEditForm<TEditLabLettersForm>();
    registerEditForm<TEditGoodsMissForm>();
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
    RegisterOrgsSpecScriptModule();
}

void RegisterRefDialogHost() { SetRefDialogHost(std::make_shared<TRefDialogHostQt>()); }
