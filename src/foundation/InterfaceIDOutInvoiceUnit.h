#pragma once
// A window capability, found on a window with dynamic_cast. The window owns itself: a pointer
// to the interface lives only as long as the window and is never kept past the calls that got it.
// Takes an outgoing invoice ID; 0 when none.
#include <QtGlobal>

inline constexpr char IID_IInterfaceIDOutInvoice[] = "{F2810667-9062-4ABE-92FB-BAC2ABE47B36}";

class IInterfaceIDOutInvoice
{
public:
    virtual void SetIDOutInvoice(qint64 Value) = 0;
    virtual qint64 GetIDOutInvoice() = 0;

protected:
    ~IInterfaceIDOutInvoice() = default;
};
