#pragma once
// A window capability, found on a window with dynamic_cast. The window owns itself: a pointer
// to the interface lives only as long as the window and is never kept past the calls that got it.
// Takes the document date; 0.0 when the window shows nothing.
#include <QtGlobal>
#include "DateTime.h"

inline constexpr char IID_IInterfaceDateDoc[] = "{D22C2027-0CB5-415F-9FCF-A661330F4517}";

class IInterfaceDateDoc
{
public:
    virtual void SetDateDoc(DateTime Value) = 0;
    virtual DateTime GetDateDoc() = 0;

protected:
    ~IInterfaceDateDoc() = default;
};
