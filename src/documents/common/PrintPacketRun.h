#pragma once
// Printing one packet for the invoice open in a window: the one body behind both invoice
// windows' PrintPacket. Each row prints in order on the window's report manager: the variant is
// the row's name without its type prefix ("QR: " ...) and the type the prefix names; a row
// without a variant shows the manager's dialog (button 0), otherwise the forms are previewed
// (2) or printed (1). Kinds 1 and 2 go through the window's own invoice form (PrintNaklad, no
// suffix / "Var2"); kinds 3, 4, 8 to 12 run their group with the row's copies (the outgoing
// kind 8 with the suffix "1"; kind 12 the invoice group of the window's kind); 5 and 6 the
// protocol with VARPRINTONLYISLIVENEED "0" / "1"; kind 3 first lets the window draw an
// invoice-factura number. Kind 7 prints the receipt order where the window has one and nothing
// otherwise; it leaves the printer and copies of the later rows alone. Other kinds print
// nothing. A form that fails or is refused stops the packet with an Exception; the manager's
// printer is cleared also then.
#include "InvoicesListSQL.h"
#include "PrintPackets.h"
#include "ReportTypes.h"

#include <QList>
#include <QString>
#include <functional>

class TRepoManager;

struct TPacketPrintTarget
{
    TInvoiceKind Kind = TInvoiceKind::Incoming;
    TRepoManager *Manager = nullptr;
    std::function<void(const QString &VarName, int RepoButton, const QString &Variant, TReportTypes Type, int Copies)> PrintNaklad;
    std::function<void()> BeforeFactura;
    std::function<void(int RepoButton, const QString &Variant, TReportTypes Type, int Copies, const QString &PrinterName)> PrintPrihOrd;
};

void PrintPacketRows(const QList<TPacketRow> &Rows, const QString &PrinterName, bool Preview, const TPacketPrintTarget &Target);
