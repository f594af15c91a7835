/*
 * Finds the storage for the logged-in user in two stages: ReadCashStorageInput gathers the
 * candidates from the settings and the database into one struct, and ChooseCashStorage picks from
 * that struct alone, without touching either source. CurrentCashStorage joins the two with the
 * running program's user, settings and connection. Missing settings, user or database leave their
 * candidates at 0, so the choice moves on to the next one or ends in a refusal text. Errors raised
 * by the queries are not caught here.
 */
#include "CashStorage.h"
#include "CashReceipt.h"

#include "AppIniFile.h"
#include "DM.h"
#include "FbClient.h"
#include "FBUserProgram.h"
#include "UibHelpers.h"

namespace {

// The storage of the user's card while it is still a storage in use.
const char *const kUserStorageSql = "select o.id from db_users u join orgs o on o.id = u.id_storage "
                                    "where u.id = :id and o.is_storage = 1 and o.isdisabled = 0";
// How many storages are in use, and the first of them.
const char *const kStoragesSql = "select count(*), min(id) from orgs where is_storage = 1 and isdisabled = 0";

} // namespace

QString NoStorageText(bool mayOpenSettings)
{
    if (mayOpenSettings)
        return QStringLiteral("Склад по-умолчанию не указан, сохранение чека будет невозможно: укажите склад в Установках "
                              "(Администратор → Установки → Общие: Организация, \"Активный на данном рабочем месте склад\") "
                              "или в карточке пользователя (Администратор → Список пользователей)");
    return QStringLiteral("Склад по-умолчанию не указан, сохранение чека будет невозможно: попросите администратора указать "
                          "ваш склад в карточке пользователя (Администратор → Список пользователей)");
}

QString NoStorageText()
{
    TFBUserProgram *user = UserProgram();
    return NoStorageText(!user || user->IsAdmin());
}

CashStorageChoice ChooseCashStorage(const CashStorageInput &in)
{
    if (in.OwnStorage > 0)
        return {in.OwnStorage, QString()};
    if (in.UserStorage > 0)
        return {in.UserStorage, QString()};
    // One storage is an unambiguous default, several are not: count 1 with ID 7 gives 7, count 2
    // with ID 7 gives the refusal.
    if (in.StorageCount == 1 && in.FirstStorage > 0)
        return {in.FirstStorage, QString()};
    return {0, NoStorageText(in.MayOpenSettings)};
}

CashStorageInput ReadCashStorageInput(TAppIniFile *settings, fb::Database *db, qint64 userId, bool mayOpenSettings)
{
    CashStorageInput in;
    in.MayOpenSettings = mayOpenSettings;
    in.OwnStorage = settings ? settings->CurrentStorage() : 0;
    if (!db)
        return in;
    if (userId > 0) {
        const Variant v = uib::UIBQueryValueDB(QString::fromLatin1(kUserStorageSql), {Variant(userId)}, db);
        in.UserStorage = v.isNullOrEmpty() ? 0 : v.toInt64();
    }
    const VarArr counted = uib::UIBQueryValuesDB(QString::fromLatin1(kStoragesSql), {}, db);
    if (counted.size() == 2) {
        in.StorageCount = counted[0].isNullOrEmpty() ? 0 : counted[0].toInt();
        // min(id) is null when no storage is in use; as 0 it fails the "> 0" test in
        // ChooseCashStorage.
        in.FirstStorage = counted[1].isNullOrEmpty() ? 0 : counted[1].toInt64();
    }
    return in;
}

CashStorageChoice CurrentCashStorage()
{
    TFBUserProgram *user = UserProgram();
    fb::Database *db = DM() ? DM()->GetDB() : nullptr;
    // A closed connection is passed on as null so that no query is tried on it; the workstation's
    // own choice still counts.
    if (db && !db->Connected())
        db = nullptr;
    return ChooseCashStorage(
        ReadCashStorageInput(GetAppIniFile(), db, user ? user->ID() : 0, !user || user->IsAdmin()));
}
