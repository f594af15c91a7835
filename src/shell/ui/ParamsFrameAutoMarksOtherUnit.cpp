/*
 * Builds a settings page of product-group filters for kinds of marked goods, from tobacco to
 * antiseptics. Each filter is a text field bound to a PARAMS_DB value, and three of them are
 * followed by a check box that limits the marking demand to goods flagged in the receipt. A local
 * lambda creates the filter fields so that each one gets its hint the same way; the list syntax
 * itself is only described to the user, not parsed here.
 */
#include "ParamsFrameAutoMarksOtherUnit.h"

TParamsFrameAUTOMarksOther::TParamsFrameAUTOMarksOther(QWidget *Owner) : TParamsFrameBase(Owner)
{
    setObjectName(QStringLiteral("ParamsFrameAUTOMarksOther"));
    const QString codedHint = QStringLiteral("Список групп перечисляется через запятую или точку с запятой\r\nЕсли "
                                             "кодовая группа, то требуется наличие знака % (либо *) "
                                             "(ЛК%,ПВ%,ТТ%,01%)\r\nЧисловые коды указывают простым числом.");
    // In the K:XX form the number before the colon is the group type and the rest is the code, so
    // 7:222 means code 222 of type 7.
    const QString groupHint = QStringLiteral(
        "Список кодовых групп перечисляется через запятую или точку с запятой.\r\nЕсли нужно указать альтернативную "
        "группу, то использовать шаблон: K:XX, где K - тип группы, XX - код группы\r\nнапример: 1:123, 7:222");
    const QString needMarking = QStringLiteral("Требовать марку только при наличии пометки о маркировке в приходе");
    // Returns the field unbound, so the caller still has to bind it. Control names are plain ASCII
    // and go through QLatin1String; captions are Cyrillic and need fromUtf8.
    auto filter = [this](const char *name, const char *caption, const QString &hint) {
        QLineEdit *e = AddEdit(QLatin1String(name), QString::fromUtf8(caption));
        SetHint(e, hint);
        return e;
    };
    // Tobacco and milk take the hint with % masks, while the filters below take the K:XX hint. The
    // hint has to match the syntax that each filter accepts.
    BindText(filter("EditFilterNNTobacco", "Фильтр групп табачных изделий", codedHint), PARAMS_DB(FilterNNTobacco));
    BindText(filter("EditFilterNNMilk", "Фильтр групп молочных изделий", codedHint), PARAMS_DB(FilterNNMilk));
    BindText(filter("EditFilterNNWater", "Фильтр групп минеральных вод", groupHint), PARAMS_DB(FilterNNWater));
    BindText(filter("EditFilterNNBad", "Фильтр групп БАД", groupHint), PARAMS_DB(FilterNNBad));
    BindCheck(AddCheck(QStringLiteral("EditFilterNNBadNeedIsMarking"), needMarking), PARAMS_DB(FilterNNBadNeedIsMarking));
    BindText(filter("EditFilterNNMIZD", "Фильтр групп Медизделий", groupHint), PARAMS_DB(FilterNNMIZD));
    BindCheck(AddCheck(QStringLiteral("EditFilterNNMIZDNeedIsMarking"), needMarking), PARAMS_DB(FilterNNMIZDNeedIsMarking));
    BindText(filter("EditFilterNNASEPT", "Фильтр групп Антисептиков", groupHint), PARAMS_DB(FilterNNASEPT));
    BindCheck(AddCheck(QStringLiteral("EditFilterNNAseptNeedIsMarking"), needMarking), PARAMS_DB(FilterNNASEPTNeedIsMarking));
}
