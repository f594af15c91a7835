#pragma once
// The senders of what happens to marked goods inside one participant: a move between two of
// our places (431), a withdrawal without a cash register (512), dispensing through a
// withdrawal registrar (531), a hand-over for destruction (541), a write-off from a document or
// from code lists (552), codes no longer on our balance (705) and the full unpacking of a
// transport package (912). Each returns the service's document ID and raises EMDLP with its
// prefix ("Ошибка (MDLPOutCome431): " …) for every refusal, before any request is made.
//
// Promises: codes, act numbers, INNs and FIAS addresses reach the document through the
// escaping writer, and the database only as bound parameters; the notes of one document are
// one transaction. 912 alone writes marks: the package's content (child marks pointing to the
// package mark) is one unit of work committed before the upload, so it stays when the upload
// fails; only the package marks get the "912" history row.
#include "DateTime.h"

#include <QString>
#include <QStringList>
#include <vector>

class TMyWait;

// 431: IsInInvoice chooses the incoming (our place receives) or outgoing side.
QString MDLPOutcome431(qint64 ID, bool IsInInvoice, bool IsInvoiceID, bool OnlyIsMarked, bool OnlyNew, bool OnlyGoodSGTIN,
                       DateTime OPER_DT = 0, TMyWait *WF = nullptr);
QString MDLPOutcome512(qint64 ID, bool IsInvoiceID, bool OnlyIsMarked, bool OnlyNew, bool OnlyGoodSGTIN, DateTime OPER_DT = 0,
                       TMyWait *WF = nullptr);
QString MDLPOutcome531(qint64 ID, bool IsInvoiceID, bool OnlyIsMarked, bool OnlyNew, bool OnlyGoodSGTIN, DateTime OPER_DT = 0,
                       TMyWait *WF = nullptr);
QString MDLPOutcome541(qint64 ID, bool IsInvoiceID, bool OnlyIsMarked, bool OnlyNew, bool OnlyGoodSGTIN, DateTime OPER_DT = 0,
                       TMyWait *WF = nullptr);
// 552 of an outgoing invoice's marks: split into the two lists and sent by the list sender.
QString MDLPOutcome552(qint64 ID, bool IsInvoiceID, bool OnlyIsMarked, bool OnlyNew, bool OnlyGoodSGTIN, DateTime OPER_DT = 0,
                       TMyWait *WF = nullptr);
// The list senders take the codes of one place (SubjectID) as given; MarkIDs are noted on the
// IsOut side after the upload. Both lists empty: a plain Exception "Список марок пуст".
QString MDLPOutcome552BySGTINList(qint64 ID_ORG, const QStringList &SGTINS, const QStringList &SSCCS,
                                  const std::vector<qint64> &MarkIDs, bool IsOut, DateTime DocDate, const QString &DocNum,
                                  const QString &WithdrawalType, const QString &SubjectID, DateTime OPER_DT = 0,
                                  TMyWait *WF = nullptr);
QString MDLPOutcome705(qint64 ID_ORG, const QStringList &SGTINS, const std::vector<qint64> &MarkIDs, bool IsOut,
                       const QString &SubjectID, DateTime OPER_DT = 0, TMyWait *WF = nullptr);
// 912: the contents are asked of the service for ID_ORG; WithoutDB sends without a stored package.
QString MDLPUnpack912(qint64 ID_ORG, const QString &SSCC, bool WithoutDB, DateTime OPER_DT = 0, TMyWait *WF = nullptr);
