#pragma once
// A window capability, found on a window with dynamic_cast. The window owns itself: a pointer
// to the interface lives only as long as the window and is never kept past the calls that got it.
// Takes a goods ID (a document adds the goods as a row); GetIDGoods is the goods of the current
// row or of the window, 0 when none.
#include <QtGlobal>

inline constexpr char IID_IInterfaceIDGoods[] = "{687E8337-E371-4207-807A-D7F3A8A56DCF}";

class IInterfaceIDGoods
{
public:
    virtual void SetIDGoods(qint64 Value) = 0;
    virtual qint64 GetIDGoods() = 0;

protected:
    ~IInterfaceIDGoods() = default;
};
