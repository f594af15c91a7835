// The outgoing invoice's side of the pricing engine: its first-markup fields, change mark and refill.
#include "OutInvoiceDocument.h"

TInvoicePricing OutInvoiceDocument::Pricing()
{
    TInvoicePricingHost host = InvoicePricingHostOf(*this);
    host.FirstNacenType = FFirstNacenType;
    host.FirstPercentFormulaGNVLS = FFirstPercentFormulaGNVLS;
    host.MarkChanged = [this] { SetInvoiceChanged(); };
    return TInvoicePricing(TInvoicePricingProfile::Outgoing([this] { SetRecord(); }), std::move(host));
}
