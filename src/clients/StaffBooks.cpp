/*
 * Supplies the select statements and the column-to-control tables from which the shared card base
 * class fills and stores the edit forms of the staff and classifier books. Each table is a
 * function-local static, built at the first call and handed out by reference from then on. Only
 * the performers book adds a storing step of its own, because its rows lie in ORGS among other
 * organisations.
 */
#include "StaffBooks.h"

const TCardFields &tp2RefElementRanks::CardFields() const
{
    static const TCardFields fields{
        CardField("NAME", "EditName", TCardKind::TextTyped, true),
        CardField("ID", "EditID", TCardKind::Text),
        CardField("ISDISABLED", "CheckIsEnabled", TCardKind::FlagInverted),
        CardField("RANK_ORDER", "EditOrder", TCardKind::IntNullZero),
    };
    return fields;
}

// The rank name comes from a subselect, not a join, so a performer without a rank stays in the
// list with a Null name_rank.
QString tp2RefElementPerformers::SQLText() const
{
    return QStringLiteral("select a.*,(select name from ranks where id = a.id_ranks) as name_rank from ") + TableName()
           + QStringLiteral(" a where a.is_performer=1");
}

const TCardFields &tp2RefElementPerformers::CardFields() const
{
    static const TCardFields fields{
        CardField("NAME", "EditName", TCardKind::TextTyped, true),
        CardField("ID", "EditID", TCardKind::Text),
        CardField("ISDISABLED", "CheckIsEnabled", TCardKind::FlagInverted),
        CardField("ID_RANKS", "EditRank", TCardKind::Ref),
        CardField("IS_CURATOR", "CheckIsCurator", TCardKind::Flag),
        CardField("DATE_DISABLED", "EditDateDisabled", TCardKind::Date),
    };
    return fields;
}

// IS_PERFORMER has no control in CardFields, so it is set here; without it a new performer would
// be missing from the select above.
void tp2RefElementPerformers::OnSetValues(QObject *Form)
{
    TRefCardElement::OnSetValues(Form);
    SetValue(QStringLiteral("IS_PERFORMER"), Variant(1));
}

const TCardFields &tp2RefElementServiceJobTypes::CardFields() const
{
    static const TCardFields fields{
        CardField("NAME", "EditName", TCardKind::TextTyped, true),
        CardField("ID", "EditID", TCardKind::Text),
        CardField("ISDISABLED", "CheckIsEnabled", TCardKind::FlagInverted),
    };
    return fields;
}

// The temporary dies at the end of this call, but the reference stays valid because it points to
// the static table inside the other class's method.
const TCardFields &tp2RefElementContactTypes::CardFields() const { return tp2RefElementServiceJobTypes().CardFields(); }
