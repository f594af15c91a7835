#pragma once
// The windows the marks lists open, as entry points that the later windows of the marking
// subsystem fill in: an entry still empty warns "Функция недоступна в данном проекте.".
#include <QString>
#include <functional>

class TMarksListForm;

struct MarkingWindowEntries
{
    // The exchange history of a mark (incoming or outgoing).
    std::function<void(qint64 IdMark, bool Incoming)> ShowIOStatusForm;
    // Whether a history window is visible: the lists then show each new current row's mark in it.
    std::function<bool()> IOStatusShown;
    // A document of the incoming / outgoing journal, and the same read from the service.
    std::function<void(qint64 IdOrg, const QString &DocumentID)> ShowMDLPIncomeForm, ShowMDLPOutcomeForm,
        ShowMDLPIncomeOriginalForm, ShowMDLPOutcomeOriginalForm;
    // The register lookups: the public SGTIN search, our and the public SSCC hierarchy.
    std::function<void(qint64 IdOrg, const QString &Code)> ShowMDLPQuerySGTINPublicForm, ShowMDLPQuerySSCCForm,
        ShowMDLPQuerySSCCPublicForm;
    // The register of our marks on an SGTIN.
    std::function<void(qint64 IdOrg, const QString &SGTIN)> ShowOurMarksRegister;
    // Processing of a stored incoming document / an outgoing document's ticket by the journal
    // row's ID: 1 success, 0 or less not processed, 2 and above processed with errors.
    std::function<int(qint64 ID)> ParseIncomeDoc, ParseOutcomeTicket;
};

MarkingWindowEntries &MarkingEntries();

// An invoice window of the known forms ("TInInvoiceForm", "TOutInvoiceForm") opened on a row.
void OpenInvoiceWindow(const QString &ClassName, qint64 IdInvoice, qint64 IdRow);
// Connects the list's navigation commands ("Движение", "Статусы", the lookups, the last
// document) to the entries, each after the list's own checks.
void ConnectMarkingEntries(TMarksListForm *Form, bool Incoming);
