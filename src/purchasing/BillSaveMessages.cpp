/*
 * Turns a save result into the text, error flag and done flag for the bill window, by a plain
 * switch that keeps no state.
 */
#include "BillSaveMessages.h"

TBillSaveMessage BillSaveMessage(TSaveType Result)
{
    switch (Result) {
    case stOk:
        return {QString(), false, true};
    // The bill is stored even though balances went negative, so Done is true and the text is a
    // notice, not an error.
    case stMinusOstat:
        return {QStringLiteral("В списке товара появились отрицательные количества на счетах!\rСделайте пересчет остатков!"),
                false, true};
    case stNomKeyViol:
        return {QStringLiteral("Есть уже счет с данными датой,номером!\rСначала ее нужно удалить!"), true, false};
    case stNotAccessUser:
        return {QStringLiteral("Вы не можете внести изменения в данный счет!\rДанный счет исправляется только "
                               "администратором баз данных\rили тем пользователем, который его вводил!"),
                true, false};
    case stOldDatanotAccessUser:
        return {QStringLiteral("Вы не можете внести изменения в счет из-за ограничений по дате!"), true, false};
    case stNullDATAOrNomer:
        return {QStringLiteral("Нельзя создать счет, в котором не указана дата, номер, или контрагент!"), true, false};
    // A result without a case gives no text but leaves Done false, so an empty text alone does not
    // mean success.
    default:
        return {QString(), false, false};
    }
}
