#pragma once
// "Марки в расходных документах для регистратора выбытия": the marks of the outgoing invoices
// whose reason goes through the withdrawal registrar. Its commands send marks to the registrar
// (a whole invoice's listed marks, or the chosen ones), write them off past it by scheme 531,
// and ask the registrar the state of a mark's request, and log the cancellation of the chosen
// rows ("Отказ", which sends nothing); all are enabled only while the
// registrar is on at this workstation and the list holds rows.
#include "CheckMarksOutExternalUnit.h"

#include <QList>
#include <functional>

class TCheckMarksOutRRForm : public TCheckMarksOutExternalForm
{
    Q_OBJECT
public:
    explicit TCheckMarksOutRRForm(QWidget *parent = nullptr);

    QAction *ActionAcceptInvoice = nullptr, *ActionAccept = nullptr, *ActionAccept531Invoice = nullptr,
            *ActionAccept531One = nullptr, *ActionCheckRequestOne = nullptr, *ActionRefusal = nullptr;
    // The registrar client's calls (tests put recorders in).
    std::function<void(const QList<qint64> &, TMyWait *)> SendToRR;
    std::function<void(const QStringList &, TMyWait *)> CheckRRStatus;

    // The mark IDs of the selected rows in table order, else the current row's.
    QList<qint64> ChosenMarks();
    // The listed marks of the current row's invoice; the selection is emptied.
    QList<qint64> InvoiceMarks();
    // "Отказ": after the table checks, the log line "Отправка запроса отмены на строку: " + ID
    // for each selected row (or the current one) still in the table, under the wait window
    // "Идет отправка запроса отмены в РВ", then the list is loaded again. Nothing is sent; an
    // error is logged with a warning.
    void Refusal();

protected:
    void UpdateActions() override;

private:
    void SendRR(bool WholeInvoice);
    void Send531(bool WholeInvoice);
    void CheckRequest();
};
