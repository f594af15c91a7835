#pragma once
// Standard routes ("Стандартные маршруты (наборы путевых листов)") without widgets: the three
// lists (routes by name, the points of a route in trip order, its sub-routes), the saves of a
// route, a point and a sub-route, their deletes and the move of a point up or down.
//
// Promises:
//  - Each save and delete is one statement in a transaction of its own, committed at once; a
//    failing statement raises the database's error and writes nothing.
//  - A save refuses missing input with ExceptionWarning before anything is written: an empty
//    trimmed route name "Необходимо указать наименование", a point without organisation
//    "Необходимо указать контрагента", a sub-route without route "Необходимо указать маршрут".
//  - Texts are stored trimmed; an empty comment of a route or a point is stored as Null, of a
//    sub-route as an empty text.
//  - Deleting a route deletes its points, its sub-routes and every sub-route link naming it;
//    route sheets that named it keep their rows with the route cleared (database keys).
//  - Moving a point gives it its neighbour's order less one (up) or plus one (down); no other
//    point is renumbered; the first point up and the last point down change nothing.
#include "Variant.h"

#include <QString>

class DataSet;
class MemDataSet;
namespace fb { class Database; }

struct StdWaybillRoute
{
    qint64 ID = 0;   // 0: a new route
    QString Name;
    QString Comments;
};

struct StdWaybillPoint
{
    qint64 ID = 0;   // 0: a new point
    qint64 IDStdWaybills = 0;
    qint64 IDOrgs = 0;
    QString Comments;
    int RowOrder = 0;
};

struct StdWaybillSibling
{
    qint64 ID = 0;   // 0: a new sub-route
    qint64 IDStdWaybills = 0;
    qint64 IDSibling = 0;
    QString Comments;
};

class TStdWaybills
{
public:
    explicit TStdWaybills(fb::Database *db) : FDB(db) {}

    // The list statements (routes by name; points and sub-routes of the route :id).
    static const QString &RoutesSQL();
    static const QString &RowsSQL();
    static const QString &SiblingsSQL();

    void ReadRoutes(MemDataSet &dest) const;
    void ReadRows(MemDataSet &dest, qint64 IDRoute) const;
    void ReadSiblings(MemDataSet &dest, qint64 IDRoute) const;

    // The stored values; false (and the value untouched) when there is no such row.
    bool ReadRoute(qint64 ID, StdWaybillRoute &r) const;
    bool ReadPoint(qint64 ID, StdWaybillPoint &p) const;
    bool ReadSibling(qint64 ID, StdWaybillSibling &s) const;
    // The route's name, empty when there is none.
    QString RouteName(qint64 ID) const;

    // The saves return the written row's ID.
    qint64 SaveRoute(const StdWaybillRoute &r) const;
    qint64 SavePoint(const StdWaybillPoint &p) const;
    qint64 SaveSibling(const StdWaybillSibling &s) const;

    void DeleteRoute(qint64 ID) const;
    void DeletePoint(qint64 ID) const;
    void DeleteSibling(qint64 ID) const;

    // Moves the current point of the points list one up or down (see above): the moved
    // point's ID, 0 when nothing moved. The list's cursor ends on the neighbour.
    qint64 MovePoint(DataSet &points, bool up) const;

private:
    fb::Database *FDB;
};
