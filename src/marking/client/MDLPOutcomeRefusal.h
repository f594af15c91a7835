#pragma once
// The senders where the acceptance schemes do not fit: the shipment to an unregistered place
// (441), the receipt from one (442), the return to circulation (391) and the refusals of the
// receiver (252) and of the shipper (251). Each returns the service's document ID; every
// identity, INN and KPP check and the empty refusal reason are refused before any request.
#include "DateTime.h"

#include <QString>

class TMyWait;

// The identity of a party without an MDLP id: "<fl><inn>…</inn></fl>" for a 12-digit INN, else
// "<ul><inn>…</inn><kpp>…</kpp></ul>", escaped. Check: refuse an INN that is empty or not all
// digits, a KPP not all digits, a 10-digit INN without KPP.
QString MDLPInnKppXml(const QString &Inn, const QString &Kpp, bool Check);

QString MDLPOutcome441(qint64 ID, bool IsInvoiceID, bool OnlyIsMarked, bool OnlyNew, bool OnlyGoodSGTIN,
                       DateTime OPER_DT = 0, TMyWait *WF = nullptr);
// ID: an incoming invoice or an incoming mark; history and notes on the incoming side.
QString MDLPOutcome442(qint64 ID, bool IsInvoiceID, bool OnlyIsMarked, bool OnlyNew, bool OnlyGoodSGTIN,
                       DateTime OPER_DT = 0, TMyWait *WF = nullptr);
// WithdrawalReason empty: the largest reason of the outgoing invoices that returned the goods.
QString MDLPOutcome391(qint64 ID, bool IsInvoiceID, const QString &WithdrawalReason, bool OnlyIsMarked, bool OnlyNew,
                       bool OnlyGoodSGTIN, DateTime OPER_DT = 0, TMyWait *WF = nullptr);
// One incoming mark (252) or one outgoing mark (251); the reason goes into the document and the
// history row.
QString MDLPOutcome252(qint64 ID, const QString &Reason, DateTime OPER_DT = 0, TMyWait *WF = nullptr);
QString MDLPOutcome251(qint64 ID, const QString &Reason, DateTime OPER_DT = 0, TMyWait *WF = nullptr);
