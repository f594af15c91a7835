#pragma once
// Sending marking documents to the service (small ones in one call, large ones through an
// upload link) and fetching documents and their tickets back.
#include "DateTime.h"

#include <QString>

class QIODevice;
class TMyWait;

// Fills the placeholders, signs, sends; DocumentID gets the service's ID (empty on failure).
// OperDT 0: now. Timeout 0: the local setting MDLPTimeout.
void MDLPSendDocument(const QString &Document, TMyWait *Wait, int Timeout, QString &DocumentID, DateTime OperDT,
                      qint64 ID_ORG);
// The format version of every document scheme.
QString GetMDLPDocVersion();
void MDLPGetDocument1(const QString &DocumentID, QIODevice *ResultStream, TMyWait *Wait, int Timeout, qint64 ID_ORG);
QString MDLPGetDocument(const QString &DocumentID, TMyWait *Wait, int Timeout, qint64 ID_ORG);
// Timeout 0: the larger of MDLPTimeout and MDLPTicketTimeout.
void MDLPGetTicket1(const QString &DocumentID, QIODevice *ResultStream, TMyWait *Wait, bool WaitFor404, int Timeout,
                    qint64 ID_ORG);
QString MDLPGetTicket(const QString &DocumentID, TMyWait *Wait, int Timeout, bool WaitFor404, qint64 ID_ORG);
