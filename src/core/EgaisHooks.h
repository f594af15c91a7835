#pragma once
// What the cash desk and the invoice windows may ask of the alcohol register's exchange without
// knowing it: the exchange library installs the hooks at start-up (RegisterExchangeWindows);
// until then EgaisAvailable() answers false, SendEgaisCheque fails with "Обмен с ЕГАИС не
// подключен" and the other calls raise "Функция недоступна в данном проекте.", so the callers
// keep their refusals and hide their EGAIS items.
//   - SendEgaisCheque: a receipt's alcohol rows as a retail cheque to the transport module;
//     false with ResultText on failure; on success the cheque's URL, signature and texts.
//   - SendEgaisWriteOffAct: the write-off act of the rows dataset (QUANTITY, SUMMARY, BREGID,
//     CODE); SendEgaisReturnWayBill: an outgoing invoice as a return or shipment waybill to its
//     supplier; both raise their Russian texts and give the new outgoing EGAIS document's ID.
//   - SendEgaisBarcodeFixAct: the act fixing barcodes of an incoming invoice; sends nothing.
//   - ShowEgaisDocParams: the window of what EGAIS answered for an invoice (InvoiceType 0
//     incoming, 1 outgoing).
#include "DateTime.h"

#include <QString>
#include <functional>

class DataSet;

struct TEgaisChequeRequest
{
    DataSet *Rows = nullptr;
    bool IsReturn = false;
    QString Kassa;        // the register's serial number
    DateTime Time = 0;
    int Number = 0;       // the register's document number
    QString Shift;        // the register's session
    qint64 UserID = 0;
    qint64 StorageID = 0;
};

struct TEgaisChequeAnswer
{
    QString SentXML, Url, Sign, ChequeXML, ResultText;
};

using TSendEgaisChequeHook = std::function<bool(const TEgaisChequeRequest &Request, TEgaisChequeAnswer &Answer)>;

// Installs the hook (empty: none) and returns the previous one.
TSendEgaisChequeHook SetSendEgaisChequeHook(TSendEgaisChequeHook hook);
bool EgaisAvailable();
bool SendEgaisCheque(const TEgaisChequeRequest &Request, TEgaisChequeAnswer &Answer);

// The document calls; each member may be empty (the call then raises).
struct TEgaisDocumentHooks
{
    std::function<qint64(DataSet *Rows, const QString &TypeWriteOff, const QString &Note, DateTime ActDate,
                         const QString &ActNumber, qint64 OutInvoiceID)>
        SendWriteOffAct;
    std::function<qint64(bool IsReturn, qint64 OutInvoiceID)> SendReturnWayBill;
    std::function<void(qint64 InInvoiceID)> SendBarcodeFixAct;
    std::function<void(qint64 ID, int InvoiceType)> ShowDocParams;
};
// Installs the hooks and returns the previous ones.
TEgaisDocumentHooks SetEgaisDocumentHooks(TEgaisDocumentHooks hooks);

qint64 SendEgaisWriteOffAct(DataSet *Rows, const QString &TypeWriteOff, const QString &Note, DateTime ActDate,
                            const QString &ActNumber, qint64 OutInvoiceID);
qint64 SendEgaisReturnWayBill(bool IsReturn, qint64 OutInvoiceID);
void SendEgaisBarcodeFixAct(qint64 InInvoiceID);
void ShowEgaisDocParams(qint64 ID, int InvoiceType);
