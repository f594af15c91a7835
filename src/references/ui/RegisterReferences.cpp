#include "RegisterReferences.h"

#include "RefFormRegistry.h"

void RegisterReferences() { SetRefDialogHost(std::make_shared<TRefDialogHostQt>()); }
