/*
 * Adapts the outgoing marks list to sending through the disposal registrar, with scheme 531 as a
 * way round it. The spec passes no buttons or runs, so the window makes its own six actions. A
 * sending command collects mark or invoice IDs from the loaded table, works under a wait window
 * and then reloads the list; a status check asks for the newest stored request of the current mark
 * instead. The sending commands share rrSending for stops and errors, while the other two handle
 * exceptions themselves.
 */
#include "CheckMarksOutRRUnit.h"

#include "AppIniFile.h"
#include "DMQueries.h"
#include "Exceptions.h"
#include "MdlpSenders.h"
#include "MemDataSet.h"
#include "RRClient.h"
#include "zvComboEdit.h"
#include "zvConfirmUnit.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>
#include <memory>

namespace {

const OutgoingListSpec &rrSpec()
{
    // Empty on purpose: the base constructor then adds no sending buttons and finds no
    // ActionAccept for its menu, which leaves both to this class. They are static because the spec
    // stores their addresses.
    static const std::vector<MarkSendButtonSpec> buttons;
    static const std::vector<MarkSendAction> runs;
    static const OutgoingListSpec spec = [] {
        OutgoingListSpec s;
        s.Buttons = &buttons;
        s.Runs = &runs;
        s.HiddenColumns = {"RECEIVER_STORAGE_ID", "RECEIVER_ID", "RECEIVER_MDLP_NOTREG", "IO_LAST_DOCUMENT_ID", "IO_LAST_DOCUMENT_DT",
                           "SENT_TYPE_NAME"};
        s.PrintGroup = QStringLiteral("МаркиРасходыРВ");
        s.PrintFilters = {"VarFilterIsMarking"};
        // The condition is the same whatever the flag says, so the list stays limited to documents
        // with mdlp_rr above zero.
        s.Query.DocumentCondition = [](bool) { return QStringLiteral("and dr.mdlp_rr>0"); };
        s.Query.GoodsAlwaysOuter = true;
        return s;
    }();
    return spec;
}

const QString kRRStopped = QStringLiteral("Операция остановлена пользователем");
const QString kRRDone = QStringLiteral("Операция завершена успешно");

// A sending step of the commands: a stop is logged for a whole invoice and warned for chosen
// rows; another error is logged.
void rrSending(TMarksListForm *form, bool wholeInvoice, const std::function<void()> &send)
{
    // Exceptions end here, so the caller carries on and refreshes the list even after a stop or an
    // error. That matters when part of the marks had already gone out. EAbort is caught ahead of
    // Exception so that a user's stop is not logged as an error.
    try {
        send();
    } catch (const EAbort &) {
        if (wholeInvoice)
            form->AddLog(QStringLiteral("Остановлено пользователем"), true);
        else
            CreateHintW(kRRStopped);
    } catch (const Exception &e) {
        form->AddLog(QStringLiteral("Ошибка: ") + e.message(), true);
    }
}

} // namespace

TCheckMarksOutRRForm::TCheckMarksOutRRForm(QWidget *parent)
    : TCheckMarksOutExternalForm(parent, QStringLiteral("Марки в расходных документах для регистратора выбытия"), &rrSpec()),
      SendToRR(SendMarksToRR), CheckRRStatus(CheckMarksRRStatus)
{
    auto act = [this](const char *name, const char *caption, const char *hint) {
        QAction *a = new QAction(QString::fromUtf8(caption), this);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(QString::fromUtf8(hint));
        return a;
    };
    ActionAcceptInvoice = act("ActionAcceptInvoice", "В РВ", "Послать документ в регистратор выбытия");
    ActionAccept = act("ActionAccept", "В РВ 1", "Послать выбранные позиции в РВ");
    ActionAccept531Invoice = act("ActionAccept531Invoice", "531", "Списание документа схемой 531, вместо регистратора выбытия");
    ActionAccept531One = act("ActionAccept531One", "531-1", "Списание схемой 531 по одной или выбранным позициям");
    ActionCheckRequestOne = act("ActionCheckRequestOne", "Статус", "Запросить статус данной марки в РВ");
    ActionRefusal = act("ActionRefusal", "Отказ", "Отказ от операции в РВ");
    ToolBar->addSeparator();
    ToolBar->addActions({ActionAcceptInvoice, ActionAccept});
    ToolBar->addSeparator();
    ToolBar->addActions({ActionAccept531Invoice, ActionAccept531One});
    ToolBar->addSeparator();
    ToolBar->addAction(ActionCheckRequestOne);
    ToolBar->addSeparator();
    ToolBar->addAction(ActionRefusal);
    // Repeats for this window what the base constructor does when it finds an ActionAccept: the
    // command for chosen rows goes first, followed by a separator and the old items.
    QAction *first = pmMain->actions().value(0);
    pmMain->insertAction(first, ActionAccept);
    pmMain->insertSeparator(first);
    EditOrg->setEnabled(false);
    connect(ActionAcceptInvoice, &QAction::triggered, this, [this] { SendRR(true); });
    connect(ActionAccept, &QAction::triggered, this, [this] { SendRR(false); });
    connect(ActionAccept531Invoice, &QAction::triggered, this, [this] { Send531(true); });
    connect(ActionAccept531One, &QAction::triggered, this, [this] { Send531(false); });
    connect(ActionCheckRequestOne, &QAction::triggered, this, [this] { CheckRequest(); });
    connect(ActionRefusal, &QAction::triggered, this, [this] { Refusal(); });
    // While the base constructor runs, a virtual call reaches the base version, so the states of
    // these actions have to be set here, once they exist.
    UpdateActions();
}

void TCheckMarksOutRRForm::UpdateActions()
{
    // Activity is tested before the record count, so a closed table is not asked for its count.
    // The registrar setting governs all six actions, the two for scheme 531 included.
    const bool on = GetAppIniFile()->MDLPRRActive() && Table.Active() && Table.RecordCount() > 0;
    for (QAction *a : {ActionAcceptInvoice, ActionAccept, ActionAccept531Invoice, ActionAccept531One, ActionCheckRequestOne, ActionRefusal})
        if (a)
            a->setEnabled(on);
}

// Without a selection the current row is taken. Otherwise the result follows table order, not the
// order of selecting: keys 12 and 7 in a table of 7, 9, 12 give 7, 12. A selected key that has
// left the table is dropped. The walk uses a cloned cursor so that the window's current row stays
// where it is.
QList<qint64> TCheckMarksOutRRForm::ChosenMarks()
{
    const QString current = CurrentKey();
    QList<qint64> ids;
    const QStringList selected = SelectedKeys();
    if (selected.isEmpty()) {
        ids << current.toLongLong();
        return ids;
    }
    MemDataSet rows;
    rows.CloneCursor(Table);
    for (rows.First(); !rows.Eof(); rows.Next()) {
        const QString id = rows.FieldByName(QStringLiteral("ID"))->AsString();
        if (selected.contains(id))
            ids << id.toLongLong();
    }
    return ids;
}

// Clears the row selection as a side effect, then gathers the marks of the current row's invoice.
// Just the rows loaded under the present filters are seen, so marks filtered out of the list are
// not in the result. Rows without a mark ID are skipped.
QList<qint64> TCheckMarksOutRRForm::InvoiceMarks()
{
    for (const QString &k : SelectedKeys())
        SetRowSelected(k, false);
    const QString invoice = Table.FieldByName(QStringLiteral("ID_OUT_INVOICES"))->AsString();
    QList<qint64> ids;
    MemDataSet rows;
    rows.CloneCursor(Table);
    for (rows.First(); !rows.Eof(); rows.Next())
        if (rows.FieldByName(QStringLiteral("ID_OUT_INVOICES"))->AsString() == invoice && !rows.FieldByName(QStringLiteral("ID"))->IsNull())
            ids << rows.FieldByName(QStringLiteral("ID"))->AsLargeInt();
    return ids;
}

void TCheckMarksOutRRForm::SendRR(bool WholeInvoice)
{
    if (!CheckTable())
        return;
    QList<qint64> ids;
    // Collecting has its own handler: an error here is logged and ends the command before the wait
    // window appears, with no refresh.
    try {
        ids = WholeInvoice ? InvoiceMarks() : ChosenMarks();
    } catch (const Exception &e) {
        AddLog(QStringLiteral("Ошибка: ") + e.message(), true);
        return;
    }
    {
        // The inner block destroys the wait window before the list is refreshed below. If the
        // sending throws, the success hint is passed over.
        TMyWait wait(QStringLiteral("Идет отправка данных в РВ"), this, this, true);
        wait.SHOW();
        rrSending(this, WholeInvoice, [&] {
            SendToRR(ids, &wait);
            CreateHint(kRRDone, QStringLiteral("Отправка данных в РВ"), 5);
        });
    }
    ActionRefreshExecute();
}

void TCheckMarksOutRRForm::Send531(bool WholeInvoice)
{
    if (!CheckTable())
        return;
    QList<qint64> ids;
    // The chosen rows are fixed before the question is asked, so the answer applies to the rows
    // that were selected when the command started.
    if (!WholeInvoice)
        ids = ChosenMarks();
    const QString question = WholeInvoice ? QStringLiteral("Вы хотите списать марки этой накладной схемой 531 в обход регистратора выбытия?")
                                          : QStringLiteral("Вы хотите списать выделенные марки схемой 531 в обход регистратора выбытия?");
    if (GetConfirm(question) != mrConfirmOk)
        return;
    {
        TMyWait wait(QStringLiteral("Идет отправка данных в МДЛП"), this, this, true);
        wait.SHOW();
        rrSending(this, WholeInvoice, [&] {
            const auto port = MarkSenders();
            MdlpSendCall call;
            call.Routine = MdlpRoutine::Out531;
            // A whole invoice goes out as one call with the invoice's ID, independent of which of
            // its marks are loaded; chosen rows go one call each with the mark's ID.
            if (WholeInvoice) {
                call.ByDocument = true;
                call.ID = Table.FieldByName(QStringLiteral("ID_OUT_INVOICES"))->AsLargeInt();
                port->Send(call, &wait);
            } else {
                // An exception ends the loop. With three marks and a failure on the second, the
                // first has been sent, the third is not tried, and the refresh after the block
                // shows the outcome.
                for (qint64 id : ids) {
                    call.ID = id;
                    port->Send(call, &wait);
                }
            }
            CreateHint(kRRDone, WholeInvoice ? QStringLiteral("Отправка данных в МДЛП (531)") : QStringLiteral("Отправка данных в МДЛП"), 5);
        });
    }
    ActionRefreshExecute();
}

void TCheckMarksOutRRForm::CheckRequest()
{
    if (!CheckTable())
        return;
    if (Table.FieldByName(QStringLiteral("SENT_TYPE"))->AsInteger() != 3) {
        CreateHintW(QStringLiteral("Запрос по данной позиции не отправлялся или имеет неподходящий тип (не отправка в РВ)"));
        return;
    }
    // The registrar request of the mark: its newest history row of the sending.
    const VarArr row = DMQueryValues(QStringLiteral("select first 1 request_id, oper_result from out_invoices_marks_io where "
                                                        "id_out_invoices_marks = :id and doc_type = 'РВ' order by id desc"),
                                         {Variant(Table.FieldByName(QStringLiteral("ID"))->AsLargeInt())});
    // No history row gives an empty array and a null request gives an empty value; both become an
    // empty string and end the command with a hint.
    const QString request = row.size() > 0 && !row[0].isNullOrEmpty() ? row[0].toString().trimmed() : QString();
    if (request.isEmpty()) {
        CreateHintW(QStringLiteral("В данной позиции не указан ID документа отправки, проверка невозможна"));
        return;
    }
    // A stored result means an answer has already arrived, so asking again needs confirmation.
    // Without one the request goes out at once.
    if (row.size() > 1 && !row[1].isNullOrEmpty()
        && GetConfirm(QStringLiteral("Ответ по данной позиции уже был получен.\r\nВы уверены, что хотите запросить заново статус по данной позиции?"))
               != mrConfirmOk)
        return;
    try {
        {
            TMyWait wait(QStringLiteral("Идет запрос данных в регистраторе выбытия"), this, this, true);
            wait.SHOW();
            CheckRRStatus({request}, &wait);
        }
        // Inside the try, unlike in SendRR: after a stop or an error the list is not reloaded. The
        // block above has closed the wait window by this point.
        ActionRefreshExecute();
    } catch (const EAbort &) {
        CreateHintW(kRRStopped);
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при запросе статуса"));
    }
}

void TCheckMarksOutRRForm::Refusal()
{
    if (!CheckTable())
        return;
    try {
        QStringList keys = SelectedKeys();
        if (keys.isEmpty())
            keys << CurrentKey();
        {
            TMyWait wait(QStringLiteral("Идет отправка запроса отмены в РВ"), this, this);
            // The bar's upper bound is the number of keys, but it advances per row found. With
            // three keys of which one has left the table, it stops at two of three.
            wait.SetProgressBounds(0, int(keys.size()));
            wait.ShowProgress();
            // Each chosen key still in the table, in table order. The cancellation request
            // itself is not defined for the registrar: only the log line is written.
            MemDataSet rows;
            rows.CloneCursor(Table);
            // The field is fetched once and follows the cloned cursor, so it gives the ID of
            // whichever row the loop stands on.
            Field *id = rows.FieldByName(QStringLiteral("ID"));
            for (rows.First(); !rows.Eof(); rows.Next()) {
                if (!keys.contains(id->AsString()))
                    continue;
                AddLog(QStringLiteral("Отправка запроса отмены на строку: ") + id->AsString());
                wait.IncProgress();
            }
        }
        ActionRefreshExecute();
    } catch (const Exception &e) {
        AddLog(QStringLiteral("Ошибка: ") + e.message(), true);
    }
}
