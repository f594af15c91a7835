/*
 * Ties the shared journal thread and form to the incoming direction by passing false for Out;
 * MakeThread makes the form's loads run on the thread that decodes incoming rows.
 */
#pragma once
// "МДЛП - входящие документы": the stored incoming journal (mdlp_income_docs).
#include "MDLPJournalForm.h"

class TMDLPIncomeThread : public TMDLPJournalThread
{
public:
    TMDLPIncomeThread() : TMDLPJournalThread(false) {}
};

class TMDLPIncomeForm : public TMDLPJournalForm
{
    Q_OBJECT
public:
    explicit TMDLPIncomeForm(QWidget *parent = nullptr) : TMDLPJournalForm(false, parent) {}

protected:
    TDBThread *MakeThread() const override { return new TMDLPIncomeThread; }
};

void ShowMDLPIncomeForm(qint64 IdOrg, bool NewWindow, const QString &DocumentID);
