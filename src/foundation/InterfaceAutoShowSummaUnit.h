#pragma once
// A window capability, found on a window with dynamic_cast. The window owns itself: a pointer
// to the interface lives only as long as the window and is never kept past the calls that got it.
// Switches the automatic recalculation of a document's totals after every change off (for bulk
// filling) and on again.
#include <QtGlobal>

inline constexpr char IID_IInterfaceAutoShowSumma[] = "{333FFB46-93AA-4E46-A803-A2A96776EE0A}";

class IInterfaceAutoShowSumma
{
public:
    virtual void SetAutoShowSumma(bool Value) = 0;
    virtual bool GetAutoShowSumma() = 0;

protected:
    ~IInterfaceAutoShowSumma() = default;
};
