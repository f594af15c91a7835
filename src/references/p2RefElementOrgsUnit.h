#pragma once
// The organisations book: one counterparty (ORGS) with its bank accounts (ORGS_ACCOUNTS).
#include "zvRefElementUnit.h"

class tp2RefElementOrgs : public TzvRefElement
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit tp2RefElementOrgs(QObject *AOwner = nullptr);
    QString TableName() const override { return QStringLiteral("ORGS"); }
    QString GetSelectFormClass() const override { return QStringLiteral("tP2RefOrgsForm"); }
};
