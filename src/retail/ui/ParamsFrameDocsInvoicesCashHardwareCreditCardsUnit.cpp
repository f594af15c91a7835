/*
 * Lays out the payment settings from top to bottom, binding controls as it creates them: a script
 * path with a button that frees the loaded script, two payment combos tied to settings by item
 * position, and a grid of extra scripts backed by an ini file.
 */
#include "ParamsFrameDocsInvoicesCashHardwareCreditCardsUnit.h"

#include "CashUtilsUnit.h"
#include "ParamsFramesCash.h"

TParamsFrameDocsInvoicesCashHardwareCreditCards::TParamsFrameDocsInvoicesCashHardwareCreditCards(QWidget *Owner)
    : TParamsFrameBase(Owner)
{
    setObjectName(QStringLiteral("ParamsFrameDocsInvoicesCashHardwareCreditCards"));
    QLineEdit *card = AddFileEdit(QStringLiteral("EditRTLCreditCardScript"),
                                  QStringLiteral("- скрипт для работы с банковской картой"), CashScriptFileFilter);
    // The button calls FreeCreditCardScript directly and leaves the path in the edit as it is.
    AddFreeScriptButton(card, QStringLiteral("Button7"), [] { FreeCreditCardScript(); });
    BindText(card, PARAMS_APP(RTLCreditCardScript));
    BindIndex(AddCombo(QStringLiteral("EditRTLCreditCardMode"), QStringLiteral("- модификатор для карт оплаты"),
                       {QStringLiteral("Бн (безнал)"), QStringLiteral("БК (карта)")}),
              PARAMS_APP(RTLCreditCardMode));
    // Item positions are the stored values, and they differ from the combo above: there "Бн" is 0
    // and "БК" is 1, here cash is 0, "БК" 1 and "Бн" 2. The two numbers cannot be compared or
    // copied across.
    BindIndex(AddCombo(QStringLiteral("EditRTLDefaultPayMode"), QStringLiteral("- модификатор по-умолчанию"),
                       {QStringLiteral("Наличный расчет"), QStringLiteral("БК (Карта)"), QStringLiteral("Бн (Безналичный)")}),
              PARAMS_APP(RTLDefaultPayMode));
    // The first string of a pair is the field name used in the file, the second the column title
    // on screen; renaming the first would lose touch with entries already saved.
    BindScriptVariantsFile(AddGrid(QStringLiteral("GridCashScripts"), QStringLiteral("Дополнительные скрипты для чека розницы:")),
                           QStringLiteral("cash_adv_scripts.ini"), QStringLiteral("cash_adv_scripts"),
                           {{QStringLiteral("name"), QStringLiteral("Имя варианта")},
                            {QStringLiteral("value"), QStringLiteral("Файл-скрипт")},
                            {QStringLiteral("hotkey"), QStringLiteral("Гор.клав.")}});
}
