#pragma once
// A window capability, found on a window with dynamic_cast. The window owns itself: a pointer
// to the interface lives only as long as the window and is never kept past the calls that got it.
// Adds to an outgoing document a row that sells Quantity at Price from the lot of the incoming
// row ID.
#include <QtGlobal>
#include "Rational.h"
#include "Currency.h"

inline constexpr char IID_IInterfaceIDInInvoicesRows[] = "{0B91DEFB-3C21-4878-BDC4-3A34C3E63E86}";

class IInterfaceIDInInvoicesRows
{
public:
    virtual void AddIDInInvoicesRows(qint64 ID, TRational Quantity, Currency Price) = 0;

protected:
    ~IInterfaceIDInInvoicesRows() = default;
};
