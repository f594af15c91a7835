#pragma once
// The split of a saved invoice, incoming or outgoing: chosen rows move into new documents with
// the source's header and new numbers. One routine serves both kinds through a profile (the
// tables, the two inserts, the numbering kinds, the row fields the selection reads).
//
// Selection modes: 0 the selected rows, 1 rows with a quantity to split off, 2 vital drugs,
// 3 marked goods (or, with MDLPIsMarkingIfHasMarks, rows with marks), 4 narcotic or precursor
// goods, 5 (outgoing only) by the reasons of the lots' receipts. With ManyNakl and reasons the
// outgoing split makes one new document per reason, one pass each; otherwise one pass.
//
// A pass is one unit of work: the source header set to doc_status 2, the new header (doc_status
// 0, its number drawn inside the pass so a failed pass returns it), the rows moved whole (insert,
// then delete the source) or in part (insert the part, the source keeps the remainder), both
// headers set to doc_status 1, commit. What hangs on a row ID (marks, the row join, the row
// block, the gift links and the lot's first receipt) follows a row moved whole; a part move
// leaves them on the source row. The sums of both parts are recomputed from price and quantity,
// and both incoming headers' totals are rewritten in the pass (outgoing headers follow their
// trigger). With ParallelFactura off the facture number (number_doc_orgs, number_fact) is drawn
// in a committed transaction of its own before the header is written, so a failed pass has
// still used that number.
//
// Refusals before anything is written: "Не выделено ни одной позиции в накладной" (mode 0
// without a selected row) and "Количество для разделения больше количества в позиции: " + name.
// A failing pass raises after its rollback; earlier passes stay committed (CommittedIDs).
#include "DateTime.h"
#include "DocNumbering.h"
#include "Rational.h"

#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <vector>

class DataSet;
class TDM;
namespace fb { class Database; }

enum class TSplitKind { Incoming, Outgoing };

struct TSplitProfile
{
    TSplitKind Kind;
    const char *HeaderTable;     // in_invoices
    const char *RowsTable;       // in_invoices_rows
    const char *RowsLink;        // id_in_invoices
    const char *HeaderColumns;   // the new header's columns, copied from the source's
    const char *RowColumns;      // a moved row's columns
    TDocumentType NumberKind;    // dtInInvoice
    const char *FactureParam;    // NUMBER_DOC_ORGS
    const char *MarkingField;    // IsMarking
    const char *MarksCountField; // MARKS_COUNT
};
const TSplitProfile &InSplitProfile();
const TSplitProfile &OutSplitProfile();

// A row of the window's rows dataset as the selection reads it.
struct TSplitRow
{
    qint64 ID = 0, IDPRIMARY = 0;
    QString Name;
    TRational Quantity{0, 1}, QuantityDiv{0, 1};
    bool LiveNeed = false, Marking = false, Narcotic = false, Precursor = false;
    int MarksCount = 0;
    qint64 ReasonSup = 0;   // ID_DOC_REASONS_SUP (outgoing)
};
// The rows of a document's rows dataset in their order (the current record is kept).
std::vector<TSplitRow> SplitRowsOf(DataSet &rows, const TSplitProfile &profile);

struct TSplitRequest
{
    qint64 DocID = 0;
    int Mode = 0;
    std::vector<TSplitRow> Rows;
    QSet<qint64> Selected;    // IDPRIMARY of the selected rows
    QList<qint64> Reasons;    // mode 5
    bool ManyNakl = false;
};

class TInvoiceSplit
{
public:
    // db: the attachment the passes write on (the data module's second one when null).
    TInvoiceSplit(TDM *dm, const TSplitProfile &profile, fb::Database *db = nullptr);

    // The refusal before anything is written, empty when the split may run.
    QString Check(const TSplitRequest &r) const;
    // Whether the row goes into the pass of that reason (0: the pass is not by one reason).
    bool Takes(const TSplitRequest &r, const TSplitRow &row, qint64 passReason) const;
    // The passes; raises on a refusal or a failing pass. Returns the new documents' IDs.
    std::vector<qint64> Run(const TSplitRequest &r);
    // The documents committed by the last Run, also when it raised.
    std::vector<qint64> CommittedIDs;
    // The stored balances of the source and the new documents (failures ignored, as after
    // every save).
    void SetBalances(qint64 source);

private:
    TDM *FDM;
    const TSplitProfile &P;
    fb::Database *FDB;
    bool FParallelFactura = false, FMarkingIfHasMarks = false;
    qint64 pass(const TSplitRequest &r, qint64 passReason);
};

// The split as the windows run it: the refusal or failure shown as an error alert (a failure
// with the header "Ошибка в процедуре деления накладной"), the balances of every document
// recomputed after. Returns the new documents' IDs (empty on a refusal).
std::vector<qint64> DivNaklRun(TDM *dm, const TSplitProfile &profile, const TSplitRequest &r, fb::Database *db = nullptr);
