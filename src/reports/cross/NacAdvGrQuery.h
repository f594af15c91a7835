#pragma once
// The stored mark-ups of goods groups for one storage (parameter ID_STORAGE): per goods group
// category c, the storage's own attribute rows, optionally the rows that hold for all storages
// ("[Все склады]") and the groups' own percentages ("[Вся группа]", only groups with a
// price_percent), joined by UNION so identical rows show once. Each row carries order_fld: the
// position p of c in the database-wide category order (from 1; 300 when c is not listed) for the
// storage rows, p + 100 for the all-storages rows and p + 200 for the group rows. Category IDs
// are written from 64-bit integers.
#include <QList>
#include <QString>
#include <QStringList>

// The category order setting split at ";" and ",", items trimmed.
QStringList NacAdvGrOrderList(const QString &Setting);

// The statement over the categories in the given order; empty without categories.
QString NacAdvGrQuery(const QList<qint64> &Categories, const QStringList &Order, bool AllStorages, bool AllGroups);
