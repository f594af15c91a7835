#include "InventorySheet.h"

#include "DM.h"
#include "Exceptions.h"
#include "FbOneCall.h"
#include "UibHelpers.h"
#include "WorkScope.h"
#include "zvConfirmUnit.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"

#include <cmath>

namespace {

const QString kCaption = QStringLiteral("Инвентарная ведомость");

// The list of sheets: every column of the header and the names the list shows. The storage
// filter is a parameter, present only when a storage is chosen.
const QString kListSelect = QStringLiteral(
    "select i.*, st.name as name_storage, st.code as code_storage, sf.name as name_source_of_finance,\n"
    "  sf.code as code_source_of_finance, u.name as name_db_user,\n"
    "  case when i.doc_status is null or i.doc_status = 0 then 'Создается'\n"
    "       when i.doc_status = 1 then 'Закрыта'\n"
    "       when i.doc_status = 2 then 'Редактируется'\n"
    "       else i.doc_status || ': неизвестный статус' end as doc_status_name\n"
    "from inventories i\n"
    "  left join orgs st on st.id = i.id_storage\n"
    "  left join orgs sf on sf.id = i.id_orgs_source_of_finance\n"
    "  left join db_users u on u.id = i.id_db_users\n");
const QString kListByStorage = QStringLiteral("where i.id_storage = :id_storage\n");
const QString kListOrder = QStringLiteral("order by i.date_doc desc, i.id desc");

const QString kInsertHeader = QStringLiteral(
    "insert into inventories (id_storage, date_doc, name, comments, id_orgs_source_of_finance, date_balances,\n"
    "  create_empty, doc_status)\n"
    "values (:id_storage, :date_doc, :name, :comments, :id_source, :date_balances, :create_empty, 0)\n"
    "returning id");

// The rows as the window keeps them: the stored copies under the window's field names, the
// goods' article, box of the sheet's storage (else the common one; one attributes row per
// goods and storage), parts per package and code groups (the data module's column, which
// brings its own leading comma), the texts of the book and the counted balance
// (GET_RATIONAL_NORM_STRING; whole numbers, the common case, are cast in the statement, which
// gives the same text at a fraction of the cost) and the counts of the row's marks (each an
// index look-up by row: a grouped pass over the marks would read the marks of every sheet).
// The counted marks and the marking flag are left empty.
const QString kRowsSelectHead = QStringLiteral(
    "select r.id, r.id_in_invoices_rows, r.id_goods, r.id_cards, r.id_producers, r.id_countries,\n"
    "  r.code_goods, r.name, r.units, r.seria, r.barcode, r.number_doc, r.date_doc,\n"
    "  r.price as price_out, r.price_in as price_sup, r.nds as nds_out, r.nds_in as nds_sup,\n"
    "  r.place_cap, r.box_type, r.shelf_life, r.name_producer, r.name_country,\n"
    "  g.article,\n"
    "  coalesce(gs.box, ga.box) as box,\n"
    "  g.dnmr\n");
const QString kRowsSelectTail = QStringLiteral(
    "  r.quantity_in, r.quantity_in_dnmr, r.balance, r.balance_dnmr, r.balance_real, r.balance_real_dnmr,\n"
    "  iif(coalesce(nullif(r.balance_dnmr, 0), 1) = 1, cast(r.balance as varchar(50)),\n"
    "    get_rational_norm_string(r.balance, r.balance_dnmr)) as balance_string,\n"
    "  iif(coalesce(nullif(r.balance_real_dnmr, 0), 1) = 1, cast(r.balance_real as varchar(50)),\n"
    "    get_rational_norm_string(r.balance_real, r.balance_real_dnmr)) as balance_real_string,\n"
    "  cast(null as varchar(50)) as balance_real_adv_string,\n"
    "  (select count(*) from inventories_marks m where m.id_inventories_rows = r.id) as markscount,\n"
    "  (select count(*) from inventories_marks m where m.id_inventories_rows = r.id and m.balance_part > 0)\n"
    "     as marksinbalancecount,\n"
    "  (select count(*) from inventories_marks m where m.id_inventories_rows = r.id and m.balance_real_part > 0)\n"
    "     as realmarksinbalancecount,\n"
    "  cast(null as integer) as realmarkscount, cast(null as smallint) as ismarking\n"
    "from inventories_rows r\n"
    "  join inventories h on h.id = r.id_inventories\n"
    "  left join goods g on g.id = r.id_goods\n"
    "  left join goods_attributes gs on gs.id_goods = r.id_goods and gs.id_storage = h.id_storage\n"
    "  left join goods_attributes ga on ga.id_goods = r.id_goods and ga.id_storage is null\n"
    "where r.id_inventories = :id\n"
    "order by r.id");

const QString kMarksSelect = QStringLiteral(
    "select m.id, m.id_inventories_rows as id_parent, m.barcode, m.boxnumber, m.sgtin, m.id_global, m.barcode_hash,\n"
    "  m.balance_part, m.balance_part_dnmr, m.balance_real_part as real_balance_part,\n"
    "  m.balance_real_part_dnmr as real_balance_part_dnmr, m.id_in_invoices_rows, m.id_db_users\n"
    "from inventories_marks m\n"
    "  join inventories_rows r on r.id = m.id_inventories_rows\n"
    "where r.id_inventories = :id\n"
    "order by m.id");

Variant nullIfEmpty(const QString &text)
{
    const QString t = text.trimmed();
    return t.isEmpty() ? Variant::null() : Variant(t);
}
Variant nullIfZero(qint64 id) { return id ? Variant(id) : Variant::null(); }
Variant dateOrNull(DateTime d) { return d == 0 ? Variant::null() : Variant::fromDateTime(std::floor(d)); }

} // namespace

const QStringList &TInventorySheet::StatusItems()
{
    static const QStringList items = {QString(), QStringLiteral("Создание"), QStringLiteral("Закрыто"),
                                      QStringLiteral("Редактирование ранее сохраненной")};
    return items;
}

QString TInventorySheet::Caption() { return kCaption; }

TInventorySheet::TInventorySheet(TDM *dm, QObject *parent) : QObject(parent), FDM(dm)
{
    Today = [] { return std::floor(dt::Now()); };
}

TInventorySheet::~TInventorySheet() = default;

fb::Database *TInventorySheet::DB() const { return FDM->GetDB(); }

QString TInventorySheet::CheckParams(const InventoryParams &params)
{
    if (params.IDStorage == 0)
        return QStringLiteral("Необходимо указать склад/торговую точку");
    return QString();
}

qint64 TInventorySheet::Create(const InventoryParams &params)
{
    const QString refusal = CheckParams(params);
    if (!refusal.isEmpty())
        throw Exception(refusal);
    TMyWait wait(QStringLiteral("Идет ") + QStringLiteral("формирование новой инвентарной ведомости"));
    fb::WorkScope scope(DB(), true);
    const DateTime date = params.DateDoc == 0 ? Today() : params.DateDoc;
    const qint64 id = uib::UIBQueryValue(kInsertHeader,
                                         {Variant(params.IDStorage), dateOrNull(date), nullIfEmpty(params.Name),
                                          nullIfEmpty(params.Comments), nullIfZero(params.IDSourceOfFinance),
                                          dateOrNull(params.DateBalances), Variant(params.CreateEmpty ? 1 : 0)},
                                         scope.transaction())
                          .toInt64();
    uib::UIBExecSQLTr(QStringLiteral("execute procedure generate_inventory_rows(:id)"), {Variant(id)}, scope.transaction());
    scope.Commit();
    FID = id;
    return id;
}

QString TInventorySheet::ListSQL(qint64 storage)
{
    return kListSelect + (storage ? kListByStorage : QString()) + kListOrder;
}

std::vector<Variant> TInventorySheet::ListParams(qint64 storage)
{
    if (storage)
        return {Variant(storage)};
    return {};
}

void TInventorySheet::List(MemDataSet &dest, qint64 storage)
{
    uib::UIBReadQueryDB(&dest, ListSQL(storage), ListParams(storage), DB());
}

void TInventorySheet::Delete(qint64 id)
{
    fb::WorkScope scope(DB(), true);
    uib::UIBExecSQLTr(QStringLiteral("delete from inventories where id = :id"), {Variant(id)}, scope.transaction());
    scope.Commit();
}

bool TInventorySheet::Exists(qint64 id)
{
    return id != 0 && !uib::UIBQueryValueDB(QStringLiteral("select id from inventories where id = :id"), {Variant(id)}, DB()).isNullOrEmpty();
}

void TInventorySheet::Close()
{
    Table.Close();
    TableMarks.Close();
    FID = 0;
    FDocStatus = Variant::null();
}

bool TInventorySheet::Load(qint64 id)
{
    if (!Exists(id)) {
        Close();
        CreateHintW(QStringLiteral("Не найдена инвентарная ведомость с ID = ") + QString::number(id), kCaption);
        return false;
    }
    FID = id;
    loadRows(id);
    loadMarks(id);
    Table.First();
    TableMarks.First();
    ReadStatus();
    return true;
}

QString TInventorySheet::RowsSQL() const
{
    return kRowsSelectHead + FDM->GetGoodsCodeGroupsNMListSQL(QStringLiteral("g.code"), QStringLiteral("goods_groups_code")) +
           QStringLiteral(",\n") + kRowsSelectTail;
}

void TInventorySheet::loadRows(qint64 id)
{
    Table.Close();
    uib::UIBReadQueryDB(&Table, RowsSQL(), {Variant(id)}, DB());
    for (const char *money : {"PRICE_OUT", "PRICE_SUP"})
        Table.FieldByName(QString::fromLatin1(money))->DisplayFormat = QStringLiteral(",0.00##;; ;");
}

void TInventorySheet::loadMarks(qint64 id)
{
    // The marks as read, behind an auto-increment key of the table's own.
    MemDataSet read;
    uib::UIBReadQueryDB(&read, kMarksSelect, {Variant(id)}, DB());
    FieldDefs defs;
    defs.Add(QStringLiteral("IDPrimary"), ftAutoInc);
    for (const FieldDef &d : read.GetFieldDefs())
        defs.Add(d);
    std::vector<std::vector<Variant>> rows;
    rows.reserve(size_t(read.RecordCount()));
    qint64 key = 0;
    for (read.First(); !read.Eof(); read.Next()) {
        std::vector<Variant> row;
        row.reserve(size_t(defs.Count()));
        row.push_back(Variant(int(++key)));
        for (int i = 0; i < read.FieldCount(); ++i)
            row.push_back(read.Fields(i)->Value());
        rows.push_back(std::move(row));
    }
    TableMarks.Close();
    TableMarks.AssignData(defs, std::move(rows));
}

Variant TInventorySheet::ReadStatus()
{
    FDocStatus = FID ? uib::UIBQueryValueDB(QStringLiteral("select doc_status from inventories where id = :id"), {Variant(FID)}, DB())
                     : Variant::null();
    return FDocStatus;
}

int TInventorySheet::StatusItem()
{
    const Variant status = ReadStatus();
    return status.isNullOrEmpty() ? 0 : int(status.toInt64()) + 1;
}

void TInventorySheet::setStatus(int status)
{
    fb::WorkScope scope(DB(), true);
    uib::UIBExecSQLTr(QStringLiteral("update inventories set doc_status = :status where id = :id"), {Variant(status), Variant(FID)},
                      scope.transaction());
    scope.Commit();
    FDocStatus = Variant(status);
}

int TInventorySheet::ChooseStatusItem(int item)
{
    if (FID == 0)
        return 0;
    const int stored = StatusItem();
    if (item == stored || item <= 0)
        return stored;
    switch (item) {
    case 1:
        CreateHintW(QStringLiteral("Нельзя перевести ведомость в статус \"создается\" из других статусов"), kCaption);
        return stored;
    case 2:
        if (GetConfirm(QStringLiteral("Перевести инвентарную ведомость в статус закрытой?")) != mrConfirmOk)
            return stored;
        setStatus(1);
        return 2;
    case 3:
        if (stored != 2) {
            CreateHintW(QStringLiteral("Нельзя перевести ведомость в статус \"изменение\", если она не была в статусе \"закрыта\""),
                        kCaption);
            return stored;
        }
        setStatus(2);
        return 3;
    default:
        return stored;
    }
}

bool TInventorySheet::CheckStatus(bool ShowWarning)
{
    if (!Table.Active() || FID == 0) {
        if (ShowWarning)
            CreateHintW(QStringLiteral("Инвентаризация не открыта"), kCaption);
        return false;
    }
    const int item = StatusItem();
    if (item == 1 || item == 3)
        return true;
    if (ShowWarning)
        CreateHintW(QStringLiteral("Инвентаризация не в статусе редактирования"), kCaption);
    return false;
}

qint64 TInventorySheet::ID_Storage()
{
    if (FID == 0)
        return 0;
    const Variant v = uib::UIBQueryValueDB(QStringLiteral("select id_storage from inventories where id = :id"), {Variant(FID)}, DB());
    return v.isNullOrEmpty() ? 0 : v.toInt64();
}
