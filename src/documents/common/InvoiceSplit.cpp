#include "InvoiceSplit.h"

#include "DM.h"
#include "StockService.h"
#include "DataSet.h"
#include "DocNumbering.h"
#include "Exceptions.h"
#include "FbOneCall.h"
#include "FbStatement.h"
#include "Rounding.h"
#include "WorkScope.h"
#include "zvShowHintUnit.h"

#include <map>
#include <memory>

namespace invsplit {

const char kNoSelection[] = "Не выделено ни одной позиции в накладной";
const char kTooMuch[] = "Количество для разделения больше количества в позиции: ";
const char kFailHeader[] = "Ошибка в процедуре деления накладной";

// The columns of the two inserts; a column the table lacks is left out when the statement is
// made (composeInsert). TIME_DOC takes the time of the write and DOC_STATUS 0.
const char kInHeaderColumns[] =
    "NUMBER_DOC,NUMBER_DOC_ORGS,DATE_DOC,DATE_DOC_ORGS,DATE_FACT_ORGS,NUMBER_FACT_ORGS,ID_STORAGE,ID_DOC_REASONS,"
    "PAY_DEADLINE,ID_ORGS,ID_ORGS_CONSIGNOR,ID_ORGS_AGENT,DATE_SHIPPING,INFO_ORG,INFO_STORAGE,INFO_REASON,TIME_DOC,"
    "DOC_STATUS,ID_IN_ORGS_CONTRACTS,CASH_SERIAL_NUM,CASH_SESSION,CASH_NUMBER_DOC,ID_IMPORT_INVOICES,INFO_PREQ,"
    "ID_ORGS_SOURCE_OF_FINANCE";
const char kInRowColumns[] =
    "id_in_invoices,id_cards,id_goods,quantity,quantity_dnmr,place_cap,place_cap1,price,price_out,nds,nds_out,"
    "summary_price,summary_nds,summary_price_out,summary_nds_out,summary_price_manual,summary_nds_manual,"
    "id_import_invoices_rows,comments,cash_section";
const char kOutHeaderColumns[] =
    "NUMBER_DOC,NUMBER_DOC_EXT,DATE_DOC,NUMBER_FACT,ID_STORAGE,ID_DOC_REASONS,DISCOUNT_PERCENT,PAY_DEADLINE,ID_ORGS,"
    "ID_ORGS_CONSIGNEE,ID_ORGS_AGENT,DATE_SHIPPING,INFO_ORG,INFO_STORAGE,INFO_REASON,TIME_DOC,DOC_STATUS,CAN_EXPORT,"
    "NAME_ORG,ID_OUT_ORGS_CONTRACTS,ID_ORGS_ACCOUNTS,CASH_SERIAL_NUM,CASH_SESSION,CASH_NUMBER_DOC,INFO_PREQ";
const char kOutRowColumns[] =
    "id_out_invoices,id_in_invoices_rows,id_goods,quantity,quantity_dnmr,place_cap,place_cap1,price,nds,summary_price,"
    "summary_nds,summary_price_manual,summary_nds_manual,comments,cash_section";

// "insert into <table>(<columns>) values (<params>) returning (ID)" over the listed columns the
// table has (the names are the constants above, checked against the table's metadata).
QString composeInsert(fb::Transaction *tr, const QString &table, const char *columns)
{
    QSet<QString> present;
    for (const Variant &v : fb::QueryValuesRows(tr, QStringLiteral("select trim(rdb$field_name) from rdb$relation_fields "
                                                                    "where rdb$relation_name = :t"),
                                                 {table.toUpper()}))
        present.insert(v.toString().toUpper());
    QStringList cols, vals;
    for (const QString &c : QString::fromLatin1(columns).split(QLatin1Char(','))) {
        const QString u = c.trimmed().toUpper();
        if (!present.contains(u))
            continue;
        cols << u;
        vals << (u == QLatin1String("TIME_DOC")     ? QStringLiteral("cast(current_timestamp as time)")
                 : u == QLatin1String("DOC_STATUS") ? QStringLiteral("0")
                                                    : QLatin1Char(':') + u);
    }
    return QStringLiteral("insert into ") + table + QLatin1Char('(') + cols.join(QLatin1Char(',')) +
           QStringLiteral(") values (") + vals.join(QLatin1Char(',')) + QStringLiteral(") returning (ID)");
}

// What hangs on a row ID and follows a row moved whole (old ID :old, new ID :new).
const char *const kInCarry[] = {
    "update cards set id_in_invoices_rows = :new where id_in_invoices_rows = :old",
    "update in_invoices_marks set id_in_invoices_rows = :new where id_in_invoices_rows = :old",
    "update in_invoices_rows_join set id_in_invoices_rows = :new where id_in_invoices_rows = :old",
    "update in_invoices_rows_block set id = :new where id = :old",
};
const char *const kOutCarry[] = {
    "update out_invoices_marks set id_out_invoices_rows = :new where id_out_invoices_rows = :old",
    "update out_invoices_rows_gifts set id_out_invoices_rows = :new where id_out_invoices_rows = :old",
    "update out_invoices_rows_gifts set id_out_invoices_rows_parent = :new where id_out_invoices_rows_parent = :old",
    "update in_invoices_rows_join set id_out_invoices_rows = :new where id_out_invoices_rows = :old",
};

// An incoming header's stored totals: the sums of its rows (as the incoming save writes them).
const char kInTotals[] =
    "update in_invoices a set summary_price = (select coalesce(sum(summary_price), 0) from in_invoices_rows "
    "where id_in_invoices = a.id), summary_nds = (select coalesce(sum(summary_nds), 0) from in_invoices_rows "
    "where id_in_invoices = a.id), summary_price_out = (select coalesce(sum(summary_price_out), 0) from "
    "in_invoices_rows where id_in_invoices = a.id), summary_nds_out = (select coalesce(sum(summary_nds_out), 0) "
    "from in_invoices_rows where id_in_invoices = a.id) where id = :id";

double r4(double v) { return zvRoundTo(v, -4); }

// The stored sum of price × quantity and its VAT part, as the document models compute a row
// (a rate of -100: no VAT).
std::pair<Currency, Currency> rowSums(const Variant &price, const Variant &rate, TRational q)
{
    const double qd = double(q.Numerator) / double(q.Denominator ? q.Denominator : 1);
    const Currency s = Currency::fromDouble(r4(price.isNullOrEmpty() ? 0.0 : price.toCurrency().toDouble() * qd));
    const int nds = rate.isNullOrEmpty() ? 0 : int(rate.toInt64());
    const Currency v = nds == -100 ? Currency() : Currency::fromDouble(r4(s.toDouble() * nds / (100.0 + nds)));
    return {s, v};
}

TRational norm(TRational q)
{
    return MakeRational(q.Numerator, q.Denominator < 1 ? 1 : q.Denominator);
}

Variant dnmrParam(TRational q) { return q.Denominator <= 1 ? Variant::null() : Variant(qint64(q.Denominator)); }

} // namespace invsplit

using namespace invsplit;

const TSplitProfile &InSplitProfile()
{
    static const TSplitProfile p{TSplitKind::Incoming, "in_invoices", "in_invoices_rows", "id_in_invoices",
                                 kInHeaderColumns, kInRowColumns, dtInInvoice, "NUMBER_DOC_ORGS", "IsMarking",
                                 "MARKS_COUNT"};
    return p;
}

const TSplitProfile &OutSplitProfile()
{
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
    FParallelFactura = dm->Ini()->ParallelFactura();
    FMarkingIfHasMarks = dm->Ini()->MDLPIsMarkingIfHasMarks();
}

bool TInvoiceSplit::Takes(const TSplitRequest &r, const TSplitRow &row, qint64 passReason) const
{
    switch (r.Mode) {
    case 0: return r.Selected.contains(row.IDPRIMARY);
    case 1: return row.QuantityDiv.Numerator != 0;
    case 2: return row.LiveNeed;
    case 3: return row.Marking || (FMarkingIfHasMarks && row.MarksCount > 0);
    case 4: return row.Narcotic || row.Precursor;
    case 5:
        if (P.Kind != TSplitKind::Outgoing)
            return false;
        return passReason ? row.ReasonSup == passReason : r.Reasons.contains(row.ReasonSup);
    default: return false;
    }
}

QString TInvoiceSplit::Check(const TSplitRequest &r) const
{
    if (r.Mode == 0 && r.Selected.isEmpty())
        return QString::fromUtf8(kNoSelection);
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
    const bool perReason = P.Kind == TSplitKind::Outgoing && r.ManyNakl && !r.Reasons.isEmpty() && r.Mode == 5;
    if (perReason)
        for (qint64 reason : r.Reasons)
            CommittedIDs.push_back(pass(r, reason));
    else
        CommittedIDs.push_back(pass(r, 0));
    return CommittedIDs;
}

qint64 TInvoiceSplit::pass(const TSplitRequest &r, qint64 passReason)
{
    const QString header = QLatin1String(P.HeaderTable), rowsTable = QLatin1String(P.RowsTable),
                  link = QLatin1String(P.RowsLink);
    fb::WorkScope scope(FDB, true);
    fb::Transaction *tr = scope.transaction();
    fb::StatementSet set;
    auto run = [&](const QString &sql, const fb::VarArr &v) { return set.Value(tr, sql, v); };

    // The source header.
    fb::Statement src(nullptr, tr);
    src.SetSQL(QStringLiteral("select * from ") + header + QStringLiteral(" where id =:id"));
    src.SetParam(QStringLiteral("id"), r.DocID);
    src.Execute();
    if (!src.HasRow())
        throw Exception(QStringLiteral("Не найдена накладная с ID = ") + QString::number(r.DocID));
    run(QStringLiteral("update ") + header + QStringLiteral(" set doc_status = 2 where id = :id"), {r.DocID});

    // The new header: the source's columns, new numbers.
    fb::Statement ins(nullptr, tr);
    ins.SetSQL(composeInsert(tr, header, P.HeaderColumns));
    ins.Prepare();
    for (int i = 0; i < ins.ParamCount(); ++i) {
        const int c = src.FieldIndex(ins.ParamName(i));
        if (c >= 0)
            ins.SetParam(i, src.Value(c));
    }
    const qint64 storage = src.Value(QStringLiteral("ID_STORAGE")).toInt64();
    const qint64 reason = src.Value(QStringLiteral("ID_DOC_REASONS")).toInt64();
    const DateTime date = src.Value(QStringLiteral("DATE_DOC")).toDateTime();
    src.Close();
    const QString number = TDocNumbering(FDB, FDM->Ini()).DrawDocNumber(tr, P.NumberKind, storage, date, reason);
    const QString facture =
        FParallelFactura ? number : FDM->Numbering().GetNewDocNumber(nullptr, dtOutInvoiceFactura, storage, date, reason);
    ins.SetParam(QStringLiteral("NUMBER_DOC"), number.toLongLong());
    ins.SetParam(QString::fromLatin1(P.FactureParam), facture);
    ins.Execute();
    const qint64 newId = ins.Value(0).toInt64();
    ins.Close();

    // The row statements.
    fb::Statement rowIns(nullptr, tr);
    rowIns.SetSQL(composeInsert(tr, rowsTable, P.RowColumns));
    rowIns.Prepare();
    fb::Statement rowSel(nullptr, tr);
    rowSel.SetSQL(QStringLiteral("select * from ") + rowsTable + QStringLiteral(" where id = :id"));
    const QString delSQL = QStringLiteral("delete from ") + rowsTable + QStringLiteral(" where id = :id");
    const bool incoming = P.Kind == TSplitKind::Incoming;
    const QString sumsSQL =
        incoming ? QStringLiteral("update in_invoices_rows set quantity = :quantity, quantity_dnmr = :quantity_dnmr, "
                                  "summary_price = :sp, summary_nds = :sn, summary_price_out = :spo, summary_nds_out = :sno, "
                                  "summary_price_manual = 1, summary_nds_manual = 1 where id = :id")
                 : QStringLiteral("update out_invoices_rows set quantity = :quantity, quantity_dnmr = :quantity_dnmr, "
                                  "summary_price = :sp, summary_nds = :sn, summary_price_manual = 1, "
                                  "summary_nds_manual = 1 where id = :id");
    auto writeSums = [&](qint64 id, TRational q, const std::map<QString, Variant> &row) {
        auto v = [&row](const char *n) {
            auto it = row.find(QLatin1String(n));
            return it == row.end() ? Variant::null() : it->second;
        };
        const auto s = rowSums(v("PRICE"), v("NDS"), q);
        fb::VarArr p{q.Numerator, dnmrParam(q), s.first, s.second};
        if (incoming) {
            const auto o = rowSums(v("PRICE_OUT"), v("NDS_OUT"), q);
            p.push_back(o.first);
            p.push_back(o.second);
        }
        p.push_back(id);
        run(sumsSQL, p);
    };

    for (const TSplitRow &row : r.Rows) {
        if (!Takes(r, row, passReason))
            continue;
        rowSel.SetParam(QStringLiteral("id"), row.ID);
        rowSel.Execute();
        if (!rowSel.HasRow()) {
            rowSel.Close();
            continue;
        }
        std::map<QString, Variant> stored;
        for (int i = 0; i < rowSel.FieldCount(); ++i)
            stored[rowSel.Field(i).Alias.toUpper()] = rowSel.Value(i);
        rowSel.Close();
        for (int i = 0; i < rowIns.ParamCount(); ++i) {
            auto it = stored.find(rowIns.ParamName(i).toUpper());
            rowIns.SetParam(i, it == stored.end() ? Variant::null() : it->second);
        }
        rowIns.SetParam(link, newId);
        const bool whole = r.Mode != 1 || row.QuantityDiv == row.Quantity;
        if (whole) {
            rowIns.Execute();
            const qint64 moved = rowIns.Value(0).toInt64();
            rowIns.Close();
            const auto &carry = incoming ? kInCarry : kOutCarry;
            for (const char *sql : carry)
                run(QString::fromLatin1(sql), {moved, row.ID});
            run(delSQL, {row.ID});
        } else {
            rowIns.SetParam(QStringLiteral("quantity"), row.QuantityDiv.Numerator);
            rowIns.SetParam(QStringLiteral("quantity_dnmr"), dnmrParam(row.QuantityDiv));
            rowIns.Execute();
            const qint64 part = rowIns.Value(0).toInt64();
            rowIns.Close();
            writeSums(part, row.QuantityDiv, stored);
            const TRational rest = row.Quantity - row.QuantityDiv;
            if (rest.Numerator == 0)
                run(delSQL, {row.ID});
            else
                writeSums(row.ID, norm(rest), stored);
        }
    }
    if (incoming) {
        run(QString::fromLatin1(kInTotals), {r.DocID});
        run(QString::fromLatin1(kInTotals), {newId});
    }
    run(QStringLiteral("update ") + header + QStringLiteral(" set doc_status = 1 where id = :id"), {r.DocID});
    run(QStringLiteral("update ") + header + QStringLiteral(" set doc_status = 1 where id = :id"), {newId});
    set.clear();
    scope.Commit();
    return newId;
}

void TInvoiceSplit::SetBalances(qint64 source)
{
    try {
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
    split.SetBalances(r.DocID);
    return split.CommittedIDs;
}
