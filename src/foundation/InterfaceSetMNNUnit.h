#pragma once
// A window capability, found on a window with dynamic_cast. The window owns itself: a pointer
// to the interface lives only as long as the window and is never kept past the calls that got it.
// Sets a search of goods by international non-proprietary name, exact or by pattern.
#include <QtGlobal>
#include <QString>

inline constexpr char IID_IInterfaceSetMNN[] = "{9D9E3342-32B5-4801-A638-A424D9C0490C}";

class IInterfaceSetMNN
{
public:
    virtual void SetMNN(const QString &Value) = 0;
    virtual void SetMNNLike(const QString &Value) = 0;
    virtual bool IsOpened() = 0;

protected:
    ~IInterfaceSetMNN() = default;
};
