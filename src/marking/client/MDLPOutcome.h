#pragma once
// The senders of outgoing invoices' marks to the drug-marking service. Every sender runs the
// same frame: select the marks, read the header, work out the operation date, the contract and
// the parties with their checks, build the document from fixed lines, send it, then note on
// every reported mark that it was sent. The steps are given here one by one so that each
// scheme's sender is its own differences over them; MDLPOutcome415 is the direct acceptance.
#include "Currency.h"
#include "DateTime.h"
#include "MDLPOrgData.h"

#include <QString>
#include <QStringList>
#include <vector>

class TMyWait;

// One selected mark of an outgoing invoice.
struct TMDLPOutcomeMark
{
    qint64 ID = 0;
    qint64 RowID = 0;
    QString SGTIN, SSCC;
    qint64 GoodsID = 0;
    int NDS = 0;
    Currency Price;
    qint64 InvoiceID = 0;
};

// The selection of an outgoing invoice's marks, ":ID" the document (IsInvoiceID) or one mark.
// The drug-goods condition (whole documents only) comes from the database-wide filters.
QString MDLPOutcomeMarksSQL(bool IsInvoiceID, bool OnlyIsMarked, bool OnlyNew, bool OnlyGoodSGTIN);
// The selected marks in the order of the selection; none raises EMDLP.
std::vector<TMDLPOutcomeMark> MDLPSelectOutcomeMarks(fb::Transaction *tr, qint64 ID, bool IsInvoiceID,
                                                      bool OnlyIsMarked, bool OnlyNew, bool OnlyGoodSGTIN);

// The operation date of a header when none was given: the header's regdt_created plus a minute
// unless NowSetting is on, else the document date read as UTC in local time, else now.
DateTime MDLPOutcomeOperDT(const TMDLPRecord &Header, bool NowSetting);

// The client contract of the header: types "1" when not set, the trimmed public number.
struct TMDLPOutcomeContract
{
    QString ContractType = QStringLiteral("1");
    QString SourceType = QStringLiteral("1");
    QString ContractNum; // empty: left out
};
TMDLPOutcomeContract MDLPOutcomeContract(fb::Transaction *tr, const TMDLPRecord &Header);

// The parties of a shipment: the shipping place and its organisation, the receiver (or its
// consignee's place). Refusals begin with RefusalPrefix.
struct TMDLPOutcomeParties
{
    qint64 SendingOrg = 0;   // the organisation whose credentials sign and send
    QString SubjectID;       // the shipping place
    QString OurSysID;        // our organisation's subject ID
    QString ReceiverID;      // the receiver's place
    QString ReceiverSysID;   // the receiver's subject ID
};
TMDLPOutcomeParties MDLPOutcomeParties(fb::Transaction *tr, const TMDLPRecord &Header, const QString &RefusalPrefix);

// Lines of a document: the element on its own line, indented by depth with tabs, ended by CR LF;
// the text is XML-escaped.
QString MDLPXmlElement(int Depth, const QString &Name, const QString &Text);
QString MDLPXmlOpen(int Depth, const QString &NameAndAttributes);
QString MDLPXmlClose(int Depth, const QString &Name);
// The cost and VAT of a mark: the price to four decimals, price x rate / (100 + rate).
QString MDLPOutcomeCost(const TMDLPOutcomeMark &Mark);
QString MDLPOutcomeVAT(const TMDLPOutcomeMark &Mark);

// Sends the document for the sending organisation and notes every mark in one transaction
// (sent type SentType, a history row of DocType); the line "<DocType>: <ID>, марок: <n>" is
// logged first. A failure of the notes rolls them all back and raises EMDLP naming the ID.
QString MDLPOutcomeSendAndNote(const QString &Document, TMyWait *WF, DateTime OperDT, qint64 SendingOrg,
                               const std::vector<TMDLPOutcomeMark> &Marks, const QString &DocType, int SentType);

// Direct acceptance (scheme 415) of an outgoing invoice's marks, or of one mark; returns the
// service's document ID. OPER_DT 0: worked out from the header.
QString MDLPOutcome415(qint64 ID, bool IsInvoiceID, bool OnlyIsMarked, bool OnlyNew, bool OnlyGoodSGTIN,
                       DateTime OPER_DT = 0, TMyWait *WF = nullptr);
