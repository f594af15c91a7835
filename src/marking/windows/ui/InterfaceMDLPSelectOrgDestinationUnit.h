#pragma once
// A window capability, found on a window with dynamic_cast: a window that takes an organisation
// picked in the MDLP partners register ("Выбрать"). IsOpened tells whether it can take one now;
// MDLPSelectORG receives the organisation's MDLP registration number, its name and the ID of
// our organisation chosen in the sending window (64-bit, as every ID).
#include "CompHelpersUi.h"

#include <QString>
#include <QtGlobal>

inline constexpr char IID_IInterfaceMDLPSelectOrgDestination[] = "{1F63E6A4-2AFC-4F31-BF25-3FA36882B47A}";

class IInterfaceMDLPSelectOrgDestination
{
public:
    virtual bool IsOpened() = 0;
    virtual void MDLPSelectORG(const QString &RegNumber, const QString &Name, qint64 IdOrg) = 0;

protected:
    ~IInterfaceMDLPSelectOrgDestination() = default;
};

// The destination: the first open window (front to back) that implements the interface and
// answers IsOpened; null when none.
inline IInterfaceMDLPSelectOrgDestination *FindMDLPSelectOrgDestination()
{
    for (QWidget *w : OpenFormsFrontToBack())
        if (auto *d = dynamic_cast<IInterfaceMDLPSelectOrgDestination *>(w); d && d->IsOpened())
            return d;
    return nullptr;
}
