/*
 * Builds the page for importing buyer orders: two script grids, one for order import and one for
 * refusal export, and a check that picks the price source for the invoice. The grids share the
 * tail of their hints but store their variants in different sections. All values are
 * database-wide, and the base class moves them between store and controls.
 */
#include "ParamsFrameDocsImportPreqUnit.h"

namespace {
// Appended last to both grid hints; it starts with two line breaks so that it stands apart from
// the text before it.
const QString kDatasetVar = QStringLiteral("\r\n\r\nИспользуются переменные:\r\nDataset :TDataset - Таблица, куда "
                                           "импортируются данные.");
} // namespace

TParamsFrameDocsImportPreq::TParamsFrameDocsImportPreq(QWidget *Owner) : TParamsFrameDocsBase(Owner)
{
    setObjectName(QStringLiteral("ParamsFrameDocsImportPreq"));
    AddScriptGrid(QStringLiteral("GridPreqScripts"), QStringLiteral("Скрипты импорта заявок от покупателей"),
                  QStringLiteral("preqscripts"),
                  QStringLiteral("Можно использовать скрипты для импорта заявок. Все скрипты будут прописаны в "
                                 "дополнительном\r\nменю к кнопке \"Импорт заявки\" в форме импорта заявки.")
                      + SharedFolderHint() + kDatasetVar);
    // Needs its own section name: with "preqscripts" both grids would edit one list.
    AddScriptGrid(QStringLiteral("GridREfusalScripts"), QStringLiteral("Скрипты экспорта отказов"),
                  QStringLiteral("refusalscripts"),
                  QStringLiteral("Можно использовать скрипты для экспорта отказов. Все скрипты будут прописаны в "
                                 "дополнительном\r\nменю к кнопке \"Экспорт дефектуры\" в форме импорта заявки.")
                      + SharedFolderHint() + kDatasetVar);
    // Off does not mean "no price": by the hint, the invoice then takes the price from the card
    // index.
    QCheckBox *price = AddCheck(QStringLiteral("CheckImportPreqGetPreqPrice"),
                                QStringLiteral("Импорт заявки от покупателя:\r\nпри генерации накладной использовать цену "
                                               "в заявке"));
    SetHint(price, QStringLiteral("Если выставлен флаг, то в накладную будет взята цена, указанная в заявке.\r\nВ "
                                  "противном случае берется цена, указанная в картотеке."));
    BindCheck(price, PARAMS_DB(ImportPreqGetPreqPrice));
}
