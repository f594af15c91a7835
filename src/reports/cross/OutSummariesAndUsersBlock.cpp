/*
 * Writes a Firebird execute block that sums sales by storage, user and goods group with a payment
 * percentage, and keeps the editable list of such percentages. Inside the block, the local
 * procedure tmp1 picks tag, percentage and group name for a sold row, the common table a groups
 * the rows, and unions over a add the subtotal levels. The list completes its rows before posting,
 * stores them in an ini section and returns them as the item type the builder reads. An item's
 * position matters: it numbers the parameters and the tag, and earlier items win over later ones.
 */
#include "OutSummariesAndUsersBlock.h"

#include "CustomIniFile.h"
#include "DBThread.h"
#include "FbOneCall.h"
#include "MemDataSet.h"

#include <cmath>

namespace {

// The block assigns its results by position, so these columns, the outer select and the into list
// in Tail must keep the same order.
const char *const Returns[] = {
    "returns (TAG1 smallint,ID_STORAGE_GROUP BIGINT, NAME_STORAGE_GROUP varchar(300)",
    "  ,TAG2 smallint, ID_STORAGE BIGINT, NAME_STORAGE varchar(300)",
    "  ,TAG3 smallint, ID_DB_USERS BIGINT, NAME_USER varchar(300), INN_USER varchar(100)",
    "  ,TAG4 smallint, NAME_GOODS_GROUP varchar(300)",
    "  ,PERCENT_PAYMENT TDBL,SUMMARY_PAYMENT TDBL,AVG_PERCENT_PAYMENT TDBL,SUMMARY TDBL,SUMMARY_SUP TDBL,SUMMARY_MARGIN TDBL,AVG_PERCENT_MARGIN TDBL",
    "   ) as ",
};

// The contract test: an active contract with a bonus listing the goods with the lot's barcode.
const char *const ContractTest =
    "    select a1.id from in_orgs_spec a1 join in_orgs_contracts b1 on a1.id_in_orgs_contracts = b1.id\r\n"
    "      where a1.id_goods = :ID_GOODS and a1.barcode = :BARCODE\r\n"
    "            and coalesce(b1.bonus_percent,0)<>0\r\n"
    "            and (b1.date_end is null or b1.date_end >= :date_doc)\r\n"
    "            and (b1.date_start is null or b1.days_end is null or dateadd(b1.days_end day to b1.date_start) >= :date_doc)\r\n"
    "            and (b1.date_start is null or b1.date_start <= :date_doc)\r\n";

// Continues the select that the builder opens with tag1 and the storage group, and ends with the
// detail rows. Both percentages are worked out from the sums of the finished row, so they hold for
// subtotals too: a payment of 50 on sales of 1000 gives 5, and sales of 150 on a cost of 120 give
// a margin of 25. A zero or Null divisor gives Null.
const char *const Outer[] = {
    "       ,b.tag2,b.id_storage",
    "       ,coalesce((select name from orgs where id = b.id_storage),'<Все>') as name_storage",
    "       ,b.tag3,b.id_db_users",
    "       ,coalesce(case b.id_db_users when 0 then '<Все>' else (select name from db_users where id = b.id_db_users) end,'<Не найдено>') as name_user",
    "       ,(select inn from db_users where id = b.id_db_users) as inn_user",
    "       ,b.tag4,coalesce(b.name_goods_group,'<Не найдено>') as name_goods_group",
    "       ,b.percent_payment,zvroundto(b.summary_payment,-4) as summary_payment",
    "       ,zvroundto(case when coalesce(b.summary,0)=0 then null else  b.summary_payment / b.summary *100 end,-2) as avg_percent_payment",
    "       ,b.summary,zvroundto(b.summary_sup,-4) as summary_sup,zvroundto(b.summary-coalesce(b.summary_sup,0),-4) as summary_margin",
    "       ,zvroundto(case when coalesce(b.summary_sup,0)=0 then null else  (b.summary / b.summary_sup - 1)*100 end,-2) as avg_percent_margin",
    " from (",
    " select cast(2 as smallint) as tag1,cast(2 as smallint) as tag2,cast(2 as smallint) as tag3,tag_gg as tag4",
    "   ,id_storage_group,id_storage,id_db_users,name_goods_group,percent_payment",
    "   ,(a.summary * a.percent_payment / 100) as summary_payment,(a.summary) as summary,(a.summary_sup) as summary_sup",
    " from a",
};

// The order by goes by column number: tag1, group name, tag2, storage name, tag3, user name, tag4.
// Subtotals carry tag 1 where details carry 2 or more, so a total comes before the rows it sums. A
// column inserted among the first eleven shifts these numbers.
const char *const Tail[] = {
    ") b",
    "order by 1,3,4,6,7,9,11",
    "into",
    ":TAG1,:ID_STORAGE_GROUP,:NAME_STORAGE_GROUP",
    ",:TAG2,:ID_STORAGE,:NAME_STORAGE",
    ",:TAG3,:ID_DB_USERS,:NAME_USER,:INN_USER",
    ",:TAG4,:NAME_GOODS_GROUP",
    ",:PERCENT_PAYMENT,:SUMMARY_PAYMENT,:AVG_PERCENT_PAYMENT,:SUMMARY,:SUMMARY_SUP,:SUMMARY_MARGIN,:AVG_PERCENT_MARGIN",
    "do suspend;",
    "end",
};

// A subtotal level: its tags, the IDs it keeps (the others 0) and its union keyword.
struct Level
{
    bool TOutSummariesAndUsersQuery::*shown;
    // A null groupBy marks the grand total, which has no group by clause.
    const char *tags, *keys, *groupBy;
};
// The tags "2,2,1,1" mean that storage group and storage are given while users and goods groups
// are summed up. The keys are cast to bigint so that their types agree across the union.
const Level Levels[] = {
    {&TOutSummariesAndUsersQuery::ShowTotal, "1,1,1,1", "cast(0 as bigint),cast(0 as bigint),cast(0 as bigint)", nullptr},
    {&TOutSummariesAndUsersQuery::ShowStorageGroups, "2,1,1,1", "id_storage_group,cast(0 as bigint),cast(0 as bigint)",
     "id_storage_group"},
    {&TOutSummariesAndUsersQuery::ShowStorages, "2,2,1,1", "id_storage_group,id_storage,cast(0 as bigint)",
     "id_storage_group,id_storage"},
    {&TOutSummariesAndUsersQuery::ShowUsers, "2,2,2,1", "id_storage_group,id_storage,id_db_users",
     "id_storage_group,id_storage,id_db_users"},
};

// QString::number writes a dot as the decimal separator whatever the system locale, which a number
// literal in SQL needs.
QString numberText(double v) { return QString::number(v, 'g', 15); }

// Code "12" covers goods code "1234". The coalesce matters for goods without a code: the test must
// be false, not Null, because its negation is used in the exclusions and "not Null" would reject
// the row there.
QString goodsCodeStarts(int k) { return QStringLiteral("coalesce(:GOODS_CODE,'') starting with :GRCODE%1").arg(k); }

} // namespace

// Rates are numbered from 1 in list order, and GRNAME, GRCODE and the tags all use that number.
// Names and codes are bound as parameters, while group IDs and percentages are written into the
// text as numbers.
void BuildOutSummariesAndUsersBlock(const TOutSummariesAndUsersQuery &Q, TDBThread &T)
{
    auto add = [&T](const QString &s) { T.AddSQL(s); };
    const int n = int(Q.Rates.size());
    // The item with group 0 supplies the percentage for goods no case covers. It stays 0 without
    // such an item, and the last one counts if there are several.
    double general = 0;
    for (const TRevenueRate &r : Q.Rates)
        if (r.GroupID == 0)
            general = r.Percent;

    // ---- header: the dates, the group names and codes, the typed names
    QString head = QStringLiteral("execute block (DT1 date = :DT1, DT2 date = :DT2");
    // The header declares both dates in any case, so both are set even when unused; Null stands
    // for an open end, and the matching condition is then not written.
    T.SetParam(QStringLiteral("DT1"), Q.MinDate > 0 ? Variant::fromDateTime(Q.MinDate) : Variant::null());
    T.SetParam(QStringLiteral("DT2"), Q.MaxDate > 0 ? Variant::fromDateTime(Q.MaxDate) : Variant::null());
    // The names and codes are handed on to tmp1 as arguments. Both strings grow in the same loop,
    // so the declared parameters and the passed values stay in the same order.
    QString tmpParams, tmpArgs;
    // The group 0 item gets its parameters too, although it has no case later, so the numbers keep
    // matching the list positions.
    for (int k = 1; k <= n; ++k) {
        const TRevenueRate &r = Q.Rates[size_t(k - 1)];
        head += QStringLiteral(",GRNAME%1 varchar(300) = :GRNAME%1,GRCODE%1 varchar(30) = :GRCODE%1").arg(k);
        T.SetParam(QStringLiteral("GRNAME%1").arg(k), Variant(r.Name));
        T.SetParam(QStringLiteral("GRCODE%1").arg(k), r.Code.isEmpty() ? Variant::null() : Variant(r.Code));
        tmpParams += QStringLiteral(",GRNAME%1 varchar(300),GRCODE%1 varchar(30)").arg(k);
        tmpArgs += QStringLiteral(",:GRNAME%1,:GRCODE%1").arg(k);
    }
    // A typed name is declared only when no ID is chosen and the text is not empty. The pick calls
    // below apply the same order of choice, so a placeholder they write has its declaration here.
    const struct
    {
        bool used;
        const char *name;
        const QString &value;
    } names[] = {{Q.UserID <= 0 && !Q.UserText.isEmpty(), "name_user", Q.UserText},
                 {Q.StorageID <= 0 && !Q.StorageText.isEmpty(), "name_storage", Q.StorageText},
                 {Q.DocReasonID <= 0 && !Q.DocReasonText.isEmpty(), "name_doc_reason", Q.DocReasonText}};
    for (const auto &nm : names)
        if (nm.used) {
            head += QStringLiteral(",%1 varchar(300) = :%1").arg(QString::fromLatin1(nm.name));
            T.SetParam(QString::fromLatin1(nm.name), Variant(nm.value));
        }
    add(head + QStringLiteral(")"));
    for (const char *l : Returns)
        add(QString::fromLatin1(l));

    // ---- tmp1: the three case lists from the rates list
    QStringList tags, percents, groupNames, plainMet, codeMet;
    // Writes the conditions that rule out goods already claimed by an earlier item. After plain
    // groups 5 and 7 and one coded group it gives "not exists" over the list (5,7) and a negated
    // prefix test for the code. idEnd closes the ID list and the subselect.
    auto exclusions = [&](const QString &idEnd) {
        QString s;
        if (!plainMet.isEmpty())
            s += QStringLiteral(" and not exists(select id from goods_groups_ref where id_goods_groups in (") + plainMet.join(QLatin1Char(','))
                 + idEnd;
        for (const QString &c : codeMet)
            s += QStringLiteral(" and not ") + c;
        return s;
    };
    for (int k = 1; k <= n; ++k) {
        const TRevenueRate &r = Q.Rates[size_t(k - 1)];
        // Group 0 is the else branch of the percentage case, so it gets no case of its own.
        if (r.GroupID == 0)
            continue;
        // A group without a code holds its goods through goods_groups_ref; a group with a code
        // holds those whose code starts with it.
        const QString own = r.Code.isEmpty()
                                ? QStringLiteral("exists(select id from goods_groups_ref where id_goods_groups = %1 and id_goods = :ID_GOODS)")
                                      .arg(r.GroupID)
                                : QStringLiteral("(") + goodsCodeStarts(k) + QLatin1Char(')');
        // The case is put together before the item joins the lists of groups already met, so it
        // excludes the earlier items but not itself.
        const QString c = QStringLiteral("when ") + own + exclusions(QStringLiteral(") and id_goods = :ID_GOODS)"));
        // Tags start at 2, because 1 marks the subtotal rows. With three rates they are 2 to 4,
        // the contracts get 5 and the rest 6; without contracts the rest get 5.
        tags << c + QStringLiteral(" then ") + QString::number(k + 1);
        percents << c + QStringLiteral(" then ") + numberText(std::fabs(r.Percent));
        groupNames << c + QStringLiteral(" then :GRNAME") + QString::number(k);
        (r.Code.isEmpty() ? plainMet : codeMet) << (r.Code.isEmpty() ? QString::number(r.GroupID) : QStringLiteral("(") + goodsCodeStarts(k) + QLatin1Char(')'));
    }
    // Contracts come after the rates and exclude all goods the rates cover, so a group percentage
    // takes precedence over a contract bonus.
    if (Q.Contracts) {
        const QString c = QStringLiteral("when exists(\r\n") + QString::fromLatin1(ContractTest)
                          + exclusions(QStringLiteral(") and id_goods = :ID_GOODS)")) + QStringLiteral("     )");
        tags << c + QStringLiteral(" then ") + QString::number(n + 2);
        groupNames << c + QStringLiteral(" then '<Проценты по контрактам>'");
        QString bonus = QString::fromLatin1(ContractTest);
        // Turns the test into a scalar subselect that returns the bonus, at most one row. The
        // replacement looks for the exact opening of ContractTest, so a change to that text has to
        // be made here as well. The bracket opened here is closed at the end of the percentage
        // case.
        bonus.replace(QLatin1String("    select a1.id from"), QLatin1String("   (select first 1 b1.bonus_percent from"));
        percents << c + QStringLiteral(" then ") + bonus + exclusions(QStringLiteral(") and id_goods = :id_goods)")) + QStringLiteral("   )");
    }
    // SQL needs at least one "when" in a case, so an empty list gets one that never holds and the
    // else value applies.
    auto caseList = [](QStringList lines, const QString &otherwise) {
        if (lines.isEmpty())
            lines << QStringLiteral("when 1=0 then null");
        return QStringLiteral("case \r\n") + lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n") + otherwise + QStringLiteral(" end;");
    };
    add(QString());
    add(QStringLiteral("declare procedure tmp1 (ID_GOODS BIGINT, DATE_DOC DATE,BARCODE VARCHAR(100),GOODS_CODE VARCHAR(100)") + tmpParams
        + QStringLiteral(")"));
    add(QStringLiteral("returns (TAG_GG smallint,PERCENT_PAYMENT TDBL, NAME_GOODS_GROUP varchar(300))"));
    add(QStringLiteral("as"));
    add(QStringLiteral("begin"));
    add(QStringLiteral("TAG_GG = ") + caseList(tags, QStringLiteral("else ") + QString::number(Q.Contracts ? n + 3 : n + 2)));
    add(QStringLiteral("PERCENT_PAYMENT = ") + caseList(percents, QStringLiteral("else ") + numberText(std::fabs(general))));
    // The literals of one case are of one padded CHAR type: the name is trimmed back.
    QString nameCase = caseList(groupNames, QStringLiteral("else '<Разные группы>'"));
    // Drops the closing semicolon, so that trim( ) can wrap the whole case expression.
    nameCase.chop(1);
    add(QStringLiteral("NAME_GOODS_GROUP = trim(") + nameCase + QStringLiteral(");"));
    // One suspend per call makes tmp1 a source of exactly one row, so joining it does not multiply
    // the sold rows.
    add(QStringLiteral("suspend;"));
    add(QStringLiteral("end"));
    add(QString());

    // ---- the sold rows
    static const char *const groupColumns[] = {"id_orgs_groups", "id_orgs_groups1", "id_parent_org"};
    // The clamp keeps the type within the column array. The same value later selects the table for
    // the group's name: orgs for 2, orgs_groups otherwise.
    const int type = qBound(0, Q.GroupStorageType, 2);
    add(QStringLiteral("begin"));
    add(QStringLiteral("for"));
    // The detail select and the subtotal unions all read from a, so the filters are written once
    // and apply to all levels alike.
    add(QStringLiteral("with a as ("));
    add(QStringLiteral("select i.id_storage"));
    add(QStringLiteral(",(select ") + QString::fromLatin1(groupColumns[type]) + QStringLiteral(" from orgs where id = i.id_storage) as id_storage_group"));
    add(QStringLiteral(",i.id_db_users"));
    add(QStringLiteral(",g.tag_gg"));
    add(QStringLiteral(",g.percent_payment"));
    add(QStringLiteral(",g.name_goods_group"));
    add(QStringLiteral(",sum(ir.summary_price) as summary"));
    // The cost uses the price on the lot's card and falls back to the incoming row's price. If
    // both are missing, the product is Null and adds nothing to the sum.
    add(QStringLiteral(",sum(coalesce(cards.price,iir.price) * (cast(ir.quantity as tdbl)/coalesce(ir.quantity_dnmr,1))) as summary_sup"));
    add(QStringLiteral("from out_invoices i"));
    add(QStringLiteral("join out_invoices_rows ir on ir.id_out_invoices=i.id"));
    // The left joins keep sales without an incoming row or card in the turnover; they only lack a
    // cost.
    add(QStringLiteral("left join in_invoices_rows iir on ir.id_in_invoices_rows=iir.id"));
    add(QStringLiteral("left join cards on iir.id_cards=cards.id"));
    // The procedure takes its arguments from the sold row, so it runs for each row, after the
    // tables it depends on. Without a card the barcode is Null and the contract test cannot
    // succeed.
    add(QStringLiteral("left join tmp1(ir.id_goods,i.date_doc,cards.barcode,(select code from goods where id = ir.id_goods)") + tmpArgs
        + QStringLiteral(") g on true"));
    add(QStringLiteral("where 1=1"));
    if (Q.InfoPreq == 1 || Q.InfoPreq == 2)
        add(QStringLiteral(" and i.info_preq is ") + (Q.InfoPreq == 1 ? QStringLiteral(" not ") : QString()) + QStringLiteral(" null"));
    // Both settings ask for an existing incoming row, so a sale without one is dropped by 1 as
    // well as by 2. The alias iir inside is the subselect's own and is tied to the sale through
    // ir.
    if (Q.InfoPreqIn == 1 || Q.InfoPreqIn == 2)
        add(QStringLiteral(" and exists(select ii.id from in_invoices ii join in_invoices_rows iir on ii.id=iir.id_in_invoices where iir.id = "
                           "ir.id_in_invoices_rows and ii.info_preq is ")
            + (Q.InfoPreqIn == 1 ? QStringLiteral(" not ") : QString()) + QStringLiteral(" null)"));
    if (Q.MinDate > 0)
        add(QStringLiteral(" and i.date_doc >= :dt1"));
    if (Q.MaxDate > 0)
        add(QStringLiteral(" and i.date_doc <= :dt2"));
    // A chosen ID, else a typed name, else a tree.
    auto pick = [&](qint64 id, const QString &text, const std::function<QString(const QString &, TIDArray &)> &tree, const QString &field,
                    const QString &byName) {
        if (id > 0)
            add(QStringLiteral("and ") + field + QStringLiteral(" = ") + QString::number(id));
        else if (!text.isEmpty())
            add(QStringLiteral("and ") + field + QStringLiteral(" in (") + byName + QLatin1Char(')'));
        else if (tree)
            add(QStringLiteral("and  ") + tree(field, T.IDArr()));
    };
    pick(Q.UserID, Q.UserText, Q.Users, QStringLiteral("i.id_db_users"), QStringLiteral("select id from db_users where name containing :name_user"));
    pick(Q.StorageID, Q.StorageText, Q.Storages, QStringLiteral("i.id_storage"),
         QStringLiteral("select id from orgs where name containing :name_storage"));
    // This narrows the storages in addition to the choice made above and does not replace it.
    if (Q.ParentOrgs)
        add(QStringLiteral("and i.id_storage in (select id from orgs where ") + Q.ParentOrgs(QStringLiteral("id_parent_org"), T.IDArr())
            + QLatin1Char(')'));
    pick(Q.DocReasonID, Q.DocReasonText, Q.DocReasons, QStringLiteral("i.id_doc_reasons"),
         QStringLiteral("select id from doc_reasons where name containing :name_doc_reason"));
    if (Q.GoodsGroups)
        add(QStringLiteral("and ") + Q.GoodsGroups(T.IDArr()));
    // Column 2, the storage group, is left out because it comes from a subselect that depends only
    // on column 1, the storage.
    add(QStringLiteral("group by 1,3,4,5,6)"));

    // ---- the outer select: details and the subtotal unions
    add(QStringLiteral("select b.tag1,b.id_storage_group\r\n       ,coalesce(case when b.id_storage_group=0 then '<Все>' else (select name from")
        + (type == 2 ? QStringLiteral(" orgs") : QStringLiteral(" orgs_groups"))
        + QStringLiteral(" where id = b.id_storage_group) end,'<Не найдено>') as name_storage_group"));
    // Outer contains Cyrillic literals, hence fromUtf8; the tables read with fromLatin1 are plain
    // ASCII.
    for (const char *l : Outer)
        add(QString::fromUtf8(l));
    for (const Level &l : Levels) {
        if (!(Q.*l.shown))
            continue;
        // Union drops equal rows, but the tags differ from level to level, so a subtotal is not
        // lost when it equals its only detail row.
        add(QStringLiteral(" union"));
        const QStringList t = QString::fromLatin1(l.tags).split(QLatin1Char(','));
        add(QStringLiteral(" select cast(%1 as smallint),cast(%2 as smallint),cast(%3 as smallint),cast(%4 as smallint)").arg(t[0], t[1], t[2], t[3]));
        add(QStringLiteral("   ,") + QString::fromLatin1(l.keys) + QStringLiteral(",cast('<ВСЕ>' as tname_null) as name_goods_group,cast(null as tdbl) as percent_payment"));
        // The payment is worked out per row of a and then summed, so mixed percentages are
        // weighted: 100 at 5 percent and 200 at 10 percent give 5 + 20 = 25, about 8.33 percent of
        // 300.
        add(QStringLiteral("   ,sum(a.summary * a.percent_payment / 100) as summary_payment,sum(a.summary) as summary,sum(a.summary_sup) as summary_sup"));
        add(QStringLiteral(" from a"));
        // Without a group by, the grand total is one row even when no sale matches, with Null
        // sums.
        if (l.groupBy)
            add(QStringLiteral(" group by ") + QString::fromLatin1(l.groupBy));
    }
    for (const char *l : Tail)
        add(QString::fromLatin1(l));
}

// ---- the rates list

TRevenueRates::TRevenueRates(fb::Database *DB) : FDB(DB), FData(std::make_unique<MemDataSet>())
{
    FieldDefs &d = FData->GetFieldDefs();
    d.Add(QStringLiteral("ID_GOODS_GROUPS"), ftLargeint);
    d.Add(QStringLiteral("PERCENT"), ftFloat);
    d.Add(QStringLiteral("NAME_GR"), ftString, 300);
    d.Add(QStringLiteral("CODE_GOODS_GROUPS"), ftString, 30);
    d.Add(QStringLiteral("ID_GOODS_GROUPS_CAT"), ftLargeint);
    d.Add(QStringLiteral("NAME_GOODS_GROUPS_CAT"), ftString, 200);
    FData->CreateDataSet();
    // The handler captures this; the data set is owned by the same object, so the two share a
    // lifetime.
    FData->BeforePost = [this](DataSet &) { beforePost(); };
    // This order is also the order in which Rates returns the items, by category and then by code.
    FData->SetIndexFieldNames(QStringLiteral("ID_GOODS_GROUPS_CAT;CODE_GOODS_GROUPS"));
}

TRevenueRates::~TRevenueRates() = default;

// Runs on each Post and derives name, code and category from the group ID, so code that edits a
// row needs to set only the ID and the percentage.
void TRevenueRates::beforePost()
{
    MemDataSet &ds = *FData;
    const qint64 id = ds.FieldByName(QStringLiteral("ID_GOODS_GROUPS"))->AsLargeInt();
    Field *name = ds.FieldByName(QStringLiteral("NAME_GR")), *code = ds.FieldByName(QStringLiteral("CODE_GOODS_GROUPS")),
          *cat = ds.FieldByName(QStringLiteral("ID_GOODS_GROUPS_CAT")), *catName = ds.FieldByName(QStringLiteral("NAME_GOODS_GROUPS_CAT"));
    if (id == 0) {
        name->SetAsString(QStringLiteral("<ОБЩИЙ>"));
        code->Clear();
        cat->Clear();
        catName->Clear();
        return;
    }
    fb::VarArr row;
    fb::RunOnDatabase(FDB, false, [&](fb::Transaction *tr) {
        row = fb::QueryValues(tr,
                              QStringLiteral("select id,code,name,id_goods_groups_cat,(select name from goods_groups_cat where "
                                             "id=a.id_goods_groups_cat) as name_goods_groups_cat from goods_groups a where id = :id"),
                              {Variant(id)});
    });
    // Without a complete row from the database the post still goes through, with name, code and
    // category left as they were.
    if (row.size() < 5)
        return;
    const QString n = row[2].toString(), c = row[1].toString(), cn = row[4].toString();
    name->SetAsString(n.isEmpty() ? QStringLiteral("<%1 - НЕ НАЙДЕНО>").arg(id) : n);
    // Code and category are copied as raw values, so a Null in the database stays Null instead of
    // turning into an empty text or 0.
    code->SetValue(row[1]);
    cat->SetValue(row[3]);
    // The category name falls back to a label built from the group's code, and to a fixed text
    // when there is no code either.
    catName->SetAsString(!cn.isEmpty() ? cn : !c.isEmpty() ? QStringLiteral("<Кодовая: ") + c + QLatin1Char('>') : QStringLiteral("<Не найдено>"));
}

// Updates the row of the group if there is one, so calling it twice for a group changes the
// percentage instead of adding a second row. The sign is dropped: -5 is stored as 5.
void TRevenueRates::SetRate(qint64 GroupID, double Percent)
{
    MemDataSet &ds = *FData;
    if (ds.Locate(QStringLiteral("ID_GOODS_GROUPS"), Variant(GroupID))) {
        ds.Edit();
    } else {
        ds.Append();
        ds.FieldByName(QStringLiteral("ID_GOODS_GROUPS"))->SetValue(Variant(GroupID));
    }
    ds.FieldByName(QStringLiteral("PERCENT"))->SetAsFloat(std::fabs(Percent));
    ds.Post();
}

void TRevenueRates::Load(CustomIniFile &Ini, const QString &Section)
{
    FData->EmptyDataSet();
    // Keys are numbered from 0 and reading stops at the first missing number, so entries after a
    // gap are not seen.
    for (int i = 0; Ini.ValueExists(Section, QStringLiteral("PERCENTS%1_GR").arg(i)); ++i) {
        bool ok = false;
        // Text that is not a whole number becomes group 0, the general rate. A repeated group
        // overwrites its earlier percentage through SetRate.
        const qint64 id = Ini.ReadString(Section, QStringLiteral("PERCENTS%1_GR").arg(i), QString()).toLongLong(&ok);
        SetRate(ok ? id : 0, Ini.ReadFloat(Section, QStringLiteral("PERCENTS_PERCENT%1").arg(i), 0));
    }
    FData->First();
}

void TRevenueRates::Save(CustomIniFile &Ini, const QString &Section)
{
    int k = 0;
    for (const TRevenueRate &r : Rates()) {
        Ini.WriteString(Section, QStringLiteral("PERCENTS%1_GR").arg(k), QString::number(r.GroupID));
        Ini.WriteFloat(Section, QStringLiteral("PERCENTS_PERCENT%1").arg(k), r.Percent);
        ++k;
    }
    // Removes the key just after the last one written, which is where Load stops. If five items
    // were stored and three are saved now, keys 0 to 2 are written and key 3 is deleted; key 4 may
    // remain but is not reached.
    if (Ini.ValueExists(Section, QStringLiteral("PERCENTS%1_GR").arg(k)))
        Ini.DeleteKey(Section, QStringLiteral("PERCENTS%1_GR").arg(k));
}

std::vector<TRevenueRate> TRevenueRates::Rates()
{
    std::vector<TRevenueRate> out;
    MemDataSet &ds = *FData;
    // The walk moves the current record, so its number is kept and set again afterwards.
    const int at = ds.RecNo();
    for (ds.First(); !ds.Eof(); ds.Next())
        out.push_back({ds.FieldByName(QStringLiteral("ID_GOODS_GROUPS"))->AsLargeInt(), ds.FieldByName(QStringLiteral("PERCENT"))->AsFloat(),
                       ds.FieldByName(QStringLiteral("NAME_GR"))->AsString(), ds.FieldByName(QStringLiteral("CODE_GOODS_GROUPS"))->AsString()});
    // The check skips the return when there was no current record, as in an empty list.
    if (at > 0 && at <= ds.RecordCount())
        ds.SetRecNo(at);
    return out;
}
