/*
 * Opens the shared server list window for outgoing documents.
 */
#include "MDLPOutcomeOriginalUnit.h"

void ShowMDLPOutcomeOriginalForm(qint64 IdOrg, bool NewWindow, const QString &DocumentID)
{
    ShowMDLPServerListForm(true, IdOrg, NewWindow, DocumentID);
}
