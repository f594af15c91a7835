#pragma once
// A window capability, found on a window with dynamic_cast. The window owns itself: a pointer
// to the interface lives only as long as the window and is never kept past the calls that got it.
// Takes a lot series; empty when none.
#include <QtGlobal>
#include <QString>

inline constexpr char IID_IInterfaceSeria[] = "{762AB51E-5995-4803-A325-1F5C43E18A6B}";

class IInterfaceSeria
{
public:
    virtual void SetSeria(const QString &Value) = 0;
    virtual QString GetSeria() = 0;

protected:
    ~IInterfaceSeria() = default;
};
