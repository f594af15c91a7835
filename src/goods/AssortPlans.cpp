/*
 * Reads and edits two link tables, goods per group and goods or groups per storage, by running the
 * SQL constants below with positional values. The reading methods fill a dataset the caller owns;
 * an adding method checks its arguments, inserts a row, takes the new ID from the insert and
 * re-reads the list at that ID. The deleting methods touch the database alone, so the caller has
 * to refresh its list itself. Copying takes its rows from the dataset on screen and writes them
 * storage by storage, with a transaction for each target.
 */
#include "AssortPlans.h"

#include "BookQueries.h"
#include "Exceptions.h"
#include "FbOneCall.h"
#include "MemDataSet.h"
#include "WorkScope.h"
#include "zvShowHintUnit.h"

namespace {

// The left join keeps a link row even when its goods record is not found; NAME_GOODS and
// CODE_GOODS are then null. SortGroupGoods uses both aliases as index names, so they have to
// change together.
const QString SqlAssortGroupGoods = QStringLiteral(
    "select a.*,b.name as NAME_GOODS,b.CODE as CODE_GOODS,b.ID as ID_GOODS from assort_groups_goods a left join goods b on a.id_goods = b.id\n"
    "where a.id_assort_groups = :id");
// The returning clause hands back the generated key, which AddGoodsToGroup needs to stand on the
// new row after the re-read.
const QString SqlAssortAddGroupGoods =
    QStringLiteral("insert into assort_groups_goods (ID_ASSORT_GROUPS,ID_GOODS) values (:ID_ASSORT_GROUPS,:ID_GOODS) returning(ID)");
const QString SqlAssortDelGroupGoods = QStringLiteral("delete from assort_groups_goods where id = :id");

const QString SqlAssortStorages = QStringLiteral("select * from orgs where is_storage = 1");
// For a row without goods the first sub-select gives null and coalesce falls through to the group:
// a group named Basic shows as [Basic].
const QString SqlAssortRequirements = QStringLiteral(
    "select a.*,coalesce((select name from goods where id = a.id_goods),"
    "           (select '['||name||']' from assort_groups where id = a.id_assort_groups)) as NAME "
    "from assort_groups_storages a where a.id_storage = :p_id order by 2");
// This lookup and the next give the ID of an existing row or nothing; assortIdOf turns nothing
// into 0, which is how the adding methods detect a duplicate.
const QString SqlAssortFindGoods = QStringLiteral("select id from assort_groups_storages where id_storage = :id1 and id_goods = :id2");
const QString SqlAssortFindGroup = QStringLiteral("select id from assort_groups_storages where id_storage = :id1 and id_assort_groups = :id2");
const QString SqlAssortAddGoods = QStringLiteral("insert into assort_groups_storages (id_storage,id_goods) values(:id_storage,:id_goods) returning(id)");
const QString SqlAssortAddGroup =
    QStringLiteral("insert into assort_groups_storages (id_storage,id_assort_groups) values(:id_storage,:id_assort_groups) returning(id)");
const QString SqlAssortDelRequirement = QStringLiteral("delete from assort_groups_storages where id = :id");
const QString SqlAssortClear = QStringLiteral("delete from assort_groups_storages where id_storage = :id");
// The copy's delete: all rows, or only those of the kind.
const QString SqlAssortCopyDelete = QStringLiteral("delete from assort_groups_storages where id_storage = :id");
// Appended directly to SqlAssortCopyDelete, so the leading space has to stay.
const QString SqlAssortCopyDeleteGroups = QStringLiteral(" and id_assort_groups is not null ");
const QString SqlAssortCopyDeleteGoods = QStringLiteral(" and id_goods is not null ");
const QString SqlAssortCopyInsert = QStringLiteral("insert into assort_groups_storages (id_storage,id_assort_groups,id_goods) "
                                             "values (:id_storage,:id_assort_groups,:id_goods)");

qint64 assortIdOf(const Variant &v) { return v.isNullOrEmpty() ? 0 : v.toInt64(); }

} // namespace

// The current ID is read before the index changes and looked up again afterwards, so the user
// stays on the same row wherever the new order puts it.
void TAssortPlans::SortGroupGoods(MemDataSet &Rows, int Order)
{
    if (!Rows.Active())
        return;
    const qint64 id = BookCurrentID(Rows);
    Rows.SetIndexFieldNames(Order == 0 ? QStringLiteral("CODE_GOODS") : Order == 1 ? QStringLiteral("NAME_GOODS") : QStringLiteral("ID"));
    GotoBookRow(Rows, id);
}

void TAssortPlans::OpenGroupGoods(MemDataSet &Rows, qint64 GroupID, int Order, qint64 ShowID) const
{
    // The read has to come first: SortGroupGoods remembers the row that is current when it starts,
    // and that is the one ShowID selected.
    ReadBookList(FDb, Rows, SqlAssortGroupGoods, {Variant(GroupID)}, ShowID);
    SortGroupGoods(Rows, Order);
}

qint64 TAssortPlans::AddGoodsToGroup(MemDataSet &Rows, qint64 GroupID, qint64 GoodsID, int Order) const
{
    if (!Rows.Active())
        throw Exception(QStringLiteral("Не открыта таблица"));
    if (GroupID == 0)
        throw Exception(QStringLiteral("Не выбрана группа"));
    if (GoodsID == 0)
        throw Exception(QStringLiteral("Не указан код товара"));
    // The duplicate check looks in the loaded rows and not in the database, so Rows must hold the
    // list of this same group.
    if (Rows.Locate(QStringLiteral("ID_GOODS"), Variant(GoodsID)))
        return 0;
    const qint64 id = assortIdOf(BookExec(FDb, SqlAssortAddGroupGoods, {Variant(GroupID), Variant(GoodsID)}));
    OpenGroupGoods(Rows, GroupID, Order, id);
    return id;
}

void TAssortPlans::DeleteGroupGoods(qint64 ID) const { BookExec(FDb, SqlAssortDelGroupGoods, {Variant(ID)}); }

void TAssortPlans::OpenStorages(MemDataSet &Storages, int Order) const
{
    ReadBookList(FDb, Storages, SqlAssortStorages, {}, 0);
    // Taken after the read and before the sort, so that the row the read left current is found
    // again in the new order.
    const qint64 id = BookCurrentID(Storages);
    Storages.SetIndexFieldNames(Order == 1 ? QStringLiteral("NAME") : QString());
    GotoBookRow(Storages, id);
}

void TAssortPlans::OpenRequirements(MemDataSet &Rows, qint64 StorageID, qint64 ShowID) const
{
    ReadBookList(FDb, Rows, SqlAssortRequirements, {Variant(StorageID)}, ShowID);
}

qint64 TAssortPlans::AddGoodsToStorage(MemDataSet &Rows, qint64 StorageID, qint64 GoodsID, bool EditEnabled) const
{
    // The checks run from goods to editing to storage, and the first that fails gives the hint.
    // With several things missing the user therefore sees one message at a time.
    if (GoodsID == 0) {
        CreateHintW(QStringLiteral("Не указан код товара"));
        return 0;
    }
    if (!EditEnabled) {
        CreateHintW(QStringLiteral("Редактирование не активизировано"));
        return 0;
    }
    if (StorageID == 0) {
        CreateHintW(QStringLiteral("Не указан склад"));
        return 0;
    }
    // Asks the database, not Rows, so the answer does not depend on which list is loaded.
    if (assortIdOf(fb::QueryValueDB(FDb, SqlAssortFindGoods, {Variant(StorageID), Variant(GoodsID)})) != 0)
        return 0;
    const qint64 id = assortIdOf(BookExec(FDb, SqlAssortAddGoods, {Variant(StorageID), Variant(GoodsID)}));
    OpenRequirements(Rows, StorageID, id);
    return id;
}

qint64 TAssortPlans::AddGroupToStorage(MemDataSet &Rows, qint64 StorageID, qint64 GroupID) const
{
    if (StorageID == 0) {
        CreateHintW(QStringLiteral("Не указан склад"));
        return 0;
    }
    // Same lookup as for goods, but here a duplicate is reported to the user; the 0 returned is
    // the same in both cases.
    if (assortIdOf(fb::QueryValueDB(FDb, SqlAssortFindGroup, {Variant(StorageID), Variant(GroupID)})) != 0) {
        CreateHintW(QStringLiteral("Эти данные уже есть в таблице"));
        return 0;
    }
    const qint64 id = assortIdOf(BookExec(FDb, SqlAssortAddGroup, {Variant(StorageID), Variant(GroupID)}));
    OpenRequirements(Rows, StorageID, id);
    return id;
}

void TAssortPlans::DeleteRequirement(qint64 ID) const { BookExec(FDb, SqlAssortDelRequirement, {Variant(ID)}); }

void TAssortPlans::ClearStorage(qint64 StorageID) const
{
    if (StorageID != 0)
        BookExec(FDb, SqlAssortClear, {Variant(StorageID)});
}

int TAssortPlans::CopyToStorages(DataSet &Rows, const QList<qint64> &Targets, TAssortCopyKind Kind) const
{
    // The rows of the kind, as shown, read once before any storage is touched (a target may be
    // the source itself).
    struct Row
    {
        Variant Group, Goods;
    };
    // Stays empty when the dataset is closed or has no row of the kind; the loop over the targets
    // then deletes their rows of that kind and inserts nothing.
    std::vector<Row> rows;
    if (Rows.Active()) {
        const Bookmark bm = Rows.GetBookmark();
        // Lives until the end of this block, so it still covers the return to the bookmark after
        // the walk.
        ControlsDisabler off(&Rows);
        for (Rows.First(); !Rows.Eof(); Rows.Next()) {
            const Variant group = Rows.FieldByName(QStringLiteral("ID_ASSORT_GROUPS"))->Value();
            const Variant goods = Rows.FieldByName(QStringLiteral("ID_GOODS"))->Value();
            // An empty value is stored as a real null. The group and goods deletes test "is not
            // null", so an empty value written as anything else would put the row under the wrong
            // kind.
            if (Kind == TAssortCopyKind::All || (Kind == TAssortCopyKind::GroupsOnly && !group.isNullOrEmpty()) ||
                (Kind == TAssortCopyKind::GoodsOnly && !goods.isNullOrEmpty()))
                rows.push_back({group.isNullOrEmpty() ? Variant::null() : group, goods.isNullOrEmpty() ? Variant::null() : goods});
        }
        if (Rows.BookmarkValid(bm))
            Rows.GotoBookmark(bm);
    }
    // The delete must cover the same kind as the rows collected above. With GroupsOnly, for
    // instance, the target's goods rows stay untouched.
    const QString del = SqlAssortCopyDelete + (Kind == TAssortCopyKind::GroupsOnly  ? SqlAssortCopyDeleteGroups
                                         : Kind == TAssortCopyKind::GoodsOnly ? SqlAssortCopyDeleteGoods
                                                                              : QString());
    int done = 0;
    for (qint64 storage : Targets) {
        // Created inside the loop, so each storage has its own transaction and a failure leaves
        // the storages already committed as they are.
        fb::WorkScope scope(FDb, true);
        fb::StatementSet q;
        q.Value(scope.transaction(), del, {Variant(storage)});
        for (const Row &r : rows)
            q.Value(scope.transaction(), SqlAssortCopyInsert, {Variant(storage), r.Group, r.Goods});
        // The statements are released before the commit, while their transaction is still open.
        q.clear();
        scope.Commit();
        ++done;
    }
    return done;
}
