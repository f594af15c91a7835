/*
 * Sends a saved outgoing invoice to EGAIS and opens the window with its EGAIS parameters. A send
 * passes the guards in SendInvoiceToEgais, then the question about documents already registered,
 * then sendOutgoing, which picks the kind of document from the invoice's reason. Refusals,
 * declined questions and failed sends come back as false, and an exception from a send is shown as
 * a hint. Nothing is kept between calls: the invoice arrives in TInvoiceEgaisDoc and the write-off
 * rows live in a dataset local to the send.
 */
#include "InvoiceEgaisActions.h"

#include "DM.h"
#include "DataSet.h"
#include "EgaisHooks.h"
#include "Exceptions.h"
#include "Field.h"
#include "MemDataSet.h"
#include "UibHelpers.h"
#include "zvConfirmUnit.h"
#include "zvShowHintUnit.h"

namespace {

const QString kDone = QStringLiteral("Операция завершена. Результат регистрации документа смотрите в журнале отправленных в ЕГАИС документов");

// Null becomes an empty string, so callers can test for a missing code with isEmpty.
QString text(const Variant &v) { return v.isNullOrEmpty() ? QString() : v.toString(); }

// A column the dataset lacks reads as 0, the same as a null, so callers need no check of their
// own.
qint64 number(DataSet &Rows, const char *name)
{
    Field *f = Rows.FindField(QLatin1String(name));
    return f && !f->IsNull() ? f->AsLargeInt() : 0;
}

// Asks before a second sending; the third answer shows what EGAIS holds. False: stop.
bool confirmResend(TDM *DM, TInvoiceProfile Profile, qint64 ID, const QString &Question)
{
    const QString sql = Profile == TInvoiceProfile::Outgoing
                            ? QStringLiteral("select first 1 id from export_docs_egais where id_out_invoices = :id")
                            : QStringLiteral("select first 1 id from export_docs_egais where id_in_invoices = :id");
    if (uib::UIBQueryValueDB(sql, {ID}, DM->GetDB()).isNullOrEmpty())
        return true;
    const int answer = GetConfirm(Question, QStringLiteral("Показать данные в ЕГАИС"));
    // Looking at the registered data also ends in false, so the user has to start the command
    // again to send.
    if (answer == 5)
        ShowEgaisDocParams(ID, Profile == TInvoiceProfile::Outgoing ? 1 : 0);
    return answer == 1;
}

// A return waybill to the supplier or a waybill to the client, after its question.
bool sendWaybill(bool IsReturn, qint64 ID, const QString &Question)
{
    if (GetConfirm(Question) != 1)
        return false;
    // The success hint waits until the call has returned; an exception becomes an error hint and
    // false.
    try {
        SendEgaisReturnWayBill(IsReturn, ID);
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при передаче накладной"));
        return false;
    }
    CreateHint(kDone);
    return true;
}

bool sendOutgoing(TDM *DM, const TInvoiceEgaisDoc &Doc)
{
    fb::Database *db = DM->GetDB();
    const Variant type = uib::UIBQueryValueDB(QStringLiteral("select invoice_type from doc_reasons where id = :id"), {Doc.IDDocReason}, db);
    // A reason that is not found, or has no type, counts as type 0 and goes on to the write-off
    // check.
    const int invoiceType = type.isNullOrEmpty() ? 0 : type.toInt();
    if (invoiceType == 2)
        return sendWaybill(true, Doc.ID, QStringLiteral("Вы хотите отправить в ЕГАИС возвратную накладную поставщику?"));
    // Type 1 leaves this empty without a query, so such an invoice falls through to the client's
    // waybill below.
    const QString writeOff =
        invoiceType == 1 ? QString()
                         : text(uib::UIBQueryValueDB(QStringLiteral("select egais_writeoff_type from doc_reasons where id = :id"),
                                                     {Doc.IDDocReason}, db));
    if (!writeOff.isEmpty()) {
        if (GetConfirm(QStringLiteral("Вы хотите отправить в ЕГАИС акт списания с основанием: ") + writeOff + QLatin1Char('?')) != 1)
            return false;
        try {
            MemDataSet act;
            // Doc.Rows must be set on this path, since it is dereferenced here.
            const QStringList missing = BuildEgaisWriteOffRows(DM, *Doc.Rows, act);
            // Going on keeps the listed rows in the act with whatever codes were found; an answer
            // other than 1 sends nothing.
            if (!missing.isEmpty() &&
                GetConfirm(QStringLiteral("На часть товаров не найдены алк.коды:\r") + missing.join(QLatin1Char('\r')) +
                           QStringLiteral("\rПродолжить?")) != 1)
                return false;
            // With reason A and extra information B the note is A:B; without the information it is
            // just A.
            const QString note = Doc.InfoReason.isEmpty() ? Doc.ReasonText : Doc.ReasonText + QLatin1Char(':') + Doc.InfoReason;
            SendEgaisWriteOffAct(&act, writeOff, note, Doc.DateDoc, Doc.NumberDoc, Doc.ID);
        } catch (const Exception &e) {
            CreateHintE(e.message(), QStringLiteral("Ошибка отправки акта списания документа в ЕГАИС"));
            return false;
        }
        CreateHint(kDone);
        return true;
    }
    return sendWaybill(false, Doc.ID, QStringLiteral("Вы хотите отправить в ЕГАИС накладную контрагенту?"));
}

} // namespace

// Refills Act from scratch, one row per invoice row, walking InvoiceRows from first to last. Rows
// that lack a code are added too: the returned list only names them, and the caller decides
// whether to go on.
QStringList BuildEgaisWriteOffRows(TDM *DM, DataSet &InvoiceRows, MemDataSet &Act)
{
    // Closing the set and clearing its definitions first lets the same Act be filled again without
    // adding the columns twice.
    Act.Close();
    FieldDefs &defs = Act.GetFieldDefs();
    defs.Clear();
    defs.Add(QStringLiteral("ID"), ftLargeint);
    defs.Add(QStringLiteral("QUANTITY"), ftFloat);
    defs.Add(QStringLiteral("CODE"), ftString, 100);
    defs.Add(QStringLiteral("BREGID"), ftString, 100);
    defs.Add(QStringLiteral("SUMMARY"), ftFloat);
    Act.CreateDataSet();
    // The inner join gives no record when the lot has no import row, and both codes then stay
    // empty.
    const QString sql = QStringLiteral(
        "select r.code, r.egais_informbregid from in_invoices_rows i "
        "join import_invoices_rows r on r.id = i.id_import_invoices_rows where i.id = :id");
    QStringList missing;
    const int recNo = InvoiceRows.RecNo();
    for (InvoiceRows.First(); !InvoiceRows.Eof(); InvoiceRows.Next()) {
        QString code, bregid;
        // A row without a lot skips the query and ends up in the missing list.
        if (const qint64 lot = number(InvoiceRows, "ID_IN_INVOICES_ROWS")) {
            const fb::VarArr v = DM->QueryValues(sql, {lot}, nullptr);
            code = v.size() > 0 ? text(v[0]) : QString();
            bregid = v.size() > 1 ? text(v[1]) : QString();
        }
        const qint64 q = number(InvoiceRows, "QUANTITY");
        const qint64 d = number(InvoiceRows, "QUANTITY_DNMR");
        Act.Append();
        Act.FieldByName(QStringLiteral("ID"))->SetAsLargeInt(number(InvoiceRows, "ID"));
        // The quantity may be a fraction: 5 with QUANTITY_DNMR 10 is written as 0.5. A missing,
        // null or negative denominator counts as 1, as 0 does, so nothing is divided by zero.
        Act.FieldByName(QStringLiteral("QUANTITY"))->SetAsFloat(double(q) / double(d > 0 ? d : 1));
        Act.FieldByName(QStringLiteral("CODE"))->SetAsString(code);
        Act.FieldByName(QStringLiteral("BREGID"))->SetAsString(bregid);
        // A null sum is left unset in the act instead of being written as 0.
        if (Field *s = InvoiceRows.FindField(QStringLiteral("SUMMARY")); s && !s->IsNull())
            Act.FieldByName(QStringLiteral("SUMMARY"))->SetAsFloat(s->AsFloat());
        Act.Post();
        // Either gap is enough to list the row, and a row with both still gives a single line.
        if (code.isEmpty() || bregid.isEmpty())
            missing << QString::number(number(InvoiceRows, "IDPRIMARY")) + QStringLiteral(", код: ") +
                           QString::number(number(InvoiceRows, "ID_GOODS")) + QStringLiteral(" (") +
                           InvoiceRows.FieldByName(QStringLiteral("CODE_GOODS"))->AsString() + QStringLiteral("),  алк.код: \"") + code +
                           QStringLiteral("\", BREGID: \"") + bregid + QLatin1Char('"');
    }
    // The loop has left the cursor at the end, so the caller's row is made current again if its
    // number is still in range.
    if (recNo > 0 && recNo <= InvoiceRows.RecordCount())
        InvoiceRows.SetRecNo(recNo);
    return missing;
}

bool SendInvoiceToEgais(TDM *DM, TInvoiceProfile Profile, const TInvoiceEgaisDoc &Doc)
{
    // The waybill senders get just the ID, so edits not yet saved could not reach them through
    // this call.
    if (Doc.ID == 0 || Doc.Changed) {
        CreateHintW(QStringLiteral("Необходимо сначала сохранить документ"));
        return false;
    }
    if (Profile == TInvoiceProfile::Incoming) {
        // The exchange offers no act fixing barcodes: reporting it as registered would be false.
        CreateHintW(QStringLiteral("Отправка акта фиксации штрихкодов (3.8) в ЕГАИС не поддерживается"));
        return false;
    }
    // This question comes before the one for the document kind, so a repeated send is confirmed at
    // least twice.
    if (!confirmResend(DM, Profile, Doc.ID,
                       QStringLiteral("По данной накладной уже зарегистрированы документы в ЕГАИС!\r"
                                      "Вы уверены, что надо сформировать акт о списании заново?")))
        return false;
    return sendOutgoing(DM, Doc);
}

void ShowInvoiceEgaisParams(const TInvoiceEgaisDoc &Doc)
{
    // ID is 0 by default, so without this test coming first a closed invoice could get the message
    // about saving.
    if (!Doc.Opened) {
        CreateHintW(QStringLiteral("Накладная не открыта"));
        return;
    }
    if (Doc.ID == 0) {
        CreateHintW(QStringLiteral("Функция возможна только для сохраненных накладных"));
        return;
    }
    try {
        // 1 is the value confirmResend passes for an outgoing invoice.
        ShowEgaisDocParams(Doc.ID, 1);
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
}
