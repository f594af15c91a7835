/*
 * Reads, saves, deletes and reorders standard routes, their points and their sub-routes by single
 * SQL statements on the database handed to the constructor. Nothing is cached here, so a list
 * filled earlier has to be read again to show a save, a delete or a move. The list reads fill a
 * dataset, the single-row reads fill a plain struct, and the saves take the same struct back.
 * Small helpers translate between the two sides: Null in the database is 0 or an empty text in
 * memory.
 */
#include "StdWaybills.h"

#include "DataSet.h"
#include "ExceptionWarning.h"
#include "MemDataSet.h"
#include "UibHelpers.h"

namespace {

const QString kStdRoutes = QStringLiteral("select * from std_waybills order by name");
// The organisation's name comes from a subselect, so a point whose organisation is not found stays
// in the list with a Null name. Points with an equal row_order, which a move can produce, fall
// back to the ID and so keep the same order from one read to the next.
const QString kStdRows = QStringLiteral(
    "select a.*,(select name from orgs where id = a.id_orgs) as name_org from std_waybill_rows a "
    "where a.id_std_waybills = :id order by a.row_order,a.id");
// The left join keeps a link in the list when no route matches id_sibling; name_sibling is then
// Null.
const QString kStdSiblings = QStringLiteral(
    "select a.*, b.name as name_sibling from std_waybillsib a left join std_waybills b on a.id_sibling = b.id "
    "where a.id_std_waybills = :id order by id");

// A Null :id matches no stored route, so the statement inserts; any ID that is found is updated.
// Either way "returning" delivers the ID to SaveRoute.
const QString kStdSaveRoute = QStringLiteral(
    "update or insert into std_waybills(id,name,comments) values(:id,:name,:comments) matching(id) returning(id)");
const QString kStdSavePoint = QStringLiteral(
    "update or insert into std_waybill_rows (ID,ID_STD_WAYBILLS,ID_ORGS,COMMENTS,ROW_ORDER) "
    "values (:ID,:ID_STD_WAYBILLS,:ID_ORGS,:COMMENTS,:ROW_ORDER) matching(ID) returning(ID)");
const QString kStdSaveSibling = QStringLiteral(
    "update or insert into std_waybillsib (id,id_std_waybills,id_sibling,comments) "
    "values(:id,:id_std_waybills,:id_sibling,:comments) matching(id) returning(id)");
// Touches the order column alone, so a move cannot overwrite a comment or organisation changed
// elsewhere in the meantime.
const QString kStdMovePoint = QStringLiteral("update std_waybill_rows set row_order = :row_order where id = :id");

const char *const kStdNoName = "Необходимо указать наименование";
const char *const kStdNoOrg = "Необходимо указать контрагента";
const char *const kStdNoRoute = "Необходимо указать маршрут";

// A new record's 0 has to become Null, otherwise the save would look for a row with the ID 0 and
// insert it under that ID.
Variant stdIdOrNull(qint64 id) { return id ? Variant(id) : Variant::null(); }
// Trims before the test, so "  " becomes Null and " a " becomes "a".
Variant stdTextOrNull(const QString &s)
{
    const QString t = s.trimmed();
    return t.isEmpty() ? Variant::null() : Variant(t);
}
// The way back from stdIdOrNull: Null reads as 0, which the structs use for "not set".
qint64 stdAsId(const Variant &v) { return v.isNullOrEmpty() ? 0 : v.toInt64(); }
QString stdAsText(const Variant &v) { return v.isNullOrEmpty() ? QString() : v.toString(); }

qint64 stdSavedId(const Variant &v)
{
    // "returning" hands back the row's ID; a statement that wrote nothing leaves it empty.
    return v.isNullOrEmpty() ? 0 : v.toInt64();
}

} // namespace

const QString &TStdWaybills::RoutesSQL() { return kStdRoutes; }
const QString &TStdWaybills::RowsSQL() { return kStdRows; }
const QString &TStdWaybills::SiblingsSQL() { return kStdSiblings; }

void TStdWaybills::ReadRoutes(MemDataSet &dest) const { uib::UIBReadQueryDB(&dest, kStdRoutes, {}, FDB); }
void TStdWaybills::ReadRows(MemDataSet &dest, qint64 IDRoute) const { uib::UIBReadQueryDB(&dest, kStdRows, {Variant(IDRoute)}, FDB); }
void TStdWaybills::ReadSiblings(MemDataSet &dest, qint64 IDRoute) const
{
    uib::UIBReadQueryDB(&dest, kStdSiblings, {Variant(IDRoute)}, FDB);
}

bool TStdWaybills::ReadRoute(qint64 ID, StdWaybillRoute &r) const
{
    // id, name, comments lead the table's columns.
    const fb::VarArr row = uib::UIBQueryValuesDB(QStringLiteral("select id, name, comments from std_waybills where id = :id"),
                                                 {Variant(ID)}, FDB);
    if (row.empty())
        return false;
    r.ID = stdAsId(row[0]);
    r.Name = stdAsText(row[1]);
    r.Comments = stdAsText(row[2]);
    return true;
}

bool TStdWaybills::ReadPoint(qint64 ID, StdWaybillPoint &p) const
{
    // The values are taken by position, so the select list and the indexes below have to change
    // together.
    const fb::VarArr row = uib::UIBQueryValuesDB(
        QStringLiteral("select id, id_std_waybills, id_orgs, comments, row_order from std_waybill_rows where id = :id"), {Variant(ID)}, FDB);
    if (row.empty())
        return false;
    p.ID = stdAsId(row[0]);
    p.IDStdWaybills = stdAsId(row[1]);
    p.IDOrgs = stdAsId(row[2]);
    p.Comments = stdAsText(row[3]);
    // A point without an order reads as 0, the same value MovePoint assumes for it.
    p.RowOrder = row[4].isNullOrEmpty() ? 0 : row[4].toInt();
    return true;
}

bool TStdWaybills::ReadSibling(qint64 ID, StdWaybillSibling &s) const
{
    const fb::VarArr row = uib::UIBQueryValuesDB(
        QStringLiteral("select id, id_std_waybills, id_sibling, comments from std_waybillsib where id = :id"), {Variant(ID)}, FDB);
    if (row.empty())
        return false;
    s.ID = stdAsId(row[0]);
    s.IDStdWaybills = stdAsId(row[1]);
    s.IDSibling = stdAsId(row[2]);
    s.Comments = stdAsText(row[3]);
    return true;
}

// A missing route and a route with a Null name give the same empty text; use ReadRoute where the
// difference matters.
QString TStdWaybills::RouteName(qint64 ID) const
{
    return stdAsText(uib::UIBQueryValueDB(QStringLiteral("select name from std_waybills where id = :id"), {Variant(ID)}, FDB));
}

qint64 TStdWaybills::SaveRoute(const StdWaybillRoute &r) const
{
    // The trimmed copy is both tested and stored, so a name of blanks is refused and outer blanks
    // never reach the table.
    const QString name = r.Name.trimmed();
    if (name.isEmpty())
        throw ExceptionWarning(QString::fromUtf8(kStdNoName));
    return stdSavedId(uib::UIBExecSQLDB(kStdSaveRoute, {stdIdOrNull(r.ID), Variant(name), stdTextOrNull(r.Comments)}, FDB, true));
}

// The caller sets IDStdWaybills and RowOrder: neither is checked or calculated here, and both go
// to the statement as they stand, while an ID of 0 becomes Null.
qint64 TStdWaybills::SavePoint(const StdWaybillPoint &p) const
{
    if (p.IDOrgs == 0)
        throw ExceptionWarning(QString::fromUtf8(kStdNoOrg));
    return stdSavedId(uib::UIBExecSQLDB(kStdSavePoint,
                                     {stdIdOrNull(p.ID), Variant(p.IDStdWaybills), Variant(p.IDOrgs), stdTextOrNull(p.Comments),
                                      Variant(p.RowOrder)},
                                     FDB, true));
}

qint64 TStdWaybills::SaveSibling(const StdWaybillSibling &s) const
{
    if (s.IDSibling == 0)
        throw ExceptionWarning(QString::fromUtf8(kStdNoRoute));
    return stdSavedId(uib::UIBExecSQLDB(kStdSaveSibling,
                                     {stdIdOrNull(s.ID), Variant(s.IDStdWaybills), Variant(s.IDSibling), Variant(s.Comments.trimmed())},
                                     FDB, true));
}

void TStdWaybills::DeleteRoute(qint64 ID) const
{
    uib::UIBExecSQLDB(QStringLiteral("delete from std_waybills where id = :id"), {Variant(ID)}, FDB, true);
}

void TStdWaybills::DeletePoint(qint64 ID) const
{
    uib::UIBExecSQLDB(QStringLiteral("delete from std_waybill_rows where id = :id"), {Variant(ID)}, FDB, true);
}

void TStdWaybills::DeleteSibling(qint64 ID) const
{
    uib::UIBExecSQLDB(QStringLiteral("delete from std_waybillsib where id = :id"), {Variant(ID)}, FDB, true);
}

// The new order is derived from the neighbour's, not from the point's own: with the orders 10, 20,
// 30, moving the third up reads 20 and stores 19; moving the first down also reads 20 and stores
// 21.
qint64 TStdWaybills::MovePoint(DataSet &points, bool up) const
{
    if (!points.Active() || points.IsEmpty())
        return 0;
    const Field *idField = points.FieldByName(QStringLiteral("ID"));
    // Taken before the cursor moves, because afterwards the same field reads the neighbour's ID.
    const qint64 id = idField->AsLargeInt();
    if (up) {
        if (points.Bof() || points.RecNo() <= 1)
            return 0;
        points.Prior();
    } else {
        // Eof after this step means there is no neighbour below, so the method leaves before
        // anything is written.
        points.Next();
        if (points.Eof())
            return 0;
    }
    // The cursor now stands on the neighbour, so this is the neighbour's order; Null counts as 0.
    const Field *order = points.FieldByName(QStringLiteral("ROW_ORDER"));
    const int n = order->IsNull() ? 0 : order->AsInteger();
    // The database alone is written; points still holds the old order, and the returned ID lets
    // the caller find the point again after a fresh read.
    uib::UIBExecSQLDB(kStdMovePoint, {Variant(up ? n - 1 : n + 1), Variant(id)}, FDB, true);
    return id;
}
