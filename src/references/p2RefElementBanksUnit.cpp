#include "p2RefElementBanksUnit.h"

QString Tp2RefElementBanks::SQLText() const
{
    return QStringLiteral("select a.*,b.name as name_CITY,b.Name_English as NameEng_CITY,c.name as name_country,c.name_english as "
                          "NAMEENG_COUNTRY  from BANKS a left join CITIES b on a.id_cities = b.id  left join countries c on "
                          "b.id_countries = c.ID");
}

const TCardFields &Tp2RefElementBanks::CardFields() const
{
    static const TCardFields fields{
        TCardField{QStringLiteral("NAME"), QStringLiteral("EditName"), TCardKind::TextTyped, 0, nullptr, true},
        TCardField{QStringLiteral("BIK"), QStringLiteral("EditBIK"), TCardKind::Text, 0, nullptr, true},
        TCardField{QStringLiteral("INN"), QStringLiteral("EditINN"), TCardKind::Text, 0, nullptr, true},
        TCardField{QStringLiteral("CORR_ACCOUNT"), QStringLiteral("EditKSHET"), TCardKind::Text, 0, nullptr, true},
        TCardField{QStringLiteral("ID_CITIES"), QStringLiteral("EditCity"), TCardKind::Ref, 0, nullptr, false},
        TCardField{QStringLiteral("ISDISABLED"), QStringLiteral("EditEnabled"), TCardKind::FlagInverted, 0, nullptr, false},
        TCardField{QStringLiteral("ID"), QStringLiteral("EditID"), TCardKind::Text, 0, nullptr, false},
    };
    return fields;
}
