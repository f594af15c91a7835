/*
 * Turns a workstation's storage IDs into named choices, with one name lookup per ID, and finds a
 * choice again by its ID.
 */
#include "RosnStorageChoices.h"

#include "DM.h"

#include <QRegularExpression>

QList<TRosnStorageChoice> RosnStorageChoices(qint64 Current, const QString &AdvStorages)
{
    QList<qint64> ids{Current};
    static const QRegularExpression separators(QStringLiteral("[;,]"));
    for (const QString &part : AdvStorages.split(separators, Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint64 id = part.trimmed().toLongLong(&ok);
        // Unreadable and repeated entries keep their place: Current 3 with "5;x,5" gives the IDs
        // 3, 5, 0, 5.
        ids << (ok ? id : 0);
    }
    QList<TRosnStorageChoice> r;
    for (qint64 id : ids) {
        QString name;
        if (id != 0 && DM()) {
            const Variant v = DM()->QueryValue(QStringLiteral("select name from orgs where id = :id"), {Variant(id)});
            if (!v.isNullOrEmpty())
                name = v.toString();
        }
        r.append({id, name.isEmpty() ? QStringLiteral("Склад не найден") : name});
    }
    return r;
}

int RosnStorageIndex(const QList<TRosnStorageChoice> &Choices, qint64 ID)
{
    // Entries that were no number carry ID 0, so a search for 0 could otherwise hit one.
    if (ID == 0)
        return -1;
    for (int i = 0; i < Choices.size(); ++i)
        if (Choices.at(i).ID == ID)
            return i;
    return -1;
}
