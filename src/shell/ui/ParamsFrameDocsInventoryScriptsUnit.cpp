/*
 * Builds a page of two script grids, one for exporting and one for importing inventories, each
 * with its own section of the database-wide settings.
 */
#include "ParamsFrameDocsInventoryScriptsUnit.h"

TParamsFrameDocsInventoryScripts::TParamsFrameDocsInventoryScripts(QWidget *Owner) : TParamsFrameDocsBase(Owner)
{
    setObjectName(QStringLiteral("ParamsFrameDocsInventoryScripts"));
    // The shared-folder text is added to both hints because the stored paths serve every
    // workstation, so a path must be valid on all of them.
    AddScriptGrid(QStringLiteral("GridInventoryExport"), QStringLiteral("Скрипты экспорта инвентаризации"),
                  QStringLiteral("exportinventarscripts"),
                  QStringLiteral("Все скрипты будут прописаны в дополнительном меню к кнопке \"Экспорт "
                                 "инвентаризации\" в инвентаризационной ведомости.")
                      + SharedFolderHint());
    AddScriptGrid(QStringLiteral("GridInventoryImport"), QStringLiteral("Скрипты импорта инвентаризаций"),
                  QStringLiteral("importinventarscripts"), QStringLiteral("Скрипты импорта инвентаризаций.") + SharedFolderHint());
}
