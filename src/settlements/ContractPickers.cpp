#include "ContractPickers.h"

QString Tp2RefElementOutOrgsContractTypes::SQLText() const
{
    return QStringLiteral("select a.*,(select name from OUT_ORGS_CONTRACT_TYPES_GR where id = a.ID_OUT_ORGS_CONTRACT_TYPES_GR) as "
                          "name_OUT_ORGS_CONTRACT_TYPES_GR from  ")
           + TableName() + QStringLiteral(" a");
}

const TCardFields &Tp2RefElementOutOrgsContractTypes::CardFields() const
{
    static const TCardFields fields{
        TCardField{QStringLiteral("NAME"), QStringLiteral("EditName"), TCardKind::TextTyped, 0, nullptr, true},
        TCardField{QStringLiteral("ID"), QStringLiteral("EditID"), TCardKind::Text, 0, nullptr, false},
    };
    return fields;
}

QString tp2RefElementManagers::SQLText() const
{
    return QStringLiteral("select a.* from ") + TableName() + QStringLiteral(" a where a.is_agent=1");
}

const TCardFields &tp2RefElementManagers::CardFields() const
{
    static const TCardFields fields{
        TCardField{QStringLiteral("NAME"), QStringLiteral("EditName"), TCardKind::TextTyped, 0, nullptr, true},
        TCardField{QStringLiteral("ID"), QStringLiteral("EditID"), TCardKind::Text, 0, nullptr, false},
        TCardField{QStringLiteral("ISDISABLED"), QStringLiteral("CheckIsEnabled"), TCardKind::FlagInverted, 0, nullptr, false},
        TCardField{QStringLiteral("DATE_DISABLED"), QStringLiteral("EditDateDisabled"), TCardKind::Date, 0, nullptr, false},
    };
    return fields;
}
