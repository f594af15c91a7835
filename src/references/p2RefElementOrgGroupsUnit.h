#pragma once
// Organisation groups (ORGS_GROUPS): an organisation has a group and an alternative one.
#include "RefCardValues.h"

class tp2RefElementOrgGroups : public TRefCardElement
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit tp2RefElementOrgGroups(QObject *AOwner = nullptr) : TRefCardElement(AOwner) {}
    QString TableName() const override { return QStringLiteral("ORGS_GROUPS"); }
    QString GetEditFormClass() const override { return QStringLiteral("TEditOrgGroupsForm"); }
    QString GetSelectFormClass() const override { return QStringLiteral("tP2RefOrgGroupsForm"); }
    const TCardFields &CardFields() const override;
};
