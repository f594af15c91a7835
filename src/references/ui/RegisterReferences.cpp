#include "RegisterReferences.h"

#include "RefFormRegistry.h"
#include "RegisterOrgsBooks.h"

void RegisterReferences()
{
    RegisterRefDialogHost();
    RegisterOrgsBooks();
}

void RegisterRefDialogHost() { SetRefDialogHost(std::make_shared<TRefDialogHostQt>()); }
