#pragma once
// The staff and classifier books of the club: ranks of performers (RANKS), performers
// (organisations with IS_PERFORMER = 1, with their rank and curator flag) and service job
// types (SERVICE_JOB_TYPES). The managers book is tp2RefElementManagers (ContractPickers.h).
//
// Card rules: NAME is written as typed (an empty name is an empty text, never Null); an empty
// ID writes Null; "Активен" shows and writes the negation of ISDISABLED; a rank's position 0
// (or empty) writes Null; a performer's rank 0 writes Null; an empty DATE_DISABLED writes Null.
// Every save through the performers book writes IS_PERFORMER = 1.
#include "RefCardValues.h"

class tp2RefElementRanks : public TRefCardElement
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit tp2RefElementRanks(QObject *AOwner = nullptr) : TRefCardElement(AOwner) {}
    QString TableName() const override { return QStringLiteral("RANKS"); }
    QString SQLText() const override { return QStringLiteral("select * from ") + TableName(); }
    QString GetEditFormClass() const override { return QStringLiteral("TEditRanksForm"); }
    QString GetSelectFormClass() const override { return QStringLiteral("tp2RefRanksForm"); }
    const TCardFields &CardFields() const override;
};

class tp2RefElementPerformers : public TRefCardElement
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit tp2RefElementPerformers(QObject *AOwner = nullptr) : TRefCardElement(AOwner) {}
    QString TableName() const override { return QStringLiteral("ORGS"); }
    QString SQLText() const override;
    QString GetEditFormClass() const override { return QStringLiteral("TEditPerformersForm"); }
    QString GetSelectFormClass() const override { return QStringLiteral("tp2RefPerformersForm"); }
    const TCardFields &CardFields() const override;
    void OnSetValues(QObject *Form) override;
};

class tp2RefElementServiceJobTypes : public TRefCardElement
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit tp2RefElementServiceJobTypes(QObject *AOwner = nullptr) : TRefCardElement(AOwner) {}
    QString TableName() const override { return QStringLiteral("SERVICE_JOB_TYPES"); }
    QString SQLText() const override { return QStringLiteral("select * from ") + TableName(); }
    QString GetEditFormClass() const override { return QStringLiteral("TEditServiceJobTypesForm"); }
    QString GetSelectFormClass() const override { return QStringLiteral("tp2RefServiceJobTypesForm"); }
    const TCardFields &CardFields() const override;
};

// Contact types (CONTACT_TYPES): the name, the ID and "Активен", as the service job types.
class tp2RefElementContactTypes : public TRefCardElement
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit tp2RefElementContactTypes(QObject *AOwner = nullptr) : TRefCardElement(AOwner) {}
    QString TableName() const override { return QStringLiteral("CONTACT_TYPES"); }
    QString GetEditFormClass() const override { return QStringLiteral("TEditContactTypesForm"); }
    QString GetSelectFormClass() const override { return QStringLiteral("tp2RefContactTypesForm"); }
    const TCardFields &CardFields() const override;
};
