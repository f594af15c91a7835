#pragma once
// A window capability, found on a window with dynamic_cast. The window owns itself: a pointer
// to the interface lives only as long as the window and is never kept past the calls that got it.
// A document window that takes a record of the state drug register: IsOpened says it can take
// one; the record's texts go into a new row (NewRow) or the current one.
#include <QString>

inline constexpr char IID_IInterfaceGRLSRowDestination[] = "{6B755278-19CD-4400-A6E8-8B05F23C1A9B}";

class IInterfaceGRLSRowDestination
{
public:
    virtual bool IsOpened() = 0;
    virtual void AddRowFromGRLS(const QString &pName, const QString &pForm, bool NewRow, const QString &pNameProducer,
                                const QString &pNameCountry, const QString &pAddressProducer, const QString &pMNN,
                                const QString &pRegNumber) = 0;

protected:
    ~IInterfaceGRLSRowDestination() = default;
};
