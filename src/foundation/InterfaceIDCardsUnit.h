#pragma once
// A window capability, found on a window with dynamic_cast. The window owns itself: a pointer
// to the interface lives only as long as the window and is never kept past the calls that got it.
// Takes a stock lot (a cards ID); 0 when none.
#include <QtGlobal>

inline constexpr char IID_IInterfaceIDCards[] = "{BDCD961D-BB43-445B-B809-E4FF2609461E}";

class IInterfaceIDCards
{
public:
    virtual void SetIDCards(qint64 Value) = 0;
    virtual qint64 GetIDCards() = 0;

protected:
    ~IInterfaceIDCards() = default;
};
