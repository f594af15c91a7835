#pragma once
// The invoice windows' actions on marking codes and state registers, without widgets, once for
// both invoices (the profile says which): re-reading the stored marks, the MDLP exchange chosen
// by the document reason, and for the incoming invoice the marks taken from the scanner buffer
// and the leaving of the quantity-check mode; the rejected-series filter text.
//
// Every precondition that fails is a warning with the text of the action and changes nothing.
// The MDLP exchange goes through the senders' port: a routine the port does not offer answers
// "Функция недоступна в данном проекте." as an error alert; a stop of the wait window is
// "Операция остановлена пользователем"; the marks are re-read after every confirmed attempt.
// An outgoing invoice for a place of activity that is not registered is sent as the outgoing
// acceptance to an unregistered place (441).
//
// Marks from the buffer: a row takes marks while its quantity exceeds its count of marks (only
// rows flagged as marked when the database setting says so); buffer rows of the last 30 days,
// not deleted and not used by an incoming invoice, oldest first, whose SGTIN contains the
// row's barcode or GTIN and is not in the invoice yet; then the groups of unit marks or boxes
// scanned right after the row's goods barcode, a group ending at the first code of another
// kind, GTIN or a deleted one. Every buffer value reaches SQL as a parameter. The marks keep
// their buffer row; the invoice's save links the buffer row to the stored mark.
#include "DateTime.h"
#include "InvoiceGridRules.h"

#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>

class IMdlpSenders;
class MemDataSet;
class TDM;
class TMyWait;

class TInvoiceRegisterActions
{
public:
    TInvoiceRegisterActions(TDM *dm, TInvoiceProfile Profile, MemDataSet &Rows, MemDataSet &Marks, MemDataSet &MarksDel);

    // ---- the window's state (set by the window)
    std::function<qint64()> InvoiceID, DocReason, Org, Consignee;
    std::function<bool()> DocIsChanged;
    std::function<void()> InvoiceChanged;   // DocIsChanged := True and the totals shown
    std::function<QSet<qint64>()> SelectedRows;   // IDPRIMARY of the rows selected in the grid
    // ---- seams
    std::function<DateTime()> Today;
    std::function<std::shared_ptr<IMdlpSenders>()> Senders;
    // The disposal registrar (the outgoing window sets it); unset: the registrar is not offered.
    std::function<void(const QList<qint64> &IDs, TMyWait *Wait)> SendToRR;

    // "select * from <in|out>_invoices_marks where id_<in|out>_invoices_rows = :id" for every row.
    void ReloadMarks();
    // "Из буфера": the number of marks placed (-1 when a precondition failed).
    int MarksFromBuffer();
    // "МДЛП обмен".
    void MDLPExchange();
    // The lines that make leaving the check mode ask, joined by line breaks; empty: no question.
    QString CheckModeDifferences();
    // Switching the check mode on: false with the warning for a closed or empty invoice.
    bool EnterCheckMode();
    // Switching it off: true when the mode may end (no differences or "Выйти из сверки").
    bool LeaveCheckMode();
    // "Заблокировать/снять блок (Карантин)" on the current row: a stored row's block is written
    // at once, a new row's only in memory (set when the invoice is saved).
    void ToggleBlock();
    // "Скопировать данные о сертификате из предыдущих накладных" for the selected rows (the
    // current one without a selection): the certificate of the supplier's latest lot of the goods
    // (and series) from another invoice. The number of rows found.
    int CopyCertificates();
    // The rows filter of the ticked rejected-series types (" [IsBadSeria]=n" joined by " or ").
    static QString BadSeriesFilterText(const QList<int> &Ticked);

private:
    bool marksPreconditions();
    void send(int routine, TMyWait *wait);

    TDM *FDM;
    TInvoiceProfile FProfile;
    MemDataSet &FRows, &FMarks, &FMarksDel;
};
