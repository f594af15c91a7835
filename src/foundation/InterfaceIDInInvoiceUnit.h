#pragma once
// A window capability, found on a window with dynamic_cast. The window owns itself: a pointer
// to the interface lives only as long as the window and is never kept past the calls that got it.
// Takes an incoming invoice ID; 0 when none.
#include <QtGlobal>

inline constexpr char IID_IInterfaceIDInInvoice[] = "{5EC2AE24-4DD9-4878-BDCB-63BA88355152}";

class IInterfaceIDInInvoice
{
public:
    virtual void SetIDInInvoice(qint64 Value) = 0;
    virtual qint64 GetIDInInvoice() = 0;

protected:
    ~IInterfaceIDInInvoice() = default;
};
