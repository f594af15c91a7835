#pragma once
// A window capability, found on a window with dynamic_cast. The window owns itself: a pointer
// to the interface lives only as long as the window and is never kept past the calls that got it.
// A document window that takes a row of the producer price register: IsOpened says it has its
// data open and can take one; the barcode goes into a new row (NewRow) or the current one.
#include <QString>

inline constexpr char IID_IInterfaceProducerReestrRowDestination[] = "{789C2149-C07D-4B3A-9B23-9EF29631A378}";

class IInterfaceProducerReestrRowDestination
{
public:
    virtual bool IsOpened() = 0;
    virtual void SetRowFromProducerReestr(bool NewRow, const QString &pBarcode) = 0;

protected:
    ~IInterfaceProducerReestrRowDestination() = default;
};
