/*
 * Builds the text of one Firebird execute block that returns a goods turnover report as rows:
 * opening balance, receipts, issues and closing balance, with optional breakdowns by reason, day,
 * organisation, document and storage. Writer::build writes the block's head, turns the options
 * into an ordered list of Group records, has writeGroup append the SQL for each, then sets the
 * thread's parameters. A group becomes a total select, a for-select loop or both, built from the
 * same column, table and condition writers. These must agree: sumVars repeats the column order of
 * selectList, and conditions uses aliases that sources joins. The groups share the block's
 * variables, so leftover values are reset between them.
 */
#include "GoodsReportBlock.h"

#include "DBThread.h"
#include "TaxSummaryUnit.h"
#include "TreeViewHelper.h"
#include "TreeViewHelperRef.h"

#include <QDate>
#include <QStringList>

namespace {

// Decides the tables, the quantity expression and the column set of a group. Only Issue starts
// from the outgoing documents; the other three start from incoming invoice rows.
enum class Source { Opening, Closing, Receipt, Issue };
// How a row gets its NAME. Caption keeps the fixed text that header() assigned before the select;
// the others are put together row by row in lookups() from the key variables just fetched.
enum class Naming { Caption, Reason, ReasonDay, Org, Doc, CashDay };

// One section of the report. build() fills it by position, so a field added or moved here shifts
// the values in those initialiser lists.
struct Group
{
    // The ID column of the resulting rows. Several groups share a number (2 for receipts, 3 for
    // issues), so it marks the section and does not identify a row.
    int ID;
    Source Src;
    QString Base;                    // the first condition line
    bool ReasonJoin = false;         // joins doc_reasons for the base condition
    QStringList Keys;                // grouped form keys (empty: total form)
    // Block variables that receive Keys, in the same order and number, because the into clause
    // matches by position.
    QStringList KeyVars;
    QString Caption;                 // total form caption
    Naming Name = Naming::Caption;
    // When set, conditions() limits the document's reason to what is checked in this tree, also
    // for groups keyed by organisation or document.
    TTreeViewHelper *Reasons = nullptr;
    // False for the per-document groups: their keys already contain the storage, so a second pass
    // by storage would return the same documents again.
    bool PerStorage = true;
};

// A balance row's title: the words and the day, or the words alone without a day.
QString BalanceTitle(const QString &words, DateTime d)
{
    if (d == 0)
        return words;
    // The date is a day count from 30.12.1899 and the cast drops the time of day: 2.75 becomes 2
    // and prints 01.01.1900.
    return words + QLatin1Char(' ') + QDate(1899, 12, 30).addDays(qint64(d)).toString(QStringLiteral("dd.MM.yyyy"));
}

// day.month.year without leading zeros, in SQL.
QString DaySQL(const QString &v)
{
    return QStringLiteral("extract(day from ") + v + QStringLiteral(")||'.'||extract(month from ") + v +
           QStringLiteral(")||'.'||extract(year from ") + v + QStringLiteral(")");
}

// Balances are taken at a date instead of summed over a period, so conditions() leaves out the
// document date limits for them.
bool IsBalance(Source s) { return s == Source::Opening || s == Source::Closing; }

// Appends the block to the thread's SQL line by line, so the order of the calls is the order of
// the text. It keeps references to the thread and the options, and both must outlive it.
class Writer
{
public:
    Writer(TDBThread &t, const TGoodsReportParams &p) : T(t), P(p) {}
    void build();

private:
    TDBThread &T;
    const TGoodsReportParams &P;

    void add(const QString &s) { T.AddSQL(s); }
    // Asked by sources(); conditions() tests the same two fields itself. If one side changes
    // alone, a condition may name ii_f without its join.
    bool finance() const { return P.FinanceID != 0 || !P.FinanceText.isEmpty(); }
    QString qty(Source s) const
    {
        // Quantities are stored as a numerator and a denominator. A null denominator counts as 1,
        // so a balance of 5 without one stays 5.
        if (IsBalance(s))
            return QStringLiteral("cast(bal.balance as tdbl)/coalesce(bal.balance_dnmr,1)");
        if (s == Source::Receipt)
            return QStringLiteral("cast(iir.quantity as tdbl)/coalesce(iir.quantity_dnmr,1)");
        return QStringLiteral("cast(ir.quantity as tdbl)/coalesce(ir.quantity_dnmr,1)");
    }
    void selectList(Source s, bool grouped);
    QStringList sumVars(Source s) const;
    void sources(Source s, bool reasonJoin);
    void conditions(const Group &g);
    void margins();
    void header(const Group &g);
    void lookups(const Group &g);
    void writeGroup(const Group &g);
    void grouped(const Group &g, QStringList keys, QStringList keyVars, bool storage);
};

// Writes the summed columns. The into clause takes them by position, so their order must match the
// fixed variables listed in writeGroup() and grouped(), followed by sumVars(). With rates 0 and 10
// an issue has 5 fixed columns, 3 for rate 0 and 7 for rate 10, 15 in all; a receipt has 4 + 2 + 6
// = 12.
void Writer::selectList(Source s, bool grouped)
{
    const QString q = qty(s);
    const bool issue = s == Source::Issue;
    // An issue is valued at the price and VAT rate of its own row; receipts and balances use the
    // sale price and rate kept on the incoming row.
    const QString out = issue ? QStringLiteral("ir.price") : QStringLiteral("iir.price_out");
    const QString outVat = issue ? QStringLiteral("ir.nds") : QStringLiteral("iir.nds_out");
    // The extra margin is the issue price less the sale price of the lot. A missing lot price
    // counts as 0, so an issue at 120 without one gives 120 per unit.
    const QString adv = QStringLiteral("(ir.price-coalesce(iir.price_out,0))");
    const QString split = QStringLiteral("iir.nds_out");
    // In a grouped select the key columns come first, so even the first sum needs a leading comma;
    // in a total select it must have none.
    bool first = !grouped;
    auto item = [&](const QString &expr, const QString &tail) {
        add((first ? QStringLiteral("    sum(") : QStringLiteral("    ,sum(")) + expr + tail);
        first = false;
    };
    item(q + QStringLiteral(" * cards.price"), QStringLiteral(") as SUMMARY_SUP"));
    item(q + QStringLiteral(" * ") + out, QStringLiteral(") as SUMMARY_OUT"));
    if (issue)
        item(q + QStringLiteral(" * ") + adv, QStringLiteral(") as SUMMARY_MARGIN_ADV"));
    item(GenVATSQL(stNDS, QStringLiteral("cards.price"), q, QStringLiteral("cards.nds"), split, QString(), QString()),
         QStringLiteral(")  as SUMMARY_NDS_SUP"));
    item(GenVATSQL(stNDS, out, q, outVat, split, QString(), QString()), QStringLiteral(") as SUMMARY_NDS_OUT"));
    for (int rate : P.NDSArr) {
        const QString r = QString::number(rate);
        // Rate 0 has no VAT columns and no separate sum without VAT, only the full sums below. The
        // same test stands in sumVars(), margins() and the returns list of build(), and they must
        // change together.
        if (rate != 0) {
            item(GenVATSQL(stNDS, QStringLiteral("cards.price"), q, QStringLiteral("cards.nds"), split, r, QString()),
                 QStringLiteral(") as SUMMARY_NDS") + r + QStringLiteral("_SUP"));
            item(GenVATSQL(stNDS, out, q, outVat, split, r, QString()), QStringLiteral(") as SUMMARY_NDS") + r + QStringLiteral("_OUT"));
            item(GenVATSQL(stSummaryNoNDS, QStringLiteral("cards.price"), q, QStringLiteral("cards.nds"), split, r, QString()),
                 QStringLiteral(") as SUMMARY") + r + QStringLiteral("_WONDS_SUP"));
            item(GenVATSQL(stSummaryNoNDS, out, q, outVat, split, r, QString()),
                 QStringLiteral(") as SUMMARY") + r + QStringLiteral("_WONDS_OUT"));
        }
        item(GenVATSQL(stSummaryFull, QStringLiteral("cards.price"), q, QStringLiteral("cards.nds"), split, r, QString()),
             QStringLiteral(") as SUMMARY") + r + QStringLiteral("_SUP"));
        item(GenVATSQL(stSummaryFull, out, q, outVat, split, r, QString()), QStringLiteral(") as SUMMARY") + r + QStringLiteral("_OUT"));
        if (issue)
            item(GenVATSQL(stSummaryFull, adv, q, QStringLiteral("ir.nds"), split, r, QString()),
                 QStringLiteral(") as SUMMARY") + r + QStringLiteral("_MARGIN_ADV"));
    }
}

// Names the per-rate variables in exactly the order in which selectList() writes the per-rate
// columns. A swap here would raise no error, as the variables share one type; the amounts would
// just land in the wrong columns.
QStringList Writer::sumVars(Source s) const
{
    QStringList r;
    for (int rate : P.NDSArr) {
        const QString n = QString::number(rate);
        if (rate != 0)
            r << QStringLiteral("SUMMARY_NDS") + n + QStringLiteral("_SUP") << QStringLiteral("SUMMARY_NDS") + n + QStringLiteral("_OUT")
              << QStringLiteral("SUMMARY") + n + QStringLiteral("_WONDS_SUP") << QStringLiteral("SUMMARY") + n + QStringLiteral("_WONDS_OUT");
        r << QStringLiteral("SUMMARY") + n + QStringLiteral("_SUP") << QStringLiteral("SUMMARY") + n + QStringLiteral("_OUT");
        if (s == Source::Issue)
            r << QStringLiteral("SUMMARY") + n + QStringLiteral("_MARGIN_ADV");
    }
    return r;
}

// Writes the from clause. Aliases are fixed for the rest of the code: i and ir for an issue and
// its rows, ii and iir for an incoming invoice and its rows, cards for the goods card.
void Writer::sources(Source s, bool reasonJoin)
{
    if (s == Source::Issue) {
        add(QStringLiteral("  from out_invoices i"));
        add(QStringLiteral("  join out_invoices_rows ir on i.id = ir.id_out_invoices"));
        // Left joins keep issue rows that have no lot or card. Their sale sum still counts, while
        // the supplier sum gets nothing from them.
        add(QStringLiteral("  left join in_invoices_rows iir on iir.id = ir.id_in_invoices_rows"));
        add(QStringLiteral("  left join cards on iir.id_cards = cards.id"));
        if (reasonJoin)
            add(QStringLiteral("  join doc_reasons dr on i.id_doc_reasons = dr.id"));
    } else {
        add(QStringLiteral("  from in_invoices ii"));
        add(QStringLiteral("  join in_invoices_rows iir on ii.id = iir.id_in_invoices"));
        // The opening balance is taken at the end of the day before the period: with a period from
        // the 1st, the procedure gets the last day of the previous month. Movements on the first
        // day thus count as turnover.
        if (s == Source::Opening)
            add(QStringLiteral("  left join get_balances(iir.id,DATEADD(-1 day to :p_min_date)) bal on 1=1"));
        else if (s == Source::Closing)
            add(QStringLiteral("  left join get_balances(iir.id,:p_max_date) bal on 1=1"));
        else if (reasonJoin)
            add(QStringLiteral("  join doc_reasons dr on dr.id = ii.id_doc_reasons"));
        add(QStringLiteral("  left join cards on iir.id_cards = cards.id"));
    }
    // The source of finance is read first from the invoice of the row that the card points to
    // (iir_f, ii_f), then from the lot's own invoice ii.
    if (finance()) {
        add(QStringLiteral(" left join in_invoices_rows iir_f on cards.id_in_invoices_rows = iir_f.id"));
        add(QStringLiteral(" left join in_invoices ii_f on iir_f.id_in_invoices = ii_f.id"));
        // Only an issue lacks the alias ii at this point. For the other sources it is already the
        // main table, and joining it again would clash.
        if (s == Source::Issue)
            add(QStringLiteral(" left join in_invoices ii on iir.id_in_invoices = ii.id"));
    }
    // The goods table is joined only when conditions() will filter by goods group; both places use
    // the same test.
    if (P.GoodsGroups && P.GoodsGroups->CheckedCount() > 0)
        add(s == Source::Issue ? QStringLiteral("  join goods on ir.id_goods = goods.id")
                               : QStringLiteral("  join goods on iir.id_goods = goods.id"));
}

void Writer::conditions(const Group &g)
{
    // The base line opens the where clause, which is why everything added after it can begin with
    // "and".
    add(g.Base);
    const bool issue = g.Src == Source::Issue;
    const QString doc = issue ? QStringLiteral("i") : QStringLiteral("ii");
    // A lot in stock may have arrived long before the period, so a limit on its document date
    // would drop it from the balance. A zero date leaves that end of the period open.
    if (!IsBalance(g.Src)) {
        if (P.MinDate != 0)
            add(QStringLiteral("    and ") + doc + QStringLiteral(".date_doc >= :p_min_date"));
        if (P.MaxDate != 0)
            add(QStringLiteral("    and ") + doc + QStringLiteral(".date_doc <= :p_max_date"));
    }
    // With all storages checked no condition is written, the same as with none checked.
    if (P.Storages && P.Storages->CheckedCount() > 0 && !P.Storages->CheckedAll())
        add(QStringLiteral("  and  ") + P.Storages->GenCheckedSQL(doc + QStringLiteral(".id_storage"), &T.IDArr()));
    if (P.GoodsGroups && P.GoodsGroups->CheckedCount() > 0)
        add(QStringLiteral("  and ") + P.GoodsGroups->GenCheckedSQL(QStringLiteral("goods.id"), QStringLiteral("goods.code"), &T.IDArr()));
    // The ID wins over the typed text, and build() passes the text only when there is no ID. The
    // text matches any part of the name, regardless of case.
    if (P.FinanceID != 0)
        add(QStringLiteral("and coalesce(ii_f.id_orgs_source_of_finance,ii.id_orgs_source_of_finance) = :P_ID_FINANCE"));
    else if (!P.FinanceText.isEmpty())
        add(QStringLiteral("and exists(select id from orgs where id = coalesce(ii_f.id_orgs_source_of_finance,"
                           "ii.id_orgs_source_of_finance) and name containing :p_name_finance)"));
    if (g.Reasons)
        add(QStringLiteral("   and ") + g.Reasons->GenCheckedSQL(doc + QStringLiteral(".id_doc_reasons"), &T.IDArr()));
}

// Derives the margins from variables already fetched, so it must run after the into clause and
// before suspend. A sum over no rows is null and counts as 0: no sales against a supplier sum of
// 120 gives -120.
void Writer::margins()
{
    add(QStringLiteral("  SUMMARY_MARGIN = coalesce(SUMMARY_OUT,0) - coalesce(SUMMARY_SUP,0);"));
    add(QStringLiteral("  SUMMARY_NDS_MARGIN = coalesce(SUMMARY_NDS_OUT,0) - coalesce(SUMMARY_NDS_SUP,0);"));
    for (int rate : P.NDSArr) {
        const QString r = QString::number(rate);
        if (rate != 0)
            add(QStringLiteral("  SUMMARY_NDS") + r + QStringLiteral("_MARGIN = coalesce(SUMMARY_NDS") + r +
                QStringLiteral("_OUT,0) - coalesce(SUMMARY_NDS") + r + QStringLiteral("_SUP,0);"));
        add(QStringLiteral("  SUMMARY") + r + QStringLiteral("_MARGIN = coalesce(SUMMARY") + r + QStringLiteral("_OUT,0) - coalesce(SUMMARY") +
            r + QStringLiteral("_SUP,0);"));
    }
}

// Runs once before a group's selects. Block variables keep their values from the previous group,
// so without this reset a total row would show the document, reason or storage of the last row
// before it.
void Writer::header(const Group &g)
{
    add(QStringLiteral("  ID = %1;").arg(g.ID));
    // The caption goes into a quoted SQL literal as it is, so it must contain no apostrophe.
    if (g.Keys.isEmpty())
        add(QStringLiteral("  NAME = '") + g.Caption + QStringLiteral("';"));
    for (const char *v : {"ID_INVOICE", "ID_ORGS", "NAME_ORGS", "DATE_DOC", "NUMBER_DOC", "ID_STORAGE", "NAME_STORAGE",
                          "ID_DOC_REASONS", "CODE_DOC_REASONS", "NAME_DOC_REASONS"})
        add(QStringLiteral("  ") + QLatin1String(v) + QStringLiteral(" = NULL;"));
    // Only issues select the extra margin. The other groups set it to 0 here, or they would repeat
    // the figure of an earlier group.
    if (g.Src != Source::Issue) {
        add(QStringLiteral("  SUMMARY_MARGIN_ADV = 0;"));
        for (int rate : P.NDSArr)
            add(QStringLiteral("  SUMMARY") + QString::number(rate) + QStringLiteral("_MARGIN_ADV = 0;"));
    }
}

// Fetches the names behind the keys and composes NAME for one row of a loop. The selects must come
// before the NAME assignment, because joining text with a null in SQL makes the whole title null.
void Writer::lookups(const Group &g)
{
    const bool issue = g.Src == Source::Issue;
    const QString reason = QStringLiteral("select code,name from doc_reasons where id = :id_doc_reasons into :code_doc_reasons,:name_doc_reasons;");
    switch (g.Name) {
    case Naming::Caption:
        break;
    case Naming::Reason:
    case Naming::ReasonDay:
        add(reason);
        add(QStringLiteral("NAME = '") + (issue ? QStringLiteral("Расходы") : QStringLiteral("Приходы")) +
            QStringLiteral(" с основанием \"'||name_doc_reasons||'\"'") +
            (g.Name == Naming::ReasonDay ? QStringLiteral("||'  '||") + DaySQL(QStringLiteral("DATE_DOC")) : QString()) +
            QStringLiteral(";"));
        break;
    case Naming::Org:
        add(issue ? QStringLiteral("    select name from orgs where id = :ID_ORGS into :NAME_ORGS;")
                  : QStringLiteral("  select name from orgs where id = :id_orgs into :name_orgs;"));
        add(QStringLiteral("NAME = '") + (issue ? QStringLiteral("Расходы ") : QStringLiteral("Приходы от ")) +
            QStringLiteral("\"'||NAME_ORGS||'\"';"));
        break;
    case Naming::Doc:
        add(QStringLiteral("  select name from orgs where id = :id_orgs into :name_orgs;"));
        // Storages are rows of the orgs table too, so their names come from the same place as
        // those of the organisations.
        add(QStringLiteral("  select name from orgs where id = :id_storage into :name_storage;"));
        add(reason);
        add(QStringLiteral("NAME = '") + (issue ? QStringLiteral("Расход №") : QStringLiteral("Приход №")) +
            QStringLiteral("'||NUMBER_DOC||' от '||") + DaySQL(QStringLiteral("DATE_DOC")) +
            QStringLiteral("||'осн.:\"'||name_doc_reasons||'\", \"'||name_orgs||'\"';"));
        break;
    case Naming::CashDay:
        add(QStringLiteral("NAME = 'Чеки торговых залов '||") + DaySQL(QStringLiteral("DATE_DOC")) + QStringLiteral(";"));
        break;
    }
}

// Writes one for-select loop that returns a row per key combination. The key lists are taken by
// value, so adding the storage leaves the Group untouched. For a total group, storage must be
// true, since the select list needs at least one key before its first comma.
void Writer::grouped(const Group &g, QStringList keys, QStringList keyVars, bool storage)
{
    const QString doc = g.Src == Source::Issue ? QStringLiteral("i") : QStringLiteral("ii");
    if (storage) {
        // For a total group this is the only key, so the receipts total, for example, is split
        // into one row per storage under the same caption.
        keys << doc + QStringLiteral(".id_storage");
        keyVars << QStringLiteral("ID_STORAGE");
    }
    add(QStringLiteral("  for select ") + keys.join(QLatin1Char(',')));
    selectList(g.Src, true);
    sources(g.Src, g.ReasonJoin);
    conditions(g);
    add(QStringLiteral("  group by ") + keys.join(QLatin1Char(',')));
    QString into = QStringLiteral("  into ");
    // Key variables come before the sums, as the key columns do in the select.
    for (const QString &k : keyVars)
        into += QLatin1Char(':') + k + QLatin1Char(',');
    into += g.Src == Source::Issue ? QStringLiteral(":SUMMARY_SUP,:SUMMARY_OUT,:SUMMARY_MARGIN_ADV,:SUMMARY_NDS_SUP,:SUMMARY_NDS_OUT")
                                   : QStringLiteral(":SUMMARY_SUP,SUMMARY_OUT,SUMMARY_NDS_SUP,SUMMARY_NDS_OUT");
    add(into);
    for (const QString &v : sumVars(g.Src))
        add(QStringLiteral("  ,") + v);
    add(QStringLiteral("  do begin"));
    margins();
    // Look-ups that find no row leave their variables as they are: empty them first.
    for (const char *v : {"NAME_ORGS", "NAME_STORAGE", "CODE_DOC_REASONS", "NAME_DOC_REASONS"})
        add(QStringLiteral("    ") + QLatin1String(v) + QStringLiteral(" = NULL;"));
    // Must follow the reset above, which would otherwise wipe the name again.
    if (storage)
        add(QStringLiteral("    select name from orgs where id = :ID_STORAGE into :NAME_STORAGE;"));
    lookups(g);
    add(QStringLiteral("    suspend;"));
    add(QStringLiteral("  end"));
}

// Writes a group in its own form first and then, if wanted, once more split by storage. The
// storage rows repeat the amounts of the rows before them, so the two sets must not be added
// together.
void Writer::writeGroup(const Group &g)
{
    header(g);
    // Aggregates without group by return exactly one row, so a total appears even when nothing
    // matched. The loop form returns no rows in that case.
    if (g.Keys.isEmpty()) {
        add(QStringLiteral("  select"));
        selectList(g.Src, false);
        sources(g.Src, g.ReasonJoin);
        conditions(g);
        add(g.Src == Source::Issue ? QStringLiteral("  into :SUMMARY_SUP,:SUMMARY_OUT,:SUMMARY_MARGIN_ADV,:SUMMARY_NDS_SUP,:SUMMARY_NDS_OUT")
                                   : QStringLiteral("  into :SUMMARY_SUP,SUMMARY_OUT,SUMMARY_NDS_SUP,SUMMARY_NDS_OUT"));
        for (const QString &v : sumVars(g.Src))
            add(QStringLiteral("  ,") + v);
        add(QStringLiteral(";"));
        margins();
        add(QStringLiteral("  suspend;"));
    } else {
        grouped(g, g.Keys, g.KeyVars, false);
    }
    if (P.DetailStorages && g.PerStorage)
        grouped(g, g.Keys, g.KeyVars, true);
}

// A missing tree counts as nothing checked. Testing this before a group is added means that
// conditions() asks a tree for its SQL only when it has checks.
bool Checked(TTreeViewHelper *t) { return t && t->CheckedCount() > 0; }

void Writer::build()
{
    // The block's inputs are bound once here to outer parameters of the same names. Inside the
    // body, :p_min_date and the others refer to these inputs, however often they are used.
    add(QStringLiteral("execute block(P_MIN_DATE date = :P_MIN_DATE,P_MAX_DATE date = :P_MAX_DATE"));
    add(QStringLiteral("  ,P_ID_FINANCE TID = :P_ID_FINANCE,P_NAME_FINANCE TNAME_NULL = :P_NAME_FINANCE)"));
    add(QStringLiteral("returns (ID integer"));
    for (const char *c : {",ID_INVOICE TID", ",DATE_DOC type of column IN_INVOICES.DATE_DOC",
                          ",NUMBER_DOC type of column IN_INVOICES.NUMBER_DOC", ",ID_DOC_REASONS TID",
                          ",CODE_DOC_REASONS TEXTERNALCODE", ",NAME_DOC_REASONS TNAME_NULL", ",NAME TNAME_NULL",
                          ",ID_STORAGE TID", ",ID_ORGS TID", ",NAME_STORAGE TNAME_NULL", ",NAME_ORGS TNAME_NULL",
                          ",SUMMARY_OUT TMONEY_NULL", ",SUMMARY_SUP TMONEY_NULL", ",SUMMARY_MARGIN TMONEY_NULL",
                          ",SUMMARY_MARGIN_ADV TMONEY_NULL", ",SUMMARY_NDS_OUT TMONEY_NULL", ",SUMMARY_NDS_SUP TMONEY_NULL",
                          ",SUMMARY_NDS_MARGIN TMONEY_NULL"})
        add(QString::fromUtf8(c));
    // Every per-rate variable that the body assigns has to be declared here. The order is free,
    // since later code refers to them by name.
    for (int rate : P.NDSArr) {
        const QString r = QString::number(rate);
        if (rate != 0) {
            for (const char *s : {"_OUT", "_SUP", "_MARGIN"})
                add(QStringLiteral(",SUMMARY_NDS") + r + QLatin1String(s) + QStringLiteral(" TMONEY_NULL"));
            for (const char *s : {"_WONDS_OUT", "_WONDS_SUP"})
                add(QStringLiteral(",SUMMARY") + r + QLatin1String(s) + QStringLiteral(" TMONEY_NULL"));
        }
        for (const char *s : {"_OUT", "_SUP", "_MARGIN", "_MARGIN_ADV"})
            add(QStringLiteral(",SUMMARY") + r + QLatin1String(s) + QStringLiteral(" TMONEY_NULL"));
    }
    add(QStringLiteral(")"));
    add(QStringLiteral("as"));
    add(QStringLiteral("begin"));

    const QString all = QStringLiteral("  where 1=1");
    const QString transfer = QStringLiteral("  where dr.invoice_type = 1");
    const QString ret = QStringLiteral("  where dr.invoice_type = 2");
    const QString cash = QStringLiteral("  where dr.is_cash_reason = 1");
    // Drops lots with a zero balance and also those for which the left join found none, because a
    // comparison with null is not true.
    const QString bal = QStringLiteral("  where bal.balance<>0");
    // The ID alone tells documents apart, but the other columns are selected as well and so must
    // be in the group by. Both key lists follow the order of docVars.
    const QStringList docIn = {"ii.id", "ii.date_doc", "ii.number_doc", "ii.id_doc_reasons", "ii.id_storage", "ii.id_orgs"};
    const QStringList docOut = {"i.id", "i.date_doc", "i.number_doc", "i.id_doc_reasons", "i.id_storage", "i.id_orgs"};
    const QStringList docVars = {"ID_INVOICE", "DATE_DOC", "NUMBER_DOC", "ID_DOC_REASONS", "ID_STORAGE", "ID_ORGS"};

    // Rows come out in the order of this list. Breakdowns follow their total and are contained in
    // it: receipts of 100 with 30 in transfers give rows of 100 and 30, not 70 and 30.
    std::vector<Group> groups;
    groups.push_back({1, Source::Opening, bal, false, {}, {}, BalanceTitle(QStringLiteral("Остаток на начало"), P.MinDate)});
    groups.push_back({2, Source::Receipt, all, false, {}, {}, QStringLiteral("Приходы")});
    if (P.Transfers)
        groups.push_back({2, Source::Receipt, transfer, true, {}, {}, QStringLiteral("Приходы-перебросы")});
    if (P.Returns)
        groups.push_back({2, Source::Receipt, ret, true, {}, {}, QStringLiteral("Приходы-возвраты")});
    // This and the other breakdowns by tree cover only the checked reasons, so their rows may add
    // up to less than the section's total.
    if (Checked(P.ReasonsIn))
        groups.push_back({2, Source::Receipt, all, false, {"ii.id_doc_reasons"}, {"ID_DOC_REASONS"}, {}, Naming::Reason, P.ReasonsIn});
    if (Checked(P.ReasonDaysIn))
        groups.push_back({2, Source::Receipt, all, false, {"ii.id_doc_reasons", "ii.date_doc"}, {"ID_DOC_REASONS", "DATE_DOC"}, {},
                          Naming::ReasonDay, P.ReasonDaysIn});
    if (Checked(P.OrgsIn))
        groups.push_back({2, Source::Receipt, all, false, {"ii.id_orgs"}, {"ID_ORGS"}, {}, Naming::Org, P.OrgsIn});
    if (Checked(P.DocsIn))
        groups.push_back({2, Source::Receipt, all, false, docIn, docVars, {}, Naming::Doc, P.DocsIn, false});
    groups.push_back({3, Source::Issue, all, false, {}, {}, QStringLiteral("Расходы")});
    if (Checked(P.ReasonsOut))
        groups.push_back({3, Source::Issue, all, false, {"i.id_doc_reasons"}, {"ID_DOC_REASONS"}, {}, Naming::Reason, P.ReasonsOut});
    if (Checked(P.ReasonDaysOut))
        groups.push_back({3, Source::Issue, all, false, {"i.id_doc_reasons", "i.date_doc"}, {"ID_DOC_REASONS", "DATE_DOC"}, {},
                          Naming::ReasonDay, P.ReasonDaysOut});
    if (Checked(P.OrgsOut))
        groups.push_back({3, Source::Issue, all, false, {"i.id_orgs"}, {"ID_ORGS"}, {}, Naming::Org, P.OrgsOut});
    if (Checked(P.DocsOut))
        groups.push_back({3, Source::Issue, all, false, docOut, docVars, {}, Naming::Doc, P.DocsOut, false});
    if (P.Cash)
        groups.push_back({3, Source::Issue, cash, true, {}, {}, QStringLiteral("Чеки торговых залов")});
    if (P.CashByDays)
        groups.push_back({3, Source::Issue, cash, true, {"i.date_doc"}, {"DATE_DOC"}, {}, Naming::CashDay});
    if (P.Transfers)
        groups.push_back({3, Source::Issue, transfer, true, {}, {}, QStringLiteral("Расходы-перебросы")});
    if (P.Returns)
        groups.push_back({3, Source::Issue, ret, true, {}, {}, QStringLiteral("Расходы-возвраты")});
    groups.push_back({4, Source::Closing, bal, false, {}, {}, BalanceTitle(QStringLiteral("Остаток на конец"), P.MaxDate)});
    for (const Group &g : groups)
        writeGroup(g);
    add(QStringLiteral("end"));

    // All four parameters are set whatever the filters are, because the head of the block names
    // them in any case. An unused finance filter is passed as null.
    T.SetParam(QStringLiteral("P_MIN_DATE"), Variant::fromDateTime(P.MinDate));
    T.SetParam(QStringLiteral("P_MAX_DATE"), Variant::fromDateTime(P.MaxDate));
    T.SetParam(QStringLiteral("P_ID_FINANCE"), P.FinanceID != 0 ? Variant(P.FinanceID) : Variant());
    T.SetParam(QStringLiteral("P_NAME_FINANCE"),
               P.FinanceID == 0 && !P.FinanceText.isEmpty() ? Variant(P.FinanceText) : Variant());
}

} // namespace

// Replaces the thread's SQL text. The clearing is needed because Writer only appends, and text
// left from an earlier query would end up in front of the block.
void BuildGoodsReportBlock(TDBThread &Thread, const TGoodsReportParams &P)
{
    Thread.SQLText.clear();
    Writer(Thread, P).build();
}
