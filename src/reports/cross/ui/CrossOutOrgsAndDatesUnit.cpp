/*
 * Sets up the shared counterparties-and-dates window for outgoing documents, with its own caption
 * and print group.
 */
#include "CrossOutOrgsAndDatesUnit.h"

TCrossOutOrgsAndDatesForm::TCrossOutOrgsAndDatesForm(QWidget *parent)
    : TCrossOrgsAndDatesBase(parent, Caption(), TCrossDirection::Out, QStringLiteral("КроссОтчетКонтрагентыИДатыВРасходныхДокументах"))
{
    setObjectName(QStringLiteral("CrossOutOrgsAndDatesForm"));
    FormCreate();
}
