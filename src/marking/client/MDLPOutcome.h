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
#include <functional>
#include <vector>

class TMyWait;

// One selected mark of an outgoing (or incoming) invoice.
struct TMDLPOutcomeMark
{
    qint64 ID = 0;
    qint64 RowID = 0;
    QString SGTIN, SSCC;
    qint64 GoodsID = 0;
    int NDS = 0;
    Currency Price;
    qint64 InvoiceID = 0;
    // Incoming marks: the lot's codes and series (the SSCC breakdown of 416), the withdrawal
    // reason found for the mark (391).
    QString GTIN, Barcode, Seria;
    QString WithdrawalReason;
};

// The selection of an outgoing invoice's marks, ":ID" the document (IsInvoiceID) or one mark.
// The drug-goods condition (whole documents only) comes from the database-wide filters.
// OnlySGTIN: marks with an SGTIN only (well formed: 27 characters).
QString MDLPOutcomeMarksSQL(bool IsInvoiceID, bool OnlyIsMarked, bool OnlyNew, bool OnlyGoodSGTIN, bool OnlySGTIN = false);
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

// Sends the document for the sending organisation and notes every mark in one transaction on
// the side given (sent type SentType, -1 leaving it; a history row of DocType with OperText);
// the line "<DocType>: <ID>, марок: <n>" is logged first. A failure of the notes rolls them all
// back and raises EMDLP naming the ID.
QString MDLPOutcomeSendAndNote(const QString &Document, TMyWait *WF, DateTime OperDT, qint64 SendingOrg,
                               const std::vector<TMDLPOutcomeMark> &Marks, const QString &DocType, int SentType,
                               bool IsOut = true, const QString &OperText = QString());

// The selected marks of a statement with ":ID" (the columns of MDLPOutcomeMarksSQL, and for
// incoming marks gtin, barcode and seria of the lot after them); none raises the frame's
// "Не найдено подходящих марок для …".
// Extra: further named parameters of the statement.
using TMDLPParams = std::vector<std::pair<QString, Variant>>;
std::vector<TMDLPOutcomeMark> MDLPSelectMarks(fb::Transaction *tr, const QString &SQL, qint64 ID, bool IsInvoiceID,
                                              const TMDLPParams &Extra = {});
// A one-mark call on goods outside the drug-marking filters raises "Указанный товар (…) не
// является МДЛП-товаром"; a whole document was filtered by its selection.
void MDLPCheckMarkGoods(const std::vector<TMDLPOutcomeMark> &Marks, bool IsInvoiceID);

// The frame's selection over in_invoices_marks, ":ID" the document or one mark. StatusCondition
// is the member's OnlyNew text (" and m.io_status is null" …), empty for none; NoParent adds
// " and m.id_parent is null"; OneCode takes a mark with an SGTIN or an SSCC but not both.
QString MDLPIncomeMarksSQL(bool IsInvoiceID, bool OnlyIsMarked, const QString &StatusCondition, bool OnlyGoodSGTIN,
                           bool NoParent, bool OneCode);
// The working set of the reverse acceptance (416) and the return to circulation (391): the rows
// of the incoming invoice (or the one mark's row) with their lot, their marks without a parent
// mark, filtered by the switches; OnlySGTIN keeps only marks with an SGTIN. Empty raises the
// frame's message.
std::vector<TMDLPOutcomeMark> MDLPIncomeWorkingSet(fb::Transaction *tr, qint64 ID, bool IsInvoiceID, bool OnlyIsMarked,
                                                    bool OnlyNew, bool OnlyGoodSGTIN, bool OnlySGTIN = false);

// Our place of an invoice (its id_storage row, "Не найден склад в накладной" when missing) and
// our organisation: the place's MDLP subject id, else its owner's (ID_PARENT_ORG); the owner,
// or the place itself, signs and sends. An empty NoPlace or NoOrg text leaves that id unchecked.
struct TMDLPOurPlace
{
    qint64 SendingOrg = 0;
    QString SubjectID; // our place
    QString OurSysID;  // our organisation
};
// NoRow: the text when the place's row is missing.
TMDLPOurPlace MDLPOurPlace(fb::Transaction *tr, const TMDLPRecord &Header, const QString &NoPlace, const QString &NoOrg,
                           const QString &NoRow = QStringLiteral("Не найден склад в накладной"));

// The counterparty of a member: the main organisation (a supplier or buyer, Main the header's
// column) and the second one (a consignor or consignee). SecondFirst: the second, when named,
// must exist and the main one fills in what it lacks; otherwise the main one must exist and
// the second, when found, supplies the subject id the main one lacks and its own place.
// Empty NoPlace or NoSysID texts leave that id unchecked.
struct TMDLPCounterpartyText
{
    const char *Main = "ID_ORGS";
    const char *Second = "ID_ORGS_CONSIGNOR";
    bool SecondFirst = false;
    QString MainMissing = QStringLiteral("Не найден поставщик в накладной");
    QString SecondMissing;
    QString NoPlace, NoSysID;
};
struct TMDLPCounterparty
{
    QString PlaceID, SysID;
    bool SSCCBreakdown = false; // mdlp_416_sscc_adv of the organisation that gave the subject id
};
TMDLPCounterparty MDLPCounterparty(fb::Transaction *tr, const TMDLPRecord &Header, const TMDLPCounterpartyText &Texts);

// The incoming rule of the operation date: regdt_created plus a minute unless NowSetting, else
// the later of date_doc and date_doc_orgs read as UTC in local time, else now.
DateTime MDLPIncomeOperDT(const TMDLPRecord &Header, bool NowSetting);
// The supplier's number and date (dd.mm.yyyy) when set, else ours.
QString MDLPIncomeDocNum(const TMDLPRecord &Header);
QString MDLPIncomeDocDate(const TMDLPRecord &Header);
// A header date as dd.mm.yyyy, empty for NULL.
QString MDLPOutcomeDate(const Variant &Value);

// The document around a scheme's body: declaration, documents root, the scheme element with
// its action_id; Body holds its lines at depth 2.
QString MDLPOutcomeDocument(const QString &Element, const QString &ActionID, const QString &Body);
// The order_details lines: a bare sgtin or sscc per mark at depth 3, or unions as 415 writes
// them (Detail: the SSCC breakdown line of 416 inside sscc_detail, empty for none).
QString MDLPBareLines(const std::vector<TMDLPOutcomeMark> &Marks);
QString MDLPUnion(const TMDLPOutcomeMark &Mark, const QString &Detail = QString());
// The order_details block of the marks' unions; Detail gives a box's breakdown line (none: empty).
QString MDLPUnionLines(const std::vector<TMDLPOutcomeMark> &Marks,
                       const std::function<QString(const TMDLPOutcomeMark &)> &Detail = {});
// The head of an incoming member's body: subject_id, shipper_id, the operation date, the
// supplier's number and date.
QString MDLPIncomeHead(const QString &SubjectID, const QString &ShipperID, const TMDLPRecord &Header);
// The selections' condition of a well-formed code: an SGTIN of 27 characters, or no SGTIN and an
// SSCC of 18 (" and (…)").
QString MDLPWellFormedCodeSQL();
// The placeholder "{OPER_DT}" on its line at depth 2.
QString MDLPOperDTLine();
// Runs a sender's work, prefixing every error but the silent abort.
QString MDLPWithSenderPrefix(const QString &Prefix, const std::function<QString()> &Work);

// Direct acceptance (scheme 415) of an outgoing invoice's marks, or of one mark; returns the
// service's document ID. OPER_DT 0: worked out from the header.
QString MDLPOutcome415(qint64 ID, bool IsInvoiceID, bool OnlyIsMarked, bool OnlyNew, bool OnlyGoodSGTIN,
                       DateTime OPER_DT = 0, TMyWait *WF = nullptr);
