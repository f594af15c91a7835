/*
 * Carries out the answers to a supplier directly on the journal's table. The public methods check
 * that there is something to answer, ask the user and only then send or write. The EGAIS answer
 * goes to a replaceable sender, whose text is put into the journal's result before the row is
 * reloaded. The EDO answer runs the user script through runScript, which turns an exception into a
 * text, and storeAnswer then writes the outcome to the journal's current row and to
 * import_invoices. The table's cursor is the shared state: it must stand on the entry being
 * answered when its values are read or stored.
 */
#include "SupplierAnswers.h"

#include "DM.h"
#include "DateTime.h"
#include "EgaisAnswerAct.h"
#include "Exceptions.h"
#include "ExecuteCommand.h"
#include "ImportInvoicesJournal.h"
#include "MyDBIniFile.h"
#include "UibHelpers.h"
#include "Variant.h"
#include "zvConfirmUnit.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"

#include <memory>

namespace {

// The values are given without names, so the list in storeAnswer must keep this order: date, type,
// comment, ID.
const QString kStoreAnswer =
    QStringLiteral("update import_invoices set answer_dt = :par1,answer_type=:par2,answer_comment=:par3 where id = :par4");
const QString kClearEdo = QStringLiteral("update import_invoices set edo_id = null, edo_status=null where id = :id");
const QString kFailurePrefix = QStringLiteral("!!!Ошибка: ");
const QString kNotOpen = QStringLiteral("Не открыты данные.\r\nОперация невозможна");
const QString kEmpty = QStringLiteral("Данные пусты.\r\nОперация невозможна");
const QString kZeroID = QStringLiteral("ID документа = 0.\r\nОперация невозможна");
const QString kStopped = QStringLiteral("Операция остановлена");

// A missing field, a null and an empty text all come back as an empty string, so callers need a
// single isEmpty test.
QString text(const DataSet &ds, const char *name)
{
    const Field *f = ds.FindField(QLatin1String(name));
    return f && !f->IsNull() ? f->AsString() : QString();
}

// Unlike text(), a field holding an empty value counts as set here; only a missing field or a null
// does not.
bool isSet(const DataSet &ds, const char *name)
{
    const Field *f = ds.FindField(QLatin1String(name));
    return f && !f->IsNull();
}

} // namespace

int EgaisAnswerTypeOfChoice(int choice)
{
    // The dialog's order is not the order of the types: choice 1 gives type 3 and choice 2 gives
    // type 2. A choice outside 0..3, such as 4, gives type 1.
    static const int types[4] = {1, 3, 2, 4};
    return choice >= 0 && choice < 4 ? types[choice] : 1;
}

void SplitInnKpp(QString &Inn, QString &Kpp)
{
    // A filled KPP or an INN without a slash leaves both values as they were. With an empty KPP,
    // "123 / 456" becomes INN "123" and KPP "456".
    const int slash = Inn.indexOf(QLatin1Char('/'));
    if (!Kpp.isEmpty() || slash < 0)
        return;
    // The KPP has to be taken first, because the next line cuts it off the INN.
    Kpp = Inn.mid(slash + 1).trimmed();
    Inn = Inn.left(slash).trimmed();
}

// Only a reference to the journal is kept, so the journal must outlive this object.
TSupplierAnswers::TSupplierAnswers(TImportInvoicesJournal &journal) : J(journal)
{
    SendEgaisAct = [](qint64 ID, int type, const QString &comment, QString &result) {
        return ExportEGAISInvoiceConfirm(ID, type, comment, result);
    };
}

void TSupplierAnswers::AnswerEgais()
{
    MemDataSet &t = J.Table;
    if (!J.IsOpenNotEmpty()) {
        CreateHintW(QStringLiteral(
            "Таблица не открыта или пуста. Необходимо выбрать накладную для формирования ответа по ней в ЕГАИС"));
        return;
    }
    const qint64 id = J.CurrentID();
    if (id == 0) {
        CreateHintW(QStringLiteral("Неверный ID накладной (") + QString::number(id)
                    + QStringLiteral("). Необходимо корректно выбрать накладную для формирования ответа по ней в ЕГАИС"));
        return;
    }
    // Any result other than mrConfirmOk leaves the earlier answer in place.
    if (isSet(t, "answer_dt") && GetConfirm(QStringLiteral("По данной накладной уже был сформирован ответ!\rПродолжить?")) != mrConfirmOk)
        return;
    if (text(t, "EGAIS_WBREGID").isEmpty()) {
        CreateHintW(QStringLiteral(
            "На накладную не получен ее регистрационный номер, подтверждение невозможно. Дождитесь рег.номера"));
        return;
    }
    int choice = 0;
    QString comment = QStringLiteral("Накладная № ") + text(t, "number_doc") + QStringLiteral(" от ") + text(t, "date_doc");
    // Choice and comment are passed by reference: the dialog starts from the values set above and
    // what it leaves in them is sent.
    if (!AskEgaisAnswer || !AskEgaisAnswer(choice, comment))
        return;
    try {
        TMyWait wait(QStringLiteral("Отправка информации.."));
        wait.SHOW();
        QString result;
        if (SendEgaisAct(id, EgaisAnswerTypeOfChoice(choice), comment, result))
            CreateHint(QStringLiteral("Акт отправлен, данные зафиксированы в системе, ожидается подтверждение"));
        else
            CreateHintW(QStringLiteral("Акт не отправлен, смотрите ответ от ЕГАИС"));
        // The sender's text is shown for a refused act as well as for an accepted one, since the
        // refusal alert points the user to it.
        J.SetResultData(result);
        wait.SetText(QStringLiteral("Обновление реестра"));
        J.RefreshCurrentRow();
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
}

// Without a settings object the result is empty, the same as for a blank setting, and ConfirmEDO
// stops on both.
QString TSupplierAnswers::confirmScript() const
{
    TMyDBIniFile *ini = J.DM()->Ini();
    return ini ? ini->ReadString(QStringLiteral("edo"), QStringLiteral("ConfirmScript"), QString()).trimmed() : QString();
}

QString TSupplierAnswers::runScript(const QString &script, const QStringList &names, const std::vector<Variant> &values)
{
    try {
        QString result;
        ExecuteCommandEx(script, 0, names, values, true, result);
        return QString();
    } catch (const Exception &e) {
        // An empty text means success to the callers, so an exception without a message is
        // reported as "?" to stay a failure.
        return e.message().isEmpty() ? QStringLiteral("?") : e.message();
    }
}

// Edits the row under the cursor and does not look it up by ID, so the caller must be standing on
// that entry. With the failure "timeout" the date and type become null and the comment "!!!Ошибка:
// timeout"; because the date is null, a retry is not met with the question about a repeated
// confirmation.
void TSupplierAnswers::storeAnswer(qint64 ID, double moment, int type, const QString &comment, const QString &failure)
{
    MemDataSet &t = J.Table;
    const bool failed = !failure.isEmpty();
    const Variant dt = failed ? Variant::null() : Variant::fromDateTime(moment);
    const Variant tp = failed ? Variant::null() : Variant(type);
    const Variant cm = failed ? Variant(kFailurePrefix + failure) : (comment.isEmpty() ? Variant::null() : Variant(comment));
    t.Edit();
    t.FieldByName(QStringLiteral("answer_dt"))->SetValue(dt);
    t.FieldByName(QStringLiteral("answer_type"))->SetValue(tp);
    t.FieldByName(QStringLiteral("answer_comment"))->SetValue(cm);
    t.Post();
    uib::UIBExecSQL(kStoreAnswer, {dt, tp, cm, Variant(ID)}, J.DM()->GetDB());
}

void TSupplierAnswers::ConfirmEDO()
{
    if (!J.Table.Active()) {
        CreateHintW(kNotOpen);
        return;
    }
    if (J.Table.IsEmpty()) {
        CreateHintW(kEmpty);
        return;
    }
    const QString script = confirmScript();
    if (script.isEmpty()) {
        CreateHintW(QStringLiteral("Не указан скрипт подписания документа в ЭДО.\r\nОперация невозможна"));
        return;
    }
    // Selected rows take precedence over the current one: with even one row selected, the
    // interactive dialog is not used.
    if (J.Selected.isEmpty())
        confirmSingle(script);
    else
        confirmSelected(script);
}

void TSupplierAnswers::confirmSingle(const QString &script)
{
    MemDataSet &t = J.Table;
    // The checks below throw instead of alerting on the spot, so that the single catch at the end
    // shows them under the same title as other errors.
    try {
        const qint64 id = J.CurrentID();
        if (id == 0)
            throw Exception(kZeroID);
        if (text(t, "EDO_ID").isEmpty())
            throw Exception(QStringLiteral("Документу не выставлен идентификатор системы ЭДО.\r\nЛибо дождитесь выставления "
                                           "сертификата, либо в вашей системе не настроено взаимодействие с ЭДО."));
        if (isSet(t, "answer_dt") && GetConfirm(QStringLiteral("Подтверждение уже выполнялось!\r\nВы уверены?")) != mrConfirmOk)
            return;
        TEDOAnswerValues v;
        v.InnOrg = text(t, "edo_inn_org");
        v.KppOrg = text(t, "edo_kpp_org");
        v.InnConsignee = text(t, "edo_inn_consignee");
        v.KppConsignee = text(t, "edo_kpp_consignee");
        if (!AskEDOAnswer || !AskEDOAnswer(v)) {
            CreateHint(kStopped);
            return;
        }
        // Taken before the script runs, so the stored answer date is the start of the sending, not
        // its end.
        const DateTime moment = dt::Now();
        // Names and values are paired by position; adding a variable means extending both lists at
        // the same place.
        const QString failure = runScript(
            script,
            {QStringLiteral("VARID"), QStringLiteral("VAREDO_ID"), QStringLiteral("VARANSWERTYPE"), QStringLiteral("VARANSWERTEXT"),
             QStringLiteral("VARINNORG"), QStringLiteral("VARKPPORG"), QStringLiteral("VARINNCONSIGNEE"), QStringLiteral("VARKPPCONSIGNEE")},
            {Variant(id), Variant(text(t, "EDO_ID")), Variant(v.AnswerType), Variant(v.Comment), Variant(v.InnOrg.trimmed()),
             Variant(v.KppOrg.trimmed()), Variant(v.InnConsignee.trimmed()), Variant(v.KppConsignee.trimmed())});
        storeAnswer(id, moment, v.AnswerType, v.Comment, failure);
        if (!failure.isEmpty()) {
            CreateHintE(failure, QStringLiteral("Отправка не удалась"));
            J.AddResultData(QStringLiteral("Отправка не удалась: ") + failure);
        } else {
            CreateHint(QStringLiteral("Дождитесь смены статуса документа в реестре документов."), QStringLiteral("Отправлено успешно."));
        }
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка подтверждения документа в ЭДО"));
    }
}

void TSupplierAnswers::confirmSelected(const QString &script)
{
    if (GetConfirm(QStringLiteral("Вы хотите подтвердить автоматически несколько выделенных документов?\r\nВ таком режиме можно "
                                  "только подтвердить и со стандартными настройками"))
        != mrConfirmOk)
        return;
    MemDataSet &t = J.Table;
    // A script failure is counted and the loop goes on to the next document; an exception from
    // storing a row ends the whole run.
    int errors = 0;
    try {
        TMyWait wait(QStringLiteral("Идет подтверждение документов"));
        wait.SetProgressBounds(0, int(J.Selected.size()));
        wait.ShowProgress();
        wait.SHOW();
        // Rows are posted on the way: the cursor returns by the entry's ID.
        const qint64 here = J.CurrentID();
        // Must be matched by EnableControls on both ways out of the loop, the normal one and the
        // exception.
        t.DisableControls();
        // The result text is cleared once here because the loop only appends to it.
        J.SetResultData(QString());
        int pos = 0;
        try {
            for (t.First(); !t.Eof(); t.Next()) {
                // The table is walked and checked against the selection, so a selected ID that is
                // not among the table's rows is passed over.
                const qint64 id = t.FieldByName(QStringLiteral("ID"))->AsLargeInt();
                if (!J.Selected.contains(id))
                    continue;
                const DateTime moment = dt::Now();
                const QString failure = runScript(
                    script, {QStringLiteral("VARID"), QStringLiteral("VAREDO_ID"), QStringLiteral("VARANSWERTYPE"), QStringLiteral("VARANSWERTEXT")},
                    {Variant(id), Variant(text(t, "EDO_ID")), Variant(1), Variant(QString())});
                if (!failure.isEmpty()) {
                    ++errors;
                    J.AddResultData(QStringLiteral("Отправка не удалась: ") + failure);
                }
                storeAnswer(id, moment, 1, QString(), failure);
                wait.SetProgressBarPos(++pos);
            }
        } catch (...) {
            // The inner catch exists only to switch the controls back on; the outer one shows the
            // alert.
            t.EnableControls();
            throw;
        }
        // The cursor is put back while the controls are still off, before they are switched on
        // again.
        t.Locate(QStringLiteral("ID"), Variant(here));
        t.EnableControls();
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка подтверждения документов в ЭДО"));
        return;
    }
    const QString msg = QStringLiteral("Дождитесь смены статуса документа в реестре документов и обновите данные в таблице");
    if (errors == 0)
        CreateHint(msg, QStringLiteral("Отправлено успешно"));
    else
        CreateHintW(msg, QStringLiteral("Отправлено с ошибками"));
}

void TSupplierAnswers::ClearEDOID()
{
    MemDataSet &t = J.Table;
    try {
        if (!t.Active()) {
            CreateHintW(kNotOpen);
            return;
        }
        if (t.IsEmpty()) {
            CreateHintW(kEmpty);
            return;
        }
        const qint64 id = J.CurrentID();
        if (id == 0) {
            CreateHintW(kZeroID);
            return;
        }
        if (text(t, "EDO_ID").isEmpty()) {
            CreateHintW(QStringLiteral("ID ЭДО документа чист, операция отменена"));
            return;
        }
        if (GetConfirm(QStringLiteral("Вы уверены, что надо удалить информацию от ЭДО в этой записи?\r\nБез информации от ЭДО "
                                      "невозможно будет осуществить подтверждение документов средствами системы."))
            != mrConfirmOk) {
            CreateHint(kStopped);
            return;
        }
        // The register is changed before the journal's row: if the statement raises, the row still
        // shows the link that the register still has.
        uib::UIBExecSQL(kClearEdo, {Variant(id)}, J.DM()->GetDB());
        t.Edit();
        t.FieldByName(QStringLiteral("EDO_ID"))->Clear();
        t.FieldByName(QStringLiteral("EDO_STATUS"))->Clear();
        t.Post();
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка очистки ID ЭДО"));
    }
}
