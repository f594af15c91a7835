#pragma once
// The reference elements the contract editors bind to: typical client contracts
// (OUT_ORGS_CONTRACT_TYPES, with the name of their group, and their typical service rows
// OUT_ORGS_CTYPES_SPEC_SJ as the detail table), the groups of typical contracts, managers
// (organisations with IS_AGENT = 1) and services (SERVICE_JOBS with their weekly templates
// SERVICE_JOB_TMPL as the detail table). Their list and edit forms are found by class name.
//
// Card rules of a typical contract beyond the framework's: SUMMARY, DAYS and VISITORS_COUNT
// write Null for empty or 0 (and show 0 as empty); MAX_SLEEP_DAYS writes Null only for an empty
// edit, 0 stays 0, and a Null shows an empty edit; TIME_START and TIME_END are Null while their
// box is unticked and show as an unticked 00:00 when Null; ISCOMMON checked writes 1;
// "Активен" is the negation of ISDISABLED. A typical service row writes its PRICE as entered
// (0 and empty write 0) and QUANTITY 0 or empty as Null.
//
// Card rules of the services beyond the framework's: the money edits show two decimals and an
// empty text for 0; PRICE and PRICE_MIN write Null for empty or 0, as do the three performer's
// fees; the maximum discount is stored as minus its absolute value (15 and -15 both store -15),
// Null when the edit is empty. A template's day is the item position (the empty item writes
// Null), its times are Null while their box is unticked, its duration 0 writes Null.
// Every save through the managers book writes IS_AGENT = 1.
#include "RefCardValues.h"
#include "p2RefElementCuratorsUnit.h"

class Tp2RefElementOutOrgsContractTypes : public TRefCardElement
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit Tp2RefElementOutOrgsContractTypes(QObject *AOwner = nullptr) : TRefCardElement(AOwner) {}
    QString TableName() const override { return QStringLiteral("OUT_ORGS_CONTRACT_TYPES"); }
    QString SQLText() const override;
    QString GetEditFormClass() const override { return QStringLiteral("TEditOutOrgsContractTypesForm"); }
    QString GetSelectFormClass() const override { return QStringLiteral("tP2RefOutOrgsContractTypesForm"); }
    QString TableNameDetail() const override { return QStringLiteral("OUT_ORGS_CTYPES_SPEC_SJ"); }
    QString SQLTextDetail() const override;
    QString GetEditFormClassDetail() const override { return QStringLiteral("TEditOrgsSpecSJForm"); }
    QString GetSelectFormClassDetail() const override { return QStringLiteral("tP2RefOutOrgsContractTypesForm"); }
    const TCardFields &CardFields() const override;
    void OnGetValues(QObject *Form) override;
    void OnSetValues(QObject *Form) override;
    void OnGetValuesDetail(QObject *Form) override;
    void OnSetValuesDetail(QObject *Form) override;

    // The controls of a service row's card (the service, the price, the quantity).
    static const TCardFields &SpecRowCardFields();
    // MAX_SLEEP_DAYS for the edit's text: Null when empty, else the number (0 stays 0).
    static Variant MaxSleepDaysValue(const QString &Text);
    // A service row's price for the edit's text: as entered, empty as 0.
    static Variant SpecPriceValue(const QString &Text);
};

class Tp2RefElementOutOrgsContractTypeGroups : public TRefCardElement
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit Tp2RefElementOutOrgsContractTypeGroups(QObject *AOwner = nullptr) : TRefCardElement(AOwner) {}
    QString TableName() const override { return QStringLiteral("OUT_ORGS_CONTRACT_TYPES_GR"); }
    QString GetEditFormClass() const override { return QStringLiteral("TEditOutOrgsContractTypeGroupsForm"); }
    QString GetSelectFormClass() const override { return QStringLiteral("tP2RefOutOrgsContractTypeGroupsForm"); }
    const TCardFields &CardFields() const override;
};

// Managers: the organisations with IS_AGENT = 1.
class tp2RefElementManagers : public TRefElementOrgsOfRole
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit tp2RefElementManagers(QObject *AOwner = nullptr) : TRefElementOrgsOfRole(AOwner, "IS_AGENT") {}
    QString GetEditFormClass() const override { return QStringLiteral("TEditManagersForm"); }
    QString GetSelectFormClass() const override { return QStringLiteral("tp2RefManagersForm"); }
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
