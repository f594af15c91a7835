#pragma once
// Unattended generation of incoming invoices from import register entries: for each listed
// entry the import model reads it (FNoDialog), every outside code is registered without dialog,
// the incoming-invoice document (NoDialog, DisablePriceWarnings from the caller) is generated,
// checked, given the supplier's automation template, saved and closed. Nothing is shown but the
// wait window "Идет автоматическая генерация накладных" with Stop and the journal's alerts.
//
// Promises:
// - One run at a time across workstations and processes: the named lock "AutoSaveInvoices" of
//   the data module; a run that finds it held journals "Отменено: процедура уже выполняется
//   другим процессом!" (a warning) and returns 0. The lock is released in every case.
// - Every journal line goes to the log file "AutoSaveInvoices" (set aside at 1,000,000 bytes),
//   to IMPORT_INVOICES_SAVE_JOURNAL (ID_IMPORT_INVOICES 0 for lines of the run, the message
//   alone) and, by its kind, to an alert (0 none, 1 plain, 2 warning, 3 error). The log and the
//   alert prefix a line of an entry with "Документ <id>: ".
// - An error of one entry is journalled (kind 3) and the run goes on; Stop ends the run after the
//   current entry, journalled as kind 3, or 0 under NoHints. The final line "Завершение.
//   Обработано накладных: <saved> из <items>" is also a plain alert, shown in every case.
// - The result counts saved invoices only.
#include <QString>

#include <functional>

class TDM;
class TMyWait;

class TAutoSaveInvoices
{
public:
    explicit TAutoSaveInvoices(TDM *dm);

    int Run(const QString &IDList, bool DisablePriceWarnings, const QString &Comments = QString(), bool NoHints = false,
            const QString &CheckBSGroups = QString());

    // Seams: the day the automation rules are asked for (default: today); called after every
    // entry with the wait window, before Stop is checked.
    std::function<double()> Today;
    std::function<void(TMyWait &)> AfterEntry;

private:
    TDM *FDM;
};

// The script function: a run over the program's data module.
int AutoSaveInvoices(const QString &IDList, bool DisablePriceWarnings, const QString &Comments = QString(),
                     bool NoHints = false, const QString &CheckBSGroups = QString());
