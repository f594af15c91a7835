#pragma once
// The reason a cash-desk receipt or return is stored, printed and journaled under, worked out in
// one place from the database settings ([common] DefaultOsnov…, DefaultOsnovReturn…), the
// payment kind and the checked discount mode.
//
// A receipt: with a discount mode checked, the preset reason of that mode for the payment kind
// (none set: 0, the receipt is refused); without one, the reason a price script set for the
// payment kind, else the payment kind's preset reason. A return: the payment kind's preset
// return reason. The rows of a receipt may carry fixed reasons of their own: a group of rows is
// stored (and its fiscal receipt printed) under the one reason all its rows share, else under
// the receipt's reason; with fixed reasons disabled for the mode, always the receipt's.
#include <QList>
#include <QString>

class TMyDBIniFile;

// The payment buttons: cash, cashless (BN), bank card (BN1), certificate (Sert).
enum class TCashPayKind { Cash, Cashless, BankCard, Certificate };

// The settings key of the kind alone: "Default", "BN", "BN1", "Sert".
QString CashPayKindKey(TCashPayKind Kind);
// The suffix of the kind after a discount mode's key: "", "BN", "BN1", "Sert".
QString CashPayKindSuffix(TCashPayKind Kind);

struct TReceiptReasonInput
{
    TCashPayKind Pay = TCashPayKind::Cash;
    // The settings key of the checked discount mode ("Diskont", "Pension" …); empty: none.
    QString DiscountMode;
    // The reason a price script set for the payment kind; 0: none.
    qint64 ScriptReason = 0;
    bool Return = false;
};

// The receipt's (or return's) reason; 0 when none is set.
qint64 ReceiptReason(TMyDBIniFile &Ini, const TReceiptReasonInput &Input);

// The reason of a group of the receipt's rows: RowReasons are the fixed reasons of its rows (0
// for a row without one); the one they all share when fixed reasons apply, else the receipt's.
qint64 RowsReason(const QList<qint64> &RowReasons, bool FixedReasonsDisabled, qint64 ReceiptReasonID);
