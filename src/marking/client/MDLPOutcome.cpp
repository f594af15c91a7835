/*
 * Builds and sends XML documents about the marks of outgoing and incoming invoices and records the
 * result on each reported mark. The selection functions turn the caller's switches into SQL or
 * in-memory filters and return TMDLPOutcomeMark lists, raising EMDLP rather than returning an
 * empty one. Header readers then derive the operation date, the contract and the parties, and the
 * XML helpers assemble the body as text that still contains placeholders. MDLPOutcomeSendAndNote
 * sends the text first and writes the notes afterwards, because they carry the ID that sending
 * yields. MDLPOutcome415 runs the whole chain for outgoing invoices, and the income functions
 * supply the same steps for incoming ones.
 */
#include "MDLPOutcome.h"

#include "DM.h"
#include "RefLookups.h"
#include "Encodings.h"
#include "FbOneCall.h"
#include "LogFileUnit.h"
#include "MDLPDocuments.h"
#include "MDLPMarksIO.h"
#include "MDLPUtilsUnit.h"
#include "MoneyText.h"
#include "MyDBIniFile.h"
#include "WorkScope.h"

namespace {

const QString kOutcomeCRLF = QStringLiteral("\r\n");
constexpr qint64 kOutcomeLogSize = 10000000;

QString tabs(int depth) { return QString(depth, QLatin1Char('\t')); }

// The date (and time) of a database value read as UTC, in local time; 0 for NULL.
DateTime utcToLocal(const Variant &v)
{
    // NULL, an empty value and a zero date all give 0, which the operation date functions take as
    // "no date" before falling back to the current time.
    if (v.isNull() || v.isEmpty())
        return 0;
    const DateTime d = v.toDateTime();
    if (d == 0)
        return 0;
    int h, n, s, ms;
    dt::DecodeTime(d, h, n, s, ms);
    return dt::FromQDateTime(QDateTime(dt::ToQDate(d), QTime(h, n, s, ms), Qt::UTC));
}

// The organisation's subject ID, else its parent's.
QString sysIdOrParents(fb::Transaction *tr, const TMDLPRecord &org)
{
    // The parent is looked up one level only, and only when the organisation's own trimmed ID is
    // empty. The result can still be empty, so callers have to test it.
    QString id = org.Text("MDLP_SYS_ID").trimmed();
    const qint64 parent = org.ID("ID_PARENT_ORG");
    if (id.isEmpty() && parent != 0)
        id = fb::QueryValue(tr, QStringLiteral("select mdlp_sys_id from orgs where id = :id"), {Variant(parent)}, true)
                 .toString()
                 .trimmed();
    return id;
}

// The later of two dates (0 for none).
DateTime later(DateTime a, DateTime b) { return a > b ? a : b; }

const QString kOrgSQL = QStringLiteral("select * from orgs where id = :id");

} // namespace

// The abort handler stands before the general one so that a silent abort passes through with its
// message untouched. Other errors are changed in place and rethrown with a bare throw, which keeps
// their concrete type for the outer handlers. Nested use would put the outer prefix in front of
// the inner one.
QString MDLPWithSenderPrefix(const QString &Prefix, const std::function<QString()> &Work)
{
    try {
        return Work();
    } catch (EAbort &) {
        throw;
    } catch (Exception &e) {
        e.setMessage(Prefix + e.message());
        throw;
    }
}

// The text starts with " and", so it can only be appended after an existing where clause. The
// outer brackets are required: "and" binds tighter than "or", and without them the box alternative
// would escape every other condition of the statement.
QString MDLPWellFormedCodeSQL()
{
    return QStringLiteral(" and (m.sgtin is not null and char_length(m.sgtin)=") + QString::number(27)
           + QStringLiteral("      or m.sgtin is null and m.boxnumber is not null and char_length(m.boxnumber)=")
           + QString::number(18) + QStringLiteral(")");
}

// Each switch adds one more "and" condition, so the where clause has to be written first whatever
// the switches are. The column order is a contract with MDLPSelectMarks, which reads the values by
// position.
QString MDLPOutcomeMarksSQL(bool IsInvoiceID, bool OnlyIsMarked, bool OnlyNew, bool OnlyGoodSGTIN, bool OnlySGTIN)
{
    QString sql = QStringLiteral(
        "select m.id,m.sent_type,m.id_out_invoices_rows,m.sgtin,m.boxnumber,m.io_status,t.id_goods,t.nds,t.price,"
        "t.id_out_invoices,n.id_storage,cards.ismarking from out_invoices_marks m join out_invoices_rows t on "
        "m.id_out_invoices_rows = t.id join out_invoices n on t.id_out_invoices = n.id"
        " left join in_invoices_rows iir on iir.id = t.id_in_invoices_rows left join cards on iir.id_cards = cards.id");
    // Both forms are bracketed because more conditions follow; an open "or" would let marks with
    // an SGTIN bypass them, including the ":ID" restriction.
    sql += OnlySGTIN ? QStringLiteral(" where (m.sgtin is not null)")
                     : QStringLiteral(" where (m.sgtin is not null or m.boxnumber is not null and m.sgtin is null)");
    // The card is reached by left joins, so a row without one has a NULL ismarking and drops out
    // here, while it stays in the selection when the switch is off.
    if (OnlyIsMarked)
        sql += QStringLiteral(" and cards.ismarking =1 ");
    if (OnlyNew)
        sql += QStringLiteral(" and m.io_status is null");
    // With OnlySGTIN the where clause already demands an SGTIN, so the length test alone is
    // enough; otherwise a box code of its own length has to be accepted too.
    if (OnlyGoodSGTIN)
        sql += OnlySGTIN ? QStringLiteral(" and char_length(m.sgtin)=") + QString::number(27) : MDLPWellFormedCodeSQL();
    if (IsInvoiceID)
        sql += QStringLiteral(" and ") + DM()->RefLookups().Filters.IDGOODSIsNotOtherMarksSQL(QStringLiteral("t.id_goods"), true);
    sql += kOutcomeCRLF + (IsInvoiceID ? QStringLiteral("and t.id_out_invoices = :ID") : QStringLiteral("and m.id = :ID"));
    return sql;
}

// Reads by column position: 0 mark, 2 invoice row, 3 SGTIN, 4 box number, 6 goods, 7 VAT rate, 8
// price, 9 invoice. Any statement passed in must keep this order and have an ":ID" parameter. NULL
// becomes an empty string or zero, so callers test for emptiness rather than for NULL.
std::vector<TMDLPOutcomeMark> MDLPSelectMarks(fb::Transaction *tr, const QString &SQL, qint64 ID, bool IsInvoiceID,
                                              const TMDLPParams &Extra)
{
    std::vector<TMDLPOutcomeMark> marks;
    fb::Statement q(nullptr, tr);
    q.SetSQL(SQL);
    q.SetParam(QStringLiteral("ID"), Variant(ID));
    for (const auto &[name, value] : Extra)
        q.SetParam(name, value);
    q.Execute();
    // Tells the two selections apart by width: the outgoing one has 12 columns, the incoming one
    // 15, with gtin, barcode and seria at 12 to 14. Adding three columns to the outgoing selection
    // would make them be read as lot data.
    const bool lot = q.FieldCount() > 14;
    auto text = [&](int k) { const Variant v = q.Value(k); return v.isNull() ? QString() : v.toString(); };
    auto id = [&](int k) { const Variant v = q.Value(k); return v.isNull() ? qint64(0) : v.toInt64(); };
    while (!q.Eof() && q.HasRow()) {
        TMDLPOutcomeMark m;
        m.ID = id(0);
        m.RowID = id(2);
        m.SGTIN = text(3);
        m.SSCC = text(4);
        m.GoodsID = id(6);
        m.NDS = q.Value(7).isNull() ? 0 : q.Value(7).toInt();
        m.Price = q.Value(8).isNull() ? Currency() : q.Value(8).toCurrency();
        m.InvoiceID = id(9);
        if (lot) {
            m.GTIN = text(12);
            m.Barcode = text(13);
            m.Seria = text(14);
        }
        marks.push_back(m);
        if (!q.Next())
            break;
    }
    // The cursor is closed before the empty check, so the statement is finished on both the normal
    // and the raising path.
    q.closeCursor();
    if (marks.empty())
        throw EMDLP(QStringLiteral("Не найдено подходящих марок для ")
                    + (IsInvoiceID ? QStringLiteral("указанного документа") : QStringLiteral("указанной строки"))
                    + QStringLiteral(" с ID=") + QString::number(ID));
    return marks;
}

// OnlySGTIN is left at its default of false, so boxes known only by their SSCC are selected along
// with single packs.
std::vector<TMDLPOutcomeMark> MDLPSelectOutcomeMarks(fb::Transaction *tr, qint64 ID, bool IsInvoiceID,
                                                      bool OnlyIsMarked, bool OnlyNew, bool OnlyGoodSGTIN)
{
    return MDLPSelectMarks(tr, MDLPOutcomeMarksSQL(IsInvoiceID, OnlyIsMarked, OnlyNew, OnlyGoodSGTIN), ID, IsInvoiceID);
}

// The one-mark SQL carries no goods condition, so the same filter is applied here in memory. That
// way the user gets an error naming the goods instead of the general "no marks found".
void MDLPCheckMarkGoods(const std::vector<TMDLPOutcomeMark> &Marks, bool IsInvoiceID)
{
    if (IsInvoiceID)
        return;
    for (const TMDLPOutcomeMark &m : Marks)
        if (!DM()->RefLookups().Filters.IDGoodsIsNotOtherMarks(m.GoodsID))
            throw EMDLP(QStringLiteral("Указанный товар (") + QString::number(m.GoodsID)
                        + QStringLiteral(") не является МДЛП-товаром"));
}

// StatusCondition is pasted in as it stands, so it must be empty or start with " and". The lot
// columns come after the twelve that match the outgoing selection, which lets MDLPSelectMarks read
// both.
QString MDLPIncomeMarksSQL(bool IsInvoiceID, bool OnlyIsMarked, const QString &StatusCondition, bool OnlyGoodSGTIN,
                           bool NoParent, bool OneCode)
{
    QString sql = QStringLiteral(
        "select m.id,m.sent_type,m.id_in_invoices_rows,m.sgtin,m.boxnumber,m.io_status,t.id_goods,t.nds,t.price,"
        "t.id_in_invoices,n.id_storage,cards.ismarking,cards.gtin,cards.barcode,cards.seria from in_invoices_marks m "
        "join in_invoices_rows t on m.id_in_invoices_rows = t.id join in_invoices n on t.id_in_invoices = n.id"
        " left join cards on t.id_cards = cards.id");
    // With OneCode a mark that has both an SGTIN and a box number is left out; without it such a
    // mark is taken and counts as an SGTIN mark.
    sql += OneCode ? QStringLiteral(" where (m.sgtin is not null and m.boxnumber is null or m.sgtin is null and "
                                    "m.boxnumber is not null)")
                   : QStringLiteral(" where (m.sgtin is not null or m.boxnumber is not null and m.sgtin is null)");
    if (NoParent)
        sql += QStringLiteral(" and m.id_parent is null");
    if (OnlyIsMarked)
        sql += QStringLiteral(" and cards.ismarking=1");
    sql += StatusCondition;
    if (OnlyGoodSGTIN)
        sql += MDLPWellFormedCodeSQL();
    if (IsInvoiceID)
        sql += QStringLiteral(" and ") + DM()->RefLookups().Filters.IDGOODSIsNotOtherMarksSQL(QStringLiteral("t.id_goods"), true);
    sql += kOutcomeCRLF + (IsInvoiceID ? QStringLiteral("and t.id_in_invoices = :ID") : QStringLiteral("and m.id = :ID"));
    // The ordering has to come last, after the ":ID" condition, and gives the document's lines a
    // repeatable order.
    return sql + QStringLiteral(" order by m.id");
}

// Works in two passes instead of one join: first the invoice rows with their lot, then the marks
// of each row through one statement executed again per row. Price, VAT rate, goods and lot come
// from the row, codes and status from the mark. Marks follow row order, then mark ID.
std::vector<TMDLPOutcomeMark> MDLPIncomeWorkingSet(fb::Transaction *tr, qint64 ID, bool IsInvoiceID, bool OnlyIsMarked,
                                                    bool OnlyNew, bool OnlyGoodSGTIN, bool OnlySGTIN)
{
    // Step 1: the rows with their lot.
    const QString rowsSQL = QStringLiteral(
        "select a.id,a.id_in_invoices,a.id_goods,a.nds,a.price,a.seria,b.id_storage,cards.gtin,cards.barcode,"
        "cards.ismarking from in_invoices_rows a join in_invoices b on a.id_in_invoices = b.id "
        "left join cards on cards.id = a.id_cards where ");
    fb::Statement rows(nullptr, tr);
    if (IsInvoiceID) {
        rows.SetSQL(rowsSQL + QStringLiteral("a.id_in_invoices = :id order by a.id"));
        rows.SetParam(QStringLiteral("id"), Variant(ID));
    } else {
        // For a single mark its row is found first, so that the first pass delivers exactly that
        // row; the second pass then narrows the row's marks to the one requested.
        const Variant row = fb::QueryValue(tr, QStringLiteral("select id_in_invoices_rows from in_invoices_marks where id = :id"),
                                           {Variant(ID)});
        if (row.isNull())
            throw EMDLP(QStringLiteral("Не найденa в марках запись с ID=") + QString::number(ID));
        rows.SetSQL(rowsSQL + QStringLiteral("a.id = :id"));
        rows.SetParam(QStringLiteral("id"), row);
    }
    struct Row
    {
        qint64 ID, Invoice, Goods;
        int NDS;
        Currency Price;
        QString Seria, GTIN, Barcode;
    };
    std::vector<Row> list;
    rows.Execute();
    while (!rows.Eof() && rows.HasRow()) {
        const Variant marking = rows.Value(9);
        // A row without a card has a NULL flag and is skipped when OnlyIsMarked is on. If that
        // removes the only row, no marks are read and the function ends in the "not found" error.
        if (!OnlyIsMarked || (!marking.isNull() && marking.toInt() != 0)) {
            auto t = [&](int k) { const Variant v = rows.Value(k); return v.isNull() ? QString() : v.toString(); };
            list.push_back({rows.Value(0).toInt64(), rows.Value(1).toInt64(),
                            rows.Value(2).isNull() ? 0 : rows.Value(2).toInt64(),
                            rows.Value(3).isNull() ? 0 : rows.Value(3).toInt(),
                            rows.Value(4).isNull() ? Currency() : rows.Value(4).toCurrency(), t(5), t(7), t(8)});
        }
        if (!rows.Next())
            break;
    }
    rows.closeCursor();

    // Steps 2 and 3: each row's marks.
    QString marksSQL = QStringLiteral("select a.id,a.sgtin,a.boxnumber,a.io_status,a.id_parent,b.ID_GOODS from "
                                      "in_invoices_marks a join in_invoices_rows b on a.id_in_invoices_rows = b.id "
                                      "where a.id_in_invoices_rows = :id_in_invoices_rows");
    // A whole document is filtered by goods in SQL. For one mark the goods are left to
    // MDLPCheckMarkGoods below, and the extra ":id" condition is added, which is why that
    // parameter is set only in this case.
    if (IsInvoiceID)
        marksSQL += QStringLiteral(" and ") + DM()->RefLookups().Filters.IDGOODSIsNotOtherMarksSQL(QStringLiteral("b.id_goods"), true);
    else
        marksSQL += QStringLiteral(" and a.id = :id");
    marksSQL += QStringLiteral(" order by a.id");
    fb::Statement q(nullptr, tr);
    q.SetSQL(marksSQL);
    std::vector<TMDLPOutcomeMark> set;
    for (const Row &r : list) {
        q.SetParam(QStringLiteral("id_in_invoices_rows"), Variant(r.ID));
        if (!IsInvoiceID)
            q.SetParam(QStringLiteral("id"), Variant(ID));
        q.Execute();
        while (!q.Eof() && q.HasRow()) {
            auto t = [&](int k) { const Variant v = q.Value(k); return v.isNull() ? QString() : v.toString(); };
            const QString sgtin = t(1), sscc = t(2);
            // Stricter than MDLPWellFormedCodeSQL: a 27-character SGTIN counts only when the box
            // number is empty. For example, an SGTIN of 27 characters together with an SSCC of 18
            // is refused here but passes the SQL condition.
            const bool wellFormed = (sgtin.length() == 27 && sscc.isEmpty()) || (sgtin.isEmpty() && sscc.length() == 18);
            // A mark inside another one (id_parent set) is never taken, whatever the switches. The
            // last test drops marks whose codes are both empty, since the filters before it can
            // all be switched off.
            const bool taken = q.Value(4).isNull() && (!OnlyNew || q.Value(3).isNull()) && (!OnlyGoodSGTIN || wellFormed)
                               && (!OnlySGTIN || !sgtin.isEmpty()) && (!sgtin.isEmpty() || !sscc.isEmpty());
            if (taken) {
                TMDLPOutcomeMark m;
                m.ID = q.Value(0).toInt64();
                m.RowID = r.ID;
                m.SGTIN = sgtin;
                m.SSCC = sscc;
                m.GoodsID = r.Goods;
                m.NDS = r.NDS;
                m.Price = r.Price;
                m.InvoiceID = r.Invoice;
                m.GTIN = r.GTIN;
                m.Barcode = r.Barcode;
                m.Seria = r.Seria;
                set.push_back(m);
            }
            if (!q.Next())
                break;
        }
        // The cursor must be closed before the next row sets its parameter and executes the same
        // statement again.
        q.closeCursor();
    }
    MDLPCheckMarkGoods(set, IsInvoiceID);
    if (set.empty())
        throw EMDLP(QStringLiteral("Не найдено подходящих марок для ")
                    + (IsInvoiceID ? QStringLiteral("указанного документа") : QStringLiteral("указанной строки"))
                    + QStringLiteral(" с ID=") + QString::number(ID));
    return set;
}

// Checks run in a fixed order: the missing row first, then the place ID, then the organisation ID,
// so the user sees the most basic problem first. The caller turns either ID check off by passing
// an empty text.
TMDLPOurPlace MDLPOurPlace(fb::Transaction *tr, const TMDLPRecord &Header, const QString &NoPlace, const QString &NoOrg,
                           const QString &NoRow)
{
    TMDLPOurPlace p;
    TMDLPRecord storage;
    if (!MDLPReadRecord(tr, kOrgSQL, {Variant(Header.ID("ID_STORAGE"))}, storage))
        throw EMDLP(NoRow);
    p.SubjectID = storage.Text("MDLP_STORAGE_ID").trimmed();
    p.OurSysID = sysIdOrParents(tr, storage);
    // The sender is chosen by the parent link alone, not by where the subject ID was found: a
    // place with its own ID and a parent still sends as the parent.
    p.SendingOrg = storage.ID("ID_PARENT_ORG") != 0 ? storage.ID("ID_PARENT_ORG") : storage.ID("ID");
    if (p.SubjectID.isEmpty() && !NoPlace.isEmpty())
        throw EMDLP(NoPlace);
    if (p.OurSysID.isEmpty() && !NoOrg.isEmpty())
        throw EMDLP(NoOrg);
    return p;
}

// Merges two organisations of the header into one place ID and one subject ID, which may come from
// different records. The breakdown flag must stay with the record that supplied the subject ID, so
// both are always taken together.
TMDLPCounterparty MDLPCounterparty(fb::Transaction *tr, const TMDLPRecord &Header, const TMDLPCounterpartyText &Texts)
{
    TMDLPCounterparty c;
    TMDLPRecord main, second;
    const qint64 secondId = Header.ID(Texts.Second);
    // A second organisation that is named but not found is an error only in the SecondFirst order;
    // in the other order it is treated as if it were not named.
    const bool hasSecond = secondId != 0 && MDLPReadRecord(tr, kOrgSQL, {Variant(secondId)}, second);
    // The subject id of an organisation, and whose breakdown flag goes with it.
    auto subject = [&](const TMDLPRecord &org, bool &flag) {
        QString own = org.Text("MDLP_SYS_ID").trimmed();
        flag = org.Int("MDLP_416_SSCC_ADV") != 0;
        // Once the owner's record is read, its flag replaces the place's own, even if the owner
        // has no subject ID either.
        if (own.isEmpty() && org.ID("ID_PARENT_ORG") != 0) {
            TMDLPRecord owner;
            if (MDLPReadRecord(tr, kOrgSQL, {Variant(org.ID("ID_PARENT_ORG"))}, owner)) {
                own = owner.Text("MDLP_SYS_ID").trimmed();
                flag = owner.Int("MDLP_416_SSCC_ADV") != 0;
            }
        }
        return own;
    };
    if (Texts.SecondFirst) {
        if (secondId != 0 && !hasSecond)
            throw EMDLP(Texts.SecondMissing);
        if (hasSecond) {
            c.PlaceID = second.Text("MDLP_STORAGE_ID").trimmed();
            c.SysID = subject(second, c.SSCCBreakdown);
        }
        // The main organisation is read only when something is still lacking. Its absence is an
        // error only when there was no second one; otherwise the gaps remain and are judged by the
        // final checks.
        if (c.PlaceID.isEmpty() || c.SysID.isEmpty()) {
            if (!MDLPReadRecord(tr, kOrgSQL, {Variant(Header.ID(Texts.Main))}, main)) {
                if (!hasSecond)
                    throw EMDLP(Texts.MainMissing);
            } else {
                if (c.PlaceID.isEmpty())
                    c.PlaceID = main.Text("MDLP_STORAGE_ID").trimmed();
                if (c.SysID.isEmpty())
                    c.SysID = subject(main, c.SSCCBreakdown);
            }
        }
    } else {
        if (!MDLPReadRecord(tr, kOrgSQL, {Variant(Header.ID(Texts.Main))}, main))
            throw EMDLP(Texts.MainMissing);
        c.PlaceID = main.Text("MDLP_STORAGE_ID").trimmed();
        c.SysID = subject(main, c.SSCCBreakdown);
        if (hasSecond) {
            // A separate flag is needed because subject() always writes to its argument; passing
            // the result's field would overwrite the main organisation's flag even when its
            // subject ID is kept.
            bool flag = false;
            const QString sys = subject(second, flag);
            if (c.SysID.isEmpty() && !sys.isEmpty()) {
                c.SysID = sys;
                c.SSCCBreakdown = flag;
            }
            // The place works the other way round from the subject ID: the second organisation's
            // place wins when it has one. If the main one has place A and subject S, and the
            // second has place B and subject T, the result is B with S.
            const QString place = second.Text("MDLP_STORAGE_ID").trimmed();
            if (!place.isEmpty())
                c.PlaceID = place;
        }
    }
    if (c.PlaceID.isEmpty() && !Texts.NoPlace.isEmpty())
        throw EMDLP(Texts.NoPlace);
    if (c.SysID.isEmpty() && !Texts.NoSysID.isEmpty())
        throw EMDLP(Texts.NoSysID);
    return c;
}

// With NowSetting on, the result stays 0 and falls through to the current time, the same path as a
// header without any usable date.
DateTime MDLPIncomeOperDT(const TMDLPRecord &Header, bool NowSetting)
{
    DateTime result = 0;
    if (!NowSetting) {
        const Variant created = Header["REGDT_CREATED"];
        // Dates count in days, so 60.0 / 86400.0 is one minute: a header created at 10:00 gives
        // 10:01.
        if (!created.isNullOrEmpty() && created.toDateTime() != 0)
            result = created.toDateTime() + 60.0 / 86400.0;
        else
            result = later(utcToLocal(Header["DATE_DOC"]), utcToLocal(Header["DATE_DOC_ORGS"]));
    }
    return result == 0 ? dt::Now() : result;
}

QString MDLPOutcomeDate(const Variant &Value)
{
    return Value.isNullOrEmpty() ? QString() : dt::ToQDate(Value.toDateTime()).toString(QStringLiteral("dd.MM.yyyy"));
}

// Number and date are chosen independently of each other, so a header with only the supplier's
// number gives that number with our own date. The supplier's number is trimmed, ours is returned
// as stored.
QString MDLPIncomeDocNum(const TMDLPRecord &Header)
{
    const QString supplier = Header.Text("NUMBER_DOC_ORGS").trimmed();
    return supplier.isEmpty() ? Header.Text("NUMBER_DOC") : supplier;
}

QString MDLPIncomeDocDate(const TMDLPRecord &Header)
{
    const Variant supplier = Header["DATE_DOC_ORGS"];
    return MDLPOutcomeDate(supplier.isNullOrEmpty() ? Header["DATE_DOC"] : supplier);
}

// Body is inserted unescaped, so its lines must already be finished XML ending in CR LF. The
// action_id goes into the opening tag only, which is why the closing tag is built from the bare
// Element. The braced placeholders are left in the returned text.
QString MDLPOutcomeDocument(const QString &Element, const QString &ActionID, const QString &Body)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + kOutcomeCRLF
           + MDLPXmlOpen(0, QStringLiteral("documents session_ui=\"{SESSION_UI}\" version=\"{VERSION}\" "
                                           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""))
           + MDLPXmlOpen(1, Element + QStringLiteral(" action_id=\"") + ActionID + QLatin1Char('"')) + Body
           + MDLPXmlClose(1, Element) + MDLPXmlClose(0, QStringLiteral("documents"));
}

// The date is not written here; the value travels beside the text, as the OperDT argument of
// MDLPSendDocument.
QString MDLPOperDTLine() { return tabs(2) + QStringLiteral("<operation_date>{OPER_DT}</operation_date>") + kOutcomeCRLF; }

// The SGTIN wins when a mark has both codes. There is no check for a mark with neither, so the
// list has to come from a selection that demands a code.
QString MDLPBareLines(const std::vector<TMDLPOutcomeMark> &Marks)
{
    QString lines;
    for (const TMDLPOutcomeMark &m : Marks)
        lines += m.SGTIN.isEmpty() ? MDLPXmlElement(3, QStringLiteral("sscc"), m.SSCC)
                                   : MDLPXmlElement(3, QStringLiteral("sgtin"), m.SGTIN);
    return MDLPXmlOpen(2, QStringLiteral("order_details")) + lines + MDLPXmlClose(2, QStringLiteral("order_details"));
}

// An empty Detail function is tested before the call, since calling an empty std::function throws.
// Detail is called for each mark, but MDLPUnion uses its text only for boxes.
QString MDLPUnionLines(const std::vector<TMDLPOutcomeMark> &Marks,
                       const std::function<QString(const TMDLPOutcomeMark &)> &Detail)
{
    QString unions;
    for (const TMDLPOutcomeMark &m : Marks)
        unions += MDLPUnion(m, Detail ? Detail(m) : QString());
    return MDLPXmlOpen(2, QStringLiteral("order_details")) + unions + MDLPXmlClose(2, QStringLiteral("order_details"));
}

// Number and date are always our header's choice between supplier and own values, so the caller
// passes only the two IDs it has worked out.
QString MDLPIncomeHead(const QString &SubjectID, const QString &ShipperID, const TMDLPRecord &Header)
{
    return MDLPXmlElement(2, QStringLiteral("subject_id"), SubjectID) + MDLPXmlElement(2, QStringLiteral("shipper_id"), ShipperID)
           + MDLPOperDTLine() + MDLPXmlElement(2, QStringLiteral("doc_num"), MDLPIncomeDocNum(Header))
           + MDLPXmlElement(2, QStringLiteral("doc_date"), MDLPIncomeDocDate(Header));
}

// A mark without any code stops the whole document, because the exception leaves before anything
// has been sent. Detail is written as raw XML on its own line, so the caller must have escaped it.
QString MDLPUnion(const TMDLPOutcomeMark &m, const QString &Detail)
{
    if (m.SGTIN.isEmpty() && m.SSCC.isEmpty())
        throw EMDLP(QStringLiteral("Не найден SGTIN или SSCC в позиции с ID=") + QString::number(m.ID));
    QString u = MDLPXmlOpen(3, QStringLiteral("union"));
    if (!m.SGTIN.isEmpty()) {
        u += MDLPXmlElement(4, QStringLiteral("sgtin"), m.SGTIN);
    } else {
        u += MDLPXmlOpen(4, QStringLiteral("sscc_detail"));
        u += MDLPXmlElement(5, QStringLiteral("sscc"), m.SSCC);
        if (!Detail.isEmpty())
            u += tabs(5) + Detail + kOutcomeCRLF;
        u += MDLPXmlClose(4, QStringLiteral("sscc_detail"));
    }
    u += MDLPXmlElement(4, QStringLiteral("cost"), MDLPOutcomeCost(m));
    u += MDLPXmlElement(4, QStringLiteral("vat_value"), MDLPOutcomeVAT(m));
    return u + MDLPXmlClose(3, QStringLiteral("union"));
}

// Differs from the incoming rule in the fallback only: DATE_DOC alone is used, without a second
// date to compare. A creation time that is NULL, empty or zero leads to that fallback.
DateTime MDLPOutcomeOperDT(const TMDLPRecord &Header, bool NowSetting)
{
    DateTime result = 0;
    if (!NowSetting) {
        const Variant created = Header["REGDT_CREATED"];
        if (!created.isNull() && !created.isEmpty() && created.toDateTime() != 0)
            result = created.toDateTime() + 60.0 / 86400.0;
        else
            result = utcToLocal(Header["DATE_DOC"]);
    }
    return result == 0 ? dt::Now() : result;
}

// No contract in the header and a contract that cannot be found are treated alike: the defaults
// are returned and no error is raised. A stored type of 0 also becomes "1", while 3 becomes "3".
TMDLPOutcomeContract MDLPOutcomeContract(fb::Transaction *tr, const TMDLPRecord &Header)
{
    TMDLPOutcomeContract c;
    const qint64 id = Header.ID("ID_OUT_ORGS_CONTRACTS");
    TMDLPRecord contract;
    if (id == 0 || !MDLPReadRecord(tr, QStringLiteral("select * from out_orgs_contracts where id = :id"), {Variant(id)}, contract))
        return c;
    auto type = [](int v) { return v == 0 ? QStringLiteral("1") : QString::number(v); };
    c.ContractType = type(contract.Int("MDLP_CONTRACT_TYPE"));
    c.SourceType = type(contract.Int("MDLP_SOURCE_TYPE"));
    c.ContractNum = contract.Text("ID_PUBLIC1").trimmed();
    return c;
}

// Checks the sender completely before reading the receiver, so its problems are reported first.
// Missing records raise a plain message, while missing or equal IDs raise one with RefusalPrefix.
TMDLPOutcomeParties MDLPOutcomeParties(fb::Transaction *tr, const TMDLPRecord &Header, const QString &RefusalPrefix)
{
    TMDLPOutcomeParties p;
    const QString orgSql = QStringLiteral("select * from orgs where id = :id");
    TMDLPRecord storage, receiver, consignee;
    if (!MDLPReadRecord(tr, orgSql, {Variant(Header.ID("ID_STORAGE"))}, storage))
        throw EMDLP(QStringLiteral("Не найден склад-отправитель в накладной"));
    p.SubjectID = storage.Text("MDLP_STORAGE_ID").trimmed();
    if (p.SubjectID.isEmpty())
        throw EMDLP(RefusalPrefix + QStringLiteral("не найден ID склада-отправителя"));
    p.SendingOrg = storage.ID("ID_PARENT_ORG") != 0 ? storage.ID("ID_PARENT_ORG") : storage.ID("ID");
    p.OurSysID = sysIdOrParents(tr, storage);
    if (p.OurSysID.isEmpty())
        throw EMDLP(RefusalPrefix + QStringLiteral("не найден ID нашей организации у склада-отправителя"));

    if (!MDLPReadRecord(tr, orgSql, {Variant(Header.ID("ID_ORGS"))}, receiver))
        throw EMDLP(QStringLiteral("Не указан получатель в накладной"));
    // The subject ID comes from the receiver alone; a consignee changes only the place. With
    // receiver place A and consignee place B the goods go to B, still under the receiver's
    // organisation.
    p.ReceiverSysID = sysIdOrParents(tr, receiver);
    p.ReceiverID = receiver.Text("MDLP_STORAGE_ID").trimmed();
    const qint64 consigneeId = Header.ID("ID_ORGS_CONSIGNEE");
    if (consigneeId != 0) {
        if (!MDLPReadRecord(tr, orgSql, {Variant(consigneeId)}, consignee))
            throw EMDLP(QStringLiteral("Не найден грузополучатель в накладной"));
        const QString place = consignee.Text("MDLP_STORAGE_ID").trimmed();
        if (!place.isEmpty())
            p.ReceiverID = place;
    }

    if (p.ReceiverID.isEmpty())
        throw EMDLP(RefusalPrefix + QStringLiteral("не найден ID адреса для склада-получателя в системе МДЛП."));
    if (p.ReceiverSysID.isEmpty())
        throw EMDLP(RefusalPrefix + QStringLiteral("не найден ID организации у склада-получателя в системе МДЛП."));
    // The equality tests come after the empty tests, so two missing IDs are reported as missing
    // and not as equal.
    if (p.ReceiverID == p.SubjectID)
        throw EMDLP(RefusalPrefix + QStringLiteral("совпадает ID склада-отправителя и ID склада-получателя."));
    if (p.ReceiverSysID == p.OurSysID)
        throw EMDLP(RefusalPrefix + QStringLiteral("ID организации в складах отправителя и получателя совпадают."));
    return p;
}

// Only Text is escaped. Name goes into both tags as it is and must be a valid element name without
// attributes.
QString MDLPXmlElement(int Depth, const QString &Name, const QString &Text)
{
    return tabs(Depth) + QLatin1Char('<') + Name + QLatin1Char('>') + EncodeXHTML(Text) + QStringLiteral("</") + Name
           + QLatin1Char('>') + kOutcomeCRLF;
}

// Nothing is escaped here, so that attributes can be passed with the name; values put into them
// have to be fit for XML already.
QString MDLPXmlOpen(int Depth, const QString &NameAndAttributes)
{
    return tabs(Depth) + QLatin1Char('<') + NameAndAttributes + QLatin1Char('>') + kOutcomeCRLF;
}

QString MDLPXmlClose(int Depth, const QString &Name) { return tabs(Depth) + QStringLiteral("</") + Name + QLatin1Char('>') + kOutcomeCRLF; }

QString MDLPOutcomeCost(const TMDLPOutcomeMark &Mark) { return CurrToStrPoint(Mark.Price); }

// Takes the VAT contained in the price, not added to it: a price of 110 at rate 10 gives 110 x 10
// / 110 = 10. Multiplying before dividing matters, because 10 / 110 on integers alone would be 0.
// A rate of -100 would make the divisor zero and gives zero VAT instead.
QString MDLPOutcomeVAT(const TMDLPOutcomeMark &Mark)
{
    if (100 + Mark.NDS == 0)
        return CurrToStrPoint(Currency());
    return CurrToStrPoint(Mark.Price * int64_t(Mark.NDS) / int64_t(100 + Mark.NDS));
}

// Sending cannot be undone by the database transaction, so the two steps fail differently. An
// error while sending leaves the marks untouched; an error afterwards means the document exists at
// the service without notes here, and the message therefore has to name its ID.
QString MDLPOutcomeSendAndNote(const QString &Document, TMyWait *WF, DateTime OperDT, qint64 SendingOrg,
                               const std::vector<TMDLPOutcomeMark> &Marks, const QString &DocType, int SentType,
                               bool IsOut, const QString &OperText)
{
    // Taken once before sending, so the history rows of all marks carry the same time.
    const DateTime sentAt = dt::Now();
    QString id;
    MDLPSendDocument(Document, WF, 0, id, OperDT, SendingOrg);
    // Logged before the notes are written, so that the ID is on record even if saving them fails.
    TLogFile(QStringLiteral("MDLPOutcome"), false, kOutcomeLogSize)
        .AddStr(DocType + QStringLiteral(": ") + id + QStringLiteral(", марок: ") + QString::number(Marks.size()));
    try {
        fb::WorkScope scope(MDLPCallingThreadDatabase(), true);
        {
            // The inner block ends the life of the notes object, which works on the scope's
            // transaction, before that transaction is committed.
            TMDLPMarksIO notes(IsOut, scope.transaction());
            for (const TMDLPOutcomeMark &m : Marks) {
                if (SentType >= 0)
                    notes.UpdateSendFields(SentType, m.ID, Currency(), Currency());
                notes.Add(1, id, m.ID, QString(), sentAt, DocType, OperDT, OperText, 0, QString());
            }
        }
        // One commit for all marks: either each reported mark gets its note or none does.
        scope.Commit();
    } catch (const EAbort &) {
        throw;
    } catch (const Exception &e) {
        throw EMDLP(QStringLiteral("Документ принят МДЛП (ID документа: ") + id
                    + QStringLiteral("), но отметки марок не сохранены: ") + e.message());
    }
    return id;
}

// Reads and checks first, sends last, so a refusal on the way leaves nothing sent and no mark
// changed. An error from any step, apart from the silent abort, gets the sender's prefix.
QString MDLPOutcome415(qint64 ID, bool IsInvoiceID, bool OnlyIsMarked, bool OnlyNew, bool OnlyGoodSGTIN,
                       DateTime OPER_DT, TMyWait *WF)
{
    return MDLPWithSenderPrefix(QStringLiteral("Ошибка (MDLPOutcome415): "), [&]() -> QString {
        const QString refusal = QStringLiteral("Невозможно послать акцепт покупателю, поскольку ");
        std::vector<TMDLPOutcomeMark> marks;
        TMDLPOutcomeParties parties;
        TMDLPOutcomeContract contract;
        TMDLPRecord header;
        QString turnover;
        DateTime operDT = OPER_DT;
        // The callback fills the variables declared above it, so the document is built and sent
        // after the database work has ended and not inside it.
        fb::RunOnDatabase(MDLPCallingThreadDatabase(), false, [&](fb::Transaction *tr) {
            marks = MDLPSelectOutcomeMarks(tr, ID, IsInvoiceID, OnlyIsMarked, OnlyNew, OnlyGoodSGTIN);
            // Taking the first mark relies on the selection raising on an empty result. Its
            // invoice stands for all marks, since they were selected by one invoice ID or one mark
            // ID.
            if (!MDLPReadRecord(tr, QStringLiteral("select * from out_invoices where id = :id"), {Variant(marks.front().InvoiceID)},
                                header))
                throw EMDLP(QStringLiteral("Не найдена шапка накладных в запросе"));
            const qint64 reason = header.ID("ID_DOC_REASONS");
            // Transfers are refused before the contract and the parties are read, so the user sees
            // the unsuitable reason rather than a missing ID that would not matter.
            if (DM()->RefLookups().Reasons.IsTransfer(reason))
                throw EMDLP(refusal + QStringLiteral("эта накладная имеет не подходящее основание"));
            turnover = DM()->RefLookups().Reasons.IsReturn(reason) ? QStringLiteral("2") : QStringLiteral("1");
            // A date given by the caller takes precedence over both the header and the setting.
            if (operDT == 0)
                operDT = MDLPOutcomeOperDT(header, DM()->Ini()->MDLPOperDTNowOut());
            contract = MDLPOutcomeContract(tr, header);
            parties = MDLPOutcomeParties(tr, header, refusal);
        });

        MDLPCheckMarkGoods(marks, IsInvoiceID);
        const QString body =
            MDLPXmlElement(2, QStringLiteral("subject_id"), parties.SubjectID)
            + MDLPXmlElement(2, QStringLiteral("receiver_id"), parties.ReceiverID) + MDLPOperDTLine()
            + MDLPXmlElement(2, QStringLiteral("doc_num"), header.Text("NUMBER_DOC"))
            + MDLPXmlElement(2, QStringLiteral("doc_date"), MDLPOutcomeDate(header["DATE_DOC"]))
            + MDLPXmlElement(2, QStringLiteral("turnover_type"), turnover)
            + MDLPXmlElement(2, QStringLiteral("source"), contract.SourceType)
            + MDLPXmlElement(2, QStringLiteral("contract_type"), contract.ContractType)
            + (contract.ContractNum.isEmpty() ? QString() : MDLPXmlElement(2, QStringLiteral("contract_num"), contract.ContractNum))
            + MDLPUnionLines(marks);
        const QString xml = MDLPOutcomeDocument(QStringLiteral("move_order"), QStringLiteral("415"), body);
        // Sent type 0 is not negative, so the marks' sent fields are updated as well as the
        // history; the side is left at its default, the outgoing marks.
        return MDLPOutcomeSendAndNote(xml, WF, operDT, parties.SendingOrg, marks, QStringLiteral("415"), 0);
    });
}
