#pragma once
// What the invoice journals do to stored invoices, apart from their windows:
// - DeleteJournalInvoice: one statement deletes the header (its rows and marks go with it by
//   the database); then the goods balances of the document are recomputed (their failure is
//   not the delete's). An invoice still referenced (a payment, a route sheet) is refused by the
//   database and the error goes to the caller; nothing is deleted then.
// - DeleteQuestion: "Вы хотите удалить расходную накладную\r от <date> № <number>\rСклад: <name>?".
// - SetFinanceSource: the incoming invoices of the list whose source differs from the chosen one
//   get it, in one statement over TEMP_IDS; returns how many were changed (0: no statement).
#include "InvoicesListSQL.h"

#include <QList>
#include <QString>

namespace fb { class Database; }
class TDM;

QString JournalDeleteQuestion(TInvoiceKind Kind, DateTime DateDoc, const QString &NumberDoc, const QString &StorageName);
QString JournalDeleteDoneText();
QString JournalDeleteErrorHeader(TInvoiceKind Kind);
void DeleteJournalInvoice(TDM *dm, TInvoiceKind Kind, qint64 ID);
int SetFinanceSource(fb::Database *db, const QList<qint64> &IDs, qint64 FinanceID);
