/*
 * Keeps the installed EGAIS callbacks in two slots, one for the cheque call and one for the group
 * of document calls, and forwards requests to them. Without its hook the cheque call reports
 * failure in the answer, whereas a document call raises.
 */
#include "EgaisHooks.h"

#include "Exceptions.h"

namespace {
TSendEgaisChequeHook &chequeHook()
{
    // Built on first use, so installing a hook during static initialisation of another unit still
    // finds a ready slot.
    static TSendEgaisChequeHook h;
    return h;
}

TEgaisDocumentHooks &documentHooks()
{
    static TEgaisDocumentHooks h;
    return h;
}

// The hook, or the refusal of a program without the exchange.
template <class F> const F &need(const F &hook)
{
    // Tested before calling, as an empty std::function would throw std::bad_function_call instead
    // of this text.
    if (!hook)
        throw Exception(QStringLiteral("Функция недоступна в данном проекте."));
    return hook;
}
} // namespace

TSendEgaisChequeHook SetSendEgaisChequeHook(TSendEgaisChequeHook hook)
{
    TSendEgaisChequeHook old = std::move(chequeHook());
    chequeHook() = std::move(hook);
    return old;
}

// Looks at the cheque hook alone; it says nothing about the document hooks, which are installed
// separately.
bool EgaisAvailable() { return static_cast<bool>(chequeHook()); }

bool SendEgaisCheque(const TEgaisChequeRequest &Request, TEgaisChequeAnswer &Answer)
{
    if (!chequeHook()) {
        Answer.ResultText = QStringLiteral("Обмен с ЕГАИС не подключен");
        return false;
    }
    return chequeHook()(Request, Answer);
}

TEgaisDocumentHooks SetEgaisDocumentHooks(TEgaisDocumentHooks hooks)
{
    // After the swap the parameter holds the previous set, which is returned.
    std::swap(documentHooks(), hooks);
    return hooks;
}

qint64 SendEgaisWriteOffAct(DataSet *Rows, const QString &TypeWriteOff, const QString &Note, DateTime ActDate,
                            const QString &ActNumber, qint64 OutInvoiceID)
{
    return need(documentHooks().SendWriteOffAct)(Rows, TypeWriteOff, Note, ActDate, ActNumber, OutInvoiceID);
}

qint64 SendEgaisReturnWayBill(bool IsReturn, qint64 OutInvoiceID)
{
    return need(documentHooks().SendReturnWayBill)(IsReturn, OutInvoiceID);
}

void SendEgaisBarcodeFixAct(qint64 InInvoiceID) { need(documentHooks().SendBarcodeFixAct)(InInvoiceID); }

void ShowEgaisDocParams(qint64 ID, int InvoiceType) { need(documentHooks().ShowDocParams)(ID, InvoiceType); }
