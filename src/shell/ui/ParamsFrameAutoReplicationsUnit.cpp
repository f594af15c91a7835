/*
 * Builds a settings page with two intervals for replication, one in minutes and one in days, each
 * bound to its own parameter.
 */
#include "ParamsFrameAutoReplicationsUnit.h"

TParamsFrameAUTOReplications::TParamsFrameAUTOReplications(QWidget *Owner) : TParamsFrameBase(Owner)
{
    setObjectName(QStringLiteral("ParamsFrameAUTOReplications"));
    // The range starts at -1, so code that reads this value must expect -1 and 0 as well as real
    // intervals.
    BindSpin(AddSpin(QStringLiteral("editPackageInterval"), QStringLiteral("Частота генерации обновлений (в минутах)"), -1,
                     100000),
             PARAMS_APP(AutoPackageInterval));
    BindSpin(AddSpin(QStringLiteral("EditMailMissInterval"),
                     QStringLiteral("Частота автоматической отправки запросов\r\nна обновления в случае получения "
                                    "пакетов с \r\nпропущенным интервалом (в днях)"),
                     1, 30),
             PARAMS_DB(MailMissInterval));
}
