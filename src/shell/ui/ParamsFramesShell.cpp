#include "ParamsFramesShell.h"

#include "ParamsFrameMainUnit.h"
#include "ParamsFrameAutoUnit.h"
#include "ParamsFrameDocsUnit.h"
#include "ParamsFrameReferencesGoodsUnit.h"
#include "ParamsFrameReportsCrossInStoragesReasonsUnit.h"
#include "ParamsFrameReportsCrossOutStoragesReasonsUnit.h"
#include "ParamsFrameMainFormatsUnit.h"
#include "ParamsFrameMainOrgUnit.h"
#include "ParamsFrameMainTaxUnit.h"
#include "ParamsFrameMainVarsUnit.h"
#include "ParamsFrameMainVisualUnit.h"
#include "ParamsFrameAutoABCUnit.h"
#include "ParamsFrameAutoBarcodesUnit.h"
#include "ParamsFrameAutoBarcodesScanerUnit.h"
#include "ParamsFrameAutoCardsUnit.h"
#include "ParamsFrameAutoContactsDogUnit.h"
#include "ParamsFrameAutoEDO.h"
#include "ParamsFrameAutoEGAISUnit.h"
#include "ParamsFrameAutoExternalBasesUnit.h"
#include "ParamsFrameAutoGeneratorsUnit.h"
#include "ParamsFrameAutoIntegrationUnit.h"
#include "ParamsFrameAutoChannelsUnit.h"
#include "ParamsFrameAutoMarksUnit.h"
#include "ParamsFrameAutoMDLPRRUnit.h"
#include "ParamsFrameAutoMarksOtherUnit.h"
#include "ParamsFrameAutoRegistryUnit.h"
#include "ParamsFrameAutoReplicationsUnit.h"
#include "ParamsFrameAutoScanDirUnit.h"
#include "ParamsFrameAutoWeightGoodsUnit.h"

void RegisterShellParamsFrames()
{
    RegisterParamsFrame<TParamsFrameMain>(1, QStringLiteral("Общие"));
    RegisterParamsFrame<TParamsFrameAUTO>(2, QStringLiteral("Автоматизация"));
    RegisterParamsFrame<TParamsFrameDocs>(3, QStringLiteral("Документы"));
    RegisterParamsFrame<TParamsFrameReferencesGoods>(4, QStringLiteral("Справочники: Товары"), {QStringLiteral("tp2RefElementOrgs")});
    RegisterParamsFrame<TParamsFrameReportsCrossInStoragesReasons>(5, QStringLiteral("Отчеты: Кросс-отчеты: Склады и основания в приходных документах"));
    RegisterParamsFrame<TParamsFrameReportsCrossOutStoragesReasons>(6, QStringLiteral("Отчеты: Кросс-отчеты: Склады и основания в расходных документах"));
    RegisterParamsFrame<TParamsFrameMainFormats>(7, QStringLiteral("Общие: Форматы"));
    RegisterParamsFrame<TParamsFrameMainOrg>(8, QStringLiteral("Общие: Организация"), {QStringLiteral("tp2RefElementOrgs")});
    RegisterParamsFrame<TParamsFrameMainTax>(9, QStringLiteral("Общие: Налоги"));
    RegisterParamsFrame<TParamsFrameMainVArs>(10, QStringLiteral("Общие: Переменные"));
    RegisterParamsFrame<TParamsFrameMainVisual>(11, QStringLiteral("Общие: Визуальные"));
    RegisterParamsFrame<TParamsFrameAUTOABC>(12, QStringLiteral("Автоматизация: ABC-анализ"));
    RegisterParamsFrame<TParamsFrameAUTOBarcodes>(13, QStringLiteral("Автоматизация: Штрихкоды"));
    RegisterParamsFrame<TParamsFrameAUTOBarcodesScaner>(14, QStringLiteral("Автоматизация: Штрихкоды: Оборудование"));
    RegisterParamsFrame<TParamsFrameAUTOCards>(15, QStringLiteral("Автоматизация: Авторасчеты"));
    RegisterParamsFrame<TParamsFrameAUTOContactDog>(16, QStringLiteral("Автоматизация: Напоминания в контактах для редактируемых договоров"),
        {QStringLiteral("tp2RefElementContactTypes")});
    RegisterParamsFrame<TParamsFrameAUTOEDO>(17, QStringLiteral("Автоматизация: ЭДО"));
    RegisterParamsFrame<TParamsFrameAUTOEGAIS>(18, QStringLiteral("Автоматизация: ЕГАИС"));
    RegisterParamsFrame<TParamsFrameAUTOExternalBases>(19, QStringLiteral("Автоматизация: Интеграция с программами: Внешние базы"));
    RegisterParamsFrame<TParamsFrameAUTOGenerators>(20, QStringLiteral("Автоматизация: Генераторы"));
    RegisterParamsFrame<TParamsFrameAUTOIntegration>(21, QStringLiteral("Автоматизация: Интеграция с программами"));
    RegisterParamsFrame<TParamsFrameAUTOChannels>(22, QStringLiteral("Автоматизация: Каналы связи"));
    RegisterParamsFrame<TParamsFrameAUTOMarks>(23, QStringLiteral("Автоматизация: Маркировка"));
    RegisterParamsFrame<TParamsFrameAUTOMDLPRR>(24, QStringLiteral("Автоматизация:Маркировка:Регистратор выбытия"));
    RegisterParamsFrame<TParamsFrameAUTOMarksOther>(25, QStringLiteral("Автоматизация:Маркировка:Группы"));
    RegisterParamsFrame<TParamsFrameAUTORegistry>(26, QStringLiteral("Автоматизация: Реестры цен и забраковка"));
    RegisterParamsFrame<TParamsFrameAUTOReplications>(27, QStringLiteral("Автоматизация: Репликации"));
    RegisterParamsFrame<TParamsFrameAUTOScanDir>(28, QStringLiteral("Автоматизация: Сканирование каталогов"));
    RegisterParamsFrame<TParamsFrameAUTOWeightGoods>(29, QStringLiteral("Автоматизация: Весовые товары"));
}
