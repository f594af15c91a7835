#pragma once
// A window capability, found on a window with dynamic_cast. The window owns itself: a pointer
// to the interface lives only as long as the window and is never kept past the calls that got it.
// A window that shows a web address: the embedded browser ("TMyWebBrowserForm").
#include <QString>

class IInterfaceNavigate
{
public:
    virtual void Navigate(const QString &Address) = 0;

protected:
    ~IInterfaceNavigate() = default;
};
