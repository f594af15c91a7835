/*
 * Runs the cross report of intervals against document reasons and writes its statement. The
 * builder must fill the thread first, as the row step uses its reason IDs and totals set, and the
 * run reads its parameters. Rows are completed one at a time while they are fetched; indexing and
 * gap filling wait until the whole result is there.
 */
#include "CrossDocReasonDatesDBThread.h"

#include "MemDataSet.h"

TCrossDocReasonDatesDBThread::TCrossDocReasonDatesDBThread(bool CreateSuspended, TDBEngineType pEngineType)
    : TDBThread(CreateSuspended, pEngineType)
{
    // Rows are copied one by one only with a per-record handler: the default is the report's step.
    OnPostRecord = [this](TDBThread *, DataSet *Row) { PostRecordStep(Row); };
}

void TCrossDocReasonDatesDBThread::SetNameField(DataSet *Row) { CrossSetNameField(Row, GetParam(QStringLiteral("DETAIL")).toInt()); }

// The total and the name are written into the row before it is added to the totals set. A handler
// that replaces the default OnPostRecord has to call this itself, or these values stay null.
void TCrossDocReasonDatesDBThread::PostRecordStep(DataSet *Row)
{
    CrossRowTotalReasons(Row, ReasonIDs, FRows);
    SetNameField(Row);
    CrossAddToSummary(Row, CDSSummary);
}

void TCrossDocReasonDatesDBThread::DoPostRecord(DataSet *Sender)
{
    // The counter goes up after the base call, so a step run inside that call sees 0 for the first
    // row.
    TDBThread::DoPostRecord(Sender);
    ++FRows;
}

void TCrossDocReasonDatesDBThread::Execute()
{
    FRows = 0;
    TDBThread::Execute();
    auto *cds = dynamic_cast<MemDataSet *>(ReturnData());
    if (Terminated() || !ExceptionMessage().isEmpty() || !cds || !cds->Active())
        return;
    const int detail = GetParam(QStringLiteral("DETAIL")).toInt();
    // The index comes before the gap filling, which thus works on rows ordered by the detail's
    // keys.
    cds->SetIndexFieldNames(CrossDetailIndexFields(detail));
    if (GetParam(QStringLiteral("CHECKALLVALUES")).toBool()) {
        SetProgressText(QStringLiteral("Проверка пропущенных диапазонов"));
        CrossFillMissing(cds, detail, GetParam(QStringLiteral("p_min_date")).toDateTime(),
                         GetParam(QStringLiteral("p_max_date")).toDateTime());
    }
    cds->First();
}

std::vector<TCrossColumn> BuildCrossDatesReasonsSQL(const TCrossDatesReasonsQuery &Q, TCrossDocReasonDatesDBThread &T,
                                                    MemDataSet *CDSSummary)
{
    // Joining the rows repeats an invoice once per matching row, three times for three rows, so
    // the value expression is chosen by the same flag as the join.
    const bool goods = Q.Filter.GoodsFilter();
    // The IDs and the generated columns both follow the order of Q.Reasons, which keeps each ID
    // matched to its column.
    T.ReasonIDs.clear();
    for (const TCrossReason &r : Q.Reasons)
        T.ReasonIDs.push_back(r.ID);
    T.CDSSummary = CDSSummary;
    T.SetParam(QStringLiteral("DETAIL"), Variant(Q.Detail));
    T.SetParam(QStringLiteral("CHECKALLVALUES"), Variant(Q.CheckAllValues));
    const std::vector<TCrossColumn> cols = CrossReasonColumns(Q.Reasons, CrossDatesReasonsValue(goods));
    if (CDSSummary)
        CreateCrossSummary(CDSSummary, cols);
    const bool in = Q.Dir == TCrossDirection::In;
    T.SQLText.clear();
    T.AddSQL(QStringLiteral("select "));
    T.AddSQL(CrossDetailKeySQL(Q.Detail));
    // Typed nulls only reserve columns in the result; NAME, for one, is written by SetNameField
    // after the fetch.
    T.AddSQL(QStringLiteral(",cast(NULL as TMONEY_NULL) as SUMMARYALL"));
    T.AddSQL(QStringLiteral(",cast(NULL as varchar(100)) as NAME"));
    for (const TCrossColumn &c : cols)
        T.AddSQL(c.SQL);
    T.AddSQL(QStringLiteral(",cast(null as integer) as ID"));
    T.AddSQL(in ? QStringLiteral("from in_invoices i") : QStringLiteral("from out_invoices i"));
    T.AddSQL(QStringLiteral("left join doc_reasons dr on dr.id = i.id_doc_reasons"));
    if (goods) {
        T.AddSQL(in ? QStringLiteral("join in_invoices_rows ir on ir.id_in_invoices = i.id")
                    : QStringLiteral("join out_invoices_rows ir on ir.id_out_invoices = i.id"));
        T.AddSQL(QStringLiteral("join goods on goods.id = ir.id_goods"));
    }
    T.AddSQL(QStringLiteral("where 1=1"));
    AddCrossFilterBlock(T, Q.Filter);
    T.AddSQL(QStringLiteral("group by ") + CrossDetailGroupBy(Q.Detail));
    return cols;
}
