/*
 * Writes the SQL of five pivot reports over invoices and stock, and does the arithmetic that is
 * left for the client. A builder first generates its columns (reasons, periods or date points),
 * then uses the same list for the select lines, the totals data set and its return value, so the
 * three cannot drift apart. Four of the reports feed a totals data set record by record through
 * the thread's RowStep; the supplier price report has none. A builder has to run before its thread
 * executes, because it sets both the statement and the state that RowStep reads. CrossSortResult
 * is applied to a result set afterwards.
 */
#include "CrossReportQueries.h"

#include "Exceptions.h"
#include "MemDataSet.h"
#include "MoneyText.h"

namespace {

const QString RowTotal = QStringLiteral("SUMMARYALL");
const QString SummaryAvg = QStringLiteral("SUMMARYAVG");
const QString PercentAvg = QStringLiteral("PERCENT_AVG");
const QString PercentPrior = QStringLiteral("PERCENT_PRIOR");

// The lines every storages report opens with.
const char *const StorageHead[] = {"select i.ID_STORAGE", "  ,(select name from orgs where id = i.ID_STORAGE) as NAME_STORAGE"};

// Both tables get the alias i, so the select lists, joins and grouping lines stay the same text
// for receipts and issues.
QString headerTable(TCrossDirection Dir)
{
    return Dir == TCrossDirection::In ? QStringLiteral("from in_invoices i") : QStringLiteral("from out_invoices i");
}


// The document header, the reasons, the rows the value needs, then the where clause and its
// filter block.
void addFromAndFilters(TDBThread &T, TCrossDirection Dir, bool Rows, const TCrossFilter &F)
{
    // The header table has to come first because the joins after it refer to i. The left join
    // keeps documents that have no reason.
    T.AddSQL(headerTable(Dir));
    T.AddSQL(QStringLiteral("left join doc_reasons dr on dr.id = i.id_doc_reasons"));
    if (Rows)
        for (const QString &l : CrossRowsJoin(Dir))
            T.AddSQL(l);
    // The constant condition keeps the clause valid when no filter applies, and gives any filter
    // line something to follow with "and".
    T.AddSQL(QStringLiteral("where 1=1"));
    AddCrossFilterBlock(T, F);
}

// A float value of a field, null as 0.
double num(Field *f) { return !f || f->IsNull() ? 0.0 : f->AsFloat(); }

// Clearing matters as much as writing. The totals row is recalculated after each record, so a
// percentage from an earlier record would stay behind once its base is no longer positive. A data
// set without the field is left alone.
void setOrNull(Field *f, bool has, double v)
{
    if (!f)
        return;
    if (has)
        f->SetAsFloat(v);
    else
        f->Clear();
}

// The growth figures of one record by the report's rule.
void growth(DataSet *R, double avg, const QString &LastName, const QString &PriorName)
{
    // With a last period of 150, an average of 100 and a prior period of 120, the results are (150
    // / 100 - 1) * 100 = 50 and (150 / 120 - 1) * 100 = 25. An empty LastName clears both figures;
    // an empty PriorName, as with a single period, clears the second only.
    Field *pa = R->FindField(PercentAvg), *pp = R->FindField(PercentPrior);
    bool hasAvg = false, hasPrior = false;
    double va = 0, vp = 0;
    if (!LastName.isEmpty()) {
        const double last = num(R->FindField(LastName));
        // A zero base would divide by zero and a negative one would flip the sign of the growth,
        // so both leave the figure empty.
        if (avg > 0) {
            hasAvg = true;
            va = (last / avg - 1) * 100;
        }
        if (!PriorName.isEmpty()) {
            const double prior = num(R->FindField(PriorName));
            if (prior > 0) {
                hasPrior = true;
                vp = (last / prior - 1) * 100;
            }
        }
    }
    setOrNull(pa, hasAvg, va);
    setOrNull(pp, hasPrior, vp);
}

} // namespace

QStringList CrossPriceItems()
{
    return {QStringLiteral("Закупочная стоимость"), QStringLiteral("Стоимость продажи"), QStringLiteral("Учетные цены")};
}

QStringList CrossPeriodItems() { return {QStringLiteral("День"), QStringLiteral("Месяц"), QStringLiteral("Квартал"), QStringLiteral("Год")}; }

// ---- storages and document reasons

TCrossStoragesDocReasonsDBThread::TCrossStoragesDocReasonsDBThread(bool CreateSuspended, TDBEngineType pEngineType)
    : TCrossDBThread(CreateSuspended, pEngineType)
{
    DirectRows = false; // DoPostRecord counts the rows
    // The row total is written before the record is added to the totals, so the totals see a
    // finished row. The step reads ReasonIDs and CDSSummary when it is called, which lets the
    // builder set them after construction.
    RowStep = [this](DataSet *Row) {
        CrossRowTotalReasons(Row, ReasonIDs, FRows);
        CrossAddToSummary(Row, CDSSummary);
    };
}

void TCrossStoragesDocReasonsDBThread::Execute()
{
    // Restarts the count so that a second run of the same thread does not continue the first one's
    // numbers.
    FRows = 0;
    TCrossDBThread::Execute();
}

void TCrossStoragesDocReasonsDBThread::DoPostRecord(DataSet *Sender)
{
    // The count goes up after the base handler, so during that call FRows is the number of records
    // already posted: 0 for the first, 1 for the second.
    TCrossDBThread::DoPostRecord(Sender);
    ++FRows;
}

std::vector<TCrossColumn> BuildCrossStoragesReasonsSQL(const TCrossStoragesReasonsQuery &Q, TCrossStoragesDocReasonsDBThread &T,
                                                       MemDataSet *Summary)
{
    const bool goods = Q.Filter.GoodsFilter();
    // Rebuilt in the order of Q.Reasons, the same list the columns are generated from. Without the
    // clear, a second build would keep the IDs of the former columns.
    T.ReasonIDs.clear();
    for (const TCrossReason &r : Q.Reasons)
        T.ReasonIDs.push_back(r.ID);
    T.CDSSummary = Summary;
    T.SetParam(QStringLiteral("DETAIL"), Variant(Q.Detail));
    const std::vector<TCrossColumn> cols = CrossReasonColumns(Q.Reasons, CrossValueExpression(Q.Dir, Q.Prices, goods));
    if (Summary)
        CreateCrossSummary(Summary, cols);
    T.SQLText.clear();
    for (const char *l : StorageHead)
        T.AddSQL(QString::fromLatin1(l));
    // This has to stay the third column: the two lines of StorageHead come before it, and the
    // grouping below names it by position 3.
    if (Q.Detail == 1)
        T.AddSQL(QStringLiteral(",i.date_doc"));
    // An empty typed column, so that the result has a field into which the client can write the
    // row total.
    T.AddSQL(QStringLiteral(",cast(NULL as TMONEY_NULL) as SUMMARYALL"));
    for (const TCrossColumn &c : cols)
        T.AddSQL(c.SQL);
    T.AddSQL(QStringLiteral(",cast(null as integer) as ID"));
    // CrossNeedsRows gets the same direction, price choice and goods flag as CrossValueExpression
    // above, so the joined tables match what the value refers to.
    addFromAndFilters(T, Q.Dir, CrossNeedsRows(Q.Dir, Q.Prices, goods), Q.Filter);
    // Position 1 is the storage ID. The storage name depends on it alone and needs no grouping
    // key.
    T.AddSQL(QStringLiteral("group by 1"));
    if (Q.Detail == 1)
        T.AddSQL(QStringLiteral(",3"));
    return cols;
}

// ---- storages and dates

std::vector<TCrossColumn> BuildCrossStoragesDatesSQL(const TCrossStoragesDatesQuery &Q, TCrossDBThread &T, MemDataSet *Summary)
{
    const bool goods = Q.Filter.GoodsFilter();
    std::vector<TCrossColumn> cols;
    // The columns and the totals are made before the thread is touched, so a failure here leaves
    // its former statement in place.
    CrossGuardFields([&] {
        cols = CrossPeriodColumns(Q.Detail, Q.Filter.MinDate, Q.Filter.MaxDate, CrossValueExpression(Q.Dir, Q.Prices, goods));
        if (Summary)
            CreateCrossSummary(Summary, cols);
    });
    T.CDSSummary = Summary;
    // The step looks up the totals data set through the thread on each call. The row total again
    // comes before the addition to the totals.
    T.RowStep = [&T](DataSet *Row) {
        CrossRowTotalPeriods(Row);
        CrossAddToSummary(Row, T.CDSSummary);
    };
    T.SQLText.clear();
    for (const char *l : StorageHead)
        T.AddSQL(QString::fromLatin1(l));
    T.AddSQL(QStringLiteral(",cast(NULL as TMONEY_NULL) as SUMMARYALL"));
    for (const TCrossColumn &c : cols)
        T.AddSQL(c.SQL);
    addFromAndFilters(T, Q.Dir, CrossNeedsRows(Q.Dir, Q.Prices, goods), Q.Filter);
    T.AddSQL(QStringLiteral("group by 1"));
    return cols;
}

// ---- balances at date points

std::vector<TCrossBalancePoint> CrossBalancePoints(int Detail, DateTime S, DateTime E)
{
    std::vector<TCrossBalancePoint> r;
    // The time of day is cut off so that it cannot decide the comparison with the last point.
    S = dt::DateOf(S);
    E = dt::DateOf(E);
    // The period end holding a date: itself, or the last day of its month, quarter or year.
    auto endOf = [Detail](DateTime d) {
        int y, m, dd;
        dt::DecodeDate(d, y, m, dd);
        switch (Detail) {
        case 1: return dt::EncodeDate(y, m, dt::DaysInMonth(y, m));
        case 2: {
            // Integer division rounds the month up to the end of its quarter: May gives (5 + 2) /
            // 3 * 3 = 6, December gives 14 / 3 * 3 = 12.
            const int qm = (m + 2) / 3 * 3;
            return dt::EncodeDate(y, qm, dt::DaysInMonth(y, qm));
        }
        case 3: return dt::EncodeDate(y, 12, 31);
        default: return d;
        }
    };
    const int step = Detail == 1 ? 1 : Detail == 2 ? 3 : 12;
    // The end is moved to its period end too, so the period that holds E gets a point even when E
    // falls in the middle of it.
    const DateTime last = endOf(E);
    for (DateTime p = endOf(S); p <= last;) {
        int y, m, d;
        dt::DecodeDate(p, y, m, d);
        TCrossBalancePoint x;
        x.Date = p;
        // Day, month and year as eight digits, 31.03.2024 becoming 31032024. The key is unique per
        // point and can be part of a column name and of a join alias.
        x.Key = CrossPadded(d, 2) + CrossPadded(m, 2) + CrossPadded(y, 4);
        switch (Detail) {
        case 1: x.Caption = QString::number(y) + QLatin1Char(' ') + GetMonthName(m, 0, true); break;
        case 2: x.Caption = QString::number(y) + QLatin1Char(' ') + QString::number((m + 2) / 3); break;
        case 3: x.Caption = QString::number(y); break;
        default: x.Caption = CrossPadded(d, 2) + QLatin1Char('.') + CrossPadded(m, 2) + QLatin1Char('.') + CrossPadded(y, 4); break;
        }
        r.push_back(x);
        // Days go on by one. Longer periods step from the first of the month, which exists in
        // every month, and then move to the period end: in quarter detail 31.03 goes to 01.03,
        // then 01.06, then 30.06.
        p = Detail == 0 ? p + 1 : endOf(dt::IncMonth(dt::EncodeDate(y, m, 1), step));
    }
    return r;
}

std::vector<TCrossColumn> BuildCrossBalancesPointsSQL(const TCrossBalancesPointsQuery &Q, TCrossDBThread &T, MemDataSet *Summary)
{
    std::vector<TCrossColumn> cols;
    QStringList joins;
    // The chosen column belongs to ir or cards, both of which the statement below joins.
    const QString price = Q.Prices == 1 ? QStringLiteral("ir.price_out") : Q.Prices == 2 ? QStringLiteral("ir.price")
                                                                                       : QStringLiteral("cards.price");
    CrossGuardFields([&] {
        for (const TCrossBalancePoint &p : CrossBalancePoints(Q.Detail, Q.Filter.MinDate, Q.Filter.MaxDate)) {
            int y, m, d;
            dt::DecodeDate(p.Date, y, m, d);
            // Each point has its own alias, shared by the column expression and the join written
            // for it; the two must be changed together.
            const QString bal = QStringLiteral("bal") + p.Key;
            TCrossColumn c;
            c.Key = p.Key;
            c.Caption = p.Caption;
            // The balance is kept as numerator and denominator, an empty denominator counting as
            // 1. The cast to a floating type comes before the division so that 1 over 3 gives
            // 0.333 and not a whole number.
            c.SQL = QStringLiteral(",sum(cast(") + bal + QStringLiteral(".balance as TDBL) /coalesce(") + bal
                    + QStringLiteral(".balance_dnmr,1) * ") + price + QStringLiteral(") as SUMMARY") + p.Key;
            cols.push_back(c);
            // The left join on true keeps the receipt row when the procedure returns nothing for
            // that date, so the other points of the row are not lost.
            joins << QStringLiteral(" left join get_balances(ir.id,'") + CrossPadded(y, 4) + QLatin1Char('-') + CrossPadded(m, 2) + QLatin1Char('-')
                         + CrossPadded(d, 2) + QStringLiteral("') ") + bal + QStringLiteral(" on true");
        }
        // Thrown inside the guard, so an empty list of points is reported the same way as a
        // failure to create the fields.
        if (cols.empty())
            throw Exception(QStringLiteral("No fields defined.  Cannot create dataset"));
        if (Summary) {
            // The column set changes with the period, so the old fields and definitions have to go
            // before the new ones are added and the data set is created.
            Summary->Close();
            Summary->ClearFields();
            Summary->GetFieldDefs().Clear();
            for (const TCrossColumn &c : cols)
                Summary->GetFieldDefs().Add(c.FieldName(), ftCurrency);
            Summary->CreateDataSet();
            Summary->SetLogChanges(false);
        }
    });
    T.CDSSummary = Summary;
    T.RowStep = [&T](DataSet *Row) { CrossAddToSummary(Row, T.CDSSummary); };
    TCrossFilter f = Q.Filter;
    // Works on a copy because Q is constant. A lot received before the first date can still be in
    // stock at a point, so the receipts must not be limited by the period.
    f.DateConditions = false;
    f.HasStorageEdit = false;
    f.ReasonsField = QStringLiteral("cards.id_doc_reasons");
    T.SQLText.clear();
    for (const char *l : StorageHead)
        T.AddSQL(QString::fromLatin1(l));
    for (const TCrossColumn &c : cols)
        T.AddSQL(c.SQL);
    T.AddSQL(QStringLiteral("from in_invoices i"));
    T.AddSQL(QStringLiteral("join in_invoices_rows ir on ir.id_in_invoices = i.id"));
    T.AddSQL(QStringLiteral("left join doc_reasons dr on dr.id = i.id_doc_reasons"));
    T.AddSQL(QStringLiteral("join goods on goods.id = ir.id_goods"));
    T.AddSQL(QStringLiteral("left join cards on cards.id = ir.id_cards"));
    // The procedure takes ir.id as its argument, so these joins can only follow the one that
    // brings in ir.
    for (const QString &j : joins)
        T.AddSQL(j);
    T.AddSQL(QStringLiteral("where 1=1"));
    AddCrossFilterBlock(T, f);
    T.AddSQL(QStringLiteral("group by 1"));
    return cols;
}

// ---- counterparties and dates

void CrossOrgsRowStep(DataSet *R, MemDataSet *S, int Count, const QString &LastName, const QString &PriorName)
{
    // Zero periods would divide by zero below.
    const int n = Count == 0 ? 1 : Count;
    Field *all = R->FindField(RowTotal);
    double sum = 0;
    for (int i = 0; i < R->FieldCount(); ++i) {
        Field *f = R->Fields(i);
        const QString name = f->FieldName().toUpper();
        // The period columns are recognised by their name. The row total and the average contain
        // the same word and are left out, otherwise the sum would include its own results.
        if (f != all && name.contains(QStringLiteral("SUMMARY")) && name != SummaryAvg)
            sum += num(f);
    }
    if (all)
        all->SetAsFloat(sum);
    // Empty periods count as 0 and stay in the divisor: 100, empty and 50 over three periods give
    // a sum of 150 and an average of 50.
    const double avg = sum / n;
    if (Field *a = R->FindField(SummaryAvg))
        a->SetAsFloat(avg);
    growth(R, avg, LastName, PriorName);

    // The row's own figures are complete by now, so a report without totals can stop here.
    if (!S || !S->Active())
        return;
    CrossEditSummary(S);
    // The period columns and the row total add up; the average and the percentages of the totals
    // are their own.
    for (int i = 0; i < S->FieldCount(); ++i) {
        Field *t = S->Fields(i);
        const QString name = t->FieldName().toUpper();
        if (name == SummaryAvg || name == PercentAvg || name == PercentPrior)
            continue;
        // Fields are matched by name, so the field order of the two data sets may differ. A totals
        // field that the record lacks keeps its value.
        if (Field *f = R->FindField(name))
            t->SetAsFloat(num(t) + num(f));
    }
    // Must follow the loop, since the total and the last and prior periods are read after this
    // record was added. Two rows totalling 150 and 90 over three periods give (150 + 90) / 3 = 80.
    const double tAvg = num(S->FindField(RowTotal)) / n;
    S->FieldByName(SummaryAvg)->SetAsFloat(tAvg);
    growth(S, tAvg, LastName, PriorName);
    S->Post();
}

std::vector<TCrossColumn> BuildCrossOrgsDatesSQL(const TCrossOrgsDatesQuery &Q, TCrossDBThread &T, MemDataSet *Summary)
{
    const bool in = Q.Dir == TCrossDirection::In;
    const bool goods = Q.Filter.GoodsFilter();
    const QString party = in ? QStringLiteral("id_orgs_consignor") : QStringLiteral("id_orgs_consignee");
    const QString partyName = in ? QStringLiteral("NAME_CONSIGNOR") : QStringLiteral("NAME_CONSIGNEE");
    std::vector<TCrossColumn> cols;
    CrossGuardFields([&] {
        cols = CrossPeriodColumns(Q.Detail, Q.Filter.MinDate, Q.Filter.MaxDate, CrossValueExpression(Q.Dir, Q.Prices, goods));
        if (Summary) {
            Summary->Close();
            Summary->ClearFields();
            Summary->GetFieldDefs().Clear();
            for (const QString &f : {RowTotal, SummaryAvg, PercentAvg, PercentPrior})
                Summary->GetFieldDefs().Add(f, ftFloat);
            for (const TCrossColumn &c : cols)
                Summary->GetFieldDefs().Add(c.FieldName(), ftCurrency);
            Summary->CreateDataSet();
            Summary->SetLogChanges(false);
        }
    });
    const int count = int(cols.size());
    // The columns are in time order, so the last two are the latest periods. Names that do not
    // exist stay empty, which CrossOrgsRowStep takes as no growth figure.
    const QString last = cols.empty() ? QString() : cols.back().FieldName();
    const QString prior = cols.size() < 2 ? QString() : cols[cols.size() - 2].FieldName();
    T.SetParam(QStringLiteral("CNTSUMMARYFIELDS"), Variant(count));
    T.SetParam(QStringLiteral("SUMMARYLASTNAME"), Variant(last));
    T.SetParam(QStringLiteral("SUMMARYPRIORNAME"), Variant(prior));
    T.CDSSummary = Summary;
    // Count and names are captured by value because these locals are gone when the step runs.
    T.RowStep = [&T, count, last, prior](DataSet *Row) { CrossOrgsRowStep(Row, T.CDSSummary, count, last, prior); };

    T.SQLText.clear();
    T.AddSQL(QStringLiteral("select a.*"));
    // An invoice group without a counterparty survives the left join at the end and gets this
    // caption.
    T.AddSQL(QStringLiteral("  ,coalesce(o.name,' [Не указано] ') as NAME_ORG"));
    T.AddSQL(QStringLiteral("  ,(select name from cities where id = o.ID_CITIES) as NAME_ORG_CITY"));
    T.AddSQL(QStringLiteral("  ,(select name from orgs where id = o.ID_PARENT_ORG) as NAME_PARENT_ORG"));
    if (Q.DetailParty) {
        T.AddSQL(QStringLiteral(",(select name from orgs where id = a.") + party + QStringLiteral(") as ") + partyName);
        T.AddSQL(QStringLiteral(",(select c.name from cities c join orgs o on c.id = o.id_cities"));
        T.AddSQL(QStringLiteral("      where o.id = a.") + party + QStringLiteral(") as ") + partyName + QStringLiteral("_CITY"));
    }
    if (Q.DetailAgent)
        T.AddSQL(QStringLiteral(",(select name from orgs where id = a.id_agent) as NAME_AGENT"));
    // Empty columns for the figures that CrossOrgsRowStep fills in; their names must be the ones
    // it searches for.
    for (const QString &f : {RowTotal, SummaryAvg, PercentPrior, PercentAvg})
        T.AddSQL(QStringLiteral(",cast(NULL as TMONEY_NULL) as ") + f);
    T.AddSQL(QStringLiteral("from ("));
    // The inner query groups by IDs only, and the outer one looks up the names for the grouped
    // rows, so names need not be grouping keys.
    T.AddSQL(QStringLiteral("select i.ID_ORGS"));
    if (Q.DetailParty)
        T.AddSQL(QStringLiteral(",i.") + party);
    if (Q.DetailAgent) {
        // The agent is the counterparty's manager, the other party's manager or the agent on the
        // document. Each choice uses the alias id_agent, so the grouping and the outer lookup do
        // not depend on it.
        switch (Q.AgentType) {
        case 1: T.AddSQL(QStringLiteral(",(select id_manager from orgs where id = i.id_orgs) as id_agent")); break;
        case 2: T.AddSQL(QStringLiteral(",(select id_manager from orgs where id = i.") + party + QStringLiteral(") as id_agent")); break;
        default: T.AddSQL(QStringLiteral(",i.id_orgs_agent as id_agent")); break;
        }
    }
    for (const TCrossColumn &c : cols)
        T.AddSQL(c.SQL);
    addFromAndFilters(T, Q.Dir, CrossNeedsRows(Q.Dir, Q.Prices, goods), Q.Filter);
    T.AddSQL(QStringLiteral("group by i.id_orgs"));
    if (Q.DetailParty)
        T.AddSQL(QStringLiteral(",i.") + party);
    if (Q.DetailAgent)
        T.AddSQL(QStringLiteral(",id_agent"));
    T.AddSQL(QStringLiteral(") a"));
    T.AddSQL(QStringLiteral("left join orgs o on o.id = a.id_orgs"));
    return cols;
}

// ---- supplier prices and dates

std::vector<TCrossColumn> BuildCrossPricesDatesSQL(const TCrossPricesDatesQuery &Q, TDBThread &T)
{
    const QString price = Q.Prices == 1 ? QStringLiteral("ir.price_out") : Q.Prices == 2 ? QStringLiteral("ir.price")
                                                                                       : QStringLiteral("cards.price");
    std::vector<TCrossColumn> cols;
    CrossGuardFields([&] {
        cols = CrossPeriodColumns(Q.Detail, Q.Filter.MinDate, Q.Filter.MaxDate, price, QStringLiteral("max"), QStringLiteral("PRICE_"));
    });
    // The default price is read from cards, so that choice needs these joins even without a goods
    // filter.
    const bool joinGoods = Q.Filter.GoodsFilter() || Q.Prices == 0;
    T.SQLText.clear();
    T.AddSQL(QStringLiteral("select a.*"));
    if (Q.DetailStorages)
        T.AddSQL(QStringLiteral(",(select name from orgs where id = a.id_storage) as NAME_STORAGE"));
    if (Q.DetailOrgs)
        T.AddSQL(QStringLiteral(",(select name from orgs where id = a.id_orgs) as NAME_ORG"));
    T.AddSQL(QStringLiteral(",(select name from goods where id = a.id_goods) as NAME_GOODS"));
    T.AddSQL(QStringLiteral(",(select code from goods where id = a.id_goods) as CODE_GOODS"));
    T.AddSQL(QStringLiteral("from ("));
    T.AddSQL(QStringLiteral("select ir.id_goods"));
    if (Q.DetailStorages)
        T.AddSQL(QStringLiteral(",i.id_storage"));
    if (Q.DetailOrgs)
        T.AddSQL(QStringLiteral(",i.id_orgs"));
    for (const TCrossColumn &c : cols)
        T.AddSQL(c.SQL);
    // Each invoice row weighs the same whatever its quantity: 10 pieces at 5 and 1 piece at 7
    // average 6.
    T.AddSQL(QStringLiteral(",avg(") + price + QStringLiteral(") as PRICE_AVG"));
    T.AddSQL(QStringLiteral("from in_invoices i"));
    T.AddSQL(QStringLiteral("join in_invoices_rows ir on ir.id_in_invoices = i.id"));
    if (joinGoods) {
        T.AddSQL(QStringLiteral("join goods on goods.id = ir.id_goods"));
        T.AddSQL(QStringLiteral("left join cards on cards.id = ir.id_cards"));
    }
    T.AddSQL(QStringLiteral("where 1=1"));
    TCrossFilter f = Q.Filter;
    f.HasStorageEdit = false;
    AddCrossFilterBlock(T, f);
    T.AddSQL(QStringLiteral("group by ir.id_goods"));
    if (Q.DetailStorages)
        T.AddSQL(QStringLiteral(",i.id_storage"));
    if (Q.DetailOrgs)
        T.AddSQL(QStringLiteral(",i.id_orgs"));
    T.AddSQL(QStringLiteral(") a"));
    T.AddSQL(QStringLiteral("order by NAME_GOODS"));
    const QString st = Q.DetailStorages ? QStringLiteral(",NAME_STORAGE") : QString();
    const QString org = Q.DetailOrgs ? QStringLiteral(",NAME_ORG") : QString();
    // Each part brings its own leading comma, so either can be empty and the tail still continues
    // the order by line.
    const QString tail = Q.Order == 1 ? org + st : st + org;
    if (!tail.isEmpty())
        T.AddSQL(tail);
    return cols;
}

void CrossSortResult(MemDataSet *Cds, bool Descending, const QString &Fields)
{
    // The index is added once and then only selected, so sorting the same data set again does not
    // add a second one of that name.
    if (Descending) {
        if (!Cds->FindIndexDef(RowTotal))
            Cds->AddIndex(RowTotal, RowTotal, ixDescending);
        Cds->SetIndexName(RowTotal);
    } else {
        Cds->SetIndexFieldNames(Fields);
    }
}
