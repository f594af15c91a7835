/*
 * Splits a stored invoice by moving chosen rows, or parts of their quantities, to one or more new
 * invoices. SplitRowsOf turns the grid into plain rows, and DivNaklRun checks the request, runs it
 * and then updates the balances. Run makes one pass, or one for each reason, and every pass
 * commits separately and adds its new ID to CommittedIDs, so that list stays right when a later
 * pass fails. The profile supplies tables, columns and numbering, which lets one template serve
 * both incoming and outgoing invoices.
 */
#include "InvoiceSplit.h"

#include "DM.h"
#include "StockService.h"
#include "DataSet.h"
#include "DocNumbering.h"
#include "Exceptions.h"
#include "FbOneCall.h"
#include "FbStatement.h"
#include "InInvoiceWriter.h"
#include "OutInvoiceWriter.h"
#include "Rounding.h"
#include "WorkScope.h"
#include "zvShowHintUnit.h"

#include <map>
#include <memory>
#include <type_traits>

namespace invsplit {

// These texts hold Cyrillic and are decoded with fromUtf8, while the ASCII column lists below go
// through fromLatin1.
const char kNoSelection[] = "Не выделено ни одной позиции в накладной";
const char kTooMuch[] = "Количество для разделения больше количества в позиции: ";
const char kFailHeader[] = "Ошибка в процедуре деления накладной";

// The columns a new header copies from the source's and a moved row from the source row, as
// the tables' writers name them (columnOf refuses a name the writer's record lacks). TIME_DOC
// takes the time of the write and DOC_STATUS 0.
const char kInHeaderColumns[] =
    "NUMBER_DOC,NUMBER_DOC_ORGS,DATE_DOC,DATE_DOC_ORGS,DATE_FACT_ORGS,NUMBER_FACT_ORGS,ID_STORAGE,ID_DOC_REASONS,"
    "PAY_DEADLINE,ID_ORGS,ID_ORGS_CONSIGNOR,ID_ORGS_AGENT,DATE_SHIPPING,INFO_ORG,INFO_STORAGE,INFO_REASON,TIME_DOC,"
    "DOC_STATUS,ID_IN_ORGS_CONTRACTS,CASH_SERIAL_NUM,CASH_SESSION,CASH_NUMBER_DOC,ID_IMPORT_INVOICES,INFO_PREQ,"
    "ID_ORGS_SOURCE_OF_FINANCE";
// The row's own id is not listed, as WriteRow returns a new one. id_in_invoices is copied with the
// rest and must then be overwritten, or the row would stay on the source invoice.
const char kInRowColumns[] =
    "id_in_invoices,id_cards,id_goods,quantity,quantity_dnmr,place_cap,place_cap1,price,price_out,nds,nds_out,"
    "summary_price,summary_nds,summary_price_out,summary_nds_out,summary_price_manual,summary_nds_manual,"
    "id_import_invoices_rows,comments,cash_section";
const char kOutHeaderColumns[] =
    "NUMBER_DOC,NUMBER_DOC_EXT,DATE_DOC,NUMBER_FACT,ID_STORAGE,ID_DOC_REASONS,DISCOUNT_PERCENT,PAY_DEADLINE,ID_ORGS,"
    "ID_ORGS_CONSIGNEE,ID_ORGS_AGENT,DATE_SHIPPING,INFO_ORG,INFO_STORAGE,INFO_REASON,TIME_DOC,DOC_STATUS,"
    "NAME_ORG,ID_OUT_ORGS_CONTRACTS,ID_ORGS_ACCOUNTS,CASH_SERIAL_NUM,CASH_SESSION,CASH_NUMBER_DOC,INFO_PREQ";
// id_in_invoices_rows is kept as stored, so a moved outgoing row still refers to the same incoming
// row.
const char kOutRowColumns[] =
    "id_out_invoices,id_in_invoices_rows,id_goods,quantity,quantity_dnmr,place_cap,place_cap1,price,nds,summary_price,"
    "summary_nds,summary_price_manual,summary_nds_manual,comments,cash_section";

// The member of the record's column named name.
template <class Record>
docsave::Value &columnOf(Record &r, const QString &name)
{
    docsave::Value *v = docsave::ColumnByName(r, name);
    if (!v)
        throw Exception(QStringLiteral("Нет колонки ") + name + QStringLiteral(" в записи таблицы накладной"));
    return *v;
}

// Each listed column of the record set from the stored row's value (Null when it has none).
template <class Record>
void copyColumns(Record &r, const char *columns, const std::map<QString, Variant> &stored)
{
    // Names are trimmed and upper-cased to match the keys storedRow makes. Each listed column is
    // overwritten, so values that differ from the source must be set after this call.
    for (const QString &c : QString::fromLatin1(columns).split(QLatin1Char(','))) {
        const QString u = c.trimmed().toUpper();
        auto it = stored.find(u);
        columnOf(r, u) = it == stored.end() ? Variant::null() : it->second;
    }
}

// The stored row of the statement, by upper-case column name.
std::map<QString, Variant> storedRow(fb::Statement &q)
{
    std::map<QString, Variant> stored;
    for (int i = 0; i < q.FieldCount(); ++i)
        stored[q.Field(i).Alias.toUpper()] = q.Value(i);
    return stored;
}

// What else hangs on an incoming row's ID and follows a row moved whole (old ID :old, new ID
// :new): the lot's first receipt and the row's block; its marks and its link follow through the
// writer.
const char kInCarryLot[] = "update cards set id_in_invoices_rows = :new where id_in_invoices_rows = :old";
const char kInCarryBlock[] = "update in_invoices_rows_block set id = :new where id = :old";

double r4(double v) { return zvRoundTo(v, -4); }

// The stored sum of price × quantity and its VAT part, as the document models compute a row
// (a rate of -100: no VAT).
std::pair<Currency, Currency> rowSums(const Variant &price, const Variant &rate, TRational q)
{
    const double qd = double(q.Numerator) / double(q.Denominator ? q.Denominator : 1);
    // A price of 110 with rate 10 and quantity 3/2 gives a sum of 165. The VAT is contained in
    // that sum: 165 * 10 / 110 = 15. An empty price counts as 0, and so does an empty rate.
    const Currency s = Currency::fromDouble(r4(price.isNullOrEmpty() ? 0.0 : price.toCurrency().toDouble() * qd));
    const int nds = rate.isNullOrEmpty() ? 0 : int(rate.toInt64());
    // The test for -100 also keeps the divisor 100 + nds from becoming zero.
    const Currency v = nds == -100 ? Currency() : Currency::fromDouble(r4(s.toDouble() * nds / (100.0 + nds)));
    return {s, v};
}

// Gives whole quantities a denominator of 1, so 5/0 becomes 5/1 and can be compared and subtracted
// like any other.
TRational norm(TRational q)
{
    return MakeRational(q.Numerator, q.Denominator < 1 ? 1 : q.Denominator);
}

// Whole quantities are stored with a Null denominator: 5/1 writes Null, 3/2 writes 2.
Variant dnmrParam(TRational q) { return q.Denominator <= 1 ? Variant::null() : Variant(qint64(q.Denominator)); }

} // namespace invsplit

using namespace invsplit;

const TSplitProfile &InSplitProfile()
{
    // Filled by position, so the values must follow the member order of TSplitProfile.
    static const TSplitProfile p{TSplitKind::Incoming, "in_invoices", "in_invoices_rows", "id_in_invoices",
                                 kInHeaderColumns, kInRowColumns, dtInInvoice, "NUMBER_DOC_ORGS", "IsMarking",
                                 "MARKS_COUNT"};
    return p;
}

const TSplitProfile &OutSplitProfile()
{
    // Unlike the incoming profile, the second number goes to NUMBER_FACT and the count of marks is
    // read from MARKS_COUNT_IN.
    static const TSplitProfile p{TSplitKind::Outgoing, "out_invoices", "out_invoices_rows", "id_out_invoices",
                                 kOutHeaderColumns, kOutRowColumns, dtOutInvoice, "NUMBER_FACT", "ISMARKING",
                                 "MARKS_COUNT_IN"};
    return p;
}

std::vector<TSplitRow> SplitRowsOf(DataSet &rows, const TSplitProfile &p)
{
    std::vector<TSplitRow> out;
    if (!rows.Active())
        return out;
    auto f = [&rows](const QString &n) { return rows.FindField(n); };
    // The two kinds of rows do not have the same fields. A missing one reads as 0, which turns a
    // flag into false and a quantity into 0.
    auto num = [&](const char *n) {
        Field *x = f(QLatin1String(n));
        return x ? x->AsLargeInt() : 0;
    };
    const auto bm = rows.GetBookmark();
    rows.DisableControls();
    for (rows.First(); !rows.Eof(); rows.Next()) {
        TSplitRow r;
        r.ID = num("ID");
        r.IDPRIMARY = num("IDPRIMARY");
        if (Field *n = f(QStringLiteral("NAME")))
            r.Name = n->AsString();
        r.Quantity = norm(MakeRational(num("QUANTITY"), int(num("QUANTITY_DNMR"))));
        r.QuantityDiv = norm(MakeRational(num("QUANTITY_DIV_INVOICE"), int(num("QUANTITY_DIV_INVOICE_DNMR"))));
        r.LiveNeed = num("ISLIVENEED") != 0;
        r.Marking = num(p.MarkingField) != 0;
        r.Narcotic = num("ISNARCOTIC") != 0;
        r.Precursor = num("ISPRECURSOR") != 0;
        r.MarksCount = int(num(p.MarksCountField));
        // The reason the row's lot was received under (the outgoing rows read it as _IN).
        r.ReasonSup = num("ID_DOC_REASONS_SUP");
        if (!r.ReasonSup)
            r.ReasonSup = num("ID_DOC_REASONS_IN");
        out.push_back(r);
    }
    rows.GotoBookmark(bm);
    rows.EnableControls();
    return out;
}

TInvoiceSplit::TInvoiceSplit(TDM *dm, const TSplitProfile &profile, fb::Database *db)
    : FDM(dm), P(profile), FDB(db ? db : dm->GetDB())
{
    // Read once here, so all passes of one split work under the same settings.
    FParallelFactura = dm->Ini()->ParallelFactura();
    FMarkingIfHasMarks = dm->Ini()->MDLPIsMarkingIfHasMarks();
}

bool TInvoiceSplit::Takes(const TSplitRequest &r, const TSplitRow &row, qint64 passReason) const
{
    // Modes 0 and 2..4 take a row by its mark or its properties, mode 1 by a quantity entered for
    // splitting. An unknown mode takes nothing.
    switch (r.Mode) {
    case 0: return r.Selected.contains(row.IDPRIMARY);
    case 1: return row.QuantityDiv.Numerator != 0;
    case 2: return row.LiveNeed;
    case 3: return row.Marking || (FMarkingIfHasMarks && row.MarksCount > 0);
    case 4: return row.Narcotic || row.Precursor;
    case 5:
        if (P.Kind != TSplitKind::Outgoing)
            return false;
        // With reasons 3 and 7 chosen, separate passes give 3 and then 7 as passReason and each
        // takes its own rows; a single pass gives 0 and takes both kinds.
        return passReason ? row.ReasonSup == passReason : r.Reasons.contains(row.ReasonSup);
    default: return false;
    }
}

QString TInvoiceSplit::Check(const TSplitRequest &r) const
{
    if (r.Mode == 0 && r.Selected.isEmpty())
        return QString::fromUtf8(kNoSelection);
    // An empty result means the split may go ahead. Fractions are compared as rationals: 2 asked
    // from 3/2 is refused, 3/2 from 3/2 is allowed. The first row that fails is the one named.
    if (r.Mode == 1)
        for (const TSplitRow &row : r.Rows)
            if (row.QuantityDiv.Numerator != 0 && row.Quantity < row.QuantityDiv)
                return QString::fromUtf8(kTooMuch) + row.Name;
    return QString();
}

std::vector<qint64> TInvoiceSplit::Run(const TSplitRequest &r)
{
    CommittedIDs.clear();
    const QString refusal = Check(r);
    if (!refusal.isEmpty())
        throw Exception(refusal);
    // Several invoices are made only for outgoing rows split by reason; any other combination
    // makes one.
    const bool perReason = P.Kind == TSplitKind::Outgoing && r.ManyNakl && !r.Reasons.isEmpty() && r.Mode == 5;
    if (perReason)
        for (qint64 reason : r.Reasons)
            CommittedIDs.push_back(pass(r, reason));
    else
        CommittedIDs.push_back(pass(r, 0));
    return CommittedIDs;
}

namespace {

// One pass of the split over the kind's writer and its header and row records (see the header's
// account of a pass).
template <class Writer, class Header, class Row>
qint64 splitPass(const TInvoiceSplit &split, const TSplitProfile &P, fb::Database *db, TDM *dm, bool parallelFactura,
                 const TSplitRequest &r, qint64 passReason)
{
    // if constexpr drops the branch of the other kind at compile time, so each instantiation may
    // use methods and columns that only its own writer and records have.
    constexpr bool incoming = std::is_same_v<Writer, InInvoiceWriter>;
    const QString header = QLatin1String(P.HeaderTable), rowsTable = QLatin1String(P.RowsTable),
                  link = QLatin1String(P.RowsLink);
    // The new header, the moved rows and the changes to the source are written on this one
    // transaction, so they are committed together at the end.
    fb::WorkScope scope(db, true);
    fb::Transaction *tr = scope.transaction();
    fb::StatementSet set;
    auto run = [&](const QString &sql, const fb::VarArr &v) { return set.Value(tr, sql, v); };
    Writer writer(tr, set);

    // The source header.
    fb::Statement src(nullptr, tr);
    src.SetSQL(QStringLiteral("select * from ") + header + QStringLiteral(" where id =:id"));
    src.SetParam(QStringLiteral("id"), r.DocID);
    src.Execute();
    if (!src.HasRow())
        throw Exception(QStringLiteral("Не найдена накладная с ID = ") + QString::number(r.DocID));
    // The source keeps status 2 while its rows are moved; both invoices get status 1 just before
    // the commit.
    writer.SetStatus(r.DocID, 2);

    // The new header: the source's columns, new numbers, the time of the write.
    Header h;
    copyColumns(h, P.HeaderColumns, storedRow(src));
    // Taken before Close, because the numbering below needs storage, date and reason after the
    // statement has been released.
    const qint64 storage = src.Value(QStringLiteral("ID_STORAGE")).toInt64();
    const qint64 reason = src.Value(QStringLiteral("ID_DOC_REASONS")).toInt64();
    const DateTime date = src.Value(QStringLiteral("DATE_DOC")).toDateTime();
    src.Close();
    // Time, status and both numbers replace what copyColumns took from the source, so they have to
    // come after it. The time is the database server's, not the workstation's.
    h.time_doc = run(QStringLiteral("select cast(current_timestamp as time) from rdb$database"), {});
    h.doc_status = Variant(0);
    const QString number = TDocNumbering(db, dm->Ini()).DrawDocNumber(tr, P.NumberKind, storage, date, reason);
    // With parallel numbering both columns hold the same number; otherwise the second is drawn
    // from its own sequence for the same storage, date and reason.
    const QString facture =
        parallelFactura ? number : dm->Numbering().GetNewDocNumber(nullptr, dtOutInvoiceFactura, storage, date, reason);
    h.number_doc = Variant(number.toLongLong());
    columnOf(h, QString::fromLatin1(P.FactureParam)) = Variant(facture);
    const qint64 newId = writer.InsertHeader(h);

    // The rows.
    fb::Statement rowSel(nullptr, tr);
    // One statement serves all rows: the loop sets the ID, copies the stored values and closes it
    // before the next use.
    rowSel.SetSQL(QStringLiteral("select * from ") + rowsTable + QStringLiteral(" where id = :id"));
    // A part's or a remainder's quantity and the sums recomputed for it.
    auto writeSums = [&](qint64 id, TRational q, const std::map<QString, Variant> &row) {
        auto v = [&row](const char *n) {
            auto it = row.find(QLatin1String(n));
            return it == row.end() ? Variant::null() : it->second;
        };
        const auto s = rowSums(v("PRICE"), v("NDS"), q);
        Row sums;
        sums.quantity = Variant(q.Numerator);
        sums.quantity_dnmr = dnmrParam(q);
        sums.summary_price = Variant(s.first);
        sums.summary_nds = Variant(s.second);
        if constexpr (incoming) {
            const auto o = rowSums(v("PRICE_OUT"), v("NDS_OUT"), q);
            sums.summary_price_out = Variant(o.first);
            sums.summary_nds_out = Variant(o.second);
        }
        sums.summary_price_manual = Variant(1);
        sums.summary_nds_manual = Variant(1);
        writer.UpdateRow(id, sums);
    };

    for (const TSplitRow &row : r.Rows) {
        if (!split.Takes(r, row, passReason))
            continue;
        rowSel.SetParam(QStringLiteral("id"), row.ID);
        rowSel.Execute();
        // A requested row that is no longer stored is passed over, and the rest of the split
        // continues.
        if (!rowSel.HasRow()) {
            rowSel.Close();
            continue;
        }
        const std::map<QString, Variant> stored = storedRow(rowSel);
        rowSel.Close();
        Row moved;
        copyColumns(moved, P.RowColumns, stored);
        columnOf(moved, link) = Variant(newId);
        // Only mode 1 can divide a row. With 10 stored, asking for 10 moves the row whole and
        // keeps its stored sums, while asking for 4 takes the branch below.
        const bool whole = r.Mode != 1 || row.QuantityDiv == row.Quantity;
        if (whole) {
            // The new row must exist first, since its ID is what the lot, marks and links are
            // pointed to.
            const qint64 to = writer.WriteRow(moved);
            if constexpr (incoming) {
                run(QString::fromLatin1(kInCarryLot), {to, row.ID});
                writer.MoveRowMarks(row.ID, to);
                writer.MoveRowJoin(row.ID, to);
                run(QString::fromLatin1(kInCarryBlock), {to, row.ID});
            } else {
                writer.MoveRowMarks(row.ID, to);
                writer.MoveRowGiftLinks(row.ID, to);
                // The join of an outgoing row is moved by the incoming writer, made here on the
                // same transaction and statement set.
                InInvoiceWriter(tr, set).MoveOutRowJoin(row.ID, to);
            }
            // Deleted last, after everything carried above has been moved to the new ID.
            writer.DeleteRow(row.ID);
        } else {
            // In a partial split the source row keeps its ID and nothing attached to it is moved;
            // only a new row with the split quantity is added.
            moved.quantity = Variant(row.QuantityDiv.Numerator);
            moved.quantity_dnmr = dnmrParam(row.QuantityDiv);
            const qint64 part = writer.WriteRow(moved);
            // The copied sums belong to the full quantity and must be replaced. At price 110 with
            // rate 10, splitting 4 from 10 gives the part 440 with VAT 40 and leaves the source
            // row 660 with VAT 60.
            writeSums(part, row.QuantityDiv, stored);
            const TRational rest = row.Quantity - row.QuantityDiv;
            if (rest.Numerator == 0)
                writer.DeleteRow(row.ID);
            else
                writeSums(row.ID, norm(rest), stored);
        }
    }
    // Run after the loop, so the totals of both incoming invoices are computed from the rows as
    // they finally stand.
    if constexpr (incoming) {
        writer.StoreRowTotals(r.DocID);
        writer.StoreRowTotals(newId);
    }
    writer.SetStatus(r.DocID, 1);
    writer.SetStatus(newId, 1);
    // The statements held in the set ran on this transaction, so they are released before it ends.
    set.clear();
    scope.Commit();
    return newId;
}

} // namespace

qint64 TInvoiceSplit::pass(const TSplitRequest &r, qint64 passReason)
{
    // The kind known at run time is turned into template types here; writer, header and row
    // records must belong to the same kind.
    if (P.Kind == TSplitKind::Incoming)
        return splitPass<InInvoiceWriter, TInInvoiceHeader, TInInvoiceRow>(*this, P, FDB, FDM, FParallelFactura, r, passReason);
    return splitPass<OutInvoiceWriter, TOutInvoiceHeader, TOutInvoiceRow>(*this, P, FDB, FDM, FParallelFactura, r, passReason);
}

void TInvoiceSplit::SetBalances(qint64 source)
{
    try {
        // The source comes first and then each committed invoice. The first failure ends the
        // sequence, leaving the remaining IDs to the retry.
        FDM->Stock().SetGoodsBalances(source, true);
        for (qint64 id : CommittedIDs)
            FDM->Stock().SetGoodsBalances(id, true);
    } catch (const Exception &) {
        // The data module's timer retries the registers; the split itself stands.
    }
}

std::vector<qint64> DivNaklRun(TDM *dm, const TSplitProfile &profile, const TSplitRequest &r, fb::Database *db)
{
    TInvoiceSplit split(dm, profile, db);
    // Run makes the same check and throws. Checking here first shows a refusal as a plain hint,
    // without the failure header, and leaves the balances alone.
    const QString refusal = split.Check(r);
    if (!refusal.isEmpty()) {
        CreateHintE(refusal);
        return {};
    }
    try {
        split.Run(r);
    } catch (const Exception &e) {
        CreateHintE(e.message(), QString::fromUtf8(kFailHeader));
    }
    // Also done after a failure, because earlier passes may have been committed. For the same
    // reason the returned list can hold IDs although an error was shown.
    split.SetBalances(r.DocID);
    return split.CommittedIDs;
}
