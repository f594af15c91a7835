#pragma once
// Outside codes of counterparties (ORGS_CODES): per counterparty (ID_ORGS_EXTERNAL), the code
// under which one of our organisations (ID_ORGS_INTERNAL), or all of them (Null, listed as
// "{Общий}"), is known in that counterparty's reference book; CODE may be a pattern with "%";
// IS_DEFAULT marks the code sent by default for the pair. Rights "REF:ORGCODES" and ":EDIT".
#include "RefCardValues.h"

class tp2RefElementOrgCodes : public TRefCardElement
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit tp2RefElementOrgCodes(QObject *AOwner = nullptr) : TRefCardElement(AOwner) {}
    QString TableName() const override { return QStringLiteral("orgs_codes"); }
    QString SQLText() const override;
    QString GetEditFormClass() const override { return QStringLiteral("TEditOrgCodesForm"); }
    QString GetSelectFormClass() const override { return QStringLiteral("Tp2RefOrgCodesForm"); }
    const TCardFields &CardFields() const override;
};

// "Принять" of the code's card: the warning that keeps the card open ("Необходимо указать код
// контрагента" without a counterparty, "Необходимо указать внешний код" without a code), or
// empty text when the card may close.
QString OrgCodesCardWarning(const TCardValues &Values);

// The list's two filter conditions: "a.id_orgs_internal = " / "a.id_orgs_external = " with the
// ID, or empty text (no filter) for 0.
QString OrgCodesInternalCondition(qint64 IDOrg);
QString OrgCodesExternalCondition(qint64 IDOrg);
