#pragma once
// The storage a workstation's cash desk sells from and returns to, and the refusal when there is
// none. The first of these that is set wins:
//   1. the user's own choice on this workstation ("Активный на данном рабочем месте склад:" in
//      Администратор → Установки → Общие: Организация, kept in the user's local settings);
//   2. the storage the administrator gave the user in his card (Администратор → Список
//      пользователей, DB_USERS.ID_STORAGE), which reaches every workstation the user logs in on;
//   3. the database's only storage, when it has exactly one.
// Otherwise there is no storage, and the refusal names a path the user can take: the settings
// page when he may open "Установки" (an administrator), else the administrator and the user's
// card. A storage in the user's card that is no longer a storage counts as not set.
#include <QString>

class TAppIniFile;
namespace fb {
class Database;
}

struct CashStorageInput
{
    qint64 OwnStorage = 0;    // the user's own choice on this workstation
    qint64 UserStorage = 0;   // set by the administrator in the user's card
    int StorageCount = 0;     // the database's storages in use (not switched off)
    qint64 FirstStorage = 0;  // the one of lowest ID among them
    bool MayOpenSettings = false;
};

struct CashStorageChoice
{
    qint64 Storage = 0;
    QString Refusal; // empty when a storage was found
};

CashStorageChoice ChooseCashStorage(const CashStorageInput &in);

// The refusal of a workstation without a storage for a user who may or may not open "Установки".
QString NoStorageText(bool mayOpenSettings);

// The inputs read for the logged-in user: the own choice from the settings (none when null), the
// user's card and the storages from the database (none without an attachment).
CashStorageInput ReadCashStorageInput(TAppIniFile *settings, fb::Database *db, qint64 userId, bool mayOpenSettings);
// The storage of the logged-in user on this workstation, through the data module's attachment.
CashStorageChoice CurrentCashStorage();
