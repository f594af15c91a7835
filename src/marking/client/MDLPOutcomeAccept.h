#pragma once
// The acceptance senders beside the direct acceptance (415): the return to the supplier (417),
// the receiver's reverse-acceptance request (416), the confirmations of either side (701) and
// the receipt on notification (702). Each is the frame of MDLPOutcome.h with its own selection,
// parties, operation date and body; each returns the service's document ID and refuses with
// EMDLP before any request when a mark, a header or an identity is missing.
#include "DateTime.h"

#include <QString>

class TMyWait;

QString MDLPOutcome417(qint64 ID, bool IsInvoiceID, bool OnlyIsMarked, bool OnlyNew, bool OnlyGoodSGTIN,
                       DateTime OPER_DT = 0, TMyWait *WF = nullptr);
QString MDLPOutcome416(qint64 ID, bool IsInvoiceID, bool OnlyIsMarked, bool OnlyNew, bool OnlyGoodSGTIN,
                       DateTime OPER_DT = 0, TMyWait *WF = nullptr);
// OnlyNew: marks whose request was received (io_status 1).
QString MDLPOutcome701In(qint64 ID, bool IsInvoiceID, bool OnlyIsMarked, bool OnlyNew, bool OnlyGoodSGTIN,
                         DateTime OPER_DT = 0, TMyWait *WF = nullptr);
// CheckSGTINStatus: the SGTINs are looked up in our register first and must be in circulation
// at our place.
QString MDLPOutcome701Out(qint64 ID, bool IsInvoiceID, bool OnlyIsMarked, bool OnlyNew, bool OnlyGoodSGTIN,
                          bool CheckSGTINStatus, DateTime OPER_DT = 0, TMyWait *WF = nullptr);
// Narcotic and precursor goods are left out. IsAuto: the marks whose 416 is waiting (newest
// history row "416", sent before LAST_DT when given). ReceiveType 0 or less writes 1.
QString MDLPOutcome702(qint64 ID, bool IsInvoiceID, bool OnlyIsMarked, bool OnlySent, bool OnlyGoodSGTIN, bool IsAuto,
                       DateTime LAST_DT, int ReceiveType, DateTime OPER_DT = 0, TMyWait *WF = nullptr);
