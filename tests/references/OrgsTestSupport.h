#pragma once
// The organisations books' tests: the current user joins a new group with the given rights.
#include "FBUserProgram.h"
#include "FibHelpers.h"

#include <QMap>

inline void JoinUserGroup(fb::Database *db, qint64 group, const QMap<QString, bool> &rules)
{
    fib::FibExecSQLDB(QStringLiteral("insert into db_users_groups (id, name, admins, isdisabled) values (?, 'g', 0, 0)"), {Variant(group)}, db);
    for (auto it = rules.begin(); it != rules.end(); ++it)
        fib::FibExecSQLDB(QStringLiteral("insert into db_policies (name, id_db_users_groups, enabled) values (?, ?, ?)"),
                          {Variant(it.key()), Variant(group), Variant(int(it.value()))}, db);
    DropPolicyCaches();
    UserProgram()->SetUserGroup(group);
    UserProgram()->SetUserLevel(2);
}
