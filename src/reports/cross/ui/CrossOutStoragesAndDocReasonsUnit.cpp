/*
 * Sets up the shared storages-and-reasons window for outgoing documents, giving the base its
 * caption, print group and a further section name.
 */
#include "CrossOutStoragesAndDocReasonsUnit.h"

TCrossOutStoragesAndDocReasonsForm::TCrossOutStoragesAndDocReasonsForm(QWidget *parent)
    : TCrossStoragesAndDocReasonsBase(parent, Caption(), TCrossDirection::Out, QStringLiteral("КроссОтчетСкладыИОснованияВРасходныхДокументах"),
                                      QStringLiteral("SumRSStorageUnitScriptsSection"))
{
    setObjectName(QStringLiteral("CrossOutStoragesAndDocReasonsForm"));
    FormCreate();
}
