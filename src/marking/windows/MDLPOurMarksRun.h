#pragma once
// What the register of our marks sends for its rows: the 552 write-off and the 705 notice,
// one document per place of activity in place order, and the 912 disaggregation of the
// boxes of the rows, one box at a time.
//
// Promises: a 552 or 705 failure stops the places after it, the documents already sent stay
// announced ("Документ <id> сформирован."). A failed box does not stop the others; the
// success alert "Операция успешно завершена" appears only when every processed box was sent
// (never after a failure, a skipped row, a refused question or a stop), each failure having
// shown its own error. The disaggregation's result says whether the list should be read again.
#include "DateTime.h"
#include "MDLPOurMarks.h"

#include <QString>
#include <functional>

class TMyWait;

class TMDLPOurMarksSender
{
public:
    explicit TMDLPOurMarksSender(qint64 IdOrg) : FIdOrg(IdOrg) {}
    // "Now" of the documents (number, date, operation date).
    std::function<DateTime()> Now = [] { return dt::Now(); };

    // The MDLP document IDs sent, in place order.
    QStringList Send552(const std::vector<TMDLPMarkRow> &Rows, const QString &WithdrawalType);
    QStringList Send705(const std::vector<TMDLPMarkRow> &Rows);

    // Disaggregation of the rows' boxes. FromSelection: the rows are the selection (one
    // question for all), else the current row. AskDate: the operation date is asked once.
    // Returns false when nothing was started (a refused first question, no SSCC in the row).
    bool Unpack(const std::vector<TMDLPMarkRow> &Rows, bool FromSelection, bool AskDate);
    int Unpacked = 0, UnpackFailed = 0;

private:
    template <typename Send>
    QStringList sendByPlace(const std::vector<TMDLPMarkRow> &Rows, const char *WaitText, const char *ErrorHeader, Send &&send);
    qint64 FIdOrg;
};
