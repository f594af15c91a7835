#include "p2RefElementCuratorsUnit.h"

QString tp2RefElementCurators::SQLText() const
{
    return QStringLiteral("select a.* from ") + TableName() + QStringLiteral(" a where a.is_curator=1");
}

const TCardFields &tp2RefElementCurators::CardFields() const
{
    static const TCardFields fields{
        TCardField{QStringLiteral("NAME"), QStringLiteral("EditName"), TCardKind::TextTyped, 0, nullptr, true},
        TCardField{QStringLiteral("ID"), QStringLiteral("EditID"), TCardKind::Text, 0, nullptr, false},
        TCardField{QStringLiteral("ISDISABLED"), QStringLiteral("CheckIsEnabled"), TCardKind::FlagInverted, 0, nullptr, false},
        TCardField{QStringLiteral("DATE_DISABLED"), QStringLiteral("EditDateDisabled"), TCardKind::Date, 0, nullptr, false},
    };
    return fields;
}

void tp2RefElementCurators::OnSetValues(QObject *Form)
{
    TRefCardElement::OnSetValues(Form);
    SetValue(QStringLiteral("IS_CURATOR"), Variant(1));
}
