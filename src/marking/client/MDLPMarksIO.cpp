/*
 * Records a mark's part in a document and derives the mark's state from that record. Adding a
 * history row leads straight into the state update: the row is read back together with its mark, a
 * pure decision function turns document type, verdict and current state into a new state or 0, and
 * a non-zero result goes out through the invoice writer of that side. Send type and prices take a
 * separate path that compares before writing. The class keeps its statements by SQL text and
 * shares one transaction among them; the free functions wrap a short-lived object in a transaction
 * scope.
 */
#include "MDLPMarksIO.h"

#include "FbOneCall.h"
#include "InInvoiceWriter.h"
#include "MDLPOrgData.h"
#include "MDLPUtilsUnit.h"
#include "OutInvoiceWriter.h"
#include "WorkScope.h"

#include <functional>
#include <memory>

namespace {

// The result is spliced into table and column names, which cannot be bound as parameters. Only
// these two constants get there; IDs and texts are bound.
QString side(bool IsOut) { return IsOut ? QStringLiteral("out") : QStringLiteral("in"); }

Variant textOrNull(const QString &s) { return s.isEmpty() ? Variant::null() : Variant(s); }

// Runs work in the caller's transaction, or in a write transaction of its own committed at the end.
void inTransaction(fb::Transaction *Tr, const std::function<void(fb::Transaction *)> &work)
{
    // Without a caller's transaction the scope opens one on the calling thread's attachment, so a
    // thread that has none gets EMDLP here, before any work is done.
    std::unique_ptr<fb::WorkScope> scope = Tr ? std::make_unique<fb::WorkScope>(Tr)
                                              : std::make_unique<fb::WorkScope>(MDLPCallingThreadDatabase(), true);
    // An exception from work leaves before Commit is reached.
    work(scope->transaction());
    scope->Commit();
}

} // namespace

// Each branch guards on the current state S, so the outcome depends on the order in which
// documents arrive. Below 5, states may replace one another in either direction; from 5 on, only
// 701 and 912 still move a mark. For example, 601 takes 0 to 1, 415 with R = 1 takes 1 to 2, 607
// takes 2 to 5, and a later 415 returns 0 because 5 is not below 5.
int MDLPMarkIONewStatus(bool IsOut, const QString &T, int R, int S, bool HasParent)
{
    auto is = [&](std::initializer_list<const char *> types) {
        for (const char *t : types)
            if (T == QString::fromUtf8(t))
                return true;
        return false;
    };
    if (is({"601", "602", "612"}))
        return S < 5 && S != 1 ? 1 : 0;
    if (is({"415", "416", "417"}))
        return R == 1 && S < 5 && S != 2 ? 2 : 0;
    // Verdict 2 still gives a state here, but only from 0, 1 or 2: a mark at 4 stays at 4 with R =
    // 2, while R = 1 takes it to 5.
    if (is({"431"})) {
        if (R == 1)
            return S < 5 ? 5 : 0;
        if (R == 2)
            return S < 3 ? 3 : 0;
        return 0;
    }
    if (is({"702"}))
        return R == 1 && S < 5 ? 5 : 0;
    if (is({"605", "606"}))
        return S < 5 && S != 3 ? 3 : 0;
    if (is({"251", "252"}))
        return R == 1 && S < 5 && S != 4 ? 4 : 0;
    if (is({"607"}))
        return S < 5 ? 5 : 0;
    if (is({"701"}))
        return R == 1 && S < 6 ? 6 : 0;
    // Applies to incoming marks only. A mark at 6 becomes 8 when it has a parent and 7 when it has
    // none; at 7 or 8 a repeat changes nothing.
    if (is({"912"}))
        return !IsOut && R == 1 && S < 7 ? (HasParent ? 8 : 7) : 0;
    if (is({"РВ"}))
        return S < 5 ? 6 : 0;
    return 0;
}

TMDLPMarksIO::TMDLPMarksIO(bool IsOut, fb::Transaction *Tr) : FIsOut(IsOut), FSide(side(IsOut)), FTr(Tr) {}

TMDLPMarksIO::~TMDLPMarksIO() = default;

// Statements created later take FTr, while those already in the map must be moved one by one. The
// writers need no step here, as each is built with the current FTr when used.
void TMDLPMarksIO::SetTransaction(fb::Transaction *Tr)
{
    FTr = Tr;
    for (auto &q : FStatements)
        q.second->SetTransaction(Tr);
}

fb::Statement &TMDLPMarksIO::statement(const QString &SQL)
{
    // The full SQL text is the key, so identical text in two methods shares one statement: both
    // UpdateStatus and UpdateSendFields read the mark through the same one.
    std::unique_ptr<fb::Statement> &q = FStatements[SQL];
    if (!q) {
        q = std::make_unique<fb::Statement>(nullptr, FTr);
        q->SetSQL(SQL);
    }
    return *q;
}

namespace {
// Runs a statement that returns at most one row; its first value (NULL when none).
Variant runValue(fb::Statement &q, const fb::VarArr &params)
{
    fb::SetParamValues(q, params);
    q.Execute();
    // The value is taken before the cursor is closed, and closing it leaves the kept statement
    // ready for its next run.
    const Variant v = !q.Eof() && q.HasRow() && q.FieldCount() > 0 ? q.Value(0) : Variant::null();
    q.closeCursor();
    return v;
}
} // namespace

void TMDLPMarksIO::UpdateStatus(qint64 ID)
{
    TMDLPRecord io, mark;
    if (!MDLPReadRecord(statement(QStringLiteral("select * from ") + FSide + QStringLiteral("_invoices_marks_io where id = :id")),
                        {Variant(ID)}, io))
        return;
    const Variant markId = io[FIsOut ? "ID_OUT_INVOICES_MARKS" : "ID_IN_INVOICES_MARKS"];
    if (!MDLPReadRecord(statement(QStringLiteral("select * from ") + FSide + QStringLiteral("_invoices_marks where id = :id")),
                        {markId}, mark))
        return;
    // Int turns a NULL verdict or state into 0, so a mark without a state starts at the bottom of
    // the ladder. The parent is looked at for incoming marks only.
    const int n = MDLPMarkIONewStatus(FIsOut, io.Text("DOC_TYPE"), io.Int("OPER_RESULT"), mark.Int("IO_STATUS"),
                                      !FIsOut && !mark["ID_PARENT"].isNull());
    if (n == 0)
        return;
    const Variant resultDt = io["OPER_RESULT_DT"];
    // The state is dated by the verdict when there is one; a NULL or zero verdict date falls back
    // to the document's own date.
    const Variant stamp = !resultDt.isNull() && resultDt.toDateTime() != 0 ? resultDt : io["DOCUMENT_DT"];
    if (FIsOut) {
        TOutInvoiceMark m;
        m.io_status = Variant(n);
        m.io_status_dt = stamp;
        OutInvoiceWriter(FTr, FWrites).UpdateMark(markId.toInt64(), m);
    } else {
        TInInvoiceMark m;
        m.io_status = Variant(n);
        m.io_status_dt = stamp;
        InInvoiceWriter(FTr, FWrites).UpdateMark(markId.toInt64(), m);
    }
}

void TMDLPMarksIO::Add(int IOType, const QString &DocumentID, qint64 MarkID, const QString &RequestID, DateTime DocumentDT,
                       const QString &DocType, DateTime OperDT, const QString &OperText, int OperResult,
                       const QString &OperResultText)
{
    // A mark and a document together identify a history row. A repeated call for the same pair
    // ends here, without changing the row or working out the state again.
    const Variant existing =
        runValue(statement(QStringLiteral("select id from ") + FSide
                           + QStringLiteral("_invoices_marks_io where document_id = :document_id and id_") + FSide
                           + QStringLiteral("_invoices_marks=:id")),
                 {Variant(DocumentID), Variant(MarkID)});
    if (!existing.isNull() && !existing.isEmpty())
        return;
    const Variant id = runValue(
        statement(QStringLiteral("insert into ") + FSide + QStringLiteral("_invoices_marks_io (id_") + FSide
                  + QStringLiteral("_invoices_marks,io_type,document_id,request_id,"
                                   "  document_dt,doc_type,oper_dt,oper_text,oper_result,oper_result_text) values"
                                   " (:id1,:io_type,:document_id,:request_id,"
                                   "  :document_dt,:doc_type,:oper_dt,:oper_text,:oper_result,:oper_result_text)"
                                   " returning(id)")),
        {Variant(MarkID), Variant(IOType), Variant(DocumentID), textOrNull(RequestID), Variant::fromDateTime(DocumentDT),
         Variant(DocType), Variant::fromDateTime(OperDT), textOrNull(OperText),
         OperResult == 0 ? Variant::null() : Variant(OperResult), textOrNull(OperResultText)});
    // UpdateStatus reads the new row back by its ID, which works before any commit because both
    // statements run in the same transaction.
    UpdateStatus(id.toInt64());
}

void TMDLPMarksIO::UpdateSendFields(int SentType, qint64 MarkID, Currency Price, Currency SummaryNDS)
{
    TMDLPRecord mark;
    if (!MDLPReadRecord(statement(QStringLiteral("select * from ") + FSide + QStringLiteral("_invoices_marks where id = :id")),
                        {Variant(MarkID)}, mark))
        throw EMDLP(QStringLiteral("Не могу найти запись с ID = ") + QString::number(MarkID) + QStringLiteral(" в таблице ")
                    + FSide + QStringLiteral("_invoices_marks"));
    const Variant storedSent = mark["SENT_TYPE"], storedPrice = mark["PRICE"], storedNds = mark["SUMMARY_NDS"];
    const Currency zero;
    // A stored NULL counts as different from any given value. With SentType -1, Price 100 and
    // SummaryNDS 0, a stored price of 100 means no write, while NULL or 90 means one.
    const bool change = (SentType != -1 && (storedSent.isNull() || storedSent.toInt() != SentType))
                        || (Price != zero && (storedPrice.isNull() || storedPrice.toCurrency() != Price))
                        || (SummaryNDS != zero && (storedNds.isNull() || storedNds.toCurrency() != SummaryNDS));
    if (!change)
        return;
    // Generic because the outgoing and incoming mark structures are separate types with the same
    // field names. Fields not given stay unset.
    auto fill = [&](auto &m) {
        if (SentType != -1)
            m.sent_type = Variant(SentType);
        if (Price != zero)
            m.price = Variant(Price);
        if (SummaryNDS != zero)
            m.summary_nds = Variant(SummaryNDS);
    };
    if (FIsOut) {
        TOutInvoiceMark m;
        fill(m);
        OutInvoiceWriter(FTr, FWrites).UpdateMark(MarkID, m);
    } else {
        TInInvoiceMark m;
        fill(m);
        InInvoiceWriter(FTr, FWrites).UpdateMark(MarkID, m);
    }
}

void UpdateMarkIOStatus(bool IsOut, qint64 ID, fb::Transaction *Tr)
{
    // The temporary object and its prepared statements are gone before inTransaction commits.
    inTransaction(Tr, [&](fb::Transaction *tr) { TMDLPMarksIO(IsOut, tr).UpdateStatus(ID); });
}

void AddMarkIORecord(bool IsOut, int IOType, const QString &DocumentID, qint64 MarkID, const QString &RequestID,
                     DateTime DocumentDT, const QString &DocType, DateTime OperDT, const QString &OperText,
                     int OperResult, const QString &OperResultText, fb::Transaction *Tr)
{
    inTransaction(Tr, [&](fb::Transaction *tr) {
        TMDLPMarksIO(IsOut, tr).Add(IOType, DocumentID, MarkID, RequestID, DocumentDT, DocType, OperDT, OperText, OperResult,
                                    OperResultText);
    });
}

void UpdateMarkSendFields(bool IsOut, int SentType, qint64 MarkID, Currency Price, Currency SummaryNDS,
                          fb::Transaction *Tr)
{
    inTransaction(Tr, [&](fb::Transaction *tr) { TMDLPMarksIO(IsOut, tr).UpdateSendFields(SentType, MarkID, Price, SummaryNDS); });
}
