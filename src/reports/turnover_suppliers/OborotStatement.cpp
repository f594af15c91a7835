/*
 * Writes the Firebird execute block for the turnover sheet by goods, with its parameters. An outer
 * loop groups receipt rows by goods and the chosen detail keys and sums the opening and closing
 * balances; for each group, separate selects add up three kinds of receipts and four of issues.
 * Margins, prices and section totals are then computed from those sums and the row is emitted.
 * Writer appends the text strictly in statement order, while OborotColumns declares the result
 * columns that the text also uses as variables, so names on both sides must agree. Checked tree
 * IDs are collected in the thread's ID array along the way.
 */
#include "OborotStatement.h"

#include "DBThread.h"
#include "NNVariantsFilter.h"
#include "TaxSummaryUnit.h"
#include "TreeViewHelper.h"
#include "TreeViewHelperRef.h"
#include "TurnoverByStoragesBlock.h"

namespace {

// Quantities are stored as a numerator and a denominator, and a null denominator counts as 1. The
// cast comes before the division, so 5 with denominator 10 gives 0.5 and loses no fraction.
const QString Q1 = QStringLiteral("cast(bal1.BALANCE as tdbl)/ coalesce(bal1.BALANCE_dnmr,1)");
const QString Q2 = QStringLiteral("cast(bal2.balance as tdbl)/ coalesce(bal2.balance_dnmr,1)");
const QString RowQty = QStringLiteral("cast(ir.quantity as tdbl)/ coalesce(ir.quantity_dnmr,1)");

// The order here fixes the order of the sections in the result, because OborotColumns walks this
// list. Every prefix used by the selects and totals must appear in it, or its variables would not
// be declared.
const QStringList Prefixes = {"BAL1", "BAL2", "IN", "IN_TR", "IN_RET", "IN_ALL", "OUT", "OUT_TR", "OUT_RET", "OUT_ALL", "OUT_ADV"};

// True for OUT_ALL and OUT_ADV as well as the three plain issue kinds; all five carry the extra
// _OUT1 price and the surcharge columns.
bool IsIssue(const QString &p) { return p.startsWith(QLatin1String("OUT")); }

enum class Step { Balances, Receipts, Issues };

// One price kind of a step: its price and the rate field of each VAT cell — the plain VAT part,
// the per-rate VAT, gross and net cells, the unlisted-rate VAT, gross and net cells — and the
// price of the net cells where it is not the kind's own.
struct Kind
{
    QString Suffix, Price;
    // Index 0 serves the plain VAT sum, 1 to 3 the VAT, gross and net cells of a listed rate, and
    // 4 to 6 the same three cells for unlisted rates. sums() reaches them as base + f, with base 1
    // or 4.
    QString Rate[7];
    QString NetPrice;
};

// The expressions name table aliases, so they fit only selects that join them. In balances iir is
// the receipt row; in receipts that row is ir; in issues ir is the issue row and iir the receipt
// row it was taken from. The suffixes must agree with Suffixes(), which names the same columns for
// the totals.
std::vector<Kind> Kinds(Step s)
{
    const QString sup = QStringLiteral("cards.nds");
    switch (s) {
    case Step::Balances:
        return {{"_SUP", "cards.price", {sup, sup, sup, sup, sup, sup, sup}, {}},
                {"_IN", "iir.price", {"iir.nds_out", sup, sup, sup, "iir.nds", "iir.nds", "iir.nds"}, {}},
                {"_OUT", "iir.price_out", {"iir.nds_out", "iir.nds_out", "iir.nds_out", "iir.nds_out", "iir.nds", "iir.nds_out", "iir.nds_out"}, {}}};
    case Step::Receipts:
        return {{"_SUP", "cards.price", {sup, sup, sup, sup, sup, sup, sup}, {}},
                {"_IN", "ir.price", {"ir.nds", "ir.nds", "ir.nds", "ir.nds", sup, sup, sup}, {}},
                {"_OUT", "ir.price_out", {"ir.nds_out", "ir.nds_out", "ir.nds_out", "ir.nds_out", "ir.nds_out", "ir.nds_out", "ir.nds_out"}, {}}};
    case Step::Issues:
        // _OUT uses the price on the issue row and _OUT1 the sale price on the source receipt row;
        // derived() takes the difference between the two as the surcharge. _IN is the only kind
        // with a separate price for its net cells.
        return {{"_SUP", "cards.price", {sup, sup, sup, sup, sup, sup, sup}, {}},
                {"_IN", "iir.price", {"iir.nds", "iir.nds", "iir.nds", "iir.nds", "iir.nds", "iir.nds", "iir.nds"}, "ir.price"},
                {"_OUT", "ir.price", {"ir.nds", "ir.nds", "ir.nds", "ir.nds", "ir.nds", "ir.nds", "ir.nds"}, {}},
                {"_OUT1", "iir.price_out", {"ir.nds", "ir.nds", "iir.nds_out", "iir.nds_out", "ir.nds", "iir.nds_out", "iir.nds_out"}, {}}};
    }
    return {};
}

// Must list the same suffixes as Kinds() gives for the step, because totals() and OborotColumns()
// build their names from this list.
QStringList Suffixes(bool issue)
{
    QStringList r = {QStringLiteral("_SUP"), QStringLiteral("_IN"), QStringLiteral("_OUT")};
    if (issue)
        r << QStringLiteral("_OUT1");
    return r;
}

// The per-rate and unlisted-rate cells of a prefix (without it), in declaration order.
QStringList FamilyColumns(const std::vector<int> &rates, bool issue)
{
    // With rates 10 and 20 the tags are 10, 20 and X. Each has three families and three price
    // kinds, which makes 27 names, or 36 for issues with their fourth kind. The first is
    // SUMMARY_NDS10_SUP. An empty rate list still leaves the X cells.
    QStringList tags;
    for (int r : rates)
        tags << QString::number(r);
    tags << QStringLiteral("X");
    QStringList r;
    for (const QString &tag : tags)
        for (const char *family : {"SUMMARY_NDS", "SUMMARY_G_NDS", "SUMMARY_G_WO_NDS"})
            for (const QString &s : Suffixes(issue))
                r << QLatin1String(family) + tag + s;
    return r;
}

class Writer
{
public:
    // Thread and parameters are held by reference, so both must outlive the writer; it is meant to
    // be used within a single call.
    Writer(TDBThread &t, const OborotParams &p) : T(t), P(p)
    {
        for (int r : P.NDSArr)
            FRates << QString::number(r);
    }
    void build();

private:
    TDBThread &T;
    const OborotParams &P;
    QStringList FRates;
    // Filled at the start of build(). goodsJoin() and goodsFilters() read its condition, so it has
    // to be ready before the first select is written.
    TNNSQLFilter FGoodsSet;

    void add(const QString &s) { T.AddSQL(s); }
    // Lot detail implies every other detail. With DetailKart alone, both prices, storage, supplier
    // and producer also become keys. The loop's keys, the movement conditions and the look-ups all
    // ask these same methods, which keeps them in step.
    bool kart() const { return P.DetailKart; }
    bool cena() const { return P.DetailKart || P.DetailCena; }
    bool rsCena() const { return P.DetailKart || P.DetailRSCena; }
    bool sklad() const { return P.DetailKart || P.DetailSklad; }
    bool post() const { return P.DetailKart || P.DetailPost; }
    bool producer() const { return P.DetailKart || P.DetailProducer; }
    // With nothing checked, or everything, there is no restriction to write. A null tree counts as
    // nothing checked.
    static bool someChecked(TTreeViewHelper *t) { return t && t->CheckedCount() > 0 && !t->CheckedAll(); }
    // Unlike the test above, a fully checked tree still counts here, so the condition is written
    // and rows whose field matches no checked entry are left out.
    static bool anyChecked(TTreeViewHelper *t) { return t && t->CheckedCount() > 0; }
    // The lot's origin (its creating receipt) is joined when a filter reads it.
    bool lotOrigin() const
    {
        // Must be true whenever receiptPeriod() or financeFilter() writes the alias ii_f,
        // otherwise the statement would name a table that is not joined. When true, the joins to
        // the lot and its receipt are inner ones, so rows without a lot drop out.
        return !P.FinanceText.isEmpty() || P.FinanceID != 0 || !P.SupplierText.trimmed().isEmpty() || P.SupplierID != 0 ||
               anyChecked(P.Suppliers) || P.MinDateIn != 0 || P.MaxDateIn != 0;
    }
    // Uses the same two tests as goodsFilters(), so the goods table is joined exactly when a
    // condition on it follows.
    bool goodsJoin() const { return (P.GoodsGroups && P.GoodsGroups->CheckedCount() > 0) || !FGoodsSet.Condition.isEmpty(); }

    QStringList sums(const QString &prefix, Step step, const QString &qty, bool leadingComma);
    void storageFilters(const QString &field);
    void vatFilters(const QString &actual, const QString &sale);
    void receiptPeriod();
    void supplierFilters();
    void goodsFilters();
    void financeFilter();
    void detailConditions(bool receipts);
    void intoAndNulls(const QStringList &vars);
    void derived(const QString &p);
    void totals(const QString &all, const QStringList &parts, bool issue);
    void receipts();
    void issues();
};

// Writes the sum columns of one section and returns their names in the order written, which the
// caller needs for the INTO list. With two rates a receipt select has 34 columns: the quantity, 3
// amounts, 3 VAT sums and 27 rate cells. leadingComma is for selects whose list already holds
// other columns.
QStringList Writer::sums(const QString &prefix, Step step, const QString &qty, bool leadingComma)
{
    const std::vector<Kind> kinds = Kinds(step);
    const QString split = step == Step::Receipts ? QStringLiteral("ir.nds_out") : QStringLiteral("iir.nds_out");
    QStringList names;
    bool first = !leadingComma;
    auto column = [&](const QString &expr, const QString &name) {
        add((first ? QStringLiteral("sum(") : QStringLiteral(",sum(")) + expr + QStringLiteral(") as ") + name);
        first = false;
        names << name;
    };
    column(qty, prefix + QStringLiteral("_QUANTITY_DBL"));
    // The quantity is an unbracketed quotient. It is valid on either side of the multiplication,
    // since p * a / b equals p * (a / b), but would need brackets if it were ever used as a
    // divisor.
    for (const Kind &k : kinds)
        column(step == Step::Balances ? qty + QStringLiteral(" * ") + k.Price : k.Price + QStringLiteral(" * ") + qty,
               prefix + QStringLiteral("_SUMMARY") + k.Suffix);
    for (const Kind &k : kinds)
        column(GenVATSQL(stNDS, k.Price, qty, k.Rate[0], split, QString(), QString()), prefix + QStringLiteral("_SUMMARY_NDS") + k.Suffix);
    // Writes the VAT, gross and net cells of one rate tag for each price kind. The base selects
    // the three rate fields: 1 for a listed rate, 4 for the rest.
    auto family = [&](const QString &tag, const QString &in, const QString &notIn, int base) {
        const std::pair<TSummaryType, const char *> fams[] = {
            {stNDS, "_SUMMARY_NDS"}, {stSummaryFull, "_SUMMARY_G_NDS"}, {stSummaryNoNDS, "_SUMMARY_G_WO_NDS"}};
        for (int f = 0; f < 3; ++f)
            for (const Kind &k : kinds) {
                // Only the net cells, f equal to 2, may take a different price; the VAT and gross
                // cells stay with the kind's own.
                const QString price = f == 2 && !k.NetPrice.isEmpty() ? k.NetPrice : k.Price;
                column(GenVATSQL(fams[f].first, price, qty, k.Rate[base + f], split, in, notIn),
                       prefix + QLatin1String(fams[f].second) + tag + k.Suffix);
            }
    };
    for (const QString &r : FRates)
        family(r, r, QString(), 1);
    // The X cells get the whole rate list as the exclusion, so with rates 10 and 20 the argument
    // is 10,20 and they collect what the listed cells do not.
    family(QStringLiteral("X"), QString(), FRates.join(QLatin1Char(',')), 4);
    return names;
}

// Only the first storage choice that is set counts: the picked ID, then the typed name, then the
// tree. Parent enterprises and storage groups are separate conditions and narrow the result
// further. The caller names the field because receipts and issues keep the storage in different
// tables.
void Writer::storageFilters(const QString &field)
{
    if (P.StorageID != 0)
        add(QStringLiteral("and ") + field + QStringLiteral(" = ") + QString::number(P.StorageID));
    else if (!P.StorageText.trimmed().isEmpty())
        add(QStringLiteral("and exists(select id from orgs where id = ") + field + QStringLiteral(" and name containing :p_nm_st)"));
    else if (someChecked(P.Storages))
        add(QStringLiteral("and  ") + P.Storages->GenCheckedSQL(field, &T.IDArr()));
    if (anyChecked(P.ParentOrgs))
        add(QStringLiteral("and ") + field + QStringLiteral(" in (select id from orgs where ") +
            P.ParentOrgs->GenCheckedSQL(QStringLiteral("id_parent_org"), &T.IDArr()) + QStringLiteral(")"));
    // A storage may belong to a group through either of two fields, so the tree condition is
    // written twice. The brackets of the subselect confine the OR, which would otherwise loosen
    // the filters around it.
    if (anyChecked(P.StorageGroups))
        add(QStringLiteral("and ") + field + QStringLiteral(" in (select id from orgs where ") +
            P.StorageGroups->GenCheckedSQL(QStringLiteral("id_orgs_groups"), &T.IDArr()) + QStringLiteral(" or ") +
            P.StorageGroups->GenCheckedSQL(QStringLiteral("id_orgs_groups1"), &T.IDArr()) + QStringLiteral(")"));
}

// The caller gives the fields for the actual and the sale rate, as their aliases differ between
// selects; the purchase rate comes from the lot. A blank text writes no condition. A row without a
// lot fails the purchase filter, because a null rate equals nothing.
void Writer::vatFilters(const QString &actual, const QString &sale)
{
    if (!P.NDSIn.trimmed().isEmpty())
        add(QStringLiteral("and ") + actual + QStringLiteral(" = :NDS_IN"));
    if (!P.NDSOut.trimmed().isEmpty())
        add(QStringLiteral("and ") + sale + QStringLiteral(" = :NDS_OUT"));
    if (!P.NDSSup.trimmed().isEmpty())
        add(QStringLiteral("and cards.nds = :NDS_SUP"));
}

// Both limits are inclusive and test the date of the receipt that created the lot, not that of the
// movement being summed.
void Writer::receiptPeriod()
{
    if (P.MinDateIn != 0)
        add(QStringLiteral("and ii_f.date_doc>=:p_min_date_SUP"));
    if (P.MaxDateIn != 0)
        add(QStringLiteral("and ii_f.date_doc<=:p_max_date_SUP"));
}

// The choice follows the same precedence as for storages: ID, then name, then tree. These
// conditions need only the lot itself, not its creating receipt.
void Writer::supplierFilters()
{
    if (P.SupplierID != 0)
        add(QStringLiteral("and cards.id_orgs = ") + QString::number(P.SupplierID));
    else if (!P.SupplierText.trimmed().isEmpty())
        add(QStringLiteral("and exists(select id from orgs where id = cards.id_orgs and  name containing :p_nm_org)"));
    else if (someChecked(P.Suppliers))
        add(QStringLiteral("and  ") + P.Suppliers->GenCheckedSQL(QStringLiteral("cards.id_orgs"), &T.IDArr()));
    // Supplier groups restrict the lot's supplier as the storage groups restrict the storage.
    if (anyChecked(P.OrgGroups))
        add(QStringLiteral("and cards.id_orgs in (select id from orgs where ") +
            P.OrgGroups->GenCheckedSQL(QStringLiteral("id_orgs_groups"), &T.IDArr()) + QStringLiteral(" or ") +
            P.OrgGroups->GenCheckedSQL(QStringLiteral("id_orgs_groups1"), &T.IDArr()) + QStringLiteral(")"));
}

void Writer::goodsFilters()
{
    if (P.GoodsGroups && P.GoodsGroups->CheckedCount() > 0)
        add(QStringLiteral("and ") + P.GoodsGroups->GenCheckedSQL(QStringLiteral("goods.id"), QStringLiteral("goods.code"), &T.IDArr()));
    if (!FGoodsSet.Condition.isEmpty())
        add(QStringLiteral("and ") + FGoodsSet.Condition);
}

void Writer::financeFilter()
{
    // The source of finance on the lot's creating receipt wins, and the one on the receipt joined
    // as ii is used when that is null. The text is tested untrimmed, just as in lotOrigin() and
    // for the parameter.
    if (P.FinanceID != 0)
        add(QStringLiteral("and coalesce(ii_f.id_orgs_source_of_finance,ii.id_orgs_source_of_finance) = ") + QString::number(P.FinanceID));
    else if (!P.FinanceText.isEmpty())
        add(QStringLiteral("and exists(select id from orgs where id = coalesce(ii_f.id_orgs_source_of_finance,ii.id_orgs_source_of_finance) "
                           "and name containing :name_finance)"));
}

// Ties an inner select to the current row of the goods loop. With storage detail alone, an issue
// select gets one condition, on i.ID_STORAGE; without any detail the goods ID is the only link.
// Every key the loop groups by must be repeated here, or each of its rows would show the movements
// of all of them.
void Writer::detailConditions(bool receipts)
{
    // A Null key (a row without lot, supplier or producer) still finds the movement it was counted from.
    auto eq = [this](const QString &field, const char *var) {
        add(QStringLiteral("and ") + field + QStringLiteral(" is not distinct from :") + QLatin1String(var));
    };
    if (kart())
        eq(receipts ? QStringLiteral("ir.ID_CARDS") : QStringLiteral("iir.ID_CARDS"), "ID_CARDS");
    if (cena())
        eq(QStringLiteral("cards.PRICE"), "PRICE_SUP");
    if (rsCena())
        eq(receipts ? QStringLiteral("ir.PRICE_OUT") : QStringLiteral("iir.PRICE_OUT"), "PRICE_OUT");
    if (sklad())
        eq(receipts ? QStringLiteral("ii.ID_STORAGE") : QStringLiteral("i.ID_STORAGE"), "ID_STORAGE");
    if (post())
        eq(QStringLiteral("cards.ID_ORGS"), "ID_SUPPLIER");
    if (producer())
        eq(QStringLiteral("cards.ID_PRODUCERS"), "ID_PRODUCERS");
}

// INTO assigns by position, so vars must be the very list returned by sums() for this select. The
// variables live on from one pass of the loop to the next; setting them to null when no row comes
// back keeps the previous goods' figures out of this row.
void Writer::intoAndNulls(const QStringList &vars)
{
    add(QStringLiteral("into"));
    for (int i = 0; i < vars.size(); ++i)
        add((i == 0 ? QStringLiteral(":") : QStringLiteral(",:")) + vars[i]);
    add(QStringLiteral(";"));
    add(QStringLiteral("if(row_count=0) then"));
    add(QStringLiteral("begin"));
    for (const QString &v : vars)
        add(QStringLiteral(":") + v + QStringLiteral(" = NULL;"));
    add(QStringLiteral("end"));
}

// Computes the values that follow from a section's sums, so it may be written only after the sums
// have been fetched. With 200 in purchase and 250 in sale prices the margin is 25 percent. A zero
// divisor becomes null through nullif, so the result is null and not a division error.
void Writer::derived(const QString &p)
{
    add(p + QStringLiteral("_SUMMARY_MARGIN =") +
        GenMarginSQL(p + QStringLiteral("_SUMMARY_OUT"), p + QStringLiteral("_SUMMARY_SUP"), p + QStringLiteral("_SUMMARY_NDS_OUT"),
                     p + QStringLiteral("_SUMMARY_NDS_SUP")) +
        QStringLiteral(";"));
    add(p + QStringLiteral("_PERCENT_MARGIN = (") + p + QStringLiteral("_SUMMARY_OUT/nullif(") + p + QStringLiteral("_SUMMARY_SUP,0)-1)*100.00;"));
    if (IsIssue(p)) {
        // An issue of 90 against 100 at the _OUT1 price gives a surcharge of -10 and -10 percent,
        // so a negative value is a discount.
        add(p + QStringLiteral("_SUMMARY_SURCHARGE = ") + p + QStringLiteral("_SUMMARY_OUT - coalesce(") + p + QStringLiteral("_SUMMARY_OUT1,0);"));
        add(p + QStringLiteral("_PERCENT_SURCHARGE = (") + p + QStringLiteral("_SUMMARY_OUT/nullif(") + p +
            QStringLiteral("_SUMMARY_OUT1,0)-1)*100.00;"));
    }
    add(p + QStringLiteral("_PRICE_SUP = ") + p + QStringLiteral("_SUMMARY_SUP/nullif(") + p + QStringLiteral("_QUANTITY_DBL,0);"));
    add(p + QStringLiteral("_PRICE_OUT = ") + p + QStringLiteral("_SUMMARY_OUT/nullif(") + p + QStringLiteral("_QUANTITY_DBL,0);"));
}

// Adds up the sections in parts under the prefix all. A null part counts as 0, since one null term
// would otherwise make the whole sum null.
void Writer::totals(const QString &all, const QStringList &parts, bool issue)
{
    auto sum = [&](const QString &c) {
        QStringList terms;
        for (const QString &p : parts)
            terms << QStringLiteral("coalesce(") + p + QLatin1Char('_') + c + QStringLiteral(",0)");
        add(all + QLatin1Char('_') + c + QStringLiteral(" = ") + terms.join(QLatin1Char('+')) + QStringLiteral(";"));
    };
    sum(QStringLiteral("QUANTITY_DBL"));
    for (const QString &s : Suffixes(issue))
        sum(QStringLiteral("SUMMARY") + s);
    sum(QStringLiteral("SUMMARY_MARGIN"));
    // Ratios are worked out from the totals and not added: 250 over 200 and 110 over 100 together
    // give 360 over 300, a margin of 20 percent, while the parts have 25 and 10.
    add(all + QStringLiteral("_PERCENT_MARGIN = (") + all + QStringLiteral("_SUMMARY_OUT/nullif(") + all + QStringLiteral("_SUMMARY_SUP,0)-1)*100.00;"));
    for (const QString &s : Suffixes(issue))
        sum(QStringLiteral("SUMMARY_NDS") + s);
    for (const QString &c : FamilyColumns(P.NDSArr, issue))
        sum(c);
    // These lines name the OUT sections directly, so issue may be true only for the OUT_ALL total.
    // They read the surcharges of the three parts, which derived() must have assigned earlier in
    // the statement.
    if (issue) {
        add(QStringLiteral("OUT_ALL_SUMMARY_SURCHARGE  = coalesce(OUT_SUMMARY_SURCHARGE,0)+coalesce(OUT_TR_SUMMARY_SURCHARGE,0)"
                           "+coalesce(OUT_RET_SUMMARY_SURCHARGE,0);"));
        add(QStringLiteral("OUT_ALL_PERCENT_SURCHARGE = (OUT_ALL_SUMMARY_OUT/nullif(OUT_ALL_SUMMARY_OUT1,0)-1)*100.00;"));
    }
    add(all + QStringLiteral("_PRICE_SUP = ") + all + QStringLiteral("_SUMMARY_SUP/nullif(") + all + QStringLiteral("_QUANTITY_DBL,0);"));
    add(all + QStringLiteral("_PRICE_OUT = ") + all + QStringLiteral("_SUMMARY_OUT/nullif(") + all + QStringLiteral("_QUANTITY_DBL,0);"));
}

// Writes one select per kind of receipt, told apart by the invoice type of the document's reason.
// The IN_ALL totals come after the loop, when the sums and margins of all three kinds are
// assigned.
void Writer::receipts()
{
    const bool origin = lotOrigin();
    for (const QString &p : {QStringLiteral("IN"), QStringLiteral("IN_TR"), QStringLiteral("IN_RET")}) {
        add(QStringLiteral("select"));
        const QStringList vars = sums(p, Step::Receipts, RowQty, false);
        add(QStringLiteral("from in_invoices_rows ir"));
        add(QStringLiteral("join in_invoices ii on ir.id_in_invoices = ii.id"));
        // A primary receipt may have no reason at all, so it needs the outer join, and its type
        // test treats null as 0. Transfers and returns must have a reason of type 1 or 2, so an
        // inner join is enough.
        add(p == QLatin1String("IN") ? QStringLiteral("left join doc_reasons dr on dr.id = ii.id_doc_reasons")
                                     : QStringLiteral("join doc_reasons dr on dr.id = ii.id_doc_reasons"));
        // Inner joins suffice when a filter reads the origin, as rows without one could not pass
        // it; otherwise the outer join keeps receipts that have no lot.
        if (origin) {
            add(QStringLiteral("join cards on ir.id_cards = cards.id"));
            add(QStringLiteral("join in_invoices_rows ir_f on cards.id_in_invoices_rows = ir_f.id"));
            add(QStringLiteral("join in_invoices ii_f on ir_f.id_in_invoices = ii_f.id"));
        } else {
            add(QStringLiteral("left join cards on ir.id_cards = cards.id"));
        }
        if (goodsJoin())
            add(QStringLiteral("join goods on ir.id_goods = goods.id"));
        add(p == QLatin1String("IN")      ? QStringLiteral("where coalesce(dr.invoice_type,0) = 0")
            : p == QLatin1String("IN_TR") ? QStringLiteral("where dr.invoice_type = 1")
                                          : QStringLiteral("where dr.invoice_type = 2"));
        add(QStringLiteral("and ir.id_goods = :ID"));
        detailConditions(true);
        storageFilters(QStringLiteral("ii.id_storage"));
        vatFilters(QStringLiteral("ir.nds"), QStringLiteral("ir.nds_out"));
        receiptPeriod();
        supplierFilters();
        goodsFilters();
        financeFilter();
        // A date of 0 means no limit on that side. Both ends are inclusive, which fits the opening
        // balance taken on the day before the period.
        if (P.MinDate != 0)
            add(QStringLiteral("and ii.date_doc >=:p_min_date"));
        if (P.MaxDate != 0)
            add(QStringLiteral("and ii.date_doc <=:p_max_date"));
        intoAndNulls(vars);
        derived(p);
    }
    totals(QStringLiteral("IN_ALL"), {QStringLiteral("IN"), QStringLiteral("IN_TR"), QStringLiteral("IN_RET")}, false);
}

// Follows the pattern of receipts(), but reaches the lot through the receipt row from which the
// goods were issued. The purchase price and supplier of an issue therefore come from that
// receipt's lot.
void Writer::issues()
{
    const bool origin = lotOrigin();
    for (const QString &p : {QStringLiteral("OUT"), QStringLiteral("OUT_TR"), QStringLiteral("OUT_RET"), QStringLiteral("OUT_ADV")}) {
        // The totals are written before the additional section, once the first three are complete.
        // OUT_ADV picks issues by reason whatever their type, so it can repeat rows of the other
        // three; adding it to OUT_ALL would count them twice.
        if (p == QLatin1String("OUT_ADV"))
            totals(QStringLiteral("OUT_ALL"), {QStringLiteral("OUT"), QStringLiteral("OUT_TR"), QStringLiteral("OUT_RET")}, true);
        add(QStringLiteral("select"));
        const QStringList vars = sums(p, Step::Issues, RowQty, false);
        add(QStringLiteral("from out_invoices i"));
        add(QStringLiteral("join out_invoices_rows ir on ir.id_out_invoices=i.id"));
        add(p == QLatin1String("OUT") ? QStringLiteral("left join doc_reasons dr on dr.id = i.id_doc_reasons")
                                      : QStringLiteral("join doc_reasons dr on dr.id = i.id_doc_reasons"));
        if (goodsJoin())
            add(QStringLiteral("join goods on ir.id_goods = goods.id"));
        if (origin) {
            add(QStringLiteral("join in_invoices_rows iir on ir.id_in_invoices_rows = iir.id"));
            add(QStringLiteral("join in_invoices ii on iir.id_in_invoices = ii.id"));
            add(QStringLiteral("join cards on iir.id_cards = cards.id"));
            add(QStringLiteral("join in_invoices_rows iir_f on cards.id_in_invoices_rows = iir_f.id"));
            add(QStringLiteral("join in_invoices ii_f on iir_f.id_in_invoices = ii_f.id"));
        } else {
            // Outer joins keep an issue that has no linked receipt row. Its quantity and issue
            // price still count, while the amounts based on receipt or lot prices are null and do
            // not enter the sums.
            add(QStringLiteral("left join in_invoices_rows iir on ir.id_in_invoices_rows = iir.id"));
            add(QStringLiteral("left join in_invoices ii on iir.id_in_invoices = ii.id"));
            add(QStringLiteral("left join cards on iir.id_cards = cards.id"));
        }
        add(p == QLatin1String("OUT")       ? QStringLiteral("where coalesce(dr.invoice_type,0) = 0")
            : p == QLatin1String("OUT_TR")  ? QStringLiteral("where dr.invoice_type = 1")
            : p == QLatin1String("OUT_RET") ? QStringLiteral("where dr.invoice_type = 2")
                                            : QStringLiteral("where 1=1"));
        add(QStringLiteral("and ir.id_goods = :ID"));
        detailConditions(false);
        storageFilters(QStringLiteral("i.id_storage"));
        vatFilters(p == QLatin1String("OUT") ? QStringLiteral("iir.nds") : QStringLiteral("ir.nds"), QStringLiteral("iir.nds_out"));
        receiptPeriod();
        supplierFilters();
        // The additional section needs a real selection of reasons. With none or all checked the
        // condition is false, so the select finds nothing and the section stays empty.
        if (p == QLatin1String("OUT_ADV")) {
            if (someChecked(P.AdvReasons))
                add(QStringLiteral("and  ") + P.AdvReasons->GenCheckedSQL(QStringLiteral("i.id_doc_reasons"), &T.IDArr()));
            else
                add(QStringLiteral("and false"));
        }
        goodsFilters();
        financeFilter();
        if (P.MinDate != 0)
            add(QStringLiteral("and i.date_doc >=:p_min_date"));
        if (P.MaxDate != 0)
            add(QStringLiteral("and i.date_doc <=:p_max_date"));
        intoAndNulls(vars);
        derived(p);
    }
}

// Writes the statement from top to bottom and sets the parameters last. The goods set comes first,
// because it adds its own parameters to the block header and decides whether the movement selects
// join the goods table.
void Writer::build()
{
    if (P.GoodsSets)
        FGoodsSet = GetSQLFilter(QStringLiteral("goods.id"), QStringLiteral("goods.code"), QStringLiteral("goods.name"), P.GoodsSets);

    // 1.-3. Header, result list.
    for (const char *line : {"execute block(PTMP smallint = :PTMP", ",p_min_date date = :p_min_date", ",p_max_date date = :p_max_date",
                             ",p_min_date_SUP date = :p_min_date_SUP", ",p_max_date_SUP date = :p_max_date_SUP", ",nds_IN smallint = :nds_IN",
                             ",nds_out smallint = :nds_out", ",nds_SUP smallint = :nds_SUP", ",p_nm_st tname_null = :p_nm_st",
                             ",p_nm_org tname_null = :p_nm_org", ",name_finance tname_null = :name_finance"})
        add(QLatin1String(line));
    for (const QString &line : FGoodsSet.BlockHeader)
        add(line);
    add(QStringLiteral(")"));
    add(QStringLiteral("returns ("));
    bool first = true;
    // The columns of the returns clause are also the variables of an execute block. Whatever the
    // text below assigns or reads with a colon must be declared here or in the block's parameters.
    for (const auto &[name, type] : OborotColumns(P.NDSArr, P.Categories)) {
        add((first ? QString() : QStringLiteral(",")) + name + QLatin1Char(' ') + type);
        first = false;
    }
    add(QStringLiteral(")"));
    add(QStringLiteral("as"));
    add(QStringLiteral("begin"));

    // 5. The goods loop.
    add(QStringLiteral("for select a.*"));
    add(QStringLiteral(",GOODS.CODE,GOODS.NAME,GOODS.MNN"));
    add(QStringLiteral("from (select iir.id_goods as ID"));
    struct Key
    {
        // One grouping key in its three written forms. Select and INTO lists are built by walking
        // the same array with the same test, so a key lands in its own variable whichever others
        // are switched off.
        bool on;
        const char *select, *group, *into;
    };
    const Key keys[] = {{kart(), ",cards.id as ID_CARDS", ",cards.id", ",:ID_CARDS"},
                        {cena(), ",cards.price as PRICE_SUP", ",cards.price", ",:PRICE_SUP"},
                        {rsCena(), ",iir.price_out as PRICE_OUT", ",iir.price_out", ",:PRICE_OUT"},
                        {sklad(), ",ii.id_storage as ID_STORAGE", ",ii.id_storage", ",:ID_STORAGE"},
                        {post(), ",cards.id_orgs as ID_SUPPLIER", ",cards.id_orgs", ",:ID_SUPPLIER"},
                        {producer(), ",cards.id_producers as ID_PRODUCERS", ",cards.id_producers", ",:ID_PRODUCERS"},
                        // The lot fixes its series: grouped with it, it reaches SERIA and the orders.
                        {kart(), ",cards.seria as SERIA", ",cards.seria", ",:SERIA"}};
    for (const Key &k : keys)
        if (k.on)
            add(QLatin1String(k.select));
    // The goods ID always leads the select list, so both balance lists begin with a comma. The
    // names of both are kept for the INTO list, opening balances first.
    QStringList vars = sums(QStringLiteral("BAL1"), Step::Balances, Q1, true);
    vars << sums(QStringLiteral("BAL2"), Step::Balances, Q2, true);
    add(QStringLiteral("from in_invoices_rows iir"));
    add(QStringLiteral("join in_invoices ii on iir.id_in_invoices = ii.id"));
    if (lotOrigin()) {
        add(QStringLiteral("join cards on iir.id_cards = cards.id"));
        add(QStringLiteral("join in_invoices_rows iir_f on cards.id_in_invoices_rows = iir_f.id"));
        add(QStringLiteral("join in_invoices ii_f on iir_f.id_in_invoices = ii_f.id"));
    } else {
        add(QStringLiteral("left join cards on iir.id_cards = cards.id"));
    }
    // This join lets the goods filters work inside the grouped select. The goods are joined again
    // outside it, where code and name can be read and sorted without being grouped.
    add(QStringLiteral("join goods on iir.id_goods = goods.id"));
    // The opening balance is taken at the end of the day before the period, because movements on
    // the first day are counted as receipts and issues. The closing balance is taken on the last
    // day itself.
    add(QStringLiteral("left join get_balances(iir.id, dateadd(-1 day to :p_min_date)) bal1 on 1=1"));
    add(QStringLiteral("left join get_balances(iir.id, :p_max_date) bal2 on 1=1"));
    add(QStringLiteral("where 1=1"));
    receiptPeriod();
    vatFilters(QStringLiteral("iir.nds"), QStringLiteral("iir.nds_out"));
    storageFilters(QStringLiteral("ii.id_storage"));
    supplierFilters();
    goodsFilters();
    financeFilter();
    // Status 1 keeps receipts with a shipping date and 2 those without; any other value writes no
    // condition.
    if (P.ShippingStatus == 1)
        add(QStringLiteral("and ii.date_shipping is not null"));
    else if (P.ShippingStatus == 2)
        add(QStringLiteral("and ii.date_shipping is  null"));
    add(QStringLiteral("group by iir.id_goods"));
    for (const Key &k : keys)
        if (k.on)
            add(QLatin1String(k.group));
    add(QStringLiteral(") a"));
    add(QStringLiteral("join goods on goods.id = a.id"));
    // Orders 2 and 3 use the lot and its series, which the grouped select contains only with lot
    // detail. Without it the statement would not compile, so these orders fall back to the goods
    // name.
    switch (P.Order) {
    case 1:
        add(QStringLiteral("order by goods.name"));
        break;
    case 2:
        add(kart() ? QStringLiteral("order by a.ID_CARDS") : QStringLiteral("order by goods.name"));
        break;
    case 3:
        add(kart() ? QStringLiteral("order by a.SERIA,a.ID_CARDS") : QStringLiteral("order by goods.name"));
        break;
    case 4:
        add(QStringLiteral("order by goods.mnn,goods.name"));
        break;
    default:
        add(QStringLiteral(" order by goods.code"));
    }
    // The list has to repeat the select order exactly: goods ID, the active keys, the opening and
    // closing sums, then code, name and MNN, which the outer select adds after a.*.
    add(QStringLiteral("into"));
    add(QStringLiteral(":ID"));
    for (const Key &k : keys)
        if (k.on)
            add(QLatin1String(k.into));
    for (const QString &v : vars)
        add(QStringLiteral(",:") + v);
    add(QStringLiteral(",:CODE,:NAME,:MNN"));
    add(QStringLiteral("do begin"));

    // 6. The row's look-ups, each starting from Null so no value stays from the row before.
    QStringList cleared = {"NAME_SUPPLIER", "NAME_STORAGE", "DATE_DOC", "NUMBER_DOC", "NAME_PRODUCER", "NAME_COUNTRY", "GOODS_GROUPS_CODE"};
    // With lot detail the loop has just fetched these two, and clearing them would lose the key
    // that the movement selects compare with.
    if (!kart())
        cleared << QStringLiteral("ID_CARDS") << QStringLiteral("SERIA");
    for (qint64 c : P.Categories)
        cleared << QStringLiteral("goods_groups_") + QString::number(c);
    for (const QString &c : cleared)
        add(c + QStringLiteral(" = NULL;"));
    if (post()) {
        add(QStringLiteral("select name from orgs where id = :id_supplier into :NAME_SUPPLIER;"));
        add(QStringLiteral("if(row_count=0) then :NAME_SUPPLIER = null;"));
    }
    if (sklad())
        add(QStringLiteral("select name from orgs where id = :id_storage into :NAME_STORAGE;"));
    if (kart()) {
        // The lot's primary receipt: a receipt without reason, or with a reason of no type, is primary.
        add(QStringLiteral("select first 1 ii.date_doc,ii.number_doc"));
        add(QStringLiteral("from in_invoices ii"));
        add(QStringLiteral("join in_invoices_rows iir on iir.id_in_invoices = ii.id"));
        add(QStringLiteral("left join doc_reasons dr on dr.id = ii.id_doc_reasons"));
        add(QStringLiteral("where iir.id_cards = :ID_CARDS"));
        add(QStringLiteral("and coalesce(dr.invoice_type,0) not in (1,2)"));
        add(QStringLiteral("into :DATE_DOC,:NUMBER_DOC;"));
    }
    if (producer()) {
        add(QStringLiteral("select p.name,c.name from producers p"));
        // The outer join keeps the producer's name when no country is recorded.
        add(QStringLiteral("left join countries c on c.id = p.id_countries"));
        add(QStringLiteral("where p.id = :ID_PRODUCERS"));
        add(QStringLiteral("into :NAME_PRODUCER,:NAME_COUNTRY;"));
        add(QStringLiteral("if(row_count=0) then"));
        add(QStringLiteral("begin"));
        add(QStringLiteral(":NAME_PRODUCER = NULL;"));
        add(QStringLiteral(":NAME_COUNTRY = NULL;"));
        add(QStringLiteral("end"));
    }
    add(QStringLiteral("if(code is not null) then"));
    add(QStringLiteral("begin"));
    add(QStringLiteral("select result from get_goods_code_groups_nm_list(:code) into :GOODS_GROUPS_CODE;"));
    add(QStringLiteral("if(row_count=0) then GOODS_GROUPS_CODE = NULL;"));
    add(QStringLiteral("end"));
    add(QStringLiteral("else GOODS_GROUPS_CODE = NULL;"));
    // Each category has its own column, named from its ID by the same rule as in OborotColumns():
    // category 7 gives goods_groups_7.
    for (qint64 c : P.Categories) {
        const QString id = QString::number(c);
        add(QStringLiteral("select result from get_goods_groups_nm_list(:id,") + id + QStringLiteral(") into :goods_groups_") + id +
            QStringLiteral(";"));
        add(QStringLiteral("if(row_count=0) then :goods_groups_") + id + QStringLiteral(" = NULL;"));
    }
    // The balance sums were already fetched by the loop, so their margins and prices can be
    // computed before any movement select runs.
    derived(QStringLiteral("BAL1"));
    derived(QStringLiteral("BAL2"));

    // 8. Receipts and issues of the row.
    receipts();
    issues();

    // 9. The emit.
    if (!P.HideEmpty) {
        add(QStringLiteral("suspend;"));
    } else {
        // The row is emitted when at least one of twelve amounts is still non-zero after rounding,
        // with null taken as 0. Rounding keeps tiny floating-point remainders from counting as
        // data. Quantities are not tested, so a row whose amounts are all zero is dropped whatever
        // its quantity.
        add(QStringLiteral("if(zvroundto(coalesce(bal1_summary_SUP,0),-3)<>0"));
        for (const char *c : {"bal1_summary_out", "bal2_summary_SUP", "bal2_summary_out", "in_all_summary_SUP", "in_all_summary_out",
                              "out_all_summary_SUP", "out_all_summary_out", "out_all_summary_out1", "out_adv_summary_SUP",
                              "out_adv_summary_out", "out_adv_summary_out1"})
            add(QStringLiteral("or zvroundto(coalesce(") + QLatin1String(c) + QStringLiteral(",0),-3)<>0"));
        add(QStringLiteral(") then suspend;"));
    }
    add(QStringLiteral("end"));
    add(QStringLiteral("end"));

    // Parameters.
    auto date = [](DateTime d) { return d != 0 ? Variant::fromDateTime(d) : Variant(); };
    // A blank filter becomes a null parameter. The block header declares every parameter, so each
    // is given a value even when its condition was not written.
    auto text = [](const QString &s) { return s.trimmed().isEmpty() ? Variant() : Variant(s.trimmed()); };
    T.SetParam(QStringLiteral("PTMP"), Variant());
    T.SetParam(QStringLiteral("p_min_date"), date(P.MinDate));
    T.SetParam(QStringLiteral("p_max_date"), date(P.MaxDate));
    T.SetParam(QStringLiteral("p_min_date_SUP"), date(P.MinDateIn));
    T.SetParam(QStringLiteral("p_max_date_SUP"), date(P.MaxDateIn));
    T.SetParam(QStringLiteral("NDS_IN"), TurnoverNDSParam(P.NDSIn));
    T.SetParam(QStringLiteral("NDS_OUT"), TurnoverNDSParam(P.NDSOut));
    T.SetParam(QStringLiteral("NDS_SUP"), TurnoverNDSParam(P.NDSSup));
    T.SetParam(QStringLiteral("p_nm_st"), text(P.StorageText));
    T.SetParam(QStringLiteral("p_nm_org"), text(P.SupplierText));
    T.SetParam(QStringLiteral("name_finance"), P.FinanceText.isEmpty() ? Variant() : Variant(P.FinanceText));
    // These belong to the header lines that the goods set added to the block; leaving them out
    // would leave declared parameters without a value.
    for (const auto &p : FGoodsSet.Params)
        T.SetParam(p.first, p.second);
}

} // namespace

// Gives the names and types of the result in order, and so also the variables the statement may
// use. Without rates and categories there are 273 columns: 18 fixed, 20 for each of the 6 balance
// and receipt sections, and 27 for each of the 5 issue sections. One more rate adds 114.
std::vector<std::pair<QString, QString>> OborotColumns(const std::vector<int> &NDSArr, const std::vector<qint64> &Categories)
{
    std::vector<std::pair<QString, QString>> r = {
        {"ID", "TID"},           {"ID_SUPPLIER", "TID"},       {"ID_STORAGE", "TID"},          {"NAME", "TNAME_NULL"},
        {"CODE", "TNN"},         {"NAME_SUPPLIER", "TNAME_NULL"}, {"NAME_STORAGE", "TNAME_NULL"}, {"ID_CARDS", "TID"},
        {"SERIA", "type of column cards.seria"}, {"DATE_DOC", "date"}, {"NUMBER_DOC", "integer"}, {"ID_PRODUCERS", "TID"},
        {"NAME_PRODUCER", "TNAME_NULL"}, {"NAME_COUNTRY", "TNAME_NULL"}, {"MNN", "TNAME_NULL"}, {"PRICE_SUP", "TMONEY_NULL"},
        {"PRICE_OUT", "TMONEY_NULL"}, {"GOODS_GROUPS_CODE", "TNAME_NULL"}};
    for (qint64 c : Categories)
        r.push_back({QStringLiteral("goods_groups_") + QString::number(c), QStringLiteral("TNAME_NULL")});
    const QString money = QStringLiteral("TMONEY_NULL"), dbl = QStringLiteral("TDBL");
    for (const QString &p : Prefixes) {
        const bool issue = IsIssue(p);
        auto col = [&](const QString &c, const QString &type) { r.push_back({p + QLatin1Char('_') + c, type}); };
        col(QStringLiteral("QUANTITY_DBL"), dbl);
        col(QStringLiteral("PRICE_OUT"), money);
        col(QStringLiteral("PRICE_SUP"), money);
        for (const QString &s : Suffixes(issue))
            col(QStringLiteral("SUMMARY") + s, money);
        col(QStringLiteral("SUMMARY_MARGIN"), money);
        col(QStringLiteral("PERCENT_MARGIN"), dbl);
        // In the IN section the sale VAT stands before the accounting VAT. Only the position
        // differs; the names are the same as elsewhere.
        const QStringList vat = p == QLatin1String("IN") ? QStringList{"_SUP", "_OUT", "_IN"} : Suffixes(issue);
        for (const QString &s : vat)
            col(QStringLiteral("SUMMARY_NDS") + s, money);
        for (const QString &c : FamilyColumns(NDSArr, issue))
            col(c, money);
        // The two columns that derived() and totals() fill for issue sections only.
        if (issue) {
            col(QStringLiteral("SUMMARY_SURCHARGE"), money);
            col(QStringLiteral("PERCENT_SURCHARGE"), dbl);
        }
    }
    return r;
}

// The writer only appends, so old text is cleared first; otherwise a second run on the same thread
// object would carry two statements.
void BuildOborotStatement(TDBThread &Thread, const OborotParams &P)
{
    Thread.SQLText.clear();
    Writer(Thread, P).build();
}
