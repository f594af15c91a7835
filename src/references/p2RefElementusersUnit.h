#pragma once
// The program users book (DB_USERS) as the filters of report windows pick a user: the user's
// row with the name and administrators flag of the group.
#include "zvRefElementUnit.h"

class tp2RefElementusers : public TzvRefElement
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit tp2RefElementusers(QObject *AOwner = nullptr);
    QString TableName() const override { return QStringLiteral("DB_USERS"); }
    QString SQLText() const override;
    QString GetSelectFormClass() const override { return QStringLiteral("Tp2RefUsersForm"); }
};
