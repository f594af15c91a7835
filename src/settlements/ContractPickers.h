#pragma once
// The reference elements the contract editors bind to: typical client contracts
// (OUT_ORGS_CONTRACT_TYPES, with the name of their group) and managers (organisations with
// IS_AGENT = 1). Their list forms are the pickers; they have no edit forms here.
#include "RefCardValues.h"

class Tp2RefElementOutOrgsContractTypes : public TRefCardElement
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit Tp2RefElementOutOrgsContractTypes(QObject *AOwner = nullptr) : TRefCardElement(AOwner) {}
    QString TableName() const override { return QStringLiteral("OUT_ORGS_CONTRACT_TYPES"); }
    QString SQLText() const override;
    QString GetEditFormClass() const override { return QStringLiteral("TEditOutOrgsContractTypesForm"); }
    QString GetSelectFormClass() const override { return QStringLiteral("tP2RefOutOrgsContractTypesForm"); }
    const TCardFields &CardFields() const override;
};

class tp2RefElementManagers : public TRefCardElement
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit tp2RefElementManagers(QObject *AOwner = nullptr) : TRefCardElement(AOwner) {}
    QString TableName() const override { return QStringLiteral("ORGS"); }
    QString SQLText() const override;
    QString GetEditFormClass() const override { return QStringLiteral("TEditManagersForm"); }
    QString GetSelectFormClass() const override { return QStringLiteral("tp2RefManagersForm"); }
    const TCardFields &CardFields() const override;
};
