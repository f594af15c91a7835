/*
 * Passes the incoming direction, a print group and one more fixed string to the base, names the
 * window, then calls FormCreate().
 */
#include "CrossInStoragesAndDocReasonsUnit.h"

TCrossInStoragesAndDocReasonsForm::TCrossInStoragesAndDocReasonsForm(QWidget *parent)
    : TCrossStoragesAndDocReasonsBase(parent, Caption(), TCrossDirection::In, QStringLiteral("КроссОтчетСкладыИОснованияВПриходныхДокументах"),
                                      QStringLiteral("SumPRStorageUnitScriptsSection"))
{
    setObjectName(QStringLiteral("CrossInStoragesAndDocReasonsForm"));
    FormCreate();
}
