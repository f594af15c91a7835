/*
 * Builds and uploads five documents about goods on an invoice: 441 and 442 for moves with a party
 * not registered in MDLP, 391 for returning goods to circulation, and 251 and 252 for refusals by
 * the sender and by the receiver. Each sender runs the same path: inside one RunOnDatabase call it
 * reads the marks, the invoice header of the first mark and the parties. It then checks the goods,
 * joins the XML body and hands it to MDLPOutcomeSendAndNote. The results of the reading are kept
 * in locals outside the lambda, so the upload starts only after the database work has ended.
 * Errors thrown anywhere on that path pass through MDLPWithSenderPrefix, which is why the helpers
 * throw bare texts.
 */
#include "MDLPOutcomeRefusal.h"

#include "DM.h"
#include "RefLookups.h"
#include "FbOneCall.h"
#include "MDLPOutcome.h"
#include "MDLPUtilsUnit.h"
#include "MyDBIniFile.h"

namespace {

// The incoming header serves 442, 391 and 252, the outgoing one 441 and 251. Fields are later read
// by column name, so renaming a column in these tables affects the senders and not this text.
const QString kRefusalInHeader = QStringLiteral("select * from in_invoices where id = :id");
const QString kRefusalOutHeader = QStringLiteral("select * from out_invoices where id = :id");
const QString kRefusalNoHeader = QStringLiteral("Не найдена шапка накладных в запросе");
// Ends in a space because refusal() appends the second half of the sentence, which therefore
// starts in lower case.
const QString kCancel = QStringLiteral("Невозможно послать запрос на отмену, поскольку ");

// Throws when the invoice has no row, so callers may read header fields without testing for an
// empty record.
TMDLPRecord refusalHeader(fb::Transaction *tr, const QString &sql, qint64 id)
{
    TMDLPRecord header;
    if (!MDLPReadRecord(tr, sql, {Variant(id)}, header))
        throw EMDLP(kRefusalNoHeader);
    return header;
}

// Accepts ASCII digits only; QChar::isDigit would also let digits of other scripts into the XML.
// An empty string gives true, so a caller that needs a value has to test for emptiness itself, as
// MDLPInnKppXml does for the INN.
bool allDigits(const QString &s)
{
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// The inner elements of 441's receiver_info, on one line.
QString receiverInfo(fb::Transaction *tr, const TMDLPRecord &header)
{
    // One query serves the receiver, its owner and the consignee, since all three are rows of
    // orgs.
    const QString orgSQL = QStringLiteral("select * from orgs where id = :id");
    const qint64 receiverId = header.ID("ID_ORGS");
    if (receiverId == 0)
        throw EMDLP(QStringLiteral("Не указан получатель в накладной"));
    TMDLPRecord receiver, owner, consignee;
    if (!MDLPReadRecord(tr, orgSQL, {Variant(receiverId)}, receiver))
        throw EMDLP(QStringLiteral("Не найден получатель в накладной"));
    // The identity comes from the owner when the counterparty has no MDLP id of its own.
    const TMDLPRecord *identity = &receiver;
    // The owner replaces the receiver only if the receiver's id is blank, a parent is set and the
    // parent's row is found. If that row is not found, identity still points to the receiver and
    // its INN is used.
    if (receiver.Text("MDLP_SYS_ID").trimmed().isEmpty() && receiver.ID("ID_PARENT_ORG") != 0
        && MDLPReadRecord(tr, orgSQL, {Variant(receiver.ID("ID_PARENT_ORG"))}, owner))
        identity = &owner;
    // All three values come from the same record, so an owner's id is never mixed with the
    // receiver's INN. An owner with a blank id still supplies the INN and KPP here.
    const QString sysId = identity->Text("MDLP_SYS_ID").trimmed();
    const QString inn = identity->Text("INN").trimmed();
    const QString kpp = identity->Text("KPP").trimmed();

    bool unregistered;
    const qint64 consigneeId = header.ID("ID_ORGS_CONSIGNEE");
    // The registration flag belongs to the place of delivery: the consignee if the invoice names
    // one, otherwise the receiver itself. The owner chosen above plays no part in this test.
    if (consigneeId != 0) {
        if (!MDLPReadRecord(tr, orgSQL, {Variant(consigneeId)}, consignee))
            throw EMDLP(QStringLiteral("Не найден грузополучатель в накладной"));
        unregistered = consignee.Int("MDLP_NOTREGISTERED") != 0;
        // A storage id contradicts the "not registered" flag, so the two together are refused
        // instead of choosing one of them.
        if (unregistered && !consignee.Text("MDLP_STORAGE_ID").trimmed().isEmpty())
            throw EMDLP(QStringLiteral("Грузополучатель отмечен как незарегистрированный, но имеет storage_id"));
    } else {
        unregistered = receiver.Int("MDLP_NOTREGISTERED") != 0;
        if (unregistered && !receiver.Text("MDLP_STORAGE_ID").trimmed().isEmpty())
            throw EMDLP(QStringLiteral("Грузополучатель отмечен как незарегистрированный в МДЛП, но имеет storage_id"));
    }
    // 441 is meant only for an unregistered party; a place without the flag ends here, whatever
    // identity was found.
    if (!unregistered)
        throw EMDLP(QStringLiteral("Адрес покупателя не указан как не зарегистрированный в МДЛП"));

    // The id wins over the INN, and in that case the INN and KPP are not checked at all.
    // chopped(2) cuts the line end that MDLPXmlElement adds, because the caller puts its own after
    // the text.
    if (!sysId.isEmpty())
        return MDLPXmlElement(0, QStringLiteral("receiver_id"), sysId).chopped(2);
    return QStringLiteral("<receiver_inn>") + MDLPInnKppXml(inn, kpp, true) + QStringLiteral("</receiver_inn>");
}

} // namespace

// Picks the element by the length of the INN: 12 characters give fl with the INN alone, and a KPP
// passed with it is dropped; other lengths give ul with both INN and KPP. With Check false nothing
// is refused and the values are written as they come.
QString MDLPInnKppXml(const QString &Inn, const QString &Kpp, bool Check)
{
    if (Check) {
        if (Inn.isEmpty() || !allDigits(Inn))
            throw EMDLP(QStringLiteral("Некорректный ИНН: ") + Inn);
        if (!Kpp.isEmpty() && !allDigits(Kpp))
            throw EMDLP(QStringLiteral("Некорректный КПП: ") + Kpp);
        // Only the 10-digit INN demands a KPP. A 12-digit INN with an empty KPP passes, since fl
        // has no place for one.
        if (Inn.length() == 10 && Kpp.isEmpty())
            throw EMDLP(QStringLiteral("Не указан КПП для юр.лица с ИНН: ") + Inn);
    }
    auto line = [](const char *name, const QString &value) { return MDLPXmlElement(0, QLatin1String(name), value).chopped(2); };
    return Inn.length() == 12 ? QStringLiteral("<fl>") + line("inn", Inn) + QStringLiteral("</fl>")
                              : QStringLiteral("<ul>") + line("inn", Inn) + line("kpp", Kpp) + QStringLiteral("</ul>");
}

// The outgoing side of a move to an unregistered party. The sender's place is the invoice's
// storage, and receiverInfo both describes the receiver and refuses one that is registered.
QString MDLPOutcome441(qint64 ID, bool IsInvoiceID, bool OnlyIsMarked, bool OnlyNew, bool OnlyGoodSGTIN, DateTime OPER_DT,
                       TMyWait *WF)
{
    return MDLPWithSenderPrefix(QStringLiteral("Ошибка (MDLPOutCome441): "), [&]() -> QString {
        std::vector<TMDLPOutcomeMark> marks;
        TMDLPRecord header;
        QString subject, info, contractType = QStringLiteral("1");
        qint64 sendingOrg = 0;
        DateTime operDT = OPER_DT;
        fb::RunOnDatabase(MDLPCallingThreadDatabase(), false, [&](fb::Transaction *tr) {
            marks = MDLPSelectOutcomeMarks(tr, ID, IsInvoiceID, OnlyIsMarked, OnlyNew, OnlyGoodSGTIN);
            // The first mark decides which invoice supplies the number, date, storage and receiver
            // for the whole document. front() needs at least one mark in the selection.
            header = refusalHeader(tr, kRefusalOutHeader, marks.front().InvoiceID);
            // A date given by the caller wins; zero means that it is derived from the header and
            // the setting for outgoing documents.
            if (operDT == 0)
                operDT = MDLPOutcomeOperDT(header, DM()->Ini()->MDLPOperDTNowOut());
            TMDLPRecord storage;
            if (!MDLPReadRecord(tr, QStringLiteral("select * from orgs where id = :id"), {Variant(header.ID("ID_STORAGE"))}, storage))
                throw EMDLP(QStringLiteral("Не найден склад-отправитель в накладной"));
            subject = storage.Text("MDLP_STORAGE_ID").trimmed();
            if (subject.isEmpty())
                throw EMDLP(QStringLiteral("Невозможно послать запрос на отправку, поскольку не найден ID склада-отправителя"));
            // The document is sent for the parent organisation of the storage, or for the
            // storage's own row when it has no parent.
            sendingOrg = storage.ID("ID_PARENT_ORG") != 0 ? storage.ID("ID_PARENT_ORG") : storage.ID("ID");
            info = receiverInfo(tr, header);
            // The type stays "1" if the invoice has no contract, or if the contract's type is null
            // or 0. A stored 3 would give "3".
            if (header.ID("ID_OUT_ORGS_CONTRACTS") != 0) {
                const Variant type = fb::QueryValue(tr, QStringLiteral("select mdlp_contract_type from out_orgs_contracts where id = :id"),
                                                    {Variant(header.ID("ID_OUT_ORGS_CONTRACTS"))});
                if (!type.isNull() && type.toInt() != 0)
                    contractType = QString::number(type.toInt());
            }
        });
        // Runs before the body is built, so an exception from it stops the sender with nothing
        // uploaded.
        MDLPCheckMarkGoods(marks, IsInvoiceID);
        const QString body = MDLPXmlElement(2, QStringLiteral("subject_id"), subject) + MDLPOperDTLine()
                             + MDLPXmlOpen(2, QStringLiteral("receiver_info")) + QStringLiteral("\t\t\t") + info
                             + QStringLiteral("\r\n") + MDLPXmlClose(2, QStringLiteral("receiver_info"))
                             + MDLPXmlElement(2, QStringLiteral("contract_type"), contractType)
                             + MDLPXmlElement(2, QStringLiteral("doc_num"), header.Text("NUMBER_DOC"))
                             + MDLPXmlElement(2, QStringLiteral("doc_date"), MDLPOutcomeDate(header["DATE_DOC"]))
                             + MDLPUnionLines(marks);
        // operDT travels beside the document: MDLPOperDTLine in the body takes no date. The last
        // argument names the side, true for outgoing, as refusal() shows by passing isOut there.
        return MDLPOutcomeSendAndNote(MDLPOutcomeDocument(QStringLiteral("move_unregistered_order"), QStringLiteral("441"), body),
                                      WF, operDT, sendingOrg, marks, QStringLiteral("441"), -1, true);
    });
}

// The incoming counterpart of 441. Both places are resolved from the invoice header, ours as the
// subject and the counterparty's as the shipper, and either lookup can refuse with the texts given
// to it.
QString MDLPOutcome442(qint64 ID, bool IsInvoiceID, bool OnlyIsMarked, bool OnlyNew, bool OnlyGoodSGTIN, DateTime OPER_DT,
                       TMyWait *WF)
{
    return MDLPWithSenderPrefix(QStringLiteral("Ошибка (MDLPOutcome442): "), [&]() -> QString {
        std::vector<TMDLPOutcomeMark> marks;
        TMDLPRecord header;
        TMDLPOurPlace our;
        TMDLPCounterparty shipper;
        DateTime operDT = OPER_DT;
        fb::RunOnDatabase(MDLPCallingThreadDatabase(), false, [&](fb::Transaction *tr) {
            // OnlyNew is turned into an SQL condition here, keeping only marks whose io_status is
            // still null.
            marks = MDLPSelectMarks(tr,
                                    MDLPIncomeMarksSQL(IsInvoiceID, OnlyIsMarked, OnlyNew ? QStringLiteral(" and m.io_status is null") : QString(),
                                                       OnlyGoodSGTIN, false, false),
                                    ID, IsInvoiceID);
            header = refusalHeader(tr, kRefusalInHeader, marks.front().InvoiceID);
            if (operDT == 0)
                operDT = MDLPIncomeOperDT(header, DM()->Ini()->MDLPOperDTNowIn());
            our = MDLPOurPlace(tr, header, QStringLiteral("Не найден ID НАШЕГО адреса"), QStringLiteral("Не найден ID НАШЕЙ организации"));
            TMDLPCounterpartyText texts;
            texts.NoPlace = QStringLiteral("Не найден ID адреса для нашего контрагента в системе МДЛП");
            texts.NoSysID = QStringLiteral("Не найден ID нашего контрагента в системе МДЛП");
            shipper = MDLPCounterparty(tr, header, texts);
        });
        MDLPCheckMarkGoods(marks, IsInvoiceID);
        const QString body = MDLPIncomeHead(our.SubjectID, shipper.PlaceID, header) + MDLPBareLines(marks);
        return MDLPOutcomeSendAndNote(MDLPOutcomeDocument(QStringLiteral("receive_unregistered_order"), QStringLiteral("442"), body),
                                      WF, operDT, our.SendingOrg, marks, QStringLiteral("442"), -1, false);
    });
}

// Takes the withdrawal reason from the caller or, if that is blank, from the outgoing invoices
// that the returned rows are joined to. The origin of the reason also sets reason_return.
QString MDLPOutcome391(qint64 ID, bool IsInvoiceID, const QString &WithdrawalReason, bool OnlyIsMarked, bool OnlyNew,
                       bool OnlyGoodSGTIN, DateTime OPER_DT, TMyWait *WF)
{
    return MDLPWithSenderPrefix(QStringLiteral("Ошибка (MDLPOutCome391): "), [&]() -> QString {
        std::vector<TMDLPOutcomeMark> marks;
        TMDLPRecord header;
        TMDLPOurPlace our;
        DateTime operDT = OPER_DT;
        fb::RunOnDatabase(MDLPCallingThreadDatabase(), false, [&](fb::Transaction *tr) {
            marks = MDLPIncomeWorkingSet(tr, ID, IsInvoiceID, OnlyIsMarked, OnlyNew, OnlyGoodSGTIN, true);
            // The reason of the outgoing invoices that returned the goods of each mark's row.
            fb::StatementSet reasons;
            for (TMDLPOutcomeMark &m : marks) {
                // max() folds several joined outgoing invoices into one value: reasons 2 and 5
                // give 5. With no joined invoice it yields null, which becomes an empty string and
                // is passed over below. The lookup runs even when the caller has given a reason.
                const Variant r = reasons.Value(
                    tr,
                    QStringLiteral("select max(dr.mdlp_withdrawal_reason) from in_invoices_rows_join j join out_invoices_rows r on "
                                   "r.id = j.id_out_invoices_rows join out_invoices o on o.id = r.id_out_invoices join "
                                   "doc_reasons dr on dr.id = o.id_doc_reasons where j.id_in_invoices_rows = :id"),
                    {Variant(m.RowID)});
                m.WithdrawalReason = r.isNull() ? QString() : QString::number(r.toInt());
            }
            reasons.clear();
            header = refusalHeader(tr, kRefusalInHeader, marks.front().InvoiceID);
            if (operDT == 0)
                operDT = MDLPIncomeOperDT(header, DM()->Ini()->MDLPOperDTNowIn());
            our = MDLPOurPlace(tr, header, QStringLiteral("Не найден ID НАШЕГО адреса"), QString());
        });
        // A caller's reason goes with reason_return "1", one found in the invoices with "2".
        QString reason = WithdrawalReason.trimmed(), reasonReturn = QStringLiteral("1");
        if (reason.isEmpty()) {
            // The document holds a single reason, so the first non-empty one in selection order
            // stands for all marks: "", "4", "6" gives "4".
            for (const TMDLPOutcomeMark &m : marks)
                if (!m.WithdrawalReason.isEmpty()) {
                    reason = m.WithdrawalReason;
                    break;
                }
            reasonReturn = QStringLiteral("2");
        }
        // Reached only if the caller gave no reason and no mark has one; nothing has been sent
        // yet.
        if (reason.isEmpty())
            throw EMDLP(QStringLiteral("Не найдено данных по \"причине вывода из оборота\" в расходных накладных. "
                                       "См.справочник оснований, поле \"Причина вывода из оборота\""));
        const QString body = MDLPXmlElement(2, QStringLiteral("subject_id"), our.SubjectID) + MDLPOperDTLine()
                             + MDLPXmlElement(2, QStringLiteral("withdrawal_reason"), reason)
                             + MDLPXmlElement(2, QStringLiteral("doc_date"), MDLPOutcomeDate(header["DATE_DOC"]))
                             + MDLPXmlElement(2, QStringLiteral("doc_num"), header.Text("NUMBER_DOC"))
                             + MDLPXmlElement(2, QStringLiteral("reason_return"), reasonReturn) + MDLPBareLines(marks);
        return MDLPOutcomeSendAndNote(MDLPOutcomeDocument(QStringLiteral("return_to_circulation"), QStringLiteral("391"), body),
                                      WF, operDT, our.SendingOrg, marks, QStringLiteral("391"), 1, false);
    });
}

namespace {

// The two refusals: one mark of the side, its invoice's place, the counterparty.
QString refusal(bool isOut, qint64 ID, const QString &Reason, DateTime OPER_DT, TMyWait *WF)
{
    // Tested before the database is touched. Only the test trims: the text goes into the document
    // and the notes as the caller wrote it.
    if (Reason.trimmed().isEmpty())
        throw EMDLP(QStringLiteral("Не указано основание отказа"));
    std::vector<TMDLPOutcomeMark> marks;
    TMDLPOurPlace our;
    TMDLPCounterparty other;
    fb::RunOnDatabase(MDLPCallingThreadDatabase(), false, [&](fb::Transaction *tr) {
        marks = MDLPSelectMarks(tr,
                                isOut ? MDLPOutcomeMarksSQL(false, false, false, false)
                                      : MDLPIncomeMarksSQL(false, false, QString(), false, false, false),
                                ID, false);
        // The header can stay local to the lambda, as a refusal carries no invoice number or date,
        // unlike the other documents here.
        const TMDLPRecord header = refusalHeader(tr, isOut ? kRefusalOutHeader : kRefusalInHeader, marks.front().InvoiceID);
        // Invoices whose reason counts as a return or transfer cannot be refused, on either side.
        if (DM()->RefLookups().Reasons.IsReturnOrTransfer(header.ID("ID_DOC_REASONS")))
            throw EMDLP(kCancel + (isOut ? QStringLiteral("это товар накладной переброса")
                                         : QStringLiteral("это товар накладной возврата или переброса")));
        our = MDLPOurPlace(tr, header, kCancel + QStringLiteral("не найден ID НАШЕГО адреса"),
                           kCancel + QStringLiteral("не найден ID НАШЕЙ организации"));
        TMDLPCounterpartyText texts;
        // The outgoing side looks at the consignee as well and has its own text for an absent
        // receiver; the incoming side keeps the defaults of TMDLPCounterpartyText.
        if (isOut) {
            texts.Second = "ID_ORGS_CONSIGNEE";
            texts.MainMissing = QStringLiteral("Не указан получатель в накладной");
        }
        texts.NoPlace = kCancel + QStringLiteral("не найден ID адреса для нашего контрагента в системе МДЛП");
        texts.NoSysID = kCancel + QStringLiteral("не найден ID нашего контрагента в системе МДЛП");
        other = MDLPCounterparty(tr, header, texts);
    });
    MDLPCheckMarkGoods(marks, false);
    const QString body = MDLPXmlElement(2, QStringLiteral("subject_id"), our.SubjectID) + MDLPOperDTLine()
                         + MDLPXmlElement(2, isOut ? QStringLiteral("receiver_id") : QStringLiteral("shipper_id"), other.PlaceID)
                         + MDLPXmlElement(2, QStringLiteral("reason"), Reason) + MDLPBareLines(marks);
    const QString type = isOut ? QStringLiteral("251") : QStringLiteral("252");
    // With no date given a refusal takes the current time, where the other senders derive it from
    // the invoice. Reason is handed over once more so that it can be noted with the marks.
    return MDLPOutcomeSendAndNote(
        MDLPOutcomeDocument(isOut ? QStringLiteral("refusal_sender") : QStringLiteral("refusal_receiver"), type, body), WF,
        OPER_DT != 0 ? OPER_DT : dt::Now(), our.SendingOrg, marks, type, -1, isOut, Reason);
}

} // namespace

// Refusal by us as receiver, so it works on the incoming invoice and names the shipper.
QString MDLPOutcome252(qint64 ID, const QString &Reason, DateTime OPER_DT, TMyWait *WF)
{
    return MDLPWithSenderPrefix(QStringLiteral("Ошибка (MDLPOutCome252): "),
                                [&]() -> QString { return refusal(false, ID, Reason, OPER_DT, WF); });
}

// Refusal by us as sender, so it works on the outgoing invoice and names the receiver.
QString MDLPOutcome251(qint64 ID, const QString &Reason, DateTime OPER_DT, TMyWait *WF)
{
    return MDLPWithSenderPrefix(QStringLiteral("Ошибка (MDLPOutCome251): "),
                                [&]() -> QString { return refusal(true, ID, Reason, OPER_DT, WF); });
}
