#pragma once
// "Запрос параметров чтения:": how a full check of a server journal runs (parameters only, or
// every document read again), and the two check commands behind it.
#include "MDLPJournalLoad.h"

#include <QDialog>

class QRadioButton;

class TLoadJournalDialogForm : public QDialog
{
    Q_OBJECT
public:
    explicit TLoadJournalDialogForm(QWidget *parent = nullptr);
    QRadioButton *CheckAll = nullptr, *CheckAllWithReloadDocs = nullptr;
};

// The dialog, then the check of every organisation's journal; Cancel ends the command.
void CheckIncomeJournalDialog();
void CheckOutcomeJournalDialog(TOutDocType Kind);
