#include "RegisterReferences.h"

#include "RefFormRegistry.h"
#include "ParamsRefEditsUnit.h"
#include "RegisterOrgsBooks.h"

void RegisterReferences()
{
    RegisterRefDialogHost();
    RegisterOrgsBooks();
    RegisterParamsRefEdits();
}

void RegisterRefDialogHost() { SetRefDialogHost(std::make_shared<TRefDialogHostQt>()); }
