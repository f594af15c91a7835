#pragma once
// A window capability, found on a window with dynamic_cast. The window owns itself: a pointer
// to the interface lives only as long as the window and is never kept past the calls that got it.
// Takes an organisation (the document's counterpart); 0 when none.
#include <QtGlobal>

inline constexpr char IID_IInterfaceIDOrg[] = "{87FD06C9-D693-449D-9142-27C87E80465B}";

class IInterfaceIDOrg
{
public:
    virtual void SetIDORG(qint64 Value) = 0;
    virtual qint64 GetIDORG() = 0;

protected:
    ~IInterfaceIDOrg() = default;
};
