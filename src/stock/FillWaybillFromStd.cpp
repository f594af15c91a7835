/*
 * Builds one SQL statement and its parameters from a filter value, keeps the resulting candidate
 * list with two totals, and copies the chosen documents into a route sheet. Text and parameters
 * come from separate functions that walk the same filters, so a change to the order of the pieces
 * in one has to be repeated in the other. The list's totals are counted record by record behind a
 * background query, or in one pass after Read. Later choices adjust the checked total in place,
 * and the fill step reads the same ISCHECKED marks.
 */
#include "FillWaybillFromStd.h"

#include "DBThread.h"
#include "ExceptionWarning.h"
#include "UibHelpers.h"
#include "WayBill.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"

#include <cmath>

namespace {

const QChar kFillCR = QLatin1Char('\r');
const QString kFillCRLF = QStringLiteral("\r\n");

// The points of the route and of its direct sub-routes. A sub-route point is taken only when
// its organisation is not a point of the route and it is the first sub-route point of that
// organisation, so an organisation is listed once.
const char *const kFillPoints[] = {
    "with tablename1 as (select distinct *",
    "from std_waybill_rows w",
    "where w.id_std_waybills =  :id_std_waybills",
    "union distinct",
    "select distinct wsr.*",
    "from std_waybillsib ws join std_waybill_rows wsr on ws.id_sibling=wsr.id_std_waybills ",
    "where ws.id_std_waybills =  :id_std_waybills",
    "and not exists(select 1 from std_waybill_rows wr where wr.id_std_waybills = :id_std_waybills and wr.id_orgs = wsr.id_orgs)",
    "and wsr.id = (select min(w3.id) from std_waybillsib s3 join std_waybill_rows w3 on s3.id_sibling = w3.id_std_waybills "
    "where s3.id_std_waybills = :id_std_waybills and w3.id_orgs = wsr.id_orgs)",
    ")",
};

// The or in the join lists an invoice under a point that is either its id_orgs or its
// id_orgs_consignee. When both are points of the route and differ, the same invoice comes out as
// two rows with different w.id.
const char *const kOutSelect =
    "select w.id,n.id as id_invoice,n.date_doc,n.number_doc,n.id_storage,n.id_orgs ,n.id_orgs_consignee as id_orgs_consign,"
    "cast(1 as integer) as invoice_type ,cast('Расходная накладная' as varchar(30)) as invoice_type_name  ,summary_price as summa "
    ",cast(null as varchar(8000)) as job_content from out_invoices n join tablename1 w  on (w.id_orgs = n.id_orgs or w.id_orgs = "
    "n.id_orgs_consignee) ";
const char *const kInSelect =
    " select w.id,n.id as id_invoice,n.date_doc,n.number_doc,n.id_storage,n.id_orgs"
    " ,n.id_orgs_consignor as ID_ORGS_CONSIGN,cast(0 as integer) as invoice_type,cast('Приходная накладная' as varchar(30)) as "
    "invoice_type_name "
    " ,summary_price as summa"
    " ,cast(null as varchar(8000)) as job_content"
    " from in_invoices n"
    " join tablename1 w  on (w.id_orgs = n.id_storage) ";
// In a union the column names come from the first select, so these columns are matched by
// position: the second is id_invoice, the last job_content. A column added to one of the three
// selects has to be added at the same place in the others. The closing where 1=1 lets
// dateAndPresence append conditions that start with and.
const char *const kJobSelect =
    " select w.id,n.id,n.date_doc,null,n.id_storage,n.id_storage,0,cast(-1 as integer) as invoice_type,cast('Доп.Задание' as "
    "varchar(30)) as invoice_type_name"
    ",0,n.job_content "
    " from waybill_jobs n"
    " join tablename1 w  on (w.id_orgs = n.id_storage) "
    " where 1=1";

// A job's text takes the place of the point's own comment. The text breaks off after tablename1 a
// because FillWaybillSQL adds the left or inner join.
const char *const kFillResult[] = {
    "select a.id,a.id_orgs,a.id_std_waybills,a.row_order,coalesce(b.job_content,a.comments) as comments",
    ",b.*",
    ",case when b.id_invoice is not null then 'V' else null end as IsChecked",
    ",(select name from orgs where id = a.id_orgs) as name_wb_org",
    ",(select name from orgs where id = b.id_orgs) as name_org",
    ",(select name from orgs where id = b.id_storage) as name_storage",
    ",(select name from orgs where id = b.id_orgs_consign) as name_consign",
    "from tablename1 a",
};

// One kind of invoice: the values table, its document column and the waybill_rows column.
struct FillInvoiceKind
{
    const char *Values;      // "out_invoices_adv_values"
    const char *DocColumn;   // "id_out_invoices"
    const char *NameColumn;  // "id_out_invoices_adv_names"
    const char *Param;       // parameter stem of a definition's ID
};
const FillInvoiceKind kFillOut{"out_invoices_adv_values", "id_out_invoices", "id_out_invoices_adv_names", "adv_out_"};
const FillInvoiceKind kFillIn{"in_invoices_adv_values", "id_in_invoices", "id_in_invoices_adv_names", "adv_in_"};

QString fillAlias(qint64 id) { return QStringLiteral("nai") + QString::number(id); }
// Both the statement text and the parameter list take their names from here, so the two cannot
// drift apart; ID 7 gives adv_out_7 or adv_in_7.
QString advParam(const FillInvoiceKind &k, qint64 id) { return QLatin1String(k.Param) + QString::number(id); }

// Joins, conditions and parameters all go through this one selection, which keeps them about the
// same filters. The result points into the caller's vector, so that vector must neither change nor
// go away while the pointers are used.
std::vector<const FillWaybillAdvFilter *> fillChosen(const std::vector<FillWaybillAdvFilter> &filters)
{
    std::vector<const FillWaybillAdvFilter *> out;
    for (const auto &x : filters)
        if (x.ItemIndex > 0 && x.ID > 0)
            out.push_back(&x);
    return out;
}

// The joins of the chosen field filters.
QString advJoins(const FillInvoiceKind &k, const std::vector<FillWaybillAdvFilter> &filters, bool useOr)
{
    QString s;
    for (const auto *x : fillChosen(filters)) {
        const QString a = fillAlias(x->ID);
        s += kFillCR;
        // With or, an invoice needs only one of the values, so a left join keeps those that have
        // no row for this definition; with and, the inner join may drop them, since the condition
        // would fail anyway.
        if (useOr)
            s += QStringLiteral(" left ");
        // For an outgoing filter with ID 7 this yields join out_invoices_adv_values nai7 on n.id =
        // nai7.id_out_invoices and nai7.id_out_invoices_adv_names=:adv_out_7.
        s += QStringLiteral(" join ") + QLatin1String(k.Values) + QLatin1Char(' ') + a + QStringLiteral(" on n.id = ") + a + QLatin1Char('.')
             + QLatin1String(k.DocColumn) + QStringLiteral(" and ") + a + QLatin1Char('.') + QLatin1String(k.NameColumn) + QStringLiteral("=:")
             + advParam(k, x->ID);
    }
    return s;
}

// The field conditions: " and (" ... ")", nothing without a chosen filter.
QString advConditions(const std::vector<FillWaybillAdvFilter> &filters, bool useOr)
{
    QStringList parts;
    for (const auto *x : fillChosen(filters)) {
        const QString a = fillAlias(x->ID);
        // A left join without a match leaves fvalue null, which satisfies neither form of the
        // test, so such an invoice passes only through another condition of the or.
        if (x->IsBool)
            parts << QStringLiteral("upper(") + a + QStringLiteral(".fvalue) in (")
                         + (x->ItemIndex == 1 ? QStringLiteral("'1','TRUE'") : QStringLiteral("'0','FALSE'")) + QLatin1Char(')');
        else
            parts << QStringLiteral("( nullif(") + a + QStringLiteral(".fvalue,'') is not null)");
    }
    if (parts.isEmpty())
        return {};
    // The brackets keep an or from reaching into the date and presence conditions that follow.
    return QStringLiteral(" and (") + parts.join(useOr ? QStringLiteral(" or ") : QStringLiteral(" and ")) + QLatin1Char(')');
}

QString dateAndPresence(const FillWaybillFilter &f, const char *rowColumn)
{
    QString s;
    // A bound of 0 leaves out its line, and FillWaybillParams uses the same test, so a date
    // parameter is supplied exactly when the text names it.
    if (f.MinDate != 0)
        s += kFillCR + QStringLiteral("and n.date_doc >= :p_mindate");
    if (f.MaxDate != 0)
        s += kFillCR + QStringLiteral("and n.date_doc <= :p_maxdate");
    if (f.Presence == wpInWayBills || f.Presence == wpNotSent) {
        s += kFillCR + QStringLiteral(" and ");
        if (f.Presence == wpNotSent)
            s += QStringLiteral(" not ");
        s += QStringLiteral(" exists( select id from waybill_rows where ") + QLatin1String(rowColumn) + QStringLiteral(" =  n.id)");
    }
    return s;
}

QString documentSelects(const FillWaybillFilter &f)
{
    const QString sep = kFillCR + QStringLiteral("union") + kFillCR;
    QString s;
    if (FillWaybillHasOut(f.InvoicesTypes))
        s += QString::fromUtf8(kOutSelect) + advJoins(kFillOut, f.OutFilters, f.UseOr) + kFillCR + QStringLiteral(" where 1=1")
             + advConditions(f.OutFilters, f.UseOr) + dateAndPresence(f, "id_out_invoices");
    if (FillWaybillHasIn(f.InvoicesTypes)) {
        if (!s.isEmpty())
            s += sep;
        s += QString::fromUtf8(kInSelect) + advJoins(kFillIn, f.InFilters, f.UseOr) + kFillCR + QStringLiteral(" where 1=1")
             + advConditions(f.InFilters, f.UseOr) + dateAndPresence(f, "id_in_invoices");
    }
    if (!s.isEmpty())
        s += sep;
    // Jobs are selected whatever the invoice type is. They obey the dates and the presence setting
    // but not the field filters.
    return s + QString::fromUtf8(kJobSelect) + dateAndPresence(f, "id_waybill_jobs");
}

// The fraction of a day is cut off, so 45000.75 is sent as 45000 and both bounds are whole days.
Variant fillDateParam(DateTime d) { return Variant::fromDateTime(std::floor(d)); }

bool fillHasDocument(const DataSet &ds)
{
    const Field *f = ds.FindField(QStringLiteral("ID_INVOICE"));
    return f && !f->IsNull();
}

bool fillIsChecked(const DataSet &ds)
{
    const Field *f = ds.FindField(QStringLiteral("ISCHECKED"));
    return f && !f->IsNull() && f->AsString() == QLatin1String("V");
}

Currency fillSumma(const DataSet &ds)
{
    const Field *f = ds.FindField(QStringLiteral("SUMMA"));
    return f && !f->IsNull() ? f->AsCurrency() : Currency();
}

void fillRequireList(const MemDataSet &list)
{
    if (!list.Active())
        throw ExceptionWarning(QStringLiteral("Таблица не открыта"));
    if (list.IsEmpty())
        throw ExceptionWarning(QStringLiteral("Таблица пуста"));
}

} // namespace

QStringList FillWaybillAdvItems(const TAdvInfoTypes &t)
{
    QStringList items{QStringLiteral("Не выбрано")};
    if (t.TypeID != aitBool)
        return items << QStringLiteral("Не пусто");
    // The text Да;Нет gives Не выбрано, Да, Нет, whereas Да alone is completed with Выкл. and an
    // empty format gets both default texts. Item 1 has to be the true value, as advConditions
    // reads index 1 that way.
    if (!t.DisplayFormat.isEmpty())
        items << t.DisplayFormat.split(QLatin1Char(';'));
    if (items.size() < 2)
        items << QStringLiteral("Вкл.");
    if (items.size() < 3)
        items << QStringLiteral("Выкл.");
    return items;
}

bool FillWaybillHasOut(int InvoicesTypes) { return InvoicesTypes == 1 || InvoicesTypes == 2; }
bool FillWaybillHasIn(int InvoicesTypes) { return InvoicesTypes == 0 || InvoicesTypes == 2; }

QString FillWaybillSQL(const FillWaybillFilter &f)
{
    QStringList lines;
    for (const char *l : kFillPoints)
        lines << QString::fromUtf8(l).trimmed();
    lines << QStringLiteral(", tablename as (") << documentSelects(f).trimmed() << QStringLiteral(")");
    for (const char *l : kFillResult)
        lines << QString::fromUtf8(l).trimmed();
    // The word stands on a line of its own before join: with it a point without documents stays as
    // one row whose b columns are null, without it such points disappear.
    if (f.ShowBlankPoints)
        lines << QStringLiteral("left");
    lines << QStringLiteral("join tablename b on a.id = b.id") << QStringLiteral("order by a.row_order,a.id");
    return lines.join(kFillCRLF);
}

// Read passes the values by position, so their order must be that in which the names first appear
// in the text. With both invoice types, outgoing filter 7, incoming filter 9 and two dates it is
// id_std_waybills, adv_out_7, p_mindate, p_maxdate, adv_in_9. For incoming invoices alone the
// dates follow adv_in_9.
std::vector<std::pair<QString, Variant>> FillWaybillParams(const FillWaybillFilter &f)
{
    std::vector<std::pair<QString, Variant>> p;
    p.emplace_back(QStringLiteral("id_std_waybills"), Variant(f.IDStdWaybill));
    if (FillWaybillHasOut(f.InvoicesTypes))
        for (const auto *x : fillChosen(f.OutFilters))
            p.emplace_back(advParam(kFillOut, x->ID), Variant(x->ID));
    bool datesDone = false;
    auto dates = [&] {
        if (datesDone)
            return;
        datesDone = true;
        if (f.MinDate != 0)
            p.emplace_back(QStringLiteral("p_mindate"), fillDateParam(f.MinDate));
        if (f.MaxDate != 0)
            p.emplace_back(QStringLiteral("p_maxdate"), fillDateParam(f.MaxDate));
    };
    if (FillWaybillHasOut(f.InvoicesTypes))
        dates();
    if (FillWaybillHasIn(f.InvoicesTypes))
        for (const auto *x : fillChosen(f.InFilters))
            p.emplace_back(advParam(kFillIn, x->ID), Variant(x->ID));
    dates();
    return p;
}

// CountRecord only adds, and the reset happens here and not when the thread starts, so another run
// needs another call. The handler keeps a bare this pointer, so the object has to outlive the
// thread's use of it.
void TFillWaybillCandidates::SetupThread(TDBThread &thread, const FillWaybillFilter &f)
{
    thread.SQLText = FillWaybillSQL(f);
    for (const auto &[name, value] : FillWaybillParams(f))
        thread.SetParam(name, value);
    Summary = Currency();
    SummaryChecked = Currency();
    thread.OnPostRecord = [this](TDBThread *, DataSet *ds) { CountRecord(*ds); };
}

void TFillWaybillCandidates::Read(const FillWaybillFilter &f, fb::Database *db)
{
    fb::VarArr values;
    for (const auto &p : FillWaybillParams(f))
        values.push_back(p.second);
    uib::UIBReadQueryDB(&List, FillWaybillSQL(f), values, db);
    Recount();
    List.First();
}

// ISCHECKED is not looked at because the statement marks each row that has a document; the result
// agrees with Recount as long as no choice has been changed.
void TFillWaybillCandidates::CountRecord(const DataSet &ds)
{
    const Currency s = fillSumma(ds);
    Summary += s;
    if (fillHasDocument(ds))
        SummaryChecked += s;
}

void TFillWaybillCandidates::Recount()
{
    Summary = Currency();
    SummaryChecked = Currency();
    if (!List.Active())
        return;
    const int rec = List.RecNo();
    for (List.First(); !List.Eof(); List.Next()) {
        Summary += fillSumma(List);
        if (fillHasDocument(List) && fillIsChecked(List))
            SummaryChecked += fillSumma(List);
    }
    if (rec > 0)
        List.SetRecNo(rec);
}

bool TFillWaybillCandidates::ChangeSelectionForRow(TSelectionType t)
{
    if (!List.Active() || List.IsEmpty() || !fillHasDocument(List))
        return false;
    const bool was = fillIsChecked(List);
    const bool now = t == stAll ? true : t == stNone ? false : !was;
    // A row already in the wanted state ends here, before the total is touched, so repeating stAll
    // does not add a sum twice.
    if (now == was)
        return false;
    List.Edit();
    Field *f = List.FieldByName(QStringLiteral("ISCHECKED"));
    if (now)
        f->SetAsString(QStringLiteral("V"));
    else
        f->Clear();
    List.Post();
    // Only the difference is applied: with 250 chosen in all, unchecking a row of 100 leaves 150.
    // Summary stays as it is, since it covers rows whatever their mark.
    if (now)
        SummaryChecked += fillSumma(List);
    else
        SummaryChecked -= fillSumma(List);
    return true;
}

void TFillWaybillCandidates::ChangeSelectionAll(TSelectionType t)
{
    fillRequireList(List);
    const int rec = List.RecNo();
    ControlsDisabler frozen(&List);
    for (List.First(); !List.Eof(); List.Next())
        ChangeSelectionForRow(t);
    List.SetRecNo(rec);
}

void TFillWaybillCandidates::ToggleCurrent()
{
    fillRequireList(List);
    ChangeSelectionForRow(stInvert);
}

int TFillWaybillCandidates::CheckedCount() const
{
    int n = 0;
    if (!List.Active())
        return 0;
    // Walking needs a movable cursor, so constness is cast away and the record put back; the rows
    // themselves are not altered.
    MemDataSet &l = const_cast<MemDataSet &>(List);
    const int rec = l.RecNo();
    for (l.First(); !l.Eof(); l.Next())
        n += fillHasDocument(l) && fillIsChecked(l) ? 1 : 0;
    if (rec > 0)
        l.SetRecNo(rec);
    return n;
}

QString FillWayBillResult::Text() const
{
    QString s = QStringLiteral("Добавлено %1 документов").arg(Added);
    if (Present > 0)
        s += QStringLiteral("\r\nПропущено (уже присутствует в списке): %1").arg(Present);
    return s;
}

FillWayBillResult FillWayBillFromCandidates(TWayBill &doc, DataSet &candidates, TMyWait *wait)
{
    FillWayBillResult r;
    if (!candidates.Active() || !doc.IsOpened())
        return r;
    if (wait) {
        wait->SetProgressBounds(0, candidates.RecordCount());
        wait->ShowProgress();
    }
    const int rec = candidates.RecNo();
    {
    // The inner block ends the freeze of both data sets before the record is restored and the
    // sheet's summary is shown.
    ControlsDisabler frozenRows(&doc.Table), frozenList(&candidates);
    for (candidates.First(); !candidates.Eof(); candidates.Next()) {
        // The stop is looked at before a row is handled, so no document is left half processed,
        // and the summary, hint and result below are still produced for what was added.
        if (wait && wait->CheckStopHint()) {
            r.Stopped = true;
            break;
        }
        if (fillHasDocument(candidates) && fillIsChecked(candidates)) {
            const int type = candidates.FieldByName(QStringLiteral("INVOICE_TYPE"))->AsInteger();
            const qint64 id = candidates.FieldByName(QStringLiteral("ID_INVOICE"))->AsLargeInt();
            // Asked anew for each row because one invoice can stand in the list under two points.
            // The type belongs to the question, as the IDs come from different tables: 1 outgoing,
            // 0 incoming, -1 job.
            if (doc.RowExists(type, id)) {
                ++r.Present;
            } else {
                doc.AddRow(type, true, id);
                ++r.Added;
            }
            if (wait) {
                QString t = QStringLiteral("добавлено: %1").arg(r.Added);
                if (r.Present > 0)
                    t += QStringLiteral(", уже присутствует в списке: %1").arg(r.Present);
                wait->SetAdvancedText(t);
            }
        }
        if (wait)
            wait->IncProgress();
    }
    }
    if (rec > 0 && candidates.RecordCount() >= rec)
        candidates.SetRecNo(rec);
    doc.ShowSummary();
    CreateHint(r.Text());
    return r;
}
