/*
 * Edits the settings for automatic recalculation of cards: how sales not yet written off are
 * linked to cards, and over how many days the average retail price is taken.
 */
#include "ParamsFrameAutoCardsUnit.h"

TParamsFrameAUTOCards::TParamsFrameAUTOCards(QWidget *Owner) : TParamsFrameBase(Owner)
{
    setObjectName(QStringLiteral("ParamsFrameAUTOCards"));
    // The list position is stored, so the order is fixed: 0 links all, 1 needs equal sale prices,
    // 2 turns linking off, and 3 accepts prices up to 25% lower, so 20% lower fits and 30% does
    // not.
    BindIndex(AddCombo(QStringLiteral("EditPeresParamKart"), QStringLiteral("Авторасчет несписанных продаж:"),
                       {QStringLiteral("Связывать все"), QStringLiteral("Связывать только при совпадении цен продажи"),
                        QStringLiteral("Не связывать потерянные продажи с карточками автоматически"),
                        QStringLiteral("Связывать только при отклонении цен вниз до 25%")}),
              PARAMS_DB(PeresParamKart));
    BindCheck(AddCheck(QStringLiteral("EditPeresParamKartCheckCens"),
                       QStringLiteral("Пересчитать цены продажи во всех непроданных карточках по последнему приходу")),
              PARAMS_DB(PeresParamKartCheckCens));
    BindCheck(AddCheck(QStringLiteral("EditPeresParamFutureKartDisable"),
                       QStringLiteral("Запретить привязывать продажи к карточкам, \r\nпоступившим позже, при авторасчете.")),
              PARAMS_DB(PeresParamFutureKartDisable));
    BindIntEdit(AddIntEdit(QStringLiteral("EditAVGPricesDays"),
                           QStringLiteral("Период расчета средневзвешенной розничной цены в приходах (в днях)")),
                PARAMS_DB(AVGPricesDays));
}
