#pragma once
// The statement of the stored journal windows ("МДЛП - входящие документы" and "…исходящие
// документы") from their filters, and the decoding of the codes that the query thread does
// once the rows are read. Every typed filter reaches SQL as a parameter; the organisation is
// written from its 64-bit ID.
#include "DateTime.h"
#include "Variant.h"

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

class DataSet;

struct TMDLPJournalFilter
{
    bool Out = false;              // mdlp_outcome_docs
    DateTime MinDate = 0, MaxDate = 0; // 0: no limit; the end date counts to the end of its day
    int ProcessedStatus = 0;       // incoming: 1 not processed, 2 processed, 3 successfully, 4 with errors
    int ProcessingDocStatus = 0;   // outgoing: row 1 to 5 of MDLPProcessingStatusNames
    int TicketProcessed = 0;       // outgoing: 1 processed, 2 not processed
    int DocStatus = 0;             // row 1 to 8 of MDLPDocStatusNames
    int DocType = 0;               // row of MDLPNoticeTypeNames (1 to 22) or, outgoing, MDLPDocTypeNames (1 to 75)
    QString DocumentID, SenderID, ReceiverID;
    QString DocText;               // contained anywhere in the document, as typed (untrimmed)
    qint64 IdOrg = 0;
    int Order = 0;                 // 0 by id, 1 by date_mdlp, 2 by regdt (all newest first)
};

struct TMDLPJournalQuery
{
    QStringList Lines;             // the base statement, then one line per condition
    std::vector<std::pair<QString, Variant>> Params;
    QString SQL() const { return Lines.join(QLatin1Char('\n')); }
};

TMDLPJournalQuery MDLPJournalQuery(const TMDLPJournalFilter &Filter);
// An address id of the service: hexadecimal digits only (else an organisation id).
bool MDLPIsAddressID(const QString &Text);
// Fills doc_type_text, doc_status_text, file_uploadtype_text (and, outgoing,
// processing_doc_status_txt) of every row from the code tables; a code missing from its table
// shows as itself.
void MDLPJournalDecode(DataSet &Rows, bool Out);
