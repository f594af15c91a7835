/*
 * Builds checkable trees over organisations, goods groups, price lists, document reasons, service
 * jobs and users, and turns the checks of the goods tree into an SQL filter. The base constructor
 * first obtains a transaction from the data module; the derived one then sets the loading
 * statement, adds grouping levels where it has them, and calls InitFull. Levels refer to columns
 * of that statement by name, so aliases and AddGroup arguments must change together. In the goods
 * tree the checks pass from category nodes into a TIDArray, one set per category, and from there
 * into conditions on the goods field.
 */
#include "TreeViewHelperRef.h"

#include "DataModule.h"
#include "Exceptions.h"
#include "ServiceRegistry.h"
#include "zvStringUtils.h"

namespace {
// Looks the service up on each call and throws when none is registered, so callers can use the
// reference without a null test.
IDMFibInterface &DMFib()
{
    auto dm = GetService<IDMFibInterface>();
    if (!dm)
        throw Exception(QStringLiteral("Не найден главный модуль TDM в приложении"));
    return *dm;
}

// The type ID packs two flags into one number: 1 is incoming only, 10 outgoing only, 11 both, 0
// neither. The closing "where 1=1" lets the constructor append conditions that start with " and ".
const char *const DocReasonsSQL =
    "select a.*,cast( get_delete_spaces(iif(is_in=1,'Приходные','') ||' '|| iif(is_out=1,'Расходные','')) as "
    "varchar(100)) as TYPE_INVOICE_NAME,cast(is_in+is_out*10 as smallint) as TYPE_INVOICE_ID from doc_reasons a where 1=1";

// Adds the levels shared by the supplier and client trees. The caller's statement must supply all
// four name and ID column pairs; only the text for a missing type differs between the two.
void AddOrgTypeLevels(TTreeViewHelper *h, const QString &typeNullText)
{
    h->AddGroup(QStringLiteral("Тип контрагента в документах"), QStringLiteral("name_type_invoice"),
                QStringLiteral("id_type_invoice"), typeNullText);
    h->AddGroup(QStringLiteral("Города"), QStringLiteral("name_cities"), QStringLiteral("id_cities"),
                QStringLiteral("[Город не указан]"));
    h->AddGroup(QStringLiteral("Группа"), QStringLiteral("name_orgs_groups"), QStringLiteral("id_orgs_groups"),
                QStringLiteral("[Без группы]"));
    h->AddGroup(QStringLiteral("Головное предприятие"), QStringLiteral("name_parent_org"), QStringLiteral("id_parent_org"),
                QString());
}
} // namespace

TTreeViewHelperRef::TTreeViewHelperRef(QObject *AOwner) : TTreeViewHelper(AOwner)
{
    // Runs before any derived constructor body, so the transaction is already set when InitFull is
    // called there. The data module must be registered by then, or construction ends with an
    // exception.
    SetFibTransaction(DMFib().CreateFibTransaction(this, false, false));
}

// Names come from scalar subqueries, which give null when nothing matches, so a storage without a
// city or group still stays in the result. The two group levels read the same orgs_groups table
// through different keys.
TTreeViewHelperStorages::TTreeViewHelperStorages(QObject *AOwner) : TTreeViewHelperRef(AOwner)
{
    SQLText = QStringLiteral(
        "select a.id,a.code,a.name,a.id_parent_org as id_parent,a.id_cities,a.id_orgs_groups,a.id_orgs_groups1,"
        "a.id_parent_org,(select name from cities where id = a.id_cities) as name_cities,(select name from orgs_groups "
        "where id = a.id_orgs_groups) as name_orgs_groups,(select name from orgs_groups where id = a.id_orgs_groups1) as "
        "name_orgs_groups1,(select name from orgs where id = a.id_parent_org) as name_parent_org from orgs a where "
        "a.is_storage = 1");
    AddGroup(QStringLiteral("Города"), QStringLiteral("name_cities"), QStringLiteral("id_cities"),
             QStringLiteral("[Город не указан]"));
    AddGroup(QStringLiteral("Группа"), QStringLiteral("name_orgs_groups"), QStringLiteral("id_orgs_groups"),
             QStringLiteral("[Без группы]"));
    AddGroup(QStringLiteral("Альт.группа"), QStringLiteral("name_orgs_groups1"), QStringLiteral("id_orgs_groups1"),
             QStringLiteral("[Без группы]"));
    AddGroup(QStringLiteral("Головное предприятие"), QStringLiteral("name_parent_org"), QStringLiteral("id_parent_org"),
             QString());
    // The order refers to levels by index, so it is set once the levels have been added.
    SetGroupsOrder({0});
    InitFull();
}

// Keeps only storages that at least one organisation names as its parent; the exists test yields
// one row per storage however many children it has.
TTreeViewHelperParentOrgs::TTreeViewHelperParentOrgs(QObject *AOwner) : TTreeViewHelperRef(AOwner)
{
    SQLText = QStringLiteral(
        "select a.id,a.code,a.name,a.id_cities,a.id_orgs_groups,a.id_orgs_groups1,(select name from cities where id = "
        "a.id_cities) as name_cities,(select name from orgs_groups where id = a.id_orgs_groups) as name_orgs_groups,"
        "(select name from orgs_groups where id = a.id_orgs_groups1) as name_orgs_groups1 from orgs a where "
        "a.is_storage = 1  and exists(select id from orgs where id_parent_org = a.id)");
    InitFull();
}

// The displayed name carries the code when there is one: code 12 with name Tea gives "12: Tea".
// The null test is needed because concatenating a null code would make the whole name null.
TTreeViewHelperGoodsGroups::TTreeViewHelperGoodsGroups(QObject *AOwner) : TTreeViewHelperRef(AOwner)
{
    SQLText = QStringLiteral(
        "select a.id,a.code,iif(a.code is null,a.name,a.code||': '||a.name) as name,a.id_goods_groups_cat ,(select name "
        "from goods_groups_cat where id = a.id_goods_groups_cat) as name_goods_groups_cat from goods_groups a");
    // Groups without a category fall under this null text. GenCheckedArrays recognises that
    // category by comparing the node name with the same function's result, so both places must
    // keep using it.
    AddGroup(QString(), QStringLiteral("name_goods_groups_cat"), QStringLiteral("id_goods_groups_cat"), CodeGroupsName());
    // Switches off the "everything checked" shortcuts in GenCheckedArrays: a fully checked
    // category still produces its set and therefore a condition.
    GetSQLAllways = true;
    // The search and filter methods read the root's children as categories, which holds only while
    // the category level stays on top.
    AllowEditGroupsOrder = false;
    SetGroupsOrder({0});
    InitFull();
}

// A row stands for a price header, with the organisation's ID in id1, so an organisation with
// three usable headers gives three rows. The left join keeps headers that have no row in
// prices_headers_upd.
TTreeViewHelperPricesHeaders::TTreeViewHelperPricesHeaders(QObject *AOwner) : TTreeViewHelperRef(AOwner)
{
    SQLText = QStringLiteral(
        "select ph.id,o.id as id1,ph.code,o.name,ph.code as static_text,(select count(*) from prices_rows where "
        "id_prices_headers=ph.id) as cnt,(select name from cities where id = o.id_cities) as name_cities,o.telephone as "
        "txt, phu.update_org as dt1,phu.update_internal as DT,o.id_cities from orgs o  join prices_headers ph on "
        "o.id=ph.id_orgs left join prices_headers_upd phu on ph.id = phu.id where o.isdisabled = 0 and ph.can_use = 1");
    AddGroup(QStringLiteral("Города"), QStringLiteral("name_cities"), QStringLiteral("id_cities"),
             QStringLiteral("[Город не указан]"));
    SaveFullCheckedList = true;
    DefaultCheckState = csCheckedNormal;
    SetGroupsOrder({0});
    InitFull();
}

// The type ID is 1 for a storage, 10 for a supplier and 11 for both. The where clause admits a row
// if either flag is set.
TTreeViewHelperSuppliers::TTreeViewHelperSuppliers(QObject *AOwner) : TTreeViewHelperRef(AOwner)
{
    SQLText = QStringLiteral(
        "select a.id,a.code,a.name,a.id_parent_org as id_parent,a.id_cities,a.id_orgs_groups,a.id_parent_org,(select "
        "name from cities where id = a.id_cities) as name_cities,(select name from orgs_groups where id = "
        "a.id_orgs_groups) as name_orgs_groups,(select name from orgs where id = a.id_parent_org) as "
        "name_parent_org,cast( get_delete_spaces(iif(is_storage=1,'Склады','') ||' '|| "
        "iif(is_in_orgs=1,'Поставщики','')) as varchar(100)) as NAME_TYPE_INVOICE,cast(Is_storage + Is_In_ORGs*10 as "
        "smallint) as ID_TYPE_INVOICE from orgs a where (a.is_in_orgs = 1 or a.is_storage=1)");
    AddOrgTypeLevels(this, QStringLiteral("[Не участвует в накладных]"));
    SetGroupsOrder({0});
    InitFull();
}

// Uses the supplier scheme with is_out_orgs in place of is_in_orgs, so type 10 means a buyer here
// and a supplier there; the IDs are not interchangeable between the two trees.
TTreeViewHelperClients::TTreeViewHelperClients(QObject *AOwner) : TTreeViewHelperRef(AOwner)
{
    SQLText = QStringLiteral(
        "select a.id,a.code,a.name,a.id_parent_org as id_parent,a.id_cities,a.id_orgs_groups,a.id_parent_org,(select "
        "name from cities where id = a.id_cities) as name_cities,(select name from orgs_groups where id = "
        "a.id_orgs_groups) as name_orgs_groups,(select name from orgs where id = a.id_parent_org) as "
        "name_parent_org,cast( get_delete_spaces(iif(is_storage=1,'Склады','') ||' '|| "
        "iif(is_out_orgs=1,'Покупатели','')) as varchar(100)) as NAME_TYPE_INVOICE,cast(Is_storage + Is_Out_ORGs*10 as "
        "smallint) as ID_TYPE_INVOICE from orgs a where (a.is_out_orgs = 1 or a.is_storage=1)");
    AddOrgTypeLevels(this, QStringLiteral("[Не указан]"));
    SetGroupsOrder({0});
    InitFull();
}

TTreeViewHelperDocReasons::TTreeViewHelperDocReasons(QObject *AOwner, bool AddIn, bool AddOut)
    : TTreeViewHelperRef(AOwner)
{
    SQLText = QString::fromUtf8(DocReasonsSQL);
    // Each switched-off direction excludes every reason having that flag, including those that
    // have both. With AddIn true and AddOut false, types 1 and 0 remain while 10 and 11 go.
    if (!AddIn)
        SQLText += QStringLiteral(" and Is_in=0");
    if (!AddOut)
        SQLText += QStringLiteral(" and Is_Out=0");
    AddGroup(QStringLiteral("Тип накладных"), QStringLiteral("TYPE_INVOICE_NAME"), QStringLiteral("TYPE_INVOICE_ID"),
             QString());
    SetGroupsOrder({0});
    InitFull();
    // The handlers capture this, so the commands must not be invoked after the helper is
    // destroyed.
    AddMenuCommand(QStringLiteral("Выделить все основания, являющиеся чеками ТЗ"), QStringLiteral("TreeNSelectCash"),
                   [this] { SelectCashReasons(); });
    AddMenuCommand(QStringLiteral("Выделить все основания-перебросы"), QStringLiteral("TreeNSelectTransfer"),
                   [this] { SelectTransferReasons(); });
    AddMenuCommand(QStringLiteral("Выделить все основания-возвраты"), QStringLiteral("TreeNSelectReturn"),
                   [this] { SelectReturnReasons(); });
}

// Checks the reasons whose IDs the statement returns in its first column. Existing checks are not
// cleared, so running several commands accumulates their selections. The statements do not repeat
// the AddIn and AddOut conditions, so they may return IDs that the tree did not load.
void TTreeViewHelperDocReasons::selectBy(const QString &sql)
{
    auto dm = FindDMInterface();
    if (!dm)
        throw Exception(QStringLiteral("Не найден главный модуль TDM в приложении"));
    // The unique_ptr owns the statement and frees it on every exit, including an exception from
    // Execute.
    std::unique_ptr<fb::Statement> q(dm->CreateQuery(false, false));
    q->SetSQL(sql);
    q->Execute();
    // The IDs are gathered first so that the query is closed and committed before the tree is
    // changed.
    QList<qint64> ids;
    while (!q->Eof()) {
        ids << q->Value(0).toInt64();
        q->Next();
    }
    q->Close(fb::EndAction::Commit);
    for (qint64 id : ids)
        SetChecked(id, csCheckedNormal);
    // One notification after the loop covers all the changed nodes.
    Model()->NotifyAllChanged();
}

void TTreeViewHelperDocReasons::SelectCashReasons()
{
    selectBy(QStringLiteral("select id from doc_reasons where is_cash_reason =1"));
}

void TTreeViewHelperDocReasons::SelectTransferReasons()
{
    selectBy(QStringLiteral("select id from doc_reasons where invoice_type = 1"));
}

void TTreeViewHelperDocReasons::SelectReturnReasons()
{
    selectBy(QStringLiteral("select id from doc_reasons where invoice_type = 2"));
}

// The class does not fix the direction: the flags pass through unchanged, so the caller still
// decides which reasons are loaded.
TTreeViewHelperInDocReasons::TTreeViewHelperInDocReasons(QObject *AOwner, bool AddIn, bool AddOut)
    : TTreeViewHelperDocReasons(AOwner, AddIn, AddOut)
{
}

TTreeViewHelperOutDocReasons::TTreeViewHelperOutDocReasons(QObject *AOwner, bool AddIn, bool AddOut)
    : TTreeViewHelperDocReasons(AOwner, AddIn, AddOut)
{
}

TTreeViewHelperAssortGroups::TTreeViewHelperAssortGroups(QObject *AOwner) : TTreeViewHelperRef(AOwner)
{
    SQLText = QStringLiteral("select * from assort_groups a");
    InitFull();
}

// The is_personal flag serves as the ID of its own level, with the label computed beside it. A
// null flag gets the label 'Общая', because iif takes its last value when the comparison is
// unknown.
TTreeViewHelperServiceJobs::TTreeViewHelperServiceJobs(QObject *AOwner) : TTreeViewHelperRef(AOwner)
{
    SQLText = QStringLiteral(
        "select a.id,a.name,a.is_personal,a.id_performer,a.id_service_job_types,(select name from service_job_types "
        "where id = a.id_service_job_types) as name_service_job_types,(select name from orgs where id = "
        "a.id_performer) as name_performer,iif(a.is_personal=1,'Персональная','Общая') as name_is_personal from "
        "service_jobs a where isdisabled=0");
    AddGroup(QStringLiteral("Тип услуги"), QStringLiteral("name_service_job_types"), QStringLiteral("id_service_job_types"),
             QStringLiteral("[Без типа]"));
    AddGroup(QStringLiteral("Исполнитель"), QStringLiteral("name_performer"), QStringLiteral("id_performer"),
             QStringLiteral("[Исполнитель не указан]"));
    AddGroup(QStringLiteral("Общие/персональные"), QStringLiteral("name_is_personal"), QStringLiteral("is_personal"),
             QStringLiteral("[Не указано]"));
    SetGroupsOrder({0});
    InitFull();
}

// The left join keeps contract types that have no group; their group name is null and the level
// supplies a text for that case.
TTreeViewHelperOutOrgsContractTypes::TTreeViewHelperOutOrgsContractTypes(QObject *AOwner) : TTreeViewHelperRef(AOwner)
{
    SQLText = QStringLiteral(
        "select a.id,a.name, a.id_out_orgs_contract_types_gr, b.name as NAME_OUT_ORGS_CONTRACT_TYPES_GR  from "
        "out_orgs_contract_types a  left join OUT_ORGS_CONTRACT_TYPES_GR b on a.ID_OUT_ORGS_CONTRACT_TYPES_GR = b.id "
        "where a.isdisabled=0");
    AddGroup(QStringLiteral("Группа"), QStringLiteral("name_out_orgs_contract_types_gr"),
             QStringLiteral("id_out_orgs_contract_types_gr"), QStringLiteral("[Без типа]"));
    SetGroupsOrder({0});
    InitFull();
}

TTreeViewHelperDBUsers::TTreeViewHelperDBUsers(QObject *AOwner) : TTreeViewHelperRef(AOwner)
{
    SQLText = QStringLiteral(
        "select a.id,a.name,a.inn,a.id_db_users_groups,(select name from db_users_groups where id = "
        "a.id_db_users_groups) as name_users_groups from db_users a where isdisabled=0");
    AddGroup(QStringLiteral("Группа"), QStringLiteral("name_users_groups"), QStringLiteral("id_db_users_groups"),
             QStringLiteral("[Без группы]"));
    SetGroupsOrder({0});
    InitFull();
}

// No grouping levels are added; the hierarchy is carried by the id_parent column.
TTreeViewHelperORGGroups::TTreeViewHelperORGGroups(QObject *AOwner) : TTreeViewHelperRef(AOwner)
{
    SQLText = QStringLiteral("select a.id,a.name,a.id_parent from orgs_groups a");
    InitFull();
}

// Keeps groups that at least one storage uses as either its main or its alternative group. A
// parent group with no storage of its own is left out, so a row's id_parent can point to a group
// outside the result.
TTreeViewHelperStorageGroups::TTreeViewHelperStorageGroups(QObject *AOwner) : TTreeViewHelperRef(AOwner)
{
    SQLText = QStringLiteral(
        "select a.id,a.name,a.id_parent from orgs_groups a where exists(select id from orgs              where "
        "(id_orgs_groups = a.id or id_orgs_groups1 = a.id)                    and is_storage = 1)");
    InitFull();
}

// ---------------------------------------------------------------- goods groups

void TTreeViewHelperGoodsGroups::GenCheckedArrays(TIDArray *IDArr)
{
    // The array is emptied before filling, so anything the caller had collected in it is lost;
    // GenCheckedSQL passes a local array for that reason.
    if (!IDArr)
        throw Exception(QStringLiteral("Не определен параметр IDArr в объекте класса TTreeViewHeperGoodsGroups"));
    IDArr->Clear();
    // An empty array later becomes an empty SQL string, meaning no goods condition at all, so no
    // checks and no restriction look the same to the caller.
    if (CheckedCount(nullptr, false) == 0 || (!GetSQLAllways && CheckedAll(nullptr)))
        return;
    for (const auto &c : Model()->Root()->Children) {
        TTreeNode *cat = c.get();
        if (!cat->Data.IsSection || !HasChecked(cat))
            continue;
        if (!GetSQLAllways && CheckedAll(cat))
            continue;
        // Groups without a category are passed as codes, the rest as IDs. For category 7 the set
        // is named "GGCAT7", the tag by which the SQL later finds its rows in temp_ids.
        if (cat->Data.Name == CodeGroupsName())
            IDArr->Add(cat->Data.ID, QString(), {}, GetCheckedCodesArr(cat, false));
        else
            IDArr->Add(cat->Data.ID, QStringLiteral("GGCAT") + QString::number(cat->Data.ID), GetCheckedIDsArr(cat, false));
    }
}

QString TTreeViewHelperGoodsGroups::GenCheckedSQLFromArrays(const QString &FieldName, const QString &FieldCodeName,
                                                            TIDArray *IDArr)
{
    // Conditions of different categories are joined by and, so a product must satisfy every
    // category that has a set: groups 3 and 5 of one category with group 4 of another require (3
    // or 5) and 4. A null or empty array gives an empty string.
    QStringList parts;
    for (int i = 0; IDArr && i < IDArr->Count(); ++i) {
        const TIDRecord r = IDArr->GetItem(i);
        QString part;
        // A set with codes is matched by code prefix alone; its ID list is not consulted.
        if (!r.StrArr.isEmpty()) {
            part = GenCodesLikeSQL(FieldCodeName, r.StrArr);
        } else if (r.Arr.size() > IDsInSQLLimit) {
            // Beyond the limit the IDs are read from temp_ids instead of being listed in the text;
            // exactly the limit still goes inline. Nothing here writes that table: its rows must
            // be there under the set's name, visible to the transaction, before the query runs.
            part = FieldName
                 + QStringLiteral(" in (select ggf.id_goods from goods_groups_ref ggf join temp_ids ti on "
                                  "ggf.id_goods_groups = ti.id where ti.TAGValue = ")
                 + QuoteString(r.Name) + QLatin1Char(')');
        } else {
            // Zero is no real group ID but means "no group in this category", so it is kept out of
            // the list and handled separately below.
            QStringList ids;
            for (qint64 id : r.Arr)
                if (id != 0)
                    ids << QString::number(id);
            QString inPart;
            if (!ids.isEmpty())
                inPart = FieldName + QStringLiteral(" in (select id_goods from goods_groups_ref where id_goods_groups in (")
                       + ids.join(QLatin1Char(',')) + QStringLiteral("))");
            // Selects goods that belong to no group of the category. For category 7 with IDs 0 and
            // 3, the result is goods in group 3 or goods absent from all groups of category 7.
            if (r.Arr.contains(0)) {
                const QString notIn = FieldName
                                    + QStringLiteral(" not in (select ggr.id_goods from goods_groups_ref ggr join "
                                                     "goods_groups gg on ggr.id_goods_groups = gg.id  where "
                                                     "gg.id_goods_groups_cat=")
                                    + QString::number(r.ID) + QLatin1Char(')');
                // The brackets are required because and binds tighter than or once the parts are
                // joined; with zero alone there is no or and none are added.
                part = inPart.isEmpty() ? notIn : QLatin1Char('(') + inPart + QStringLiteral(" or ") + notIn + QLatin1Char(')');
            } else {
                part = inPart;
            }
        }
        if (!part.isEmpty())
            parts << part;
    }
    return parts.join(QStringLiteral(" and "));
}

QString TTreeViewHelperGoodsGroups::GenCheckedSQL(const QString &FieldName, const QString &FieldCodeName, TIDArray *IDArr)
{
    TIDArray sets;
    GenCheckedArrays(&sets);
    const QString sql = GenCheckedSQLFromArrays(FieldName, FieldCodeName, &sets);
    // The sets are appended after whatever the caller already holds, and a null IDArr simply means
    // they are not wanted.
    if (IDArr)
        IDArr->Add(&sets);
    return sql;
}

// Examines only the root's direct children and returns null when no category has the ID.
TTreeNode *TTreeViewHelperGoodsGroups::FindCatNode(qint64 ID) const
{
    for (const auto &c : Model()->Root()->Children)
        if (c->Data.ID == ID)
            return c.get();
    return nullptr;
}

// A non-empty CODE selects the search by prefix and makes ID irrelevant: if no prefix fits, the
// result is null with no fallback to the ID.
TTreeNode *TTreeViewHelperGoodsGroups::FindNode(qint64 ID_CAT, qint64 ID, const QString &CODE) const
{
    TTreeNode *cat = FindCatNode(ID_CAT);
    if (!cat)
        return nullptr;
    if (!CODE.isEmpty()) {
        // Goes from the last child to the first. With children in ascending code order this tries
        // the longer prefix first: for goods code 12345, group 123 is found before group 12.
        for (int i = cat->ChildCount() - 1; i >= 0; --i) {
            TTreeNode *n = cat->Child(i);
            // The empty test matters because startsWith is true for an empty prefix, so a group
            // without a code would match any product.
            if (!n->Data.Code.isEmpty() && CODE.startsWith(n->Data.Code))
                return n;
        }
        return nullptr;
    }
    for (const auto &n : cat->Children)
        if (n->Data.ID == ID)
            return n.get();
    return nullptr;
}

// Counts a category once, however many of its groups are checked, as long as its own state is not
// an unchecked one.
int TTreeViewHelperGoodsGroups::CheckedCatsCount() const
{
    int count = 0;
    for (const auto &c : Model()->Root()->Children)
        if (!IsUncheckedState(c->CheckState))
            ++count;
    return count;
}
