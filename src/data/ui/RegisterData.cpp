#include "RegisterData.h"

#include "ShowLogForm.h"
#include "ShowPointsForm.h"

void RegisterData()
{
    RegisterShowLogForm();
    RegisterShowPointsForm();
}
