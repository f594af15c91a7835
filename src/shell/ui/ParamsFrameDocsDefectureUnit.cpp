#include "ParamsFrameDocsDefectureUnit.h"

TParamsFrameDocsDefecture::TParamsFrameDocsDefecture(QWidget *Owner) : TParamsFrameDocsBase(Owner)
{
    setObjectName(QStringLiteral("ParamsFrameDocsDefecture"));
    // A plain edit: its button had no action. An empty database value shows this workstation's
    // key (the getter's rule); a save writes it to the database.
    BindText(AddEdit(QStringLiteral("EditIntegrationExtDefectScript"), QStringLiteral("Командная строка, скрипт")),
             PARAMS_DB(IntegrationExtDefectScript));
}
