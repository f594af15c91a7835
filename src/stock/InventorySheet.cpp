#include "InventorySheet.h"
#include "KeptReads.h"

#include "DM.h"
#include "RefLookups.h"
#include "Exceptions.h"
#include "FbDataSet.h"
#include "FbOneCall.h"
#include "UibHelpers.h"
#include "WorkScope.h"
#include "zvConfirmUnit.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"

#include <QHash>
#include <QRegularExpression>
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
const QString kListBySheet = QStringLiteral("where i.id = :id\n");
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
// gives the same text at a fraction of the cost) and the counts of the row's marks: all, those
// with a book part above 0 and those with a counted part above 0. One row's statement counts
// them itself (three index look-ups); a whole sheet's gives 0 there and Load counts the marks
// it reads anyway (three look-ups for each of many rows cost about a fifth of the statement).
// The counted marks are left empty; the marking flag is 1 when the row's lot came with marks.
// The rows lead the join and come in ID order along their key (a header joined in let the header
// lead and sorted every wide row of the sheet). The storage whose box is shown is the sheet's:
// for a whole sheet it is read once by the sheet's ID, for one row through the row's header.
// Load reads the goods' columns apart, once per goods item (kGoodsColumnsLater).
const QString kRowsSelectLot = QStringLiteral(
    "select r.id, r.id_in_invoices_rows, r.id_goods, r.id_cards, r.id_producers, r.id_countries,\n"
    "  r.code_goods, r.name, r.units, r.seria, r.barcode, r.number_doc, r.date_doc,\n"
    "  r.price as price_out, r.price_in as price_sup, r.nds as nds_out, r.nds_in as nds_sup,\n"
    "  r.place_cap, r.box_type, r.shelf_life, r.name_producer, r.name_country,\n");
// The goods' columns; the code groups follow, in the data module's form.
const QString kGoodsColumns = QStringLiteral(
    "  g.article,\n"
    "  coalesce(gs.box, ga.box) as box,\n"
    "  g.dnmr\n");
// The same goods columns of the same types, left empty: a whole sheet's rows are many rows of
// few goods, so Load reads the goods' values once per goods item (kSheetGoods) and copies them
// into every row of the item instead of joining the goods, their two attribute rows and the
// groups list subquery for each row.
const QString kGoodsColumnsLater = QStringLiteral(
    "  cast(null as varchar(100)) as article, cast(null as varchar(50)) as box, cast(null as integer) as dnmr,\n"
    "  cast(null as varchar(300)) as goods_groups_code,\n");
const QString kRowsSelectTail = QStringLiteral(
    "  r.quantity_in, r.quantity_in_dnmr, r.balance, r.balance_dnmr, r.balance_real, r.balance_real_dnmr,\n"
    "  iif(coalesce(nullif(r.balance_dnmr, 0), 1) = 1, cast(r.balance as varchar(50)),\n"
    "    get_rational_norm_string(r.balance, r.balance_dnmr)) as balance_string,\n"
    "  iif(coalesce(nullif(r.balance_real_dnmr, 0), 1) = 1, cast(r.balance_real as varchar(50)),\n"
    "    get_rational_norm_string(r.balance_real, r.balance_real_dnmr)) as balance_real_string,\n"
    "  cast(null as varchar(50)) as balance_real_adv_string,\n");
const QString kMarkCounts = QStringLiteral(
    "  (select count(*) from inventories_marks m where m.id_inventories_rows = r.id) as markscount,\n"
    "  (select count(*) from inventories_marks m where m.id_inventories_rows = r.id and m.balance_part > 0)\n"
    "     as marksinbalancecount,\n"
    "  (select count(*) from inventories_marks m where m.id_inventories_rows = r.id and m.balance_real_part > 0)\n"
    "     as realmarksinbalancecount,\n");
// The same columns of the same type (COUNT gives BIGINT), filled by Load.
const QString kMarkCountsLater = QStringLiteral(
    "  cast(0 as bigint) as markscount, cast(0 as bigint) as marksinbalancecount,\n"
    "  cast(0 as bigint) as realmarksinbalancecount,\n");
const QString kRowsSelectEnd = QStringLiteral(
    "  cast(null as integer) as realmarkscount,\n"
    "  iif(exists(select 1 from in_invoices_marks im where im.id_in_invoices_rows = r.id_in_invoices_rows), 1, null)\n"
    "     as ismarking\n"
    "from inventories_rows r\n");
const QString kGoodsJoin = QStringLiteral("  left join goods g on g.id = r.id_goods\n");
const QString kRowsOfSheet = QStringLiteral(
    "  left join goods_attributes gs on gs.id_goods = r.id_goods\n"
    "    and gs.id_storage = (select h.id_storage from inventories h where h.id = :id)\n"
    "  left join goods_attributes ga on ga.id_goods = r.id_goods and ga.id_storage is null\n");
const QString kWhereSheet = QStringLiteral("where r.id_inventories = :id\norder by r.id");
const QString kRowById = QStringLiteral(
    "  left join goods g on g.id = r.id_goods\n"
    "  left join goods_attributes gs on gs.id_goods = r.id_goods\n"
    "    and gs.id_storage = (select h.id_storage from inventories h where h.id = r.id_inventories)\n"
    "  left join goods_attributes ga on ga.id_goods = r.id_goods and ga.id_storage is null\n"
    "where r.id = :id");

const QString kMarksSelect = QStringLiteral(
    "select m.id, m.id_inventories_rows as id_parent, m.barcode, m.boxnumber, m.sgtin, m.id_global, m.barcode_hash,\n"
    "  m.balance_part, m.balance_part_dnmr, m.balance_real_part as real_balance_part,\n"
    "  m.balance_real_part_dnmr as real_balance_part_dnmr, m.id_in_invoices_rows, m.id_db_users\n"
    "from inventories_marks m\n"
    "  join inventories_rows r on r.id = m.id_inventories_rows\n"
    "where r.id_inventories = :id\n"
    "order by m.id");
const QString kMarksOfRow = QStringLiteral(
    "select m.id, m.id_inventories_rows as id_parent, m.barcode, m.boxnumber, m.sgtin, m.id_global, m.barcode_hash,\n"
    "  m.balance_part, m.balance_part_dnmr, m.balance_real_part as real_balance_part,\n"
    "  m.balance_real_part_dnmr as real_balance_part_dnmr, m.id_in_invoices_rows, m.id_db_users\n"
    "from inventories_marks m\n"
    "where m.id_inventories_rows = :id\n"
    "order by m.id");

// Eight sums in one pass; quantities as numerator / denominator in double precision. An
// uncounted row adds to the book value only; a row without a price adds nothing to its sums.
const QString kTotals = QStringLiteral(
    "select sum(q.b * q.p), sum(q.b * q.pi), sum(q.r * q.p), sum(q.r * q.pi),\n"
    "  sum(iif(q.r is not null and q.b > q.r, (q.b - q.r) * q.p, null)),\n"
    "  sum(iif(q.r is not null and q.b > q.r, (q.b - q.r) * q.pi, null)),\n"
    "  sum(iif(q.r is not null and q.r > q.b, (q.r - q.b) * q.p, null)),\n"
    "  sum(iif(q.r is not null and q.r > q.b, (q.r - q.b) * q.pi, null))\n"
    "from (select cast(coalesce(r.balance, 0) as double precision) / coalesce(nullif(r.balance_dnmr, 0), 1) as b,\n"
    "        cast(r.balance_real as double precision) / coalesce(nullif(r.balance_real_dnmr, 0), 1) as r,\n"
    "        cast(r.price as double precision) as p, cast(r.price_in as double precision) as pi\n"
    "      from inventories_rows r where r.id_inventories = :id) q");

// The sort box: caption and index fields.
const char *const kSorts[][2] = {
    {"По умолчанию", "ID"},
    {"Код", "CODE_GOODS;ID_CARDS"},
    {"Наименование", "NAME;ID_CARDS"},
    {"Артикул", "ARTICLE;NAME"},
    {"Ящик", "BOX;NAME"},
    {"Штрих-код", "BARCODE"},
    {"Группа, наименование", "GOODS_GROUPS_CODE;NAME"},
};

// The calculated fields the rows table carries: name, type, size.
struct CalcField { const char *name; DataType type; int size; };
const CalcField kCalcFields[] = {
    {"RECNOM", ftInteger, 0},
    {"QUANTITY_IN_STRING", ftString, 50},
    {"QUANTITY_OUT_STRING", ftString, 50},
    {"QUANTTIY_ADV_STRING", ftString, 50},
    {"QUANTITY_IN_SUMMARY_OUT", ftCurrency, 0},
    {"QUANTITY_IN_SUMMARY_SUP", ftCurrency, 0},
    {"BALANCE_SUMMARY_OUT", ftCurrency, 0},
    {"BALANCE_SUMMARY_SUP", ftCurrency, 0},
    {"BALANCE_REAL_SUMMARY_OUT", ftCurrency, 0},
    {"BALANCE_REAL_SUMMARY_SUP", ftCurrency, 0},
    {"PRICE_OUT_DNMR", ftFloat, 0},
    {"BOX_TYPE_NAME", ftString, 20},
};

TRational fraction(const DataSet &t, const char *num, const char *den)
{
    const Field *n = t.FieldByName(QLatin1String(num));
    const Field *d = t.FieldByName(QLatin1String(den));
    return MakeRational(n->IsNull() ? 0 : n->AsLargeInt(), d->IsNull() ? 1 : int32_t(d->AsInteger()));
}

QString text(TRational r) { return RationalToString(r, true); }

Currency times(const TRational &q, const Variant &price)
{
    if (price.isNullOrEmpty())
        return Currency();
    return Currency::fromDouble(RationalToDouble(q) * price.toDouble());
}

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

QString TInventorySheet::NotOpenedWarning()
{
    return QStringLiteral("Инвентаризация не открыта: нажмите «Открыть» и выберите или создайте ведомость");
}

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

std::vector<std::pair<QString, Variant>> TInventorySheet::PrintVariables()
{
    std::vector<std::pair<QString, Variant>> vars{{QStringLiteral("VarID"), Variant(FID)}};
    if (!FID)
        return vars;
    MemDataSet header;
    uib::UIBReadQueryDB(&header, kListSelect + kListBySheet, {Variant(FID)}, DB());
    if (!header.Active() || header.IsEmpty())
        return vars;
    for (int i = 0; i < header.FieldCount(); ++i) {
        const Field *f = header.Fields(i);
        if (f->FieldName().compare(QLatin1String("ID"), Qt::CaseInsensitive) != 0)
            vars.emplace_back(QStringLiteral("Var") + f->FieldName(), f->IsNull() ? Variant(QString()) : f->Value());
    }
    return vars;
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
    FPlaces.clear();
    FMarkCounts.clear();
    FMarksNoted = -1;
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
    MemDataSet rows, marks;
    readSheet(id, rows, marks);
    installRows(rows);
    installMarks(marks);
    Table.First();
    TableMarks.First();
    ReadStatus();
    return true;
}

QString TInventorySheet::goodsGroupsColumn() const
{
    return FDM->RefLookups().Groups.GetGoodsCodeGroupsNMListSQL(QStringLiteral("g.code"), QStringLiteral("goods_groups_code"));
}

QString TInventorySheet::RowsSQL(bool countMarks) const
{
    return kRowsSelectLot + kGoodsColumns + goodsGroupsColumn() + QStringLiteral(",\n") + kRowsSelectTail +
           (countMarks ? kMarkCounts : kMarkCountsLater) + kRowsSelectEnd + kGoodsJoin + kRowsOfSheet + kWhereSheet;
}

QString TInventorySheet::RowSQL() const
{
    if (FRowSQL.isEmpty())
        FRowSQL = kRowsSelectLot + kGoodsColumns + goodsGroupsColumn() + QStringLiteral(",\n") + kRowsSelectTail + kMarkCounts +
                  kRowsSelectEnd + kRowById;
    return FRowSQL;
}

// The goods' columns of RowsSQL once for each goods item of the sheet (parameter ID), by the
// same joins: the derived table of the sheet's goods takes the rows' alias.
QString TInventorySheet::sheetGoodsSQL() const
{
    return QStringLiteral("select r.id_goods,\n") + kGoodsColumns + goodsGroupsColumn() +
           QStringLiteral("\nfrom (select distinct id_goods from inventories_rows where id_inventories = :id and id_goods is not null) r\n") +
           kGoodsJoin + kRowsOfSheet;
}

// The sheet's marks and rows, read on one transaction, the marks first: each row's three mark
// counts are taken from them while the rows are copied, by the rules of the counting statement
// (a part above 0 counts, a Null one does not).
void TInventorySheet::readSheet(qint64 id, MemDataSet &rows, MemDataSet &marks)
{
    fb::WorkScope scope(DB(), false);
    uib::UIBReadQuery(&marks, kMarksSelect, {Variant(id)}, scope.transaction());
    struct Counts { qint64 all = 0, inBalance = 0, realInBalance = 0; };
    QHash<qint64, Counts> counts;
    const Field *parent = marks.FieldByName(QStringLiteral("ID_PARENT"));
    const Field *part = marks.FieldByName(QStringLiteral("BALANCE_PART"));
    const Field *real = marks.FieldByName(QStringLiteral("REAL_BALANCE_PART"));
    for (marks.First(); !marks.Eof(); marks.Next()) {
        Counts &c = counts[parent->AsLargeInt()];
        ++c.all;
        if (!part->IsNull() && part->AsLargeInt() > 0)
            ++c.inBalance;
        if (!real->IsNull() && real->AsLargeInt() > 0)
            ++c.realInBalance;
    }
    // The goods' four columns of each goods item, packed as the rows' cells are.
    QHash<qint64, PackedRow> goods;
    fb::RunOneCall(scope.transaction(), sheetGoodsSQL(), {Variant(id)}, [&](fb::Statement &q) {
        std::vector<::DataType> types;
        for (int i = 0, n = q.FieldCount(); i < n; ++i) {
            int size;
            types.push_back(fb::FieldTypeOfColumn(q.Field(i), size));
        }
        PackedRowBuilder b;
        for (bool row = q.HasRow(); row; row = q.Next()) {
            const qint64 key = q.Value(0).toInt64();
            q.PackColumns(b, &types);
            goods.insert(key, b.finish());
        }
    });
    fb::RunOneCall(scope.transaction(), loadRowsSQL(), {Variant(id)}, [&](fb::Statement &q) {
        const int key = q.FieldIndex(QStringLiteral("ID"));
        const int goodsKey = q.FieldIndex(QStringLiteral("ID_GOODS"));
        const int goodsCells[] = {q.FieldIndex(QStringLiteral("ARTICLE")), q.FieldIndex(QStringLiteral("BOX")),
                                  q.FieldIndex(QStringLiteral("DNMR")), q.FieldIndex(QStringLiteral("GOODS_GROUPS_CODE"))};
        const int all = q.FieldIndex(QStringLiteral("MARKSCOUNT"));
        const int inBalance = q.FieldIndex(QStringLiteral("MARKSINBALANCECOUNT"));
        const int realInBalance = q.FieldIndex(QStringLiteral("REALMARKSINBALANCECOUNT"));
        fb::CopyQueryToMemDataSet(&rows, &q, [&](fb::Statement &row, PackedRowBuilder &b) {
            const Variant goodsID = row.Value(goodsKey);
            if (!goodsID.isNull()) {
                const auto g = goods.constFind(goodsID.toInt64());
                if (g != goods.cend())
                    for (int k = 0; k < 4; ++k)
                        b.copyCell(goodsCells[k], *g, k + 1);
            }
            if (counts.isEmpty())
                return;
            const auto c = counts.constFind(row.Value(key).toInt64());
            if (c == counts.cend())
                return;
            b.setInt64(all, c->all);
            b.setInt64(inBalance, c->inBalance);
            b.setInt64(realInBalance, c->realInBalance);
        });
    });
}

// RowsSQL without the goods' columns and without the mark counts, for Load to fill.
QString TInventorySheet::loadRowsSQL() const
{
    return kRowsSelectLot + kGoodsColumnsLater + kRowsSelectTail + kMarkCountsLater + kRowsSelectEnd + kWhereSheet;
}

// The rows table over the rows read, with the calculated fields beside the stored ones.
void TInventorySheet::installRows(MemDataSet &read)
{
    Table.Close();
    Table.ClearFields();
    Table.OnFilterRecord = nullptr;
    for (const CalcField &c : kCalcFields) {
        Field *f = Table.CreateField(QString::fromLatin1(c.name), c.type, c.size, fkCalculated);
        if (c.type == ftCurrency) {
            f->Currency = true;
            f->DisplayFormat = QStringLiteral(",0.00##;; ;");
        }
    }
    Table.OnCalcFields = [](DataSet &t) {
        const InventoryRowCalc c = CalcRowFields(InventoryRowValuesOf(t));
        t.FieldByName(QStringLiteral("RECNOM"))->SetValue(Variant(t.RecNo()));
        t.FieldByName(QStringLiteral("QUANTITY_IN_STRING"))->SetValue(Variant(c.QuantityInString));
        t.FieldByName(QStringLiteral("QUANTITY_OUT_STRING"))->SetValue(Variant(c.QuantityOutString));
        t.FieldByName(QStringLiteral("QUANTTIY_ADV_STRING"))->SetValue(Variant(c.AdvString));
        t.FieldByName(QStringLiteral("QUANTITY_IN_SUMMARY_OUT"))->SetValue(Variant(c.QuantityInSummaryOut));
        t.FieldByName(QStringLiteral("QUANTITY_IN_SUMMARY_SUP"))->SetValue(Variant(c.QuantityInSummarySup));
        t.FieldByName(QStringLiteral("BALANCE_SUMMARY_OUT"))->SetValue(Variant(c.BalanceSummaryOut));
        t.FieldByName(QStringLiteral("BALANCE_SUMMARY_SUP"))->SetValue(Variant(c.BalanceSummarySup));
        t.FieldByName(QStringLiteral("BALANCE_REAL_SUMMARY_OUT"))->SetValue(Variant(c.BalanceRealSummaryOut));
        t.FieldByName(QStringLiteral("BALANCE_REAL_SUMMARY_SUP"))->SetValue(Variant(c.BalanceRealSummarySup));
        t.FieldByName(QStringLiteral("PRICE_OUT_DNMR"))->SetValue(Variant(c.PriceOutDnmr));
        t.FieldByName(QStringLiteral("BOX_TYPE_NAME"))->SetValue(Variant(c.BoxTypeName));
    };
    Table.CloneCursor(read);
    for (const char *money : {"PRICE_OUT", "PRICE_SUP"})
        Table.FieldByName(QString::fromLatin1(money))->DisplayFormat = QStringLiteral(",0.00##;; ;");
    notePlaces();
    applyView();
}

// The bookmark of every row by its ID, read through the display record (nothing moves), so
// that moving to a row does not compare every row's ID with it. Making a row the display record
// works out its calculated fields for a grid; only the stored ID is read here, so the rows are
// walked without the calculation, which the current row gets back at the end.
void TInventorySheet::notePlaces()
{
    FPlaces.clear();
    const Field *key = Table.FieldByName(QStringLiteral("ID"));
    FPlaces.reserve(Table.DisplayRowCount());
    struct Uncalculated
    {
        MemDataSet &t;
        DataSet::Event calc = std::move(t.OnCalcFields);
        ~Uncalculated()
        {
            t.OnCalcFields = std::move(calc);
            t.SetDisplayRecord(-1);
        }
    } walk{Table};
    Table.OnCalcFields = nullptr;
    for (int i = 0, n = Table.DisplayRowCount(); i < n; ++i) {
        Table.SetDisplayRecord(i);
        const Variant v = key->Value();
        if (!v.isNullOrEmpty())
            FPlaces.insert(v.toInt64(), Place{Table.GetBookmark(), i + 1});
    }
}

// Notes the place of the current row, of that ID.
void TInventorySheet::notePlace(qint64 id)
{
    FPlaces.insert(id, Place{Table.GetBookmark(), Table.RecNo()});
}

// Moves the rows table to the row of that ID: where it stands, at the position it was last seen
// at, through its bookmark (the position noted again), or else by searching the rows (its place
// then noted). A bookmark of a row that left the table is dropped.
bool TInventorySheet::goToRow(qint64 id)
{
    if (onRow(id))
        return true;
    const auto it = FPlaces.constFind(id);
    if (it != FPlaces.cend()) {
        // The position is read through the display record first, so a position gone stale
        // (after a filter or a sort) never moves the table to another row.
        if (it->RecNo > 0 && it->RecNo <= Table.DisplayRowCount()) {
            Table.SetDisplayRecord(it->RecNo - 1);
            const Variant there = Table.FieldByName(QStringLiteral("ID"))->Value();
            Table.SetDisplayRecord(-1);
            if (!there.isNullOrEmpty() && there.toInt64() == id) {
                Table.SetRecNo(it->RecNo);
                if (onRow(id))
                    return true;
            }
        }
        try {
            Table.GotoBookmark(it->Mark);
            if (onRow(id)) {
                notePlace(id);
                return true;
            }
        } catch (const EDatabaseError &) {
        }
        FPlaces.remove(id);
    }
    if (!Table.Locate(QStringLiteral("ID"), Variant(id)))
        return false;
    notePlace(id);
    return true;
}

// The marks as read, behind an auto-increment key of the table's own.
void TInventorySheet::installMarks(MemDataSet &read)
{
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
    FMarkCounts.clear();
    FMarksNoted = -1;
}

// The number of marks of each row in the marks table, read through the display record (nothing
// moves).
void TInventorySheet::noteMarks()
{
    FMarkCounts.clear();
    FMarksNoted = -1;
    if (!TableMarks.Active())
        return;
    const Field *parent = TableMarks.FieldByName(QStringLiteral("ID_PARENT"));
    for (int i = 0, n = TableMarks.DisplayRowCount(); i < n; ++i) {
        TableMarks.SetDisplayRecord(i);
        const Variant v = parent->Value();
        if (!v.isNullOrEmpty())
            ++FMarkCounts[v.toInt64()];
    }
    TableMarks.SetDisplayRecord(-1);
    FMarksNoted = TableMarks.RecordCount();
}

// The number of the row's marks the marks table holds.
int TInventorySheet::marksHeld(qint64 id)
{
    if (!TableMarks.Active())
        return 0;
    if (FMarksNoted != TableMarks.RecordCount())
        noteMarks();
    return FMarkCounts.value(id);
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
            CreateHintW(NotOpenedWarning(), kCaption);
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

// ---- calculated fields, filters, sort, totals and one row re-read

bool ReadInventoryQuantity(const QString &text, TRational &out)
{
    static const QRegularExpression allowed(QStringLiteral("^[-+]?[0-9]+([.,][0-9]+)?( [0-9]+/[0-9]+)?$|^[-+]?[0-9]+/[0-9]+$"));
    const QString t = text.trimmed();
    if (t.isEmpty() || !allowed.match(t).hasMatch())
        return false;
    out = ParseStringToRational(t);
    return out.Denominator != 0;
}

Variant InventoryNumerator(const TRational &q) { return RationalNumeratorToVar(q); }
Variant InventoryDenominator(const TRational &q) { return RationalDenominatorToVar(q); }
Variant InventoryCountNumerator(const TRational &q) { return Variant(qint64(q.Numerator)); }
Variant InventoryCountDenominator(const TRational &q) { return q.Numerator == 0 ? Variant::null() : RationalDenominatorToVar(q); }

InventoryRowValues InventoryRowValuesOf(const DataSet &t)
{
    InventoryRowValues v;
    v.QuantityIn = fraction(t, "QUANTITY_IN", "QUANTITY_IN_DNMR");
    v.Balance = fraction(t, "BALANCE", "BALANCE_DNMR");
    v.Counted = !t.FieldByName(QStringLiteral("BALANCE_REAL"))->IsNull();
    v.BalanceReal = fraction(t, "BALANCE_REAL", "BALANCE_REAL_DNMR");
    v.PriceOut = t.FieldByName(QStringLiteral("PRICE_OUT"))->Value();
    v.PriceSup = t.FieldByName(QStringLiteral("PRICE_SUP"))->Value();
    const Field *dnmr = t.FieldByName(QStringLiteral("DNMR"));
    v.Dnmr = dnmr->IsNull() ? 0 : dnmr->AsInteger();
    const Field *box = t.FieldByName(QStringLiteral("BOX_TYPE"));
    v.BoxType = box->IsNull() ? 0 : box->AsInteger();
    return v;
}

InventoryRowCalc CalcRowFields(const InventoryRowValues &row)
{
    InventoryRowCalc c;
    c.QuantityInString = text(row.QuantityIn);
    c.QuantityOutString = text(row.QuantityIn - row.Balance);
    const TRational adv = row.Balance - row.BalanceReal;
    c.AdvString = adv < RationalInit(0) ? QStringLiteral("Изл.") + text(-adv) : text(adv);
    c.QuantityInSummaryOut = times(row.QuantityIn, row.PriceOut);
    c.QuantityInSummarySup = times(row.QuantityIn, row.PriceSup);
    c.BalanceSummaryOut = times(row.Balance, row.PriceOut);
    c.BalanceSummarySup = times(row.Balance, row.PriceSup);
    c.BalanceRealSummaryOut = times(row.BalanceReal, row.PriceOut);
    c.BalanceRealSummarySup = times(row.BalanceReal, row.PriceSup);
    c.PriceOutDnmr = (row.PriceOut.isNullOrEmpty() ? 0.0 : row.PriceOut.toDouble()) / (row.Dnmr == 0 ? 1 : row.Dnmr);
    c.BoxTypeName = row.BoxType == 1 ? QStringLiteral("Открытая") : row.BoxType == 2 ? QStringLiteral("Закрытая") : QString();
    return c;
}

bool RowHidden(const InventoryFilters &f, const TRational &book, const TRational &counted)
{
    if (f.Surplus && !f.Expense && book >= counted)
        return true;
    if (f.Expense && !f.Surplus && book <= counted)
        return true;
    if (f.Surplus && f.Expense && book == counted)
        return true;
    return f.NonZeroReal && counted == RationalInit(0);
}

const QStringList &TInventorySheet::SortItems()
{
    static const QStringList items = [] {
        QStringList l;
        for (const auto &s : kSorts)
            l << QString::fromUtf8(s[0]);
        return l;
    }();
    return items;
}

QString TInventorySheet::SortIndexFields(int sortIndex)
{
    if (sortIndex < 0 || sortIndex >= int(std::size(kSorts)))
        sortIndex = 0;
    return QString::fromLatin1(kSorts[sortIndex][1]);
}

void TInventorySheet::SetSort(int sortIndex)
{
    FSortIndex = (sortIndex < 0 || sortIndex >= int(std::size(kSorts))) ? 0 : sortIndex;
    applyView();
}

void TInventorySheet::SetFilters(const InventoryFilters &filters)
{
    FFilters = filters;
    applyView();
}

// The index and the record filter of the rows table, the current row kept.
void TInventorySheet::applyView()
{
    if (!Table.Active())
        return;
    const Variant current = Table.IsEmpty() ? Variant::null() : Table.FieldByName(QStringLiteral("ID"))->Value();
    Table.SetIndexFieldNames(SortIndexFields(FSortIndex));
    if (FFilters.Any()) {
        const InventoryFilters f = FFilters;
        Table.OnFilterRecord = [f](const DataSet &ds, const DataRow &row) {
            auto frac = [&](const char *num, const char *den) {
                const Variant n = ds.RowValue(row, QLatin1String(num));
                const Variant d = ds.RowValue(row, QLatin1String(den));
                return MakeRational(n.isNullOrEmpty() ? 0 : n.toInt64(), d.isNullOrEmpty() ? 1 : int32_t(d.toInt64()));
            };
            return !RowHidden(f, frac("BALANCE", "BALANCE_DNMR"), frac("BALANCE_REAL", "BALANCE_REAL_DNMR"));
        };
        Table.SetFiltered(true);
        Table.RefreshFilter();
    } else {
        Table.SetFiltered(false);
        Table.OnFilterRecord = nullptr;
    }
    if (!current.isNullOrEmpty())
        Table.Locate(QStringLiteral("ID"), current);
    else
        Table.First();
}

QString TInventorySheet::TotalsSQL() { return kTotals; }

InventoryTotals TInventorySheet::Totals()
{
    InventoryTotals t;
    if (FID == 0 || !Table.Active())
        return t;
    const fb::VarArr v = uib::UIBQueryValuesDB(kTotals, {Variant(FID)}, DB());
    auto at = [&](size_t i) { return i < v.size() && !v[i].isNullOrEmpty() ? v[i].toDouble() : 0.0; };
    t.Valid = true;
    t.BookOut = at(0);
    t.BookSup = at(1);
    t.RealOut = at(2);
    t.RealSup = at(3);
    t.MinusOut = at(4);
    t.MinusSup = at(5);
    t.PlusOut = at(6);
    t.PlusSup = at(7);
    return t;
}

// True when the rows table stands on the row of that ID: a scan or a refresh usually finds the
// table on the row already, and a search through every row is then spared.
bool TInventorySheet::onRow(qint64 id) const
{
    if (!Table.Active() || Table.IsEmpty() || Table.Eof() || Table.Bof())
        return false;
    const Variant current = Table.FieldByName(QStringLiteral("ID"))->Value();
    return !current.isNullOrEmpty() && current.toInt64() == id;
}

bool TInventorySheet::LocateRow(qint64 id)
{
    return Table.Active() && id != 0 && goToRow(id);
}

void TInventorySheet::RefreshRow(qint64 id)
{
    if (!Table.Active())
        return;
    const Variant current = Table.IsEmpty() ? Variant::null() : Table.FieldByName(QStringLiteral("ID"))->Value();
    if (id == 0) {
        if (current.isNullOrEmpty())
            return;
        id = current.toInt64();
    }
    MemDataSet read;
    fb::ReadKept(DB(), RowSQL(), {Variant(id)}, [&](fb::Statement &q) { fb::CopyQueryToMemDataSet(&read, &q); });
    // A filter would hide a row being written; it is attached again afterwards.
    const bool filtered = Table.Filtered();
    if (filtered)
        Table.SetFiltered(false);
    const bool there = goToRow(id);
    if (read.IsEmpty()) {
        if (there) {
            Table.Delete();
            FPlaces.remove(id);
        }
    } else {
        there ? Table.Edit() : Table.Append();
        for (int i = 0; i < read.FieldCount(); ++i) {
            const Field *src = read.Fields(i);
            if (Field *dst = Table.FindField(src->FieldName()); dst && dst->Kind() == fkData)
                dst->SetValue(src->Value());
        }
        Table.Post();
        if (!there && onRow(id))
            notePlace(id);
    }
    // The row's marks: the stored ones in place of those the table held.
    if (TableMarks.Active()) {
        if (marksHeld(id) > 0)
            while (TableMarks.Locate(QStringLiteral("ID_PARENT"), Variant(id)))
                TableMarks.Delete();
        FMarkCounts.remove(id);
        if (!read.IsEmpty()) {
            MemDataSet marks;
            fb::ReadKept(DB(), kMarksOfRow, {Variant(id)}, [&](fb::Statement &q) { fb::CopyQueryToMemDataSet(&marks, &q); });
            for (marks.First(); !marks.Eof(); marks.Next()) {
                TableMarks.Append();
                for (int i = 0; i < marks.FieldCount(); ++i)
                    TableMarks.FieldByName(marks.Fields(i)->FieldName())->SetValue(marks.Fields(i)->Value());
                TableMarks.Post();
            }
            if (!marks.IsEmpty())
                FMarkCounts.insert(id, marks.RecordCount());
        }
        FMarksNoted = TableMarks.RecordCount();
    }
    if (filtered) {
        Table.SetFiltered(true);
        Table.RefreshFilter();
    }
    if (!current.isNullOrEmpty() && current.toInt64() != id && goToRow(current.toInt64()))
        return;
    if (!read.IsEmpty())
        goToRow(id);
}
