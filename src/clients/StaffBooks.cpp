#include "StaffBooks.h"

namespace {

TCardField SF(const char *column, const char *control, TCardKind kind, bool length = false)
{
    return TCardField{QString::fromLatin1(column), QString::fromLatin1(control), kind, 0, nullptr, length};
}

} // namespace

const TCardFields &tp2RefElementRanks::CardFields() const
{
    static const TCardFields fields{
        SF("NAME", "EditName", TCardKind::TextTyped, true),
        SF("ID", "EditID", TCardKind::Text),
        SF("ISDISABLED", "CheckIsEnabled", TCardKind::FlagInverted),
        SF("RANK_ORDER", "EditOrder", TCardKind::IntNullZero),
    };
    return fields;
}

QString tp2RefElementPerformers::SQLText() const
{
    return QStringLiteral("select a.*,(select name from ranks where id = a.id_ranks) as name_rank from ") + TableName()
           + QStringLiteral(" a where a.is_performer=1");
}

const TCardFields &tp2RefElementPerformers::CardFields() const
{
    static const TCardFields fields{
        SF("NAME", "EditName", TCardKind::TextTyped, true),
        SF("ID", "EditID", TCardKind::Text),
        SF("ISDISABLED", "CheckIsEnabled", TCardKind::FlagInverted),
        SF("ID_RANKS", "EditRank", TCardKind::Ref),
        SF("IS_CURATOR", "CheckIsCurator", TCardKind::Flag),
        SF("DATE_DISABLED", "EditDateDisabled", TCardKind::Date),
    };
    return fields;
}

void tp2RefElementPerformers::OnSetValues(QObject *Form)
{
    TRefCardElement::OnSetValues(Form);
    SetValue(QStringLiteral("IS_PERFORMER"), Variant(1));
}

const TCardFields &tp2RefElementServiceJobTypes::CardFields() const
{
    static const TCardFields fields{
        SF("NAME", "EditName", TCardKind::TextTyped, true),
        SF("ID", "EditID", TCardKind::Text),
        SF("ISDISABLED", "CheckIsEnabled", TCardKind::FlagInverted),
    };
    return fields;
}
