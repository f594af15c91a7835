/*
 * Gives the plan books their shared database steps: refilling an in-memory list without losing the
 * user's row, and running one committed write. An ID of 0 stands for "no row" throughout.
 */
#include "BookQueries.h"

#include "FbOneCall.h"
#include "MemDataSet.h"
#include "WorkScope.h"

qint64 BookCurrentID(const DataSet &Rows)
{
    if (!Rows.Active() || Rows.IsEmpty())
        return 0;
    Field *f = Rows.FindField(QStringLiteral("ID"));
    return f && !f->IsNull() ? f->AsLargeInt() : 0;
}

bool GotoBookRow(DataSet &Rows, qint64 ID)
{
    if (!Rows.Active())
        return false;
    if (ID != 0 && Rows.Locate(QStringLiteral("ID"), Variant(ID)))
        return true;
    Rows.First();
    return false;
}

void ReadBookList(fb::Database *db, MemDataSet &Dest, const QString &SQL, const std::vector<Variant> &Params, qint64 ShowID)
{
    // Must be taken before the read, which replaces the rows of Dest.
    const qint64 keep = ShowID != 0 ? ShowID : BookCurrentID(Dest);
    fb::RunOnDatabase(db, false, [&](fb::Transaction *tr) { fb::ReadQuery(&Dest, tr, SQL, Params); });
    GotoBookRow(Dest, keep);
}

Variant BookExec(fb::Database *db, const QString &SQL, const std::vector<Variant> &Params)
{
    fb::WorkScope scope(db, true);
    const Variant r = fb::QueryValue(scope.transaction(), SQL, Params);
    // Reached only when QueryValue did not throw, so a failed statement is not committed.
    scope.Commit();
    return r;
}

Variant BookIDOrNull(qint64 ID) { return ID != 0 ? Variant(ID) : Variant::null(); }
