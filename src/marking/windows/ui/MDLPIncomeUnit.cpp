/*
 * Forwards to the shared journal opener with Out false, that is, incoming.
 */
#include "MDLPIncomeUnit.h"

void ShowMDLPIncomeForm(qint64 IdOrg, bool NewWindow, const QString &DocumentID)
{
    ShowMDLPJournalForm(false, IdOrg, NewWindow, DocumentID);
}
