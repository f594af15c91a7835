#pragma once
// The marks' exchange history with the drug-marking service: one history row per document a
// mark took part in, and the mark's summary state (io_status) worked out from those rows.
// IsOut picks the pair of tables: out_invoices_marks / out_invoices_marks_io, else the
// in_invoices_ ones.
//
// Every routine takes an optional transaction. Given one, all its statements run in it and the
// caller commits. Without one, the routine runs in one write transaction of its own on the
// calling thread's attachment, committed at the end and rolled back as a whole on failure.
#include "Currency.h"
#include "DateTime.h"
#include "FbOneCall.h"

#include <QString>

#include <map>
#include <memory>

namespace fb { class Transaction; class Statement; }

// Adds the history row unless the mark already has one for DocumentID, then updates the mark's
// state from it. Empty RequestID, OperText, OperResultText and an OperResult of 0 are stored
// as NULL.
void AddMarkIORecord(bool IsOut, int IOType, const QString &DocumentID, qint64 MarkID, const QString &RequestID,
                     DateTime DocumentDT, const QString &DocType, DateTime OperDT, const QString &OperText,
                     int OperResult, const QString &OperResultText, fb::Transaction *Tr = nullptr);
// Works out the state of the history row's mark from that row; a missing row or mark: nothing.
void UpdateMarkIOStatus(bool IsOut, qint64 ID, fb::Transaction *Tr = nullptr);
// Records how the mark was sent and at what price: SentType -1, Price 0 and SummaryNDS 0 keep
// the stored value. Nothing is written when no given value differs; otherwise every given one.
// A missing mark raises EMDLP.
void UpdateMarkSendFields(bool IsOut, int SentType, qint64 MarkID, Currency Price, Currency SummaryNDS,
                          fb::Transaction *Tr = nullptr);

// The new state for a history row of type DocType with verdict R (NULL as 0) on a mark at state
// S (NULL as 0); HasParent: the mark came out of a box. 0: the mark is left as it is.
int MDLPMarkIONewStatus(bool IsOut, const QString &DocType, int R, int S, bool HasParent);

// The three routines over one transaction with their statements prepared once, for a caller
// that writes the history of many marks (a sender's notes). The free functions above are one
// call of it each.
class TMDLPMarksIO
{
public:
    TMDLPMarksIO(bool IsOut, fb::Transaction *Tr);
    ~TMDLPMarksIO();
    void Add(int IOType, const QString &DocumentID, qint64 MarkID, const QString &RequestID, DateTime DocumentDT,
             const QString &DocType, DateTime OperDT, const QString &OperText, int OperResult,
             const QString &OperResultText);
    void UpdateStatus(qint64 ID);
    void UpdateSendFields(int SentType, qint64 MarkID, Currency Price, Currency SummaryNDS);
    // The statements, prepared already, work in Tr from now on.
    void SetTransaction(fb::Transaction *Tr);

private:
    fb::Statement &statement(const QString &SQL);
    bool FIsOut;
    QString FSide;
    fb::Transaction *FTr;
    std::map<QString, std::unique_ptr<fb::Statement>> FStatements;
    // The marks' own columns, written through their invoice table's writer.
    fb::StatementSet FWrites;
};
