#pragma once
// "МДЛП - исходящие документы": the stored outgoing journal (mdlp_outcome_docs) with the
// documents' tickets.
#include "MDLPJournalForm.h"

class TMDLPOutcomeThread : public TMDLPJournalThread
{
public:
    TMDLPOutcomeThread() : TMDLPJournalThread(true) {}
};

class TMDLPOutcomeForm : public TMDLPJournalForm
{
    Q_OBJECT
public:
    explicit TMDLPOutcomeForm(QWidget *parent = nullptr) : TMDLPJournalForm(true, parent) {}

protected:
    TDBThread *MakeThread() const override { return new TMDLPOutcomeThread; }
};

void ShowMDLPOutcomeForm(qint64 IdOrg, bool NewWindow, const QString &DocumentID);
