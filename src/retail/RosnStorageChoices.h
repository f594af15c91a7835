#pragma once
// The storages the cash window may switch between: the workstation's current storage, then its
// additional storages, each with its name.
#include <QList>
#include <QString>

struct TRosnStorageChoice
{
    qint64 ID = 0;
    QString Name;
};

// Current first, then each entry of AdvStorages (IDs separated by ";" or ","; an entry that is
// no number counts as 0). A storage of ID 0 or without a row in ORGS is "Склад не найден".
QList<TRosnStorageChoice> RosnStorageChoices(qint64 Current, const QString &AdvStorages);
// The index of the first choice of the ID (-1 for 0 or none).
int RosnStorageIndex(const QList<TRosnStorageChoice> &Choices, qint64 ID);
