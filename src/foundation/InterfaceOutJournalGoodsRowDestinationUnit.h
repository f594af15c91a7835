#pragma once
// A window capability, found on a window with dynamic_cast. The window owns itself: a pointer
// to the interface lives only as long as the window and is never kept past the calls that got it.
// The sales journal hands a sold row (an out_invoices_rows ID) with the quantity to take back to
// a return document: IsOpened, ShowForm brings the window forward, then SetRowFromOutJournalGoods.
#include <QtGlobal>
#include "Rational.h"

inline constexpr char IID_IInterfaceOutJournalGoodsRowDestination[] = "{CD5108D5-B39C-4367-8C9F-3C18EF03456A}";

class IInterfaceOutJournalGoodsRowDestination
{
public:
    virtual bool IsOpened() = 0;
    virtual void ShowForm() = 0;
    virtual void SetRowFromOutJournalGoods(TRational Quantity, qint64 ID) = 0;

protected:
    ~IInterfaceOutJournalGoodsRowDestination() = default;
};
