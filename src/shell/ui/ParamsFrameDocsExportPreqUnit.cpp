/*
 * Builds a page that stores two script paths and one price flag for exporting supplier orders in
 * the database-wide settings; it runs no script itself.
 */
#include "ParamsFrameDocsExportPreqUnit.h"

TParamsFrameDocsExportPreq::TParamsFrameDocsExportPreq(QWidget *Owner) : TParamsFrameDocsBase(Owner)
{
    setObjectName(QStringLiteral("ParamsFrameDocsExportPreq"));
    BindText(AddScriptEdit(QStringLiteral("EditExport_out_preq_filename"),
                           QStringLiteral("Стандартный скрипт экспорта заявок поставщикам \r\n(для контрагентов, где не "
                                          "указан свой вариант):")),
             PARAMS_DB(ExportOutPreqFilename));
    // Kept apart from the standard script because, by its caption, this one runs after the
    // particular or standard script and does not replace it.
    BindText(AddScriptEdit(QStringLiteral("EditExport_out_preq_adv_filename"),
                           QStringLiteral("Дополнительный скрипт экспорта заявок поставщикам\r\n(выполняется после "
                                          "частного или стандартного):")),
             PARAMS_DB(ExportOutPreqAdvFilename));
    // The pointer is kept in a local because both the hint and the binding need the same box.
    QCheckBox *original = AddCheck(QStringLiteral("EditExportOutPreqOriginalPrices"),
                                   QStringLiteral("Передавать оригинальную цену в заявке"));
    SetHint(original,
            QStringLiteral("Параметр передается скриптам в качестве переменной VARExportOutPreqOriginalPrices,\r\nfalse - "
                           "скрипт будет использовать цену в заявке\r\ntrue - скрипт использует цену прайс-листа "
                           "оригинальную.\r\n\r\nВ-общем, скрипт сам определяет, какую цену передавать, но для "
                           "централизации\r\nработы этого параметра используется данная настройка."));
    // What is stored is the bare flag: by the hint, true asks the script for the original price of
    // the price list and false for the price in the order.
    BindCheck(original, PARAMS_DB(ExportOutPreqOriginalPrices));
}
