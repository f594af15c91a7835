#pragma once
// A window capability, found on a window (or on one of its child objects) with dynamic_cast.
// The window owns itself: a pointer to the interface lives only as long as the window and is
// never kept past the calls that got it.
// An invoice window driven by the journals and route sheets: SetActiveID opens an invoice,
// PrintPacket prints a saved packet of forms for it (PrinterName "По умолчанию": the system's
// default printer, empty: each group's remembered printer), CloseInvoice closes it (asking about
// unsaved changes unless WithoutSave), CanPrintCash tells whether its receipt command is enabled
// and PrintCash rings up the receipt (ShowDialog false: without the payment dialog).
#include <QString>
#include <QtGlobal>

inline constexpr char IID_IInterfaceInvoicePrinting[] = "{0F3E7C1D-2B55-4E8A-9E61-7C4D8B2A6F10}";

class IInterfaceInvoicePrinting
{
public:
    virtual void SetActiveID(qint64 ID) = 0;
    virtual void PrintPacket(qint64 PacketID, const QString &PrinterName, bool Preview) = 0;
    virtual void CloseInvoice(bool WithoutSave) = 0;
    virtual bool CanPrintCash() = 0;
    virtual void PrintCash(bool ShowDialog) = 0;

protected:
    ~IInterfaceInvoicePrinting() = default;
};
