#pragma once
// Document reasons and date limits: the kind of a document reason (ordinary, transfer,
// return), the reasons switched off for this database, the reasons a finance source must not
// be chosen for, and how far back documents may be edited or seen. Works on any attachment.
#include "RefLookupBase.h"

class TDocReasons : public TRefLookupBase
{
public:
    TDocReasons(fb::Database *db, TMyDBIniFile *ini = nullptr);

    // INVOICE_TYPE of the reason (0 when none): 1 transfer, 2 return.
    int GetDocReasonType(qint64 ID);
    bool IsTransfer(qint64 ID_DOC_REASON) { return GetDocReasonType(ID_DOC_REASON) == 1; }
    bool IsReturn(qint64 ID_DOC_REASON) { return GetDocReasonType(ID_DOC_REASON) == 2; }
    bool IsReturnOrTransfer(qint64 ID_DOC_REASON);
    bool IsTransferOrReturn(qint64 ID_DOC_REASON) { return IsReturnOrTransfer(ID_DOC_REASON); }
    qint64 GetIDDocReasons(const QString &CODE);
    QString GetOsnov(qint64 ID_DOC_REASONS);

    // Whether the code is one of DisabledPROsnov (items trimmed, the code compared as given).
    bool DocReasonIsDisabled(const QString &CODE);
    // The items of DisabledPROsnov as SQL string literals joined with ",".
    QString GetDocReasonDisabledCodes();
    // The IDs of the reasons of those items joined with ",".
    QString GetDocReasonDisabledIDS();
    // Whether the finance source's FilterFinanceOsn names the reason code.
    bool FinanceIsDisabledForDocReason(qint64 ID_Finance, const QString &CodeDocREason);

    // Whether documents of that date may be edited; a refusal with pShowWarning shows a warning.
    bool CheckMinDateDocsEdit(DateTime CurrentDate, bool pShowWarning);
    // Whether documents of that date may be seen.
    bool CheckMinDateSeeDoc(DateTime CurrentDate);
    // The date moved forward to the earliest visible date.
    DateTime CorrectMinDateSeeDoc(DateTime CurrentDate);

    // The current user's administrator flag and today (the program's current user and clock
    // unless replaced).
    std::function<bool()> IsAdmin;
    std::function<DateTime()> Today;

private:
    int FCodeLength = -1;
    QStringList disabledItems();
    // Whether a code can be one of DOC_REASONS.CODE (a longer text names no reason).
    bool codeFits(const QString &code);
    bool dateAllowed(DateTime CurrentDate, DateTime MinDate, int MinDays);
};
