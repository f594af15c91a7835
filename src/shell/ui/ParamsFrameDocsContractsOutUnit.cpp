/*
 * Builds the page for buyer contracts in its constructor: four integer edits, each tied to a
 * database-wide setting, and a grid of script variants. Each edit is created inside its bind call,
 * so it exists before the binding receives it. Loading and saving go through these bindings in the
 * base class; nothing here reads a setting itself.
 */
#include "ParamsFrameDocsContractsOutUnit.h"

TParamsFrameDocsContractsOut::TParamsFrameDocsContractsOut(QWidget *Owner) : TParamsFrameDocsBase(Owner)
{
    setObjectName(QStringLiteral("ParamsFrameDocsContractsOut"));
    // The sleep values: any negative value is "not set"; the pay deadline: exactly -1.
    BindIntEditOrNone(AddNumberEdit(QStringLiteral("EditOutOrgsContractsDefaultDaysSleep"),
                                    QStringLiteral("количество дней заморозки по-умолчанию"), false),
                      PARAMS_DB(OutOrgsContractsDefaultDaysSleep), true);
    // A stored -5 shows an empty edit here, and saving that empty edit writes -1.
    BindIntEditOrNone(AddNumberEdit(QStringLiteral("EditOutOrgsContractsMaxCountSleep"),
                                    QStringLiteral("максимальное количество заморозок на один документ"), false),
                      PARAMS_DB(OutOrgsContractsMaxCountSleep), true);
    BindIntEditOrNone(AddNumberEdit(QStringLiteral("EditOutOrgsContractsMaxDaysSleep"),
                                    QStringLiteral("максимальное количество дней заморозки на один документ"), false),
                      PARAMS_DB(OutOrgsContractsMaxDaysSleep), true);
    // With false, a stored -5 does not count as empty; -1 does.
    BindIntEditOrNone(AddNumberEdit(QStringLiteral("EditOutOrgsContractsDefaultDaysPayDeadline"),
                                    QStringLiteral("срок оплаты  договора по-умолчанию"), false),
                      PARAMS_DB(OutOrgsContractsDefaultDaysPayDeadline), false);
    // The section name is where the saved variants are found, so renaming it would leave them
    // unread.
    AddScriptGrid(QStringLiteral("GridExportContractsOut"),
                  QStringLiteral("Скрипты экспорта реестра договоров с покупателями:"),
                  QStringLiteral("export_contractsout_scripts"));
}
