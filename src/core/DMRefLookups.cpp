// The data module's reference lookups: one set of lookup objects over the main connection,
// reading the module's settings.
#include "DM.h"

TRefLookups &TDM::RefLookups()
{
    if (!FRefLookups)
        FRefLookups = std::make_shared<TRefLookups>(FFibDB, FIni.get());
    return *FRefLookups;
}

qint64 TDM::SelectOrg(TOrgType pOrgType, const QString &pCurrName, qint64 pCurrentID, const QString &pCurrentINN,
                      const QString &pCaption)
{
    return RefLookups().Orgs.SelectOrg(pOrgType, pCurrName, pCurrentID, pCurrentINN, pCaption);
}
Variant TDM::GetOrgParamValue(qint64 ID, const QString &ParamName) { return RefLookups().Orgs.GetOrgParamValue(ID, ParamName); }
QString TDM::GetOrgAdvVal(qint64 ID_ORG, const QString &ParamName, const QString &DefaultVAlue)
{
    return RefLookups().Orgs.GetOrgAdvVal(ID_ORG, ParamName, DefaultVAlue);
}
void TDM::SetOrgAdvVal(qint64 ID_ORG, const QString &ParamName, const QString &ParamValue)
{
    RefLookups().Orgs.SetOrgAdvVal(ID_ORG, ParamName, ParamValue);
}
QString TDM::GetExternalORGCode(qint64 ID_orgs_Internal, qint64 id_orgs_external)
{
    return RefLookups().Orgs.GetExternalORGCode(ID_orgs_Internal, id_orgs_external);
}
qint64 TDM::GetIDInternalFromExternalORGCode(qint64 id_orgs_external, const QString &CODE, const QString &CODE1)
{
    return RefLookups().Orgs.GetIDInternalFromExternalORGCode(id_orgs_external, CODE, CODE1);
}
bool TDM::InvAutoGenIsActive(qint64 ID_ORG, qint64 ID_STORAGE, DateTime DT, QString &NameTemplate)
{
    return RefLookups().Orgs.InvAutoGenIsActive(ID_ORG, ID_STORAGE, DT, NameTemplate);
}
bool TDM::InvAutoGenIsActive(qint64 ID_ORG, qint64 ID_STORAGE, DateTime DT)
{
    return RefLookups().Orgs.InvAutoGenIsActive(ID_ORG, ID_STORAGE, DT);
}
qint64 TDM::IdACC_Plan(qint64 ID_GOODS, qint64 id_storage) { return RefLookups().Orgs.IdACC_Plan(ID_GOODS, id_storage); }
void TDM::AddToManualDefect(qint64 ID_GOODS, qint64 ID_Storage) { RefLookups().Orgs.AddToManualDefect(ID_GOODS, ID_Storage); }

int TDM::GetDocReasonType(qint64 ID) { return RefLookups().Reasons.GetDocReasonType(ID); }
bool TDM::IsTransfer(qint64 ID_DOC_REASON) { return RefLookups().Reasons.IsTransfer(ID_DOC_REASON); }
bool TDM::IsReturn(qint64 ID_DOC_REASON) { return RefLookups().Reasons.IsReturn(ID_DOC_REASON); }
bool TDM::IsReturnOrTransfer(qint64 ID_DOC_REASON) { return RefLookups().Reasons.IsReturnOrTransfer(ID_DOC_REASON); }
bool TDM::IsTransferOrReturn(qint64 ID_DOC_REASON) { return RefLookups().Reasons.IsTransferOrReturn(ID_DOC_REASON); }
qint64 TDM::GetIDDocReasons(const QString &CODE) { return RefLookups().Reasons.GetIDDocReasons(CODE); }
QString TDM::GetOsnov(qint64 ID_DOC_REASONS) { return RefLookups().Reasons.GetOsnov(ID_DOC_REASONS); }
bool TDM::DocReasonIsDisabled(const QString &CODE) { return RefLookups().Reasons.DocReasonIsDisabled(CODE); }
QString TDM::GetDocReasonDisabledCodes() { return RefLookups().Reasons.GetDocReasonDisabledCodes(); }
QString TDM::GetDocReasonDisabledIDS() { return RefLookups().Reasons.GetDocReasonDisabledIDS(); }
bool TDM::FinanceIsDisabledForDocReason(qint64 ID_Finance, const QString &CodeDocREason)
{
    return RefLookups().Reasons.FinanceIsDisabledForDocReason(ID_Finance, CodeDocREason);
}
bool TDM::CheckMinDateDocsEdit(DateTime CurrentDate, bool pShowWarning)
{
    return RefLookups().Reasons.CheckMinDateDocsEdit(CurrentDate, pShowWarning);
}
bool TDM::CheckMinDateSeeDoc(DateTime CurrentDate) { return RefLookups().Reasons.CheckMinDateSeeDoc(CurrentDate); }
DateTime TDM::CorrectMinDateSeeDoc(DateTime CurrentDate) { return RefLookups().Reasons.CorrectMinDateSeeDoc(CurrentDate); }
