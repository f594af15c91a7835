// The register's groups of a receipt: the sums of the device groups, the payment kind of a
// reason, whether fixed reasons apply, and the receipt's rows grouped by reason and tax type.
#include "CashRegister.h"
#include "CashSaleModes.h"
#include "CashReturn.h"
#include "CashDeskPrivate.h"
#include "CashUtilsUnit.h"

using cashdesk::Ini;

// Any other FieldNum returns before the loop, so inside it a nonzero FieldNum can only be 1. With
// no groups the result is a zero amount.
Currency TCashRegister::GetSummGrAll(int FieldNum) const
{
    Currency r;
    if (FieldNum != 0 && FieldNum != 1)
        return r;
    for (const SummGr &g : SummGroup)
        r = r + (FieldNum == 0 ? g.Summ : g.SummNac);
    return r;
}

TTypeClose TCashRegister::GetTypeClose(qint64 CurrOsnov)
{
    const bool bn = FModes.Checked(smBeznal), bn1 = FModes.Checked(smKredit),
               sert = FModes.Checked(smSert);
    // When several buttons are checked, cashless wins over bank card and bank card over
    // certificate; cash is the fallback and its button is not consulted.
    if (CurrOsnov == 0 || CurrOsnov == FReceipt.GetOsnov())
        return bn ? tcBeznal : bn1 ? tcKredit : sert ? tcSert : tcNal;
    TMyDBIniFile *ini = Ini();
    if (!ini)
        return tcNal;
    // A checked payment button whose preset reason, alone or with a discount mode, is this one.
    struct Group
    {
        TSaleModeKind Button;
        TCashPayKind Kind;
        TTypeClose Result;
    } groups[] = {{smNal, TCashPayKind::Cash, tcNal},
                  {smBeznal, TCashPayKind::Cashless, tcBeznal},
                  {smKredit, TCashPayKind::BankCard, tcKredit},
                  {smSert, TCashPayKind::Certificate, tcSert}};
    for (const Group &g : groups) {
        // Only a checked button may claim the reason, so a reason configured for an unchecked kind
        // falls through to cash.
        if (!FModes.Checked(g.Button))
            continue;
        if (ReceiptReason(*ini, {g.Kind, QString(), 0, false}) == CurrOsnov)
            return g.Result;
        // Discount modes are tried whether checked or not: with smKredit checked, a reason preset
        // for bank card plus any of these modes gives tcKredit.
        for (TSaleModeKind m : TCashModeState::DiscountModes)
            if (ReceiptReason(*ini, {g.Kind, TCashModeState::ModeKey(m), 0, false}) == CurrOsnov)
                return g.Result;
    }
    return tcNal;
}

bool TCashRegister::GetIsDisabledFixOsn()
{
    TMyDBIniFile *ini = Ini();
    if (!ini)
        return false;
    const QString kind = FModes.PaymentSuffix();
    // The first checked discount mode in list order decides, even when its flag is false; the
    // payment kind is then only the second key. Without such a mode the payment kind becomes the
    // first key, and an empty one gives false.
    for (TSaleModeKind m : TCashModeState::DiscountModes)
        if (FModes.Checked(m))
            return ini->DisableFixOsn(TCashModeState::ModeKey(m), kind);
    return !kind.isEmpty() && ini->DisableFixOsn(kind, QString());
}

std::unique_ptr<MemDataSet> TCashRegister::GetReasonTaxGroups(bool ByTaxType, bool EmptyOnly)
{
    auto r = std::make_unique<MemDataSet>();
    r->CreateField(QStringLiteral("id_doc_reasons"), ftLargeint, 0);
    r->CreateField(QStringLiteral("taxtype"), ftInteger, 0);
    r->AddIndex(QStringLiteral("idx"), QStringLiteral("id_doc_reasons;taxtype"));
    r->CreateDataSet();
    r->SetIndexName(QStringLiteral("idx"));
    if (!EmptyOnly && FReceipt.Table().Active()) {
        QSet<QPair<qint64, qint64>> seen;
        MemDataSet c;
        c.CloneCursor(FReceipt.Table());
        for (c.First(); !c.Eof(); c.Next()) {
            Field *reason = c.FieldByName(QStringLiteral("ID_DOC_REASONS"));
            Field *tax = c.FieldByName(QStringLiteral("TAXTYPE"));
            const qint64 rv = reason->IsNull() ? -1 : reason->AsLargeInt();
            // -1 stands for null in the seen set. Rows (5,1), (5,2), (5,1) give two groups by tax
            // type; without ByTaxType all three become (5,-1), a single group.
            const qint64 tv = !ByTaxType || tax->IsNull() ? -1 : tax->AsInteger();
            if (seen.contains({rv, tv}))
                continue;
            seen.insert({rv, tv});
            r->Append();
            // A -1 is never written: the field stays null in the result, so callers must test for
            // null.
            if (rv >= 0)
                r->FieldByName(QStringLiteral("id_doc_reasons"))->SetAsLargeInt(rv);
            if (tv >= 0)
                r->FieldByName(QStringLiteral("taxtype"))->SetAsInteger(int(tv));
            r->Post();
        }
    }
    // Both fields of this row stay null, so a loop over the result runs at least once.
    if (r->IsEmpty()) {
        r->Append();
        r->Post();
    }
    r->First();
    return r;
}
