#pragma once
// The stored mark-ups of goods groups for one storage (parameter ID_STORAGE): per goods group
// category c, the storage's own attribute rows, optionally the rows that hold for all storages
// ("[Все склады]") and the groups' own percentages ("[Вся группа]", only groups with a
// price_percent), joined by UNION so identical rows show once. Each row carries order_fld: the
// position p of c in the database-wide category order (from 1; 300 when c is not listed) for the
// storage rows, p + 100 for the all-storages rows and p + 200 for the group rows. Category IDs
// are written from 64-bit integers.
#include <QList>
#include <QtGlobal>
#include <QString>
#include <QStringList>

// The category order setting split at ";" and ",", items trimmed.
QStringList NacAdvGrOrderList(const QString &Setting);

// The statement over the categories in the given order; empty without categories.
QString NacAdvGrQuery(const QList<qint64> &Categories, const QStringList &Order, bool AllStorages, bool AllGroups);

class MemDataSet;
class TDM;

// The detail of one storage as the window shows it: the statement over the database's
// categories in the order of the setting, read into Detail with the storage bound at each place
// that names it, ordered by order_fld, name and max_price; Detail is left closed without
// categories or storage. Returns the statement's text (empty when nothing was read).
QString ReadNacAdvGrDetail(TDM &DM, qint64 Storage, bool AllStorages, bool AllGroups, MemDataSet &Detail);
