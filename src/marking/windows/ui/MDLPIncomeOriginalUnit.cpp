/*
 * Hands the organisation, window choice and document ID to the server list opener.
 */
#include "MDLPIncomeOriginalUnit.h"

void ShowMDLPIncomeOriginalForm(qint64 IdOrg, bool NewWindow, const QString &DocumentID)
{
    ShowMDLPServerListForm(false, IdOrg, NewWindow, DocumentID);
}
