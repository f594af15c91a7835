// The outgoing invoice's side of the pricing engine: its rows, state and refill.
#include "OutInvoiceDocument.h"

TInvoicePricing OutInvoiceDocument::Pricing()
{
    TInvoicePricingHost host;
    host.DM = FDM;
    host.Rows = &TaThis;
    host.State = this;
    host.SelectedRows = &SelectedRows;
    host.Storage = IDStorage;
    host.Org = IDOrg;
    host.DocReason = IDDocReason;
    host.Contract = FID_CONTRACTS;
    host.IsWHSStorage = FIsWHSStorage;
    host.FirstNacenType = FFirstNacenType;
    host.FirstPercentFormulaGNVLS = FFirstPercentFormulaGNVLS;
    host.CalcFieldsDisabled = &CalcFieldsDisabled;
    host.AutoShowSumma = [this] { return FAutoShowSumma; };
    host.SetAutoShowSumma = [this](bool v) { SetAutoShowSumma(v); };
    host.ShowSummary = [this] { ShowSummary(); };
    host.RecalcRow = [this] { SetRecordSummary(); };
    host.MarkChanged = [this] { SetInvoiceChanged(); };
    return TInvoicePricing(TInvoicePricingProfile::Outgoing([this] { SetRecord(); }), std::move(host));
}
