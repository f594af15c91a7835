#include "p2RefElementCitiesUnit.h"

QString Tp2RefElementCities::SQLText() const
{
    return QStringLiteral("select a.*,b.name as Name_country,b.Name_English as NameEng_country from ") + TableName()
           + QStringLiteral(" a left join countries b on a.id_countries") + QStringLiteral(" = b.ID");
}

const TCardFields &Tp2RefElementCities::CardFields() const
{
    static const TCardFields fields{
        TCardField{QStringLiteral("NAME"), QStringLiteral("EditName"), TCardKind::TextTyped, 0, nullptr, true},
        TCardField{QStringLiteral("ID_COUNTRIES"), QStringLiteral("EditCountry"), TCardKind::Ref, 0, nullptr, false},
        TCardField{QStringLiteral("NAME_ENGLISH"), QStringLiteral("EditNameEng"), TCardKind::Text, 0, nullptr, false},
        TCardField{QStringLiteral("ID"), QStringLiteral("EditID"), TCardKind::Text, 0, nullptr, false},
    };
    return fields;
}
