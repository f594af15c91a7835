#pragma once
// The stored incoming notices of the drug-marking service tied to our stock documents.
//
// 601 and 612 (a supplier shipped to one of our places) attach each listed pack or box to the
// row of the matching incoming invoice; 602 (a buyer registered the receipt of our shipment in
// the reverse scheme) attaches each code to the row of the matching outgoing invoice with the
// notice's price and VAT; 607 (the counterparty confirmed) records the confirmation on the marks
// that already carry the codes. Every matched code gets one history row (exchange type 0).
// Nothing here creates an invoice, a row or a lot: a notice whose invoice is not entered yet
// ends failed and is taken again by a later run within the retry window.
//
// Promises: one matched item (its mark insert or update and its history row) is one unit of
// work, committed together or not at all; items matched before a later item fails stay; a notice
// whose every position matched is marked done in the transaction of its items. A fault
// of the notice's content is recorded on its journal row (result 2 and the text); any other
// error leaves the row untouched and reaches the caller. Processing a notice again adds no
// mark and no history row. Every value reaches SQL as a parameter; ID lists read back from the
// database are parsed into 64-bit integers before they are written into a statement.
#include "DateTime.h"
#include "Variant.h"

#include <QDomElement>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class TMyWait;
class MemDataSet;

// What the item stage needs from the journal row and the header checks.
struct TMDLPNoticeInput
{
    QString DocType, Sender, Receiver, DocNum, ReceiveType, DocumentID, RequestID, Text;
    DateTime DocDate = 0, OperDT = 0, DateMDLP = 0;
    qint64 IDOrgs = 0;
    QDomElement Details; // "order_details"
};

// The item stage of one notice: the matched positions and the codes that stayed unmatched.
// The incoming-invoice search runs once per notice and its rows are read once per invoice; the
// public register is asked at most once per notice for the series of all its packs, and for a
// box's content only when the box cannot be placed otherwise.
class TMDLPNoticeMatcher
{
public:
    explicit TMDLPNoticeMatcher(const TMDLPNoticeInput &Input);
    ~TMDLPNoticeMatcher();
    // A statement run in the items' transaction.
    using TStatementRunner = std::function<void(const QString &SQL, const std::vector<Variant> &Params)>;
    // Runs every item; raises Except1 / EMDLP for a faulty item, passes on database and
    // register errors. Finish, when given, runs after the last item in the items' transaction,
    // so what it writes is committed together with them.
    void Run(const std::function<void(const TStatementRunner &)> &Finish = {});

    int Positions = 0;
    int Matched = 0;
    QStringList Unmatched;

    // The rules of the existing-mark look-ups, as data.
    enum class Party { Strict, Either };
    struct LookupCase
    {
        const char *Name;
        bool Out;         // outgoing marks
        bool BySSCC;      // by box number, else by SGTIN
        bool TopBox;      // the mark has no barcode, no SGTIN and no parent
        bool Document;    // the invoice's number and date must be the notice's
        Party Supplier;
        int SentType;     // -1: history only
        bool WithCost;    // the notice's price and VAT are written
    };
    static const std::vector<LookupCase> &Cases();

    // A row of an incoming invoice with its lot's identity.
    struct InRow
    {
        qint64 ID = 0;
        QString Gtin, Barcode, Seria;
        double Price = 0;
    };

private:
    struct Item
    {
        QString Code;
        bool Box = false;
        qint64 Cost = 0, Vat = 0; // money × 10,000
        QString Series, Gtin;
    };
    const LookupCase &caseOf(const char *name) const;
    bool position(const QString &code, bool listUnmatched, const std::function<bool()> &match);
    bool lookup(const LookupCase &c, const Item &item);
    void record(bool Out, qint64 markId, int sentType, const Item &item, bool withCost);
    void parseSupplier();
    void parseBuyer();
    void parseConfirm();
    bool placePack(const Item &item);
    bool placeBox(const Item &item);
    bool placeDetail(const Item &item);
    bool placeOutgoing(const Item &item);
    const std::vector<qint64> &invoices();
    const std::vector<InRow> &rows(qint64 invoice);
    QString seriesOf(const QString &sgtin);
    qint64 findMark(const QString &sql, const QString &code, qint64 row);
    qint64 insertInMark(qint64 row, const Item &item, bool withSeries);

    TMDLPNoticeInput FIn;
    QStringList FSGTINs, FSSCCs;
    bool FInvoicesRead = false;
    std::vector<qint64> FInvoices;
    std::map<qint64, std::vector<InRow>> FRows;
    bool FSeriesRead = false;
    std::map<QString, QString> FSeries;
    bool FOutRead = false;
    std::vector<qint64> FOutRows;
};

// One stored notice by its journal row: 1 processed, 2 faulty (the reason on the row).
// A missing row raises EMDLP "Не найдена в базе входящих документов запись с ID = <id>".
int ParseIncomeDoc(qint64 ID);

// The batch run over the journal under the named lock "ParseIncomeDocs" with the log of the
// same name. AllDocs: every notice again, else the unprocessed ones and the failed 601/612
// within MDLPAutoParse601Days. DateStart 0: no limit; IDOrg 0: every account. A lock held
// elsewhere raises ELockParam "Ошибка в MDLPParseIncomeDocs: Операция уже проводится"; a stop
// raises the silent abort; one faulty notice is reported, logged and counted.
void ParseIncomeDocs(bool AllDocs, TMyWait *Wait, DateTime DateStart, qint64 IDOrg, int &Total, int &Errors,
                     int &Done);
