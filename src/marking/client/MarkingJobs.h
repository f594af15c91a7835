#pragma once
// The automatic marking jobs: across the documents of one organisation (ID_ORG 0: all), find the
// marks for which a document to the drug-marking service is due and send it once per stock
// document with every due mark: reverse-acceptance requests (416), moves between our places
// (431), confirmations of the buyers' (701 outgoing) and the suppliers' (701 incoming) requests,
// and receipts on notification (702).
//
// Each job holds its named lock for its whole run (a second holder gets the job's busy message
// as EMDLP, before any data is read), reads its candidate and history sets once, skips the marks
// whose place has no service id, whose code is malformed or whose newest history row shows the
// step done, and calls the sender in document-ID order. A sender's failure is counted and logged
// and the job goes on; Stop in the wait window ends it after the current document. Cnt counts
// documents sent, CntTotal documents found, CntErr documents whose sender raised.
#include "DateTime.h"

class TMyWait;

void MDLPOutcome416Auto(qint64 ID_ORG, int &Cnt, int &CntTotal, int &CntErr, TMyWait *WF = nullptr);
void MDLPOutcome431Auto(qint64 ID_ORG, int &Cnt, int &CntTotal, int &CntErr, bool IsInInvoices = true, TMyWait *WF = nullptr);
// LoadSGTINSBefore is taken and has no effect.
void MDLPOutcome701OutAuto(qint64 ID_ORG, bool LoadSGTINSBefore, int &Cnt, int &CntTotal, int &CntErr, TMyWait *WF = nullptr);
void MDLPOutcome701InAuto(qint64 ID_ORG, int &Cnt, int &CntTotal, int &CntErr, TMyWait *WF = nullptr);
// LAST_DT 0: every mark whose newest history row is a 416, however old.
void MDLPOutcome702Auto(qint64 ID_ORG, DateTime LAST_DT, int &Cnt, int &CntTotal, int &CntErr, TMyWait *WF = nullptr);

// The first four jobs in turn for all organisations under the wait window "Идет отправка
// документов в МДЛП" and the log "CheckOutcomeDocs", each summed up in an alert; a job's failure
// is shown and the next one runs; Stop ends the whole run with the silent abort.
void MDLPOutcomeDocs();
