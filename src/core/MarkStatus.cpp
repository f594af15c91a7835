/*
 * Finds a marked package in one incoming row and derives its state from the marks that came in and
 * went out. MarkCodeForms prepares the forms of the code, MarkKindCondition turns them into a
 * condition with its parameters, and MarkStatusLocal runs that one condition over both statements
 * through the source's callbacks. The decoder slot is shared by the whole process and nothing
 * locks it, so the decoder has to be set before other threads look up codes.
 */
#include "MarkStatus.h"

#include "Variant.h"

namespace {

TMarkSGTINDecoder &decoderSlot()
{
    static TMarkSGTINDecoder decoder;
    return decoder;
}

// MarkStatusLocal reads the columns by position, so their order is fixed. The mark table must keep
// the alias a, and the closing newline separates the appended condition.
const QString kInMarksSQL = QStringLiteral(
    "select a.id,a.id_in_invoices_rows,a.barcode,a.sgtin,a.boxnumber,a.io_status,c.date_shipping,c.id_doc_reasons,"
    " (select code from doc_reasons where id = c.id_doc_reasons) as code_doc_reasons "
    "from in_invoices_marks a join in_invoices_rows b on a.id_in_invoices_rows=b.id "
    "join in_invoices c on b.id_in_invoices=c.id where b.id=:id_row\n");

// This takes :id_row first and names its mark table a, like the incoming statement, so both can
// share one condition and one parameter list.
const QString kOutMarksSQL = QStringLiteral(
    "select a.id,a.barcode,a.sgtin,a.boxnumber,a.quantity,a.quantity_dnmr from out_invoices_marks a "
    "join out_invoices_rows b on a.id_out_invoices_rows = b.id where b.id_in_invoices_rows = :id_row\n");

} // namespace

TMarkCodeForms MarkCodeForms(const QString &Code, TMarkType MarkType, bool UpperCase)
{
    TMarkCodeForms f;
    switch (MarkType) {
    case mtSGTIN:
        f.sgtin = Code;
        break;
    case mtSSCC:
        f.sscc = Code;
        break;
    case mtMark:
        if (UpperCase) {
            f.bc = NormalizedMarkCode(Code);
        } else {
            f.bc = Code;
            f.bc.remove(QChar(29));
        }
        // The decoder gets the code as scanned, group separators included, not the stripped text.
        // Without a decoder the SGTIN stays empty and MarkKindCondition leaves it out.
        if (decoderSlot())
            f.sgtin = decoderSlot()(Code);
        break;
    }
    return f;
}

QString MarkKindCondition(const TMarkCodeForms &f, TMarkType MarkType, fb::VarArr &params)
{
    switch (MarkType) {
    case mtSGTIN:
        params.push_back(Variant(f.sgtin));
        return QStringLiteral("and a.sgtin = :sgtin");
    case mtSSCC:
        params.push_back(Variant(f.sscc));
        return QStringLiteral("and a.boxnumber = :sscc");
    case mtMark:
        break;
    }
    params.push_back(Variant(f.bc));
    // The brackets keep the "or" inside the row restriction; without them an equal SGTIN in
    // another row would match too. With an SGTIN the parameters end up as id_row, bc, sgtin.
    QString s = QStringLiteral(" and (a.barcode_hash = hash(cast(:bc as varchar(1000)))");
    if (!f.sgtin.isEmpty()) {
        s += QStringLiteral(" or a.sgtin = :sgtin");
        params.push_back(Variant(f.sgtin));
    }
    return s + QStringLiteral(")");
}

namespace {

QString text(const Variant &v) { return v.isNullOrEmpty() ? QString() : v.toString(); }
qint64 int64(const Variant &v) { return v.isNullOrEmpty() ? 0 : v.toInt64(); }

// For a full code the hash only pre-selects: the SGTIN or the normalised text must match.
bool sameMark(const TMarkCodeForms &f, const Variant &barcode, const Variant &sgtin)
{
    // The stored text is normalised here, so f.bc must have been made with UpperCase true, or
    // codes with small letters would fail to match.
    return (!f.sgtin.isEmpty() && text(sgtin) == f.sgtin) || NormalizedMarkCode(text(barcode)) == f.bc;
}

} // namespace

void SetMarkSGTINDecoder(TMarkSGTINDecoder Decoder) { decoderSlot() = std::move(Decoder); }

QString NormalizedMarkCode(const QString &Code)
{
    QString s = Code;
    s.remove(QChar(29));
    return s.toUpper();
}

TMarkStatus MarkStatusLocal(const TMarkStatusSource &Source, qint64 ID_ROW, const QString &MARK_BARCODE,
                            TMarkType MarkType)
{
    TMarkStatus result;
    result.ID_ROW = ID_ROW;
    if (ID_ROW == 0 || MARK_BARCODE.isEmpty())
        return result;
    const TMarkCodeForms forms = MarkCodeForms(MARK_BARCODE, MarkType, true);
    fb::VarArr params{Variant(ID_ROW)};
    const QString condition = MarkKindCondition(forms, MarkType, params);

    // The mark in the lot: id, id_in_invoices_rows, barcode, sgtin, boxnumber, io_status,
    // date_shipping, id_doc_reasons, code_doc_reasons.
    const std::vector<fb::VarArr> marks = Source.Rows(kInMarksSQL + condition, params);
    const fb::VarArr *mark = nullptr;
    // An SGTIN or box code was compared exactly in SQL, so its first row is taken as it is.
    for (const fb::VarArr &m : marks)
        if (MarkType != mtMark || sameMark(forms, m[2], m[3])) {
            mark = &m;
            break;
        }
    if (!mark)
        return result;
    const fb::VarArr &m = *mark;
    result.ID_MARK = int64(m[0]);
    result.IO_STATUS = qint16(int64(m[5]));
    if (m[6].isNullOrEmpty()) {
        result.Status = mrsNotShipped;
        return result;
    }
    if (Source.DocReasonIsDisabled(text(m[8])) || Source.BlockIsEnabled(int64(m[1]))) {
        result.Status = mrsDisabled;
        return result;
    }

    // What left the lot with this code: id, barcode, sgtin, boxnumber, quantity, quantity_dnmr.
    TRational out = RationalInit(0);
    for (const fb::VarArr &o : Source.Rows(kOutMarksSQL + condition, params)) {
        if (MarkType == mtMark && !sameMark(forms, o[1], o[2]))
            continue;
        const qint64 n = int64(o[4]);
        const qint64 d = int64(o[5]);
        // Fractions are added exactly: 1/3 and 1/3 give 2/3, a partial package, and a third 1/3
        // gives exactly 1, sold out. A missing or zero denominator counts as 1.
        out = out + (n == 0 ? RationalInit(1) : MakeRational(n, d == 0 ? 1 : int32_t(d)));
    }
    result.QUANTITY_OUT = out;
    if (out == RationalInit(0))
        result.Status = mrsReady;
    else if (out >= RationalInit(1))
        result.Status = mrsIsOut;
    else
        result.Status = mrsReadyPartial;
    return result;
}
