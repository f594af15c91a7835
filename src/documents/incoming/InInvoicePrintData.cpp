/*
 * Turns an open incoming invoice into what a report needs: a separate dataset of rows and a list
 * of named variables. The two functions don't depend on each other and can be called in either
 * order. The variables are appended to one list, first the header values, then the blocks added by
 * shared helpers, with names read from the database by ID. At the end the parties and papers are
 * gathered in one structure, from which the last helper adds its own variables to the same list.
 */
#include "InInvoicePrintData.h"

#include "DataSetLoading.h"
#include "Field.h"
#include "InInvoiceDocument.h"
#include "MemDataSet.h"
#include "InvoicePrintVariables.h"
#include "TaxSummary.h"
#include "UibHelpers.h"

// The rows are copied first, because the details are then added to the copy. The second step gets
// only CDSPrint and the connection, not the document.
void InInvoiceCopyPrintRows(InInvoiceDocument &Doc, MemDataSet &CDSPrint, fb::Database *db)
{
    ReadDataSet(&CDSPrint, &Doc.TaThis);
    AddPrintRowDetails(CDSPrint, db);
}

TPrintVariables InInvoicePrintVariables(InInvoiceDocument &Doc, fb::Database *db)
{
    TPrintVariables v;
    const qint64 user = Doc.FActiveID_User;
    v << qMakePair(QStringLiteral("VARDATE_DOC"), Variant::fromDateTime(Doc.DateDoc));
    v << qMakePair(QStringLiteral("VARTIME_DOC"), Variant::fromDateTime(Doc.FActiveTimeDoc));
    v << qMakePair(QStringLiteral("VARNUMBER_DOC"), Variant(Doc.NumberDoc));
    v << qMakePair(QStringLiteral("VARID_STORAGE"), Variant(Doc.IDStorage));
    v << qMakePair(QStringLiteral("VARID"), Variant(Doc.ActiveID()));
    v << qMakePair(QStringLiteral("VARID_USER_OLD"), Variant(user));
    v << qMakePair(QStringLiteral("VARNAME_USER_OLD"), Variant(PrintRefName(db, "db_users", user)));
    v << qMakePair(QStringLiteral("VARNUMBER_DOC_ORGS"), Variant(Doc.NumberDocOrgs));
    v << qMakePair(QStringLiteral("VARNUMBER_FACT_ORGS"), Variant(Doc.NumberFactOrgs));
    v << qMakePair(QStringLiteral("VARINFOPREQ"), Variant(Doc.InfoPreq));
    v << qMakePair(QStringLiteral("VARID_CONTRACTS"), Variant(Doc.FID_CONTRACTS));
    // The manager goes out under two sets of names, SUBAGENT and MANAGER, with the same ID and
    // name. The name is read once before the loop.
    const QString manager = PrintRefName(db, "orgs", Doc.IDManager);
    for (const char *p : {"SUBAGENT", "MANAGER"}) {
        v << qMakePair(QStringLiteral("VARID_") + QString::fromLatin1(p), Variant(Doc.IDManager));
        v << qMakePair(QStringLiteral("VARNAME_") + QString::fromLatin1(p), Variant(manager));
    }
    v << qMakePair(QStringLiteral("VARID_FINANCE"), Variant(Doc.IDFinance));
    v << qMakePair(QStringLiteral("VARNAME_FINANCE"), Variant(PrintRefName(db, "orgs", Doc.IDFinance)));
    v << qMakePair(QStringLiteral("VARPAY_DEADLINE"), Variant::fromDateTime(Doc.PayDeadline));
    v << qMakePair(QStringLiteral("VARISPRIHOD"), Variant(1));
    v << qMakePair(QStringLiteral("VARDATE_DOC_ORGS"), Variant::fromDateTime(Doc.DateDocOrgs));
    v << qMakePair(QStringLiteral("VARDATE_FACT_ORGS"), Variant::fromDateTime(Doc.DateFactOrgs));
    AddPrintPartyBlock(v, db, QStringLiteral("ORG"), Doc.IDOrg, QStringLiteral("VARDEFAULT_ACCOUNT_ORG"));
    v << qMakePair(QStringLiteral("VARMDLPSentTypeInvoice"), Variant(Doc.Totals.LabSentTypeInvoice));
    v << qMakePair(QStringLiteral("VARCntMarking"), Variant(Doc.Totals.LabCntMarking));
    v << qMakePair(QStringLiteral("VARCntMarkingRows"), Variant(Doc.Totals.LabCNTMarkingRows));
    v << qMakePair(QStringLiteral("VARCntMarks"), Variant(Doc.Totals.LabCntMarks));
    AddPrintPartyBlock(v, db, QStringLiteral("STORAGE"), Doc.IDStorage, QStringLiteral("VARDEFAULT_ACCOUNT_STORAGE"));
    // The account variable is passed as a full name because it does not follow one pattern: ORG
    // and STORAGE have DEFAULT_ACCOUNT, ORG2 has ACCOUNT_DEFAULT. Report forms refer to these
    // names, so they must keep their spelling.
    AddPrintPartyBlock(v, db, QStringLiteral("ORG2"), Doc.IDConsignor, QStringLiteral("VARACCOUNT_DEFAULT_ORG2"));
    v << qMakePair(QStringLiteral("VARID_DOC_REASON"), Variant(Doc.IDDocReason));
    v << qMakePair(QStringLiteral("VARNAME_DOC_REASON"), Variant(PrintRefName(db, "doc_reasons", Doc.IDDocReason)));
    v << qMakePair(QStringLiteral("VARADV_ORG"), Variant(Doc.InfoOrg));
    v << qMakePair(QStringLiteral("VARADV_STORAGE"), Variant(Doc.InfoStorage));
    v << qMakePair(QStringLiteral("VARADV_DOC_REASON"), Variant(Doc.InfoReason));
    v << qMakePair(QStringLiteral("VARSUMMARY_INVOICE_IN_WORDS"),
                   PrintSummaryInWords(Doc.ThSummary.GetSummarySup(-1, -1)));
    AddPrintAdvInfo(v, db, QStringLiteral("in_invoices_adv_names"), Doc.AdvInfoValues);

    // The supplier's papers: its invoice-factura's number and date (its invoice's date when the
    // factura's is not typed, our receipt's only when neither is), its own invoice as the
    // shipping document, the consignor as the shipper; we are the buyer and the consignee.
    TPrintFormSides sides;
    sides.Seller = Doc.IDOrg;
    sides.Buyer = Doc.IDStorage;
    sides.Shipper = Doc.IDConsignor;
    sides.Consignee = Doc.IDStorage;
    sides.FacturaNumber = Doc.NumberFactOrgs;
    // A date below 2 counts as not typed, which covers 0 and a bare time of day. With DateFactOrgs
    // 0 and DateDocOrgs 45000 the result is 45000; with both at 0 it is DateDoc.
    sides.FacturaDate = Doc.DateFactOrgs >= 2 ? Doc.DateFactOrgs : Doc.DateDocOrgs >= 2 ? Doc.DateDocOrgs : Doc.DateDoc;
    // A number made only of blanks counts as missing. Number and date fall back separately, so one
    // can be the supplier's while the other is ours.
    sides.ShippingNumber = Doc.NumberDocOrgs.trimmed().isEmpty() ? Doc.NumberDoc : Doc.NumberDocOrgs;
    sides.ShippingDate = Doc.DateDocOrgs >= 2 ? Doc.DateDocOrgs : Doc.DateDoc;
    sides.Contract = Doc.FID_CONTRACTS;
    // The contract ID has a meaning only together with its table, so the two are set as a pair.
    sides.ContractTable = "in_orgs_contracts";
    sides.ReasonName = PrintRefName(db, "doc_reasons", Doc.IDDocReason);
    // The rows are taken from the document itself, not from the print copy, so this works whether
    // or not InInvoiceCopyPrintRows has run.
    AddPrintFormBlocks(v, db, sides, &Doc.TaThis);
    return v;
}
