/*
 * Builds the general receipt page from top to bottom, tying each control to its setting right
 * where the control is made. A control is kept in a local variable where it also needs a hint; the
 * others are passed straight into their Bind call. Settings come through PARAMS_APP or PARAMS_DB,
 * and the choice is made per control, so neighbours on the page may belong to different groups.
 * The page has no logic of its own after construction: loading and saving run through the
 * bindings.
 */
#include "ParamsFrameDocsInvoicesCashUnit.h"

#include <QDoubleSpinBox>

namespace {
// Six pairs of lines, a mode's title and then its explanation. The titles repeat the items of the
// journal combo in the same order, so a change to one has to be made in the other.
const QString kJournalHint = QStringLiteral(
    "Резервный журнал не ведется\r\nИспользуется, когда нет необходимости в ведении резервного журнала.\r\n"
    "Резервный журнал - в момент сохранения состава чека\r\nЗапись в журнал производится при сохранении чека в базе данных.\r\n"
    "Резервный журнал - до состава чека\r\nЗапись в журнал производится перед сохранением чека в базе данных.\r\n"
    "Резервный журнал - до чека\r\nЗапись в журнал производится перед печатью и сохранением чека.\r\n"
    "Резервный журнал - сразу после печати чека\r\nЗапись в журнал производится сразу после печати чека в ККМ.\r\n"
    "Резервный журнал - перед печатью чека\r\nЗапись в журнал производится непосредственно перед печатью чека в ККМ.");
} // namespace

TParamsFrameDocsInvoicesCash::TParamsFrameDocsInvoicesCash(QWidget *Owner) : TParamsFrameBase(Owner)
{
    setObjectName(QStringLiteral("ParamsFrameDocsInvoicesCash"));
    // The mode is bound by its index, so the order of the items is part of the setting: 0 is no
    // journal, 1 is at the saving of the receipt's lines, 5 is just before printing. Putting a new
    // item in the middle would give the stored numbers another meaning. The object name starts
    // with "Check" although this is a combo.
    QComboBox *journal = AddCombo(QStringLiteral("CheckRosnJournal"), QString(),
                                  {QStringLiteral("Резервный журнал не ведется"),
                                   QStringLiteral("Резервный журнал - в момент сохранения состава чека"),
                                   QStringLiteral("Резервный журнал - до состава чека"),
                                   QStringLiteral("Резервный журнал - до чека"),
                                   QStringLiteral("Резервный журнал - сразу после печати чека"),
                                   QStringLiteral("Резервный журнал - перед печатью чека")});
    SetHint(journal, kJournalHint);
    BindIndex(journal, PARAMS_APP(CheckRosnJournal));
    BindCheck(AddCheck(QStringLiteral("CheckRosnUserLog"), QStringLiteral("Вести лог изменений и удалений в чеке")),
              PARAMS_APP(CheckRosnUserLog));
    BindCheck(AddCheck(QStringLiteral("CheckF3Altern"), QStringLiteral("Разрешить в качестве F3 кнопку *")),
              PARAMS_APP(F3Alternative));
    // Both states move the cursor, as the hint explains: on goes to the first field of a new line,
    // off goes to the quantity of the line just found.
    QCheckBox *afterScan = AddCheck(QStringLiteral("CheckRosnEnterAfterScaner"),
                                    QStringLiteral("После поиска по сканеру - перевести курсор на след.новую строку"));
    SetHint(afterScan, QStringLiteral("Если флаг установлен, то после поиска по сканеру курсор переходит на первое поле "
                                      "новой строки,\r\nиначе - на количество найденной строки."));
    BindCheck(afterScan, PARAMS_APP(RosnEnterAfterScaner));
    // Chooses which comes first, the database or the cash register. With the flag on the receipt
    // is saved and then printed; with it off it is printed before it is saved.
    QCheckBox *afterSave = AddCheck(QStringLiteral("CheckSaveInCashAfterSaveInBase"),
                                    QStringLiteral("Чек кассы пробить после сохранения документа"));
    SetHint(afterSave, QStringLiteral("Если установлена эта опция, то чек в кассовом аппарате пробивается после того,\r\n"
                                      "как будет сохранен чек в программе.\r\nЕсли нужно пробивать чек до сохранения чека "
                                      "в базе данных, то нужно снять этот флаг."));
    BindCheck(afterSave, PARAMS_DB(SaveInCashAfterSaveInBase));
    QCheckBox *integer = AddCheck(QStringLiteral("CheckRosnOnlyIntegerKOL"), QStringLiteral("Запретить дроби в количестве"));
    SetHint(integer, QStringLiteral("Запретить использование фасовки \r\nи все дробные количества в чеке."));
    BindCheck(integer, PARAMS_DB(RosnOnlyIntegerKOL));
    // Narrows the ban on fractions above to goods that have no packing data and are not sold by
    // weight. It is a setting of its own, bound separately from the general ban.
    QCheckBox *divNum = AddCheck(QStringLiteral("CheckRosnOnlyIntegerDivNum"),
                                 QStringLiteral("Только для нефасуемых  и не весовых товаров"));
    SetHint(divNum, QStringLiteral("Запрет дробей только для товаров без данных о фасовке, которые не являются весовыми."));
    BindCheck(divNum, PARAMS_DB(RosnOnlyIntegerDivNum));
    // Concerns only how the receipt is stored: one receipt becomes several in the database, one
    // for each reason found by the fixed discount rules. The hint points out that printing on the
    // cash register is split in either case.
    QCheckBox *divide = AddCheck(QStringLiteral("CheckRosnDivideByOsn"),
                                 QStringLiteral("Чек розницы: делить чек по фиксированным основаниям"));
    SetHint(divide,
            QStringLiteral("При включении  этой опции программа будет делить чек на несколько при его сохранении в базе "
                           "данных, согласно количеству оснований, \r\nопределяемых в настройках фиксированных "
                           "надбавок-скидок для каждого товара или группы товаров.\r\nНа печать в ККМ эта опция не "
                           "влияет, там в любом случае будет деление чека."));
    BindCheck(divide, PARAMS_DB(RosnDivideByOsn));
    // The delay is in seconds and may be from 0 to 3600, which is one hour; 0 asks for no minimum
    // pause between receipts.
    BindSpin(AddSpin(QStringLiteral("EditCashPrintDelay"),
                     QStringLiteral("- интервал между печатаемыми чеками не менее (сек.)"), 0, 3600),
             PARAMS_APP(CashPrintDelay));
    // The hint limits this to a stock card that runs out while the receipt is saved: then the
    // current cards are read again and the price follows the pricing rules. In other cases the
    // price in the goods list waits for the recount of stock.
    QCheckBox *recount = AddCheck(QStringLiteral("CheckCenaCheckAfterSaveDoc"),
                                  QStringLiteral("Пересчет цены в списке товаров при сохранении чека"));
    SetHint(recount, QStringLiteral("Если при сохранении чека заканчивается карточка, то текущие карточки перечитываются и "
                                    "цена в списке товаров\r\nустанавливается по правилам расценки; иначе цену обновляет "
                                    "только пересчет остатков."));
    BindCheck(recount, PARAMS_DB(CenaCheckAfterSaveDoc));
    // Also bound by index, from the mildest to the strictest: 0 no limit, 1 warn, 2 refuse expired
    // goods and warn about expiring ones, 3 refuse goods that expire by the next day. A new level
    // put between them would shift the meaning of the stored numbers.
    BindIndex(AddCombo(QStringLiteral("CheckRosnBadSrok"),
                       QStringLiteral("Ограничение продаж для товаров\nс исходящим сроком годности:"),
                       {QStringLiteral("Нет ограничений"), QStringLiteral("Предупреждать об исходящем сроке годности"),
                        QStringLiteral("Запрет просроченных, предупреждение об исходящих"),
                        QStringLiteral("Запрет исходящих на след. день")}),
              PARAMS_DB(RosnBadSrok));
    // The list is kept as the text typed, and this page does not check it. The hint allows commas
    // and semicolons, so "3,7;12" names three storages.
    QLineEdit *storages = AddEdit(QStringLiteral("EditAdvStorages"),
                                  QStringLiteral("Дополнительные склады для чека розницы \n(номера складов через запятую):"));
    SetHint(storages, QStringLiteral("Список кодов альтернативных складов в чеках розницы\r\nПеречислять через запятую или "
                                     "точку с запятой"));
    BindText(storages, PARAMS_APP(AdvStorages));
    BindSpin(AddSpin(QStringLiteral("EditRosnSummaDelay"),
                     QStringLiteral("Задержка суммы на экране после сохранения чека (в сек.)"), 0, 3600),
             PARAMS_APP(RosnSummaDelay));
    // The number is a percentage to add, as the "+ %" in the caption says: 5 stands for five per
    // cent on top, not for a sum of 5.
    BindFloat(AddFloat(QStringLiteral("EditRosnAdvSumPerc"), QStringLiteral("Отобразить в чеке дополнительную сумму (+ %)"), 2),
              PARAMS_DB(RosnAdvSumPerc));
    // Unlike the storages above, which are listed by number, these reasons are listed by their
    // symbolic codes. The separators are the same, and here too the text is bound as typed.
    QLineEdit *disabled = AddEdit(QStringLiteral("EditDisabledPROsnov"), QStringLiteral("Приходные основания с запретом на продажу:"));
    SetHint(disabled, QStringLiteral("Список символьных кодов оснований (через запятую или точку с запятой),\r\nтовар которых "
                                     "не может быть отгружен в расходные накладные \r\nили в чеках  торгового зала."));
    BindText(disabled, PARAMS_DB(DisabledPROsnov));
    // One common name that stands in for the goods when the receipt carries no detailed lines.
    BindText(AddEdit(QStringLiteral("EditKKMNullCheckname"),
                     QStringLiteral("общее наименование для товаров, когда нет детализации в чеках")),
             PARAMS_APP(KKMNullCheckName));
    // The object name starts with "Edit" although this is a check box, so a search for boxes by
    // the "Check" prefix would miss it.
    BindCheck(AddCheck(QStringLiteral("EditCheckActionPreqAfterLoadCashDocFromInvoice"),
                       QStringLiteral("Чек розницы: при загрузке данных из приходной накладной автоматически включать "
                                      "опцию \"Заказ\"")),
              PARAMS_DB(CheckActionPreqAfterLoadCashDocFromInvoice));
}
