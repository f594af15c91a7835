#pragma once
// Units of measure (UNITS): the name, the code in the Russian classifier of units, and the
// conventional symbols and coded letter designations, international and Russian. Every text
// column is written through Null-when-empty; the code is shown only.
#include "RefCardValues.h"

class Tp2RefElementUnits : public TRefCardElement
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit Tp2RefElementUnits(QObject *AOwner = nullptr) : TRefCardElement(AOwner) {}
    QString TableName() const override { return QStringLiteral("units"); }
    QString SQLText() const override { return QStringLiteral("select a.* from ") + TableName() + QStringLiteral(" a"); }
    QString GetEditFormClass() const override { return QStringLiteral("TP2EditUnitsForm"); }
    QString GetSelectFormClass() const override { return QStringLiteral("tp2RefUnitsForm"); }
    const TCardFields &CardFields() const override;
};
