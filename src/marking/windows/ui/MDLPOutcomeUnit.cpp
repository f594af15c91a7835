/*
 * Opens the shared journal window for outgoing documents.
 */
#include "MDLPOutcomeUnit.h"

void ShowMDLPOutcomeForm(qint64 IdOrg, bool NewWindow, const QString &DocumentID)
{
    ShowMDLPJournalForm(true, IdOrg, NewWindow, DocumentID);
}
