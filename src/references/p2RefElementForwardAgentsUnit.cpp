/*
 * Binds the four edited columns of FORWARD_AGENTS to the controls of the card; ISDISABLED goes
 * through the inverted flag kind, so its control shows the opposite of the stored value.
 */
#include "p2RefElementForwardAgentsUnit.h"

const TCardFields &Tp2RefElementForwardAgents::CardFields() const
{
    static const TCardFields fields{
        TCardField{QStringLiteral("NAME"), QStringLiteral("EditName"), TCardKind::TextTyped, 0, nullptr, true},
        TCardField{QStringLiteral("COMMENTS"), QStringLiteral("EditComments"), TCardKind::Text, 0, nullptr, false},
        TCardField{QStringLiteral("ID"), QStringLiteral("EditID"), TCardKind::Text, 0, nullptr, false},
        TCardField{QStringLiteral("ISDISABLED"), QStringLiteral("EditEnabled"), TCardKind::FlagInverted, 0, nullptr, false},
    };
    return fields;
}
