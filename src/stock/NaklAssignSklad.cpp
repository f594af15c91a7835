/*
 * Builds two Firebird execute block reports that match invoices with the documents their goods
 * moved on to, and adds up the rows they return. Each report yields one header row per invoice,
 * then detail rows: per recipient in the first, per generated incoming invoice in the second.
 * Header rows carry the invoice's own sums and no ASSIGN_ID_STORAGE, while detail rows carry null
 * SUMMARY and BALANCE columns. SumAssignResult depends on that split to count each invoice once
 * and to group the details by recipient. The thread classes run the query through their base
 * Execute and then compute the totals from the returned rows.
 */
#include "NaklAssignSklad.h"

#include "Field.h"
#include "TaxSummaryUnit.h"

#include <QStringList>

namespace {

// These names are both the result columns and the variables that the block's body fills, so a
// rename must be repeated in BuildPrAssignQuery and in the field lookups of SumAssignResult. This
// list has no ASSIGN_ID, which is why AssignInvoiceToOpen reads that column for the outgoing
// report alone.
const char *const kPrReturns =
    "returns (ID TID,DATE_DOC type of column in_invoices.date_doc,NUMBER_DOC type of column in_invoices.number_doc"
    ",ID_STORAGE TID,NAME_STORAGE TNAME_NULL,ID_ORGS TID,NAME_ORG TNAME_NULL,ID_DOC_REASONS TID,NAME_DOC_REASON TNAME_NULL"
    ",SUMMARY TMONEY_NULL,SUMMARY_NDS TMONEY_NULL,ASSIGN_ID_STORAGE TID,ASSIGN_NAME_STORAGE TNAME_NULL"
    ",ASSIGN_SUMMARY TMONEY_NULL,ASSIGN_SUMMARY_NDS TMONEY_NULL,BALANCE_SUMMARY TMONEY_NULL,BALANCE_SUMMARY_NDS TMONEY_NULL)";

// The SUP and OUT sums are filled on detail rows only; the header row sets them to null. ASSIGN_ID
// is null on a header row and set on a detail row, and AssignInvoiceToOpen tells the two apart by
// it.
const char *const kRsReturns =
    "returns (ID TID,DATE_DOC type of column out_invoices.date_doc,NUMBER_DOC type of column out_invoices.number_doc"
    ",ID_STORAGE TID,NAME_STORAGE TNAME_NULL,ID_ORGS TID,NAME_ORG TNAME_NULL,ID_DOC_REASONS TID,NAME_DOC_REASON TNAME_NULL"
    ",CODE_DOC_REASON type of column doc_reasons.code"
    ",ASSIGN_DATE_DOC type of column in_invoices.date_doc,ASSIGN_NUMBER_DOC type of column in_invoices.number_doc"
    ",SUMMARY TMONEY_NULL,SUMMARY_NDS TMONEY_NULL,ASSIGN_ID TID,ASSIGN_ID_STORAGE TID,ASSIGN_NAME_STORAGE TNAME_NULL"
    ",ASSIGN_ID_ORGS TID,ASSIGN_NAME_ORG TNAME_NULL,ASSIGN_SUMMARY TMONEY_NULL,ASSIGN_SUMMARY_NDS TMONEY_NULL"
    ",ASSIGN_SUMMARY_SUP TMONEY_NULL,ASSIGN_SUMMARY_SUP_NDS TMONEY_NULL,ASSIGN_SUMMARY_OUT TMONEY_NULL"
    ",ASSIGN_SUMMARY_OUT_NDS TMONEY_NULL,ASSIGN_ID_DOC_REASONS TID,ASSIGN_CODE_DOC_REASON type of column doc_reasons.code"
    ",ASSIGN_NAME_DOC_REASON TNAME_NULL,BALANCE_SUMMARY TMONEY_NULL,BALANCE_SUMMARY_NDS TMONEY_NULL)";

// A fractional quantity as a double.
QString qty(const QString &alias)
{
    // %1 is replaced at both places, so the numerator and its denominator come from the same table
    // alias.
    return QStringLiteral("get_rational_dbl(%1.quantity,%1.quantity_dnmr,-6)").arg(alias);
}
// Sum of price × quantity and the sum of its VAT part at the rate column.
QString amount(const QString &price, const QString &quantity)
{
    // The cast sits inside the sum, so each row's product is turned into a double before the rows
    // are added.
    return QStringLiteral("sum(cast(") + price + QLatin1Char('*') + quantity + QStringLiteral(" as double precision))");
}
QString vat(const QString &price, const QString &quantity, const QString &rate)
{
    // Takes the same price and quantity texts as amount, so the two sums stay comparable as long
    // as callers pass both the same arguments.
    return QStringLiteral("sum(") + GenVATSQL(stNDS, price, quantity, rate, QString(), QString(), QString()) + QLatin1Char(')');
}

// "and <condition>" of a checked list; nothing for an empty one.
QString idsLine(TAssignQuery &q, const QList<qint64> &ids, const QString &field, const QString &tag)
{
    // An empty list means no restriction. The empty string returned here is dropped from the
    // statement by the builders' removeAll.
    if (ids.isEmpty())
        return QString();
    // The list is stored in the query under the same tag that GenIDsInSQL puts into the condition.
    // The tag therefore has to be the same in both calls and different for each list of one query.
    q.IDArr.Add(0, tag, ids);
    return QStringLiteral("    and ") + GenIDsInSQL(field, ids, tag);
}

// The header of the block: P_EMPTY and the dates that are set, as bound parameters.
QString header(TAssignQuery &q, const std::vector<std::pair<const char *, DateTime>> &dates)
{
    // P_EMPTY stands first in every block, so the parentheses are never empty and each date can be
    // appended with a leading comma. With only PDATEFROM set the text becomes "execute block
    // (P_EMPTY smallint = :P_EMPTY,PDATEFROM DATE = :PDATEFROM)".
    QString s = QStringLiteral("execute block (P_EMPTY smallint = :P_EMPTY");
    for (const auto &d : dates) {
        // A date of 0 is not declared at all. dateLine leaves out its condition by the same test,
        // so the body never refers to an undeclared parameter.
        if (d.second == 0)
            continue;
        const QString name = QLatin1String(d.first);
        s += QLatin1Char(',') + name + QStringLiteral(" DATE = :") + name;
        // The block parameter is a DATE, so the time of day is cut off before binding.
        q.Params.push_back({name, Variant::fromDateTime(dt::DateOf(d.second))});
    }
    return s + QLatin1Char(')');
}

QString dateLine(DateTime d, const QString &field, const char *op, const char *param)
{
    // The name after the colon refers to the block parameter declared by header, so param must
    // match the name given there for the same date.
    return d == 0 ? QString() : QStringLiteral("    and ") + field + QLatin1Char(' ') + QLatin1String(op) + QStringLiteral(" :") +
                                    QLatin1String(param);
}

} // namespace

// The outer cursor walks the incoming invoices. For each one the block first computes the
// transferred sums, then suspends a header row, then blanks the invoice's columns and suspends one
// row per recipient. ID is not blanked, so a detail row still tells which invoice it belongs to.
// The next fetch of the cursor refills the blanked variables, so the blanking does not leak into
// the following invoice.
TAssignQuery BuildPrAssignQuery(const TPrAssignInput &In)
{
    TAssignQuery q;
    QStringList s;
    // The names in this list must agree with those given to dateLine below: PDATEFROM and PDATETO
    // limit the incoming invoices, PRSDATEFROM and PRSDATETO the outgoing ones.
    s << header(q, {{"PDATEFROM", In.PrDateFrom}, {"PDATETO", In.PrDateTo}, {"PRSDATEFROM", In.RsDateFrom}, {"PRSDATETO", In.RsDateTo}})
      << QString::fromUtf8(kPrReturns) << QStringLiteral("as") << QStringLiteral("begin");
    // the incoming invoices
    s << QStringLiteral("  for select i.id,i.date_doc,i.number_doc,i.id_storage,i.id_orgs,i.id_doc_reasons"
                        ",i.SUMMARY_PRICE as SUMMARY,i.SUMMARY_NDS")
      << QStringLiteral("  from in_invoices i") << QStringLiteral("  where 1=1")
      << idsLine(q, In.Reasons, QStringLiteral("i.id_doc_reasons"), QStringLiteral("EditPrihOsnov"))
      << idsLine(q, In.Storages, QStringLiteral("i.id_storage"), QStringLiteral("EditSklad"))
      << dateLine(In.PrDateFrom, QStringLiteral("i.date_doc"), ">=", "PDATEFROM")
      << dateLine(In.PrDateTo, QStringLiteral("i.date_doc"), "<=", "PDATETO")
      << QStringLiteral("  order by i.date_doc,i.number_doc,i.id,i.id_storage")
      << QStringLiteral("  into :ID,:DATE_DOC,:NUMBER_DOC,:ID_STORAGE,:ID_ORGS,:ID_DOC_REASONS,:SUMMARY,:SUMMARY_NDS")
      << QStringLiteral("  do begin");
    // what left by transfers: the incoming row's price and rate, the transfer row's quantity
    const QString sums = amount(QStringLiteral("ir.price"), qty(QStringLiteral("r"))) + QLatin1Char(',') +
                         vat(QStringLiteral("ir.price"), qty(QStringLiteral("r")), QStringLiteral("ir.nds"));
    // Shared by the total and by the per-recipient select. Here i is the outgoing invoice, whereas
    // in the outer cursor i is the incoming one; the two statements are tied together only by :ID.
    // The condition on invoice_type keeps other kinds of outgoing invoices out of the sums.
    const QStringList from = {QStringLiteral("    from in_invoices_rows ir"),
                              QStringLiteral("      join out_invoices_rows r on r.id_in_invoices_rows = ir.id"),
                              QStringLiteral("      join out_invoices i on i.id = r.id_out_invoices"),
                              QStringLiteral("      join doc_reasons dr on dr.id = i.id_doc_reasons"),
                              QStringLiteral("    where ir.id_in_invoices = :ID and dr.invoice_type = 1"),
                              dateLine(In.RsDateFrom, QStringLiteral("i.date_doc"), ">=", "PRSDATEFROM"),
                              dateLine(In.RsDateTo, QStringLiteral("i.date_doc"), "<=", "PRSDATETO")};
    // A sum over no rows gives null, so coalesce makes it 0 and the balance stays equal to the
    // invoice's sum. With SUMMARY 1000 and transfers worth 250 the balance is 750; without
    // transfers it is 1000. When OnlyWithPerebros is set, an invoice whose transferred sum rounds
    // to 0.00 gives neither a header nor detail rows, since both are inside the same begin block.
    s << QStringLiteral("    select ") + sums << from
      << idsLine(q, In.AssignStorages, QStringLiteral("i.id_storage"), QStringLiteral("EditSkladAssign"))
      << QStringLiteral("    into :ASSIGN_SUMMARY,:ASSIGN_SUMMARY_NDS;")
      << QStringLiteral("    ASSIGN_SUMMARY = coalesce(ASSIGN_SUMMARY,0);")
      << QStringLiteral("    ASSIGN_SUMMARY_NDS = coalesce(ASSIGN_SUMMARY_NDS,0);")
      << QStringLiteral("    BALANCE_SUMMARY = SUMMARY - ASSIGN_SUMMARY;")
      << QStringLiteral("    BALANCE_SUMMARY_NDS = SUMMARY_NDS - ASSIGN_SUMMARY_NDS;")
      << (In.OnlyWithPerebros ? QStringLiteral("    if (round(ASSIGN_SUMMARY,2) > 0) then") : QStringLiteral("    if (1=1) then"))
      << QStringLiteral("    begin");
    // the header row
    s << QStringLiteral("      NAME_ORG = null; NAME_STORAGE = null; NAME_DOC_REASON = null;")
      << QStringLiteral("      select name from orgs where id = :ID_ORGS into :NAME_ORG;")
      << QStringLiteral("      select name from orgs where id = :ID_STORAGE into :NAME_STORAGE;")
      << QStringLiteral("      select name from doc_reasons where id = :ID_DOC_REASONS into :NAME_DOC_REASON;")
      << QStringLiteral("      ASSIGN_ID_STORAGE = null; ASSIGN_NAME_STORAGE = null;") << QStringLiteral("      suspend;");
    // one detail row per recipient
    s << QStringLiteral("      DATE_DOC = null; NUMBER_DOC = null; ID_STORAGE = null; ID_ORGS = null; NAME_ORG = null;")
      << QStringLiteral("      NAME_STORAGE = null; ID_DOC_REASONS = null; NAME_DOC_REASON = null; SUMMARY = null; SUMMARY_NDS = null;")
      << QStringLiteral("      BALANCE_SUMMARY = null; BALANCE_SUMMARY_NDS = null;")
      << QStringLiteral("    for select i.id_orgs,") + sums << from << QStringLiteral("    group by i.id_orgs")
      << QStringLiteral("    into :ASSIGN_ID_STORAGE,:ASSIGN_SUMMARY,:ASSIGN_SUMMARY_NDS") << QStringLiteral("    do begin")
      << QStringLiteral("      ASSIGN_NAME_STORAGE = null;")
      << QStringLiteral("      select name from orgs where id = :ASSIGN_ID_STORAGE into :ASSIGN_NAME_STORAGE;")
      << QStringLiteral("      suspend;") << QStringLiteral("    end") << QStringLiteral("    end") << QStringLiteral("  end")
      << QStringLiteral("end");
    // Conditions that were not needed were added as empty strings. Removing them keeps blank lines
    // out of the statement; QString() compares equal to any empty string.
    s.removeAll(QString());
    q.SQL = s.join(QStringLiteral("\r\n"));
    return q;
}

// Has the same shape as BuildPrAssignQuery, but walks the outgoing invoices and compares each with
// the incoming rows linked to its own rows. The detail rows are grouped by incoming invoice, so
// one outgoing invoice can be followed by several of them.
TAssignQuery BuildRsAssignQuery(const TRsAssignInput &In)
{
    TAssignQuery q;
    QStringList s;
    // Only the outgoing invoices are limited by date here; the linked incoming invoices are taken
    // whatever their date.
    s << header(q, {{"PDATEFROM", In.DateFrom}, {"PDATETO", In.DateTo}}) << QString::fromUtf8(kRsReturns) << QStringLiteral("as")
      << QStringLiteral("begin");
    // With OnlyInternalDocs the join and its condition must be added together, because
    // o.is_storage needs the alias o. It keeps only invoices whose id_orgs is itself a storage.
    s << QStringLiteral("  for select i.id,i.date_doc,i.number_doc,i.id_storage,i.id_orgs,i.id_doc_reasons"
                        ",i.SUMMARY_PRICE as SUMMARY,i.SUMMARY_NDS")
      << QStringLiteral("  from out_invoices i")
      << (In.OnlyInternalDocs ? QStringLiteral("    join orgs o on o.id = i.id_orgs") : QString())
      << QStringLiteral("  where 1=1") << (In.OnlyInternalDocs ? QStringLiteral("    and o.is_storage = 1") : QString())
      << idsLine(q, In.Reasons, QStringLiteral("i.id_doc_reasons"), QStringLiteral("ListDocReasons"))
      << idsLine(q, In.Storages, QStringLiteral("i.id_storage"), QStringLiteral("EditSklad"))
      << dateLine(In.DateFrom, QStringLiteral("i.date_doc"), ">=", "PDATEFROM")
      << dateLine(In.DateTo, QStringLiteral("i.date_doc"), "<=", "PDATETO")
      << QStringLiteral("  order by i.date_doc,i.number_doc,i.id,i.id_storage")
      << QStringLiteral("  into :ID,:DATE_DOC,:NUMBER_DOC,:ID_STORAGE,:ID_ORGS,:ID_DOC_REASONS,:SUMMARY,:SUMMARY_NDS")
      << QStringLiteral("  do begin");
    // the incoming rows generated from the invoice's rows, at the outgoing row's price and rate
    const QString jq = qty(QStringLiteral("jr"));
    // The quantity comes from the incoming row but the price and rate from the outgoing one, so
    // the balance shows goods not taken in rather than a difference in prices. For 10 units sent
    // at 100 and 8 taken in, the assigned sum is 800 and the balance 200, whatever price the
    // incoming row has.
    const QString sums = amount(QStringLiteral("r.price"), jq) + QLatin1Char(',') + vat(QStringLiteral("r.price"), jq, QStringLiteral("r.nds"));
    // Both joins are inner, so an outgoing row without a linked incoming row adds nothing to the
    // assigned sum and its value stays in the balance.
    const QStringList from = {QStringLiteral("    from out_invoices_rows r"),
                              QStringLiteral("      join in_invoices_rows_join j on j.id_out_invoices_rows = r.id"),
                              QStringLiteral("      join in_invoices_rows jr on jr.id = j.id_in_invoices_rows"),
                              QStringLiteral("    where r.id_out_invoices = :ID")};
    // The test is for inequality, so a negative balance, where more was taken in than sent, is
    // kept as well. A null SUMMARY makes the balance null, and the condition then fails and the
    // invoice is left out.
    s << QStringLiteral("    select ") + sums << from << QStringLiteral("    into :ASSIGN_SUMMARY,:ASSIGN_SUMMARY_NDS;")
      << QStringLiteral("    ASSIGN_SUMMARY = coalesce(ASSIGN_SUMMARY,0);")
      << QStringLiteral("    ASSIGN_SUMMARY_NDS = coalesce(ASSIGN_SUMMARY_NDS,0);")
      << QStringLiteral("    BALANCE_SUMMARY = SUMMARY - ASSIGN_SUMMARY;")
      << QStringLiteral("    BALANCE_SUMMARY_NDS = SUMMARY_NDS - ASSIGN_SUMMARY_NDS;")
      << (In.OnlyNonZeroBalance ? QStringLiteral("    if (zvroundto(BALANCE_SUMMARY,-3) <> 0) then") : QStringLiteral("    if (1=1) then"))
      << QStringLiteral("    begin");
    // The names are set to null first because a PSQL select into that finds no row leaves its
    // variables unchanged, and the previous invoice's names would be shown again. The ASSIGN
    // columns are cleared for the same reason: they still hold the last detail row of the invoice
    // before.
    s << QStringLiteral("      NAME_ORG = null; NAME_STORAGE = null; NAME_DOC_REASON = null; CODE_DOC_REASON = null;")
      << QStringLiteral("      select name from orgs where id = :ID_ORGS into :NAME_ORG;")
      << QStringLiteral("      select name from orgs where id = :ID_STORAGE into :NAME_STORAGE;")
      << QStringLiteral("      select name,code from doc_reasons where id = :ID_DOC_REASONS into :NAME_DOC_REASON,:CODE_DOC_REASON;")
      << QStringLiteral("      ASSIGN_DATE_DOC = null; ASSIGN_NUMBER_DOC = null; ASSIGN_ID = null; ASSIGN_ID_STORAGE = null;")
      << QStringLiteral("      ASSIGN_NAME_STORAGE = null; ASSIGN_ID_ORGS = null; ASSIGN_NAME_ORG = null;")
      << QStringLiteral("      ASSIGN_SUMMARY_SUP = null; ASSIGN_SUMMARY_SUP_NDS = null; ASSIGN_SUMMARY_OUT = null;")
      << QStringLiteral("      ASSIGN_SUMMARY_OUT_NDS = null; ASSIGN_ID_DOC_REASONS = null; ASSIGN_CODE_DOC_REASON = null;")
      << QStringLiteral("      ASSIGN_NAME_DOC_REASON = null;") << QStringLiteral("      suspend;");
    // one detail row per generated incoming invoice
    s << QStringLiteral("      DATE_DOC = null; NUMBER_DOC = null; ID_STORAGE = null; NAME_STORAGE = null; ID_ORGS = null;")
      << QStringLiteral("      NAME_ORG = null; ID_DOC_REASONS = null; NAME_DOC_REASON = null; CODE_DOC_REASON = null;")
      << QStringLiteral("      SUMMARY = null; SUMMARY_NDS = null; BALANCE_SUMMARY = null; BALANCE_SUMMARY_NDS = null;")
      << QStringLiteral("    for select jr.id_in_invoices,") + sums + QLatin1Char(',') +
             amount(QStringLiteral("jr.price"), jq) + QLatin1Char(',') + vat(QStringLiteral("jr.price"), jq, QStringLiteral("jr.nds")) +
             QLatin1Char(',') + amount(QStringLiteral("jr.price_out"), jq) + QLatin1Char(',') +
             vat(QStringLiteral("jr.price_out"), jq, QStringLiteral("jr.nds"))
      << from << QStringLiteral("    group by jr.id_in_invoices")
      << QStringLiteral("    into :ASSIGN_ID,:ASSIGN_SUMMARY,:ASSIGN_SUMMARY_NDS,:ASSIGN_SUMMARY_SUP,:ASSIGN_SUMMARY_SUP_NDS,"
                        ":ASSIGN_SUMMARY_OUT,:ASSIGN_SUMMARY_OUT_NDS")
      << QStringLiteral("    do begin")
      << QStringLiteral("      select ii.id_orgs,ii.id_doc_reasons,ii.id_storage,ii.date_doc,ii.number_doc from in_invoices ii where ii.id = :ASSIGN_ID")
      << QStringLiteral("      into :ASSIGN_ID_ORGS,:ASSIGN_ID_DOC_REASONS,:ASSIGN_ID_STORAGE,:ASSIGN_DATE_DOC,:ASSIGN_NUMBER_DOC;")
      << QStringLiteral("      ASSIGN_NAME_ORG = null; ASSIGN_NAME_STORAGE = null; ASSIGN_NAME_DOC_REASON = null; ASSIGN_CODE_DOC_REASON = null;")
      << QStringLiteral("      select name from orgs where id = :ASSIGN_ID_ORGS into :ASSIGN_NAME_ORG;")
      << QStringLiteral("      select name from orgs where id = :ASSIGN_ID_STORAGE into :ASSIGN_NAME_STORAGE;")
      << QStringLiteral("      select name,code from doc_reasons where id = :ASSIGN_ID_DOC_REASONS into :ASSIGN_NAME_DOC_REASON,:ASSIGN_CODE_DOC_REASON;")
      << QStringLiteral("      suspend;") << QStringLiteral("    end") << QStringLiteral("    end") << QStringLiteral("  end")
      << QStringLiteral("end");
    s.removeAll(QString());
    q.SQL = s.join(QStringLiteral("\r\n"));
    return q;
}

// Gives the dataset its columns afresh and leaves it open and empty, ready for SumAssignResult.
void CreateAssignSummary(MemDataSet &Summary)
{
    // Closing comes before the fields and definitions are dropped, so the routine can also be run
    // on a dataset that is already open.
    Summary.Close();
    Summary.ClearFields();
    FieldDefs &d = Summary.GetFieldDefs();
    d.Clear();
    d.Add(QStringLiteral("ID"), ftLargeint);
    d.Add(QStringLiteral("NAME"), ftString, 300);
    d.Add(QStringLiteral("SUMMARY"), ftCurrency);
    d.Add(QStringLiteral("SUMMARY_NDS"), ftCurrency);
    Summary.CreateDataSet();
    // The index may already be defined when the dataset is built a second time, hence the check.
    // Making it current lists the recipients by ID.
    if (!Summary.FindIndexDef(QStringLiteral("ID")))
        Summary.AddIndex(QStringLiteral("ID"), QStringLiteral("ID"));
    Summary.SetIndexName(QStringLiteral("ID"));
}

// Takes the totals from the header rows and the per-recipient sums from the detail rows in a
// single pass. For a header of 1000 with balance 750 and details of 150 for recipient 7 and 100
// for recipient 9, the totals are 1000 and 750 and Summary gets 150 and 100. Sums are added to
// what Summary already holds, so it has to be empty before a new result is counted.
TAssignTotals SumAssignResult(DataSet &Result, MemDataSet *Summary)
{
    TAssignTotals t;
    if (!Result.Active())
        return t;
    // A missing column and a null value both count as zero. This is what lets detail rows, with
    // their null sums, pass through the totals without changing them.
    auto money = [](Field *f) { return !f || f->IsNull() ? Currency() : f->Value().toCurrency(); };
    Field *sum = Result.FieldByName(QStringLiteral("SUMMARY")), *nds = Result.FieldByName(QStringLiteral("SUMMARY_NDS"));
    Field *bal = Result.FindField(QStringLiteral("BALANCE_SUMMARY")), *balNds = Result.FindField(QStringLiteral("BALANCE_SUMMARY_NDS"));
    // May be absent from the result, in which case only the totals are computed. When it is
    // present, ASSIGN_NAME_STORAGE must be too, because its value is read without a check.
    Field *recipient = Result.FindField(QStringLiteral("ASSIGN_ID_STORAGE"));
    Field *recipientName = Result.FindField(QStringLiteral("ASSIGN_NAME_STORAGE"));
    Field *asum = Result.FindField(QStringLiteral("ASSIGN_SUMMARY")), *ands = Result.FindField(QStringLiteral("ASSIGN_SUMMARY_NDS"));
    for (Result.First(); !Result.Eof(); Result.Next()) {
        t.Summary += money(sum);
        t.SummaryNDS += money(nds);
        t.Balance += money(bal);
        t.BalanceNDS += money(balNds);
        // A header row has no recipient. Its ASSIGN_SUMMARY is already the sum over the
        // recipients, so adding it here as well would count the transfers twice.
        if (!Summary || !recipient || recipient->IsNull())
            continue;
        const qint64 id = recipient->AsLargeInt();
        // The first row of a recipient creates its record with zero sums and posts it; the edit
        // below then adds to new and existing records alike. The name is the one met first.
        if (!Summary->Locate(QStringLiteral("ID"), Variant(id))) {
            Summary->Append();
            Summary->FieldByName(QStringLiteral("ID"))->SetValue(Variant(id));
            Summary->FieldByName(QStringLiteral("NAME"))->SetValue(recipientName->Value());
            Summary->FieldByName(QStringLiteral("SUMMARY"))->SetValue(Variant(Currency()));
            Summary->FieldByName(QStringLiteral("SUMMARY_NDS"))->SetValue(Variant(Currency()));
            Summary->Post();
        }
        Summary->Edit();
        Field *s = Summary->FieldByName(QStringLiteral("SUMMARY")), *n = Summary->FieldByName(QStringLiteral("SUMMARY_NDS"));
        s->SetValue(Variant(money(s) + money(asum)));
        n->SetValue(Variant(money(n) + money(ands)));
        Summary->Post();
    }
    // The pass leaves the cursor at the end, so it is put back on the first row for whoever shows
    // the result.
    Result.First();
    return t;
}

// Chooses the form class and the invoice ID for the current row. A closed or empty result gives a
// default-constructed value.
TAssignInvoice AssignInvoiceToOpen(DataSet &Result, bool OutgoingReport)
{
    if (!Result.Active() || Result.IsEmpty())
        return {};
    const qint64 id = Result.FieldByName(QStringLiteral("ID"))->AsLargeInt();
    // In the incoming report the detail rows repeat the ID of their invoice, so any row opens that
    // incoming invoice. Returning here also avoids asking for ASSIGN_ID, which that report does
    // not have.
    if (!OutgoingReport)
        return {QStringLiteral("TInInvoiceForm"), id};
    Field *assign = Result.FieldByName(QStringLiteral("ASSIGN_ID"));
    // A header row of the outgoing report opens the outgoing invoice itself, a detail row the
    // incoming invoice generated from it. With ID 12 and ASSIGN_ID 57, the detail row opens 57 as
    // an incoming invoice.
    if (assign->IsNull())
        return {QStringLiteral("TOutInvoiceForm"), id};
    return {QStringLiteral("TInInvoiceForm"), assign->AsLargeInt()};
}

TPRNaklAssignSkladDBThread::TPRNaklAssignSkladDBThread(bool CreateSuspended) : TDBThread(CreateSuspended, enUIB)
{
    DirectRows = true;
    // The summary table is built once, here, and Execute only adds to it, so its sums belong to a
    // single run of the thread.
    CreateAssignSummary(CDSSummary);
}

void TPRNaklAssignSkladDBThread::Execute()
{
    TDBThread::Execute();
    // The base Execute must come first, as it supplies the rows. After a termination or without an
    // open result, the totals and the summary are left as they were.
    if (Terminated() || !ReturnData() || !ReturnData()->Active())
        return;
    SetProgressText(QStringLiteral("Расчет сумм"));
    Totals = SumAssignResult(*ReturnData(), &CDSSummary);
}

TRSNaklAssignSkladDBThread::TRSNaklAssignSkladDBThread(bool CreateSuspended) : TDBThread(CreateSuspended, enUIB) { DirectRows = true; }

void TRSNaklAssignSkladDBThread::Execute()
{
    TDBThread::Execute();
    if (Terminated() || !ReturnData() || !ReturnData()->Active())
        return;
    // This result has ASSIGN_ID_STORAGE too, so passing no summary table is what limits the pass
    // to the overall totals.
    Totals = SumAssignResult(*ReturnData(), nullptr);
}
