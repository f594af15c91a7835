#pragma once
// A window capability, found on a window with dynamic_cast. The window owns itself: a pointer
// to the interface lives only as long as the window and is never kept past the calls that got it.
// Positions the window's row list on the first row whose field FName equals FValue; whether one
// was found.
#include <QtGlobal>
#include <QString>

inline constexpr char IID_IInterfaceFindRecord[] = "{0755A402-EFB7-48FB-BB94-F61FDED3D16B}";

class IInterfaceFindRecord
{
public:
    virtual bool FindRecord(const QString &FName, const QString &FValue) = 0;

protected:
    ~IInterfaceFindRecord() = default;
};
