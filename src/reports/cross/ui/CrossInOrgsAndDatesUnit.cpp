/*
 * Hands the base the incoming direction and a print group, then calls FormCreate() last.
 */
#include "CrossInOrgsAndDatesUnit.h"

TCrossInOrgsAndDatesForm::TCrossInOrgsAndDatesForm(QWidget *parent)
    : TCrossOrgsAndDatesBase(parent, Caption(), TCrossDirection::In, QStringLiteral("КроссОтчетКонтрагентыИДатыВПриходныхДокументах"))
{
    setObjectName(QStringLiteral("CrossInOrgsAndDatesForm"));
    FormCreate();
}
