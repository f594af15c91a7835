#pragma once
// A window capability, found on a window with dynamic_cast. The window owns itself: a pointer
// to the interface lives only as long as the window and is never kept past the calls that got it.
// Takes the document number; 0 when empty or not a number.
#include <QtGlobal>

inline constexpr char IID_IInterfaceNumberDoc[] = "{AD168E75-8848-4B1C-BC91-6DD53C7CAD2F}";

class IInterfaceNumberDoc
{
public:
    virtual void SetNumberDoc(int Value) = 0;
    virtual int GetNumberDoc() = 0;

protected:
    ~IInterfaceNumberDoc() = default;
};
