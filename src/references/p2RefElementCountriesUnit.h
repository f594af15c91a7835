#pragma once
// Countries (COUNTRIES): the target of outside-name registration; cities and organisations
// point to them.
#include "RefCardValues.h"

class Tp2RefElementCountries : public TRefCardElement
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit Tp2RefElementCountries(QObject *AOwner = nullptr) : TRefCardElement(AOwner) {}
    QString TableName() const override { return QStringLiteral("COUNTRIES"); }
    QString GetEditFormClass() const override { return QStringLiteral("TEditCountriesForm"); }
    QString GetSelectFormClass() const override { return QStringLiteral("tp2RefCountriesForm"); }
    const TCardFields &CardFields() const override;
};
