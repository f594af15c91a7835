#pragma once
// Assortment plans: the goods of a plan (ASSORT_GROUPS_GOODS) and what each storage must carry
// (ASSORT_GROUPS_STORAGES: a whole plan or a single goods item per row), with the copy of one
// storage's list to other storages. The contents and storages windows keep their lists in
// in-memory datasets and call this model for every read and write.
//
// Contents of a plan:
// - OpenGroupGoods reads the plan's goods (NAME_GOODS, CODE_GOODS, ID_GOODS; plan 0 gives an
//   empty list), sorts them by the sort index (0 code, 1 name, else ID) and goes back to the
//   row asked for or the one that was current.
// - AddGoodsToGroup raises "Не открыта таблица" (list closed), "Не выбрана группа" (no plan),
//   "Не указан код товара" (goods 0); a goods item already in the list becomes the current row
//   and nothing is written (0); otherwise one row is inserted, the list re-read at it and its ID
//   returned.
// Storages:
// - OpenStorages reads the storages (sort 1 by name, else the database's order);
//   OpenRequirements the storage's rows with NAME (the goods name, or the plan's in brackets).
// - AddGoodsToStorage: goods 0 warns "Не указан код товара", editing off warns
//   "Редактирование не активизировано", storage 0 warns "Не указан склад" (each returns 0); a
//   goods item the storage already has adds nothing and says nothing; otherwise the row is
//   inserted, the requirements re-read at it and its ID returned.
// - AddGroupToStorage: storage 0 warns "Не указан склад"; a plan already there warns
//   "Эти данные уже есть в таблице"; otherwise as above.
// - ClearStorage deletes every row of the storage (storage 0: nothing).
// - CopyToStorages copies the rows as shown (Rows, in their order) to every target storage in
//   turn: the target's rows of the kind are deleted and the rows of the kind inserted. Each
//   storage is one unit of work: a failing statement rolls that storage back to its old rows and
//   propagates, leaving the storages before it copied. A target equal to the source is refilled
//   from the rows shown.
// Every value reaches SQL as a parameter; database errors propagate.
#include <QList>
#include <QString>

class DataSet;
class MemDataSet;
namespace fb {
class Database;
}

enum class TAssortCopyKind { All = 0, GroupsOnly = 1, GoodsOnly = 2 };

class TAssortPlans
{
public:
    explicit TAssortPlans(fb::Database *db) : FDb(db) {}

    void OpenGroupGoods(MemDataSet &Rows, qint64 GroupID, int Order, qint64 ShowID) const;
    static void SortGroupGoods(MemDataSet &Rows, int Order);
    qint64 AddGoodsToGroup(MemDataSet &Rows, qint64 GroupID, qint64 GoodsID, int Order) const;
    void DeleteGroupGoods(qint64 ID) const;

    void OpenStorages(MemDataSet &Storages, int Order) const;
    void OpenRequirements(MemDataSet &Rows, qint64 StorageID, qint64 ShowID) const;
    qint64 AddGoodsToStorage(MemDataSet &Rows, qint64 StorageID, qint64 GoodsID, bool EditEnabled) const;
    qint64 AddGroupToStorage(MemDataSet &Rows, qint64 StorageID, qint64 GroupID) const;
    void DeleteRequirement(qint64 ID) const;
    void ClearStorage(qint64 StorageID) const;
    // Returns the number of storages copied.
    int CopyToStorages(DataSet &Rows, const QList<qint64> &Targets, TAssortCopyKind Kind) const;

private:
    fb::Database *FDb;
};
