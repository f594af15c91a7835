/*
 * Generates a Firebird execute block that returns, for each goods group and optionally each
 * storage, the balance, receipts and issues of every day in a period. The check is meant to come
 * first; the day list then drives both the grid columns and the block's outputs, whose names must
 * agree. Local procedures compute one section for one day, and the main loop calls them day by
 * day. While rows arrive, the row step adds them to a one-row totals set.
 */
#include "CrossGroupBalancesBlock.h"

#include "MemDataSet.h"

namespace {

// The position of an entry in Measures is its index in declared() and shown(), and index 3 is
// tested as the percent when the columns are built, so reordering the table means changing those
// places too.
struct Measure
{
    const char *name;      // the procedure output
    const char *caption;
    const char *domain;
    int width;
    bool centred;
};
// The measures in the column order of a day's block.
const Measure Measures[] = {
    {"SUMMARY_OUT", "В ценах продажи", "TMONEY_NULL", 100, false},
    {"SUMMARY_SUP", "В ценах закупки", "TMONEY_NULL", 100, false},
    {"SUMMARY_MARGIN", "Наценка", "TMONEY_NULL", 100, false},
    {"MARGIN_PERCENT", "% наценки", "TDBL", 50, true},
    {"SUMMARY_QUANTITY", "Количество", "TDBL", 80, true},
};
// The prefixes start the field names and also select the local procedure: BAL_ calls BAL, IN_
// calls IN1, and the remaining one calls OUT1.
const struct
{
    const char *prefix, *caption;
} Sections[] = {{"BAL_", "Остаток"}, {"IN_", "Приход"}, {"OUT_", "Расход"}};


// Gives 05032024 for 5 March 2024. The padding keeps the field names unique: without it 1 November
// and 11 January 2024 would both become 1112024.
QString d8(DateTime d)
{
    int y, m, dd;
    dt::DecodeDate(d, y, m, dd);
    return CrossPadded(dd, 2) + CrossPadded(m, 2) + QString::number(y);
}

// Declared: the measure is computed in this run; shown: its own check box is on.
bool declared(const TCrossGroupBalancesQuery &Q, int i)
{
    // Sale and purchase go through NeedSale and NeedPurchase because the margin and the percent
    // are worked out from these sums, so a sum may be needed while its own box is off.
    switch (i) {
    case 0: return Q.NeedSale();
    case 1: return Q.NeedPurchase();
    case 2: return Q.Margin;
    case 3: return Q.Percent;
    default: return Q.Quantity;
    }
}
// Where this differs from declared(), the column is still in the result and only its visibility
// flag is off.
bool shown(const TCrossGroupBalancesQuery &Q, int i)
{
    switch (i) {
    case 0: return Q.Sale;
    case 1: return Q.Purchase;
    case 2: return Q.Margin;
    case 3: return Q.Percent;
    default: return Q.Quantity;
    }
}

// The procedure outputs in the call order: sale, purchase, quantity, margin, percent.
QStringList outputs(const TCrossGroupBalancesQuery &Q)
{
    // This order differs from that of Measures. The same list makes the procedures' returns
    // clause, the select list and the target variables, so the values are matched by position
    // within it.
    QStringList r;
    if (Q.NeedSale())
        r << QStringLiteral("SUMMARY_OUT");
    if (Q.NeedPurchase())
        r << QStringLiteral("SUMMARY_SUP");
    if (Q.Quantity)
        r << QStringLiteral("SUMMARY_QUANTITY");
    if (Q.Margin)
        r << QStringLiteral("SUMMARY_MARGIN");
    if (Q.Percent)
        r << QStringLiteral("MARGIN_PERCENT");
    return r;
}
// The variables the select writes (sale, purchase, quantity).
QStringList fetched(const TCrossGroupBalancesQuery &Q)
{
    // The order must match the expressions made by the sums lambda, since "into" assigns by
    // position. Margin and percent are absent because the procedures compute them after the
    // select.
    QStringList r;
    if (Q.NeedSale())
        r << QStringLiteral(":SUMMARY_OUT");
    if (Q.NeedPurchase())
        r << QStringLiteral(":SUMMARY_SUP");
    if (Q.Quantity)
        r << QStringLiteral(":SUMMARY_QUANTITY");
    return r;
}

// Returns a condition ready to append after a where clause, or an empty text when there is no tree
// or nothing to restrict. Calling it also registers the tree's IDs in arr.
QString tree(const TCrossTreeFilter &f, const QString &field, TIDArray &arr)
{
    if (!f)
        return QString();
    const QString c = f(field, arr);
    return c.trimmed().isEmpty() ? QString() : QStringLiteral("and  ") + c;
}

} // namespace

// Returns the message for the first missing setting, or an empty text when the report can be
// built.
QString CrossGroupBalancesCheck(const TCrossGroupBalancesQuery &Q)
{
    if (Q.From == 0)
        return QStringLiteral("Не указана дата начала расчета");
    if (Q.GroupCat == 0)
        return QStringLiteral("Не указана категория групп, для которой необходимо провести расчеты");
    if (!(Q.Sale || Q.Purchase || Q.Margin || Q.Percent || Q.Quantity))
        return QStringLiteral("Не включен ни один из параметров в списке \"Отобразить колонки\"");
    return QString();
}

std::vector<DateTime> CrossGroupBalancesDays(const TCrossGroupBalancesQuery &Q)
{
    // Both ends are included and the time of day is dropped: the 1st to the 3rd gives three days.
    // A start after the end gives an empty list.
    std::vector<DateTime> r;
    for (DateTime d = dt::DateOf(Q.From); d <= dt::DateOf(Q.To); d += 1)
        r.push_back(d);
    return r;
}

std::vector<TCrossGroupColumn> CrossGroupBalancesColumns(const TCrossGroupBalancesQuery &Q)
{
    std::vector<TCrossGroupColumn> r;
    // The nesting of day, section and measure is the same as in the block's returns clause.
    for (DateTime d : CrossGroupBalancesDays(Q)) {
        const QString key = d8(d);
        int y, m, dd;
        dt::DecodeDate(d, y, m, dd);
        const QString date = CrossPadded(dd, 2) + QLatin1Char('.') + CrossPadded(m, 2) + QLatin1Char('.') + QString::number(y);
        for (const auto &s : Sections)
            for (int i = 0; i < 5; ++i) {
                if (!declared(Q, i))
                    continue;
                const Measure &x = Measures[i];
                // For 5 March 2024 the first column is BAL_SUMMARY_OUT_05032024, with the date,
                // section and measure captions joined by bars. The last flag is false for the
                // percent alone.
                r.push_back({QString::fromLatin1(s.prefix) + QString::fromLatin1(x.name) + QLatin1Char('_') + key,
                             date + QLatin1Char('|') + QString::fromUtf8(s.caption) + QLatin1Char('|') + QString::fromUtf8(x.caption),
                             x.width, x.centred, shown(Q, i), i != 3});
            }
    }
    return r;
}

void BuildCrossGroupBalancesBlock(const TCrossGroupBalancesQuery &Q, TCrossDBThread &T, MemDataSet *Summary)
{
    const bool detail = Q.DetailStorages;
    const QStringList outs = outputs(Q);
    QStringList outDecl;
    for (const QString &o : outs)
        outDecl << o + (o == QLatin1String("MARGIN_PERCENT") ? QStringLiteral(" TDBL") : QStringLiteral(" TMONEY_NULL"));
    const QString into = fetched(Q).join(QLatin1Char(','));
    // The condition is built once and its text reused in each procedure, so the storage IDs are
    // registered a single time. With the storage split the procedures compare with a storage
    // parameter instead.
    const QString storageCond = detail ? QString() : tree(Q.Storages, QStringLiteral("i.id_storage"), T.IDArr());
    const std::vector<DateTime> days = CrossGroupBalancesDays(Q);

    T.CDSSummary = Summary;
    // The totals set is read from T when a row arrives, so a pointer changed after the build is
    // respected.
    T.RowStep = [&T](DataSet *Row) { CrossGroupBalancesRowStep(Row, T.CDSSummary); };
    T.SQLText.clear();
    T.AddSQL(QStringLiteral("execute block"));
    T.AddSQL(QStringLiteral("returns ("));
    for (const char *l : {"ID TID", ",NAME TNAME", ",NAME_STORAGE TNAME_NULL", ",CODE_STORAGE TEXTERNALCODE",
                          ",CODE1_STORAGE TEXTERNALCODE", ",ID_STORAGE TID"})
        T.AddSQL(QString::fromLatin1(l));
    for (DateTime d : days)
        for (const auto &s : Sections)
            for (int i = 0; i < 5; ++i)
                if (declared(Q, i))
                    T.AddSQL(QLatin1Char(',') + QString::fromLatin1(s.prefix) + QString::fromLatin1(Measures[i].name) + QLatin1Char('_')
                             + d8(d) + QLatin1Char(' ') + QString::fromLatin1(Measures[i].domain));
    T.AddSQL(QStringLiteral(") as "));

    // The head of a local procedure and its closing assignments.
    auto head = [&](const QString &name) {
        // Opens a procedure body that tail() closes, so the two calls must stay paired around the
        // select. The storage parameter is declared only for the split, in step with the argument
        // list used in the main loop.
        T.AddSQL(QStringLiteral("    declare procedure ") + name + QStringLiteral("(DT date,ID TID"));
        if (detail)
            T.AddSQL(QStringLiteral("    ,ID_STORAGE TID"));
        T.AddSQL(QStringLiteral("     )"));
        T.AddSQL(QStringLiteral("    returns (") + outDecl.join(QLatin1Char(',')) + QLatin1Char(')'));
        T.AddSQL(QStringLiteral("    as begin"));
    };
    // Sale 150 and purchase 120 give a margin of 30 and a percent of 25. The margin takes a null
    // sum as 0, while the percent stays null when purchases are zero or null, which avoids a
    // division by zero.
    auto tail = [&] {
        if (Q.Margin)
            T.AddSQL(QStringLiteral("      SUMMARY_MARGIN = coalesce(:SUMMARY_OUT,0)-coalesce(:SUMMARY_SUP,0);"));
        if (Q.Percent)
            T.AddSQL(QStringLiteral("      MARGIN_PERCENT = (:SUMMARY_OUT/nullif(:SUMMARY_SUP,0)-1)*100;"));
        // The selects are aggregates without grouping, so they yield one row even when nothing
        // matches, and the procedure returns exactly one row to its caller.
        T.AddSQL(QStringLiteral("     suspend;"));
        T.AddSQL(QStringLiteral("  end"));
    };
    auto sums = [&](const QString &qty, const QString &salePrice) {
        QStringList r;
        if (Q.NeedSale())
            r << QStringLiteral("sum(") + qty + QLatin1Char('*') + salePrice + QLatin1Char(')');
        // The purchase price is read from cards, so each procedure joins that table under the same
        // NeedPurchase test.
        if (Q.NeedPurchase())
            r << QStringLiteral("sum(") + qty + QStringLiteral("*cards.price)");
        if (Q.Quantity)
            r << QStringLiteral("sum(") + qty + QLatin1Char(')');
        return r.join(QLatin1Char(','));
    };
    // Quantities are a numerator and a denominator: 5 over 2 counts as 2.5, and a null denominator
    // counts as 1.
    const QString rowQty = QStringLiteral("cast(ir.quantity as tdbl)/coalesce(ir.quantity_dnmr,1)");

    head(QStringLiteral("BAL"));
    T.AddSQL(QStringLiteral("    select"));
    T.AddSQL(sums(QStringLiteral("cast(bal.balance as tdbl)/coalesce(bal.balance_dnmr,1)"), QStringLiteral("ir.price_out")));
    T.AddSQL(QStringLiteral("   from in_invoices i join in_invoices_rows ir on ir.id_in_invoices = i.id"));
    if (Q.NeedPurchase())
        T.AddSQL(QStringLiteral("    left join cards on cards.id = ir.id_cards"));
    T.AddSQL(QStringLiteral("   join goods_groups_ref ggr on ggr.id_goods = ir.id_goods"));
    // The procedure takes ir.id, and the left join makes Firebird read the row before calling it.
    // The condition on the balance below then drops rows whose balance is null or zero.
    T.AddSQL(QStringLiteral("   left join get_balances(ir.id,:DT) bal on true"));
    T.AddSQL(QStringLiteral("   where bal.balance <> 0 and  ggr.id_goods_groups = :id"));
    if (detail)
        T.AddSQL(QStringLiteral("    and i.id_storage = :ID_STORAGE"));
    else if (!storageCond.isEmpty())
        T.AddSQL(storageCond);
    T.AddSQL(QStringLiteral("    into ") + into + QLatin1Char(';'));
    tail();

    // The movements of a day: the receipts (IN1) and the issues (OUT1).
    struct Movement
    {
        const char *name, *salePrice;
        QStringList from;
        const char *where;
        // A reference into Q, which is enough because the list lives only within this call.
        const TCrossTreeFilter &reasons;
    };
    // Receipts are valued at the sale price of the incoming row, issues at the price of the issue
    // row itself. An issue reaches its purchase price through the incoming row it was taken from,
    // hence the extra join.
    const Movement movements[] = {
        {"IN1", "ir.price_out",
         QStringList{QStringLiteral("   from in_invoices i join in_invoices_rows ir on ir.id_in_invoices = i.id")}
             + (Q.NeedPurchase() ? QStringList{QStringLiteral("    left join cards on cards.id = ir.id_cards")} : QStringList{}),
         " where i.date_doc = :DT and ggr.id_goods_groups = :id", Q.InReasons},
        {"OUT1", "ir.price",
         QStringList{QStringLiteral("   from out_invoices i join out_invoices_rows ir on ir.id_out_invoices = i.id")}
             + (Q.NeedPurchase() ? QStringList{QStringLiteral("    left join in_invoices_rows iir on iir.id = ir.id_in_invoices_rows"),
                                               QStringLiteral("    left join cards on cards.id = iir.id_cards")}
                                 : QStringList{}),
         " where i.date_doc = :DT  and ggr.id_goods_groups = :id", Q.OutReasons},
    };
    for (const Movement &m : movements) {
        head(QString::fromLatin1(m.name));
        T.AddSQL(QStringLiteral("select"));
        T.AddSQL(sums(rowQty, QString::fromLatin1(m.salePrice)));
        for (const QString &l : m.from)
            T.AddSQL(l);
        T.AddSQL(QStringLiteral("   join goods_groups_ref ggr on ggr.id_goods = ir.id_goods"));
        T.AddSQL(QString::fromLatin1(m.where));
        if (detail)
            T.AddSQL(QStringLiteral("   and i.id_storage = :ID_STORAGE"));
        else if (!storageCond.isEmpty())
            T.AddSQL(storageCond);
        // Unlike the storage condition, this one is built for each movement, as receipts and
        // issues have separate reason trees.
        const QString reasons = tree(m.reasons, QStringLiteral("i.id_doc_reasons"), T.IDArr());
        if (!reasons.isEmpty())
            T.AddSQL(reasons);
        T.AddSQL(QStringLiteral("    into"));
        T.AddSQL(into);
        T.AddSQL(QStringLiteral("     ;"));
        tail();
    }

    T.AddSQL(QStringLiteral("declare variable SUMALL TDBL = 0;"));
    T.AddSQL(QStringLiteral("begin"));
    T.AddSQL(QStringLiteral("  for select gg.id,gg.name"));
    if (detail)
        T.AddSQL(QStringLiteral(" ,orgs.id,orgs.name,orgs.code,orgs.code1"));
    T.AddSQL(QStringLiteral("  from goods_groups gg"));
    // Pairs every group of the category with every selected storage: 10 groups and 5 storages give
    // 50 rows, including pairs without goods.
    if (detail)
        T.AddSQL(QStringLiteral(" cross join orgs"));
    T.AddSQL(QStringLiteral("  where gg.id_goods_groups_cat = ") + QString::number(Q.GroupCat));
    if (detail) {
        // The checked storages limit orgs here rather than the invoices; with none checked, all
        // organisations marked as storages are taken.
        const QString c = Q.StoragesChecked ? Q.StoragesChecked(QStringLiteral("orgs.id"), T.IDArr()) : QString();
        T.AddSQL(c.trimmed().isEmpty() ? QStringLiteral("and orgs.is_storage = 1") : QStringLiteral("and ") + c);
    }
    T.AddSQL(QStringLiteral("  order by gg.name"));
    if (detail)
        T.AddSQL(QStringLiteral("   ,orgs.name"));
    T.AddSQL(QStringLiteral("  into :ID,:NAME"));
    if (detail)
        T.AddSQL(QStringLiteral("   ,:ID_STORAGE,:NAME_STORAGE,:CODE_STORAGE,:CODE1_STORAGE"));
    T.AddSQL(QStringLiteral("  do begin"));
    // Reset for each row, otherwise the amounts of earlier groups would let an empty group pass
    // the zero test.
    T.AddSQL(QStringLiteral("    SUMALL = 0;"));
    const QString args = detail ? QStringLiteral(",:ID,:ID_STORAGE)") : QStringLiteral(",:ID)");
    // Each day adds three selects to the block, 90 for 30 days, so a long period can exceed the
    // server's context limit; CrossGroupBalancesErrorText words that failure.
    for (DateTime d : days) {
        int y, m, dd;
        dt::DecodeDate(d, y, m, dd);
        const QString q = QLatin1Char('\'') + QString::number(y) + QLatin1Char('-') + CrossPadded(m, 2) + QLatin1Char('-') + CrossPadded(dd, 2) + QLatin1Char('\'');
        const QString key = d8(d);
        for (const auto &s : Sections) {
            const QString prefix = QString::fromLatin1(s.prefix);
            QStringList vars;
            for (const QString &o : outs)
                vars << QLatin1Char(':') + prefix + o + QLatin1Char('_') + key;
            const bool bal = prefix == QLatin1String("BAL_");
            T.AddSQL((bal ? QStringLiteral("    select ") : QStringLiteral("select ")) + outs.join(QLatin1Char(',')));
            T.AddSQL(QStringLiteral("    from ") + (bal ? QStringLiteral("BAL(") : prefix == QLatin1String("IN_") ? QStringLiteral("IN1(") : QStringLiteral("OUT1("))
                     + q + args);
            T.AddSQL(QStringLiteral(" into ") + vars.join(QLatin1Char(',')) + QLatin1Char(';'));
            // Absolute values stop opposite amounts cancelling out: a balance of -50 and a receipt
            // of 50 add up to 100, not 0. Margin and percent are left out, being derived from
            // these sums.
            for (const QString &o : {QStringLiteral("SUMMARY_OUT"), QStringLiteral("SUMMARY_SUP"), QStringLiteral("SUMMARY_QUANTITY")})
                if (outs.contains(o))
                    T.AddSQL(QStringLiteral("    SUMALL = SUMALL + abs(coalesce(") + prefix + o + QLatin1Char('_') + key + QStringLiteral(",0));"));
        }
    }
    // Written without a semicolon because it governs the suspend on the next line. A total of
    // 0.004 rounds to 0 and drops the row, 0.01 keeps it. With the storage split the test is not
    // written and every pair is returned.
    if (Q.FilterNot0 && !detail)
        T.AddSQL(QStringLiteral("      if(zvroundto(SUMALL,-2)>0) then"));
    T.AddSQL(QStringLiteral("      suspend;"));
    T.AddSQL(QStringLiteral("  end"));
    T.AddSQL(QStringLiteral("end"));
}

void CrossGroupBalancesRowStep(DataSet *Row, MemDataSet *S)
{
    if (!S)
        return;
    // The totals set takes its fields from the first row that arrives. An active set is kept with
    // its fields and amounts, so it must be closed before a new run, or the totals continue from
    // the old ones.
    if (!S->Active()) {
        S->ClearFields();
        S->GetFieldDefs().Clear();
        for (int i = 0; i < Row->FieldCount(); ++i) {
            const QString n = Row->Fields(i)->FieldName().toUpper();
            // Matching by name part takes in the sums and the margin, and leaves out the keys, the
            // names and MARGIN_PERCENT, since percents cannot be added up.
            if (n.contains(QStringLiteral("SUMMARY")) || n.contains(QStringLiteral("BALANCE")) || n.contains(QStringLiteral("QUANTITY")))
                S->GetFieldDefs().Add(n, ftFloat);
        }
        S->CreateDataSet();
        S->SetLogChanges(false);
    }
    CrossEditSummary(S);
    for (int i = 0; i < S->FieldCount(); ++i) {
        Field *t = S->Fields(i);
        Field *f = Row->FindField(t->FieldName());
        // Nulls on either side count as 0, as does a total whose field the row lacks.
        const double v = (t->IsNull() ? 0.0 : t->AsFloat()) + (f && !f->IsNull() ? f->AsFloat() : 0.0);
        t->SetAsFloat(v);
    }
    S->Post();
}

QString CrossGroupBalancesErrorText(const QString &ThreadError)
{
    // The search ignores case, and any other error gives an empty text.
    if (ThreadError.toUpper().contains(QStringLiteral("TOO MANY CONTEXTS")))
        return QStringLiteral("Вы запросили слишком большой диапазон дат, уменьшите его.");
    return QString();
}
