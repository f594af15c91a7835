// The arithmetic of the incoming invoice: a row's sums, its calculated fields (balances now and
// after the document, limits and markups) and the document's totals under the grid.
#include "InInvoiceDocument.h"

#include "CalcFieldsOff.h"
#include "DM.h"
#include "StockService.h"
#include "DocModelTools.h"
#include "Exceptions.h"
#include "Formatting.h"
#include "InInvoiceDocumentPrivate.h"
#include "PreparedSQL.h"
#include "Rounding.h"
#include "TaxSummaryUnit.h"
#include "zvShowHintUnit.h"

#include <optional>

using namespace ininvoice;

namespace {

// Rounds to four decimals; the row sums and unit prices below pass through it before they are
// stored as Currency.
double R4(double v) { return zvRoundTo(v, -4); }

// Trailing zeros after the decimal separator dropped while more decimals than the currency's remain.
QString trimSummaryDecimals(QString s, const FormatSettings &fs)
{
    // A text without a separator has no decimals to drop and comes back unchanged.
    const int sep = s.lastIndexOf(fs.DecimalSeparator);
    if (sep < 0)
        return s;
    // Finds the end of the digits instead of taking the end of the text, so anything that follows
    // the number, such as a currency sign, stays in place.
    int end = sep + 1;
    while (end < s.size() && s[end].isDigit())
        ++end;
    // With two currency decimals "12,500" becomes "12,50", while "12,345" stays because its last
    // digit is not a zero.
    while (end - sep - 1 > fs.CurrencyDecimals && s[end - 1] == QLatin1Char('0')) {
        s.remove(end - 1, 1);
        --end;
    }
    return s;
}

} // namespace

// Derives the row's purchase and sale sums from the prices, the VAT rates and the quantity
// fraction. It writes into the current record, so the dataset has to stand on the row that was
// changed.
void InInvoiceDocument::SetRecordSummary()
{
    TRational qr = fieldRational(QStringLiteral("QUANTITY"), QStringLiteral("QUANTITY_DNMR"));
    const double q = double(qr.Numerator) / double(qr.Denominator);
    auto sums = [&](const char *price, const char *nds, const char *sum, const char *sumNds, const char *sumWo) {
        // The price already contains VAT, so the tax is taken out of the sum, not added to it.
        // Price 110 with quantity 3/2 gives 165; at rate 10 the VAT is 10 * 165 / 110 = 15.
        const Currency s = Currency::fromDouble(R4(fld(price)->AsCurrency().toDouble() * q));
        const int rate = fld(nds)->AsInteger();
        // Rate -100 means no VAT and gets a zero tax; put through the formula it would divide by
        // zero.
        const Currency v = rate == -100 ? Currency() : Currency::fromDouble(R4(rate * s.toDouble() / (rate + 100)));
        fld(sum)->SetAsCurrency(s);
        fld(sumNds)->SetAsCurrency(v);
        // The net sum is a difference, not a second rounded division, so net plus VAT equals the
        // full sum exactly: 165 - 15 = 150.
        fld(sumWo)->SetAsCurrency(s - v);
    };
    // The sums are no input of the calculated fields: with the calculation on, the row's
    // calculated fields are computed once after the six sums rather than after each of them.
    const bool once = CalcFieldsDisabled == 0 && TaThis.DisplayRecord() < 0;
    {
        // The guard lives only in this inner block. It has to be gone before the display record is
        // set back below, otherwise that step would run with the calculation still off. When the
        // caller has already switched the calculation off or chosen a display record, both are
        // left alone.
        std::optional<doctools::CalcFieldsOff> off;
        if (once)
            off.emplace(CalcFieldsDisabled);
        sums("PRICE", "NDS", "SUMMARY", "SUMMARY_NDS", "SUMMARY_WITHOUT_NDS");
        sums("PRICE_OUT", "NDS_OUT", "SUMMARY_OUT", "SUMMARY_NDS_OUT", "SUMMARY_WITHOUT_NDS_OUT");
        if (once)
            TaThis.SetDisplayRecord(0);   // another record, computed while still off
    }
    if (once)
        TaThis.SetDisplayRecord(-1);      // the row itself, computed
}

// Fills the calculated fields of the record the dataset currently shows: first the balances now
// and after the document, then the limits and markups. The price part reads only the row's fields,
// the settings of the document and the price rules, so it can run without the balances.
void InInvoiceDocument::TaThisCalcFields(DataSet &ds)
{
    // A counter of 1 or more leaves all calculated fields as they are, RecNom included. A lower
    // value goes on to the kCalcPricesOnly test, which leaves out just the balances.
    if (CalcFieldsDisabled >= 1)
        return;
    auto F = [&](const char *n) { return fld(n); };
    F("RecNom")->SetAsInteger(ds.RecNo());
    // balances
    if (CalcFieldsDisabled != doctools::kCalcPricesOnly) {
        const qint64 goods = F("ID_GOODS")->AsLargeInt(), id = F("ID")->AsLargeInt();
        // The lambda is the reader handed to FBalances along with the goods, storage and lot that
        // identify the balances. It returns its result by value, so nothing refers to the
        // statement after it is closed.
        const doctools::RowBalances balances = FBalances.Get(ds, goods, IDStorage, id, [&] {
            // A row without goods and lot (a row just appended) has nothing to read.
            if (goods == 0 && id == 0)
                return doctools::RowBalances{MakeRational(0, 1), MakeRational(0, 1), MakeRational(0, 1)};
            fb::Statement *q = FPrepared->Get(doctools::RowBalancesSQL());
            q->SetParam(QStringLiteral("id_goods"), goods);
            q->SetParam(QStringLiteral("id_storage"), IDStorage);
            q->SetParam(QStringLiteral("id"), id);
            q->Execute();
            const doctools::RowBalances read = doctools::ReadRowBalances(*q);
            q->Close();
            return read;
        });
        const TRational bal = balances.Goods, balS = balances.Storage, balC = balances.Lot;
        // Stores a fraction as its pair of fields; the two must be written together, since a
        // numerator beside a stale denominator is a different quantity.
        auto put = [&](const char *stem, const char *dnmr, TRational v) {
            F(stem)->SetAsLargeInt(v.Numerator);
            F(dnmr)->SetAsInteger(v.Denominator);
        };
        put("BALANCE", "BALANCE_DNMR", bal);
        put("BALANCE_STORAGE", "BALANCE_STORAGE_DNMR", balS);
        put("BALANCE_CARDS", "BALANCE_CARDS_DNMR", balC);
        F("BALANCE_STRING")->SetAsString(doctools::BalancesText(bal, balS, balC));
        // These stay zero while the document has no shipping date, so the future balances then
        // equal the present ones.
        TRational old = MakeRational(0, 1), delta = MakeRational(0, 1), qty = MakeRational(0, 1);
        if (DateShipping != 0) {
            old = fieldRational(QStringLiteral("QUANTITY_OLD"), QStringLiteral("QUANTITY_OLD_DNMR"));
            delta = GetQuantityDeltaByGoods(F("ID_GOODS")->AsLargeInt());
            qty = fieldRational(QStringLiteral("QUANTITY"), QStringLiteral("QUANTITY_DNMR"));
        }
        // The old quantity is taken off because the present balance already includes it: a lot at
        // 10 with an old quantity of 4 and a new one of 7 ends at 13. The goods and storage
        // balances use the delta by goods, as several rows may hold the same goods, while the lot
        // uses this row's quantity alone.
        TRational fut = bal + delta - old, futS = balS + delta - old, futC = balC + qty - old;
        put("BALANCE_FUTURE", "BALANCE_FUTURE_DNMR", fut);
        put("BALANCE_FUTURE_STORAGE", "BALANCE_FUTURE_STORAGE_DNMR", futS);
        put("BALANCE_FUTURE_CARDS", "BALANCE_FUTURE_CARDS_DNMR", futC);
        F("BALANCE_FUTURE_STRING")->SetAsString(doctools::BalancesText(fut, futS, futC));
    }
    // prices and markups
    const Currency price = F("PRICE")->AsCurrency(), priceOut = F("PRICE_OUT")->AsCurrency(),
                   first = F("PRICE_FIRST")->AsCurrency(), sup = F("PRICE_SUP")->AsCurrency(),
                   rp = F("PRICE_RP")->AsCurrency(), reg = F("PRICE_REGISTRY")->AsCurrency();
    const int nds = F("NDS")->AsInteger(), ndsOut = F("NDS_OUT")->AsInteger(), ndsSup = F("NDS_SUP")->AsInteger();
    const qint16 live = qint16(F("ISLIVENEED")->AsInteger()), narc = qint16(F("ISNARCOTIC")->AsInteger());
    const int dnmr = F("QUANTITY_DNMR")->AsInteger();
    // Price of one fraction of a pack: 100 with denominator 3 gives 33.3333. A zero denominator
    // leaves the field unset and avoids the division.
    if (dnmr != 0)
        F("PRICE_OUT_DNMR")->SetAsFloat(R4(priceOut.toDouble() / dnmr));
    // This percent is shown as the limit and is also the input for the highest sale price further
    // down, so it has to be computed first.
    const double maxPercent = CheckMaxPercent(0, first, live != 0, narc != 0, FIsWHSStorage != 0);
    F("MAXPERCENT")->SetAsFloat(maxPercent);
    F("MAXPERCENT_OPT")->SetAsFloat(GetGNVLSMaxPercentOpt(live != 0, narc != 0, first));
    // The base of the markup formulas is PRICE_SUP when it is filled in, otherwise the row's own
    // price.
    const Currency base = !sup.isZero() ? sup : price;
    // With neither PRICE_RP nor PRICE_REGISTRY there is nothing to measure the sale price against,
    // so a fixed 100 is shown.
    if (rp.isZero() && reg.isZero())
        F("PERCENT_RP")->SetAsFloat(100);
    else
        F("PERCENT_RP")->SetAsFloat(R2(GetFirstPercent(priceOut, FDM->Stock().CheckPriceRegistry(reg, rp), base, rp, reg,
                                                        qint16(ndsOut), qint16(ndsSup), live, FIsWHSStorage,
                                                        fFirstNacenType, fFirstPercentFormulaGNVLS)));
    Currency maxOut = GetOutPriceFromFirstPercent(maxPercent, base, first, rp, reg, ndsOut, ndsSup, live, narc,
                                                  FIsWHSStorage, fFirstNacenType, fFirstPercentFormulaGNVLS);
    const Currency goodsMax = F("GOODS_MAX_PRICE")->AsCurrency();
    // The goods' own maximum can only lower the computed limit, and a computed zero counts as no
    // limit. With a goods maximum of 100, a computed 120 or 0 becomes 100 and 80 stays; a goods
    // maximum of 0 changes nothing.
    if (goodsMax > Currency() && (maxOut.isZero() || maxOut > goodsMax))
        maxOut = goodsMax;
    F("MAXPRICE_OUT")->SetAsCurrency(maxOut);
    if (live == 1) {
        const Currency r = FDM->Stock().CheckPriceRegistry(reg, rp);
        // For these goods the second limit starts from the price CheckPriceRegistry picks, in
        // place of PRICE_FIRST, and its percent is worked out again for that price. Other goods
        // repeat the ordinary limit, including the cap by the goods' maximum.
        F("MAXPRICE_OUT_REG")->SetAsCurrency(CalcSalePrice(ndsOut, ndsSup, live,
                                                           CheckMaxPercent(maxPercent, r, true, narc != 0, FIsWHSStorage != 0),
                                                           GetGNVLSMaxPercentOpt(true, narc != 0, r), reg, rp, narc,
                                                           fFirstNacenType));
    } else {
        F("MAXPRICE_OUT_REG")->SetAsCurrency(maxOut);
    }
    F("PERCENT_First")->SetAsFloat(R2(GetFirstPercent(priceOut, base, first, rp, reg, qint16(ndsOut), qint16(ndsSup), live,
                                                      FIsWHSStorage, fFirstNacenType, fFirstPercentFormulaGNVLS)));
    // No sale price yet: no mark-up to show (not 100 over no price, nor -100 under one).
    if (priceOut.isZero())
        F("PERCENT")->Clear();
    else
        F("PERCENT")->SetAsFloat(GetPercent(priceOut.toDouble(), price.toDouble(), -2));
    // PRICE_FIRST is raised by its VAT before the comparison: 100 at rate 10 counts as 110, so a
    // PRICE_SUP of 121 shows 10 percent.
    F("PERCENT_IN")->SetAsFloat(GetPercent(sup.toDouble(), first.toDouble() * (1 + ndsSup / 100.0), -2));
    // A zero is stored as null, so the grid shows an empty cell. The exact comparison with 0 works
    // because the callers round to four decimals first.
    auto orNull = [&](const char *n, double v) {
        if (v == 0)
            F(n)->Clear();
        else
            F(n)->SetAsCurrency(Currency::fromDouble(v));
    };
    // A rate of -100 marks a price without VAT: the price stands as it is.
    auto factor = [](int rate) { return rate == -100 ? 1.0 : 1 + rate / 100.0; };
    // 110 at rate 10 gives 100. Without the special case in factor, rate -100 would make the
    // factor 0 and this line would divide by it.
    orNull("PRICE_OUT_WITHOUT_NDS", R4(priceOut.toDouble() / factor(ndsOut)));
    orNull("PRICE_FIRST_WITH_NDS", R4(first.toDouble() * factor(ndsSup)));
    orNull("PRICE_WITHOUT_NDS", R4(price.toDouble() / factor(nds)));
}

// Sums the rows into ThSummary and the local RowSums, then turns them into the texts of Totals and
// notifies OnTotals. Rows are visited through the display record, so the cursor does not move and
// a row being edited is not posted.
void InInvoiceDocument::ShowSummary()
{
    TMyDBIniFile *ini = FDM->Ini();
    const FormatSettings &fs = GetFormatSettings();
    const bool four = ini->SummaNaklad4Decimals();
    const int roundDigits = four ? 3 : 2;
    // At least three digits are shown when rounding to three, so the third is not lost. With two
    // currency decimals 12.5 is first written "12,500" and then trimmed to "12,50", while 12.345
    // keeps all its digits.
    const int showDigits = four ? std::max<int>(fs.CurrencyDecimals, 3) : fs.CurrencyDecimals;
    ThSummary.Clear();
    doctools::RowSums sums;
    // These names are references into sums, so whatever the memo restores or keeps through sums is
    // what the loop adds to.
    TRational &places = sums.Places, &quantity = sums.Quantity, &check = sums.Check, &marked = sums.Marked;
    Currency &divTotal = sums.Div;
    qint64 &marks = sums.Marks, &markedRows = sums.MarkedRows;
    if (TaThis.Active()) {
        try {
            // The marking settings, read once for all rows.
            const bool markedIfMarks = ini->MDLPIsMarkingIfHasMarks();
            const doctools::MarkingFilters filters(*ini);
            // Every row as the grid shows it (an unposted edit or insert included); the current
            // row keeps its place and its state, and its calculated fields are computed again
            // once the calculation is back on.
            struct Display
            {
                DataSet &ds;
                // Runs after Back has lowered the counter, because locals are destroyed in reverse
                // order of declaration. Declaring the two the other way round would return to the
                // current row with the calculation still off and leave its calculated fields
                // stale. Both also run when a row throws.
                ~Display() { ds.SetDisplayRecord(-1); }
            } display{TaThis};
            ++CalcFieldsDisabled;
            struct Back
            {
                int &c;
                ~Back() { --c; }
            } back{CalcFieldsDisabled};
            // The fields and the settings once for the whole pass.
            auto F = [&](const char *n) { return fld(n); };
            Field *const fQuantity = F("QUANTITY"), *const fQuantityDnmr = F("QUANTITY_DNMR"), *const fNdsOut = F("NDS_OUT"),
                         *const fNds = F("NDS"), *const fPriceOut = F("PRICE_OUT"), *const fPrice = F("PRICE"),
                         *const fPlaces = F("QUANTITY_PLACES"), *const fCheck = F("QUANTITY_CHECK"),
                         *const fCheckDnmr = F("QUANTITY_CHECK_DNMR"), *const fDiv = F("QUANTITY_DIV_INVOICE"),
                         *const fDivDnmr = F("QUANTITY_DIV_INVOICE_DNMR"), *const fMarks = F("MARKS_COUNT"),
                         *const fGoods = F("ID_GOODS"), *const fMarking = F("IsMarking");
            auto rat = [](Field *n, Field *d) {
                const int dn = d->AsInteger();
                // An empty or non-positive denominator counts as 1, so a row without one is taken
                // as whole units and cannot break the fraction arithmetic.
                return MakeRational(n->AsLargeInt(), dn <= 0 ? 1 : dn);
            };
            auto add = [&] {
                // The previous row's working values are cleared first, then the current ones are
                // set, and only then does Add take them into the totals.
                ThSummary.ClearTMP();
                const TRational q = rat(fQuantity, fQuantityDnmr);
                ThSummary.CurrQuantity = q;
                // A price without VAT (-100) is totalled with the rate-0 rows.
                auto rate = [](int r) { return r == -100 ? 0 : r; };
                ThSummary.CurrNDSOut = rate(fNdsOut->AsInteger());
                ThSummary.CurrNDSSup = rate(fNds->AsInteger());
                ThSummary.CurrPriceOut = fPriceOut->AsCurrency();
                ThSummary.CurrPriceSup = fPrice->AsCurrency();
                ThSummary.Add();
                places = places + RationalInit(fPlaces->AsInteger());
                quantity = quantity + q;
                check = check + rat(fCheck, fCheckDnmr);
                TRational div = rat(fDiv, fDivDnmr);
                // Each row's product is rounded before it is added: price 20 with 3/2 adds 30. The
                // total is therefore a sum of rounded rows, not a rounded sum.
                divTotal += Currency::fromDouble(R4(fPrice->AsCurrency().toDouble() * RationalToFloat(div)));
                const int mc = fMarks->AsInteger();
                marks += mc;
                const qint64 goods = fGoods->AsLargeInt();
                bool isMarked = fMarking->AsInteger() != 0 || (markedIfMarks && mc > 0);
                // The goods filters are asked last, and only for a row that has goods and is not
                // yet known as marked, which spares the lookup for the other rows.
                if (!isMarked && goods && filters.Has(*FDM, goods))
                    isMarked = true;
                if (isMarked) {
                    marked = marked + q;
                    ++markedRows;
                }
            };
            // The grid shows the stored rows in their own order (no filter, no index), a row
            // being appended after them: the stored rows summed before and unchanged since are
            // not summed again, and the appended row is added to their sums.
            const int storedCount = doctools::TotalsMemo::StoredCount(TaThis);
            const int shown = TaThis.DisplayRowCount();
            // Sums can be reused only while display position i is stored row i. A filter or an
            // index breaks that, and so does a row inserted anywhere but at the end; the whole
            // list is then summed from 0.
            const bool inOrder = !TaThis.Filtered() && TaThis.IndexFieldNames().isEmpty() && TaThis.IndexName().isEmpty()
                                 && ((TaThis.State() == dsBrowse && shown == storedCount)
                                     || (TaThis.State() == dsInsert && shown == storedCount + 1
                                         && TaThis.DisplayCurrentRow() == storedCount));
            // The lowest bit holds the marks setting and the rest the filters' key, so neither can
            // be mistaken for the other: filter key 5 gives 11 with the setting on and 10 with it
            // off.
            const quint64 key = filters.Key() << 1 | (markedIfMarks ? 1 : 0);
            const int from = inOrder ? FTotalsMemo.Resume(TaThis, key, ThSummary, sums) : 0;
            for (int i = from; i < shown; ++i) {
                // Reaching this position means that exactly the stored rows are summed. With five
                // stored rows and a sixth being appended, the sums are kept at i = 5, before the
                // unsaved row is added; keeping them later would count that row as stored.
                if (inOrder && i == storedCount)
                    FTotalsMemo.Keep(TaThis, storedCount, key, ThSummary, sums);
                TaThis.SetDisplayRecord(i);
                add();
            }
            // With no appended row the loop ends before reaching storedCount, so the sums are kept
            // here instead.
            if (inOrder && shown == storedCount)
                FTotalsMemo.Keep(TaThis, storedCount, key, ThSummary, sums);
        } catch (const Exception &e) {
            // The user gets a hint and the method goes on: the texts below are built from whatever
            // was summed before the failure.
            CreateHintE(e.message(), QStringLiteral("Не могу рассчитать суммы!"));
        }
    }
    // Starting from a fresh value clears the texts that are set only under a condition below, such
    // as the margin and its percent.
    Totals = InInvoiceTotals();
    // marks by acceptance type
    Totals.LabSentTypeInvoice = doctools::MarksSentTypesText(CDSMarks);
    auto money = [&](Currency v) {
        // The value is rounded before formatting, so the number of digits shown does not decide
        // how it is rounded.
        QString s = CurrToStrF(Currency::fromDouble(zvRoundTo(v.toDouble(), -roundDigits)), showDigits, fs);
        if (four)
            s = trimSummaryDecimals(s, fs);
        return s;
    };
    const Currency sup = ThSummary.GetSummarySup();
    Totals.LabSumma = money(sup);
    Totals.LabSummaOut = money(ThSummary.GetSummaryOut());
    Totals.LabSumDivInvoice = money(divTotal);
    Totals.PanelDivInvoiceVisible = !divTotal.isZero();
    Totals.LabSummaTov = money(ThSummary.GetSummarySupWoNDS());
    Totals.LabSummaTovOut = money(ThSummary.GetSummaryOutWoNDS());
    Totals.LabSummaNDS = money(ThSummary.GetSummaryNDSSup());
    const Currency margin = ThSummary.GetSummaryMargin();
    // Reset first, so a zero margin or a zero purchase sum leaves 0 and not the percent of an
    // earlier call.
    ActiveInvoicePercent = 0;
    if (!margin.isZero()) {
        Totals.LabSummaNacen = FormatFloat(QStringLiteral(",0.00;;"), margin.toDouble(), fs);
        if (!sup.isZero()) {
            // The percent is taken over the purchase sum: a margin of 25 on 100 gives 25. The
            // member keeps the unrounded value; only the text is rounded.
            ActiveInvoicePercent = margin.toDouble() / sup.toDouble() * 100;
            Totals.LabSummaNacenPerc = FormatFloat(QStringLiteral(",0.##"), zvRoundTo(ActiveInvoicePercent, -roundDigits), fs)
                                       + QStringLiteral("%");
        }
    }
    Totals.LabSummaKol = RationalToString(quantity, true);
    if (CheckMode) {
        Totals.LabSummaKol += QStringLiteral(" (") + RationalToString(check, true) + QStringLiteral(")");
        // In check mode the label is flagged as soon as the checked quantity differs from the
        // document's in either direction.
        Totals.LabSummaKolRed = quantity != check;
    }
    Totals.LabCntMarking = FormatFloat(QStringLiteral("0.######"), RationalToFloat(marked, -6), fs);
    Totals.LabCntMarks = QString::number(marks);
    Totals.LabCNTMarkingRows = QString::number(markedRows);
    Totals.LabSummaUpa = RationalToString(places, true);
    // Called last, when Totals is complete; it also runs when the table is closed or the summing
    // failed.
    if (OnTotals)
        OnTotals();
}
