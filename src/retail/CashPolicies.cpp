#include "CashPolicies.h"

#include "FBUserProgram.h"

#include <QString>

namespace {

struct PolicyText
{
    const char *Key;
    const char *Caption;
    const char *Description; // empty: the caption
};

const PolicyText kPolicies[] = {
    {"OPER:CASH_INVOICES", "Чек розницы", "Доступ к операции \"Чек розницы\""},
    {"OPER:CASH_INVOICES:MULTIOPEN", "Множественное открытие окон розницы", "Возможность открывать дополнительные окна \"Чек розницы\""},
    {"OPER:CASH_INVOICES:CAN_DISCOUNTS", "Доступ к операции \"Дисконт\"", "Доступ к отгрузке по дисконтной карте"},
    {"OPER:CASH_INVOICES:CAN_DISCOUNTS1", "Доступ к операции \"Накопительный дисконт\"", "Доступ к отгрузке по накопительному дисконту"},
    {"OPER:CASH_INVOICES:CAN_PENSION", "Доступ к операции \"Пенсионное удостоверение\"", "Доступ к отгрузке по пенсионным удостоверениям"},
    {"OPER:CASH_INVOICES:CAN_BEZNAL", "Доступ к операции \"Безнал\"", "Доступ к отгрузке по безналичному расчету"},
    {"OPER:CASH_INVOICES:CAN_KREDIT", "Доступ к операции \"Кредит\"", "Доступ к отгрузке по кредитным картам"},
    {"OPER:CASH_INVOICES:CAN_SERT", "Доступ к операции \"Сертификат\"", "Доступ к отгрузке по сертификатам"},
    {"OPER:CASH_INVOICES:CAN_VIP", "Доступ к операции \"VIP\"", "Доступ к отгрузке VIP-клиентам"},
    {"OPER:CASH_INVOICES:CAN_INSURANCE", "Доступ к операции \"Страховые полисы\"", "Доступ к отгрузке по страховым полисам"},
    {"OPER:CASH_INVOICES:CAN_PREQ", "Доступ к операции \"Заказы\"", "Доступ к отгрузке по заказам от покупателей"},
    {"OPER:CASH_INVOICES:PRINT_CASH", "Печать товарного чека", "Печать товарного чека"},
    {"OPER:CASH_INVOICES:ALT_STORAGES", "Доступ к альтернативным складам", "Доступ к переключателю складов в чеке розницы"},
    {"OPER:CASH_INVOICES:CASH_DISABLE", "Возможность включать/отключать связь с кассовым аппаратом", ""},
    {"OPER:CASH_INVOICES:CARDS_DISABLE", "Возможность включать/отключать связь с терминалами оплаты карт", ""},
    {"OPER:CASH_INVOICES:CASH_WITHOUT_GOODS", "Печать чеков без товара", "Возможность печати сумм входящих и исходящих, минуя товар"},
    {"OPER:CASH_INVOICES:DISCOUNTS", "Доступ к скидкам", "Возможность проводить скидки в чеке розницы"},
    {"OPER:CASH_INVOICES:CHANGE_DISCOUNTS", "Доступ к изменению процента скидки", "Возможность менять процент скидки в чеке розницы"},
    {"OPER:CASH_INVOICES:MANUAL_ADD_MARK", "Ручное введение марки через поле \"штрихкод\"", "Возможность ручного введения марки через поле \"штрихкод\""},
};

} // namespace

void RegisterCashPolicies()
{
    for (const PolicyText &p : kPolicies)
        RegisterPolicy(QString::fromUtf8(p.Key), QString::fromUtf8(p.Caption), QString::fromUtf8(p.Description), true, true, 0);
}
