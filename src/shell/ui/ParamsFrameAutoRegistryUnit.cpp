/*
 * Builds a settings page for looking up registry prices and for detecting rejected drug series.
 * Each control is bound to its parameter as it is created, mostly through PARAMS_DB. Two values
 * are addressed by their stored name through ParamsDBVar with an explicit type, as is the price
 * algorithm, and one display option is a PARAMS_APP value. The searches and scans that use these
 * settings run elsewhere.
 */
#include "ParamsFrameAutoRegistryUnit.h"

TParamsFrameAUTORegistry::TParamsFrameAUTORegistry(QWidget *Owner) : TParamsFrameBase(Owner)
{
    setObjectName(QStringLiteral("ParamsFrameAUTORegistry"));
    // The number in each caption equals the index that is bound, so the two must stay in step.
    // Choice 3 tries agreed codes first and barcodes second, and 4 does the reverse; 0 turns the
    // search off.
    BindIndex(AddCombo(QStringLiteral("EditRegistryPricesAlgorithm"), QStringLiteral("Алгоритм поиска цен реестра:"),
                       {QStringLiteral("0) Не искать цену реестра"), QStringLiteral("1) Согласованные коды"),
                        QStringLiteral("2) Штрихкоды"), QStringLiteral("3) (1), потом (2)"),
                        QStringLiteral("4) (2), потом (1)")}),
              ParamsDBVar<int>(QStringLiteral("registrypricesalgorithm")));
    BindCheck(AddCheck(QStringLiteral("EditCheckReestrOnlyForLiveneed"),
                       QStringLiteral("Поиск в реестре - только для жизненно-важных препаратов")),
              PARAMS_DB(CheckReestrOnlyForLiveneed));
    BindCheck(AddCheck(QStringLiteral("CheckAllowChangeReestrManually"),
                       QStringLiteral("Разрешить редактирование реестра цен вручную")),
              PARAMS_DB(AllowChangeReestrManually));
    BindCheck(AddCheck(QStringLiteral("CheckAutoScanBadSeries"),
                       QStringLiteral("Автоматическое сканирование прихода на наличие брака")),
              PARAMS_DB(AutoScanBadSeries));
    BindCheck(AddCheck(QStringLiteral("CheckAutoScanBadSeriesRosn"),
                       QStringLiteral("Автоматическое сканирование чека розницы на наличие брака")),
              PARAMS_DB(AutoScanBadSeriesRosn));
    // The only value on this page bound through PARAMS_APP; the two scanning flags above it are
    // PARAMS_DB values.
    BindCheck(AddCheck(QStringLiteral("CheckAutoShowBadSeriesRosn"),
                       QStringLiteral("Автоматическое отображение информации о браке в чеке розницы")),
              PARAMS_APP(AutoShowBadSeriesRosn));
    QCheckBox *repeal = AddCheck(QStringLiteral("CheckBadSeriesRepealNeedConfirm"),
                                 QStringLiteral("Для активации письма отмены брака требуется наше подтверждение"));
    // The rule in the hint has two ways to lift a rejection: confirmation is not required, or it
    // is required and has been given. With the box on and a repeal letter still unconfirmed, the
    // series stays rejected.
    SetHint(repeal, QStringLiteral("Требуется наше подтверждение письма отмены в базе (по-умолчанию включено).\r\n\r\nЕсли "
                                   "к забракованной серии указано письмо отмены,\r\nто забраковка серии отменяется и не "
                                   "будет видна в отчетах по браку, \r\nно только в том случае, если не требуется "
                                   "локальное подтверждение  или оно требуется и оно есть."));
    // The value is named by string, so the template argument has to agree with the type used
    // wherever else this name is read.
    BindCheck(repeal, ParamsDBVar<bool>(QStringLiteral("BS_REPEAL_NEED_CONFIRM")));
    QCheckBox *confirm = AddCheck(QStringLiteral("CheckConfirmBadSeriaInInvoice"),
                                  QStringLiteral("Предупреждать о забракованных товарах при сохранении накладной"));
    SetHint(confirm, QStringLiteral("Если включена данная опция, то при сохранении накладной, если были найдены "
                                    "забракованные серии, \r\nпотребуется подтверждение сохранения."));
    BindCheck(confirm, PARAMS_DB(ConfirmBadSeriaInInvoice));
    // A percentage, so the field is limited to 100. By its caption 0 is a mode of its own, not a
    // weak threshold: it brings back the comparison by first word.
    BindIntEdit(AddIntEdit(QStringLiteral("EditBadSeriesFindPercent"),
                           QStringLiteral("- минимальный процент совпадения слов в сравниваемых наименованиях \r\n(0 - "
                                          "выключено, работает старый механизм сверки по совпадению первого слова)"),
                           100),
                ParamsDBVar<int>(QStringLiteral("BS_FIND_PERCENT")));
}
