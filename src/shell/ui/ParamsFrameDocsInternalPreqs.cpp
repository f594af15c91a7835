/*
 * Builds a page with a single check bound through PARAMS_APP, so the limit to the current storage
 * belongs to the local settings, not the database.
 */
#include "ParamsFrameDocsInternalPreqs.h"

TParamsFrameDocsInternalPreqs::TParamsFrameDocsInternalPreqs(QWidget *Owner) : TParamsFrameDocsBase(Owner)
{
    setObjectName(QStringLiteral("ParamsFrameDocsInternalPreqs"));
    BindCheck(AddCheck(QStringLiteral("CheckPreqUseDefaultStorage"),
                       QStringLiteral("Заявки разрешены только от текущего склада")),
              PARAMS_APP(PreqUseDefaultStorage));
}
