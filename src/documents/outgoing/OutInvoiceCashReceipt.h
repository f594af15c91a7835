#pragma once
// The fiscal cash receipt of an outgoing invoice, rung up through the cash desk's register
// script (ICashScriptPort in the service registry):
// - a total not above 0: "Попытка сохранить пустой чек с нулевой суммой. Операция невозможна.";
//   no port or no script named: "Не указан скрипт для работы с кассой"; a script without
//   CASH_Execute: "Функция пробития чека CASH_Execute не прописана в скрипте, работающем с
//   кассой" (warnings for 10 seconds); a script error: "Ошибка исполнения скрипта работы с
//   кассой" — in all these cases nothing is returned and the fiscal numbers stay as they were.
// - otherwise the contract's variables are set, CASH_Execute runs and ResultSerialNumber,
//   ResultSessionNumber and ResultDocumentNumber come back for the invoice header.
// The payment kind (DOC_TYPE_CLOSE) and the department (CurrentSection) come from the cash
// desk's default reasons: kinds Default, Diskont, Diskont1, Pension, VIP, Insurance, Preq, each
// with the suffixes "" (cash 0), "BN" (1), "BN1" (2), "Sert" (3); the kind Default with a
// suffix is kept under the suffix alone.
#include "Currency.h"

#include <QString>
#include <optional>

class DataSet;
class TAppIniFile;
class TMyDBIniFile;

int GetCloseTypeByReason(TMyDBIniFile &DBIni, qint64 ReasonID);
// A department outside the small-integer range raises; 0 becomes 1.
int GetCashSectionByReason(TMyDBIniFile &DBIni, TAppIniFile &AppIni, qint64 ReasonID, double DiscountPercent);

struct TOutCashReceipt
{
    Currency Summary;              // the sale total of all rates
    Currency SummaryBeforeDiscount;
    double DiscountPercent = 0;    // ActiveInvoicePercent
    QString ClientName, AddInfo, Email;
    qint64 ClientID = 0, ReasonID = 0;
    DataSet *Rows = nullptr;
};

struct TOutCashNumbers
{
    QString SerialNumber, Session, NumberDoc;
};

// WithDialog: asks "Распечатать кассовый чек?" first. The numbers when the script ran.
std::optional<TOutCashNumbers> PrintOutInvoiceCash(const TOutCashReceipt &Receipt, bool WithDialog);
