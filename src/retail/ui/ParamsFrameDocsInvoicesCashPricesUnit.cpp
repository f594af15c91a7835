/*
 * Builds the receipt price rules: a grid of pricing scripts, permissions to edit prices, rounding
 * options and three optional limits. Controls are created first in screen order and bound
 * afterwards in the order of saving, which is different. Ordinary settings use the stock bindings.
 * The limits go through bindLimit, which spreads one edit over two settings, a number and a flag
 * saying whether the limit applies, so that an empty edit can mean "no limit".
 */
#include "ParamsFrameDocsInvoicesCashPricesUnit.h"

#include "zvDBGridControl.h"

namespace {
// Tells script authors which variables they can use and that the file names are shared by the
// workplaces, which is why a path should hold on each of them.
const QString kScriptsHint = QStringLiteral(
    "Можно использовать скрипты для общей расценки в чеках, \r\nаналогично скриптам расценки в накладных.\r\n\r\nИмена "
    "файлов сохраняются глобально для всех рабочих мест, поэтому путь должен быть \r\nуниверсальный. Можно использовать "
    "$(SHAREDDIR) для использования общего каталога\r\n(см. закладку \"общие\").\r\n\r\nИспользуются "
    "переменные:\r\n\r\nDataset :TDataset - Таблица, над которой происходит действие\r\nEqualPercentFormula :integer = "
    "Формула расчета наценки от цены производителя\". Порядковый номер в настроечном списке.\r\nReestrDop60 :boolean = "
    "Дополнительное ограничение 60%...\r\nFirstPercentType :integer = Расчет налогов в наценке от цены "
    "производителя\r\nIsOutput :boolean = true\r\nCurrentDocPercent :double  = Текущая скидка в документе. Может быть "
    "переопределена в скрипте. Однако за расчет цен отвечает скрипт.\r\nCurrentOsnov : string = Текущее основание "
    "по-умолчанию. Если используется наличный чек, то есть не используется ни одна из предустановленных скидок, \r\n    "
    "                                 то это основание можно здесь переопределить");
} // namespace

// Local variables hold the controls until the second half of the constructor, where they are
// bound.
TParamsFrameDocsInvoicesCashPrices::TParamsFrameDocsInvoicesCashPrices(QWidget *Owner) : TParamsFrameBase(Owner)
{
    setObjectName(QStringLiteral("ParamsFrameDocsInvoicesCashPrices"));
    TzvDBGrid *scripts = AddGrid(QStringLiteral("GridCashPriceScripts"), QStringLiteral("Общие скрипты расценки в чеке:"));
    SetHint(scripts, kScriptsHint);
    // The position is what gets stored: 0 is no restriction, 1 a warning and 2 a ban on the sale.
    // Inserting an item in the middle would change the meaning of saved values.
    QComboBox *firstPercent = AddCombo(QStringLiteral("CheckRosnBadFirstPercent"),
                                       QStringLiteral("Ограничение продаж для товаров\nс превышением процента наценки:"),
                                       {QStringLiteral("Нет ограничений"), QStringLiteral("Предупреждать о превышении"),
                                        QStringLiteral("Запрет продажи")});
    QCheckBox *canChange = AddCheck(QStringLiteral("CheckRosnCanChangePrice"), QStringLiteral("Разрешить прямое редактирование цены"));
    QCheckBox *canChangeNull =
        AddCheck(QStringLiteral("CheckRosnCanChangePriceIfNullIDPR"),
                 QStringLiteral("Разрешить прямое редактирование цены, если товар без ссылки на карточку"));
    // A text edit and not a spin box, because the field has to be able to stay empty; a spin box
    // would show some number in its place.
    QLineEdit *positive = AddIntEdit(QStringLiteral("EditDiscountsPositiveNacenVal"),
                                     QStringLiteral("Минимальная допустимая коммерческая наценка при скидках"));
    SetHint(positive, QStringLiteral("Оставить поле пустым, \r\nесли контроль минимально допустимой наценки не нужен."));
    // The general limit and the one labelled "ЖВНЛС" below are separate pairs of settings, so
    // either can be switched off by itself.
    QLineEdit *maxDiscount = AddIntEdit(QStringLiteral("EditMaxRosndiscounts"), QStringLiteral("Максимальная допустимая скидка для товаров"));
    SetHint(maxDiscount, QStringLiteral("Оставить поле пустым, \r\nесли контроль максимально допустимой скидки не нужен."));
    QLineEdit *maxDiscountVital = AddIntEdit(QStringLiteral("EditMaxRosnDiscountsIsLiveneed"), QStringLiteral("ЖВНЛС"));
    SetHint(maxDiscountVital, QStringLiteral("Оставить поле пустым, \r\nесли контроль максимально допустимой скидки не нужен."));
    QCheckBox *skRovn = AddCheck(QStringLiteral("CheckDefaultSkRovn"), QStringLiteral("Округлять сумму до 10 копеек при скидках"));
    SetHint(skRovn, QStringLiteral("Подбивать сумму с огруглением до 10 копеек.\r\n(Корректируется цена в последней строчке чека)"));
    // The bounds 2 and 4 are the range the hint promises to the user; keep the two in step.
    QSpinBox *digits = AddSpin(QStringLiteral("EditCenaDigits"), QStringLiteral("Округление цены при скидках (знаков)"), 2, 4);
    SetHint(digits, QStringLiteral("Округлять цену при скидках до указанного количества знаков.\r\nРазрешены округления 2, 3, 4 "
                                   "знака. 2 знака - целые копейки."));
    QCheckBox *noRound = AddCheck(QStringLiteral("CheckDisableRoundForCashPay"),
                                  QStringLiteral("Запрет всех округлений чеках не за наличный расчет"));

    // Saved in this order.
    BindScriptVariants(scripts, true, QStringLiteral("pricecashscripts"),
                       {{QStringLiteral("name"), QStringLiteral("Имя варианта")},
                        {QStringLiteral("value"), QStringLiteral("Файл-скрипт")},
                        {QStringLiteral("HINT"), QStringLiteral("Подсказка")},
                        {QStringLiteral("hotkey"), QStringLiteral("Набор гор. клавиш")},
                        {QStringLiteral("BARCODE"), QStringLiteral("Штрихкод")}});
    // From here the order departs from the screen: the two price permissions come before the
    // restriction combo that is shown above them.
    BindCheck(canChange, PARAMS_DB(RosnCanChangePrice));
    BindCheck(canChangeNull, PARAMS_DB(RosnCanChangePriceIfNullIDPR));
    BindIndex(firstPercent, PARAMS_DB(RosnbadFirstPercent));
    BindCheck(skRovn, PARAMS_DB(DefaultSkRovn));
    BindCheck(noRound, PARAMS_DB(DisableRoundForCashPay));
    BindSpin(digits, PARAMS_DB(CenaDigits));
    // The first accessor of a call is the number and the second its on/off flag. The names differ
    // by the ending "val" alone, but the types int and bool keep them from being swapped.
    bindLimit(positive, PARAMS_DB(DiscountsPositiveNacenval), PARAMS_DB(DiscountsPositiveNacen));
    bindLimit(maxDiscount, PARAMS_DB(MaxRosnDiscountsval), PARAMS_DB(MaxRosnDiscounts));
    bindLimit(maxDiscountVital, PARAMS_DB(MaxRosnDiscountsIsliveneedval), PARAMS_DB(MaxRosnDiscountsIsliveneed));
}

// Joins one edit to a number and a flag. On loading, the number is shown when the flag is set and
// the edit is left empty otherwise, whatever number is stored. On saving, the flag is worked out
// from whether the edit has text.
void TParamsFrameDocsInvoicesCashPrices::bindLimit(QLineEdit *Edit, const TParamsAccess<int> &Value,
                                                   const TParamsAccess<bool> &Flag)
{
    // Registered under the storage and key of the number; the flag is read and written inside the
    // lambdas and has no binding of its own. The accessors are captured by value because the
    // references are gone when the lambdas run.
    Bind(
        Edit, Value.Storage, Value.Key,
        [Edit, Value, Flag] { Edit->setText(Flag.Get() ? QString::number(Value.Get()) : QString()); },
        [Edit, Value, Flag] {
            // Looks at the text and not at the number, so "0" switches on a limit of 0, while an
            // empty edit or one with just spaces switches the limit off.
            const bool on = !Edit->text().trimmed().isEmpty();
            // The number is written even when the limit is off; the flag written after it decides
            // whether the next load shows it.
            Value.Set(IntEditValue(Edit));
            Flag.Set(on);
        });
}
