#pragma once
// A window capability, found on a window with dynamic_cast. The window owns itself: a pointer
// to the interface lives only as long as the window and is never kept past the calls that got it.
// The start of a period for a window that lists movements. No window implements it: callers
// treat its absence as normal.
#include <QtGlobal>
#include "DateTime.h"

inline constexpr char IID_IInterfaceDateInterval[] = "{01C2DD4F-1869-4701-A10C-5471AC02B6BB}";

class IInterfaceDateInterval
{
public:
    virtual void SetDateStart(DateTime Value) = 0;

protected:
    ~IInterfaceDateInterval() = default;
};
