#pragma once
// A window capability, found on a window with dynamic_cast. The window owns itself: a pointer
// to the interface lives only as long as the window and is never kept past the calls that got it.
// SetBarcode treats the text as a scanned barcode (the document adds or counts a row);
// GetBarcode is the barcode of the current row.
#include <QtGlobal>
#include <QString>

inline constexpr char IID_IInterfaceBarcode[] = "{A8F18905-32DE-410C-9534-76B4AAB5022C}";

class IInterfaceBarcode
{
public:
    virtual void SetBarcode(const QString &Value) = 0;
    virtual QString GetBarcode() = 0;

protected:
    ~IInterfaceBarcode() = default;
};
