/*
 * Builds and sends the documents for moves, withdrawals and destruction (431, 512, 531, 541, 552,
 * 705) and for unpacking a package (912). The invoice senders read marks, header and our place in
 * one database callback, check them, assemble the XML from the small helpers at the top and pass
 * it to MDLPOutcomeSendAndNote together with the marks to note. 552 splits the marks into code
 * lists and hands them to its list form, which, like 705, can also be called without an invoice.
 * 912 works the other way round: it first asks the service for a package's content, stores that
 * content under the package marks, commits, and then sends.
 */
#include "MDLPOutcomeMoves.h"

#include "DM.h"
#include "RefLookups.h"
#include "FbOneCall.h"
#include "InInvoiceWriter.h"
#include "MDLPOutcome.h"
#include "MDLPOutcomeRefusal.h"
#include "MDLPRegisters.h"
#include "MemDataSet.h"
#include "WorkScope.h"
#include "MDLPUtilsUnit.h"
#include "MoneyText.h"
#include "MyDBIniFile.h"

#include <map>

namespace {

const QString kMovesCRLF = QStringLiteral("\r\n");
const QString kMovesOrgSQL = QStringLiteral("select * from orgs where id = :id");
const QString kMovesNoHeader = QStringLiteral("Не найдена шапка накладных в запросе");
// Used by the two list senders, which throw it as a plain Exception and not as EMDLP.
const QString kEmptyList = QStringLiteral("Список марок пуст");

// The same ID can exist in both invoice tables, so isIn must match the side from which the marks
// were selected.
TMDLPRecord movesHeader(fb::Transaction *tr, bool isIn, qint64 id)
{
    TMDLPRecord header;
    const QString sql = isIn ? QStringLiteral("select * from in_invoices where id = :id")
                             : QStringLiteral("select * from out_invoices where id = :id");
    if (!MDLPReadRecord(tr, sql, {Variant(id)}, header))
        throw EMDLP(kMovesNoHeader);
    return header;
}

// Writes an element at level 2, the level of a document's direct fields.
QString line(const char *name, const QString &value) { return MDLPXmlElement(2, QLatin1String(name), value); }
// Cuts the last two characters, the line ending of the element, so that several elements fit on
// one line. The caller has to add kMovesCRLF after the closing tag itself.
QString inline0(const char *name, const QString &value) { return MDLPXmlElement(0, QLatin1String(name), value).chopped(2); }

// The part of a package a row sold, "n/d", when its quantity is below one package; else empty.
std::map<qint64, QString> soldParts(fb::Transaction *tr, const std::vector<TMDLPOutcomeMark> &marks)
{
    std::map<qint64, QString> parts;
    fb::StatementSet q;
    // Several marks can belong to one invoice row, so a row is queried once and its result reused.
    // The empty string is stored too, otherwise a row sold in whole packages would be queried
    // again for each of its marks.
    for (const TMDLPOutcomeMark &m : marks) {
        if (parts.count(m.RowID))
            continue;
        const auto found =
            q.Rows(tr, QStringLiteral("select quantity, quantity_dnmr from out_invoices_rows where id = :id"), {Variant(m.RowID)});
        // front() of an empty result would be undefined, so a missing row becomes an empty vector
        // and fails the size test below.
        const std::vector<Variant> rows = found.empty() ? std::vector<Variant>() : found.front();
        QString part;
        if (rows.size() == 2 && !rows[0].isNull() && !rows[1].isNull()) {
            const qint64 n = rows[0].toInt64(), d = rows[1].toInt64();
            // A quantity of 3 with a denominator of 10 gives "3/10"; 10 with 10 gives an empty
            // string. The test on d keeps a zero denominator out of the text.
            if (d > 0 && n < d)
                part = QString::number(n) + QLatin1Char('/') + QString::number(d);
        }
        parts[m.RowID] = part;
    }
    // Empties the statement set while the caller's transaction is still open.
    q.clear();
    return parts;
}

// Our place as the shipping place of an outgoing invoice.
TMDLPOurPlace shippingPlace(fb::Transaction *tr, const TMDLPRecord &header, const QString &noPlace, const QString &noOrg)
{
    // Adds the one text that all outgoing senders here share, for an invoice without a sending
    // warehouse; the callers supply the other two.
    return MDLPOurPlace(tr, header, noPlace, noOrg, QStringLiteral("Не найден склад-отправитель в накладной"));
}

// The marks as list-sender marks (only their IDs are noted).
std::vector<TMDLPOutcomeMark> idMarks(const std::vector<qint64> &ids)
{
    // All fields except ID keep their defaults, so these marks are fit for noting the history but
    // not for building document lines. An empty list of IDs gives an empty result.
    std::vector<TMDLPOutcomeMark> marks;
    for (qint64 id : ids) {
        TMDLPOutcomeMark m;
        m.ID = id;
        marks.push_back(m);
    }
    return marks;
}

// Elements stand at level 3, inside order_details. An empty list gives an empty string, so a
// document without packages simply has no sscc lines.
QString codeLines(const char *name, const QStringList &codes)
{
    QString out;
    for (const QString &c : codes)
        out += MDLPXmlElement(3, QLatin1String(name), c);
    return out;
}

// The inner text must already end with a line break if it has content, because the closing tag is
// added directly after it.
QString orderDetails(const QString &inner)
{
    return MDLPXmlOpen(2, QStringLiteral("order_details")) + inner + MDLPXmlClose(2, QStringLiteral("order_details"));
}

} // namespace

// Reports a move between two places of one organisation, from either the incoming or the outgoing
// invoice. Both branches fill the same variables, our for our place and other for the
// counterparty, and the roles of sender and receiver are assigned only after the database
// callback.
QString MDLPOutcome431(qint64 ID, bool IsInInvoice, bool IsInvoiceID, bool OnlyIsMarked, bool OnlyNew, bool OnlyGoodSGTIN,
                       DateTime OPER_DT, TMyWait *WF)
{
    return MDLPWithSenderPrefix(QStringLiteral("Ошибка (MDLPOutCome431): "), [&]() -> QString {
        std::vector<TMDLPOutcomeMark> marks;
        TMDLPRecord header;
        TMDLPOurPlace our;
        TMDLPCounterparty other;
        DateTime operDT = OPER_DT;
        fb::RunOnDatabase(MDLPCallingThreadDatabase(), false, [&](fb::Transaction *tr) {
            if (IsInInvoice) {
                marks = MDLPIncomeWorkingSet(tr, ID, IsInvoiceID, OnlyIsMarked, OnlyNew, OnlyGoodSGTIN);
            } else {
                // For a single outgoing mark, the row is looked up first so that a wrong ID is
                // reported by its number. The test is skipped for an invoice, whose ID belongs to
                // another table.
                if (!IsInvoiceID
                    && fb::QueryValue(tr, QStringLiteral("select id_out_invoices_rows from out_invoices_marks where id = :id"),
                                      {Variant(ID)}, true)
                           .isNull())
                    throw EMDLP(QStringLiteral("Не найденa в марках запись с ID=") + QString::number(ID));
                marks = MDLPSelectOutcomeMarks(tr, ID, IsInvoiceID, OnlyIsMarked, OnlyNew, OnlyGoodSGTIN);
            }
            header = movesHeader(tr, IsInInvoice, marks.front().InvoiceID);
            // Ordinary purchases and sales are refused: only invoices whose reason is a return or
            // a transfer qualify.
            if (!DM()->RefLookups().Reasons.IsReturnOrTransfer(header.ID("ID_DOC_REASONS")))
                throw EMDLP(QStringLiteral("Эта накладная имеет не подходящее основание"));
            TMDLPCounterpartyText texts;
            if (IsInInvoice) {
                our = MDLPOurPlace(tr, header, QStringLiteral("Не найден ID нашей организации у склада-получателя"),
                                   QStringLiteral("Не найден ID организации у склада-получателя"));
                texts.MainMissing = QStringLiteral("Не найден контрагент в накладной");
                texts.NoPlace = QStringLiteral("Не найден ID адреса для склада-отправителя в системе МДЛП");
                texts.NoSysID = QStringLiteral("Не найден ID организации у склада-отправителя в системе МДЛП");
                if (operDT == 0)
                    operDT = MDLPIncomeOperDT(header, DM()->Ini()->MDLPOperDTNowIn());
            } else {
                our = shippingPlace(tr, header, QStringLiteral("Не найден ID склада-отправителя"),
                                    QStringLiteral("Не найден ID нашей организации у склада-отправителя"));
                // The outgoing side names the consignee column as the second counterparty, since
                // the goods may go to another place than the buyer's own.
                texts.Second = "ID_ORGS_CONSIGNEE";
                texts.MainMissing = QStringLiteral("Не найден получающий склад в накладной");
                texts.NoPlace = QStringLiteral("Не найден ID адреса для склада-получателя в системе МДЛП.");
                texts.NoSysID = QStringLiteral("Не найден ID организации у склада-получателя в системе МДЛП.");
                if (operDT == 0)
                    operDT = MDLPOutcomeOperDT(header, DM()->Ini()->MDLPOperDTNowOut());
            }
            other = MDLPCounterparty(tr, header, texts);
        });
        // A move needs two different places. The next test demands the opposite for the
        // organisation: both places must belong to the same one, otherwise this would be a change
        // of owner and not a move.
        if (our.SubjectID == other.PlaceID)
            throw EMDLP(QStringLiteral("Совпадает ID склада-отправителя и ID склада-получателя."));
        if (our.OurSysID != other.SysID)
            throw EMDLP(QStringLiteral("ID организации в складах отправителя и получателя не совпадают."));
        // The sender is written first whichever side we are on. With our place A and the other
        // place B, an incoming invoice gives subject_id B and receiver_id A, an outgoing one gives
        // A and B.
        const QString sender = IsInInvoice ? other.PlaceID : our.SubjectID;
        const QString receiver = IsInInvoice ? our.SubjectID : other.PlaceID;
        // Incoming invoices take number and date through their own helpers, while outgoing ones
        // read NUMBER_DOC and DATE_DOC directly.
        const QString docNum = IsInInvoice ? MDLPIncomeDocNum(header) : header.Text("NUMBER_DOC");
        const QString docDate = IsInInvoice ? MDLPIncomeDocDate(header) : MDLPOutcomeDate(header["DATE_DOC"]);
        const QString body = line("subject_id", sender) + line("receiver_id", receiver) + MDLPOperDTLine()
                             + line("doc_num", docNum) + line("doc_date", docDate) + MDLPBareLines(marks);
        // The last argument tells on which side the marks are noted, so it has to be the reverse
        // of IsInInvoice; the mark IDs of the two sides come from different tables.
        return MDLPOutcomeSendAndNote(MDLPOutcomeDocument(QStringLiteral("move_place"), QStringLiteral("431"), body), WF,
                                      operDT, our.SendingOrg, marks, QStringLiteral("431"), -1, !IsInInvoice);
    });
}

// Withdraws sold goods without a cash register. Each mark becomes a detail with its price and VAT,
// and the details of the whole invoice share one union that carries the number and date.
QString MDLPOutcome512(qint64 ID, bool IsInvoiceID, bool OnlyIsMarked, bool OnlyNew, bool OnlyGoodSGTIN, DateTime OPER_DT,
                       TMyWait *WF)
{
    return MDLPWithSenderPrefix(QStringLiteral("Ошибка (MDLPOutCome512): "), [&]() -> QString {
        std::vector<TMDLPOutcomeMark> marks;
        std::map<qint64, QString> parts;
        TMDLPRecord header;
        TMDLPOurPlace our;
        DateTime operDT = OPER_DT;
        fb::RunOnDatabase(MDLPCallingThreadDatabase(), false, [&](fb::Transaction *tr) {
            marks = MDLPSelectOutcomeMarks(tr, ID, IsInvoiceID, OnlyIsMarked, OnlyNew, OnlyGoodSGTIN);
            header = movesHeader(tr, false, marks.front().InvoiceID);
            if (operDT == 0)
                operDT = MDLPOutcomeOperDT(header, DM()->Ini()->MDLPOperDTNowOut());
            our = shippingPlace(tr, header, QStringLiteral("Невозможно послать запрос на списание, поскольку не найден ID склада-отправителя"),
                                QStringLiteral("Невозможно послать запрос на списание, поскольку не найден ID нашей организации у склада-отправителя"));
            // Must run inside the callback because it queries the invoice rows. It leaves an entry
            // for the row of each selected mark.
            parts = soldParts(tr, marks);
        });
        MDLPCheckMarkGoods(marks, IsInvoiceID);
        QString details;
        for (const TMDLPOutcomeMark &m : marks) {
            // Tested per mark before its detail is written, so a mark without a code refuses the
            // whole document and not just its own line.
            if (m.SGTIN.isEmpty() && m.SSCC.isEmpty())
                throw EMDLP(QStringLiteral("Не найден SGTIN или SSCC в позиции с ID=") + QString::number(m.ID));
            // The SGTIN wins when a mark has both codes; the SSCC is written only when there is no
            // SGTIN. sold_part is left out for whole packages, not written empty.
            details += MDLPXmlOpen(4, QStringLiteral("detail"))
                       + (m.SGTIN.isEmpty() ? MDLPXmlElement(5, QStringLiteral("sscc"), m.SSCC)
                                            : MDLPXmlElement(5, QStringLiteral("sgtin"), m.SGTIN))
                       + MDLPXmlElement(5, QStringLiteral("cost"), MDLPOutcomeCost(m))
                       + MDLPXmlElement(5, QStringLiteral("vat_value"), MDLPOutcomeVAT(m))
                       + (parts[m.RowID].isEmpty() ? QString() : MDLPXmlElement(5, QStringLiteral("sold_part"), parts[m.RowID]))
                       + MDLPXmlClose(4, QStringLiteral("detail"));
        }
        // The details stand at level 4 because they are children of union, which is itself inside
        // sales. The number and date have to be placed in the union before them.
        const QString body = line("subject_id", our.SubjectID) + MDLPOperDTLine() + MDLPXmlOpen(2, QStringLiteral("sales"))
                             + MDLPXmlOpen(3, QStringLiteral("union"))
                             + MDLPXmlElement(4, QStringLiteral("doc_number"), header.Text("NUMBER_DOC"))
                             + MDLPXmlElement(4, QStringLiteral("doc_date"), MDLPOutcomeDate(header["DATE_DOC"])) + details
                             + MDLPXmlClose(3, QStringLiteral("union")) + MDLPXmlClose(2, QStringLiteral("sales"));
        return MDLPOutcomeSendAndNote(MDLPOutcomeDocument(QStringLiteral("withdrawal_without_kkt"), QStringLiteral("512"), body),
                                      WF, operDT, our.SendingOrg, marks, QStringLiteral("512"), -1, true);
    });
}

// Reports the release of goods for medical care. It differs from 512 in three ways: the invoice's
// reason must be marked for it, packages are refused, and the operation date does not come from
// the invoice.
QString MDLPOutcome531(qint64 ID, bool IsInvoiceID, bool OnlyIsMarked, bool OnlyNew, bool OnlyGoodSGTIN, DateTime OPER_DT,
                       TMyWait *WF)
{
    return MDLPWithSenderPrefix(QStringLiteral("Ошибка (MDLPOutCome531): "), [&]() -> QString {
        std::vector<TMDLPOutcomeMark> marks;
        std::map<qint64, QString> parts;
        TMDLPRecord header;
        TMDLPOurPlace our;
        fb::RunOnDatabase(MDLPCallingThreadDatabase(), false, [&](fb::Transaction *tr) {
            marks = MDLPSelectMarks(tr, MDLPOutcomeMarksSQL(IsInvoiceID, OnlyIsMarked, OnlyNew, OnlyGoodSGTIN, true), ID,
                                    IsInvoiceID);
            header = movesHeader(tr, false, marks.front().InvoiceID);
            const qint64 reason = header.ID("ID_DOC_REASONS");
            // A reason that is missing, has no value or holds 0 is treated alike: the invoice is
            // not meant for this document.
            const Variant rr = fb::QueryValue(tr, QStringLiteral("select mdlp_rr from doc_reasons where id = :id"), {Variant(reason)}, true);
            if (rr.isNull() || rr.toInt() == 0)
                throw EMDLP(QStringLiteral("Не указан основание: ") + QString::number(reason)
                            + QStringLiteral(" не помечено как основание для регистраторов выбытия, отправка 531 схемы невозможна"));
            our = shippingPlace(tr, header, QStringLiteral("Не найден ID склада-отправителя"),
                                QStringLiteral("Не найден ID нашей организации у склада-отправителя"));
            parts = soldParts(tr, marks);
        });
        MDLPCheckMarkGoods(marks, IsInvoiceID);
        QString unions;
        for (const TMDLPOutcomeMark &m : marks) {
            // An SSCC is not enough here, unlike in 512: a mark with only a package code stops the
            // sending.
            if (m.SGTIN.isEmpty())
                throw EMDLP(QStringLiteral("Не найден SGTIN в позиции с ID=") + QString::number(m.ID));
            const QString part = parts[m.RowID];
            // The union is written on one line by hand, so it brings its own three tabs and its
            // own line break; inline0 supplies pieces without either.
            unions += QStringLiteral("\t\t\t<union>") + inline0("sgtin", m.SGTIN)
                      + (part.isEmpty() ? QString() : inline0("sold_part", part)) + QStringLiteral("</union>") + kMovesCRLF;
        }
        // The date comes before the number here, the other way round than in 431, 512 and 552.
        const QString body = line("subject_id", our.SubjectID) + MDLPOperDTLine()
                             + line("doc_date", MDLPOutcomeDate(header["DATE_DOC"])) + line("doc_num", header.Text("NUMBER_DOC"))
                             + orderDetails(unions);
        // Without a date from the caller the current time is used at once; neither the invoice nor
        // the setting for outgoing invoices is consulted.
        const DateTime operDT = OPER_DT == 0 ? dt::Now() : OPER_DT;
        return MDLPOutcomeSendAndNote(MDLPOutcomeDocument(QStringLiteral("health_care"), QStringLiteral("531"), body), WF,
                                      operDT, our.SendingOrg, marks, QStringLiteral("531"), -1, true);
    });
}

// Reports the handover of goods for destruction. Most of the work is collecting the facts around
// the marks in four steps, each of which refuses with its own message: the act, the destruction
// type, the receiving organisation and the contract. The strings gathered in the callback are put
// into the body afterwards.
QString MDLPOutcome541(qint64 ID, bool IsInvoiceID, bool OnlyIsMarked, bool OnlyNew, bool OnlyGoodSGTIN, DateTime OPER_DT,
                       TMyWait *WF)
{
    return MDLPWithSenderPrefix(QStringLiteral("Ошибка (MDLPOutCome541): "), [&]() -> QString {
        std::vector<TMDLPOutcomeMark> marks;
        TMDLPRecord header;
        TMDLPOurPlace our;
        QString actNumber, actDate, destructionType, destructionReason, org, contractNum, contractDate;
        DateTime operDT = OPER_DT;
        fb::RunOnDatabase(MDLPCallingThreadDatabase(), false, [&](fb::Transaction *tr) {
            marks = MDLPSelectOutcomeMarks(tr, ID, IsInvoiceID, OnlyIsMarked, OnlyNew, OnlyGoodSGTIN);
            header = movesHeader(tr, false, marks.front().InvoiceID);
            // 1. The act's number and date from the invoice's additional values.
            auto adv = [&](const QString &name) {
                // Looks up an additional value of the invoice by the name of its field. A missing
                // field, a null and a text of blanks all come back as an empty string, so one test
                // by the caller covers them.
                const Variant v = fb::QueryValue(
                    tr,
                    QStringLiteral("select a.FVALUE from out_invoices_adv_values a join out_invoices_adv_names b on "
                                   "a.id_out_Invoices_adv_names=b.id where a.id_out_invoices=:id and b.name = :nm order by "
                                   "a.id_out_invoices"),
                    {Variant(header.ID("ID")), Variant(name)}, true);
                return v.isNull() ? QString() : v.toString().trimmed();
            };
            actNumber = adv(QStringLiteral("МДЛП: Номер акта"));
            if (actNumber.isEmpty())
                throw EMDLP(QStringLiteral("Не найдено доп.поле \"Номер акта\" в накладной (или оно пусто). Доп.поле должно "
                                           "называться: МДЛП: Номер акта"));
            const QString actText = adv(QStringLiteral("МДЛП: Дата акта"));
            if (actText.isEmpty())
                throw EMDLP(QStringLiteral("Не найдено доп.поле \"Дата акта\" в накладной (или оно пусто). Доп.поле должно "
                                           "называться: МДЛП: Дата акта"));
            // The additional value is free text, so it is parsed first; 0 is passed as the value
            // for a failed conversion and is tested below.
            const DateTime act = StrToDateProtected(actText, 0);
            if (act == 0)
                throw EMDLP(QStringLiteral("Доп.поле \"Дата акта\" в накладной имеет неверный формат даты. Исправьте тип поля "
                                           "для хранения"));
            // The date is written again from the parsed value, so the document gets the service's
            // format whatever way the user typed it.
            actDate = MDLPOutcomeDate(Variant::fromDateTime(act));
            // 2. The reason's destruction type and reason.
            const fb::VarArr reason = fb::QueryValues(
                tr, QStringLiteral("select mdlp_destruction_type, mdlp_destruction_reason from doc_reasons where id = :id"),
                {Variant(header.ID("ID_DOC_REASONS"))});
            // Treats a missing row, a null and a 0 alike, as not set. The size test has to come
            // first, since the query may return no columns at all.
            auto code = [&](size_t k) {
                return reason.size() > k && !reason[k].isNull() && reason[k].toInt() != 0 ? QString::number(reason[k].toInt())
                                                                                          : QString();
            };
            destructionType = code(0);
            if (destructionType.isEmpty())
                throw EMDLP(QStringLiteral("Не указана \"причина (тип) уничтожения\" в справочнике оснований для выбранного "
                                           "основания"));
            // An empty reason is allowed, unlike the type above; its element is then left out of
            // the details.
            destructionReason = code(1);
            // 3. The destruction organisation.
            if (header.ID("ID_ORGS") == 0)
                throw EMDLP(QStringLiteral("Не указан получатель в накладной"));
            TMDLPRecord receiver, owner, consignee;
            if (!MDLPReadRecord(tr, kMovesOrgSQL, {Variant(header.ID("ID_ORGS"))}, receiver))
                throw EMDLP(QStringLiteral("Не найден получатель в накладной"));
            // The identity is the organisation whose INN and KPP go into the document. The parent
            // is used only if the receiver has no MDLP_SYS_ID and the parent can be read;
            // otherwise the receiver stays. The pointer refers to local records, so it must not
            // outlive this callback.
            const TMDLPRecord *identity = &receiver;
            if (receiver.Text("MDLP_SYS_ID").trimmed().isEmpty() && receiver.ID("ID_PARENT_ORG") != 0
                && MDLPReadRecord(tr, kMovesOrgSQL, {Variant(receiver.ID("ID_PARENT_ORG"))}, owner))
                identity = &owner;
            // The address is chosen apart from the identity. A consignee's address comes first,
            // then the receiver's, then the parent's. If the consignee's is blank and the receiver
            // has one, the receiver's is used even when the INN is the parent's.
            QString fias = receiver.Text("FIAS_ADDRESS").trimmed();
            if (fias.isEmpty() && identity != &receiver)
                fias = owner.Text("FIAS_ADDRESS").trimmed();
            if (header.ID("ID_ORGS_CONSIGNEE") != 0) {
                // A consignee that is named but not found is an error, whereas one that is found
                // without an address just leaves the earlier choice in place.
                if (!MDLPReadRecord(tr, kMovesOrgSQL, {Variant(header.ID("ID_ORGS_CONSIGNEE"))}, consignee))
                    throw EMDLP(QStringLiteral("Не найден грузополучатель в накладной"));
                if (!consignee.Text("FIAS_ADDRESS").trimmed().isEmpty())
                    fias = consignee.Text("FIAS_ADDRESS").trimmed();
            }
            const QString who = MDLPInnKppXml(identity->Text("INN").trimmed(), identity->Text("KPP").trimmed(),
                                              identity->Text("MDLP_SYS_ID").trimmed().isEmpty());
            if (fias.isEmpty())
                throw EMDLP(QStringLiteral("У контрагента не указан адрес ФИАС"));
            // Written on one line under two tabs, so who must not contain a line ending of its own
            // if the layout is to hold.
            org = QStringLiteral("\t\t<destruction_org>") + inline0("fias_addr", fias) + who + QStringLiteral("</destruction_org>")
                  + kMovesCRLF;
            // 4. The contract with its number and date.
            const qint64 contract = header.ID("ID_OUT_ORGS_CONTRACTS");
            if (contract == 0)
                throw EMDLP(QStringLiteral("Не указан контракт в накладной, на основании которого происходит списание"));
            // The number and the date are read by separate queries, so that each one missing gets
            // its own message.
            const Variant num = fb::QueryValue(tr, QStringLiteral("select number_doc from out_orgs_contracts where id = :id"),
                                               {Variant(contract)}, true);
            if (num.isNull() || num.toString().trimmed().isEmpty())
                throw EMDLP(QStringLiteral("Не указан или не найден номер договора"));
            contractNum = num.toString().trimmed();
            const Variant date = fb::QueryValue(tr, QStringLiteral("select date_doc from out_orgs_contracts where id = :id"),
                                                {Variant(contract)}, true);
            if (date.isNull())
                throw EMDLP(QStringLiteral("Не указана или не найдена дата договора"));
            contractDate = MDLPOutcomeDate(date);
            // Passes an empty text for a missing organisation ID, where 512 and 552 pass a
            // refusal.
            our = shippingPlace(tr, header,
                                QStringLiteral("Невозможно послать запрос на отправку, поскольку не найден ID склада-отправителя"),
                                QString());
            if (operDT == 0)
                operDT = MDLPOutcomeOperDT(header, DM()->Ini()->MDLPOperDTNowOut());
        });
        MDLPCheckMarkGoods(marks, IsInvoiceID);
        QString details;
        // All details repeat the same destruction type and reason, because these belong to the
        // invoice's reason and not to the mark.
        for (const TMDLPOutcomeMark &m : marks) {
            if (m.SGTIN.isEmpty() && m.SSCC.isEmpty())
                throw EMDLP(QStringLiteral("Не найден SGTIN или SSCC в позиции с ID=") + QString::number(m.ID));
            details += MDLPXmlOpen(3, QStringLiteral("detail"))
                       + (m.SGTIN.isEmpty() ? MDLPXmlElement(4, QStringLiteral("sscc"), m.SSCC)
                                            : MDLPXmlElement(4, QStringLiteral("sgtin"), m.SGTIN))
                       + MDLPXmlElement(4, QStringLiteral("destruction_type"), destructionType)
                       + (destructionReason.isEmpty() ? QString()
                                                      : MDLPXmlElement(4, QStringLiteral("destruction_reason"), destructionReason))
                       + MDLPXmlClose(3, QStringLiteral("detail"));
        }
        // doc_num and doc_date are those of the contract, not of the invoice as in the other
        // senders; the act has its own pair of elements.
        const QString body = line("subject_id", our.SubjectID) + MDLPOperDTLine() + org + line("doc_num", contractNum)
                             + line("doc_date", contractDate) + line("act_number", actNumber) + line("act_date", actDate)
                             + orderDetails(details);
        return MDLPOutcomeSendAndNote(MDLPOutcomeDocument(QStringLiteral("move_destruction"), QStringLiteral("541"), body), WF,
                                      operDT, our.SendingOrg, marks, QStringLiteral("541"), -1, true);
    });
}

QString MDLPOutcome552(qint64 ID, bool IsInvoiceID, bool OnlyIsMarked, bool OnlyNew, bool OnlyGoodSGTIN, DateTime OPER_DT,
                       TMyWait *WF)
{
    // Declared outside the wrapped lambda because the sending happens after it. The list form adds
    // the same error prefix itself, so calling it inside the lambda would put two wrappers around
    // one error.
    QStringList sgtins, ssccs;
    std::vector<qint64> ids;
    TMDLPRecord header;
    TMDLPOurPlace our;
    QString type;
    DateTime operDT = OPER_DT;
    MDLPWithSenderPrefix(QStringLiteral("Ошибка (MDLPOutCome552): "), [&]() -> QString {
        std::vector<TMDLPOutcomeMark> marks;
        fb::RunOnDatabase(MDLPCallingThreadDatabase(), false, [&](fb::Transaction *tr) {
            marks = MDLPSelectOutcomeMarks(tr, ID, IsInvoiceID, OnlyIsMarked, OnlyNew, OnlyGoodSGTIN);
            header = movesHeader(tr, false, marks.front().InvoiceID);
            const qint64 reason = header.ID("ID_DOC_REASONS");
            const Variant t = fb::QueryValue(tr, QStringLiteral("select mdlp_withdrawal_type from doc_reasons where id = :id"),
                                             {Variant(reason)}, true);
            // The withdrawal type comes from the invoice's reason; a missing or zero type refuses
            // the document.
            if (t.isNull() || t.toInt() == 0)
                throw EMDLP(QStringLiteral("Не указан тип списания для основания: ") + QString::number(reason));
            type = QString::number(t.toInt());
            our = shippingPlace(tr, header,
                                QStringLiteral("Невозможно послать запрос на списание, поскольку не найден ID склада-отправителя"),
                                QStringLiteral("Невозможно послать запрос на списание, поскольку не найден ID нашей организации у склада-отправителя"));
            if (operDT == 0)
                operDT = MDLPOutcomeOperDT(header, DM()->Ini()->MDLPOperDTNowOut());
        });
        MDLPCheckMarkGoods(marks, IsInvoiceID);
        // Splits the marks into two lists, with the SGTIN taking precedence over the SSCC. The IDs
        // of both kinds go into one list, so all marks are noted, whichever code was sent.
        for (const TMDLPOutcomeMark &m : marks) {
            if (!m.SGTIN.isEmpty())
                sgtins << m.SGTIN;
            else if (!m.SSCC.isEmpty())
                ssccs << m.SSCC;
            else
                throw EMDLP(QStringLiteral("Не найден SGTIN или SSCC в позиции с ID=") + QString::number(m.ID));
            ids.push_back(m.ID);
        }
        // The text is not used: the wrapper serves here only to prefix errors, and the result of
        // the function comes from the call below.
        return QString();
    });
    return MDLPOutcome552BySGTINList(our.SendingOrg, sgtins, ssccs, ids, true, header["DATE_DOC"].toDateTime(),
                                     header.Text("NUMBER_DOC"), type, our.SubjectID, operDT, WF);
}

// Works on codes alone and reads nothing from the database itself, so the caller is responsible
// for the subject, the type and the date. The codes are written to the document and MarkIDs
// decides what is noted; nothing here compares the two, so they must describe the same marks.
QString MDLPOutcome552BySGTINList(qint64 ID_ORG, const QStringList &SGTINS, const QStringList &SSCCS,
                                  const std::vector<qint64> &MarkIDs, bool IsOut, DateTime DocDate, const QString &DocNum,
                                  const QString &WithdrawalType, const QString &SubjectID, DateTime OPER_DT, TMyWait *WF)
{
    return MDLPWithSenderPrefix(QStringLiteral("Ошибка (MDLPOutCome552): "), [&]() -> QString {
        // One list may be empty, but not both, since order_details would then have no codes.
        if (SGTINS.isEmpty() && SSCCS.isEmpty())
            throw Exception(kEmptyList);
        const QString body = line("subject_id", SubjectID) + MDLPOperDTLine() + line("doc_num", DocNum)
                             + line("doc_date", MDLPOutcomeDate(Variant::fromDateTime(DocDate)))
                             + line("withdrawal_type", WithdrawalType)
                             + orderDetails(codeLines("sgtin", SGTINS) + codeLines("sscc", SSCCS));
        // OPER_DT is passed on as given: a 0 is not replaced here, while the invoice form has
        // already worked out its date.
        return MDLPOutcomeSendAndNote(MDLPOutcomeDocument(QStringLiteral("withdrawal"), QStringLiteral("552"), body), WF,
                                      OPER_DT, ID_ORG, idMarks(MarkIDs), QStringLiteral("552"), -1, IsOut);
    });
}

// The smaller relative of the 552 list form: it takes SGTINs only and writes no document number,
// date or type. The same rule holds for MarkIDs, which must belong to the codes given.
QString MDLPOutcome705(qint64 ID_ORG, const QStringList &SGTINS, const std::vector<qint64> &MarkIDs, bool IsOut,
                       const QString &SubjectID, DateTime OPER_DT, TMyWait *WF)
{
    return MDLPWithSenderPrefix(QStringLiteral("Ошибка (MDLPOutCome705): "), [&]() -> QString {
        if (SGTINS.isEmpty())
            throw Exception(kEmptyList);
        const QString body = line("subject_id", SubjectID) + MDLPOperDTLine() + orderDetails(codeLines("sgtin", SGTINS));
        return MDLPOutcomeSendAndNote(MDLPOutcomeDocument(QStringLiteral("not_on_balance"), QStringLiteral("705"), body), WF,
                                      OPER_DT, ID_ORG, idMarks(MarkIDs), QStringLiteral("705"), -1, IsOut);
    });
}

namespace {

// One stored mark of a package's row, as 912 compares it.
struct TUnpackMark
{
    // The in_invoices_marks ID, under which the mark is updated and noted.
    qint64 ID = 0;
    // SSCC holds the boxnumber column. For a mark with an SGTIN this is the package it lies in;
    // for a mark without one it is the package's own code.
    QString SGTIN, SSCC;
    // Kept as Variant so that a null stays different from a value and can be compared or copied to
    // a new mark unchanged.
    Variant GTIN, Seria, Price, SummaryNDS, Parent;
};

// Null and empty count as the same, so a field that was never filled does not cause an update.
// Other values are compared by their text, so equal numbers written differently count as different
// and lead to an update.
bool sameValue(const Variant &a, const Variant &b)
{
    if (a.isNullOrEmpty() || b.isNullOrEmpty())
        return a.isNullOrEmpty() && b.isNullOrEmpty();
    return a.toString() == b.toString();
}

// Columns are read by position, so the order in kUnpackColumns must match: index 7 is id_parent.
// Index 8, the invoice row, is not read here, because the callers of this function already know
// it.
std::vector<TUnpackMark> readUnpackMarks(fb::StatementSet &q, fb::Transaction *tr, const QString &sql, const fb::VarArr &params)
{
    std::vector<TUnpackMark> out;
    for (const fb::VarArr &r : q.Rows(tr, sql, params)) {
        TUnpackMark m;
        m.ID = r[0].toInt64();
        m.SGTIN = r[1].isNull() ? QString() : r[1].toString();
        m.SSCC = r[2].isNull() ? QString() : r[2].toString();
        m.GTIN = r[3];
        m.Seria = r[4];
        m.Price = r[5];
        m.SummaryNDS = r[6];
        m.Parent = r[7];
        out.push_back(m);
    }
    return out;
}

// Any change of order has to be carried into readUnpackMarks and into the loop in MDLPUnpack912,
// which also uses index 8. The trailing space lets a where clause be added directly.
const QString kUnpackColumns = QStringLiteral("select id,sgtin,boxnumber,gtin,seria,price,summary_nds,id_parent,id_in_invoices_rows "
                                              "from in_invoices_marks ");

// Step 3: the package's content under each stored package mark, in the caller's transaction.
void writePackageContent(fb::Transaction *tr, const QString &sscc, const std::vector<TUnpackMark> &packages,
                         const std::vector<qint64> &packageRows, const QStringList &sgtins, const QStringList &boxes)
{
    fb::StatementSet q;
    InInvoiceWriter writer(tr, q);
    // packages and packageRows run in parallel: the invoice row at k belongs to the package at k.
    // The same SSCC can be stored in several rows, and the content is then written under each of
    // them.
    for (size_t k = 0; k < packages.size(); ++k) {
        const TUnpackMark &pkg = packages[k];
        const Variant row(packageRows[k]), parent(pkg.ID);
        std::map<QString, TUnpackMark> bySGTIN, byBox;
        // Reads all marks of the invoice row, not just those already under this package. A unit
        // that is stored loose or in another package is therefore found and moved instead of being
        // written twice.
        for (const TUnpackMark &m :
             readUnpackMarks(q, tr,
                             kUnpackColumns
                                 + QStringLiteral("where id_in_invoices_rows = :id_in_invoices_rows and (sgtin is not null or "
                                                  "sgtin is null and boxnumber is not null)"),
                             {row})) {
            // emplace keeps the first mark of a code, so a second mark with the same code in the
            // row stays untouched.
            if (!m.SGTIN.isEmpty())
                bySGTIN.emplace(m.SGTIN, m);
            else
                byBox.emplace(m.SSCC, m);
        }
        for (const QString &sgtin : sgtins) {
            const auto it = bySGTIN.find(sgtin);
            TInInvoiceMark mark;
            // Prepared once for both cases: a unit takes its package code, GTIN, series and sums
            // from the package mark, and its parent is that mark.
            mark.boxnumber = Variant(sscc);
            mark.gtin = pkg.GTIN;
            mark.seria = pkg.Seria;
            mark.price = pkg.Price;
            mark.summary_nds = pkg.SummaryNDS;
            mark.id_parent = parent;
            if (it == bySGTIN.end()) {
                // Only a new mark needs its row and SGTIN; an existing one was found by these two
                // and keeps them.
                mark.id_in_invoices_rows = row;
                mark.sgtin = Variant(sgtin);
                writer.WriteMark(mark);
                continue;
            }
            const TUnpackMark &m = it->second;
            // Skips the update when all copied fields agree, so running the unpacking again on
            // unchanged content writes nothing.
            if (m.SSCC == sscc && sameValue(m.GTIN, pkg.GTIN) && sameValue(m.Seria, pkg.Seria) && sameValue(m.Price, pkg.Price)
                && sameValue(m.SummaryNDS, pkg.SummaryNDS) && sameValue(m.Parent, parent))
                continue;
            writer.UpdateMark(m.ID, mark);
        }
        // An inner package keeps its own code in boxnumber, unlike a unit, which gets the code of
        // the outer one. It is tied to the outer package by id_parent alone.
        for (const QString &box : boxes) {
            const auto it = byBox.find(box);
            if (it == byBox.end()) {
                TInInvoiceMark mark;
                mark.id_in_invoices_rows = row;
                mark.boxnumber = Variant(box);
                mark.id_parent = parent;
                writer.WriteMark(mark);
                continue;
            }
            const TUnpackMark &m = it->second;
            // An inner package is already right when it carries no GTIN, series or sums and hangs
            // under this package; otherwise it is changed below.
            if (m.GTIN.isNullOrEmpty() && m.Seria.isNullOrEmpty() && m.Price.isNullOrEmpty() && m.SummaryNDS.isNullOrEmpty()
                && sameValue(m.Parent, parent))
                continue;
            TInInvoiceMark emptied;
            // The nulls are assigned explicitly to clear values the mark may hold, which a field
            // left unassigned would not express.
            emptied.gtin = Variant::null();
            emptied.seria = Variant::null();
            emptied.price = Variant::null();
            emptied.summary_nds = Variant::null();
            emptied.id_parent = parent;
            writer.UpdateMark(m.ID, emptied);
        }
    }
    q.clear();
}

} // namespace

// Unpacks one package. The service's answer comes first because it supplies the subject, the
// content to store and the date; the stored marks are brought in line with it in one transaction,
// and the document is sent last.
QString MDLPUnpack912(qint64 ID_ORG, const QString &SSCC, bool WithoutDB, DateTime OPER_DT, TMyWait *WF)
{
    return MDLPWithSenderPrefix(QStringLiteral("Ошибка (MDLPUnpack912): "), [&]() -> QString {
        // 1. The contents in the service.
        MemDataSet boxesSet, sgtinsSet;
        MDLPGetSSCCDown(SSCC, &boxesSet, &sgtinsSet, WF, nullptr, ID_ORG);
        // Refused before the database is touched: without content there would be nothing to store
        // and no subject to send.
        if (boxesSet.IsEmpty() && sgtinsSet.IsEmpty())
            throw EMDLP(QStringLiteral("Результат запроса вложенности SSCC не определен (возможно, SSCC отсутствует в нашем "
                                       "реестре КИЗ)"));
        QStringList sgtins, boxes;
        QString subject;
        DateTime newest = 0;
        for (sgtinsSet.First(); !sgtinsSet.Eof(); sgtinsSet.Next()) {
            sgtins << sgtinsSet.FieldByName(QStringLiteral("SGTIN"))->AsString();
            // The size test makes this the first unit's SYS_ID only; later units do not replace
            // it, even if the first one was blank.
            if (subject.isEmpty() && sgtins.size() == 1)
                subject = sgtinsSet.FieldByName(QStringLiteral("SYS_ID"))->AsString();
            const Field *f = sgtinsSet.FieldByName(QStringLiteral("LAST_TRACING_OP_DATE"));
            // Keeps the latest operation among the units. Inner packages add nothing to it, so a
            // package that holds only packages leaves it at 0.
            if (!f->IsNull() && f->AsDateTime() > newest)
                newest = f->AsDateTime();
        }
        for (boxesSet.First(); !boxesSet.Eof(); boxesSet.Next()) {
            boxes << boxesSet.FieldByName(QStringLiteral("SSCC"))->AsString();
            // The owner of the first inner package is used only when there are no units at all.
            // This is why the units have to be read first.
            if (sgtins.isEmpty() && boxes.size() == 1)
                subject = boxesSet.FieldByName(QStringLiteral("SYSTEM_SUBJ_ID"))->AsString();
        }

        // 2. and 3. Our stored package marks and their content, one unit of work.
        std::vector<TUnpackMark> packages;
        std::vector<qint64> packageRows;
        {
            fb::WorkScope scope(MDLPCallingThreadDatabase(), true);
            fb::StatementSet q;
            // The condition on sgtin picks the marks of the package itself; units inside it carry
            // the same boxnumber but have an SGTIN.
            for (const fb::VarArr &r :
                 q.Rows(scope.transaction(), kUnpackColumns + QStringLiteral("where boxnumber = :sscc and sgtin is null"),
                        {Variant(SSCC.trimmed())})) {
                // Filled in step with packages, one entry per mark, because writePackageContent
                // pairs them by index.
                packageRows.push_back(r[8].toInt64());
                TUnpackMark m;
                m.ID = r[0].toInt64();
                m.SSCC = r[2].toString();
                m.GTIN = r[3];
                m.Seria = r[4];
                m.Price = r[5];
                m.SummaryNDS = r[6];
                packages.push_back(m);
            }
            q.clear();
            // With WithoutDB a package unknown to our invoices is still sent: the loop that stores
            // the content then has nothing to do, and no mark is noted.
            if (packages.empty() && !WithoutDB)
                throw EMDLP(QStringLiteral("Не найдено в приходных накладных марок с указанным SSCC, разагрегация невозможна"));
            writePackageContent(scope.transaction(), SSCC.trimmed(), packages, packageRows, sgtins, boxes);
            // The commit comes before the request, so the content stays stored even if the sending
            // fails. A second attempt finds these marks in place and skips those that agree.
            scope.Commit();
        }

        // 4. and 5. The operation date and the document.
        DateTime operDT = OPER_DT;
        // The date must follow the last known operation, so a minute is added: 14:30 becomes
        // 14:31. The current time is used if the settings ask for it or if no unit had a date.
        if (operDT == 0)
            operDT = (!DM()->Ini()->MDLPOperDTNowIn() && newest != 0) ? newest + 60.0 / 86400.0 : dt::Now();
        const QString body = line("subject_id", subject) + MDLPOperDTLine() + line("sscc", SSCC.trimmed());
        std::vector<TMDLPOutcomeMark> noted;
        // Only the IDs are copied, since the document names the package by its SSCC and these
        // marks serve just for the note.
        for (const TUnpackMark &p : packages) {
            TMDLPOutcomeMark m;
            m.ID = p.ID;
            noted.push_back(m);
        }
        // 6. The history row goes to the package marks only.
        return MDLPOutcomeSendAndNote(MDLPOutcomeDocument(QStringLiteral("unit_unpack"), QStringLiteral("912"), body), WF,
                                      operDT, ID_ORG, noted, QStringLiteral("912"), -1, false);
    });
}
