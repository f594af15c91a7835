#pragma once
// A refusal the windows show as a warning alert, not an error.
#include "Exceptions.h"

VEX_DECLARE_EXCEPTION(ExceptionWarning, Exception)
