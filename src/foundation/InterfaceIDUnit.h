#pragma once
// A window capability, found on a window with dynamic_cast. The window owns itself: a pointer
// to the interface lives only as long as the window and is never kept past the calls that got it.
// Takes a document (or record) ID: SetID closes what the window shows and opens that ID (0 only
// closes); GetID is the shown ID, 0 for a new document or none.
#include <QtGlobal>

inline constexpr char IID_IInterfaceID[] = "{C41D2AB4-A6DD-4E82-8040-7AE425C68B04}";

class IInterfaceID
{
public:
    virtual void SetID(qint64 Value) = 0;
    virtual qint64 GetID() = 0;

protected:
    ~IInterfaceID() = default;
};
