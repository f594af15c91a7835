#pragma once
// "Параметры пакетной печати:": the packet chosen for invoices without a bound one, whether the
// bound packets count, whether an invoice left without a packet stays open, and the printer.
// PrintInvoicePackets is the one run that prints packets for many invoices (both journals and
// the route sheets): per invoice the bound packet, else the chosen one; without one a warning
// "Не найден параметр пакетной печати для контрагента: \r<name>" (header "Пакетная печать")
// and, with OpenDoc, the invoice left open in a window of its kind; with one, one minimised
// invoice window of the kind (reused) opens it, prints the packet and closes it; a failure is
// shown, that window is shown normally and left open, and the next invoice gets a new one. At
// the end "Печать пакетов завершена".
#include "InvoicesListSQL.h"

#include <QDialog>
#include <QList>

class IInterfaceInvoicePrinting;
class QCheckBox;
class QComboBox;

// An invoice window's printing capability: the window itself or one of its objects; null when
// it has none.
IInterfaceInvoicePrinting *InvoicePrintingOf(QObject *Window);

struct TMultiPrintParams
{
    bool UseFixedOrgs = true;
    bool OpenDoc = true;
    qint64 PacketID = 0;  // chosen in the list; 0 "- не выбрано - "
    QString PrinterName;  // "По умолчанию" or an installed printer
};

class TGetMultiPrintInvoicesParamsForm : public QDialog
{
    Q_OBJECT
public:
    explicit TGetMultiPrintInvoicesParamsForm(QWidget *parent = nullptr);

    // -1 after creation; setting a kind fills EditVarNames with "- не выбрано - " and its packets.
    int InvoiceType() const { return FInvoiceType; }
    void SetInvoiceType(int Value);

    QCheckBox *CheckUseFixedOrgs = nullptr, *CheckOpenDoc = nullptr;
    QComboBox *EditVarNames = nullptr, *EditPrinter = nullptr;

    // The values of the controls, and the other way round (the printer selected only when found
    // after the first entry, the packet when listed).
    TMultiPrintParams Params() const;
    void SetParams(const TMultiPrintParams &P);

private:
    int FInvoiceType = -1;
};

// The four "printpacket-" settings of the caller's section.
TMultiPrintParams ReadMultiPrintParams(const QString &Section);
void WriteMultiPrintParams(const QString &Section, const TMultiPrintParams &P);

// Shows the dialog for the kind with the caller's saved settings; false when not accepted.
bool AskMultiPrintParams(TInvoiceKind Kind, const QString &Section, TMultiPrintParams &P);

// The run over the invoices (see above); the settings are written back under Section when it
// is not empty. Errors outside the loop are shown under "Печать пакетов документов".
void PrintInvoicePackets(TInvoiceKind Kind, const QList<qint64> &IDs, const TMultiPrintParams &P, const QString &Section);
// The same run over invoices of both kinds in the given order (a window of each kind reused).
void PrintInvoicePackets(const QList<QPair<TInvoiceKind, qint64>> &Docs, const TMultiPrintParams &P, const QString &Section);
