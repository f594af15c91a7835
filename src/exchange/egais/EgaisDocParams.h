#pragma once
// What the EGAIS parameters window shows for a receipt or invoice: the invoice summary, the
// signature and address the transport module returned (OUT_INVOICES_EGAIS), whether a source
// packet is stored, and the packet itself (OUT_INVOICES_EGAIS for outgoing documents,
// IN_INVOICES_EGAIS for incoming ones).
#include <QByteArray>
#include <QString>

class TDM;

struct TEgaisDocParams
{
    qint64 ID = 0;      // 0 when the invoice has no OUT_INVOICES_EGAIS row
    QString Info;       // "Накладная: № … от …, основание: …, на сумму: …, контрагент: …, склад: …"
    QString Sign, Url;
    bool HasPackData = false;
};

// The values for an invoice; an ID without an OUT_INVOICES_EGAIS row gives an empty value.
TEgaisDocParams LoadEgaisDocParams(TDM *dm, qint64 ID);
// The stored packet (empty when none); InvoiceType 1 reads OUT_INVOICES_EGAIS, any other
// IN_INVOICES_EGAIS.
QByteArray LoadEgaisDocPack(TDM *dm, qint64 ID, int InvoiceType);
// Whether an address may be opened in a browser: "http" and "https" only.
bool EgaisBrowsableUrl(const QString &url);
