/*
 * Describes the card of an organisation group: its name and its ID, each bound to an edit control.
 */
#include "p2RefElementOrgGroupsUnit.h"

const TCardFields &tp2RefElementOrgGroups::CardFields() const
{
    static const TCardFields fields{
        TCardField{QStringLiteral("NAME"), QStringLiteral("EditName"), TCardKind::TextTyped, 0, nullptr, true},
        TCardField{QStringLiteral("ID"), QStringLiteral("EditID"), TCardKind::Text, 0, nullptr, false},
    };
    return fields;
}
