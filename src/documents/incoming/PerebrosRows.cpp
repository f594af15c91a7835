/*
 * Collects the rows of an open incoming invoice that are to go out, with their quantities and free
 * marks, and hands them to a target document. PerebrosRows scans the invoice's table and its marks
 * into plain structures, PerebrosHeader copies the header values, and PerebrosFill plays both into
 * the target's interface. The scan uses the same tables the open document works with, so it puts
 * their position and state back afterwards.
 */
#include "PerebrosRows.h"

#include "DM.h"
#include "MarkService.h"
#include "Formatting.h"
#include "InInvoiceDocument.h"
#include "MarkStatus.h"
#include "Rounding.h"
#include "zvShowHintUnit.h"

namespace perebros {

// An empty or zero denominator counts as 1, so a whole quantity without one stays as it is.
TRational rationalOf(Field *num, Field *dnmr)
{
    const int d = dnmr->AsInteger();
    return MakeRational(num->AsLargeInt(), d < 1 ? 1 : d);
}

} // namespace perebros

using namespace perebros;

// The function keeps the data module, not the document, so it may outlive the document but not the
// module.
TMarkReady DefaultMarkReady(InInvoiceDocument &doc)
{
    TDM *dm = doc.DM();
    return [dm](qint64 row, const QString &code, int kind) {
        return dm->Marks().MarkStatus(row, code, TMarkType(kind), false).Status == mrsReady;
    };
}

std::vector<TPerebrosRow> PerebrosRows(InInvoiceDocument &doc, int Filter, const TMarkReady &ready)
{
    std::vector<TPerebrosRow> out;
    MemDataSet &t = doc.TaThis, &m = doc.CDSMarks;
    if (!t.Active())
        return out;
    auto F = [&t](const char *n) { return t.FieldByName(QLatin1String(n)); };
    // The position, the controls and the calculated fields are changed for the scan. They are
    // restored on both ways out, after the loop and in the catch.
    const auto bm = t.GetBookmark();
    t.DisableControls();
    doc.DisableCalcFields();
    try {
        for (t.First(); !t.Eof(); t.Next()) {
            const bool all = Filter != 0 && Filter != 1;
            const bool take = all || (Filter == 1 && F("QUANTITY_RS")->AsLargeInt() != 0)
                              || (Filter == 0 && F("BALANCE_CARDS")->AsLargeInt() != 0);
            if (!take)
                continue;
            TPerebrosRow r;
            r.ID = F("ID")->AsLargeInt();
            r.ID_GOODS = F("ID_GOODS")->AsLargeInt();
            r.ID_CARDS = F("ID_CARDS")->AsLargeInt();
            r.Name = F("NAME")->AsString();
            r.Price = zvRoundToCurrency(F("PRICE_OUT")->AsCurrency(), -2);
            r.NDS = F("NDS_OUT")->AsInteger();
            r.PlaceCap = F("PLACE_CAP")->Value();
            r.PlaceCap1 = F("PLACE_CAP1")->Value();
            // Read before the column is cleared further down; the other order would pass on an
            // empty quantity.
            r.Quantity = Filter == 0   ? rationalOf(F("BALANCE_CARDS"), F("BALANCE_CARDS_DNMR"))
                         : Filter == 1 ? rationalOf(F("QUANTITY_RS"), F("QUANTITY_RS_DNMR"))
                                       : rationalOf(F("QUANTITY"), F("QUANTITY_DNMR"));
            r.Marked = F("MARKS_COUNT")->AsInteger() >= 1;
            if (r.Marked && m.Active()) {
                const qint64 primary = F("IDPRIMARY")->AsLargeInt();
                for (m.First(); !m.Eof(); m.Next()) {
                    if (m.FieldByName(QStringLiteral("IDPRIMARY"))->AsLargeInt() != primary)
                        continue;
                    TPerebrosMark mark{m.FieldByName(QStringLiteral("BARCODE"))->AsString(),
                                       m.FieldByName(QStringLiteral("SGTIN"))->AsString(),
                                       m.FieldByName(QStringLiteral("BOXNUMBER"))->AsString()};
                    // The code and its kind must be picked in the same order, barcode, then SGTIN,
                    // then box, or a code would be looked up as the wrong kind.
                    const QString code = !mark.BARCODE.isEmpty() ? mark.BARCODE
                                         : !mark.SGTIN.isEmpty() ? mark.SGTIN
                                                                 : mark.BOXNUMBER;
                    const int kind = !mark.BARCODE.isEmpty() ? mtMark : !mark.SGTIN.isEmpty() ? mtSGTIN : mtSSCC;
                    if (code.isEmpty() || !ready(r.ID, code, kind))
                        continue;
                    r.Marks.push_back(mark);
                }
                const TRational free = MakeRational(qint64(r.Marks.size()), 1);
                // Compared as fractions: 2 free marks are too few for 5/2, while 3 are enough.
                if (free < r.Quantity) {
                    CreateHintW(QStringLiteral("Товар ") + r.Name
                                + QStringLiteral(" отгружен не в полном объеме, так как некоторые марки уже в расходе"));
                } else {
                    // Only as many marks as wanted go.
                    qint64 wanted = r.Quantity.Numerator / r.Quantity.Denominator;
                    // A part of a unit still takes a whole mark, so the wanted number is rounded
                    // up: 5/2 gives 2 with a remainder and becomes 3.
                    if (r.Quantity.Numerator % r.Quantity.Denominator)
                        ++wanted;
                    if (qint64(r.Marks.size()) > wanted)
                        r.Marks.resize(size_t(wanted));
                }
            }
            if (Filter == 1) {
                // Clearing the column keeps the same quantity from being passed on again by the
                // next run.
                t.Edit();
                F("QUANTITY_RS")->Clear();
                F("QUANTITY_RS_DNMR")->Clear();
                if (Field *s = t.FindField(QStringLiteral("QUANTITY_RS_STRING")))
                    s->Clear();
                t.Post();
            }
            out.push_back(std::move(r));
        }
    } catch (...) {
        // An error in the mark check or in Post would otherwise leave the document's table with
        // its controls switched off.
        doc.EnableCalcFields();
        t.GotoBookmark(bm);
        t.EnableControls();
        throw;
    }
    doc.EnableCalcFields();
    t.GotoBookmark(bm);
    t.EnableControls();
    return out;
}

TPerebrosHeader PerebrosHeader(const InInvoiceDocument &doc, qint64 ReasonOverride)
{
    TPerebrosHeader h;
    h.DateDoc = doc.DateDoc;
    h.IDStorage = doc.IDStorage;
    h.IDDocReason = ReasonOverride;
    // A number that is not a plain integer, such as one with letters, becomes 0.
    h.NumberDoc = StrToIntDef(doc.NumberDoc.trimmed(), 0);
    h.InfoPreq = doc.InfoPreq;
    h.DocReasonAdv = doc.InfoReason;
    return h;
}

bool PerebrosFill(IInterfacePerebrosTarget &target, bool NewDocument, const TPerebrosHeader &header,
                  const std::vector<TPerebrosRow> &rows)
{
    // When the target refuses to start, no row is passed and PerebrosFinish is not called.
    if (!target.PerebrosStart(NewDocument, header))
        return false;
    for (const TPerebrosRow &r : rows)
        target.PerebrosAppendRow(r);
    target.PerebrosFinish();
    return true;
}
