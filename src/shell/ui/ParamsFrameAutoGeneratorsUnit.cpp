/*
 * Builds a settings page for document numbering and the season start dates, and offers a button
 * that resets the number counters. The combos, check boxes and number fields are each bound to a
 * PARAMS_DB value as they are created. The button follows another path: its click goes to
 * Button2Click, which asks for confirmation and then calls the numbering service of the data
 * module directly, without going through the bound values.
 */
#include "ParamsFrameAutoGeneratorsUnit.h"

#include "DM.h"
#include "DocNumbering.h"
#include "zvConfirmUnit.h"

#include <QPushButton>

TParamsFrameAUTOGenerators::TParamsFrameAUTOGenerators(QWidget *Owner) : TParamsFrameBase(Owner)
{
    setObjectName(QStringLiteral("ParamsFrameAUTOGenerators"));
    // All three combos share this list and are bound by index, so the order is part of the stored
    // meaning: 0 is daily, 1 monthly, 2 quarterly, 3 yearly. Inserting or reordering entries would
    // change what values already stored stand for.
    const QStringList periods{QStringLiteral("Каждый день"), QStringLiteral("Раз в месяц"), QStringLiteral("Ежеквартально"),
                              QStringLiteral("Раз в год")};
    BindIndex(AddCombo(QStringLiteral("EditNaklRefresh"), QStringLiteral("Обновление номеров накладных:"), periods),
              PARAMS_DB(RefrNakladNomer));
    BindIndex(AddCombo(QStringLiteral("EditFacturaRefresh"), QStringLiteral("Обновление номеров счет-фактур"), periods),
              PARAMS_DB(RefrfacturaNomer));
    BindIndex(AddCombo(QStringLiteral("EditPrihOrdRefresh"), QStringLiteral("Обновление номеров приходных ордеров:"), periods),
              PARAMS_DB(RefrPrihOrdNomer));
    BindCheck(AddCheck(QStringLiteral("SkvozNaklNomSkladEdit"), QStringLiteral("Сквозной номер через склады в накладных")),
              PARAMS_DB(SkvozNakladNomerSklad));
    BindCheck(AddCheck(QStringLiteral("SkvozNaklNomOsnovEdit"), QStringLiteral("Сквозной номер через основания в накладных")),
              PARAMS_DB(SkvozNakladNomerOsnov));
    BindCheck(AddCheck(QStringLiteral("SkvozFacturaNomEdit"), QStringLiteral("Сквозной номер в счет-фактурах")),
              PARAMS_DB(SkvozfacturaNomer));
    BindCheck(AddCheck(QStringLiteral("CheckParallelFactura"), QStringLiteral("Номерация счет-фактур = № накладных")),
              PARAMS_DB(ParallelFactura));
    BindCheck(AddCheck(QStringLiteral("CheckAutoGenerateFactura"),
                       QStringLiteral("Автоматически генерировать номер счет-фактуры в накладной")),
              PARAMS_DB(AutoGenFactura));
    BindCheck(AddCheck(QStringLiteral("SkvozPrihOrdEdit"), QStringLiteral("Сквозной номер в прих. ордерах")),
              PARAMS_DB(SkvozPrihOrdNomer));
    BindCheck(AddCheck(QStringLiteral("CheckPrihOrdNotNum"), QStringLiteral("НЕ генерировать номера приходников")),
              PARAMS_DB(PrihOrdNotNum));
    BindCheck(AddCheck(QStringLiteral("CheckDisableGensInDocs"),
                       QStringLiteral("отключить счетчики номеров документов,\r\nпроверять по текущим документам\r\n"
                                      "(медленно, и есть опасность дублирования \r\nих номеров)")),
              PARAMS_DB(DisableGensInDocs));
    AddGroup(QStringLiteral("Сезонные акции:"));
    // A season start is held as two separate numbers, day and month, with limits of 31 and 12. A
    // start on 1 June is therefore day 1 and month 6, with no year.
    BindIntEdit(AddIntEdit(QStringLiteral("EditSummerBeginDay"), QStringLiteral("Начало летнего сезона"), 31),
                PARAMS_DB(SummerBeginDay));
    // The caption is empty because this month field continues the day field above, whose caption
    // covers both.
    BindIntEdit(AddIntEdit(QStringLiteral("EditSummerBeginMonth"), QString(), 12), PARAMS_DB(SummerBeginMonth));
    BindIntEdit(AddIntEdit(QStringLiteral("EditWinterBeginDay"), QStringLiteral("Начало зимнего сезона"), 31),
                PARAMS_DB(WinterBeginDay));
    BindIntEdit(AddIntEdit(QStringLiteral("EditWinterBeginMonth"), QString(), 12), PARAMS_DB(WinterBeginMonth));
    QPushButton *reset = AddButton(QStringLiteral("Button2"), QStringLiteral("Обнулить счетчики номеров"));
    reset->setToolTip(QStringLiteral("Если обнулить счетчики номеров, \r\nто при последующих запросах номеров программа "
                                     "\r\nперепроверит текущие их значения."));
    // The button has no bound parameter, so its effect does not wait for the page to be saved.
    connect(reset, &QPushButton::clicked, this, &TParamsFrameAUTOGenerators::Button2Click);
}

// Runs in the click itself. ClearGens is reached only after a confirmed answer and only when a
// data module exists; without one the method ends silently.
void TParamsFrameAUTOGenerators::Button2Click()
{
    // Only the answer 1 continues; any other result leaves the counters untouched.
    if (GetConfirm(QStringLiteral("Переинициализировать счетчики номеров?")) != 1)
        return;
    // Under a wait cursor; "Операция завершена" when done.
    if (TDM *dm = DM())
        dm->Numbering().ClearGens();
}
