// The item stage of one incoming notice: each listed pack or box matched to a mark of our
// invoices, or added to the right invoice row.
#include "MDLPIncomingNotices.h"

#include "DM.h"
#include "MarkService.h"
#include "Encodings.h"
#include "FbOneCall.h"
#include "Identifiers.h"
#include "InInvoiceWriter.h"
#include "MDLPExchangeRunParts.h"
#include "MDLPMarksIO.h"
#include "MDLPOrgData.h"
#include "MDLPRegisters.h"
#include "MDLPUtilsUnit.h"
#include "MarkStatus.h"
#include "MemDataSet.h"
#include "MoneyText.h"
#include "OutInvoiceWriter.h"
#include "Rounding.h"
#include "WorkScope.h"
#include "zvXMLUtils.h"

#include <cmath>
#include <set>

namespace {

const QString kCRLF = QStringLiteral("\r\n");

// The existing-mark look-up of one side; the rules are applied to its rows in order.
const QString kInMarksLookup = QStringLiteral(
    "select m.id, m.barcode, m.sgtin, m.id_parent, n.date_doc, n.number_doc, n.date_doc_orgs, n.number_doc_orgs,\n"
    "  a11.id as party_id, a11.mdlp_storage_id as party_mdlp, a1.mdlp_storage_id as org_mdlp, a2.mdlp_storage_id as place_mdlp\n"
    "from in_invoices_marks m\n"
    "join in_invoices_rows r on r.id = m.id_in_invoices_rows\n"
    "join in_invoices n on n.id = r.id_in_invoices\n"
    "left join orgs a1 on n.id_orgs = a1.id\n"
    "left join orgs a11 on n.id_orgs_consignor = a11.id\n"
    "left join orgs a2 on n.id_storage = a2.id\n");
// Has to give the same columns in the same order as the incoming look-up, because lookup() reads
// both through one enum. The null casts hold the places of columns that the outgoing side has no
// value for, and the party here is the consignee instead of the consignor.
const QString kOutMarksLookup = QStringLiteral(
    "select m.id, m.barcode, m.sgtin, cast(null as bigint) as id_parent, n.date_doc, n.number_doc,\n"
    "  cast(null as date) as date_doc_orgs, cast(null as varchar(50)) as number_doc_orgs,\n"
    "  a11.id as party_id, a11.mdlp_storage_id as party_mdlp, a1.mdlp_storage_id as org_mdlp, a2.mdlp_storage_id as place_mdlp\n"
    "from out_invoices_marks m\n"
    "join out_invoices_rows r on r.id = m.id_out_invoices_rows\n"
    "join out_invoices n on n.id = r.id_out_invoices\n"
    "left join orgs a1 on n.id_orgs = a1.id\n"
    "left join orgs a11 on n.id_orgs_consignee = a11.id\n"
    "left join orgs a2 on n.id_storage = a2.id\n");
// Positions in the two select lists above. A column added or moved there has to be moved here too,
// or lookup() compares the wrong values without any error.
enum LookupColumn { cId, cBarcode, cSgtin, cParent, cDateDoc, cNumberDoc, cDateDocOrgs, cNumberDocOrgs, cPartyId,
                    cPartyMdlp, cOrgMdlp, cPlaceMdlp };

// subject_id stands twice in the text but is supplied once, so the values go in as date, number,
// sender, receiver. Since "and" binds tighter than "or", the sender may be the invoice's
// organisation or its consignor. An invoice without a reason row drops out, as a comparison with
// null is not true.
const QString kInvoiceSearch = QStringLiteral(
    "select n.id from in_invoices n left join orgs a1 on n.id_orgs = a1.id left join orgs a11 on n.id_orgs_consignor = a11.id "
    "left join orgs a2 on n.id_storage = a2.id left join doc_reasons dr on n.id_doc_reasons = dr.id "
    "where dr.invoice_type<>1 and n.date_doc_orgs = :doc_date and n.number_doc_orgs=:doc_num "
    "and (a1.mdlp_storage_id=:subject_id or a11.id is not null and a11.mdlp_storage_id=:subject_id) "
    "and a2.mdlp_storage_id=:receiver_id");
// An invoice's rows with their lot's identity.
const QString kInvoiceRows = QStringLiteral(
    "select a.id, c.gtin, c.barcode, c.seria, a.price from in_invoices_rows a left join cards c on c.id = a.id_cards "
    "where a.id_in_invoices = :id_nakl order by a.id");
const QString kPackInRow = QStringLiteral("select id from in_invoices_marks where id_in_invoices_rows = :id and sgtin = :sgtin");
// "sgtin is null" keeps to the mark that stands for the box itself; a pack's mark that also
// carries the box number is passed over.
const QString kBoxInRow =
    QStringLiteral("select id from in_invoices_marks where id_in_invoices_rows = :id and sgtin is null and boxnumber = :boxnumber");
Variant textOrNull(const QString &s) { return s.isEmpty() ? Variant::null() : Variant(s); }
// Zero is stored as null, so an amount missing from the notice and an amount of 0 look the same in
// the mark.
Variant moneyOrNull(qint64 raw) { return raw == 0 ? Variant::null() : Variant(Currency::fromRaw(raw)); }
// The whole-day number without the time: 45000.75 gives 45000. A missing date gives -1, so it does
// not pass for the day of an ordinary document.
int dayOf(const Variant &v) { return v.isNullOrEmpty() ? -1 : int(std::floor(v.toDateTime())); }
// Prices are compared after rounding to two decimals, because equal sums reached by different
// arithmetic can differ in the last binary digits.
double cents(double v) { return zvRoundTo(v, -2); }
// "CorrectBarCode of characters 2 to 14" of a GTIN or SGTIN.
QString gtinBarcode(const QString &code) { return CorrectBarCode(code.mid(1, 13), false, false, false, false); }
// Amounts are kept as whole ten-thousandths, the raw form of Currency: "12.50" becomes 125000. A
// missing element gives 0. llround takes away the binary noise of the multiplication, which a
// plain cast would cut down to one unit less.
qint64 moneyOf(const QDomElement &parent, const char *name)
{
    const QDomElement e = XMLFindPath(parent, QString::fromLatin1(name));
    if (e.isNull())
        return 0;
    return std::llround(StrToFloatProtected(e.text().trimmed()) * 10000.0);
}
// An ID list the database built ("1,2,3") as 64-bit integers; anything that is not a number is dropped.
std::vector<qint64> idList(const Variant &v)
{
    std::vector<qint64> out;
    for (const QString &part : v.toString().split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint64 id = part.trimmed().toLongLong(&ok);
        if (ok)
            out.push_back(id);
    }
    return out;
}
QString idText(const std::vector<qint64> &ids)
{
    // An empty list would make "in ()", which is not valid SQL. "in (0)" is valid and matches no
    // row as long as 0 is not used as an ID, which the rest of this code also relies on when it
    // reads 0 as "none".
    if (ids.empty())
        return QStringLiteral("0");
    QStringList parts;
    for (qint64 id : ids)
        parts << QString::number(id);
    return parts.join(QLatin1Char(','));
}
// Lower case, so the comparisons with element names below do not depend on the letter case of the
// notice.
QString localName(const QDomElement &e) { return XMLLocalName(e).toLower(); }
std::vector<QDomElement> childElements(const QDomElement &parent)
{
    std::vector<QDomElement> out;
    for (QDomElement ch = parent.firstChildElement(); !ch.isNull(); ch = ch.nextSiblingElement())
        out.push_back(ch);
    return out;
}

// The notice's write transaction with its statements, prepared once per run (once per notice
// outside a run); each item runs under a savepoint of it, so an item is written whole or not at all.
// In a run whose notices share a transaction, the run commits it.
struct NoticeWork
{
    // Declared first and therefore destroyed last: the statements and history objects below work
    // in its transaction and have to go before it does.
    fb::WorkScope Scope;
    fb::StatementSet OwnSet;
    std::unique_ptr<TMDLPMarksIO> In, Out;
    TMDLPRunStatements *Run = TMDLPRunStatements::Current();
    NoticeWork() : Scope(open()) {}
    // The run's shared transaction when it has one (Run is not set yet here), else one of its own.
    static fb::WorkScope open()
    {
        TMDLPRunStatements *run = TMDLPRunStatements::Current();
        return run && run->Shared ? fb::WorkScope(run->Shared) : fb::WorkScope(MDLPCallingThreadDatabase(), true);
    }
    // Inside a run the prepared statements come from the run and outlive this notice; outside one
    // they belong to the notice and are cleared in Commit.
    fb::StatementSet &Set() { return Run ? Run->Set : OwnSet; }
    std::vector<fb::VarArr> Rows(const QString &sql, const fb::VarArr &p) { return Set().Rows(Scope.transaction(), sql, p); }
    Variant Value(const QString &sql, const fb::VarArr &p) { return Set().Value(Scope.transaction(), sql, p); }
    // The invoices' marks are written through their tables' writers, on the notice's statements.
    InInvoiceWriter InMarks() { return InInvoiceWriter(Scope.transaction(), Set()); }
    OutInvoiceWriter OutMarks() { return OutInvoiceWriter(Scope.transaction(), Set()); }
    // The run's history object is pointed at the current transaction on each call, since it may
    // have served another notice before. Outside a run one object per side is made at first use
    // and kept until Commit.
    TMDLPMarksIO &History(bool out)
    {
        if (Run)
            return Run->History(out, Scope.transaction());
        std::unique_ptr<TMDLPMarksIO> &io = out ? Out : In;
        if (!io)
            io = std::make_unique<TMDLPMarksIO>(out, Scope.transaction());
        return *io;
    }
    void Commit()
    {
        // The notice's own statements are dropped before the commit, so none is still open on the
        // transaction when it ends. Inside a run these members were not used, and the run's
        // statements stay prepared.
        In.reset();
        Out.reset();
        OwnSet.clear();
        Scope.Commit();
    }
};
// Lets the matcher's methods reach the transaction without passing it along. It points at a local
// variable of Run(), so it is valid only while that call is active, and each thread has its own.
thread_local NoticeWork *tWork = nullptr;

NoticeWork &work()
{
    if (!tWork)
        throw EMDLP(QStringLiteral("Нет транзакции сопоставления"));
    return *tWork;
}

} // namespace

const std::vector<TMDLPNoticeMatcher::LookupCase> &TMDLPNoticeMatcher::Cases()
{
    using P = Party;
    // After the name come: outgoing side, search by box code, top box only, date and number must
    // agree, party rule, sent type, write the amounts. A sent type of -1 leaves the send fields
    // untouched. The 607 cases do not compare the document's date and number. The names are keys
    // for caseOf(), so renaming one means changing its caller as well.
    static const std::vector<LookupCase> cases = {
        {"601 pack", false, false, false, true, P::Strict, 0, false},
        {"601 box", false, true, true, true, P::Strict, 0, true},
        {"601 detail", false, true, true, true, P::Strict, 0, false},
        {"602 pack", true, false, false, true, P::Either, 1, true},
        {"602 box", true, true, false, true, P::Either, 1, true},
        {"607 pack in", false, false, false, false, P::Either, -1, false},
        {"607 box in", false, true, true, false, P::Strict, 0, false},
        {"607 pack out", true, false, false, false, P::Either, 1, false},
        {"607 box out", true, true, false, false, P::Either, 1, false},
    };
    return cases;
}

TMDLPNoticeMatcher::TMDLPNoticeMatcher(const TMDLPNoticeInput &Input) : FIn(Input) {}
TMDLPNoticeMatcher::~TMDLPNoticeMatcher() = default;

const TMDLPNoticeMatcher::LookupCase &TMDLPNoticeMatcher::caseOf(const char *name) const
{
    for (const LookupCase &c : Cases())
        if (qstrcmp(c.Name, name) == 0)
            return c;
    // A misspelt name shows up only when an item needs that rule, and the exception then ends the
    // matching of the notice.
    throw EMDLP(QStringLiteral("Неизвестное правило сопоставления: ") + QString::fromLatin1(name));
}

// Opens the notice's transaction, sends the notice to the parser for its type, lets Finish write
// its closing statements and commits. A type not listed here matches nothing, yet Finish still
// runs.
void TMDLPNoticeMatcher::Run(const std::function<void(const TStatementRunner &)> &Finish)
{
    NoticeWork notice;
    // The earlier pointer is kept and put back on both ways out, so tWork does not go on pointing
    // at a NoticeWork that has left the scope.
    NoticeWork *previous = tWork;
    tWork = &notice;
    try {
        if (FIn.DocType == QLatin1String("601") || FIn.DocType == QLatin1String("612"))
            parseSupplier();
        else if (FIn.DocType == QLatin1String("602"))
            parseBuyer();
        else if (FIn.DocType == QLatin1String("607"))
            parseConfirm();
        // Finish gets a runner bound to this notice's transaction, so what it writes is committed
        // together with the matched marks.
        if (Finish)
            Finish([&notice](const QString &sql, const std::vector<Variant> &params) { notice.Value(sql, params); });
    } catch (...) {
        // The items matched before the failure stay.
        tWork = previous;
        // When an item failed, position() has already rolled it back to its savepoint, so this
        // commit keeps whole items. The exception then goes on to the caller, who has to treat the
        // notice as partly matched.
        notice.Commit();
        throw;
    }
    tWork = previous;
    notice.Commit();
}

// Reads the marks with this code and takes the first row that passes all tests of the case; the
// remaining rows are not looked at. Nothing is written when none passes, so the caller can go on
// to another rule or to placing the item.
bool TMDLPNoticeMatcher::lookup(const LookupCase &c, const Item &item)
{
    const QString sql = (c.Out ? kOutMarksLookup : kInMarksLookup)
                        + (c.BySSCC ? QStringLiteral("where m.boxnumber = :SSCC") : QStringLiteral("where m.sgtin = :SGTIN"));
    const QString docNum = FIn.DocNum;
    const int docDay = int(std::floor(FIn.DocDate));
    for (const fb::VarArr &r : work().Rows(sql, {Variant(item.Code)})) {
        const QString partyMdlp = r[cPartyMdlp].toString(), orgMdlp = r[cOrgMdlp].toString();
        const bool hasParty = !r[cPartyId].isNullOrEmpty();
        // A top box is a mark with neither barcode nor SGTIN nor parent, so it stands for the box
        // itself and not for something packed in another one.
        if (c.TopBox && !(r[cBarcode].toString().isEmpty() && r[cSgtin].toString().isEmpty() && r[cParent].isNullOrEmpty()))
            continue;
        if (c.Document) {
            // An incoming invoice carries two dates and two numbers, the supplier's and ours, and
            // either may agree. They are tested separately, so the date can agree through one pair
            // and the number through the other. An outgoing invoice has only our own.
            const bool dateOk = c.Out ? dayOf(r[cDateDoc]) == docDay
                                      : dayOf(r[cDateDocOrgs]) == docDay || dayOf(r[cDateDoc]) == docDay;
            // Our number is an integer turned into text, so 125 equals "125" but not "00125". The
            // supplier's number is compared as it was entered.
            const QString number = r[cNumberDoc].isNullOrEmpty() ? QString() : QString::number(r[cNumberDoc].toInt64());
            const bool numberOk = c.Out ? number == docNum : r[cNumberDocOrgs].toString() == docNum || number == docNum;
            if (!dateOk || !numberOk)
                continue;
        }
        // Strict looks at the organisation only when the invoice has no consignor or consignee.
        // With party A and organisation B, a notice sent by B fails under Strict and passes under
        // Either.
        const bool partyOk = c.Supplier == Party::Strict ? (hasParty ? partyMdlp == FIn.Sender : orgMdlp == FIn.Sender)
                                                         : (hasParty && partyMdlp == FIn.Sender) || orgMdlp == FIn.Sender;
        if (!partyOk || r[cPlaceMdlp].toString() != FIn.Receiver)
            continue;
        record(c.Out, r[cId].toInt64(), c.SentType, item, c.WithCost);
        return true;
    }
    return false;
}

// The mark's send fields (when the case writes them) and its history row, in the item's unit of work.
void TMDLPNoticeMatcher::record(bool Out, qint64 markId, int sentType, const Item &item, bool withCost)
{
    TMDLPMarksIO &io = work().History(Out);
    // A negative type means the send fields need no change here: the mark was inserted a moment
    // ago with them filled in, or the rule does not touch them. Without withCost the amounts
    // passed are zero.
    if (sentType >= 0)
        io.UpdateSendFields(sentType, markId, Currency::fromRaw(withCost ? item.Cost : 0),
                            Currency::fromRaw(withCost ? item.Vat : 0));
    io.Add(0, FIn.DocumentID, markId, FIn.RequestID, FIn.DateMDLP, FIn.DocType, FIn.OperDT, QString(), 0, QString());
}

// Gives 0 when there is no such mark. Row and code are passed in the order in which kPackInRow and
// kBoxInRow name them.
qint64 TMDLPNoticeMatcher::findMark(const QString &sql, const QString &code, qint64 row)
{
    const Variant v = work().Value(sql, {Variant(row), Variant(code)});
    return v.isNullOrEmpty() ? 0 : v.toInt64();
}

qint64 TMDLPNoticeMatcher::insertInMark(qint64 row, const Item &item, bool withSeries)
{
    // Just one of sgtin and boxnumber is filled, which is what the two in-row searches tell packs
    // and boxes apart by. The sent type 0 and the amounts are written here, which is why callers
    // then pass -1 to record().
    TInInvoiceMark m;
    m.id_in_invoices_rows = Variant(row);
    m.sgtin = item.Box ? Variant::null() : Variant(item.Code);
    m.boxnumber = item.Box ? Variant(item.Code) : Variant::null();
    m.sent_type = Variant(0);
    m.price = moneyOrNull(item.Cost);
    m.summary_nds = moneyOrNull(item.Vat);
    m.seria = withSeries ? textOrNull(item.Series) : Variant::null();
    m.gtin = withSeries ? textOrNull(item.Gtin) : Variant::null();
    return work().InMarks().WriteMark(m);
}

const std::vector<qint64> &TMDLPNoticeMatcher::invoices()
{
    // A flag and not a test for an empty list, because "no invoice found" is a valid answer that
    // should not be asked for again with each item.
    if (!FInvoicesRead) {
        FInvoicesRead = true;
        // The time is cut off because the query compares the date for equality.
        for (const fb::VarArr &r : work().Rows(kInvoiceSearch, {Variant::fromDateTime(std::floor(FIn.DocDate)),
                                                                Variant(FIn.DocNum), Variant(FIn.Sender), Variant(FIn.Receiver)}))
            FInvoices.push_back(r[0].toInt64());
    }
    return FInvoices;
}

const std::vector<TMDLPNoticeMatcher::InRow> &TMDLPNoticeMatcher::rows(qint64 invoice)
{
    // Each invoice's rows are read once per notice, as every item may walk through all the
    // invoices. A row without a price gets 0.0.
    auto it = FRows.find(invoice);
    if (it != FRows.end())
        return it->second;
    std::vector<InRow> out;
    for (const fb::VarArr &r : work().Rows(kInvoiceRows, {Variant(invoice)}))
        out.push_back({r[0].toInt64(), r[1].toString(), r[2].toString(), r[3].toString(),
                       r[4].isNullOrEmpty() ? 0.0 : r[4].toDouble()});
    return FRows.emplace(invoice, std::move(out)).first->second;
}

QString TMDLPNoticeMatcher::seriesOf(const QString &sgtin)
{
    // One request covers all pack codes that parseSupplier() collected in its first pass, so that
    // pass has to be complete before the first call. The answer is kept for the rest of the
    // notice, and a code the register did not return has an empty series.
    if (!FSeriesRead) {
        FSeriesRead = true;
        if (!FSGTINs.isEmpty()) {
            MemDataSet ds;
            MDLPGetSGTINSPublic(FSGTINs, &ds, nullptr, nullptr, nullptr, FIn.IDOrgs);
            for (ds.First(); !ds.Eof(); ds.Next())
                FSeries[ds.FieldByName(QStringLiteral("SGTIN"))->AsString()] = ds.FieldByName(QStringLiteral("SERIA"))->AsString();
        }
    }
    auto it = FSeries.find(sgtin);
    return it == FSeries.end() ? QString() : it->second;
}

// One position, written whole or not at all: counted when matched, else its code listed (when asked).
bool TMDLPNoticeMatcher::position(const QString &code, bool listUnmatched, const std::function<bool()> &match)
{
    // Each item gets its own savepoint under the same name. Without it, an error between inserting
    // a mark and adding its history would leave the mark behind when Run() commits the earlier
    // items.
    work().Value(QStringLiteral("savepoint notice_item"), {});
    bool ok = false;
    try {
        ok = match();
    } catch (...) {
        work().Value(QStringLiteral("rollback to savepoint notice_item"), {});
        throw;
    }
    // Ends this item's savepoint before the next item uses the name again. What the item wrote
    // stays part of the notice's transaction.
    work().Value(QStringLiteral("release savepoint notice_item only"), {});
    if (ok)
        ++Matched;
    else if (listUnmatched)
        Unmatched << code;
    return ok;
}

// ---- 601, 612

void TMDLPNoticeMatcher::parseSupplier()
{
    const QString doc = FIn.Text;
    const std::vector<QDomElement> children = childElements(FIn.Details);
    // First pass: the codes of the notice, for the one question to the public register.
    for (const QDomElement &ch : children) {
        const QString n = localName(ch);
        // A union holding both a pack and a box adds to both lists here. In the second pass its
        // pack comes first and the box is not looked for.
        if (n == QLatin1String("union")) {
            const QDomElement s = XMLFindPath(ch, QStringLiteral("sgtin"));
            if (!s.isNull())
                FSGTINs << s.text().trimmed();
            const QDomElement b = XMLFindPath(ch, QStringLiteral("sscc_detail;sscc"));
            if (!b.isNull())
                FSSCCs << b.text().trimmed();
        } else if (n == QLatin1String("sgtin"))
            FSGTINs << ch.text().trimmed();
        else if (n == QLatin1String("sscc"))
            FSSCCs << ch.text().trimmed();
    }
    for (const QDomElement &ch : children) {
        const QString n = localName(ch);
        QDomElement itemEl;
        if (n == QLatin1String("union")) {
            itemEl = XMLFindPath(ch, QStringLiteral("sgtin"));
            if (itemEl.isNull())
                itemEl = XMLFindPath(ch, QStringLiteral("sscc_detail"));
        } else if (n == QLatin1String("sgtin") || n == QLatin1String("sscc"))
            itemEl = ch;
        // An element of another kind ends the notice with an error. Items handled before it are
        // kept by Run().
        if (itemEl.isNull())
            throw EMDLP(QStringLiteral("Неожиданный элемент ") + XMLLocalName(ch) + kCRLF + doc);
        Item item;
        if (localName(itemEl) == QLatin1String("sgtin")) {
            ++Positions;
            item.Code = itemEl.text().trimmed();
            // The amounts stand beside the code inside the union, so they are read from ch and not
            // from itemEl. A bare code without such children gets 0.
            item.Cost = moneyOf(ch, "cost");
            item.Vat = moneyOf(ch, "vat_value");
            // The order matters: placePack() may add a new mark, so it is tried only after no
            // existing mark has passed the look-up.
            position(item.Code, true, [&] { return lookup(caseOf("601 pack"), item) || placePack(item); });
            continue;
        }
        // A box: a bare "sscc" or a union's "sscc_detail" with its "sscc".
        QDomElement box = itemEl;
        item.Box = true;
        if (localName(itemEl) == QLatin1String("sscc_detail")) {
            const QDomElement code = XMLFindPath(itemEl, QStringLiteral("sscc"));
            if (code.isNull())
                throw EMDLP(QStringLiteral("Не найден элемент UNION;SSCC_DETAIL;SSCC") + kCRLF + doc);
            item.Code = code.text().trimmed();
        } else
            item.Code = itemEl.text().trimmed();
        item.Cost = moneyOf(box, "cost");
        item.Vat = moneyOf(box, "vat_value");
        std::vector<QDomElement> details;
        for (QDomElement d = box.firstChildElement(); !d.isNull(); d = d.nextSiblingElement())
            if (localName(d) == QLatin1String("detail"))
                details.push_back(d);
        // A box without details is one position. A box with three details counts as three, each
        // placed by its own goods and series.
        if (details.empty()) {
            ++Positions;
            position(item.Code, true, [&] { return lookup(caseOf("601 box"), item) || placeBox(item); });
            continue;
        }
        bool lastOk = true;
        for (const QDomElement &d : details) {
            ++Positions;
            // A detail starts as a copy of the box and replaces only the amounts it states itself.
            // With a box cost of 100 and a detail without a cost, the detail is matched at 100.
            Item detail = item;
            if (!XMLFindPath(d, QStringLiteral("cost")).isNull())
                detail.Cost = moneyOf(d, "cost");
            if (!XMLFindPath(d, QStringLiteral("vat_value")).isNull())
                detail.Vat = moneyOf(d, "vat_value");
            detail.Series = XMLFindPath(d, QStringLiteral("series_number")).text().trimmed();
            detail.Gtin = XMLFindPath(d, QStringLiteral("gtin")).text().trimmed();
            // The code is not listed at this point because all details share the box's code, which
            // would otherwise appear once per detail.
            lastOk = position(item.Code, false, [&] { return lookup(caseOf("601 detail"), detail) || placeDetail(detail); });
        }
        if (!lastOk)
            Unmatched << item.Code;
    }
}

bool TMDLPNoticeMatcher::placePack(const Item &item)
{
    // The first 14 characters of the code are the goods number, and characters 2 to 14 feed the
    // barcode: from "04601234567890..." they are "04601234567890" and "4601234567890".
    const QString gtin = item.Code.left(14), barcode = gtinBarcode(item.Code);
    for (qint64 invoice : invoices()) {
        const std::vector<InRow> &all = rows(invoice);
        std::vector<const InRow *> cand;
        // In an invoice with a single row that row is taken without comparing the goods; otherwise
        // the goods number or the barcode has to agree.
        for (const InRow &r : all)
            if (all.size() == 1 || r.Gtin == gtin || r.Barcode == barcode)
                cand.push_back(&r);
        const InRow *chosen = nullptr;
        if (cand.size() == 1)
            chosen = cand.front();
        else if (cand.size() > 1) {
            // The register is asked only when several rows hold the same goods. Without a known
            // series this invoice cannot be decided, and the next one is tried.
            const QString series = seriesOf(item.Code);
            if (series.isEmpty())
                continue;
            // Many Cyrillic and Latin letters look alike, so a series may have been typed in
            // either. The spelling as received is tried first and an exact match therefore wins
            // over a converted one.
            for (const QString &s : {series, TransToRusChars(series, false), TransToLatChars(series, false)}) {
                for (const InRow *r : cand)
                    if (r->Seria == s) {
                        chosen = r;
                        break;
                    }
                if (chosen)
                    break;
            }
        }
        if (!chosen)
            continue;
        // The look-up may have refused a mark that is already in this row, for example because of
        // its party. Reusing it avoids a second mark with the same code in the row.
        qint64 mark = findMark(kPackInRow, item.Code, chosen->ID);
        if (mark)
            record(false, mark, 0, item, false);
        else
            record(false, insertInMark(chosen->ID, item, false), -1, item, false);
        return true;
    }
    return false;
}

// Tries three ways on each invoice, from cheap to costly: a single row, a single row with the
// box's price, and last the goods and series of the box's contents as the public register reports
// them.
bool TMDLPNoticeMatcher::placeBox(const Item &item)
{
    bool askedDown = false;
    QString series, gtin;
    for (qint64 invoice : invoices()) {
        const std::vector<InRow> &all = rows(invoice);
        if (all.size() == 1) {
            const qint64 mark = findMark(kBoxInRow, item.Code, all.front().ID);
            if (mark)
                record(false, mark, 0, item, false);
            else
                record(false, insertInMark(all.front().ID, item, false), -1, item, false);
            return true;
        }
        std::vector<const InRow *> byPrice;
        // Cost is in ten-thousandths and is brought back to units first: 1234500 becomes 123.45.
        for (const InRow &r : all)
            if (cents(r.Price) == cents(double(item.Cost) / 10000.0))
                byPrice.push_back(&r);
        // Two or more rows with the same price prove nothing, so the contents of the box decide
        // then.
        if (byPrice.size() == 1) {
            record(false, insertInMark(byPrice.front()->ID, item, false), -1, item, false);
            return true;
        }
        // The contents do not depend on the invoice, so they are asked for once per box. The
        // series and goods number found stay set for the invoices that follow.
        if (!askedDown) {
            askedDown = true;
            MemDataSet up, down;
            MDLPGetSSCCDownPublic(item.Code, &up, &down, nullptr, FIn.IDOrgs);
            if (down.Active())
                for (down.First(); !down.Eof(); down.Next()) {
                    const QString s = down.FieldByName(QStringLiteral("SERIA"))->AsString();
                    // The first pack that has both a code and a series speaks for the whole box;
                    // lines without them are passed over.
                    if (!down.FieldByName(QStringLiteral("SGTIN"))->AsString().isEmpty() && !s.isEmpty()) {
                        series = s;
                        gtin = down.FieldByName(QStringLiteral("GTIN"))->AsString();
                        break;
                    }
                }
        }
        if (series.isEmpty())
            continue;
        for (const InRow &r : all)
            if ((r.Gtin == gtin || r.Barcode == gtinBarcode(gtin)) && r.Seria == series) {
                // The copy carries the series and goods number into the new mark, while the
                // notice's own item stays unchanged for the history.
                Item withSeries = item;
                withSeries.Series = series;
                withSeries.Gtin = gtin;
                record(false, insertInMark(r.ID, withSeries, true), -1, item, false);
                return true;
            }
    }
    return false;
}

// Makes two passes over an invoice before going to the next: first for a row that agrees in goods,
// series and price, then for one that agrees in goods or series alone.
bool TMDLPNoticeMatcher::placeDetail(const Item &item)
{
    const QString barcode = gtinBarcode(item.Gtin);
    for (qint64 invoice : invoices()) {
        const std::vector<InRow> &all = rows(invoice);
        const InRow *taken = nullptr;
        for (const InRow &r : all) {
            const bool goods = r.Gtin == item.Gtin || r.Barcode == barcode;
            // A zero cost means the notice gave none, so it does not rule any row out.
            const bool price = item.Cost == 0 || cents(r.Price) == cents(double(item.Cost) / 10000.0);
            if (all.size() == 1 || (goods && !item.Series.isEmpty() && r.Seria == item.Series && price)) {
                taken = &r;
                break;
            }
        }
        // Example: the goods agree but the series was entered differently. The first pass finds
        // nothing, and this one takes the first row with those goods.
        if (!taken)
            for (const InRow &r : all)
                if (r.Gtin == item.Gtin || r.Barcode == barcode || (!item.Series.isEmpty() && r.Seria == item.Series)) {
                    taken = &r;
                    break;
                }
        if (!taken)
            continue;
        // Several details can lead to the same row with the same box code; the mark made for the
        // first of them is found here and used again.
        const qint64 mark = findMark(kBoxInRow, item.Code, taken->ID);
        if (mark)
            record(false, mark, 0, item, false);
        else
            record(false, insertInMark(taken->ID, item, true), -1, item, false);
        return true;
    }
    return false;
}

// ---- 602

void TMDLPNoticeMatcher::parseBuyer()
{
    const std::vector<QDomElement> children = childElements(FIn.Details);
    // Counted before the type is checked, so a notice that is not matched further still reports
    // how many positions it has.
    Positions = int(children.size());
    if (FIn.ReceiveType != QLatin1String("1"))
        return;
    for (const QDomElement &ch : children) {
        if (localName(ch) != QLatin1String("union"))
            throw Except1(QStringLiteral("Неожиданный элемент ") + XMLLocalName(ch) + kCRLF + FIn.Text);
        Item item;
        // The pack's code is looked for first; without one the union has to hold a box, whose
        // amounts lie inside sscc_detail and need the longer path.
        const QDomElement pack = XMLFindPath(ch, QStringLiteral("sgtin"));
        if (!pack.isNull()) {
            item.Code = pack.text().trimmed();
            item.Cost = moneyOf(ch, "cost");
            item.Vat = moneyOf(ch, "vat_value");
        } else {
            const QDomElement box = XMLFindPath(ch, QStringLiteral("sscc_detail;sscc"));
            if (box.isNull())
                throw Except1(QStringLiteral("Неожиданный элемент ") + XMLLocalName(ch) + kCRLF + FIn.Text);
            item.Box = true;
            item.Code = box.text().trimmed();
            item.Cost = moneyOf(ch, "sscc_detail;cost");
            item.Vat = moneyOf(ch, "sscc_detail;vat_value");
        }
        position(item.Code, true,
                 [&] { return lookup(caseOf(item.Box ? "602 box" : "602 pack"), item) || placeOutgoing(item); });
    }
}

// Adds the code to a row of our outgoing invoice when the stock that row was taken from can be
// shown to hold it. Proof is sought in three steps: a mark in the row's own lot, a mark in an
// earlier lot, and last a lot of the same goods that has no marks.
bool TMDLPNoticeMatcher::placeOutgoing(const Item &item)
{
    // The candidate rows depend on the notice and not on the item, so they are collected once; an
    // empty result is kept as well.
    if (!FOutRead) {
        FOutRead = true;
        std::vector<qint64> places, children;
        for (const fb::VarArr &r : work().Rows(QStringLiteral("select id from orgs where mdlp_storage_id = :mdlp_storage_id"),
                                               {Variant(FIn.Receiver)})) {
            places.push_back(r[0].toInt64());
            // A subordinate place counts as part of the receiver only when it has no ID of its
            // own; one with an ID would be named in the notice itself.
            for (const fb::VarArr &c : work().Rows(
                     QStringLiteral("select id,mdlp_storage_id from orgs where id_parent_org = :id_parent_org"), {r[0]}))
                if (c[1].toString().trimmed().isEmpty())
                    children.push_back(c[0].toInt64());
        }
        bool numeric = false;
        // number_doc is numeric, so a document number that is not a whole number is searched for
        // as 0.
        const qint64 number = FIn.DocNum.toLongLong(&numeric);
        // The notice's sender is our buyer, hence it is passed as recipient_id. The consignee's ID
        // decides, and the organisation's is used when the consignee is missing or has none.
        const QString invoiceSql =
            QStringLiteral("select list(n.id) as id_list from out_invoices n left join orgs a1 on n.id_orgs = a1.id "
                           "left join orgs a11 on n.id_orgs_consignee = a11.id where n.date_doc = :date_doc and "
                           "n.number_doc=:number_doc and (n.id_storage in (")
            + idText(places) + QStringLiteral(")      or n.id_storage in (") + idText(children)
            + QStringLiteral(")) and (a11.mdlp_storage_id=:recipient_id or a11.mdlp_storage_id is null and "
                             "a1.mdlp_storage_id = :recipient_id)");
        const std::vector<qint64> invoiceIds =
            idList(work().Value(invoiceSql, {Variant::fromDateTime(std::floor(FIn.DocDate)),
                                             Variant(numeric ? number : qint64(0)), Variant(FIn.Sender)}));
        if (!invoiceIds.empty())
            FOutRows = idList(work().Value(QStringLiteral("select list(id) as id_list from out_invoices_rows where "
                                                          "id_out_invoices in (") + idText(invoiceIds) + QLatin1Char(')'),
                                           {}));
    }
    if (FOutRows.empty())
        return false;
    const QString rowList = idText(FOutRows);
    const QString column = item.Box ? QStringLiteral("boxnumber") : QStringLiteral("sgtin");
    // The code is already on one of these rows although the look-up refused it. Adding it again
    // would make a duplicate, so the item is left unmatched.
    if (!work().Value(QStringLiteral("select id from out_invoices_marks where id_out_invoices_rows in (") + rowList
                          + QStringLiteral(") and ") + column + QStringLiteral(" = :code"),
                      {Variant(item.Code)})
             .isNullOrEmpty())
        return false;
    qint64 target = 0;
    // First step, in one query: does the incoming row that an outgoing row was taken from already
    // hold this code?
    const Variant held = work().Value(
        QStringLiteral("select distinct a.id  from out_invoices_rows a join in_invoices_rows b on a.id_in_invoices_rows = b.id "
                       "join in_invoices_marks c on b.id = c.id_in_invoices_rows where a.id in (")
            + rowList + QStringLiteral(") and c.") + column + QStringLiteral(" = :code"),
        {Variant(item.Code)});
    if (!held.isNullOrEmpty())
        target = held.toInt64();
    if (!target) {
        const auto lots = work().Rows(QStringLiteral("select a.id, a.id_in_invoices_rows, c.gtin, c.barcode from out_invoices_rows a "
                                                     "left join in_invoices_rows b on b.id = a.id_in_invoices_rows "
                                                     "left join cards c on c.id = b.id_cards where a.id in (")
                                          + rowList + QStringLiteral(") order by a.id"),
                                      {});
        for (const fb::VarArr &r : lots) {
            const qint64 ownLot = r[1].isNullOrEmpty() ? 0 : r[1].toInt64();
            qint64 lot = ownLot;
            bool found = false;
            // Follows a lot back through the lots it came from. The set of visited IDs ends the
            // walk if the links form a circle; without it the loop would not finish.
            std::set<qint64> seen;
            while (lot != 0 && seen.insert(lot).second) {
                if (DM()->Marks().MarkStatus(lot, item.Code, item.Box ? mtSSCC : mtSGTIN, false).ID_MARK != 0) {
                    found = true;
                    break;
                }
                // One step back: from the lot to the outgoing row it was made from, and on to that
                // row's own lot. If lot 30 was made from an outgoing row of lot 20, the next lot
                // tried is 20. No such link gives 0 and ends the walk.
                const Variant next = work().Value(
                    QStringLiteral("select first 1 c.id_in_invoices_rows from in_invoices_rows a join in_invoices_rows_join b on "
                                   "b.id_in_invoices_rows = a.id join out_invoices_rows c on b.id_out_invoices_rows = c.id "
                                   "where a.id = :id"),
                    {Variant(lot)});
                lot = next.isNullOrEmpty() ? 0 : next.toInt64();
            }
            if (found) {
                target = r[0].toInt64();
                break;
            }
            // A lot without marks cannot confirm a code, so agreeing goods are enough for a pack.
            // A box is left out because its code is not compared with a goods number, and only the
            // row's own lot is considered, not the earlier ones.
            if (!item.Box && ownLot != 0 && DM()->Marks().HasMarks(ownLot) == 0
                && (r[2].toString() == item.Code.left(14) || r[3].toString() == gtinBarcode(item.Code))) {
                target = r[0].toInt64();
                break;
            }
        }
    }
    if (!target)
        return false;
    TOutInvoiceMark m;
    m.id_out_invoices_rows = Variant(target);
    if (item.Box)
        m.boxnumber = Variant(item.Code);
    else
        m.sgtin = Variant(item.Code);
    // The sent type and the amounts go in with the new mark, so record() below gets -1 and adds
    // just the history.
    m.sent_type = Variant(1);
    m.price = moneyOrNull(item.Cost);
    m.summary_nds = moneyOrNull(item.Vat);
    const qint64 mark = work().OutMarks().WriteMark(m);
    record(true, mark, -1, item, false);
    return true;
}

// ---- 607

void TMDLPNoticeMatcher::parseConfirm()
{
    const std::vector<QDomElement> children = childElements(FIn.Details);
    Positions = int(children.size());
    for (const QDomElement &ch : children) {
        const QString n = localName(ch);
        // The check comes before the item is touched, so an unknown element ends the notice while
        // the codes confirmed before it are kept.
        if (n != QLatin1String("sgtin") && n != QLatin1String("sscc"))
            throw Except1(QStringLiteral("Неожиданный элемент ") + XMLLocalName(ch) + kCRLF + FIn.Text);
        Item item;
        item.Box = n == QLatin1String("sscc");
        item.Code = ch.text().trimmed();
        // A confirmation looks for existing marks, incoming first and then outgoing, and adds
        // none: a code found on neither side is listed as unmatched.
        position(item.Code, true, [&] {
            return item.Box ? lookup(caseOf("607 box in"), item) || lookup(caseOf("607 box out"), item)
                            : lookup(caseOf("607 pack in"), item) || lookup(caseOf("607 pack out"), item);
        });
    }
}
