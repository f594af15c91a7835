// The outgoing invoice's calculated row fields (balances now and after the document, price
// limits, markups, the marking filters) and its totals as the texts of the labels under the grid.
#include "OutInvoiceDocument.h"

#include "DM.h"
#include "StockService.h"
#include "DocModelTools.h"
#include "FieldValues.h"
#include "Formatting.h"
#include "MyDBIniFile.h"
#include "OutInvoiceDocumentPrivate.h"
#include "PreparedSQL.h"
#include "Rounding.h"
#include "TaxSummaryUnit.h"
#include "zvShowHintUnit.h"

using namespace outinvoice;

namespace {

// The second argument of zvRoundTo is a power of ten, so -2 keeps two decimals; the percentages
// below go through here before they are stored.
double R2(double v) { return zvRoundTo(v, -2); }

// Trailing zeros beyond the regional currency decimals are removed.
QString trimSummaryDecimals(QString s, const FormatSettings &fs)
{
    // Text without a decimal separator is returned untouched, so the zeros of a whole number such
    // as 1200 are not taken for padding.
    const int dot = s.indexOf(fs.DecimalSeparator);
    if (dot < 0)
        return s;
    // The cut stops at the regional decimals. With a point as separator and two decimals, "12.340"
    // has its point at 2, so keep is 5 and the result is "12.34"; "12.300" becomes "12.30", and
    // "12.345" stays whole because it does not end in a zero.
    int keep = dot + 1 + fs.CurrencyDecimals;
    int end = s.size();
    while (end > keep && s.at(end - 1) == QLatin1Char('0'))
        --end;
    return s.left(end);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Calculated fields and totals

void OutInvoiceDocument::TaThisCalcFields(DataSet &ds)
{
    // A counter rather than a flag: computeTotals raises it while it moves the display record from
    // row to row, so a walk begun at 0 does not recalculate these fields for each row it passes.
    if (CalcFieldsDisabled >= 1)
        return;
    auto F = [&](const char *n) { return fld(QLatin1String(n)); };
    F("RecNom")->SetAsInteger(ds.RecNo());
    if (CalcFieldsDisabled != doctools::kCalcPricesOnly) {
        const qint64 goods = F("ID_GOODS")->AsLargeInt(), lot = F("ID_IN_INVOICES_ROWS")->AsLargeInt();
        // A row without goods and lot (a row just appended) has no balances, nor has a row
        // being filled whose lot is set before its goods (a lot appended or typed): asked with a
        // Null goods the balance procedures would sum the whole stock, for every row added. The
        // goods set next reads the row's balances.
        const DataSetState from = ds.CalcOuterState();
        const bool filling = from == dsInsert || from == dsEdit;
        // Zero is held as 0/1, not 0/0, so a row for which nothing is asked still gets valid
        // denominators and takes part in the arithmetic below.
        doctools::RowBalances balances{MakeRational(0, 1), MakeRational(0, 1), MakeRational(0, 1)};
        if (goods != 0 || (lot != 0 && !filling))
            balances = FBalances.Get(ds, goods, IDStorage, lot, [&] {
                fb::Statement *q = FPrepared->Get(doctools::RowBalancesSQL());
                // An ID of 0 means not set and is sent as Null, not as the number 0; the same
                // holds for the storage and the lot.
                q->SetParam(QStringLiteral("id_goods"), goods ? Variant(goods) : Variant::null());
                q->SetParam(QStringLiteral("id_storage"), IDStorage ? Variant(IDStorage) : Variant::null());
                q->SetParam(QStringLiteral("id"), lot ? Variant(lot) : Variant::null());
                q->Execute();
                const doctools::RowBalances read = doctools::ReadRowBalances(*q);
                q->Close(fb::EndAction::StayIn);
                return read;
            });
        const TRational bal = balances.Goods, balS = balances.Storage, balC = balances.Lot;
        // Stores a fraction in two fields: the numerator under the stem and the denominator under
        // the stem plus _DNMR. Both must be written together, or the pair would describe another
        // quantity.
        auto put = [&](const char *stem, TRational v) {
            F(stem)->SetAsLargeInt(v.Numerator);
            fld(QLatin1String(stem) + QStringLiteral("_DNMR"))->SetAsInteger(v.Denominator);
        };
        put("BALANCE", bal);
        put("BALANCE_STORAGE", balS);
        put("BALANCE_CARDS", balC);
        F("BALANCE_STRING")->SetAsString(doctools::BalancesText(bal, balS, balC));
        TRational qOld = MakeRational(0, 1), dG = MakeRational(0, 1), dL = MakeRational(0, 1);
        // Without a shipping date the three adjustments stay zero, so the balances after the
        // document equal the present ones.
        if (DateShipping != 0) {
            qOld = fieldRational(QStringLiteral("QUANTITY_OLD"), QStringLiteral("QUANTITY_OLD_DNMR"));
            dG = GetQuantityDeltaByGoods(goods);
            dL = GetQuantityDeltaByCard(lot);
        }
        const TRational fut = bal - dG + qOld, futS = balS + dG - qOld, futC = balC + dL - qOld;
        put("BALANCE_FUTURE", fut);
        put("BALANCE_FUTURE_STORAGE", futS);
        put("BALANCE_FUTURE_CARDS", futC);
        F("BALANCE_FUTURE_STRING")->SetAsString(doctools::BalancesText(fut, futS, futC));
    }

    const Currency price = F("PRICE")->AsCurrency(), priceOut = F("PRICE_OUT")->AsCurrency(),
                   first = F("PRICE_FIRST")->AsCurrency(), sup = F("PRICE_SUP")->AsCurrency(),
                   rp = F("PRICE_RP")->AsCurrency(), reg = F("PRICE_REGISTRY")->AsCurrency();
    const int nds = F("NDS")->AsInteger(), ndsOut = F("NDS_OUT")->AsInteger(), ndsSup = F("NDS_SUP")->AsInteger();
    const qint16 live = qint16(F("ISLIVENEED")->AsInteger()), narc = qint16(F("ISNARCOTIC")->AsInteger());
    const int dnmr = F("QUANTITY_DNMR")->AsInteger();
    // Price of one part of a package: 100.00 with a denominator of 4 gives 25. A zero denominator
    // leaves the field unset instead of dividing by it.
    if (dnmr != 0)
        F("PRICE_OUT_DNMR")->SetAsFloat(R4(priceOut.toDouble() / dnmr));
    // The percentage that comes out of the check replaces the one read from MAXPERCENT, and the
    // price limits below are worked out from this checked value.
    const double maxPercent = CheckMaxPercent(F("MAXPERCENT")->AsFloat(), first, live != 0, narc != 0, FIsWHSStorage != 0);
    F("MAXPERCENT")->SetAsFloat(maxPercent);
    F("MAXPERCENT_OPT")->SetAsFloat(GetGNVLSMaxPercentOpt(live != 0, narc != 0, first));
    // Deviation of PRICE from PRICE_OUT in percent: 120 against 100 gives 20, and 90 against 100
    // gives -10. With a zero PRICE_OUT there is no base, so nothing is set.
    if (!priceOut.isZero())
        F("ADVPERCENT")->SetAsFloat((price.toDouble() / priceOut.toDouble() - 1) * 100);
    // At least one of the two reference prices must be present for a percentage to be calculated;
    // with both at zero the field gets a flat 100.
    if (!rp.isZero() || !reg.isZero())
        F("PERCENT_RP")->SetAsFloat(R2(GetFirstPercent(price, sup, first, reg, rp, qint16(ndsOut), qint16(ndsSup), live,
                                                       FIsWHSStorage, FFirstNacenType, FFirstPercentFormulaGNVLS)));
    else
        F("PERCENT_RP")->SetAsFloat(100);
    Currency maxOut = GetOutPriceFromFirstPercent(maxPercent, sup, first, rp, reg, ndsOut, ndsSup, live, narc,
                                                  FIsWHSStorage, FFirstNacenType, FFirstPercentFormulaGNVLS);
    const Currency goodsMax = F("GOODS_MAX_PRICE")->AsCurrency();
    // The goods' own maximum can only tighten the limit or supply a missing one: 150 against a
    // goods maximum of 130 becomes 130, a calculated 0 also becomes 130, and 120 stays. A goods
    // maximum of zero means there is none.
    if (goodsMax > Currency() && (maxOut.isZero() || maxOut > goodsMax))
        maxOut = goodsMax;
    F("MAXPRICE_OUT")->SetAsCurrency(maxOut);
    if (live == 1) {
        // Here the limit is worked out a second time with the price CheckPriceRegistry returns in
        // place of PRICE_FIRST, so both percentages are fetched again for that price rather than
        // reused.
        const Currency r = FDM->Stock().CheckPriceRegistry(reg, rp);
        const double m = CheckMaxPercent(maxPercent, r, true, narc != 0, FIsWHSStorage != 0);
        const double o = GetGNVLSMaxPercentOpt(true, narc != 0, r);
        F("MAXPRICE_OUT_REG")->SetAsCurrency(CalcSalePrice(ndsOut, ndsSup, FFirstNacenType, m, o, reg, rp, narc, FFirstNacenType));
    } else {
        F("MAXPRICE_OUT_REG")->SetAsCurrency(maxOut);
    }
    F("PERCENT_FIRST")->SetAsFloat(R2(GetFirstPercent(price, sup, first, rp, reg, qint16(nds), qint16(ndsSup), live,
                                                      FIsWHSStorage, FFirstNacenType, FFirstPercentFormulaGNVLS)));
    F("PERCENT")->SetAsFloat(GetPercent(price.toDouble(), sup.toDouble(), -2));
    if (dnmr != 0)
        F("PRICE_DNMR")->SetAsCurrency(Currency::fromDouble(R4(price.toDouble() / dnmr)));
    // A rate of -100 marks goods without VAT: the price stands as it is (no division by zero).
    auto factor = [](int rate) { return rate == -100 ? 1.0 : 1 + rate / 100.0; };
    // Tax is divided out of a price that contains it and multiplied onto one that does not: at a
    // rate of 20 a price of 120 gives 100 without tax, and at 10 a first price of 100 gives 110
    // with it.
    F("PRICE_OUT_WITHOUT_NDS")->SetAsCurrency(Currency::fromDouble(R4(priceOut.toDouble() / factor(ndsOut))));
    F("PRICE_FIRST_WITH_NDS")->SetAsCurrency(Currency::fromDouble(R4(first.toDouble() * factor(ndsSup))));
    F("PRICE_WITHOUT_NDS")->SetAsCurrency(Currency::fromDouble(R4(price.toDouble() / factor(nds))));
}

// Totals is filled before OnTotals is called, so the handler reads the new texts; with no handler
// set the totals are still refreshed.
void OutInvoiceDocument::ShowSummary()
{
    computeTotals();
    if (OnTotals)
        OnTotals();
}

// Works in two stages: the rows are added up into ThSummary and sums, then Totals is rebuilt from
// them as text. The rows come either straight from the dataset's storage, where earlier sums can
// be resumed, or through the grid's display record.
void OutInvoiceDocument::computeTotals()
{
    TMyDBIniFile *ini = FDM->Ini();
    const FormatSettings &fs = GetFormatSettings();
    // With this setting on, money is rounded to three decimals and shown with at least three, then
    // trimmed back to the regional count: with two regional decimals 12.3456 shows as 12.346, and
    // 5.5 as 5.50.
    const bool four = ini->SummaNaklad4Decimals();
    const int roundDigits = four ? 3 : 2;
    const int showDigits = four ? std::max<int>(fs.CurrencyDecimals, 3) : fs.CurrencyDecimals;
    ThSummary.Clear();
    doctools::RowSums sums;
    // These are references into sums, so what the loop adds lands in the same structure that
    // FTotalsMemo restores and keeps.
    TRational &places = sums.Places, &quantity = sums.Quantity, &marked = sums.Marked;
    Currency &divTotal = sums.Div;
    qint64 &marks = sums.Marks, &markedRows = sums.MarkedRows, &rows = sums.Rows;
    if (TaThis.Active()) {
        try {
            // The marking settings, read once for all rows.
            const bool markedIfMarks = ini->MDLPIsMarkingIfHasMarks();
            const doctools::MarkingFilters filters(*ini);
            // Raised before the guard below exists, so that the guard's decrement is matched on
            // every way out, an exception included.
            ++CalcFieldsDisabled;
            struct Back
            {
                int &c;
                DataSet &ds;
                ~Back()
                {
                    // The counter goes down before the display record is released, so the
                    // calculation that this release sets off for the current row is not
                    // suppressed.
                    --c;
                    ds.SetDisplayRecord(-1);
                }
            } back{CalcFieldsDisabled, TaThis};
            // The fields and the settings once for the whole pass. Browsing all rows, each
            // row's stored values are read as they stand (the sums do not depend on the order);
            // otherwise, or while a row is edited or inserted, each grid row is made the display
            // record in turn.
            const FieldDefs &defs = TaThis.GetFieldDefs();
            bool allData = true;
            struct Col
            {
                Field *F;
                int Slot;
            };
            auto C = [&](const char *n) {
                Field *f = fld(QLatin1String(n));
                // Only a data field has a slot in a stored row; a calculated or lookup field gets
                // -1. One such column clears allData and sends the whole pass through the display
                // record.
                const int slot = f->Kind() == fkData ? defs.IndexOf(f->FieldName()) : -1;
                allData = allData && slot >= 0;
                return Col{f, slot};
            };
            const Col fQuantity = C("QUANTITY"), fQuantityDnmr = C("QUANTITY_DNMR"), fNds = C("NDS"), fNdsSup = C("NDS_SUP"),
                      fPrice = C("PRICE"), fPriceIn = C("PRICE_IN"), fPlaces = C("QUANTITY_PLACES"),
                      fDiv = C("QUANTITY_DIV_INVOICE"), fDivDnmr = C("QUANTITY_DIV_INVOICE_DNMR"), fMarks = C("MARKS_COUNT"),
                      fGoods = C("ID_GOODS"), fMarking = C("ISMARKING"), fMarksIn = C("MARKS_COUNT_IN");
            const int storedCount = doctools::TotalsMemo::StoredCount(TaThis);
            // Stored rows may be read directly only while they match what the grid shows: no
            // filter, and no edit in progress whose values are not yet stored.
            const bool stored = allData && TaThis.State() == dsBrowse && !TaThis.Filtered();
            // A row being appended after the stored ones in their own order (no filter, no
            // index): the stored rows as stored, then the new row as the grid shows it.
            const bool appending = allData && TaThis.State() == dsInsert && !TaThis.Filtered() && TaThis.IndexFieldNames().isEmpty()
                                   && TaThis.IndexName().isEmpty() && TaThis.DisplayRowCount() == storedCount + 1
                                   && TaThis.DisplayCurrentRow() == storedCount;
            const DataRow *row = nullptr;
            // The row pointer is the switch between the two sources: when set, values come from
            // that stored row; when null, from the field at the current display record.
            auto V = [&](const Col &c) { return row ? row->Values.at(c.Slot) : c.F->Value(); };
            auto rat = [&](const Col &n, const Col &d) {
                const int dn = FieldIntegerOf(V(d));
                // A denominator that is missing or not positive counts as 1, so a quantity of 5
                // with denominator 0 is summed as 5/1.
                return MakeRational(FieldLargeIntOf(V(n)), dn <= 0 ? 1 : dn);
            };
            auto add = [&] {
                ThSummary.ClearTMP();
                const TRational q = rat(fQuantity, fQuantityDnmr);
                // The mark for goods without VAT, -100, is passed to the summary as a rate of 0;
                // taken literally it would remove the whole price.
                auto rate = [](int r) { return r == -100 ? 0 : r; };
                ThSummary.CurrQuantity = q;
                ThSummary.CurrNDSOut = rate(FieldIntegerOf(V(fNds)));
                ThSummary.CurrNDSSup = rate(FieldIntegerOf(V(fNdsSup)));
                const Currency price = FieldCurrencyOf(V(fPrice));
                // The summary's outgoing side is fed from PRICE and NDS, not from PRICE_OUT and
                // NDS_OUT; its supplier side takes PRICE_IN with NDS_SUP.
                ThSummary.CurrPriceOut = price;
                ThSummary.CurrPriceSup = FieldCurrencyOf(V(fPriceIn));
                ThSummary.Add();
                ++rows;
                places = places + RationalInit(FieldIntegerOf(V(fPlaces)));
                quantity = quantity + q;
                TRational div = rat(fDiv, fDivDnmr);
                // Each row's amount is rounded before it is added, so the total is the sum of
                // rounded rows: a price of 10.00 and a quantity of 3/4 add 7.50.
                divTotal += Currency::fromDouble(R4(price.toDouble() * RationalToFloat(div)));
                marks += FieldIntegerOf(V(fMarks));
                const qint64 goods = FieldLargeIntOf(V(fGoods));
                // A row counts as marked by its own flag, or by incoming marks when the setting
                // allows it. The filters are asked last, and only for a row with goods that
                // neither test has settled.
                bool isMarked = FieldIntegerOf(V(fMarking)) != 0 || (markedIfMarks && FieldIntegerOf(V(fMarksIn)) > 0);
                if (!isMarked && goods && filters.Has(*FDM, goods))
                    isMarked = true;
                if (isMarked) {
                    marked = marked + q;
                    ++markedRows;
                }
            };
            const bool fromStore = stored || appending;
            const int count = fromStore ? storedCount : TaThis.DisplayRowCount();
            if (stored && count > 0)
                TaThis.SetDisplayRecord(0); // the walk still ends by computing the current row
            // Stored rows summed before and unchanged since are not summed again.
            const quint64 key = filters.Key() << 1 | (markedIfMarks ? 1 : 0);
            // Returns the index of the first row still to be added, with the sums of the rows
            // before it restored: 40 out of 42 leaves rows 40 and 41. A walk through the grid
            // starts at 0.
            const int from = fromStore ? FTotalsMemo.Resume(TaThis, key, ThSummary, sums) : 0;
            for (int i = from; i < count; ++i) {
                if (fromStore)
                    row = TaThis.StoredRows()[size_t(i)].get();
                else
                    TaThis.SetDisplayRecord(i);
                add();
            }
            // Kept before the row being appended is added, so the memo covers stored rows only;
            // otherwise that row would be counted again once it is posted.
            if (fromStore)
                FTotalsMemo.Keep(TaThis, count, key, ThSummary, sums);
            if (appending) {
                // Clearing the pointer makes the value reader use the display record again; left
                // set, it would add the last stored row twice. Indexes start at 0, so storedCount
                // is the position just after the stored rows.
                row = nullptr;
                TaThis.SetDisplayRecord(storedCount);
                add();
            }
        } catch (const Exception &e) {
            // A failure is shown as a hint and does not reach the caller; by now the guard has
            // already restored the counter and the display record.
            CreateHintE(e.message(), QStringLiteral("Не могу рассчитать суммы!"));
        }
    }
    // Starting from a fresh object clears the labels that are set only under a condition, such as
    // the margin texts, so none survive from the previous calculation.
    Totals = OutInvoiceTotals();
    Totals.LabSentTypeInvoice = doctools::MarksSentTypesText(CDSMarks);
    if (!TaThis.Active()) {
        Totals.LabCntMarking = Totals.LabCntMarks = Totals.LabCNTMarkingRows = QStringLiteral("0");
        return;
    }
    auto money = [&](Currency v) {
        QString s = CurrToStrF(Currency::fromDouble(zvRoundTo(v.toDouble(), -roundDigits)), showDigits, fs);
        return four ? trimSummaryDecimals(s, fs) : s;
    };
    const Currency out = ThSummary.GetSummaryOut();
    Totals.LabSumma = money(out);
    Totals.LabSummaIn = money(ThSummary.GetSummarySup());
    Totals.LabSumDivInvoice = money(divTotal);
    Totals.PanelDivInvoiceVisible = !divTotal.isZero();
    Totals.LabSummaTov = money(ThSummary.GetSummaryOutWoNDS());
    Totals.LabSummaTovIn = money(ThSummary.GetSummarySupWoNDS());
    Totals.LabSummaNDS = money(ThSummary.GetSummaryNDSOUT());
    const Currency margin = ThSummary.GetSummaryMargin();
    if (!margin.isZero()) {
        Totals.LabSummaNacen = FormatFloat(QStringLiteral(",0.00;;"), zvRoundTo(margin.toDouble(), -roundDigits), fs);
        if (ActiveInvoicePercent != 0)
            Totals.LabSummaNacenPerc = FormatFloat(QStringLiteral(",0.##"), ActiveInvoicePercent, fs) + QStringLiteral("%: ");
        // The margin is related to the amount without it, not to the full amount: 1200 with a
        // margin of 200 gives 200 * 100 / 1000, shown as 20%. A zero base skips the division.
        const double base = out.toDouble() - margin.toDouble();
        if (base != 0)
            Totals.LabSummaNacenPerc += QStringLiteral(" =") + FormatFloat(QStringLiteral(",0.##"), margin.toDouble() * 100 / base, fs)
                                        + QStringLiteral("%");
    }
    Totals.LabSummaKol = RationalToString(quantity, true);
    Totals.LabSummaUpa = RationalToString(places, true);
    Totals.MarkedQuantity = RationalToFloat(marked, -6);
    Totals.LabCntMarking = FormatFloat(QStringLiteral("0.######"), Totals.MarkedQuantity, fs);
    Totals.Marks = marks;
    Totals.MarkedRows = markedRows;
    Totals.Rows = rows;
    Totals.LabCntMarks = QString::number(marks);
    Totals.LabCNTMarkingRows = QString::number(markedRows);
}
