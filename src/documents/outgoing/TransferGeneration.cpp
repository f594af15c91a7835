/*
 * Makes or updates an incoming invoice from an open outgoing one. Run first passes the checks and
 * questions, which can end it before any document is touched, then finds, opens or creates the
 * target, and brings its header and rows in line. Rows are paired through ID_OUT_INVOICES_ROWS,
 * which a first run fills and a later run searches. One "changed" flag gathers every difference
 * and at the end decides whether there is anything to save and whether the window may close. The
 * dialogs and windows are reached only through the callbacks, most of which may be left unset.
 */
#include "TransferGeneration.h"

#include "AppIniFile.h"
#include "DM.h"
#include "StockService.h"
#include "RefLookups.h"
#include "DocSaveTools.h"
#include "Formatting.h"
#include "InInvoiceDocument.h"
#include "OutInvoiceDocument.h"
#include "Rounding.h"
#include "UibHelpers.h"
#include "zvShowHintUnit.h"

#include <QSet>
#include <utility>
#include <vector>

namespace transfergen {

const char kHeader[] = "Генерация прихода";
const char kOtherStorage[] = "В сгенерированном ранее приходе указан другой склад, согласование невозможно. Удалите "
                             "приходную накладную и сгенерируйте заново.";
const char kReconcileHeader[] = "Согласование приходной накладной";

// The earlier generated invoice: an incoming row linked to a row of this outgoing invoice. The
// search starts from this invoice's rows and follows their links ("+ 0" keeps the optimizer
// from walking every link ever written instead).
const char kEarlierSQL[] =
    "select first 1 a.id from in_invoices a join in_invoices_rows b on a.id=b.id_in_invoices join in_invoices_rows_join c "
    "on b.id=c.id_in_invoices_rows join out_invoices_rows o on o.id + 0 = c.id_out_invoices_rows where o.id_out_invoices = :id";

// Outgoing fields a new incoming row never takes by name (set by their own rules, or the row's own).
const QSet<QString> &notCopied()
{
    // The names are in upper case because the lookup converts the field name with toUpper first;
    // an entry in mixed case would not match. IDPRIMARY is here because the new row needs its own
    // key, to which its marks are then tied.
    static const QSet<QString> s = {QStringLiteral("ID_GOODS"), QStringLiteral("ID_CARDS"), QStringLiteral("PRICE"),
                                    QStringLiteral("PRICE_FIRST"), QStringLiteral("PRICE_RP"), QStringLiteral("PRICE_OUT"),
                                    QStringLiteral("ID"), QStringLiteral("ID_IN_INVOICES_ROWS"), QStringLiteral("NDS_OUT"),
                                    QStringLiteral("NDS"), QStringLiteral("BARCODE"), QStringLiteral("GTIN"),
                                    QStringLiteral("IDPRIMARY"), QStringLiteral("ID_OUT_INVOICES_ROWS")};
    return s;
}

bool differs(Field *f, const Variant &v)
{
    // Counts as equal: identical values, a null field against a null or empty value, two floats of
    // the same number, and two filled values with the same text. So an integer 20 against the text
    // "20" is no difference, and the row is not edited just because the two datasets hold
    // different types.
    return !f->Value().identical(v) && !(f->IsNull() && v.isNullOrEmpty())
           && !(f->Value().isFloat() && v.isFloat() && f->Value().toDouble() == v.toDouble())
           && !(!f->IsNull() && !v.isNullOrEmpty() && f->Value().toString() == v.toString());
}

// Lets a query without a result and an empty field both read as 0, which the code here takes as
// "no ID".
qint64 orZero(const Variant &v) { return v.isNullOrEmpty() ? 0 : v.toInt64(); }

} // namespace transfergen

using namespace transfergen;

TTransferGeneration::TTransferGeneration(OutInvoiceDocument &out) : FOut(out) {}

qint64 TTransferGeneration::FindEarlier() const
{
    // Without an ID there are no stored rows whose links could be followed, so the database is not
    // asked.
    if (!FOut.ActiveID())
        return 0;
    return orZero(uib::UIBQueryValueDB(QString::fromLatin1(kEarlierSQL), {FOut.ActiveID()}, FOut.DB()));
}

bool TTransferGeneration::Run(bool ConfirmQuery)
{
    TDM *dm = FOut.DM();
    MemDataSet &o = FOut.TaThis;
    // Cleared before the first check, so that after a refusal Target() does not return the
    // document of a previous run.
    FTarget = nullptr;
    // 1, 2.
    if (!FOut.IsOpened()) {
        CreateHintW(QStringLiteral("Накладная не открыта"), QString::fromUtf8(kHeader));
        return false;
    }
    if (o.IsEmpty()) {
        CreateHintW(QStringLiteral("Накладная пуста"), QString::fromUtf8(kHeader));
        return false;
    }
    const bool transfer = dm->RefLookups().Reasons.IsTransfer(FOut.IDDocReason);
    if (transfer && FOut.DisableP2p)
        return false;
    // 3-5.
    qint64 from = FOut.IDStorage, to = FOut.IDConsignee ? FOut.IDConsignee : FOut.IDOrg,
           reason = transfer ? FOut.IDDocReason : 0;
    // From here on a nonzero "earlier" means reconciling and 0 means a first generation.
    const qint64 earlier = FindEarlier();
    qint64 earlierStorage = 0;
    if (earlier)
        earlierStorage = orZero(uib::UIBQueryValueDB(QStringLiteral("select id_storage from in_invoices where id = :id"),
                                                     {earlier}, FOut.DB()));
    TAppIniFile *app = GetAppIniFile();
    // A transfer keeps its own pair of settings: the save choice is read from
    // "GenerateInInvoiceSave:Transfer" for it and from "GenerateInInvoiceSave" otherwise.
    const QString section = QStringLiteral("TOutInvoiceForm"), suffix = transfer ? QStringLiteral(":Transfer") : QString();
    bool save = app->ReadBool(section, QStringLiteral("GenerateInInvoiceSave") + suffix, false);
    bool close = app->ReadBool(section, QStringLiteral("GenerateInInvoiceClose") + suffix, false);
    // 6-8.
    if (ConfirmQuery && !(Confirm && Confirm(earlier == 0, save, close)))
        return false;
    // Compared with the receiver taken from the outgoing invoice, since PostAgent is not asked
    // when an earlier invoice exists. Nothing in either document has been changed yet.
    if (earlier && earlierStorage != to) {
        CreateHintW(QString::fromUtf8(kOtherStorage), QString::fromUtf8(kReconcileHeader));
        return false;
    }
    // PostAgent takes the three IDs by reference, so the supplier, receiver and reason used below
    // are the ones chosen there. An unset callback counts as a cancel.
    if (!transfer && !earlier && !(PostAgent && PostAgent(from, to, reason)))
        return false;
    // 9.
    app->WriteBool(section, QStringLiteral("GenerateInInvoiceSave") + suffix, save);
    // Both choices are stored only after the questions and refusals above, so a cancelled dialog
    // leaves the stored ones as they were.
    app->WriteBool(section, QStringLiteral("GenerateInInvoiceClose") + suffix, close);
    bool changed = false;

    // 10. The target document.
    InInvoiceDocument *t = earlier && FindTarget ? FindTarget(earlier) : nullptr;
    // Reached on a first generation, and also for an earlier invoice that no window shows; the
    // branch below tells the two apart.
    if (!t) {
        t = CreateTarget ? CreateTarget() : nullptr;
        if (!t)
            return false;
        if (!earlier) {
            t->IDOrg = from;
            t->IDStorage = to;
            t->DateDoc = FOut.DateDoc;
            // The number is carried over as an integer: "0017" becomes "17", and a number that is
            // not an integer, such as "A-17", becomes "0".
            t->NumberDocOrgs = QString::number(StrToIntDef(FOut.NumberDoc, 0));
            if (reason)
                t->IDDocReason = reason;
            if (!t->NewInvoice())
                return false;
            // Assigned once before NewInvoice, so that it can work with them, and again after it,
            // so that these values stand whatever NewInvoice sets.
            t->IDOrg = from;
            t->IDStorage = to;
            if (reason)
                t->SetIDDocReason(reason);
            t->DateDocChanged(FOut.DateDoc);
            t->DateDoc = FOut.DateDoc;
            changed = true;
        } else {
            t->OpenInvoice(earlier, 0);
        }
    } else if (!t->IsOpened()) {
        // A window was found for the invoice but its document is not open, so it is opened by ID
        // here too.
        t->OpenInvoice(earlier, 0);
    }
    FTarget = t;
    if (!t->IsOpened())
        return false;

    // 11, 12. The header.
    if (earlier) {
        if (transfer && reason && t->IDDocReason != reason) {
            t->SetIDDocReason(reason);
            changed = true;
        }
        if (t->DateDoc != FOut.DateDoc) {
            t->DateDoc = FOut.DateDoc;
            changed = true;
        }
    }
    // Assigns a header text only when it differs, so a run over a matching invoice leaves
    // "changed" false.
    auto text = [&changed](QString &target, const QString &value) {
        if (target != value) {
            target = value;
            changed = true;
        }
    };
    text(t->NumberDocOrgs, QString::number(StrToIntDef(FOut.NumberDoc, 0)));
    text(t->InfoPreq, FOut.InfoPreq);
    text(t->InfoReason, FOut.InfoReason);
    text(t->InfoOrg, FOut.InfoOrg);
    text(t->InfoStorage, FOut.InfoStorage);
    if (t->DateShipping != FOut.DateShipping) {
        t->DateShipping = FOut.DateShipping;
        changed = true;
    }

    // 13. The rows.
    MemDataSet &in = t->TaThis;
    // Each row field by name, looked up once for all rows.
    docsave::FieldsByName O(o), I(in);
    TMyDBIniFile *ini = dm->Ini();
    const bool postCens = ini->PerebrosPostCens(), equalNds = ini->EqualNDS();
    // Worked out once for all rows, from the IDs as they stand after PostAgent.
    const bool receiverWithoutNds = dm->Stock().IsWithoutNDS(to, true), supplierWithNds = !dm->Stock().IsWithoutNDS(from, true);
    // The order of the tests decides. With EqualNDS on, a rate of 10 is returned as it is, and a
    // rate of 0 is returned only if the supplier works with VAT; a 0 from a supplier without VAT
    // goes on to the barcode.
    auto ndsOut = [&]() -> int {
        const int nds = O("NDS")->AsInteger();
        if (receiverWithoutNds)
            return 0;
        if (equalNds && (supplierWithNds || nds != 0))
            return nds;
        const QString barcode = O("BarCode")->AsString();
        if (!barcode.isEmpty()) {
            // The goods' own rate is handed over as the fallback; goods without a rate give 0.
            const int own = int(orZero(uib::UIBQueryValueDB(QStringLiteral("select nds from goods where id = :id"),
                                                            {O("ID_GOODS")->AsLargeInt()}, FOut.DB())));
            return dm->Stock().GetNDSFromProducerBarcodes(barcode, own);
        }
        return nds;
    };
    auto price = [&]() { return postCens && transfer ? O("PRICE_SUP")->AsCurrency() : O("PRICE")->AsCurrency(); };
    auto advPrice = [&]() {
        if (transfer)
            return;
        // Takes the VAT out of the supplier's price: 120 with a rate of 20 gives 120 / 1.2 = 100.
        // The rate is held as a double, so nds / 100 is 0.2 and not an integer 0.
        const double sup = O("PRICE_SUP")->AsCurrency().toDouble(), nds = O("NDS_SUP")->AsInteger();
        const QString item = FormatFloat(QStringLiteral("#.00##"), sup / (1 + nds / 100));
        QString list = I("AdvPricesIn")->AsString();
        // Only the last entry is compared. Running again with the same price adds nothing, while a
        // price that returns after another one is added again, so the list keeps the sequence of
        // changes.
        const QStringList items = list.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        if (!items.isEmpty() && items.last().trimmed() == item)
            return;
        I("AdvPricesIn")->SetAsString(list.isEmpty() ? item : list + QLatin1Char(';') + item);
        changed = true;
    };
    // The outgoing fields a new row takes by name, each with its incoming field, matched once
    // for all rows.
    std::vector<std::pair<Field *, Field *>> byName;
    for (Field *f : o.FieldList()) {
        const QString name = f->FieldName();
        if (notCopied().contains(name.toUpper()))
            continue;
        // Only stored fields of the incoming rows qualify; calculated and lookup fields and an
        // auto-increment key are not assigned.
        Field *g = in.FindField(name);
        if (g && g->Kind() == fkData && g->DataType() != ftAutoInc)
            byName.emplace_back(f, g);
    }
    // Collects the ID of each outgoing row during the main loop; step 14 needs the complete set to
    // decide what to delete.
    QSet<qint64> outIds;
    // The new invoice's totals are shown once its rows are made; the transfer's rows are only
    // read, so its totals stay as they are shown.
    const bool wasAuto = t->AutoShowSumma();
    t->SetAutoShowSumma(false);
    t->DisableCalcFields();
    // The transfer's rows are only read here: their balances are not worked out row by row.
    FOut.DisableCalcFields();
    o.DisableControls();
    in.DisableControls();
    // Kept as one function because both the normal end and the catch must undo all the switches; a
    // missed one would leave a document without calculated fields or a grid without updates.
    auto restore = [&] {
        in.EnableControls();
        o.EnableControls();
        t->EnableCalcFields();
        FOut.EnableCalcFields();
        t->SetAutoShowSumma(wasAuto);
    };
    try {
        // Completing the new rows reads their goods, producers and prices; while the rows are
        // made each of those is read once. Nothing here writes them, and the scope ends
        // before the invoice is saved.
        InInvoiceDocument::TLookupScope lookups(*t);
        // Every row of a first generation is new: the goods of all rows are read ahead.
        if (!earlier)
            lookups.ReadAheadForOutgoing(FOut.ActiveID());
        // The loop moves the outgoing dataset's current row, so the user's position is remembered
        // and put back afterwards.
        const auto bm = o.GetBookmark();
        for (o.First(); !o.Eof(); o.Next()) {
            const qint64 outId = O("ID")->AsLargeInt();
            outIds.insert(outId);
            // A quantity is a fraction, QUANTITY over QUANTITY_DNMR: 3 over 10 is three tenths of
            // a pack.
            const TRational q = MakeRational(O("QUANTITY")->AsLargeInt(), O("QUANTITY_DNMR")->AsInteger());
            bool found = false;
            // The break leaves the incoming dataset standing on the matching row. The update below
            // relies on that, as I() reads and writes the current row.
            if (earlier)
                for (in.First(); !in.Eof(); in.Next())
                    if (I("ID_OUT_INVOICES_ROWS")->AsLargeInt() == outId) {
                        found = true;
                        break;
                    }
            if (found) {
                // 13.1 Bring the matching row up to date.
                bool edited = false;
                // Opens the row for editing at the first difference only, so a row that matches in
                // every field is not posted.
                auto set = [&](const char *name, const Variant &v) {
                    if (differs(I(name), v)) {
                        if (!edited)
                            in.Edit();
                        edited = true;
                        I(name)->SetValue(v);
                    }
                };
                set("ID_GOODS", O("ID_GOODS")->Value());
                const TRational cur = MakeRational(I("QUANTITY")->AsLargeInt(), I("QUANTITY_DNMR")->AsInteger());
                // The denominators are compared as well as the values: 1/2 and 2/4 are the same
                // amount, yet the row must take over the outgoing row's own numerator and
                // denominator.
                if (!(cur == q) || I("QUANTITY_DNMR")->AsInteger() != O("QUANTITY_DNMR")->AsInteger()) {
                    if (!edited)
                        in.Edit();
                    edited = true;
                    I("QUANTITY_DNMR")->SetValue(O("QUANTITY_DNMR")->Value());
                    I("QUANTITY")->SetValue(O("QUANTITY")->Value());
                }
                if (transfer)
                    set("ID_CARDS", O("ID_CARDS")->Value());
                set("PRICE", Variant(price()));
                if (transfer)
                    set("PRICE_OUT", Variant(zvRoundToCurrency(O("PRICE")->AsCurrency(), -2)));
                set("NDS_OUT", Variant(ndsOut()));
                set("NDS", transfer ? O("NDS_SUP")->Value() : O("NDS")->Value());
                if (!transfer) {
                    // advPrice writes to the field directly, without "set", so the row must
                    // already be in edit state. Whether it counts as edited is then found by
                    // comparing the list before and after.
                    if (!edited)
                        in.Edit();
                    const QString before = I("AdvPricesIn")->AsString();
                    advPrice();
                    edited = edited || I("AdvPricesIn")->AsString() != before;
                }
                if (edited) {
                    // The row's sums are worked out before Post, so that they are stored with the
                    // new quantity and price.
                    t->SetRecordSummary();
                    in.Post();
                    changed = true;
                } else if (in.State() != dsBrowse) {
                    // The edit opened for advPrice changed nothing, so it is dropped and the row
                    // goes back to browsing.
                    in.Cancel();
                }
                continue;
            }
            // 13.2 A new row.
            changed = true;
            in.Append();
            I("ID_GOODS")->SetValue(O("ID_GOODS")->Value());
            I("QUANTITY_DNMR")->SetValue(O("QUANTITY_DNMR")->Value());
            I("QUANTITY")->SetValue(O("QUANTITY")->Value());
            if (transfer)
                I("ID_CARDS")->SetValue(O("ID_CARDS")->Value());
            I("PRICE")->SetAsCurrency(price());
            I("PRICE_REGISTRY")->SetValue(O("PRICE_REGISTRY")->Value());
            // Set for every new row, whereas an existing row has its sale price updated only on a
            // transfer. The -2 keeps two decimals, so 12.344 becomes 12.34.
            I("PRICE_OUT")->SetAsCurrency(zvRoundToCurrency(O("PRICE")->AsCurrency(), -2));
            // This link is what a later run searches for; without it the row would be deleted in
            // step 14 and made again.
            I("ID_OUT_INVOICES_ROWS")->SetAsLargeInt(outId);
            I("NDS_OUT")->SetAsInteger(ndsOut());
            I("NDS")->SetValue(transfer ? O("NDS_SUP")->Value() : O("NDS")->Value());
            I("BarCode")->SetValue(O("BarCode")->Value());
            I("GTIN")->SetValue(O("GTIN")->Value());
            for (const auto &[f, g] : byName) {
                // An empty outgoing field is skipped, so it does not wipe a value the appended row
                // already has.
                if (f->IsNull())
                    continue;
                // A date of 0 stands for no date here and is not copied either.
                if (g->IsDateTimeField() && f->AsDateTime() == 0)
                    continue;
                g->SetValue(g->Coerce(f->Value()));
            }
            // Comes after the copying by name, which would otherwise overwrite the list if the
            // outgoing rows have a field of that name.
            advPrice();
            // Completes the row from the values set so far, so it must follow them; the sums come
            // after it and Post last.
            t->SetRecord();
            t->SetRecordSummary();
            in.Post();
            // The row's marks.
            const qint64 fromPrimary = O("IDPRIMARY")->AsLargeInt(), toPrimary = I("IDPRIMARY")->AsLargeInt();
            // Marks are copied for new rows only; a matched row has left the loop body by now and
            // keeps the marks it has.
            int marks = 0;
            MemDataSet &om = FOut.CDSMarks, &im = t->CDSMarks;
            if (om.Active() && im.Active()) {
                for (om.First(); !om.Eof(); om.Next()) {
                    // All marks of the outgoing document lie in one dataset, so those of other
                    // rows are passed over by key.
                    if (om.FieldByName(QStringLiteral("IDPRIMARY"))->AsLargeInt() != fromPrimary)
                        continue;
                    im.Append();
                    // The copy is tied to the incoming row's own key, not to the outgoing one's.
                    im.FieldByName(QStringLiteral("IDPRIMARY"))->SetAsLargeInt(toPrimary);
                    for (const char *n : {"BARCODE", "BOXNUMBER", "SGTIN"})
                        im.FieldByName(QLatin1String(n))->SetValue(om.FieldByName(QLatin1String(n))->Value());
                    im.Post();
                    ++marks;
                }
            }
            // The count is known only after the marks are copied, and by then the row is posted,
            // so it is opened a second time. A row without marks is left alone.
            if (marks) {
                in.Edit();
                I("MARKS_COUNT")->SetAsInteger(marks);
                in.Post();
            }
        }
        o.GotoBookmark(bm);
        // 14. Rows of the earlier invoice that no outgoing row matches.
        if (earlier) {
            in.First();
            while (!in.Eof()) {
                const qint64 link = I("ID_OUT_INVOICES_ROWS")->AsLargeInt();
                // A row with no link, such as one added by hand, goes too. With outgoing rows 5
                // and 6, incoming links 5, 0 and 7 leave only the first.
                if (link == 0 || !outIds.contains(link)) {
                    // Delete moves the dataset to the following row, so there is no Next here;
                    // calling it would skip a row unchecked.
                    in.Delete();
                    changed = true;
                } else {
                    in.Next();
                }
            }
        }
    } catch (...) {
        // Puts back only the display and calculation switches; rows already made or changed stay
        // in the target as they are.
        restore();
        throw;
    }
    // Putting the totals display back shows the totals of the new rows.
    restore();

    // 15.
    t->SetDocIsChanged(changed);
    // The outcome of the save is not taken from the return value but read from DocIsChanged below.
    if (save && t->DocIsChanged() && SaveTarget)
        SaveTarget(*t);
    // Changes left over, because saving was not chosen or did not clear them, keep the window open
    // even when closing was chosen, so the user sees them.
    if (!t->DocIsChanged() && close) {
        if (CloseTarget)
            CloseTarget(*t);
    } else if (ShowTarget) {
        ShowTarget(*t);
    }
    return true;
}
