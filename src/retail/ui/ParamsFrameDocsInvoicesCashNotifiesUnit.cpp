/*
 * Creates the warning texts, the stock threshold and the automatic notices switch in screen order
 * and binds them to database-wide settings at once, with no logic of its own beyond that.
 */
#include "ParamsFrameDocsInvoicesCashNotifiesUnit.h"

// Controls are not kept in variables, because nothing after the binding needs them; the order of
// the calls is therefore both the order on screen and the order of binding.
TParamsFrameDocsInvoicesCashNotifies::TParamsFrameDocsInvoicesCashNotifies(QWidget *Owner) : TParamsFrameBase(Owner)
{
    setObjectName(QStringLiteral("ParamsFrameDocsInvoicesCashNotifies"));
    BindMemo(AddMemo(QStringLiteral("CheckReceptWarning"), QStringLiteral("сообщение при выборе рецептурного товара")),
             PARAMS_DB(CheckReceptWarning));
    BindMemo(AddMemo(QStringLiteral("CheckMinQuantityWarning"), QStringLiteral("сообщение об остатке <= минимального")),
             PARAMS_DB(CheckMinQuantityWarning));
    BindMemo(AddMemo(QStringLiteral("CheckRequiredWarning"),
                     QStringLiteral("сообщение о заканчивающемся товаре из обязательного ассортимента")),
             PARAMS_DB(CheckRequiredWarning));
    // A number among the texts: the remaining quantity at which, by its label, the
    // required-assortment notice is triggered.
    BindIntEdit(AddIntEdit(QStringLiteral("CheckRequiredMinValue"), QStringLiteral("минимальный остаток для активации уведомления")),
                PARAMS_DB(CheckRequiredMinValue));
    BindMemo(AddMemo(QStringLiteral("CheckRequiredBlock"),
                     QStringLiteral("сообщение для блокировки продажи в нуль товаров из обязательного ассортимента")),
             PARAMS_DB(CheckRequiredBlock));
    // The line break inside the caption splits a long label over two lines; the text of the
    // notices themselves is not edited here.
    BindCheck(AddCheck(QStringLiteral("CheckCashMessagesAuto"),
                       QStringLiteral("Автоматические уведомления в чеке розницы при пробитии чека\n(по настройкам в "
                                      "справочнике \"Уведомления в чеках розницы\")")),
              PARAMS_DB(CashMessagesAuto));
}
