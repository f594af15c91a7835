/*
 * Prepares a database component in two stages around its connection: the account, server and
 * database are set while it is detached, the session variables once it is attached. Both functions
 * recognise the component's type by qobject_cast and throw on null or on a type they do not
 * handle, before anything is changed.
 */
#include "LoginParams.h"

#include "AppIniFile.h"
#include "FBUserProgram.h"
#include "FbDataSet.h"
#include "FibHelpers.h"
#include "UibHelpers.h"

void SetLoginParams(QObject *Component)
{
    if (!Component)
        throw Exception(QStringLiteral("Не указан параметр базы данных в процедуре SetLoginParams"));
    auto *db = qobject_cast<fb::Database *>(Component);
    if (!db)
        throw Exception(QStringLiteral("Неизвестный тип базы данных ") + QString::fromLatin1(Component->metaObject()->className())
                        + QStringLiteral(" в процедуре SetLoginParams"));
    TFBUserProgram *up = UserProgram();
    // Held across all the getters below, so that account, password and server are read as one set.
    // Detach comes first, so a component that was connected has to be attached again by the
    // caller.
    std::lock_guard<std::recursive_mutex> g(up->Mutex());
    db->Detach();
    db->Dialect = 3;
    db->UserName = up->UserName();
    db->RoleName = up->RoleName();
    db->Password = up->Password();
    db->DatabaseName = fib::MakeConnectString(up->ServerName(), up->Port(), up->DatabaseName());
    // The layer reads and writes text as UTF8 whatever the database's own character set is;
    // Firebird converts between the two.
    db->CharSet = QStringLiteral("UTF8");
}

void SetContextParams(QObject *Component)
{
    if (!Component)
        throw Exception(QStringLiteral("Не указан параметр компонента базы данных в процедуре SetContextParams"));
    const bool known = qobject_cast<fb::Database *>(Component) || qobject_cast<fb::Transaction *>(Component)
                       || qobject_cast<fb::Statement *>(Component) || qobject_cast<fb::FbDataSet *>(Component);
    if (!known)
        throw Exception(QStringLiteral("Неизвестный тип компонента базы данных ")
                        + QString::fromLatin1(Component->metaObject()->className())
                        + QStringLiteral(" в процедуре SetContextParams"));
    uib::SetContextVariable(Component, uib::csSession, QStringLiteral("ID_DB_USERS"), QString::number(CurrentUserID()));
    // A storage of 0, which also stands for an absent settings object, leaves ID_STORAGE unset
    // instead of writing 0.
    if (const qint64 storage = GetAppIniFile() ? GetAppIniFile()->CurrentStorage() : 0) uib::SetContextVariable(Component, uib::csSession, QStringLiteral("ID_STORAGE"), QString::number(storage));
}
