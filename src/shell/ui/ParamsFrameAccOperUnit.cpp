/*
 * Builds a settings page with a single grid of export scripts, kept under the key
 * export_accoper_scripts; AddScriptGrid and the base class do the rest.
 */
#include "ParamsFrameAccOperUnit.h"

TParamsFrameAccOper::TParamsFrameAccOper(QWidget *Owner) : TParamsFrameDocsBase(Owner)
{
    setObjectName(QStringLiteral("ParamsFrameAccOper"));
    AddScriptGrid(QStringLiteral("GridExportAccOper"), QStringLiteral("Скрипты экспорта операции со счетами:"),
                  QStringLiteral("export_accoper_scripts"),
                  QStringLiteral("Можно использовать скрипты для экспорта документов. Все скрипты будут прописаны в "
                                 "дополнительном\r\nменю к кнопке \"Экспорт\" в документе.\r\n"));
}
