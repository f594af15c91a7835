#include "p2RefElementDivisionsUnit.h"

#include "DataModule.h"
#include "ServiceRegistry.h"

QString tp2RefElementDivisions::SQLText() const
{
    return QStringLiteral("select a.*,(select name from orgs where id = a.id_parent_org) as name_parent from ") + TableName() +
           QStringLiteral(" a where a.is_division=1");
}

const TCardFields &tp2RefElementDivisions::CardFields() const
{
    static const TCardFields fields{
        TCardField{QStringLiteral("NAME"), QStringLiteral("EditName"), TCardKind::TextTyped, 0, nullptr, true},
        TCardField{QStringLiteral("ID"), QStringLiteral("EditID"), TCardKind::Text, 0, nullptr, false},
        TCardField{QStringLiteral("ID_PARENT_ORG"), QStringLiteral("EditParent"), TCardKind::Ref, 0, nullptr, false},
        TCardField{QStringLiteral("ISDISABLED"), QStringLiteral("CheckIsEnabled"), TCardKind::FlagInverted, 0, nullptr, false},
        TCardField{QStringLiteral("DATE_DISABLED"), QStringLiteral("EditDateDisabled"), TCardKind::Date, 0, nullptr, false},
    };
    return fields;
}

void tp2RefElementDivisions::OnSetValues(QObject *Form)
{
    TRefCardElement::OnSetValues(Form);
    SetValue(QStringLiteral("IS_DIVISION"), Variant(1));
}

QString DivisionsStorageCaption()
{
    QString caption;
    if (std::shared_ptr<IDMInterface> dm = GetService<IDMInterface>()) {
        const Variant v = dm->GET_DB_VARS(QStringLiteral("ORGS_IS_STORAGE_NAME"));
        if (!v.isNullOrEmpty())
            caption = v.toString();
    }
    return caption.isEmpty() ? QStringLiteral("склад") : caption;
}
