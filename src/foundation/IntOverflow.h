#pragma once
// The one "Integer overflow" error of the whole-number arithmetic.
#include "Exceptions.h"

[[noreturn]] inline void RaiseIntOverflow()
{
    throw EIntOverflow(QStringLiteral("Integer overflow"));
}
