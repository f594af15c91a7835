#include "p2RefElementCuratorsUnit.h"

QString TRefElementOrgsOfRole::SQLText() const
{
    return QStringLiteral("select a.* from ") + TableName() + QStringLiteral(" a where a.") + FFlag.toLower() + QStringLiteral("=1");
}

const TCardFields &TRefElementOrgsOfRole::CardFields() const
{
    static const TCardFields fields{
        TCardField{QStringLiteral("NAME"), QStringLiteral("EditName"), TCardKind::TextTyped, 0, nullptr, true},
        TCardField{QStringLiteral("ID"), QStringLiteral("EditID"), TCardKind::Text, 0, nullptr, false},
        TCardField{QStringLiteral("ISDISABLED"), QStringLiteral("CheckIsEnabled"), TCardKind::FlagInverted, 0, nullptr, false},
        TCardField{QStringLiteral("DATE_DISABLED"), QStringLiteral("EditDateDisabled"), TCardKind::Date, 0, nullptr, false},
    };
    return fields;
}

void TRefElementOrgsOfRole::OnSetValues(QObject *Form)
{
    TRefCardElement::OnSetValues(Form);
    SetValue(FFlag, Variant(1));
}
