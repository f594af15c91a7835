/*
 * Lists the outside codes with the names of both organisations, describes their card, and supplies
 * the check made before the card closes and the conditions of the list's filters. Those conditions
 * rely on the alias "a" that SQLText gives the codes table, so the two must change together.
 */
#include "p2RefElementOrgCodesUnit.h"

QString tp2RefElementOrgCodes::SQLText() const
{
    // The left joins keep a code whose internal organisation is Null, and coalesce then gives it
    // the common caption; b is the internal organisation, c the external one.
    return QStringLiteral("select a.*,coalesce(b.name,'{Общий}') as name_orgs_internal,c.Name as name_orgs_external,"
                          "b.address as address_orgs_internal  from ") +
           TableName() + QStringLiteral(" a left join orgs b on a.id_orgs_internal = b.id ") +
           QStringLiteral(" left join orgs c on a.id_orgs_external = c.id ");
}

const TCardFields &tp2RefElementOrgCodes::CardFields() const
{
    static const TCardFields fields{
        TCardField{QStringLiteral("ID_ORGS_INTERNAL"), QStringLiteral("EditID_ORGS_Internal"), TCardKind::Ref, 0, nullptr, false},
        TCardField{QStringLiteral("ID_ORGS_EXTERNAL"), QStringLiteral("EditID_ORGS_External"), TCardKind::Ref, 0, nullptr, false},
        TCardField{QStringLiteral("CODE"), QStringLiteral("EditCode"), TCardKind::TextTyped, 0, nullptr, true},
        TCardField{QStringLiteral("IS_DEFAULT"), QStringLiteral("CheckIsDefault"), TCardKind::Flag, 0, nullptr, false},
    };
    return fields;
}

QString OrgCodesCardWarning(const TCardValues &Values)
{
    // The values are keyed by control name, not by column. A missing counterparty, empty or 0, is
    // reported before a missing code.
    const Variant external = Values.value(QStringLiteral("EditID_ORGS_External"));
    if (external.isNullOrEmpty() || external.toInt64() == 0)
        return QStringLiteral("Необходимо указать код контрагента");
    if (Values.value(QStringLiteral("EditCode")).toString().isEmpty())
        return QStringLiteral("Необходимо указать внешний код");
    return QString();
}

QString OrgCodesInternalCondition(qint64 IDOrg)
{
    return IDOrg ? QStringLiteral("a.id_orgs_internal = ") + QString::number(IDOrg) : QString();
}

QString OrgCodesExternalCondition(qint64 IDOrg)
{
    return IDOrg ? QStringLiteral("a.id_orgs_external = ") + QString::number(IDOrg) : QString();
}
