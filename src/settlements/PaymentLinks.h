#pragma once
// The two lists that link payments and documents: the payments bound to one document (kinds
// 300 client contract, 400 supplier contract, 500 outgoing invoice, 600 incoming invoice, 700
// service participant) and the documents one payment pays (kinds 100–199 an outgoing payment,
// 200–299 an incoming one), each with its totals. Unknown kinds give no rows.
#include "Currency.h"
#include "MemDataSet.h"

#include <QString>
#include <vector>

class Variant;

class TPaymentLinks
{
public:
    // The payments bound to a document and the documents of a payment, with their parameters.
    static QString PaymentsOfDocumentSQL(int CurrTYPE_Doc, qint64 CurrID_Doc, std::vector<Variant> &params);
    static QString DocumentsOfPaymentSQL(int CurrTYPE_DOC, qint64 CurrID_PAY, std::vector<Variant> &params);

    // Loads Query and sums summary_pay and summary_all.
    void OpenPaymentsOfDocument(int CurrTYPE_Doc, qint64 CurrID_Doc);
    void OpenDocumentsOfPayment(int CurrTYPE_DOC, qint64 CurrID_PAY);
    void ShowSummary();

    MemDataSet Query;
    Currency SummaryPay;
    Currency Summary;
};
