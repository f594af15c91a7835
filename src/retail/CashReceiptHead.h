#pragma once
// What a receipt carries besides its rows and modes: the buyer (client, the buyer field, the
// additional information, e-mail, the request label), the prescription, the discount coupons
// spent and generated, the sum the customer handed over and the notifications already shown.
// A part of the desk below the others: every part that reads or fills these is given it.
#include "Currency.h"
#include "DateTime.h"

#include <QString>

class TCashReceiptHead
{
public:
    qint64 ClientID = 0;          // the client of the receipt (EditAgent)
    QString EditAgentText;        // the buyer field's text
    QString EditAddInfo;
    QString EditEMail;
    QString EditInfoPreq;         // the receipt's request label
    QString ReceptSeria, ReceptNumber;
    DateTime ReceptDate = 0;
    bool PanelReceptVisible = false;
    qint64 FDSC_CP_ID_USED = 0;   // the discount coupon spent by this receipt
    qint64 FDSC_CP_T_ID_GENERATED = 0;
    QString FDSC_CP_GUID_GENERATED;
    Currency ReceivedSum;         // CurrencySum: what the customer handed over
    bool CanRefreshSumma = true;  // false while the last receipt's received sum and change stay shown
    // The receipt notifications were shown for this receipt ("ЧЕК" with CashMessagesAuto).
    bool FCAshMessagesAutoChecked = false;
};
