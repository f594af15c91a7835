/*
 * Builds a page of one script grid and two checks that limit an order, all kept in the
 * database-wide settings, with loading and saving left to the base class.
 */
#include "ParamsFrameDocsDefectUnit.h"

TParamsFrameDocsDefect::TParamsFrameDocsDefect(QWidget *Owner) : TParamsFrameDocsBase(Owner)
{
    setObjectName(QStringLiteral("ParamsFrameDocsDefect"));
    // The section differs from the "preqscripts" one of the buyer-order import page, so the two
    // grids keep separate lists although their hints read alike.
    AddScriptGrid(QStringLiteral("GridImportInternalPreqScripts"),
                  QStringLiteral("Скрипты импорта внутренних заявок со складов:"), QStringLiteral("import_preq_scripts"),
                  QStringLiteral("Можно использовать скрипты для импорта заявок. Все скрипты будут прописаны в "
                                 "дополнительном\r\nменю к кнопке \"Импорт заявки\" в форме импорта заявки."));
    BindCheck(AddCheck(QStringLiteral("CheckPreqUseAdvGroups"),
                       QStringLiteral("Заявка от покупателей: ограничить заказ только товарами, имеющими ссылку на "
                                      "товарную группу")),
              PARAMS_DB(PreqUseAdvGroups));
    // Bound to a setting of its own, so both limits can be on together.
    BindCheck(AddCheck(QStringLiteral("CheckPreqUseOnlyACC_PLAN"),
                       QStringLiteral("Ограничить заказ только товарами, входящими в ассортиментный план (или "
                                      "обязательный ассортимент)")),
              PARAMS_DB(PreqUseOnlyACC_PLAN));
}
