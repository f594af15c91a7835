#pragma once
// Cities (CITIES), each in a country or in none.
#include "RefCardValues.h"

class Tp2RefElementCities : public TRefCardElement
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit Tp2RefElementCities(QObject *AOwner = nullptr) : TRefCardElement(AOwner) {}
    QString TableName() const override { return QStringLiteral("CITIES"); }
    QString SQLText() const override;
    QString GetEditFormClass() const override { return QStringLiteral("TEditCitiesForm"); }
    QString GetSelectFormClass() const override { return QStringLiteral("tp2RefCitiesForm"); }
    const TCardFields &CardFields() const override;
};
