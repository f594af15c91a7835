#pragma once
// The three assortment-plan crosses share one statement shape: a SELECT whose column list grows
// by one generated field (or pair) per checked storage or plan, each a correlated subquery.
//
// - GoodsStorages: goods rows; per storage s the pair "OSTAT" s (the balance of get_balances1 as
//   normalised text) and "STORAGE" s (the plan text: "[Инд.]" when the goods is assigned to s
//   individually, then the names of the plans assigned to s that contain it; trimmed).
// - StoragesPlans: active storages by name; ACC_IND "+" when the storage has any individually
//   assigned goods, and per plan g "ACC" g "+" when the plan is assigned to the storage.
// - GoodsPlans: goods rows; per plan g "ACC" g "+" when the plan contains the goods.
//
// Storage and plan IDs are written into the text from their 64-bit integers; the goods-set's
// codes and names are bound parameters; tree filters go through the thread's ID list, so lists
// above 100 IDs reach TEMP_IDS. The caption look-ups of the generated columns run one query
// each: a storage with a null name is "?", an ID that is no row gives an empty caption part.
#include "Variant.h"

#include <QList>
#include <QPair>
#include <QString>
#include <functional>
#include <vector>

class TDBThread;
class TIDArray;
namespace fb {
class Database;
}

enum class TAccGroupsWindow { GoodsStorages = 0, StoragesPlans = 1, GoodsPlans = 2 };

struct TAccGroupsQuery
{
    TAccGroupsWindow Window = TAccGroupsWindow::GoodsStorages;
    std::vector<qint64> Storages;   // GoodsStorages: the checked storages in tree order
    std::vector<qint64> Plans;      // the checked plans, else every plan of the tree
    bool FilterOnlyActive = true;   // goods rows only
    // Conditions of the trees (unset: no filter), written with the thread's ID list.
    std::function<QString(TIDArray &)> GoodsGroups;      // goods rows: on goods.id / goods.code
    std::function<QString(TIDArray &)> StoragesFilter;   // StoragesPlans: some but not all checked, on a.id
    // The goods set's condition and its bound parameters (goods rows).
    QString GoodsSetCondition;
    QList<QPair<QString, Variant>> GoodsSetParams;
};

// Writes the statement line by line into the thread and sets its parameters.
void BuildAccGroupsSQL(const TAccGroupsQuery &Q, TDBThread &T);

// What a result field of a window is.
enum class TAccColumnKind { None, Balance, Plans, Plan };
struct TAccGeneratedField
{
    TAccColumnKind Kind = TAccColumnKind::None;
    qint64 ID = 0;   // the storage or plan ID the field name carries (0 when it is not a number)
};
TAccGeneratedField AccGroupsField(TAccGroupsWindow W, const QString &FieldName);

// The caption of a generated column ("<storage>|Остаток", "<storage>|Планы", "<plan>").
QString AccGroupsCaption(fb::Database *DB, const TAccGeneratedField &F);

// The design widths of new generated columns when no column of the kind stands.
int AccGroupsDefaultWidth(TAccColumnKind Kind);
