/*
 * Builds the parameterised query behind a filtered list of blocked incoming rows, and switches the
 * block of one row. The builder touches no database: it returns the text with its bound values,
 * and each optional condition adds its clause and its parameter together, so the two stay in step.
 * The toggle commits its change first and then queries the row for its new state.
 */
#include "InInvoicesRowsBlockQuery.h"

#include "Balances.h"
#include "UibHelpers.h"
#include "WorkScope.h"

#include <QStringList>

TInInvoicesRowsBlockStatement BuildInInvoicesRowsBlockStatement(const TInInvoicesRowsBlockFilter &f)
{
    TInInvoicesRowsBlockStatement st;
    QStringList s;
    // Cards, goods and balances are left-joined, so a blocked row still appears when one of them
    // is missing. The balance join has the dummy condition 1=1 because the row is already chosen
    // by the argument pt.id. The closing "where 1=1" lets every filter below begin with "and".
    s << QStringLiteral("select a.*") << QStringLiteral(",(select name from orgs where id = pn.id_storage) as name_storage")
      << QStringLiteral(",goods.name as name") << QStringLiteral(",goods.code as code_goods")
      << QStringLiteral(",pt.quantity,pt.quantity_dnmr,get_rational_norm_string(pt.quantity,pt.quantity_dnmr) as quantity_string")
      << QStringLiteral(",bal.balance,bal.balance_dnmr,get_rational_norm_string(bal.balance,bal.balance_dnmr) as balance_string")
      << QStringLiteral(",cards.seria,pt.price,cards.price as price_in,pt.price_out,pt.id_goods,cards.barcode,cards.gtin,"
                        "cards.shelf_life,pn.id_storage")
      << QStringLiteral(",pn.date_doc,pn.number_doc,pn.number_doc_orgs,pn.summary_price")
      << QStringLiteral(" from in_invoices_rows_block a") << QStringLiteral(" join in_invoices_rows pt on a.id = pt.id")
      << QStringLiteral(" join in_invoices pn on pt.id_in_invoices = pn.id")
      << QStringLiteral(" left join cards on pt.id_cards = cards.id") << QStringLiteral(" left join goods on pt.id_goods = goods.id")
      << QStringLiteral(" left join get_balances(pt.id) bal on 1=1") << QStringLiteral(" where 1=1");
    if (f.Status == 1)
        s << QStringLiteral(" and a.isenabled =  1");
    else if (f.Status == 2)
        s << QStringLiteral(" and a.isenabled =  0");
    // A null balance, as the left join gives when nothing is returned, fails this comparison too,
    // so such rows drop out.
    if (f.Balances == 1)
        s << QStringLiteral("and bal.balance>0");
    // Zero leaves that side of the period open; both bounds are inclusive.
    if (f.MinDate != 0) {
        s << QStringLiteral("and pn.date_doc>=:dt1");
        st.Params.push_back({QStringLiteral("dt1"), Variant::fromDateTime(f.MinDate)});
    }
    if (f.MaxDate != 0) {
        s << QStringLiteral("and pn.date_doc<=:dt2");
        st.Params.push_back({QStringLiteral("dt2"), Variant::fromDateTime(f.MaxDate)});
    }
    // A chosen ID wins and the typed text is then ignored. Text of blanks alone sets no storage
    // filter.
    if (f.IDStorage != 0) {
        s << QStringLiteral("and pn.id_storage = :id_storage");
        st.Params.push_back({QStringLiteral("id_storage"), Variant(f.IDStorage)});
    } else if (!f.StorageText.trimmed().isEmpty()) {
        // Firebird's "containing" finds the text anywhere in the name regardless of case, so the
        // value needs no wildcards.
        s << QStringLiteral("and pn.id_storage in (select id from orgs where name containing :nm)");
        st.Params.push_back({QStringLiteral("nm"), Variant(f.StorageText.trimmed())});
    }
    // Any order other than 1 sorts by name, with the latest change first among rows of the same
    // goods name.
    s << (f.Order == 1 ? QStringLiteral("order by a.regdt desc") : QStringLiteral("order by goods.name,a.regdt desc"));
    st.SQL = s.join(QStringLiteral("\r\n"));
    return st;
}

TInInvoicesRowsBlockState ToggleInInvoicesRowsBlock(fb::Database *db, qint64 ID)
{
    {
        // The inner block ends the unit of work before the reads below, which therefore run after
        // the commit.
        fb::WorkScope scope(db, true);
        ChangeInInvoicesRowsBlock(scope.transaction(), ID, -1);
        scope.Commit();
    }
    TInInvoicesRowsBlockState r;
    r.IsEnabled = uib::UIBQueryValueDB(QStringLiteral("select isenabled from in_invoices_rows_block where id = :id"), {Variant(ID)}, db);
    r.RegDT = uib::UIBQueryValueDB(QStringLiteral("select regdt from in_invoices_rows_block where id = :id"), {Variant(ID)}, db);
    return r;
}
