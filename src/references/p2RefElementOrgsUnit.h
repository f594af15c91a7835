#pragma once
// The organisations book: one counterparty or unit of our own (ORGS, told apart by role
// flags) with its bank accounts (detail ORGS_ACCOUNTS).
//
// - Moving the element to another organisation makes that organisation's default account
//   (ID_ACCOUNT_DEFAULT) the current detail row; setting the same ID again keeps the detail.
// - SetDefault_ACC makes the current detail row the default account, saves the organisation
//   and reloads whatever shows it (an owner list, its accounts, an owner bound field).
// - The card needs the right "REF:ORGS:CARD" or "REF:ORGS:EDIT" (else "Нет доступа к карточкам
//   контрагента данной группе пользователей"); it is saved only with "REF:ORGS:EDIT", and the
//   telephone is changed only with "REF:ORGS:EDIT:TELEPHONE". A stored acceptance type that
//   the card cannot show is reported as an error alert and shown as the first item.
// - An account saved without a bank stores ID_BANKS Null and is still listed.
#include "RefCardValues.h"
#include "zvRefElementUnit.h"

class tp2RefElementOrgs : public TzvRefElement
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit tp2RefElementOrgs(QObject *AOwner = nullptr);

    void SetID(const QString &Value) override;
    QString TableName() const override { return QStringLiteral("ORGS"); }
    QString TableNameDetail() const override { return QStringLiteral("orgs_accounts"); }
    QString SQLText() const override;
    QString SQLTextDetail() const override;
    QString GetEditFormClass() const override { return QStringLiteral("TEditOrgsForm"); }
    QString GetEditFormClassDetail() const override { return QStringLiteral("TEditOrg_ACCForm"); }
    QString GetSelectFormClass() const override { return QStringLiteral("tP2RefOrgsForm"); }
    void OnGetValues(QObject *Form) override;
    void OnGetValuesDetail(QObject *Form) override;
    void OnSetValues(QObject *Form) override;
    void OnSetValuesDetail(QObject *Form) override;

    void SetDefault_ACC();

private:
    mutable QString FSQLText;
};

// The card's controls and columns, and the account editor's.
const TCardFields &OrgCardFields();
const TCardFields &OrgAccountCardFields();

// The names of the main VAT types by MAIN_NDS_TYPE: "", "С НДС", "Без НДС" (the card's list
// and the list's column); any other value gives the empty text.
const QStringList &OrgMainNDSTypeNames();
QString OrgMainNDSTypeName(const Variant &Value);
// The card's item lists.
const QStringList &OrgMDLPSentTypeItems();
const QStringList &OrgFirstNacenTypeItems();
const QStringList &OrgFirstPercFormulaGNVLSItems();

// The caption of the buyer flag: the database variable ORGS_IS_OUT_ORGS_NAME when it holds
// text, else "Покупатель".
QString OrgsIsOutOrgsCaption();

// "Принять" of the card: true when the card may close with OK. Not registered in the marking
// service together with a STORAGE_ID asks for a confirmation first.
bool OrgCardMayClose(const TCardValues &Values);

// The rights keys of the organisations book.
namespace orgs_rights {
inline const QString Ref = QStringLiteral("REF:ORGS");
inline const QString Card = QStringLiteral("REF:ORGS:CARD");
inline const QString Edit = QStringLiteral("REF:ORGS:EDIT");
inline const QString EditTelephone = QStringLiteral("REF:ORGS:EDIT:TELEPHONE");
inline const QString Delete = QStringLiteral("REF:ORGS:DELETE");
} // namespace orgs_rights

// The current user's right (false without a current user).
bool RefCheckPolicy(const QString &Key);
