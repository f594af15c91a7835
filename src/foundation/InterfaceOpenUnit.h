#pragma once
// A window capability, found on a window with dynamic_cast. The window owns itself: a pointer
// to the interface lives only as long as the window and is never kept past the calls that got it.
// Loads the window's data for ID and, when IDRow is not 0, positions on the row with that ID;
// IsOpened while data is shown, IsOpening while the load still runs.
#include <QtGlobal>

inline constexpr char IID_IInterfaceOpen[] = "{1E2E80AF-7D08-472B-8157-0A38DC199800}";

class IInterfaceOpen
{
public:
    virtual void Open(qint64 ID, qint64 IDRow) = 0;
    virtual bool IsOpened() = 0;
    virtual bool IsOpening() = 0;

protected:
    ~IInterfaceOpen() = default;
};
