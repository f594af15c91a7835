#pragma once
// Assortment plans (ASSORT_GROUPS): a plan is a name; the name edit takes the column's length
// from the metadata, and a code typed in the code field is written as the ID (empty: Null, the
// database gives one).
#include "RefCardValues.h"

class Tp2RefElementAssortGroups : public TRefCardElement
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit Tp2RefElementAssortGroups(QObject *AOwner = nullptr) : TRefCardElement(AOwner) {}
    QString TableName() const override { return QStringLiteral("ASSORT_GROUPS"); }
    QString SQLText() const override { return QStringLiteral("select a.* from ") + TableName() + QStringLiteral(" a"); }
    QString GetEditFormClass() const override { return QStringLiteral("TP2EditAssortGroupsForm"); }
    QString GetSelectFormClass() const override { return QStringLiteral("tP2RefAssortGroupsForm"); }
    const TCardFields &CardFields() const override;
};
