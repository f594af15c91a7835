/*
 * Offers one file edit for the script that confirms or signs electronic documents by hand, bound
 * through PARAMS_DB to EDOConfirmScript.
 */
#include "ParamsFrameAutoEDO.h"

TParamsFrameAUTOEDO::TParamsFrameAUTOEDO(QWidget *Owner) : TParamsFrameBase(Owner)
{
    setObjectName(QStringLiteral("ParamsFrameAUTOEDO"));
    BindText(AddFileEdit(QStringLiteral("EditEdoConfirmScript"),
                         QStringLiteral("Скрипт для ручного подтверждения (подписания) \r\nдокументов в ЭДО:"),
                         QStringLiteral("PAS files (*.pas)|*.pas|All files (*.*)|*.*")),
             PARAMS_DB(EDOConfirmScript));
}
