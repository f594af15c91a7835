#pragma once
// The filters of the organisations list of its own: the head enterprise, the group and the INN,
// put into the list select as macros of its main WHERE clause, and the list's six-line filter
// string.
//
// - A chosen record (ID not 0) filters by its ID, written into the condition from the 64-bit
//   ID; typed text without a chosen record filters by names containing it, bound as the
//   parameter nm_parent / nm_org_group. Neither: the macro back at its default (1=1).
// - The INN filter binds the trimmed text as INN_F; an empty INN drops it.
// - The filter string: the search text, the head enterprise ID, the group ID, the head
//   enterprise text, the group text, the trimmed INN, joined by CR LF.
#include "RefListQuery.h"

namespace fb {
class Database;
}

struct TOrgsListFilter
{
    qint64 ParentID = 0;
    QString ParentText;
    qint64 GroupID = 0;
    QString GroupText;
    QString INN;
};

void ApplyOrgsListFilters(TRefListQuery &Query, const TOrgsListFilter &Filter);

QString OrgsFilterString(const QString &SearchText, const TOrgsListFilter &Filter);
// The lines of a filter string (missing lines empty); ParentText / GroupText only where the ID
// line is empty or 0.
TOrgsListFilter OrgsFilterFromString(const QString &Value, QString *SearchText = nullptr);

// The ORGS columns of the domain TBOOL (upper case).
QStringList OrgsTBoolColumns(fb::Database *db);
