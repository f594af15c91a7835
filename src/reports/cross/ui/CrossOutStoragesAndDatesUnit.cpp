/*
 * Sets up the shared storages-and-dates window for outgoing documents, with its own caption and
 * print group.
 */
#include "CrossOutStoragesAndDatesUnit.h"

TCrossOutStoragesAndDatesForm::TCrossOutStoragesAndDatesForm(QWidget *parent)
    : TCrossStoragesAndDatesBase(parent, Caption(), TCrossDirection::Out, QStringLiteral("КроссОтчетСкладыИДатыВРасходныхДокументах"))
{
    setObjectName(QStringLiteral("CrossOutStoragesAndDatesForm"));
    FormCreate();
}
