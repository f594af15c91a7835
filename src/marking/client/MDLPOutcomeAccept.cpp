/*
 * Builds and sends the XML documents 417, 416, 701 and 702 for marks selected by invoice or by
 * single mark. A sender reads marks, invoice header and parties inside one RunOnDatabase callback,
 * which fills variables captured by reference; the document is built and sent after that callback
 * has returned. The first mark stands for the whole set: its InvoiceID picks the header from which
 * the parties come. An operation date of 0 means that none was chosen: 417, 416 and 702 then
 * derive it from the header, while 701 looks in the marks' history and falls back to the current
 * time.
 */
#include "MDLPOutcomeAccept.h"

#include "DM.h"
#include "RefLookups.h"
#include "FbOneCall.h"
#include "MDLPMarkCodes.h"
#include "MDLPOutcome.h"
#include "MDLPRegisters.h"
#include "MDLPUtilsUnit.h"
#include "MemDataSet.h"
#include "MyDBIniFile.h"

#include <map>

namespace {

const QString kInHeaderSQL = QStringLiteral("select * from in_invoices where id = :id");
const QString kOutHeaderSQL = QStringLiteral("select * from out_invoices where id = :id");
// 416 does not use this text: it builds its own, which names the invoice ID.
const QString kNoHeader = QStringLiteral("Не найдена шапка накладных в запросе");

// A missing row is turned into an EMDLP with the caller's wording, so a returned header has always
// been read and the callers do not test it again.
TMDLPRecord readHeader(fb::Transaction *tr, const QString &sql, qint64 id, const QString &missing)
{
    TMDLPRecord header;
    if (!MDLPReadRecord(tr, sql, {Variant(id)}, header))
        throw EMDLP(missing);
    return header;
}

// The operation date of the newest (by document time) history row of one of the types, plus a
// minute; its document time when it has none; 0 when there is no such row.
DateTime noticeOperDT(fb::Transaction *tr, bool isOut, qint64 mark, const QString &types)
{
    // The side completes both the table and the column name: "in" gives in_invoices_marks_io and
    // id_in_invoices_marks. The types are spliced into the SQL text as well, so they must be a
    // ready list of quoted literals such as '601','612' and must not come from user input.
    const QString side = isOut ? QStringLiteral("out") : QStringLiteral("in");
    const QString sql = QStringLiteral("select first 1 oper_dt, document_dt from ") + side + QStringLiteral("_invoices_marks_io where id_")
                        + side + QStringLiteral("_invoices_marks = :id and doc_type in (") + types
                        + QStringLiteral(") order by document_dt desc nulls last, id desc");
    // Two columns of at most one row come back: the operation time in row[0] and the document time
    // in row[1]. Rows without a document time sort last, and among equal times the highest id
    // wins.
    const fb::VarArr row = fb::QueryValues(tr, sql, {Variant(mark)});
    if (row.empty())
        return 0;
    const Variant when = !row[0].isNull() ? row[0] : row[1];
    // DateTime counts in days, so 60.0 / 86400.0 is one minute: 10:00 becomes 10:01. The minute is
    // added to whichever of the two times was taken, and a row with both times null gives 0, just
    // as a missing row does.
    return when.isNull() ? 0 : when.toDateTime() + 60.0 / 86400.0;
}

// The lines of the status check of 701 on the outgoing side; empty when every SGTIN passes.
QStringList statusCheckLines(const std::vector<TMDLPOutcomeMark> &marks, const QString &ourPlace, const QString &ourOrg,
                             qint64 sendingOrg, TMyWait *wf)
{
    // Marks that carry no SGTIN, such as packages, are left out here and so pass this check
    // without being looked up.
    QStringList codes;
    for (const TMDLPOutcomeMark &m : marks)
        if (!m.SGTIN.isEmpty())
            codes << m.SGTIN;
    // With packages alone there is nothing to look up, and the empty result counts as a pass.
    if (codes.isEmpty())
        return {};
    MemDataSet found, refused;
    int total = 0, kept = 0, loaded = 0;
    // One lookup covers all codes. It fills found with the rows that hold a status and an owner,
    // and refused with the codes that have an error text.
    MDLPGetSGTINSByList(codes, false, wf, total, kept, loaded, &refused, &found, 0, sendingOrg);
    struct Entry
    {
        QString Status, SysID;
    };
    // Indexed by SGTIN so that the lines can follow the order of the marks and not that of the
    // lookup. If a code came back twice, the later row would replace the earlier one.
    std::map<QString, Entry> byCode;
    for (found.First(); !found.Eof(); found.Next())
        byCode[found.FieldByName(QStringLiteral("sgtin"))->AsString()] = {found.FieldByName(QStringLiteral("status"))->AsString(),
                                                                         found.FieldByName(QStringLiteral("sys_id"))->AsString()};
    std::map<QString, QString> errors;
    for (refused.First(); !refused.Eof(); refused.Next())
        errors[refused.FieldByName(QStringLiteral("sgtin"))->AsString()] = refused.FieldByName(QStringLiteral("error_desc"))->AsString();
    QStringList lines;
    // A code yields at most one line, for the first test it fails: refusal, absence, status, then
    // owner. The order matters because the status and owner tests need the found entry, which a
    // refused or absent code may not have.
    for (const QString &code : codes) {
        if (errors.count(code)) {
            lines << code + QStringLiteral(": ") + errors[code];
            continue;
        }
        // find is used and not operator[], which would insert an empty entry and report an unknown
        // code as one with a wrong status.
        auto it = byCode.find(code);
        if (it == byCode.end()) {
            lines << code + QStringLiteral(": не найден!");
            continue;
        }
        const Entry &e = it->second;
        if (e.Status != QLatin1String("in_realization")) {
            lines << code + QStringLiteral(": неверный статус: ") + e.Status + QStringLiteral(": ") + MDLPSGTINStatusText(e.Status);
            continue;
        }
        // The form of SYS_ID decides what it is compared with. A number other than zero, such as
        // "00000000001234", is compared with our place; text that does not parse as a 64-bit
        // number, or parses to 0, is compared with our organisation.
        bool number = false;
        const qint64 n = e.SysID.trimmed().toLongLong(&number);
        const QString expected = number && n != 0 ? ourPlace : ourOrg;
        // The comparison is between strings, so leading zeros count: "001234" and "1234" differ
        // although both parse to the same number.
        if (e.SysID != expected)
            lines << code + QStringLiteral(": неверный SYS_ID: ") + e.SysID + QStringLiteral(": в запросе: ") + expected;
    }
    return lines;
}

// The detail line of an SSCC of 416 with the supplier's breakdown flag.
QString sscc416Detail(const TMDLPOutcomeMark &m)
{
    // Runs while the 416 body is being assembled, so a throw here stops the sending before any
    // request. The tests go from general to specific: empty, then digits, then length.
    if (m.GTIN.isEmpty())
        throw EMDLP(QStringLiteral("Не указан GTIN для SSCC"));
    // The range test accepts ASCII digits only; QChar::isDigit would also let through digits of
    // other scripts.
    for (QChar c : m.GTIN)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            throw EMDLP(QStringLiteral("Указанный GTIN для SSCC имеет неверный формат (не все символы являются цифрами)"));
    // A GTIN of 13 digits is refused and not padded with a leading zero; the message then shows
    // "(13)".
    if (m.GTIN.length() != 14)
        throw EMDLP(QStringLiteral("Указанный GTIN для SSCC имеет неверную длину (") + QString::number(m.GTIN.length())
                    + QLatin1Char(')'));
    if (m.Seria.isEmpty())
        throw EMDLP(QStringLiteral("Не указана серия для SSCC"));
    // chopped(2) cuts the last two characters of what MDLPXmlElement returns, its line ending, so
    // that the elements can stand side by side inside one detail tag. It needs a result of at
    // least two characters.
    auto inline_ = [](const char *name, const QString &value) {
        return MDLPXmlElement(0, QLatin1String(name), value).chopped(2);
    };
    return QStringLiteral("<detail>") + inline_("gtin", m.GTIN) + inline_("series_number", m.Seria)
           + inline_("cost", MDLPOutcomeCost(m)) + inline_("vat_value", MDLPOutcomeVAT(m)) + QStringLiteral("</detail>");
}

// The confirmation (701) of either side: the side's sent type is the scheme the marks travel
// under (0 direct on the incoming side, 1 reverse on the outgoing one). No operation date: now.
QString send701(const std::vector<TMDLPOutcomeMark> &marks, const TMDLPOurPlace &our, const TMDLPCounterparty &counterparty,
                DateTime operDT, TMyWait *wf, bool isOut)
{
    // The counterparty is written by its place ID, as our side is by SubjectID. MDLPOperDTLine
    // takes no date here; the date itself goes to MDLPOutcomeSendAndNote separately.
    const QString body = MDLPXmlElement(2, QStringLiteral("subject_id"), our.SubjectID)
                         + MDLPXmlElement(2, QStringLiteral("counterparty_id"), counterparty.PlaceID) + MDLPOperDTLine()
                         + MDLPBareLines(marks);
    // Both 701 senders leave operDT at 0 when the history gives no date or the settings ask for
    // the current time, and this is the one spot where that 0 is replaced.
    return MDLPOutcomeSendAndNote(MDLPOutcomeDocument(QStringLiteral("accept"), QStringLiteral("701"), body), wf,
                                  operDT != 0 ? operDT : dt::Now(), our.SendingOrg, marks, QStringLiteral("701"), isOut ? 1 : 0,
                                  isOut);
}

} // namespace

// Sends a return to the supplier for an outgoing invoice. The reason on the invoice must count as
// a return, and the parties come from MDLPOutcomeParties, which gets the refusal text as the
// beginning of its own messages.
QString MDLPOutcome417(qint64 ID, bool IsInvoiceID, bool OnlyIsMarked, bool OnlyNew, bool OnlyGoodSGTIN, DateTime OPER_DT,
                       TMyWait *WF)
{
    return MDLPWithSenderPrefix(QStringLiteral("Ошибка (MDLPOutcome417): "), [&]() -> QString {
        const QString refusal = QStringLiteral("Невозможно послать возврат поставщику, поскольку ");
        std::vector<TMDLPOutcomeMark> marks;
        TMDLPOutcomeParties parties;
        TMDLPRecord header;
        DateTime operDT = OPER_DT;
        // Everything that needs the transaction is gathered here, so the later request to the
        // service does not run inside this callback.
        fb::RunOnDatabase(MDLPCallingThreadDatabase(), false, [&](fb::Transaction *tr) {
            marks = MDLPSelectOutcomeMarks(tr, ID, IsInvoiceID, OnlyIsMarked, OnlyNew, OnlyGoodSGTIN);
            // front() is taken without an emptiness test, so the selection above has to refuse an
            // empty result itself. The other senders rely on the same rule.
            header = readHeader(tr, kOutHeaderSQL, marks.front().InvoiceID, kNoHeader);
            if (!DM()->RefLookups().Reasons.IsReturn(header.ID("ID_DOC_REASONS")))
                throw EMDLP(refusal + QStringLiteral("эта накладная имеет не подходящее основание"));
            // A date given by the caller wins. Otherwise the header and the setting for outgoing
            // invoices decide.
            if (operDT == 0)
                operDT = MDLPOutcomeOperDT(header, DM()->Ini()->MDLPOperDTNowOut());
            parties = MDLPOutcomeParties(tr, header, refusal);
        });
        // Must come before the body is built and sent, so that a mark this check refuses stops the
        // whole document.
        MDLPCheckMarkGoods(marks, IsInvoiceID);
        const QString body = MDLPXmlElement(2, QStringLiteral("subject_id"), parties.SubjectID)
                             + MDLPXmlElement(2, QStringLiteral("receiver_id"), parties.ReceiverID) + MDLPOperDTLine()
                             + MDLPXmlElement(2, QStringLiteral("doc_num"), header.Text("NUMBER_DOC"))
                             + MDLPXmlElement(2, QStringLiteral("doc_date"), MDLPOutcomeDate(header["DATE_DOC"]))
                             + MDLPBareLines(marks);
        return MDLPOutcomeSendAndNote(MDLPOutcomeDocument(QStringLiteral("move_return"), QStringLiteral("417"), body), WF,
                                      operDT, parties.SendingOrg, marks, QStringLiteral("417"), 0);
    });
}

// Asks the supplier to confirm a receipt that we declare first. It reads the incoming invoice, so
// our place is the subject and the supplier's place is the shipper.
QString MDLPOutcome416(qint64 ID, bool IsInvoiceID, bool OnlyIsMarked, bool OnlyNew, bool OnlyGoodSGTIN, DateTime OPER_DT,
                       TMyWait *WF)
{
    return MDLPWithSenderPrefix(QStringLiteral("Ошибка (MDLPOutCome416): "), [&]() -> QString {
        const QString refusal = QStringLiteral("Невозможно послать запрос на обратный акцепт, поскольку ");
        std::vector<TMDLPOutcomeMark> marks;
        TMDLPOurPlace our;
        TMDLPCounterparty shipper;
        TMDLPRecord header;
        DateTime operDT = OPER_DT;
        fb::RunOnDatabase(MDLPCallingThreadDatabase(), false, [&](fb::Transaction *tr) {
            marks = MDLPIncomeWorkingSet(tr, ID, IsInvoiceID, OnlyIsMarked, OnlyNew, OnlyGoodSGTIN);
            const qint64 invoice = marks.front().InvoiceID;
            header = readHeader(tr, kInHeaderSQL, invoice,
                                QStringLiteral("Не найдена шапка накладных с ID = ") + QString::number(invoice)
                                    + QStringLiteral(" в запросе"));
            // The opposite condition to 417: goods that came by return or transfer are not
            // accepted from a supplier in this way.
            if (DM()->RefLookups().Reasons.IsReturnOrTransfer(header.ID("ID_DOC_REASONS")))
                throw EMDLP(refusal + QStringLiteral("это товар накладной возврата или переброса"));
            if (operDT == 0)
                operDT = MDLPIncomeOperDT(header, DM()->Ini()->MDLPOperDTNowIn());
            our = MDLPOurPlace(tr, header, refusal + QStringLiteral("не найден ID НАШЕГО адреса"), QString());
            TMDLPCounterpartyText texts;
            // Only the text for a missing place is set here; the other fields of
            // TMDLPCounterpartyText keep their defaults.
            texts.NoPlace = refusal + QStringLiteral("не найден ID адреса для нашего контрагента в системе МДЛП");
            shipper = MDLPCounterparty(tr, header, texts);
        });
        const QString body = MDLPIncomeHead(our.SubjectID, shipper.PlaceID, header)
                             + MDLPXmlElement(2, QStringLiteral("receive_type"), QStringLiteral("1"))
                             + MDLPXmlElement(2, QStringLiteral("source"), QStringLiteral("1"))
                             + MDLPXmlElement(2, QStringLiteral("contract_type"), QStringLiteral("1"))
                             + MDLPUnionLines(marks, [&](const TMDLPOutcomeMark &m) {
                                   // The callback adds a detail to a package alone, and only if
                                   // the supplier's SSCCBreakdown is set. Unit marks and packages
                                   // of other suppliers get an empty string, so missing GTIN or
                                   // series data does not refuse them here.
                                   return m.SGTIN.isEmpty() && shipper.SSCCBreakdown ? sscc416Detail(m) : QString();
                               });
        // The sent type 1 is the reverse scheme, the same value that 701 passes from the outgoing
        // side.
        return MDLPOutcomeSendAndNote(MDLPOutcomeDocument(QStringLiteral("receive_order"), QStringLiteral("416"), body), WF,
                                      operDT, our.SendingOrg, marks, QStringLiteral("416"), 1, false);
    });
}

// Confirms, as the receiver, what the supplier has sent. The selection, the header, the date from
// the history and the parties are all taken from the incoming side; send701 then does the part
// shared with the outgoing confirmation.
QString MDLPOutcome701In(qint64 ID, bool IsInvoiceID, bool OnlyIsMarked, bool OnlyNew, bool OnlyGoodSGTIN, DateTime OPER_DT,
                         TMyWait *WF)
{
    return MDLPWithSenderPrefix(QStringLiteral("Ошибка (MDLPOutCome701): "), [&]() -> QString {
        std::vector<TMDLPOutcomeMark> marks;
        TMDLPOurPlace our;
        TMDLPCounterparty counterparty;
        DateTime operDT = OPER_DT;
        fb::RunOnDatabase(MDLPCallingThreadDatabase(), false, [&](fb::Transaction *tr) {
            // OnlyNew is passed as an SQL condition on io_status and not as a flag, because here
            // new means that a notice has arrived, not that nothing was sent yet.
            marks = MDLPSelectMarks(tr,
                                    MDLPIncomeMarksSQL(IsInvoiceID, OnlyIsMarked, OnlyNew ? QStringLiteral(" and m.io_status =1") : QString(),
                                                       OnlyGoodSGTIN, true, true),
                                    ID, IsInvoiceID);
            const TMDLPRecord header = readHeader(tr, kInHeaderSQL, marks.front().InvoiceID, kNoHeader);
            // Only transfers are refused. A return invoice goes through here, unlike in 416, 702
            // and the outgoing 701.
            if (DM()->RefLookups().Reasons.IsTransfer(header.ID("ID_DOC_REASONS")))
                throw EMDLP(QStringLiteral("Невозможно послать подтверждение акцепта, поскольку это товар накладной переброса"));
            // One date serves the whole document, and it comes from the history of the first mark.
            // If that mark has no 601 or 612 row, the date stays 0 and send701 uses the current
            // time.
            if (operDT == 0 && !DM()->Ini()->MDLPOperDTNowIn())
                operDT = noticeOperDT(tr, false, marks.front().ID, QStringLiteral("'601','612'"));
            our = MDLPOurPlace(tr, header, QStringLiteral("Невозможно послать подтверждение акцепта, поскольку не найден ID НАШЕГО адреса"),
                               QString());
            TMDLPCounterpartyText texts;
            // SecondFirst is set by both 701 senders and not by 416 or 702, so the confirmation
            // can address another counterparty than those documents do for the same invoice.
            texts.SecondFirst = true;
            texts.SecondMissing = QStringLiteral("Не найден грузополучатель поставщика в накладной");
            texts.NoPlace = QStringLiteral("Невозможно послать подтверждение прямого акцепта, поскольку не найден ID адреса для "
                                           "нашего контрагента в системе МДЛП");
            counterparty = MDLPCounterparty(tr, header, texts);
        });
        MDLPCheckMarkGoods(marks, IsInvoiceID);
        return send701(marks, our, counterparty, operDT, WF, false);
    });
}

// Confirms, as the sender, what the buyer has declared. Besides the steps of the incoming
// confirmation it can check the SGTINs against the register before sending.
QString MDLPOutcome701Out(qint64 ID, bool IsInvoiceID, bool OnlyIsMarked, bool OnlyNew, bool OnlyGoodSGTIN,
                          bool CheckSGTINStatus, DateTime OPER_DT, TMyWait *WF)
{
    return MDLPWithSenderPrefix(QStringLiteral("Ошибка (MDLPOutcome701Out): "), [&]() -> QString {
        std::vector<TMDLPOutcomeMark> marks;
        TMDLPOurPlace our;
        TMDLPCounterparty counterparty;
        DateTime operDT = OPER_DT;
        fb::RunOnDatabase(MDLPCallingThreadDatabase(), false, [&](fb::Transaction *tr) {
            QString sql = MDLPOutcomeMarksSQL(IsInvoiceID, OnlyIsMarked, false, OnlyGoodSGTIN);
            // The condition is put in by replacing text, so the SQL from MDLPOutcomeMarksSQL must
            // keep " where (m.sgtin" exactly. QString::replace changes nothing when it finds no
            // match, and marks of every status would then be selected. The flag for new marks is
            // passed as false above because this sender has its own meaning of new.
            if (OnlyNew)
                sql.replace(QStringLiteral(" where (m.sgtin"), QStringLiteral(" where m.io_status = 1 and (m.sgtin"));
            marks = MDLPSelectMarks(tr, sql, ID, IsInvoiceID);
            const TMDLPRecord header = readHeader(tr, kOutHeaderSQL, marks.front().InvoiceID, kNoHeader);
            if (DM()->RefLookups().Reasons.IsReturnOrTransfer(header.ID("ID_DOC_REASONS")))
                throw EMDLP(QStringLiteral("Невозможно послать подтверждение акцепта, поскольку это товар накладной возврата или переброса"));
            // A 602 row is preferred even if a 601 or 612 row is newer, because the second search
            // runs only when the first gives 0. With a 602 at 09:00 and a 601 at 11:00 the date
            // becomes 09:01.
            if (operDT == 0 && !DM()->Ini()->MDLPOperDTNowOut()) {
                operDT = noticeOperDT(tr, true, marks.front().ID, QStringLiteral("'602'"));
                if (operDT == 0)
                    operDT = noticeOperDT(tr, true, marks.front().ID, QStringLiteral("'601','612'"));
            }
            our = MDLPOurPlace(tr, header, QStringLiteral("Невозможно послать подтверждение акцепта, поскольку не найден ID НАШЕГО адреса"),
                               QString());
            TMDLPCounterpartyText texts;
            // Names the header column for the second counterparty; the incoming 701 leaves this
            // field at its default.
            texts.Second = "ID_ORGS_CONSIGNEE";
            texts.SecondFirst = true;
            texts.SecondMissing = QStringLiteral("Не найден грузополучатель покупателя в накладной");
            texts.NoPlace = QStringLiteral("Невозможно послать подтверждение обратного акцепта, поскольку не найден ID адреса для "
                                           "нашего контрагента в системе МДЛП");
            counterparty = MDLPCounterparty(tr, header, texts);
        });
        MDLPCheckMarkGoods(marks, IsInvoiceID);
        // Runs after the parties are known, because the owner test needs our place and
        // organisation, and before send701, so that one failing SGTIN stops the whole document.
        if (CheckSGTINStatus) {
            const QStringList lines = statusCheckLines(marks, our.SubjectID, our.OurSysID, our.SendingOrg, WF);
            // All failing codes are reported in one message, one per line, so the user need not
            // repeat the sending to find the next one.
            if (!lines.isEmpty())
                throw EMDLP(QStringLiteral("Ошибки при проверке статусов SGTIN:\r\n") + lines.join(QStringLiteral("\r\n")));
        }
        return send701(marks, our, counterparty, operDT, WF, true);
    });
}

// Builds its own selection by appending conditions to one SQL text, then follows the frame of the
// other incoming senders. Each appended piece has to start with a space or a line break, since the
// pieces are joined without a separator.
QString MDLPOutcome702(qint64 ID, bool IsInvoiceID, bool OnlyIsMarked, bool OnlySent, bool OnlyGoodSGTIN, bool IsAuto,
                       DateTime LAST_DT, int ReceiveType, DateTime OPER_DT, TMyWait *WF)
{
    return MDLPWithSenderPrefix(QStringLiteral("Ошибка (MDLPOutCome702): "), [&]() -> QString {
        std::vector<TMDLPOutcomeMark> marks;
        TMDLPOurPlace our;
        TMDLPCounterparty shipper;
        TMDLPRecord header;
        DateTime operDT = OPER_DT;
        fb::RunOnDatabase(MDLPCallingThreadDatabase(), false, [&](fb::Transaction *tr) {
            // The marks of goods neither narcotic nor precursor, one code each, no parent mark.
            QString sql = QStringLiteral(
                "select m.id,m.sent_type,m.id_in_invoices_rows,m.sgtin,m.boxnumber,m.io_status,t.id_goods,t.nds,t.price,"
                "t.id_in_invoices,n.id_storage,cards.ismarking,cards.gtin,cards.barcode,cards.seria from in_invoices_marks m "
                "join in_invoices_rows t on m.id_in_invoices_rows = t.id join in_invoices n on t.id_in_invoices = n.id "
                "join goods g on g.id = t.id_goods left join orgs a2 on a2.id = n.id_storage "
                "left join cards on t.id_cards = cards.id"
                " where g.isnarcotic = 0 and g.isprecursor=0"
                " and (m.sgtin is not null and m.boxnumber is null or m.sgtin is null and m.boxnumber is not null)"
                " and m.id_parent is null");
            if (OnlyIsMarked)
                sql += QStringLiteral(" and cards.ismarking=1");
            // A mark that has any status counts as sent, whatever the status is.
            if (OnlySent)
                sql += QStringLiteral(" and m.io_status is not null");
            if (OnlyGoodSGTIN)
                sql += MDLPWellFormedCodeSQL();
            // The newest history row is the one with the highest id, so a 416 followed by any
            // later document no longer qualifies. Status 2 is required as well.
            if (IsAuto) {
                sql += QStringLiteral(" and m.io_status = 2 and (select first 1 io.doc_type from in_invoices_marks_io io where "
                                      "io.id_in_invoices_marks = m.id order by io.id desc) = '416'");
                // This limit applies to the document time of the newest history row. A row without
                // a document time is dropped, because a comparison with null is not true in SQL.
                if (LAST_DT != 0)
                    sql += QStringLiteral(" and (select first 1 io.document_dt from in_invoices_marks_io io where "
                                          "io.id_in_invoices_marks = m.id order by io.id desc) < :LAST_DT");
                // orgs is joined with a left join, so this condition also drops invoices whose
                // storage has no row in orgs.
                sql += QStringLiteral(" and a2.mdlp_storage_id is not null");
            }
            // Applies with and without IsAuto and looks at the time of the mark's status. Unlike
            // the history limit above, it lets a null time through.
            if (LAST_DT != 0)
                sql += QStringLiteral(" and (m.io_status_dt < :LAST_DT or m.io_status_dt is null)");
            // Needed only for a whole invoice, where rows of other kinds of goods may be mixed in;
            // a mark chosen by its own ID is taken as it is.
            if (IsInvoiceID)
                sql += QStringLiteral(" and ") + DM()->RefLookups().Filters.IDGOODSIsNotOtherMarksSQL(QStringLiteral("t.id_goods"), true);
            // The order has to be appended last, after all conditions. It also settles which mark
            // is front() and so which header is read.
            sql += QStringLiteral("\r\n") + (IsInvoiceID ? QStringLiteral("and t.id_in_invoices = :ID") : QStringLiteral("and m.id = :ID"))
                   + QStringLiteral(" order by m.id");
            // LAST_DT is bound only when the SQL contains it. The name can occur twice in the
            // text, with IsAuto, but it is supplied once.
            marks = MDLPSelectMarks(tr, sql, ID, IsInvoiceID,
                                    LAST_DT != 0 ? TMDLPParams{{QStringLiteral("LAST_DT"), Variant::fromDateTime(LAST_DT)}}
                                                 : TMDLPParams{});
            header = readHeader(tr, kInHeaderSQL, marks.front().InvoiceID, kNoHeader);
            if (DM()->RefLookups().Reasons.IsReturnOrTransfer(header.ID("ID_DOC_REASONS")))
                throw EMDLP(QStringLiteral("Эта накладная имеет не подходящее основание"));
            if (operDT == 0)
                operDT = MDLPIncomeOperDT(header, DM()->Ini()->MDLPOperDTNowIn());
            our = MDLPOurPlace(tr, header, QStringLiteral("Не найден ID нашей организации у склада-получателя"),
                               QStringLiteral("Не найден ID организации у склада-получателя"));
            TMDLPCounterpartyText texts;
            texts.MainMissing = QStringLiteral("Не найден контрагент в накладной");
            texts.NoPlace = QStringLiteral("Не найден ID адреса для склада-отправителя в системе МДЛП");
            shipper = MDLPCounterparty(tr, header, texts);
        });
        MDLPCheckMarkGoods(marks, IsInvoiceID);
        // contract_type stands before source here and after it in 416, so the two endings cannot
        // simply be merged into one helper.
        const QString body = MDLPIncomeHead(our.SubjectID, shipper.PlaceID, header)
                             + MDLPXmlElement(2, QStringLiteral("receive_type"), QString::number(ReceiveType > 0 ? ReceiveType : 1))
                             + MDLPXmlElement(2, QStringLiteral("contract_type"), QStringLiteral("1"))
                             + MDLPXmlElement(2, QStringLiteral("source"), QStringLiteral("1")) + MDLPUnionLines(marks);
        // Passes -1 where 416 and 701 pass a scheme of 0 or 1, so those values must not be copied
        // here.
        return MDLPOutcomeSendAndNote(MDLPOutcomeDocument(QStringLiteral("posting"), QStringLiteral("702"), body), WF, operDT,
                                      our.SendingOrg, marks, QStringLiteral("702"), -1, false);
    });
}
