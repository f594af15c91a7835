/*
 * Gathers from an outgoing invoice what its print commands need: report variables, a copy of the
 * rows, and the values of the receipt order and the fiscal receipt. These functions take the
 * header fields and totals as they stand at the call and recalculate neither. GetNewFactura and
 * DrawFacturaIfBlank work the other way and write NumberFact into the document, so they have to
 * run before the variables or the order's values are built if the new number is to appear there.
 * Names from the reference books are read through the connection passed in, while numbering and
 * settings come from the document's DM.
 */
#include "OutInvoicePrintData.h"

#include "DM.h"
#include "DataSetLoading.h"
#include "DocNumbering.h"
#include "Field.h"
#include "MemDataSet.h"
#include "OutInvoiceDocument.h"
#include "Rational.h"
#include "Rounding.h"

TPrintVariables OutInvoicePrintVariables(OutInvoiceDocument &Doc, fb::Database *db)
{
    TPrintVariables v;
    auto add = [&v](const char *name, const Variant &value) { v << qMakePair(QString::fromLatin1(name), value); };
    const qint64 user = Doc.FActiveID_User;
    add("VARDATE_DOC", Variant::fromDateTime(Doc.DateDoc));
    add("VARTIME_DOC", Variant::fromDateTime(Doc.FActiveTimeDoc));
    add("VARNUMBER_DOC", Variant(Doc.NumberDoc));
    add("VARID_STORAGE", Variant(Doc.IDStorage));
    add("VARID", Variant(Doc.ActiveID()));
    add("VARID_USER_OLD", Variant(user));
    add("VARNAME_USER_OLD", Variant(PrintRefName(db, "db_users", user)));
    // VARNUMBER_DOC_ORGS is the external number NumberDocExt, but VARNUMBER_FACT_ORGS repeats the
    // document's own NumberFact, the same value that VARNUMBER_FACT gets below.
    add("VARNUMBER_DOC_ORGS", Variant(Doc.NumberDocExt));
    add("VARNUMBER_FACT_ORGS", Variant(Doc.NumberFact));
    add("VARID_ORGS_ACCOUNTS", Variant(Doc.FID_ACCOUNTS));
    add("VARID_CONTRACTS", Variant(Doc.FID_CONTRACTS));
    // The name is read once and given out twice, since the forms can ask for the same person as
    // subagent or as manager.
    const QString manager = PrintRefName(db, "orgs", Doc.IDManager);
    add("VARID_SUBAGENT", Variant(Doc.IDManager));
    add("VARNAME_SUBAGENT", Variant(manager));
    add("VARID_MANAGER", Variant(Doc.IDManager));
    add("VARNAME_MANAGER", Variant(manager));
    add("VARPAY_DEADLINE", Variant::fromDateTime(Doc.PayDeadline));
    add("VARISPRIHOD", Variant(1));
    add("VARNUMBER_FACT", Variant(Doc.NumberFact));
    add("VARINFOPREQ", Variant(Doc.InfoPreq));
    AddPrintPartyBlock(v, db, QStringLiteral("ORG"), Doc.IDOrg, QStringLiteral("VARDEFAULT_ACCOUNT_ORG"));
    add("VARMDLPSentTypeORG", Variant(Doc.LabSentTypeORG));
    add("VARMDLPSentTypeInvoice", Variant(Doc.Totals.LabSentTypeInvoice));
    add("VARCntMarking", Variant(Doc.Totals.LabCntMarking));
    add("VARCntMarkingRows", Variant(Doc.Totals.LabCNTMarkingRows));
    add("VARCntMarks", Variant(Doc.Totals.LabCntMarks));
    AddPrintPartyBlock(v, db, QStringLiteral("STORAGE"), Doc.IDStorage, QStringLiteral("VARDEFAULT_ACCOUNT_STORAGE"));
    AddPrintPartyBlock(v, db, QStringLiteral("ORG2"), Doc.IDConsignee, QStringLiteral("VARACCOUNT_DEFAULT_ORG2"));
    add("VARID_DOC_REASON", Variant(Doc.IDDocReason));
    add("VARNAME_DOC_REASON", Variant(PrintRefName(db, "doc_reasons", Doc.IDDocReason)));
    add("VARADV_ORG", Variant(Doc.InfoOrg));
    add("VARADV_STORAGE", Variant(Doc.InfoStorage));
    add("VARADV_DOC_REASON", Variant(Doc.InfoReason));
    add("VARSUMMARY_INVOICE_IN_WORDS", PrintSummaryInWords(Doc.ThSummary.GetSummaryOut()));
    AddPrintAdvInfo(v, db, QString::fromLatin1(OutInvoiceAdvNamesTable), Doc.AdvInfoValues);

    // The invoice-factura, the goods invoice and the bill: we sell from the storage and ship
    // ourselves; the consignee receives when chosen, else the buyer; the payment document is
    // the receipt order joined to the invoice, when there is one.
    TPrintFormSides sides;
    sides.Seller = Doc.IDStorage;
    sides.Buyer = Doc.IDOrg;
    sides.Consignee = Doc.IDConsignee;
    sides.FacturaNumber = Doc.NumberFact;
    sides.FacturaDate = Doc.DateDoc;
    sides.ShippingNumber = Doc.NumberDoc;
    sides.ShippingDate = Doc.DateDoc;
    sides.Contract = Doc.FID_CONTRACTS;
    sides.ContractTable = "out_orgs_contracts";
    sides.ReasonName = PrintRefName(db, "doc_reasons", Doc.IDDocReason);
    // Joins are found by the document's ID, so with ID 0 or without a connection there is nothing
    // to look up. PaymentNumber and PaymentDate then keep their defaults, just as when no order is
    // found.
    if (db && Doc.ActiveID() != 0) {
        const TPrihOrdFound order = TPrihOrdStore(db).Find(Doc.ActiveID());
        if (order.ID != 0) {
            sides.PaymentNumber = order.NumberDoc;
            sides.PaymentDate = order.DateDoc;
        }
    }
    AddPrintFormBlocks(v, db, sides, &Doc.TaThis);
    return v;
}

void OutInvoiceCopyPrintRows(OutInvoiceDocument &Doc, MemDataSet &CDSPrint, fb::Database *db)
{
    // The copy comes first because AddPrintRowDetails then works on CDSPrint and leaves the
    // document's own rows alone.
    ReadDataSet(&CDSPrint, &Doc.TaThis);
    AddPrintRowDetails(CDSPrint, db);
}

void GetNewFactura(OutInvoiceDocument &Doc)
{
    TDM *dm = Doc.DM();
    // With ParallelFactura no number is drawn at all, so NumberDoc has to be filled beforehand or
    // the factura number comes out blank too. In the other case Today is a callback that may be
    // unset, and the date passed is then 0.
    if (dm->Ini()->ParallelFactura())
        Doc.NumberFact = Doc.NumberDoc;
    else
        Doc.NumberFact = dm->Numbering().GetNewDocNumber(nullptr, dtOutInvoiceFactura, Doc.IDStorage, Doc.Today ? Doc.Today() : DateTime(0),
                                             Doc.IDDocReason, QString(), true);
    Doc.SetInvoiceChanged();
}

bool DrawFacturaIfBlank(OutInvoiceDocument &Doc)
{
    // DM is tested first because the settings are read through it, and GetNewFactura uses it
    // without a test of its own. A number made only of spaces counts as blank because of the
    // trimming.
    if (!Doc.DM() || !Doc.DM()->Ini()->AutoGenFactura() || !Doc.NumberFact.trimmed().isEmpty())
        return false;
    GetNewFactura(Doc);
    return true;
}

TPrihOrdInvoice OutInvoicePrihOrdData(OutInvoiceDocument &Doc)
{
    // StorageName is left empty; Write looks at it only when StorageID is 0.
    TPrihOrdInvoice i;
    i.ID = Doc.ActiveID();
    i.StorageID = Doc.IDStorage;
    i.OrgID = Doc.IDOrg;
    i.OrgName = Doc.NameOrg;
    i.NumberDoc = Doc.NumberDoc;
    i.NumberFact = Doc.NumberFact;
    i.DateDoc = Doc.DateDoc;
    i.Summary = Doc.ThSummary.GetSummaryOut();
    // the VAT to the kopeck, as the rows and the invoice-factura carry it
    i.NDS = Currency::fromDouble(zvRoundTo(Doc.ThSummary.GetSummaryNDSOUT().toDouble(), -2));
    return i;
}

TOutCashReceipt OutInvoiceCashData(OutInvoiceDocument &Doc)
{
    TOutCashReceipt r;
    r.Summary = Doc.ThSummary.GetSummaryOut();
    r.DiscountPercent = Doc.ActiveInvoicePercent;
    r.ClientName = Doc.NameOrg;
    r.ClientID = Doc.IDOrg;
    r.ReasonID = Doc.IDDocReason;
    r.AddInfo = Doc.InfoReason;
    // The header's customer text, printed as VARADV_ORG, also serves as the e-mail of the receipt.
    r.Email = Doc.InfoOrg;
    // This is a pointer to the document's live rows, not a copy, so the document must outlive the
    // receipt data.
    r.Rows = &Doc.TaThis;
    Currency before;
    MemDataSet &rows = Doc.TaThis;
    if (rows.Active()) {
        for (int i = 0; i < rows.DisplayRowCount(); ++i) {
            rows.SetDisplayRecord(i);
            // The quantity is a fraction, QUANTITY over QUANTITY_DNMR; a denominator of 0 or less
            // is read as 1, meaning whole units. For example 3 over 10 gives q = 0.3.
            const int dn = rows.FieldByName(QStringLiteral("QUANTITY_DNMR"))->AsInteger();
            TRational quantity = MakeRational(rows.FieldByName(QStringLiteral("QUANTITY"))->AsLargeInt(), dn <= 0 ? 1 : dn);
            const double q = RationalToFloat(quantity);
            Currency price = rows.FieldByName(QStringLiteral("PRICE_OUT"))->AsCurrency();
            if (price.isZero())
                price = rows.FieldByName(QStringLiteral("PRICE"))->AsCurrency();
            // Each row is rounded to four decimals before it is added, so the total is the sum of
            // rounded rows. A price of 10 with a quantity of 1/3 adds 3.3333, and three such rows
            // give 9.9999, not 10.
            before += Currency::fromDouble(zvRoundTo(price.toDouble() * q, -4));
        }
        // Ends the row selection made in the loop, so that later reads of the set do not stay on
        // the last row.
        rows.SetDisplayRecord(-1);
    }
    r.SummaryBeforeDiscount = before;
    return r;
}
