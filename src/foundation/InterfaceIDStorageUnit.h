#pragma once
// A window capability, found on a window with dynamic_cast. The window owns itself: a pointer
// to the interface lives only as long as the window and is never kept past the calls that got it.
// Takes a storage (an organisation marked as storage); 0 when none.
#include <QtGlobal>

inline constexpr char IID_IInterfaceIDStorage[] = "{B8740749-BC23-401B-960C-F5317ECEA160}";

class IInterfaceIDStorage
{
public:
    virtual void SetIDStorage(qint64 Value) = 0;
    virtual qint64 GetIDStorage() = 0;

protected:
    ~IInterfaceIDStorage() = default;
};
