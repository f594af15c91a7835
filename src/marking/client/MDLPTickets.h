#pragma once
// The tickets of our sent documents applied to the marks' exchange history, and the frame of the
// processing of stored outgoing documents.
//
// A ticket sets the verdict of every history row of its document: rows whose code the ticket
// names among its errors are refused (2, "code:description"), the others accepted (1, the
// service's comment); each mark's exchange state follows. One ticket is one unit of work: every
// history row, the marks' states and the journal row's regdt_ticket_processed are written
// together or not at all, so a ticket that fails half way is applied again, whole, next time.
// A ticket of a document that no history row names is left unapplied (result 0).
#include "DateTime.h"

class TMyWait;

// One outgoing journal row's ticket: 1 applied, 0 no history row names the document. Raises
// EMDLP for a missing row, an empty ticket or document id, a ticket that does not parse or has no
// "result;operation_result", and a history row whose mark is gone.
int ParseOutcomeTicket(qint64 ID);

// The batch run over the tickets not yet applied (AllDocs: every ticket again) of the twelve
// document types, under the named lock and log "ParseOutcomeTickets". Errors leave it with the
// prefix "Ошибка в MDLPParseIncomeTickets: ", a lock held elsewhere as ELockParam.
void ParseOutcomeTickets(bool AllDocs, TMyWait *Wait, DateTime DateStart, qint64 IDOrg, int &Total, int &Errors,
                         int &Done);

// The batch frame for stored outgoing documents (lock and log "ParseOutcomeDocs"). No outgoing
// document type is processed, so its selection takes nothing; it only counts and logs.
void ParseOutcomeDocs(bool AllDocs, TMyWait *Wait, DateTime DateStart, qint64 IDOrg, int &Total, int &Errors, int &Done);
