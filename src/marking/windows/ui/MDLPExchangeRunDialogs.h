#pragma once
// The parameter dialogs of the processing commands (only new documents or all again, from a date)
// and the commands of the "Маркировка" menu that run the exchange, the processing, the automatic
// sending jobs and the check of secondary receipts.
#include "DateTime.h"

#include <QDialog>

class DateEdit;
class QRadioButton;

// "Запрос параметров обработки документов:"
class TParseJournalDialogForm : public QDialog
{
    Q_OBJECT
public:
    explicit TParseJournalDialogForm(QWidget *parent = nullptr);
    QRadioButton *CheckOnlyNew = nullptr, *CheckAll = nullptr;
    DateEdit *EditDAteStart = nullptr;

protected:
    // The texts of the ticket variant.
    void SetTexts(const QString &Caption, const QString &OnlyNew, const QString &All);
};

// "Запрос параметров обработки тикетов исходящих документов:"
class TParseJournalTicketsDialogForm : public TParseJournalDialogForm
{
    Q_OBJECT
public:
    explicit TParseJournalTicketsDialogForm(QWidget *parent = nullptr);
};

// ShowDialog false: no dialog, the defaults (only new; tickets from today six months back).
void ParseIncomeDocsDialog(bool ShowDialog);
void ParseOutcomeDocsDialog(bool ShowDialog);
void ParseOutcomeTicketsDialog(bool ShowDialog);

// The handlers of the menu's marking commands and the journals' "Обработать".
void RegisterMDLPExchangeRunActions();
