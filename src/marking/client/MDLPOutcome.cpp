#include "MDLPOutcome.h"

#include "DM.h"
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
    QString id = org.Text("MDLP_SYS_ID").trimmed();
    const qint64 parent = org.ID("ID_PARENT_ORG");
    if (id.isEmpty() && parent != 0)
        id = fb::QueryValue(tr, QStringLiteral("select mdlp_sys_id from orgs where id = :id"), {Variant(parent)}, true)
                 .toString()
                 .trimmed();
    return id;
}

template <typename F>
auto withSenderPrefix(const QString &prefix, F &&work)
{
    try {
        return work();
    } catch (EAbort &) {
        throw;
    } catch (Exception &e) {
        e.setMessage(prefix + e.message());
        throw;
    }
}

} // namespace

QString MDLPOutcomeMarksSQL(bool IsInvoiceID, bool OnlyIsMarked, bool OnlyNew, bool OnlyGoodSGTIN)
{
    QString sql = QStringLiteral(
        "select m.id,m.sent_type,m.id_out_invoices_rows,m.sgtin,m.boxnumber,m.io_status,t.id_goods,t.nds,t.price,"
        "t.id_out_invoices,n.id_storage,cards.ismarking from out_invoices_marks m join out_invoices_rows t on "
        "m.id_out_invoices_rows = t.id join out_invoices n on t.id_out_invoices = n.id"
        " left join in_invoices_rows iir on iir.id = t.id_in_invoices_rows left join cards on iir.id_cards = cards.id"
        " where (m.sgtin is not null or m.boxnumber is not null and m.sgtin is null)");
    if (OnlyIsMarked)
        sql += QStringLiteral(" and cards.ismarking =1 ");
    if (OnlyNew)
        sql += QStringLiteral(" and m.io_status is null");
    if (OnlyGoodSGTIN)
        sql += QStringLiteral(" and (m.sgtin is not null and char_length(m.sgtin)=") + QString::number(27)
               + QStringLiteral("      or m.sgtin is null and m.boxnumber is not null and char_length(m.boxnumber)=")
               + QString::number(18) + QStringLiteral(")");
    if (IsInvoiceID)
        sql += QStringLiteral(" and ") + DM()->IDGOODSIsNotOtherMarksSQL(QStringLiteral("t.id_goods"), true);
    sql += kOutcomeCRLF + (IsInvoiceID ? QStringLiteral("and t.id_out_invoices = :ID") : QStringLiteral("and m.id = :ID"));
    return sql;
}

std::vector<TMDLPOutcomeMark> MDLPSelectOutcomeMarks(fb::Transaction *tr, qint64 ID, bool IsInvoiceID,
                                                      bool OnlyIsMarked, bool OnlyNew, bool OnlyGoodSGTIN)
{
    std::vector<TMDLPOutcomeMark> marks;
    fb::Statement q(nullptr, tr);
    q.SetSQL(MDLPOutcomeMarksSQL(IsInvoiceID, OnlyIsMarked, OnlyNew, OnlyGoodSGTIN));
    q.SetParam(QStringLiteral("ID"), Variant(ID));
    q.Execute();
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
        marks.push_back(m);
        if (!q.Next())
            break;
    }
    q.closeCursor();
    if (marks.empty())
        throw EMDLP(QStringLiteral("Не найдено подходящих марок для ")
                    + (IsInvoiceID ? QStringLiteral("указанного документа") : QStringLiteral("указанной строки"))
                    + QStringLiteral(" с ID=") + QString::number(ID));
    return marks;
}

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
    if (p.ReceiverID == p.SubjectID)
        throw EMDLP(RefusalPrefix + QStringLiteral("совпадает ID склада-отправителя и ID склада-получателя."));
    if (p.ReceiverSysID == p.OurSysID)
        throw EMDLP(RefusalPrefix + QStringLiteral("ID организации в складах отправителя и получателя совпадают."));
    return p;
}

QString MDLPXmlElement(int Depth, const QString &Name, const QString &Text)
{
    return tabs(Depth) + QLatin1Char('<') + Name + QLatin1Char('>') + EncodeXHTML(Text) + QStringLiteral("</") + Name
           + QLatin1Char('>') + kOutcomeCRLF;
}

QString MDLPXmlOpen(int Depth, const QString &NameAndAttributes)
{
    return tabs(Depth) + QLatin1Char('<') + NameAndAttributes + QLatin1Char('>') + kOutcomeCRLF;
}

QString MDLPXmlClose(int Depth, const QString &Name) { return tabs(Depth) + QStringLiteral("</") + Name + QLatin1Char('>') + kOutcomeCRLF; }

QString MDLPOutcomeCost(const TMDLPOutcomeMark &Mark) { return CurrToStrPoint(Mark.Price); }

QString MDLPOutcomeVAT(const TMDLPOutcomeMark &Mark)
{
    if (100 + Mark.NDS == 0)
        return CurrToStrPoint(Currency());
    return CurrToStrPoint(Mark.Price * int64_t(Mark.NDS) / int64_t(100 + Mark.NDS));
}

QString MDLPOutcomeSendAndNote(const QString &Document, TMyWait *WF, DateTime OperDT, qint64 SendingOrg,
                               const std::vector<TMDLPOutcomeMark> &Marks, const QString &DocType, int SentType)
{
    const DateTime sentAt = dt::Now();
    QString id;
    MDLPSendDocument(Document, WF, 0, id, OperDT, SendingOrg);
    TLogFile(QStringLiteral("MDLPOutcome"), false, kOutcomeLogSize)
        .AddStr(DocType + QStringLiteral(": ") + id + QStringLiteral(", марок: ") + QString::number(Marks.size()));
    try {
        fb::WorkScope scope(MDLPCallingThreadDatabase(), true);
        {
            TMDLPMarksIO notes(true, scope.transaction());
            for (const TMDLPOutcomeMark &m : Marks) {
                notes.UpdateSendFields(SentType, m.ID, Currency(), Currency());
                notes.Add(1, id, m.ID, QString(), sentAt, DocType, OperDT, QString(), 0, QString());
            }
        }
        scope.Commit();
    } catch (const EAbort &) {
        throw;
    } catch (const Exception &e) {
        throw EMDLP(QStringLiteral("Документ принят МДЛП (ID документа: ") + id
                    + QStringLiteral("), но отметки марок не сохранены: ") + e.message());
    }
    return id;
}

QString MDLPOutcome415(qint64 ID, bool IsInvoiceID, bool OnlyIsMarked, bool OnlyNew, bool OnlyGoodSGTIN,
                       DateTime OPER_DT, TMyWait *WF)
{
    return withSenderPrefix(QStringLiteral("Ошибка (MDLPOutcome415): "), [&]() -> QString {
        const QString refusal = QStringLiteral("Невозможно послать акцепт покупателю, поскольку ");
        std::vector<TMDLPOutcomeMark> marks;
        TMDLPOutcomeParties parties;
        TMDLPOutcomeContract contract;
        TMDLPRecord header;
        QString turnover;
        DateTime operDT = OPER_DT;
        fb::RunOnDatabase(MDLPCallingThreadDatabase(), false, [&](fb::Transaction *tr) {
            marks = MDLPSelectOutcomeMarks(tr, ID, IsInvoiceID, OnlyIsMarked, OnlyNew, OnlyGoodSGTIN);
            if (!MDLPReadRecord(tr, QStringLiteral("select * from out_invoices where id = :id"), {Variant(marks.front().InvoiceID)},
                                header))
                throw EMDLP(QStringLiteral("Не найдена шапка накладных в запросе"));
            const qint64 reason = header.ID("ID_DOC_REASONS");
            if (DM()->IsTransfer(reason))
                throw EMDLP(refusal + QStringLiteral("эта накладная имеет не подходящее основание"));
            turnover = DM()->IsReturn(reason) ? QStringLiteral("2") : QStringLiteral("1");
            if (operDT == 0)
                operDT = MDLPOutcomeOperDT(header, DM()->Ini()->MDLPOperDTNowOut());
            contract = MDLPOutcomeContract(tr, header);
            parties = MDLPOutcomeParties(tr, header, refusal);
        });

        QString unions;
        for (const TMDLPOutcomeMark &m : marks) {
            if (m.SGTIN.isEmpty() && m.SSCC.isEmpty())
                throw EMDLP(QStringLiteral("Не найден SGTIN или SSCC в позиции с ID=") + QString::number(m.ID));
            if (!IsInvoiceID && !DM()->IDGoodsIsNotOtherMarks(m.GoodsID))
                throw EMDLP(QStringLiteral("Указанный товар (") + QString::number(m.GoodsID)
                            + QStringLiteral(") не является МДЛП-товаром"));
            unions += MDLPXmlOpen(3, QStringLiteral("union"));
            if (!m.SGTIN.isEmpty()) {
                unions += MDLPXmlElement(4, QStringLiteral("sgtin"), m.SGTIN);
            } else {
                unions += MDLPXmlOpen(4, QStringLiteral("sscc_detail"));
                unions += MDLPXmlElement(5, QStringLiteral("sscc"), m.SSCC);
                unions += MDLPXmlClose(4, QStringLiteral("sscc_detail"));
            }
            unions += MDLPXmlElement(4, QStringLiteral("cost"), MDLPOutcomeCost(m));
            unions += MDLPXmlElement(4, QStringLiteral("vat_value"), MDLPOutcomeVAT(m));
            unions += MDLPXmlClose(3, QStringLiteral("union"));
        }

        QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + kOutcomeCRLF
                      + MDLPXmlOpen(0, QStringLiteral("documents session_ui=\"{SESSION_UI}\" version=\"{VERSION}\" "
                                                      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""))
                      + MDLPXmlOpen(1, QStringLiteral("move_order action_id=\"415\""))
                      + MDLPXmlElement(2, QStringLiteral("subject_id"), parties.SubjectID)
                      + MDLPXmlElement(2, QStringLiteral("receiver_id"), parties.ReceiverID)
                      + tabs(2) + QStringLiteral("<operation_date>{OPER_DT}</operation_date>") + kOutcomeCRLF
                      + MDLPXmlElement(2, QStringLiteral("doc_num"), header.Text("NUMBER_DOC"))
                      + MDLPXmlElement(2, QStringLiteral("doc_date"),
                                       header["DATE_DOC"].isNull() ? QString()
                                                                   : dt::ToQDate(header["DATE_DOC"].toDateTime())
                                                                         .toString(QStringLiteral("dd.MM.yyyy")))
                      + MDLPXmlElement(2, QStringLiteral("turnover_type"), turnover)
                      + MDLPXmlElement(2, QStringLiteral("source"), contract.SourceType)
                      + MDLPXmlElement(2, QStringLiteral("contract_type"), contract.ContractType)
                      + (contract.ContractNum.isEmpty() ? QString()
                                                        : MDLPXmlElement(2, QStringLiteral("contract_num"), contract.ContractNum))
                      + MDLPXmlOpen(2, QStringLiteral("order_details")) + QStringLiteral("{UNION}")
                      + MDLPXmlClose(2, QStringLiteral("order_details")) + MDLPXmlClose(1, QStringLiteral("move_order"))
                      + MDLPXmlClose(0, QStringLiteral("documents"));
        const int at = xml.indexOf(QLatin1String("{UNION}"));
        xml.replace(at, 7, unions);
        return MDLPOutcomeSendAndNote(xml, WF, operDT, parties.SendingOrg, marks, QStringLiteral("415"), 0);
    });
}
