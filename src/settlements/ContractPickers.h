#pragma once
// The reference elements the contract editors bind to: typical client contracts
// (OUT_ORGS_CONTRACT_TYPES, with the name of their group), managers (organisations with
// IS_AGENT = 1) and services (SERVICE_JOBS with their weekly templates SERVICE_JOB_TMPL as the
// detail table). Their list and edit forms are found by class name and live with the club books.
//
// Card rules of the services beyond the framework's: the money edits show two decimals and an
// empty text for 0; PRICE and PRICE_MIN write Null for empty or 0, as do the three performer's
// fees; the maximum discount is stored as minus its absolute value (15 and -15 both store -15),
// Null when the edit is empty. A template's day is the item position (the empty item writes
// Null), its times are Null while their box is unticked, its duration 0 writes Null.
// Every save through the managers book writes IS_AGENT = 1.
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
    void OnSetValues(QObject *Form) override;
};

class tp2RefElementServiceJobs : public TRefCardElement
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit tp2RefElementServiceJobs(QObject *AOwner = nullptr) : TRefCardElement(AOwner) {}
    QString TableName() const override { return QStringLiteral("SERVICE_JOBS"); }
    QString TableNameDetail() const override { return QStringLiteral("SERVICE_JOB_TMPL"); }
    QString SQLText() const override;
    QString SQLTextDetail() const override;
    QString GetEditFormClass() const override { return QStringLiteral("TEditServiceJobsForm"); }
    QString GetEditFormClassDetail() const override { return QStringLiteral("TEditServiceJobTmplForm"); }
    QString GetSelectFormClass() const override { return QStringLiteral("tP2RefServiceJobsForm"); }
    QString GetSelectFormClassDetail() const override { return QStringLiteral("tP2RefServiceJobsForm"); }
    const TCardFields &CardFields() const override;
    void OnGetValues(QObject *Form) override;
    void OnSetValues(QObject *Form) override;
    void OnGetValuesDetail(QObject *Form) override;
    void OnSetValuesDetail(QObject *Form) override;

    // The controls of the template card (times: the check boxes and the time edits, a time as
    // the fraction of a day).
    static const TCardFields &TemplateCardFields();
    // The days of the template's day list: an empty item, then Monday to Sunday.
    static QStringList WeekDayItems();
    // The stored maximum discount for the edit's text (Null when empty).
    static Variant MaxDiscountValue(const QString &Text);
};
