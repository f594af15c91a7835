/*
 * Writes one Firebird EXECUTE BLOCK into a query thread and binds its parameters. The block loops
 * over receipt lots grouped by storage or by the lot's supplier. For a loop row it takes the
 * opening and closing balances from the loop select, then runs nested selects for receipts and
 * issues that are tied to the row through :ID. The writer is driven by build(), and column names
 * are the link between its parts: the returns list, the INTO lists and the total lines must spell
 * the same names. The goods-set filter has to be prepared before the first line is written.
 */
#include "TurnoverByStoragesBlock.h"

#include "DBThread.h"
#include "NNVariantsFilter.h"
#include "TaxSummaryUnit.h"
#include "TreeViewHelper.h"
#include "TreeViewHelperRef.h"

#include <QStringList>

namespace {

// A quantity is a numerator with an optional denominator: 5 with denominator 2 is 2.5, and a NULL
// denominator counts as 1. The alias ir means the receipt row in receipts() but the issue row in
// issues(), so this one text serves both.
const QString ReceiptQty = QStringLiteral("cast(ir.quantity as tdbl)/ coalesce(ir.quantity_dnmr,1)");
const QString Bal1Qty = QStringLiteral("cast(bal1.BALANCE as tdbl)/ coalesce(bal1.BALANCE_dnmr,1)");
const QString Bal2Qty = QStringLiteral("cast(bal2.balance as tdbl)/ coalesce(bal2.balance_dnmr,1)");

enum class Block { Balances, Receipts, Issues };

// The VAT fields of one price kind: of the section total, of the per-rate VAT column, of the
// per-rate gross and net columns, of the X VAT column and of the X gross and net columns.
struct PriceKind
{
    QString Suffix, Price, NDS, NDSRate, GRate, NDSX, GX;
};

// The order of the kinds is the column order inside a family. The suffixes listed for a block must
// be the ones Suffixes() gives for its sections, because one side is selected and the other
// declared.
std::vector<PriceKind> PriceKinds(Block b)
{
    switch (b) {
    case Block::Balances:
        return {{"_SUP", "cards.price", "cards.nds", "cards.nds", "cards.nds", "cards.nds", "cards.nds"},
                {"_IN", "iir.price", "iir.nds_out", "cards.nds", "cards.nds", "iir.nds", "iir.nds"},
                {"_OUT", "iir.price_out", "iir.nds_out", "iir.nds_out", "iir.nds_out", "iir.nds", "iir.nds_out"}};
    case Block::Receipts:
        return {{"_SUP", "cards.price", "cards.nds", "cards.nds", "cards.nds", "cards.nds", "cards.nds"},
                {"_IN", "ir.price", "ir.nds", "ir.nds", "ir.nds", "cards.nds", "cards.nds"},
                {"_OUT", "ir.price_out", "ir.nds_out", "ir.nds_out", "ir.nds_out", "ir.nds_out", "ir.nds_out"}};
    // Here ir is the issue row and iir the receipt row of its lot. _OUT takes the price on the
    // issue, _OUT1 the sale price set at receipt; issues() derives the surcharge from the
    // difference of the two.
    case Block::Issues:
        return {{"_SUP", "cards.price", "cards.nds", "cards.nds", "cards.nds", "cards.nds", "cards.nds"},
                {"_IN", "iir.price", "iir.nds", "iir.nds", "iir.nds", "iir.nds", "iir.nds"},
                {"_OUT", "ir.price", "ir.nds", "ir.nds", "ir.nds", "ir.nds", "ir.nds"},
                {"_OUT1", "iir.price_out", "ir.nds", "ir.nds", "iir.nds_out", "ir.nds", "iir.nds_out"}};
    }
    return {};
}

// The receipt row's sale VAT rate, handed to GenVATSQL next to the rate lists. That row is ir for
// receipts and iir where the statement reaches it through a lot.
QString SplitField(Block b) { return b == Block::Receipts ? QStringLiteral("ir.nds_out") : QStringLiteral("iir.nds_out"); }

// Relies on the section names: OUT, OUT_TR, OUT_RET, OUT_ALL and OUT_ADV match, while the BAL and
// IN names do not.
bool IsIssue(const QString &t) { return t.startsWith(QLatin1String("OUT")); }

QStringList Suffixes(bool issue)
{
    QStringList r = {QStringLiteral("_SUP"), QStringLiteral("_IN"), QStringLiteral("_OUT")};
    // Issue sections carry a fourth price kind, so their families are one column wider.
    if (issue)
        r << QStringLiteral("_OUT1");
    return r;
}

// The per-rate and X column names (without the section prefix) in declaration order.
QStringList FamilyColumns(const std::vector<int> &rates, bool issue)
{
    QStringList r;
    QStringList tags;
    for (int rate : rates)
        tags << QString::number(rate);
    // X stands beside the listed rates as one more tag. Rates 10 and 20 give three tags, three
    // families and three suffixes, so 27 names, or 36 for an issue section. A rate listed twice
    // would produce the same names twice.
    tags << QStringLiteral("X");
    // The nesting of tag, family and suffix follows selectColumns(), which builds the same names
    // with the section prefix in front.
    for (const QString &tag : tags)
        for (const char *family : {"SUMMARY_NDS", "SUMMARY_G_NDS", "SUMMARY_G_WO_NDS"})
            for (const QString &s : Suffixes(issue))
                r << QLatin1String(family) + tag + s;
    return r;
}

// Appends the statement line by line to the thread's SQL, so the order of the calls is the order
// of the SQL text. It keeps references to the thread and the parameters, which must outlive it.
class StoragesWriter
{
public:
    StoragesWriter(TDBThread &t, const TTurnoverByStoragesParams &p, TTurnoverLoopKey key, TTreeViewHelper *orgGroups)
        : T(t), P(p), BySupplier(key == TTurnoverLoopKey::Supplier), OrgGroups(orgGroups)
    {
        // The rates as text, in the order of NDSArr. They serve as column tags and, joined by
        // commas, as the exclusion list of the X columns, so both uses cover the same rates.
        for (int r : P.NDSArr)
            FRateList << QString::number(r);
    }
    void build();

private:
    TDBThread &T;
    const TTurnoverByStoragesParams &P;
    // The loop key: the lot's supplier rather than the storage of the receipt.
    const bool BySupplier;
    // Consulted only under the supplier key; the storage key passes null.
    TTreeViewHelper *OrgGroups;
    QStringList FRateList;
    // Filled at the start of build(). goodsJoin(), goodsFilters(), the block header and the
    // parameter binding all read it afterwards.
    TNNSQLFilter FGoodsSet;

    void add(const QString &s) { T.AddSQL(s); }
    // Tells whether a supplier or finance choice needs the card and its first receipt. A supplier
    // tree with everything ticked counts here although supplierFilter() then writes no condition,
    // so the inner joins still apply.
    bool cardJoins() const
    {
        return !P.FinanceText.trimmed().isEmpty() || P.FinanceID != 0 || !P.SupplierText.trimmed().isEmpty() ||
               P.SupplierID != 0 || (P.Suppliers && P.Suppliers->CheckedCount() > 0);
    }
    // Tests the same two conditions as goodsFilters(). They must change together, since those
    // conditions name goods.id and goods.code and need the join.
    bool goodsJoin() const
    {
        return (P.GoodsGroups && P.GoodsGroups->CheckedCount() > 0) || !FGoodsSet.Condition.isEmpty();
    }
    // The card of a receipt row (alias row): inner joins with the card's first receipt when a
    // supplier or source-of-finance filter needs them.
    void lotCardJoins(const QString &row)
    {
        if (cardJoins()) {
            add(QStringLiteral("join cards on ") + row + QStringLiteral(".id_cards = cards.id"));
            add(QStringLiteral("join in_invoices_rows ") + row + QStringLiteral("_f on cards.id_in_invoices_rows = ") + row +
                QStringLiteral("_f.id"));
            // financeFilter() refers to the alias ii_f, so this join has to exist whenever a
            // finance choice is set.
            add(QStringLiteral("join in_invoices ii_f on ") + row + QStringLiteral("_f.id_in_invoices = ii_f.id"));
        } else {
            // With no such filter a row without a card stays in: its supplier price is NULL and
            // adds nothing to the _SUP sum, while its other prices still count.
            add(QStringLiteral("left join cards on ") + row + QStringLiteral(".id_cards = cards.id"));
        }
    }
    // A missing tree, nothing ticked and everything ticked all mean no restriction here.
    static bool someChecked(TTreeViewHelper *t) { return t && t->CheckedCount() > 0 && !t->CheckedAll(); }
    bool financeSet() const { return P.FinanceID != 0 || !P.FinanceText.trimmed().isEmpty(); }
    // The supplier key: the card always, its first receipt (alias row + "_f") for the finance filter.
    void supplierCardJoins(const QString &row, const QString &first)
    {
        // An inner join even without filters, because the rows are grouped by or compared with
        // cards.id_orgs.
        add(QStringLiteral("join cards on ") + row + QStringLiteral(".id_cards = cards.id"));
        if (financeSet()) {
            add(QStringLiteral("join in_invoices_rows ") + first + QStringLiteral(" on cards.id_in_invoices_rows = ") + first +
                QStringLiteral(".id"));
            add(QStringLiteral("join in_invoices ii_f on ") + first + QStringLiteral(".id_in_invoices = ii_f.id"));
        }
    }
    // The storage of a document (field): chosen, else typed name, else some of the tree checked.
    void storageFilter(const QString &field)
    {
        // Only the first form that is set is written. The ID goes into the text as a number, while
        // a typed name travels as the parameter p_nm_st, so an apostrophe in it does not break the
        // SQL.
        if (P.StorageID != 0)
            add(QStringLiteral("and ") + field + QStringLiteral(" = ") + QString::number(P.StorageID));
        else if (!P.StorageText.trimmed().isEmpty())
            add(QStringLiteral("and exists(select id from orgs where id = ") + field + QStringLiteral(" and name containing :p_nm_st)"));
        else if (someChecked(P.Storages))
            add(QStringLiteral("and  ") + P.Storages->GenCheckedSQL(field, &T.IDArr()));
    }
    // The supplier key's organisation groups, on the lot's supplier.
    void orgGroupsFilter()
    {
        if (!BySupplier || !OrgGroups || OrgGroups->CheckedCount() == 0)
            return;
        // An organisation passes if either of its two group fields matches. The brackets are
        // needed because AND binds tighter than OR; without them the second test would no longer
        // be tied to the lot's supplier.
        add(QStringLiteral("and exists(select id from orgs where id = cards.id_orgs and (") +
            OrgGroups->GenCheckedSQL(QStringLiteral("id_orgs_groups"), &T.IDArr()) + QStringLiteral(" or ") +
            OrgGroups->GenCheckedSQL(QStringLiteral("id_orgs_groups1"), &T.IDArr()) + QStringLiteral("))"));
    }

    // Select columns of a section: sums, VAT totals, per-rate, X; returns the column names.
    QStringList selectColumns(const QString &t, Block b, const QString &qty, bool qtyFirst, bool firstWithComma);
    void vatFilters(const QString &ndsInField, const QString &outField, const QString &supField);
    void supplierFilter();
    void goodsFilters();
    void financeFilter();
    void intoAndNulls(const QStringList &vars);
    void marginLines(const QString &t);
    void receipts();
    void issues();
    void sumSection(const QString &all, const QStringList &parts, const QStringList &columns);
};

// The names come back in exactly the order of the selected expressions. The INTO lists are built
// from them and match by position, so a column must be added through the column lambda to keep the
// two in step.
QStringList StoragesWriter::selectColumns(const QString &t, Block b, const QString &qty, bool qtyFirst, bool firstWithComma)
{
    const std::vector<PriceKind> kinds = PriceKinds(b);
    QStringList names;
    // The balance columns follow the loop key and start with a comma; the columns of the nested
    // selects come straight after the word select and must not.
    bool first = !firstWithComma;
    auto column = [&](const QString &expr, const QString &name) {
        add((first ? QStringLiteral("sum(") : QStringLiteral(",sum(")) + expr + QStringLiteral(") as ") + name);
        first = false;
        names << name;
    };
    for (const PriceKind &k : kinds)
        column(qtyFirst ? qty + QStringLiteral(" * ") + k.Price : k.Price + QStringLiteral(" * ") + qty,
               t + QStringLiteral("_SUMMARY") + k.Suffix);
    const QString split = SplitField(b);
    for (const PriceKind &k : kinds)
        column(GenVATSQL(stNDS, k.Price, qty, k.NDS, split, QString(), QString()), t + QStringLiteral("_SUMMARY_NDS") + k.Suffix);
    auto family = [&](const QString &tag, const QString &in, const QString &notIn, bool x) {
        const std::pair<TSummaryType, const char *> fams[] = {
            {stNDS, "_SUMMARY_NDS"}, {stSummaryFull, "_SUMMARY_G_NDS"}, {stSummaryNoNDS, "_SUMMARY_G_WO_NDS"}};
        for (const auto &f : fams)
            for (const PriceKind &k : kinds) {
                // The VAT-amount family and the gross and net families may take their rate from
                // different fields, and the X columns may differ again from the per-rate ones.
                const QString &vat = f.first == stNDS ? (x ? k.NDSX : k.NDSRate) : (x ? k.GX : k.GRate);
                column(GenVATSQL(f.first, k.Price, qty, vat, split, in, notIn), t + QLatin1String(f.second) + tag + k.Suffix);
            }
    };
    // With rates 10 and 20 a receipt section has 3 sums, 3 VAT totals and 27 split columns, 33 in
    // all; an issue section has 4, 4 and 36, so 44.
    for (const QString &r : FRateList)
        family(r, r, QString(), false);
    // X gets no inclusion list but all the listed rates as exclusions, for example 10,20.
    family(QStringLiteral("X"), QString(), FRateList.join(QLatin1Char(',')), true);
    return names;
}

void StoragesWriter::vatFilters(const QString &ndsInField, const QString &outField, const QString &supField)
{
    // A condition is written only for non-blank text; build() binds the value in either case. The
    // caller passes the fields because the aliases differ between sections. The block declares the
    // input as nds_IN, which is the same name since unquoted identifiers ignore case.
    if (!P.NDSIn.trimmed().isEmpty())
        add(QStringLiteral("and ") + ndsInField + QStringLiteral(" = :NDS_IN"));
    if (!P.NDSOut.trimmed().isEmpty())
        add(QStringLiteral("and ") + outField + QStringLiteral(" = :NDS_OUT"));
    if (!P.NDSSup.trimmed().isEmpty())
        add(QStringLiteral("and ") + supField + QStringLiteral(" = :NDS_SUP"));
}

void StoragesWriter::supplierFilter()
{
    // An ID wins over typed text, and text over the tree. Under the supplier key this is needed in
    // the balance loop only: the nested selects are already bound to one supplier by :ID.
    if (P.SupplierID != 0)
        add(QStringLiteral("and cards.id_orgs = ") + QString::number(P.SupplierID));
    else if (!P.SupplierText.trimmed().isEmpty())
        add(QStringLiteral("and exists(select id from orgs where id = cards.id_orgs and  name containing :p_nm_org)"));
    else if (someChecked(P.Suppliers))
        add(QStringLiteral("and  ") + P.Suppliers->GenCheckedSQL(QStringLiteral("cards.id_orgs"), &T.IDArr()));
}

void StoragesWriter::goodsFilters()
{
    // Group tree and goods set are independent and narrow the result together, unlike the supplier
    // forms, where one replaces another.
    if (P.GoodsGroups && P.GoodsGroups->CheckedCount() > 0)
        add(QStringLiteral("and ") +
            P.GoodsGroups->GenCheckedSQL(QStringLiteral("goods.id"), QStringLiteral("goods.code"), &T.IDArr()));
    if (!FGoodsSet.Condition.isEmpty())
        add(QStringLiteral("and ") + FGoodsSet.Condition);
}

void StoragesWriter::financeFilter()
{
    // The source on the card's first receipt wins, and the row's own receipt is the fallback when
    // that is NULL: 7 and 9 give 7, NULL and 9 give 9. Both ii and ii_f must be joined.
    if (P.FinanceID != 0)
        add(QStringLiteral("and coalesce(ii_f.id_orgs_source_of_finance,ii.id_orgs_source_of_finance) = ") +
            QString::number(P.FinanceID));
    else if (!P.FinanceText.trimmed().isEmpty())
        add(QStringLiteral("and exists(select id from orgs where id = "
                           "coalesce(ii_f.id_orgs_source_of_finance,ii.id_orgs_source_of_finance) and name containing "
                           ":name_finance)"));
}

void StoragesWriter::intoAndNulls(const QStringList &vars)
{
    add(QStringLiteral("into"));
    for (int i = 0; i < vars.size(); ++i)
        add((i == 0 ? QStringLiteral(":") : QStringLiteral(",:")) + vars[i]);
    add(QStringLiteral(";"));
    // A PSQL select that returns no row leaves its INTO variables as they were. Setting them to
    // NULL keeps amounts of the previous loop row out of this one.
    add(QStringLiteral("if(row_count=0) then"));
    add(QStringLiteral("begin"));
    for (const QString &v : vars)
        add(QStringLiteral(":") + v + QStringLiteral(" = NULL;"));
    add(QStringLiteral("end"));
}

void StoragesWriter::marginLines(const QString &t)
{
    // Reads the section's totals, so it must come after the INTO that fills them.
    add(t + QStringLiteral("_SUMMARY_MARGIN =") +
        GenMarginSQL(t + QStringLiteral("_SUMMARY_OUT"), t + QStringLiteral("_SUMMARY_SUP"), t + QStringLiteral("_SUMMARY_NDS_OUT"),
                     t + QStringLiteral("_SUMMARY_NDS_SUP")) +
        QStringLiteral(";"));
    // Sales of 125 against a supplier sum of 100 give (125/100-1)*100 = 25. A zero supplier sum
    // becomes NULL through nullif, so the percentage is NULL instead of a division error.
    add(t + QStringLiteral("_PERCENT_MARGIN = (") + t + QStringLiteral("_SUMMARY_OUT/nullif(") + t +
        QStringLiteral("_SUMMARY_SUP,0)-1)*100.00;"));
}

void StoragesWriter::sumSection(const QString &all, const QStringList &parts, const QStringList &columns)
{
    for (const QString &c : columns) {
        QStringList terms;
        for (const QString &p : parts)
            terms << QStringLiteral("coalesce(") + p + QLatin1Char('_') + c + QStringLiteral(",0)");
        // Writes for example IN_ALL_SUMMARY_OUT =
        // coalesce(IN_SUMMARY_OUT,0)+coalesce(IN_TR_SUMMARY_OUT,0)+coalesce(IN_RET_SUMMARY_OUT,0).
        // Without coalesce one empty section would turn the total into NULL; with it, three empty
        // sections give 0.
        add(all + QLatin1Char('_') + c + QStringLiteral(" = ") + terms.join(QLatin1Char('+')) + QStringLiteral(";"));
    }
}

void StoragesWriter::receipts()
{
    // Three selects that differ in the document reason's invoice type: 0, 1 and 2.
    for (const QString &t : {QStringLiteral("IN"), QStringLiteral("IN_TR"), QStringLiteral("IN_RET")}) {
        add(QStringLiteral("select"));
        const QStringList vars = selectColumns(t, Block::Receipts, ReceiptQty, false, false);
        add(QStringLiteral("from in_invoices_rows ir"));
        add(QStringLiteral("join in_invoices ii on ir.id_in_invoices = ii.id"));
        // A receipt without a reason belongs to IN: the left join keeps it and the coalesce in the
        // condition below reads its type as 0. The other two sections need a reason, so an inner
        // join is enough.
        add(t == QLatin1String("IN") ? QStringLiteral("left join doc_reasons dr on dr.id = ii.id_doc_reasons")
                                     : QStringLiteral("join doc_reasons dr on dr.id = ii.id_doc_reasons"));
        if (BySupplier)
            supplierCardJoins(QStringLiteral("ir"), QStringLiteral("ir_f"));
        else
            lotCardJoins(QStringLiteral("ir"));
        if (goodsJoin())
            add(QStringLiteral("join goods on ir.id_goods = goods.id"));
        add(t == QLatin1String("IN") ? QStringLiteral("where coalesce(dr.invoice_type,0) = 0")
            : t == QLatin1String("IN_TR") ? QStringLiteral("where dr.invoice_type = 1")
                                          : QStringLiteral("where dr.invoice_type = 2"));
        // :ID is the key of the current loop row. Under the supplier key the storage choice has to
        // be repeated here; under the storage key :ID already fixes the storage and the supplier
        // choice is repeated instead.
        if (BySupplier) {
            add(QStringLiteral("and cards.id_orgs = :ID"));
            vatFilters(QStringLiteral("ir.nds"), QStringLiteral("ir.nds_out"), QStringLiteral("cards.nds"));
            storageFilter(QStringLiteral("ii.id_storage"));
            orgGroupsFilter();
        } else {
            add(QStringLiteral("and ii.id_storage = :ID"));
            if (P.DetailSuppliers)
                add(QStringLiteral("and cards.id_orgs = :ID_SUPPLIER"));
            vatFilters(QStringLiteral("ir.nds"), QStringLiteral("ir.nds_out"), QStringLiteral("cards.nds"));
            supplierFilter();
        }
        goodsFilters();
        financeFilter();
        // Both ends of the period are inclusive. A zero date writes no condition and leaves that
        // side open.
        if (P.MinDate != 0)
            add(QStringLiteral("and ii.date_doc >=:p_min_date"));
        if (P.MaxDate != 0)
            add(QStringLiteral("and ii.date_doc <=:p_max_date"));
        intoAndNulls(vars);
        marginLines(t);
    }
    QStringList cols = {QStringLiteral("SUMMARY_SUP"), QStringLiteral("SUMMARY_IN"), QStringLiteral("SUMMARY_OUT"),
                        QStringLiteral("SUMMARY_MARGIN")};
    sumSection(QStringLiteral("IN_ALL"), {QStringLiteral("IN"), QStringLiteral("IN_TR"), QStringLiteral("IN_RET")}, cols);
    // The percentage is worked out from the totals, not added up. Supplier sums 100 and 300 with
    // sales 120 and 330 are 20 and 10 percent apart, but 450/400 gives 12.5 together. The line
    // must follow the sums it reads.
    add(QStringLiteral("IN_ALL_PERCENT_MARGIN = (IN_ALL_SUMMARY_OUT/nullif(IN_ALL_SUMMARY_SUP,0)-1)*100.00;"));
    QStringList rest = {QStringLiteral("SUMMARY_NDS_SUP"), QStringLiteral("SUMMARY_NDS_IN"), QStringLiteral("SUMMARY_NDS_OUT")};
    rest << FamilyColumns(P.NDSArr, false);
    sumSection(QStringLiteral("IN_ALL"), {QStringLiteral("IN"), QStringLiteral("IN_TR"), QStringLiteral("IN_RET")}, rest);
}

void StoragesWriter::issues()
{
    // Decides between inner and left joins from the issue row to its lot and card.
    const bool cards = BySupplier || cardJoins();
    for (const QString &t : {QStringLiteral("OUT"), QStringLiteral("OUT_TR"), QStringLiteral("OUT_RET"), QStringLiteral("OUT_ADV")}) {
        // The OUT_ALL lines are written before the fourth section, when OUT, OUT_TR and OUT_RET
        // have all been computed for this loop row. Moved further up, they would read values of
        // the previous row. OUT_ADV stays outside the total.
        if (t == QLatin1String("OUT_ADV")) {
            const QStringList parts = {QStringLiteral("OUT"), QStringLiteral("OUT_TR"), QStringLiteral("OUT_RET")};
            sumSection(QStringLiteral("OUT_ALL"), parts,
                       {QStringLiteral("SUMMARY_SUP"), QStringLiteral("SUMMARY_IN"), QStringLiteral("SUMMARY_OUT"),
                        QStringLiteral("SUMMARY_OUT1"), QStringLiteral("SUMMARY_MARGIN")});
            add(QStringLiteral("OUT_ALL_PERCENT_MARGIN = (OUT_ALL_SUMMARY_OUT/nullif(OUT_ALL_SUMMARY_SUP,0)-1)*100.00;"));
            QStringList rest = {QStringLiteral("SUMMARY_NDS_SUP"), QStringLiteral("SUMMARY_NDS_IN"),
                                QStringLiteral("SUMMARY_NDS_OUT"), QStringLiteral("SUMMARY_NDS_OUT1")};
            rest << FamilyColumns(P.NDSArr, true);
            sumSection(QStringLiteral("OUT_ALL"), parts, rest);
            // The surcharge amounts are added up from the assignments at the end of the three
            // earlier passes; the percentage below is taken from the totals.
            add(QStringLiteral("OUT_ALL_SUMMARY_SURCHARGE  = coalesce(OUT_SUMMARY_SURCHARGE,0)+coalesce(OUT_TR_SUMMARY_SURCHARGE,0)"
                               "+coalesce(OUT_RET_SUMMARY_SURCHARGE,0);"));
            add(QStringLiteral("OUT_ALL_PERCENT_SURCHARGE = (OUT_ALL_SUMMARY_OUT/nullif(OUT_ALL_SUMMARY_OUT1,0)-1)*100.00;"));
        }
        add(QStringLiteral("select"));
        const QStringList vars = selectColumns(t, Block::Issues, ReceiptQty, false, false);
        add(QStringLiteral("from out_invoices i"));
        add(QStringLiteral("join out_invoices_rows ir on ir.id_out_invoices=i.id"));
        add(t == QLatin1String("OUT") ? QStringLiteral("left join doc_reasons dr on dr.id = i.id_doc_reasons")
                                      : QStringLiteral("join doc_reasons dr on dr.id = i.id_doc_reasons"));
        if (goodsJoin())
            add(QStringLiteral("join goods on ir.id_goods = goods.id"));
        if (cards) {
            add(QStringLiteral("join in_invoices_rows iir on ir.id_in_invoices_rows = iir.id"));
            add(QStringLiteral("join in_invoices ii on iir.id_in_invoices = ii.id"));
            if (BySupplier) {
                supplierCardJoins(QStringLiteral("iir"), QStringLiteral("iir_f"));
            } else {
                add(QStringLiteral("join cards on iir.id_cards = cards.id"));
                add(QStringLiteral("join in_invoices_rows iir_f on cards.id_in_invoices_rows = iir_f.id"));
                add(QStringLiteral("join in_invoices ii_f on iir_f.id_in_invoices = ii_f.id"));
            }
        } else {
            // With no filter on the card an issue row without a lot stays in the sums, with NULL
            // for the prices that come from the lot.
            add(QStringLiteral("left join in_invoices_rows iir on ir.id_in_invoices_rows = iir.id"));
            add(QStringLiteral("left join in_invoices ii on iir.id_in_invoices = ii.id"));
            add(QStringLiteral("left join cards on iir.id_cards = cards.id"));
        }
        // OUT_ADV puts no condition on the invoice type; its documents are picked by reason
        // further down. A document can therefore appear both here and in one of the first three
        // sections.
        add(t == QLatin1String("OUT")      ? QStringLiteral("where coalesce(dr.invoice_type,0) = 0")
            : t == QLatin1String("OUT_TR") ? QStringLiteral("where dr.invoice_type = 1")
            : t == QLatin1String("OUT_RET") ? QStringLiteral("where dr.invoice_type = 2")
                                            : QStringLiteral("where 1=1"));
        add(BySupplier ? QStringLiteral("and cards.id_orgs = :ID") : QStringLiteral("and i.id_storage = :ID"));
        if (P.DetailSuppliers && !BySupplier)
            add(QStringLiteral("and cards.id_orgs = :ID_SUPPLIER"));
        vatFilters(t == QLatin1String("OUT") ? QStringLiteral("iir.nds") : QStringLiteral("ir.nds"), QStringLiteral("iir.nds_out"),
                   QStringLiteral("cards.nds"));
        if (BySupplier)
            storageFilter(QStringLiteral("i.id_storage"));
        else
            supplierFilter();
        // Without a partial choice in the reason tree the condition is false and the sums are
        // NULL. The select is still written because the result list declares the OUT_ADV columns
        // regardless.
        if (t == QLatin1String("OUT_ADV")) {
            if (someChecked(P.AdvReasons))
                add(QStringLiteral("and  ") + P.AdvReasons->GenCheckedSQL(QStringLiteral("i.id_doc_reasons"), &T.IDArr()));
            else
                add(QStringLiteral("and false"));
        }
        orgGroupsFilter();
        goodsFilters();
        financeFilter();
        if (P.MinDate != 0)
            add(QStringLiteral("and i.date_doc >=:p_min_date"));
        if (P.MaxDate != 0)
            add(QStringLiteral("and i.date_doc <=:p_max_date"));
        intoAndNulls(vars);
        marginLines(t);
        // An issue sum of 120 against 100 at the receipt's sale price gives a surcharge of 20, and
        // 20 percent. If the latter sum is NULL, it counts as 0 in the amount, while the
        // percentage stays NULL.
        add(t + QStringLiteral("_SUMMARY_SURCHARGE = ") + t + QStringLiteral("_SUMMARY_OUT - coalesce(") + t +
            QStringLiteral("_SUMMARY_OUT1,0);"));
        add(t + QStringLiteral("_PERCENT_SURCHARGE = (") + t + QStringLiteral("_SUMMARY_OUT/nullif(") + t +
            QStringLiteral("_SUMMARY_OUT1,0)-1)*100.00;"));
    }
}

void StoragesWriter::build()
{
    // Must run first: the result supplies extra block inputs, a condition and parameter values,
    // and decides whether goods is joined.
    if (P.GoodsSets)
        FGoodsSet = GetSQLFilter(QStringLiteral("goods.id"), QStringLiteral("goods.code"), QStringLiteral("goods.name"), P.GoodsSets);
    // 1. Header and result list.
    add(QStringLiteral("execute block(PTMP smallint = :PTMP"));
    // The body can use only the block's declared inputs, so a value set on the thread has to be
    // listed here too. The names match those in the SetParam calls at the end.
    add(QStringLiteral(",p_min_date date = :p_min_date"));
    add(QStringLiteral(",p_max_date date = :p_max_date"));
    add(QStringLiteral(",nds_IN smallint = :nds_IN"));
    add(QStringLiteral(",nds_out smallint = :nds_out"));
    add(QStringLiteral(",nds_SUP smallint = :nds_SUP"));
    add(QStringLiteral(",p_nm_st tname_null = :p_nm_st"));
    add(QStringLiteral(",p_nm_org tname_null = :p_nm_org"));
    add(QStringLiteral(",name_finance tname_null = :name_finance"));
    for (const QString &line : FGoodsSet.BlockHeader)
        add(line);
    add(QStringLiteral(")"));
    add(QStringLiteral("returns ("));
    add(QStringLiteral("ID TID"));
    // Splitting by supplier has a meaning only under the storage key, where it adds a second
    // grouping column.
    const bool detail = P.DetailSuppliers && !BySupplier;
    // The supplier columns are declared under the storage key even when the split is off, so the
    // result keeps the same shape.
    if (!BySupplier)
        add(QStringLiteral(",ID_SUPPLIER TID"));
    add(QStringLiteral(",NAME TNAME_NULL"));
    if (!BySupplier)
        add(QStringLiteral(",NAME_SUPPLIER TNAME_NULL"));
    // Declares every variable the sections assign. A new section or column family has to be added
    // here as well, or the block refers to an unknown name.
    for (const QString t : {"BAL1", "BAL2", "IN", "IN_TR", "IN_RET", "IN_ALL", "OUT", "OUT_TR", "OUT_RET", "OUT_ALL", "OUT_ADV"}) {
        const bool issue = IsIssue(t);
        auto money = [&](const QString &c) { add(QLatin1Char(',') + t + QLatin1Char('_') + c + QStringLiteral(" TMONEY_NULL")); };
        for (const QString &s : Suffixes(issue))
            money(QStringLiteral("SUMMARY") + s);
        money(QStringLiteral("SUMMARY_MARGIN"));
        add(QLatin1Char(',') + t + QStringLiteral("_PERCENT_MARGIN TDBL"));
        // The same three names as in the other branch, but in the order SUP, OUT, IN. The block
        // fills them by name, so this affects only the column order of the result.
        if (t == QLatin1String("IN") && !BySupplier) {
            money(QStringLiteral("SUMMARY_NDS_SUP"));
            money(QStringLiteral("SUMMARY_NDS_OUT"));
            money(QStringLiteral("SUMMARY_NDS_IN"));
        } else {
            for (const QString &s : Suffixes(issue))
                money(QStringLiteral("SUMMARY_NDS") + s);
        }
        for (const QString &c : FamilyColumns(P.NDSArr, issue))
            money(c);
        if (issue) {
            money(QStringLiteral("SUMMARY_SURCHARGE"));
            add(QLatin1Char(',') + t + QStringLiteral("_PERCENT_SURCHARGE TDBL"));
        }
    }
    add(QStringLiteral(")"));
    add(QStringLiteral("as"));
    add(QStringLiteral("begin"));
    if (!BySupplier)
        add(QStringLiteral("NAME_SUPPLIER = NULL;"));

    // 2.-5. The balance loop over the lots of every storage (or of every supplier).
    add(BySupplier ? QStringLiteral("for select cards.id_orgs as ID") : QStringLiteral("for select ii.id_storage as ID"));
    if (detail)
        add(QStringLiteral(",cards.id_orgs as ID_SUPPLIER"));
    QStringList vars = selectColumns(QStringLiteral("BAL1"), Block::Balances, Bal1Qty, true, true);
    // Appended in the order of the select; the INTO list below takes the keys first and then these
    // names.
    vars << selectColumns(QStringLiteral("BAL2"), Block::Balances, Bal2Qty, true, true);
    add(QStringLiteral("from in_invoices_rows iir"));
    add(QStringLiteral("join in_invoices ii on iir.id_in_invoices = ii.id"));
    if (BySupplier)
        supplierCardJoins(QStringLiteral("iir"), QStringLiteral("iir_f"));
    else
        lotCardJoins(QStringLiteral("iir"));
    if (goodsJoin())
        add(QStringLiteral("join goods on iir.id_goods = goods.id"));
    // The opening balance is asked for the day before the period, so a period from 1 June uses 31
    // May; the closing one is asked for the last day itself. The left joins keep a lot for which
    // no balance row comes back.
    add(QStringLiteral("left join get_balances(iir.id, dateadd(-1 day to :p_min_date)) bal1 on 1=1"));
    add(QStringLiteral("left join get_balances(iir.id, :p_max_date) bal2 on 1=1"));
    // Gives the optional filters a condition to follow, so each can begin with "and".
    add(QStringLiteral("where 1=1"));
    vatFilters(QStringLiteral("iir.nds"), QStringLiteral("iir.nds_out"), QStringLiteral("cards.nds"));
    storageFilter(QStringLiteral("ii.id_storage"));
    if (P.ParentOrgs && P.ParentOrgs->CheckedCount() > 0)
        add(QStringLiteral("and ii.id_storage in (select id from orgs where ") +
            P.ParentOrgs->GenCheckedSQL(QStringLiteral("id_parent_org"), &T.IDArr()) + QStringLiteral(")"));
    // A storage may match through either group field. The OR stays inside the subselect and cannot
    // loosen the other conditions.
    if (P.StorageGroups && P.StorageGroups->CheckedCount() > 0)
        add(QStringLiteral("and ii.id_storage in (select id from orgs where ") +
            P.StorageGroups->GenCheckedSQL(QStringLiteral("id_orgs_groups"), &T.IDArr()) + QStringLiteral(" or ") +
            P.StorageGroups->GenCheckedSQL(QStringLiteral("id_orgs_groups1"), &T.IDArr()) + QStringLiteral(")"));
    supplierFilter();
    orgGroupsFilter();
    goodsFilters();
    financeFilter();
    // 1 keeps lots whose receipt has a shipping date, 2 those without one; other values write
    // nothing. The test belongs to the balance loop alone and is not repeated in the nested
    // selects.
    if (P.ShippingStatus == 1)
        add(QStringLiteral("and ii.date_shipping is not null"));
    else if (P.ShippingStatus == 2)
        add(QStringLiteral("and ii.date_shipping is  null"));
    // The positions refer to the key columns, which must therefore stay first in the select.
    add(detail ? QStringLiteral("group by 1,2") : QStringLiteral("group by 1"));
    add(QStringLiteral("into"));
    add(detail ? QStringLiteral(":ID,:ID_SUPPLIER") : QStringLiteral(":ID"));
    for (const QString &v : vars)
        add(QStringLiteral(",:") + v);
    add(QStringLiteral("do begin"));

    // 6. Names, balance margins.
    add(QStringLiteral("select name from orgs where id = :id into :NAME;"));
    if (detail) {
        add(QStringLiteral("select name from orgs where id = :id_supplier into :NAME_SUPPLIER;"));
        // The variable lives on between loop passes, so a look-up that finds nothing must empty
        // it.
        add(QStringLiteral("if(row_count=0) then :NAME_SUPPLIER = null;"));
    }
    marginLines(QStringLiteral("BAL1"));
    marginLines(QStringLiteral("BAL2"));

    // 7.-9. Receipts and issues of the storage.
    receipts();
    // Runs after receipts() but does not depend on its values; both need the loop key and must
    // come before the row is output.
    issues();

    // 10. Row output.
    if (!P.HideEmpty) {
        add(QStringLiteral("suspend;"));
    } else {
        // Outputs the row if at least one of the listed sums is not zero after rounding; coalesce
        // makes NULL count as zero. The purchase-price sums (_IN) are not tested, so they alone do
        // not keep a row.
        add(QStringLiteral("if(zvroundto(coalesce(bal1_summary_SUP,0),-3)<>0"));
        for (const char *c : {"bal1_summary_out", "bal2_summary_SUP", "bal2_summary_out", "in_all_summary_SUP",
                              "in_all_summary_out", "out_all_summary_SUP", "out_all_summary_out", "out_all_summary_out1",
                              "out_adv_summary_SUP", "out_adv_summary_out", "out_adv_summary_out1"})
            add(QStringLiteral("or zvroundto(coalesce(") + QLatin1String(c) + QStringLiteral(",0),-3)<>0"));
        add(QStringLiteral(") then suspend;"));
    }
    add(QStringLiteral("end"));
    add(QStringLiteral("end"));

    // Parameters.
    T.SetParam(QStringLiteral("PTMP"), Variant());
    // A zero date is bound as NULL, matching the date conditions left out of the nested selects.
    T.SetParam(QStringLiteral("p_min_date"), P.MinDate != 0 ? Variant::fromDateTime(P.MinDate) : Variant());
    T.SetParam(QStringLiteral("p_max_date"), P.MaxDate != 0 ? Variant::fromDateTime(P.MaxDate) : Variant());
    T.SetParam(QStringLiteral("NDS_IN"), TurnoverNDSParam(P.NDSIn));
    T.SetParam(QStringLiteral("NDS_OUT"), TurnoverNDSParam(P.NDSOut));
    T.SetParam(QStringLiteral("NDS_SUP"), TurnoverNDSParam(P.NDSSup));
    // Blank text becomes NULL and other text is trimmed, in line with the trimmed tests that
    // decide whether a condition is written.
    auto text = [](const QString &s) { return s.trimmed().isEmpty() ? Variant() : Variant(s.trimmed()); };
    T.SetParam(QStringLiteral("p_nm_st"), text(P.StorageText));
    T.SetParam(QStringLiteral("p_nm_org"), text(P.SupplierText));
    T.SetParam(QStringLiteral("name_finance"), text(P.FinanceText));
    for (const auto &p : FGoodsSet.Params)
        T.SetParam(p.first, p.second);
}

} // namespace

// Reads trimmed text as a whole number: " 20 " gives 20, while blank text or "7.5" gives 0. For
// blank text the 0 has no effect, because vatFilters() then writes no condition.
int TurnoverNDSParam(const QString &Text)
{
    bool ok = false;
    const int v = Text.trimmed().toInt(&ok);
    return ok ? v : 0;
}

void BuildTurnoverBlock(TDBThread &Thread, const TTurnoverByStoragesParams &P, TTurnoverLoopKey Key, TTreeViewHelper *OrgGroups)
{
    // The writer only appends, so a statement left from an earlier run has to be removed first.
    Thread.SQLText.clear();
    StoragesWriter(Thread, P, Key, OrgGroups).build();
}

void BuildTurnoverByStoragesBlock(TDBThread &Thread, const TTurnoverByStoragesParams &P)
{
    // The storage key has no use for organisation groups, hence the null tree.
    BuildTurnoverBlock(Thread, P, TTurnoverLoopKey::Storage, nullptr);
}
