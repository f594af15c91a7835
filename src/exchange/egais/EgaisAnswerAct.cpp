/*
 * Builds the XML answer to a registered waybill, posts it to the transport module and records the
 * outcome. BuildEgaisAnswerAct reads the entry and fills one of two templates;
 * ExportEGAISInvoiceConfirm posts the text, judges the module's answer and only then writes to the
 * database. A refused or unreadable answer therefore leaves the register as it was. Program
 * exceptions raised while building or recording become ResultString and false.
 */
#include "EgaisAnswerAct.h"

#include "DM.h"
#include "DBCatalog.h"
#include "EgaisOutDocs.h"
#include "EgaisTransport.h"
#include "EgaisXml.h"
#include "Encodings.h"
#include "Exceptions.h"
#include "FbOneCall.h"
#include "WorkScope.h"
#include "zvZIPUnit.h"

#include <QBuffer>
#include <QLocale>

namespace {

// The register's namespaces: the operator's host followed by each document's path.
#define EGAIS_NS "http://fsrar.ru/WEGAIS/"

// The names in braces must match the keys of the values map in BuildEgaisAnswerAct. NUMVER sets
// both the act's namespace and its element name, so the two cannot disagree: version "4" gives
// ActTTNSingle_v4 and WayBillAct_v4. CONTENT stays empty for an acceptance or a refusal.
const char *const kActTemplate =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<ns:Documents Version=\"1.0\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xmlns:ns=\"" EGAIS_NS "WB_DOC_SINGLE_01\" xmlns:oref=\"" EGAIS_NS "ClientRef\" "
    "xmlns:pref=\"" EGAIS_NS "ProductRef\" xmlns:wa=\"" EGAIS_NS "ActTTNSingle_v{NUMVER}\" "
    "xmlns:ce=\"" EGAIS_NS "CommonV3\">\r\n"
    "<ns:Owner>\r\n"
    "<ns:FSRAR_ID>{FSRAR_ID}</ns:FSRAR_ID>\r\n"
    "</ns:Owner>\r\n"
    "<ns:Document>\r\n"
    "<ns:WayBillAct_v{NUMVER}>\r\n"
    "<wa:Header>\r\n"
    "<wa:IsAccept>{ANSWER}</wa:IsAccept>\r\n"
    "<wa:ACTNUMBER>{ACTNUMBER}</wa:ACTNUMBER>\r\n"
    "<wa:ActDate>{ACTDATE}</wa:ActDate>\r\n"
    "<wa:WBRegId>{WBREGID}</wa:WBRegId>\r\n"
    "<wa:Note>{NOTE}</wa:Note>\r\n"
    "</wa:Header>\r\n"
    "<wa:Content>{CONTENT}</wa:Content>\r\n"
    "</ns:WayBillAct_v{NUMVER}>\r\n"
    "</ns:Document>\r\n"
    "</ns:Documents>";

// FSRAR_ID fills both the owner and the client. There is no place for a note, so the comment of a
// repeal is stored in the register but not sent.
const char *const kRepealTemplate =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<ns:Documents Version=\"1.0\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xmlns:ns=\"" EGAIS_NS "WB_DOC_SINGLE_01\" xmlns:qp=\"" EGAIS_NS "RequestRepealWB\">\r\n"
    "<ns:Owner>\r\n"
    "<ns:FSRAR_ID>{FSRAR_ID}</ns:FSRAR_ID>\r\n"
    "</ns:Owner>\r\n"
    "<ns:Document>\r\n"
    "<ns:RequestRepealWB>\r\n"
    "<qp:ClientId>{FSRAR_ID}</qp:ClientId>\r\n"
    "<qp:RequestNumber>{ACTNUMBER}</qp:RequestNumber>\r\n"
    "<qp:RequestDate>{ACTDATE}</qp:RequestDate>\r\n"
    "<qp:WBRegId>{WBREGID}</qp:WBRegId>\r\n"
    "</ns:RequestRepealWB>\r\n"
    "</ns:Document>\r\n"
    "</ns:Documents>";

#undef EGAIS_NS

// The stored waybill's version: "4", "3", "2" by its document element, else empty.
QString storedVersion(const QByteArray &packdata)
{
    // The archive is searched for either file name, but the version comes from the element inside,
    // as WayBill.xml carries none in its name.
    QByteArray xml;
    if (packdata.isEmpty() || !UnzipStreamToStream(packdata, xml, QStringLiteral("WayBill_v*.xml;WayBill.xml")))
        return QString();
    QDomDocument doc;
    egais::LoadDocument(doc, xml);
    // A document holding WayBill_v3 under Document gives "3"; one with none of the three elements
    // gives an empty version.
    for (const char *v : {"4", "3", "2"})
        if (!egais::Child(doc.documentElement(), QStringLiteral("Document/WayBill_v") + QLatin1String(v)).isNull())
            return QString::fromLatin1(v);
    return QString();
}

// A quantity as the shortest decimal text that reads back as the same number.
QString shortestDecimal(double v)
{
    // The 'f' format keeps exponents out: 12.0 gives "12", 0.5 gives "0.5", and a very small value
    // is still written out in plain digits.
    return QString::number(v, 'f', QLocale::FloatingPointShortest);
}

// Null becomes an empty text, so its element is written empty.
QString x(const Variant &v) { return EncodeXHTML(v.isNullOrEmpty() ? QString() : v.toString()); }

} // namespace

TEgaisAct BuildEgaisAnswerAct(TDM *dm, qint64 ID, int AnswerType, const QString &Comment)
{
    TEgaisAct act;
    QString content;
    fb::VarArr head;
    fb::RunOnDatabase(dm->GetFibDB(), false, [&](fb::Transaction *tr) {
        head = fb::QueryValues(tr, QStringLiteral("select id_consignee_extern, egais_wbregid, number_doc, packdata "
                                                  "from import_invoices where id = :id"),
                               {Variant(ID)});
        // Acceptance, refusal and repeal carry no positions, so their rows are not read. A missing
        // entry also leaves here and is reported after the callback.
        if (head.empty() || AnswerType == 1 || AnswerType == 2 || AnswerType == 4)
            return;
        fb::StatementSet statements;
        const std::vector<fb::VarArr> rows = statements.Rows(
            tr, QStringLiteral("select id, quantity, quantity_refused, egais_informbregid from import_invoices_rows "
                               "where id_import_invoices = :id order by id"),
            {Variant(ID)});
        // Identity is the position's number within this act, counted from 1 in row ID order, not
        // the row's ID. Rows with nothing refused get a position too.
        int n = 0;
        for (const fb::VarArr &r : rows) {
            const double q = r[1].isNullOrEmpty() ? 0 : r[1].toDouble();
            const double refused = r[2].isNullOrEmpty() ? 0 : r[2].toDouble();
            // Null counts as 0 and the result never goes below it: 10 with 3 refused gives 7, 5
            // with 6 refused gives 0.
            const double real = std::max(0.0, q - refused);
            content += QStringLiteral("<wa:Position>\r\n<wa:Identity>") + QString::number(++n) +
                       QStringLiteral("</wa:Identity>\r\n<wa:InformBRegId>") + x(r[3]) +
                       QStringLiteral("</wa:InformBRegId>\r\n<wa:RealQuantity>") + shortestDecimal(real) +
                       QStringLiteral("</wa:RealQuantity>\r\n");
            const std::vector<fb::VarArr> marks = statements.Rows(
                tr, QStringLiteral("select barcode from import_invoices_marks where id_import_invoices_rows = :r "
                                   "and isrefused = 1 order by id"),
                {r[0]});
            // A row without refused marks gets no MarkInfo element at all, rather than an empty
            // one.
            if (!marks.empty()) {
                content += QStringLiteral("<wa:MarkInfo>");
                for (const fb::VarArr &m : marks)
                    content += QStringLiteral("\r\n<ce:amc>") + x(m[0]) + QStringLiteral("</ce:amc>");
                content += QStringLiteral("\r\n</wa:MarkInfo>");
            }
            content += QStringLiteral("</wa:Position>\r\n");
        }
        statements.clear();
    });
    if (head.empty())
        throw Exception(QStringLiteral("Не найден документ с ID = ") + QString::number(ID));
    act.Version = storedVersion(head[3].isNullOrEmpty() ? QByteArray() : head[3].toBytes());
    // Date and time come from one reading of the clock, so midnight cannot fall between them.
    const QDateTime now = dt::ToQDateTime(dt::Now());
    QString actDate = now.toString(QStringLiteral("yyyy-MM-dd"));
    if (AnswerType == 4)
        actDate += QStringLiteral("T") + now.toString(QStringLiteral("HH:mm:ss"));
    // A repeal also ends up with "Differences" here, which has no effect because its template has
    // no ANSWER.
    const QString answer = AnswerType == 1   ? QStringLiteral("Accepted")
                           : AnswerType == 2 ? QStringLiteral("Rejected")
                                             : QStringLiteral("Differences");
    // CONTENT goes in as markup, its texts already escaped by x while it was built; escaping it
    // again would turn its tags into plain text.
    const QMap<QString, QString> values = {
        {QStringLiteral("FSRAR_ID"), x(head[0])},  {QStringLiteral("WBREGID"), x(head[1])},
        {QStringLiteral("ACTDATE"), actDate},      {QStringLiteral("ACTNUMBER"), x(head[2])},
        {QStringLiteral("NUMVER"), act.Version},   {QStringLiteral("ANSWER"), EncodeXHTML(answer)},
        {QStringLiteral("CONTENT"), content},      {QStringLiteral("NOTE"), EncodeXHTML(Comment)},
    };
    act.Text = egais::FillTemplate(QString::fromUtf8(AnswerType == 4 ? kRepealTemplate : kActTemplate), values);
    // The name serves as the last part of the posting path and as the stem of both archive files:
    // version "3" posts to /opt/in/WayBillAct_v3 and stores WayBillAct_v3.xml and
    // WayBillAct_v3_Result.xml.
    act.DocumentName = AnswerType == 4 ? QStringLiteral("RequestRepealWB") : QStringLiteral("WayBillAct_v") + act.Version;
    return act;
}

bool ExportEGAISInvoiceConfirm(TDM *dm, TEgaisTransport &transport, qint64 ID, int AnswerType, const QString &Comment,
                               QString &ResultString)
{
    ResultString.clear();
    TEgaisAct act;
    // Building has its own catch, so its message reaches the caller without the prefix that later
    // faults get.
    try {
        act = BuildEgaisAnswerAct(dm, ID, AnswerType, Comment);
    } catch (const Exception &e) {
        ResultString = e.message();
        return false;
    }
    // The same bytes are posted and archived, so the stored act is exactly what the module
    // received.
    const QByteArray sent = act.Text.toUtf8();
    QByteArray answerBytes;
    if (!transport.PostDocument(QStringLiteral("/opt/in/") + act.DocumentName, QStringLiteral("@TTNAct1.xml"), sent, answerBytes)) {
        ResultString = QStringLiteral("Не могу отправить данные в транспортный модуль. Проверьте функциональность модуля");
        return false;
    }
    try {
        const TEgaisAnswer a = TEgaisTransport::ReadAnswer(answerBytes);
        if (!a.HasRoot) {
            ResultString = QStringLiteral("Ошибка: ") + a.Text;
            return false;
        }
        // An error outranks a url: an answer holding both counts as a failure. The url is required
        // because it is stored below as the transport ID.
        if (a.HasError) {
            ResultString = QStringLiteral("Транспортный модуль вернул ошибку: ") + a.Error;
            return false;
        }
        if (!a.HasUrl) {
            ResultString = QStringLiteral("Неожиданный ответ от транспортного модуля: ") + a.Text;
            return false;
        }
        // Opened only after the answer is accepted, so this transaction is not held while waiting
        // for the module. The columns and both files share it and take effect together at Commit.
        fb::WorkScope scope(dm->GetFibDB(), true);
        const Variant still = fb::QueryValue(
            scope.transaction(),
            QStringLiteral("update import_invoices set answer_type = :t, answer_dt = :d, answer_comment = :c, "
                           "egais_answer_transportid = :u where id = :id returning id"),
            {Variant(AnswerType), Variant::fromDateTime(dt::Now()), Variant(Comment), Variant(a.Url), Variant(ID)});
        // No ID comes back when the entry has vanished since the act was built. The files are then
        // skipped, having no row to belong to, but the call still reports success.
        if (!still.isNullOrEmpty()) {
            for (const auto &[name, bytes] : {std::pair{act.DocumentName + QStringLiteral(".xml"), sent},
                                              std::pair{act.DocumentName + QStringLiteral("_Result.xml"), answerBytes}}) {
                // The list's elements are const while QBuffer needs a modifiable array. The copy
                // is declared first so that it outlives the buffer reading it.
                QByteArray copy = bytes;
                QBuffer b(&copy);
                b.open(QIODevice::ReadOnly);
                dm->Catalog().SaveFileToPackDAta(QStringLiteral("IMPORT_INVOICES"), &b, QStringLiteral("PACKDATA"), name, ID,
                                       scope.transaction());
            }
        }
        scope.Commit();
        // Set only after Commit, so a failed commit ends in the catch below and returns false.
        ResultString = QStringLiteral("Подтверждение отправлено");
        return true;
    } catch (const Exception &e) {
        ResultString = QStringLiteral("Ошибка при выполнении: ") + e.message();
        return false;
    }
}

bool ExportEGAISInvoiceConfirm(qint64 ID, int AnswerType, const QString &Comment, QString &ResultString)
{
    // The transport lives for this call only; the database is that of the shared data module.
    TEgaisTransport transport;
    return ExportEGAISInvoiceConfirm(DM(), transport, ID, AnswerType, Comment, ResultString);
}
