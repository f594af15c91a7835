#include "p2RefElementusersUnit.h"

tp2RefElementusers::tp2RefElementusers(QObject *AOwner) : TzvRefElement(AOwner) {}

QString tp2RefElementusers::SQLText() const
{
    return QStringLiteral("select a.*,b.name as name_users_groups,b.admins  from ") + TableName()
           + QStringLiteral(" a  left join db_users_groups b on a.id_db_users_groups = b.id");
}
