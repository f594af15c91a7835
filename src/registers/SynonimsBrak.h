#pragma once
// Goods synonym groups for rejected-series matching: goods that share
// GOODS.ID_GROUP_BAD_SERIES count as one drug. A goods without a group shows an empty group;
// adding goods to it takes a new group number (SP_GEN_GOODS_SYNONIMS_ID) and puts the goods
// itself in as well. Adding is one unit of work for all chosen goods: either all move into
// the group or none does (a goods of another group moves out of it). Removing clears the goods'
// group.
#include <QList>
#include <QString>
#include <QtGlobal>

namespace fb {
class Database;
}

// The group's goods, by name; the group bound as :id_group.
extern const char *const SynonimsBrakListSQL;

class TSynonimsBrak
{
public:
    explicit TSynonimsBrak(fb::Database *db) : FDb(db) {}

    // Reads the goods: its name and group (empty and 0 when it does not exist).
    void SetThisNN(qint64 ID);
    qint64 ThisNN() const { return FThisNN; }
    QString ThisName() const { return FThisName; }
    qint64 ThisGroup() const { return FThisGroup; }
    // "Синонимы к: <name> (<ID>)".
    QString Caption() const;

    // Adds the chosen goods to the group of ThisNN (see above) and reads it again.
    void Add(const QList<qint64> &Goods);
    // Takes the goods out of its group and reads ThisNN again.
    void Remove(qint64 IDGoods);

private:
    fb::Database *FDb;
    qint64 FThisNN = 0;
    QString FThisName;
    qint64 FThisGroup = 0;
};
