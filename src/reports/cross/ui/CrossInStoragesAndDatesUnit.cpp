/*
 * Supplies the incoming direction and print group to the base; FormCreate() follows the object
 * name.
 */
#include "CrossInStoragesAndDatesUnit.h"

TCrossInStoragesAndDatesForm::TCrossInStoragesAndDatesForm(QWidget *parent)
    : TCrossStoragesAndDatesBase(parent, Caption(), TCrossDirection::In, QStringLiteral("КроссОтчетСкладыИДатыВПриходныхДокументах"))
{
    setObjectName(QStringLiteral("CrossInStoragesAndDatesForm"));
    FormCreate();
}
