/*
 * Builds a small settings page with the interval for resetting the database connection and a flag
 * for loading data when the goods movement form opens; both are PARAMS_APP values.
 */
#include "ParamsFrameAutoUnit.h"

TParamsFrameAUTO::TParamsFrameAUTO(QWidget *Owner) : TParamsFrameBase(Owner)
{
    setObjectName(QStringLiteral("ParamsFrameAUTO"));
    // The interval is in minutes, and the range allows 0.
    BindSpin(AddSpin(QStringLiteral("EditReconnectInterval"),
                     QStringLiteral("периодический сброс подключения к базе (в минутах)"), 0, 100000),
             PARAMS_APP(ReconnectInterval));
    BindCheck(AddCheck(QStringLiteral("CheckAutoOpenDvig"),
                       QStringLiteral("Форма \"движение товаров\": при открытии автоматически запрашивать данные. \r\nВ "
                                      "противном случае нужно будет нажимать \"Открыть/обновить\"")),
              PARAMS_APP(AutoOpenDvig));
}
