#include "MarkSendRun.h"

#include "DM.h"
#include "RefLookups.h"
#include "Exceptions.h"
#include "MemDataSet.h"
#include "QueryDialogs.h"
#include "zvConfirmUnit.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"

#include <QHash>
#include <memory>

namespace {

const QString Stopped = QStringLiteral("Запрос остановлен пользователем");
const QString DateCaption = QStringLiteral("Укажите дату и время операции (локальные)");

// The outcome of the steps before the call of one row.
enum class Step { Go, Skip, Stop, End };

Step fail(MarkFail f)
{
    return f == MarkFail::Skip ? Step::Skip : f == MarkFail::Stop ? Step::Stop : Step::End;
}

} // namespace

QString MarkRowView::S(const char *Column) const
{
    Field *f = Table.FindField(QString::fromLatin1(Column));
    return f == nullptr || f->IsNull() ? QString() : f->AsString().trimmed();
}

qint64 MarkRowView::N(const char *Column) const { return S(Column).toLongLong(); }

int MarkRowView::ReasonType() const
{
    const qint64 why = N("ID_DOC_REASONS");
    if (!Kinds)
        return DM()->RefLookups().Reasons.GetDocReasonType(why);
    const auto it = Kinds->find(why);
    if (it != Kinds->end())
        return it->second;
    return Kinds->emplace(why, DM()->RefLookups().Reasons.GetDocReasonType(why)).first->second;
}

MarkSendSummary RunMarkSend(const MarkSendAction &A, MarkSendContext &C)
{
    MarkSendSummary sum;
    // A cursor of its own: the window's grid stays where it is.
    MemDataSet rows;
    rows.CloneCursor(*C.Table);
    std::map<qint64, int> kinds;
    const MarkRowView row{rows, &kinds};
    const auto log = [&](const QString &text, bool warning = false) { C.Log(text, warning, false); };
    MarkRunState state;
    state.OperDT = A.DateStartsEmpty ? DateTime(0) : dt::Now();
    state.DT = C.DT;
    state.Type = C.Type;
    state.Dialogs = C.Dialogs;
    bool dateAsked = false;
    std::unique_ptr<TMyWait> wait;
    const QStringList keys = A.Scope == MarkScope::Invoice ? C.Keys.mid(0, 1) : C.Keys;

    // The rows by key, gathered from the cursor at the first look-up; a row found there whose
    // key no longer matches (the table changed meanwhile) is looked for by a search.
    QHash<QString, int> byKey;
    int indexed = -1; // the number of rows gathered
    const auto find = [&](const QString &key) {
        if (indexed < 0) {
            indexed = rows.RecordCount();
            byKey.reserve(indexed);
            Field *id = rows.FieldByName(QStringLiteral("ID"));
            for (rows.First(); !rows.Eof(); rows.Next()) {
                const Variant v = id->Value();
                const QString k = v.isNullOrEmpty() ? QString() : v.toString();
                if (!byKey.contains(k)) // the first row of a key, as a search finds it
                    byKey.insert(k, rows.RecNo());
            }
        }
        const auto it = byKey.constFind(key);
        if (it == byKey.constEnd())
            return rows.RecordCount() != indexed && rows.Locate(QStringLiteral("ID"), Variant(key), 0);
        rows.SetRecNo(*it);
        const Variant v = rows.FieldByName(QStringLiteral("ID"))->Value();
        if (rows.RecNo() == *it && (v.isNullOrEmpty() ? key.isEmpty() : v.toString() == key))
            return true;
        return rows.Locate(QStringLiteral("ID"), Variant(key), 0);
    };

    // The checks, questions and date of the current row.
    const auto prepare = [&]() -> Step {
        const MarkFail own = A.Scope == MarkScope::Invoice ? MarkFail::End : A.DateCancelOutcome;
        const auto ask = [&] {
            if (A.Ask && !A.Ask(row, state)) {
                log(Stopped, true);
                return false;
            }
            return true;
        };
        if (A.AskBeforeChecks && !ask())
            return fail(own);
        for (const MarkCheck &c : A.Checks)
            if ((!c.Applies || c.Applies(row)) && c.Fails(row)) {
                log(c.Text, true);
                return fail(A.Scope == MarkScope::Invoice ? MarkFail::End : c.Own.value_or(A.CheckOutcome));
            }
        for (const MarkQuestion &q : A.Questions)
            if (q.When(row, int(keys.size())) && GetConfirm(q.Text) != mrConfirmOk) {
                log(q.Declined.isEmpty() ? Stopped : q.Declined, true);
                return fail(A.Scope == MarkScope::Invoice ? MarkFail::End : A.DeclineOutcome);
            }
        if (A.AskBeforeDate && !A.AskBeforeChecks && !ask())
            return fail(own);
        if (C.DT && A.Date != MarkDateRule::None && !(A.Date == MarkDateRule::OncePerRun && dateAsked)) {
            DateTime d = state.OperDT;
            if (!QueryDateTime(d, DateCaption, DateCaption)) {
                log(Stopped, true);
                return fail(own);
            }
            state.OperDT = d;
            dateAsked = true;
        }
        if (!A.AskBeforeDate && !A.AskBeforeChecks && !ask())
            return fail(own);
        return Step::Go;
    };
    const auto send = [&](const MarkBranch &b) {
        MdlpSendCall call;
        call.Routine = b.Routine;
        call.ByDocument = A.Scope == MarkScope::Invoice;
        call.ID = row.N(call.ByDocument ? A.InvoiceColumn : A.MarkColumn);
        call.OperDT = C.DT ? state.OperDT : DateTime(0);
        if (b.Fill)
            b.Fill(call, row, state);
        std::unique_ptr<TMyWait> own;
        if (!b.WaitText.isEmpty() || !wait) {
            own = std::make_unique<TMyWait>(b.WaitText.isEmpty() ? A.WaitText : b.WaitText, C.WaitOwner, nullptr, true, true);
            own->SHOW();
        }
        if (b.LineColumn)
            log(b.Line + row.S(b.LineColumn));
        const QString doc = C.Port->Send(call, own ? own.get() : wait.get());
        if (b.DocumentLine)
            log(QStringLiteral("Документ создан: ") + doc);
        if (b.Ticket)
            CreateHint(QStringLiteral("Дождитесь тикета"), QStringLiteral("Документ сформирован и отправлен"), -1);
        ++sum.Sent;
    };

    try {
        if (A.Scope == MarkScope::Invoice) {
            if (keys.isEmpty() || !find(keys.first())) {
                sum.Ended = true;
                return sum;
            }
            if (prepare() != Step::Go) {
                sum.Ended = true;
                return sum;
            }
            send(A.Branch(row));
        } else {
            QString waitText = A.WaitText;
            if (A.WaitWithBox && find(C.Current.isEmpty() ? keys.value(0) : C.Current))
                waitText += row.S("BOXNUMBER");
            wait = std::make_unique<TMyWait>(waitText, C.WaitOwner, nullptr, true, true);
            wait->SetProgressBounds(0, int(keys.size()));
            wait->ShowProgress();
            wait->SHOW();
            for (const QString &key : keys) {
                if (!find(key))
                    continue; // gone since the load
                const Step s = prepare();
                if (s == Step::Skip) {
                    ++sum.Skipped;
                    wait->IncProgress();
                    continue;
                }
                if (s == Step::End) {
                    sum.Ended = true;
                    return sum;
                }
                if (s == Step::Stop) {
                    sum.Stopped = true;
                    break;
                }
                send(A.Branch(row));
                wait->IncProgress();
                if (A.LooksAtStop && wait->Stopped()) {
                    sum.Stopped = true;
                    break;
                }
            }
            wait.reset();
        }
    } catch (const std::exception &e) {
        const auto *ex = dynamic_cast<const Exception *>(&e);
        const QString msg = QStringLiteral("Ошибка: ") + (ex ? ex->message() : QString::fromUtf8(e.what()));
        C.Log(msg, !A.ErrorAlert, A.ErrorAlert);
        sum.Error = true;
        return sum;
    }
    if (C.Reload)
        C.Reload();
    return sum;
}

const MarkSendAction *FindMarkAction(const std::vector<MarkSendAction> &Actions, const QString &Name)
{
    for (const MarkSendAction &a : Actions)
        if (a.Name == Name)
            return &a;
    return nullptr;
}

namespace {

MarkCheck check(const char *text, std::function<bool(const MarkRowView &)> f) { return {std::move(f), QString::fromUtf8(text)}; }

const QString Q1 = QStringLiteral("Запрос уже посылался для выбранного товара\r\nПродолжить?");
const QString Q2 = QStringLiteral("Ответ уже был получен для выбранного товара\r\nПродолжить?");
const QString Q3 = QStringLiteral("Подтверждение уже посылалось для выбранного товара\r\nПродолжить?");
const QString Q4 = QStringLiteral("Имеются другие записи по этой накладной.\r\nВы уверены, что хотите сделать запрос по одной этой записи?");

// The refusal's reason, asked while the run has none; a non-empty text is required.
bool askRefusal(const MarkRowView &, MarkRunState &s)
{
    if (!s.Text.isEmpty())
        return true;
    QString t;
    return QueryString(t, QStringLiteral("Укажите причину отказа"), true) && !(s.Text = t).isEmpty();
}

bool requested(const MarkRowView &r, int) { return r.IOStatus() == 1 || r.IOStatus() == 2; }
bool answered(const MarkRowView &r, int) { return r.IOStatus() >= 3; }

// Other rows of the row's invoice whose status is below 3 or empty.
bool othersOpen(const MarkRowView &r, const char *invoice = "ID_OUT_INVOICES")
{
    MemDataSet others;
    others.CloneCursor(r.Table);
    const MarkRowView o{others};
    const QString inv = r.S(invoice), id = r.S("ID");
    for (others.First(); !others.Eof(); others.Next())
        if (o.S(invoice) == inv && o.S("ID") != id && o.IOStatus() < 3)
            return true;
    return false;
}

std::vector<MarkCheck> acceptChecks()
{
    return {
        check("Невозможно послать акцепт покупателю, поскольку не найден ID адреса для отправляющего склада в системе МДЛП",
              [](const MarkRowView &r) { return r.Empty("SENDER_STORAGE_ID"); }),
        check("Невозможно послать акцепт покупателю, поскольку не найден ID адреса покупателя в системе МДЛП",
              [](const MarkRowView &r) { return r.Empty("RECEIVER_STORAGE_ID") && r.N("RECEIVER_MDLP_NOTREG") == 0; }),
        check("Невозможно послать акцепт покупателю, поскольку оба адреса имеют одинаковый ID в системе МДЛП",
              [](const MarkRowView &r) { return r.S("SENDER_STORAGE_ID") == r.S("RECEIVER_STORAGE_ID"); }),
        check("Невозможно послать акцепт покупателю, поскольку не указан SGTIN товара или SSCC",
              [](const MarkRowView &r) { return r.Empty("SGTIN") && r.Empty("BOXNUMBER"); }),
    };
}

std::vector<MarkCheck> confirmChecks(const char *first)
{
    return {
        check(first, [](const MarkRowView &r) { return r.IsReturnOrTransfer(); }),
        check("Невозможно послать подтверждение обратного акцепта, поскольку не найден ID адреса для нашего контрагента в системе МДЛП",
              [](const MarkRowView &r) { return r.Empty("SENDER_STORAGE_ID"); }),
        check("Невозможно послать подтверждение обратного акцепта, поскольку не найден ID НАШЕГО адреса",
              [](const MarkRowView &r) { return r.Empty("RECEIVER_STORAGE_ID"); }),
        check("Невозможно послать подтверждение обратного акцепта, поскольку не указан SGTIN товара или SSCC",
              [](const MarkRowView &r) { return r.Empty("SGTIN") && r.Empty("BOXNUMBER"); }),
    };
}

const QString Wait441 = QStringLiteral("Идет отправка акцепта на незарегистрированное место деятельности по выбранной накладной в МДЛП");
const QString Line441 = QStringLiteral("Отправка акцепта на незарегистрированное место деятельности в накладной: ");

std::vector<MarkSendAction> outgoing()
{
    std::vector<MarkSendAction> v;
    MarkSendAction a;
    a.Name = QStringLiteral("ActionAccept");
    a.WaitText = QStringLiteral("Идет отправка запроса контрагенту в МДЛП");
    a.Checks = acceptChecks();
    a.Questions = {{requested, Q1}};
    a.Date = MarkDateRule::EveryRowPrefilled;
    a.Branch = [](const MarkRowView &r) {
        if (r.N("RECEIVER_MDLP_NOTREG") != 0)
            return MarkBranch{MdlpRoutine::Out441, Wait441, Line441, "ID_OUT_INVOICES"};
        return MarkBranch{MdlpRoutine::Out415, {}, QStringLiteral("Отправка акцепта покупателю в строке: "), "ID", false, false};
    };
    a.Routines = {MdlpRoutine::Out415, MdlpRoutine::Out441};
    v.push_back(a);

    MarkSendAction b;
    b.Name = QStringLiteral("ActionAcceptInvoice");
    b.Scope = MarkScope::Invoice;
    b.Checks = acceptChecks();
    b.Questions = {{requested, Q1}, {answered, Q2}};
    b.Branch = [](const MarkRowView &r) {
        if (r.N("RECEIVER_MDLP_NOTREG") != 0)
            return MarkBranch{MdlpRoutine::Out441, Wait441, Line441, "ID_OUT_INVOICES"};
        return MarkBranch{MdlpRoutine::Out415, QStringLiteral("Идет отправка акцепта покупателю по выбранной накладной в МДЛП"),
                          QStringLiteral("Отправка акцепта покупателю в накладной: "), "ID_OUT_INVOICES"};
    };
    b.Routines = {MdlpRoutine::Out415, MdlpRoutine::Out441};
    v.push_back(b);

    MarkSendAction c;
    c.Name = QStringLiteral("ActionConfirmInvoice");
    c.Scope = MarkScope::Invoice;
    c.Checks = confirmChecks("Невозможно послать подтверждение, поскольку это товар накладной возврата или переброса");
    c.Questions = {{answered, Q3}};
    c.Branch = [](const MarkRowView &) {
        return MarkBranch{MdlpRoutine::Out701, QStringLiteral("Идет отправка подтверждения обратного акцепта по выбранной накладной в МДЛП"),
                          QStringLiteral("Отправка подтверждения обратного акцепта в МДЛП по выбранной накладной: "), "ID_OUT_INVOICES"};
    };
    c.Routines = {MdlpRoutine::Out701};
    v.push_back(c);

    MarkSendAction d;
    d.Name = QStringLiteral("ActionConfirmSelected");
    d.WaitText = QStringLiteral("Идет отправка документов в МДЛП");
    d.Checks = confirmChecks("Невозможно послать подтверждение обратного акцепта, поскольку это товар накладной возврата или переброса");
    d.CheckOutcome = MarkFail::Skip;
    d.Questions = {{[](const MarkRowView &r, int n) { return n == 1 && r.IOStatus() >= 3; }, Q3},
                   {[](const MarkRowView &r, int n) { return n == 1 && othersOpen(r); }, Q4}};
    d.Date = MarkDateRule::EveryRowPrefilled;
    d.DateCancelOutcome = MarkFail::Skip;
    d.Branch = [](const MarkRowView &) {
        return MarkBranch{MdlpRoutine::Out701, {}, QStringLiteral("Отправка подтверждения обратного акцепта на строку: "), "ID"};
    };
    d.Routines = {MdlpRoutine::Out701};
    v.push_back(d);

    // The refusal row by row: the reason once per run, the date once while it is still empty.
    MarkSendAction e;
    e.Name = QStringLiteral("ActionRefusal");
    e.WaitText = QStringLiteral("Идет отправка запроса отмены в МДЛП");
    e.Checks = {
        check("Невозможно послать запрос отмены, поскольку не найден ID адреса для нашего контрагента в системе МДЛП",
              [](const MarkRowView &r) { return r.Empty("SENDER_STORAGE_ID"); }),
        check("Невозможно послать запрос отмены, поскольку не найден ID нашего контрагента в системе МДЛП",
              [](const MarkRowView &r) { return r.Empty("SENDER_ID"); }),
        check("Невозможно послать запрос отмены, поскольку не найден ID НАШЕГО адреса",
              [](const MarkRowView &r) { return r.Empty("RECEIVER_STORAGE_ID"); }),
        check("Невозможно послать запрос отмены, поскольку не найден ID НАШЕЙ организации", [](const MarkRowView &r) { return r.Empty("RECEIVER_ID"); }),
        check("Невозможно послать запрос отмены, поскольку не указан SGTIN товара или SSCC",
              [](const MarkRowView &r) { return r.Empty("SGTIN") && r.Empty("BOXNUMBER"); }),
    };
    e.CheckOutcome = MarkFail::Skip;
    e.AskBeforeDate = true;
    e.Ask = askRefusal;
    e.DateStartsEmpty = true;
    e.DateCancelOutcome = MarkFail::Skip;
    e.LooksAtStop = false;
    e.Branch = [](const MarkRowView &) {
        return MarkBranch{MdlpRoutine::Out251, {}, QStringLiteral("Отправка запроса отмены на строку: "), "ID", true, true,
                          [](MdlpSendCall &c, const MarkRowView &, const MarkRunState &s) { c.RefusalText = s.Text; }};
    };
    e.Routines = {MdlpRoutine::Out251};
    v.push_back(e);

    // The return of suspended drugs: the invoice, and row by row.
    const auto notReturn = [](const MarkRowView &r) { return !r.IsReturn(); };
    const char *notReturnText = "Невозможно послать запрос на возврат, поскольку это товар не из накладной возврата";
    MarkSendAction f;
    f.Name = QStringLiteral("ActionAccept417Invoice");
    f.Scope = MarkScope::Invoice;
    f.Checks = {
        check("Невозможно послать акцепт возврата поставщику, поскольку не найден ID адреса для отправляющего склада в системе МДЛП",
              [](const MarkRowView &r) { return r.Empty("SENDER_STORAGE_ID"); }),
        check("Невозможно послать акцепт возврата поставщику, поскольку не найден ID адреса покупателя в системе МДЛП",
              [](const MarkRowView &r) { return r.Empty("RECEIVER_STORAGE_ID") && r.N("RECEIVER_MDLP_NOTREG") == 0; }),
        check("Невозможно послать акцепт возврата поставщику, поскольку оба адреса имеют одинаковый ID в системе МДЛП",
              [](const MarkRowView &r) { return r.S("SENDER_STORAGE_ID") == r.S("RECEIVER_STORAGE_ID"); }),
        check("Невозможно послать акцепт возврата поставщику, поскольку не указан SGTIN товара или SSCC",
              [](const MarkRowView &r) { return r.Empty("SGTIN") && r.Empty("BOXNUMBER"); }),
        check(notReturnText, notReturn),
    };
    f.Questions = {{requested, Q1}, {answered, Q2}};
    f.Branch = [](const MarkRowView &) {
        return MarkBranch{MdlpRoutine::Out417, QStringLiteral("Идет отправка акцепта поставщику по выбранной накладной в МДЛП"),
                          QStringLiteral("Отправка акцепта поставщику в накладной: "), "ID_OUT_INVOICES"};
    };
    f.Routines = {MdlpRoutine::Out417};
    v.push_back(f);

    MarkSendAction g;
    g.Name = QStringLiteral("ActionAccept417Selected");
    g.WaitText = QStringLiteral("Идет отправка запроса контрагенту в МДЛП");
    g.Checks = {
        check("Невозможно послать акцепт на возврат поставщику, поскольку не найден ID адреса для отправляющего склада в системе МДЛП",
              [](const MarkRowView &r) { return r.Empty("SENDER_STORAGE_ID"); }),
        check("Невозможно послать акцепт на возврат поставщику, поскольку не найден ID адреса поставщика в системе МДЛП",
              [](const MarkRowView &r) { return r.Empty("RECEIVER_STORAGE_ID") && r.N("RECEIVER_MDLP_NOTREG") == 0; }),
        check("Невозможно послать акцепт на возврат поставщику, поскольку оба адреса имеют одинаковый ID в системе МДЛП",
              [](const MarkRowView &r) { return r.S("SENDER_STORAGE_ID") == r.S("RECEIVER_STORAGE_ID"); }),
        check("Невозможно послать акцепт поставщику, поскольку не указан SGTIN товара или SSCC",
              [](const MarkRowView &r) { return r.Empty("SGTIN") && r.Empty("BOXNUMBER"); }),
        {notReturn, QString::fromUtf8(notReturnText), {}, MarkFail::Skip},
    };
    g.Questions = {{requested, Q1}};
    g.Date = MarkDateRule::EveryRowPrefilled;
    g.Branch = [](const MarkRowView &) {
        return MarkBranch{MdlpRoutine::Out417, {}, QStringLiteral("Отправка акцепта покупателю в строке: "), "ID", false, false};
    };
    g.Routines = {MdlpRoutine::Out417};
    v.push_back(g);
    return v;
}

} // namespace

const std::vector<MarkSendAction> &OutgoingMarkActions()
{
    static const std::vector<MarkSendAction> v = outgoing();
    return v;
}

namespace {

bool transfer(const MarkRowView &r) { return r.IsTransfer(); }
bool returned(const MarkRowView &r) { return r.IsReturn(); }
bool ordinary(const MarkRowView &r) { return !r.IsReturnOrTransfer(); }
bool noCode(const MarkRowView &r) { return r.Empty("SGTIN") && r.Empty("BOXNUMBER"); }
bool bothCodes(const MarkRowView &r) { return !r.Empty("SGTIN") && !r.Empty("BOXNUMBER"); }
MarkCheck kindCheck(const char *text, bool (*kind)(const MarkRowView &), std::function<bool(const MarkRowView &)> f)
{
    return {std::move(f), QString::fromUtf8(text), kind};
}
auto empty(const char *column)
{
    return [column](const MarkRowView &r) { return r.Empty(column); };
}
bool single(int n) { return n == 1; }
bool othersIn(const MarkRowView &r, int n) { return n == 1 && othersOpen(r, "ID_IN_INVOICES"); }
const QString Q1In = Q1;
const QString QAnsweredRows = QStringLiteral("Уже был зафиксирован ответ для выбранного товара\r\nПродолжить?");
const QString QAnsweredInvoice = QStringLiteral("Уже был получен ответ для выбранного товара\r\nПродолжить?");

// The 702 dialog while the run's variant needs it and it was not yet confirmed in this run:
// the kind of the operation, and the date in the dated variant.
bool ask702(const MarkRowView &, MarkRunState &s)
{
    if (!(s.DT || s.Type) || s.Asked)
        return true;
    int type = s.ReceiveType;
    DateTime when = s.OperDT;
    if (!s.Dialogs || !s.Dialogs->Query702TypeAndODT(type, when, s.DT))
        return false;
    s.ReceiveType = type;
    if (s.DT)
        s.OperDT = when;
    s.Asked = true;
    return true;
}

// The reason of withdrawal for a document that is not a return, asked for every row; a
// return leaves the code empty (the routine takes the reason from the outgoing documents).
bool ask391(const MarkRowView &r, MarkRunState &s)
{
    s.ReasonCode.clear();
    if (r.IsReturn())
        return true;
    QString code;
    if (!s.Dialogs
        || !s.Dialogs->QueryWithdrawalReason(code, QStringLiteral("Основание в приходе не является возвратным,\r\nнеобходимо указать причину "
                                                                  "вывода из оборота вручную")))
        return false;
    s.ReasonCode = code;
    return true;
}

MarkSendAction incomingBase(const char *name, MarkScope scope, const char *wait)
{
    MarkSendAction a;
    a.Name = QString::fromLatin1(name);
    a.Scope = scope;
    a.WaitText = QString::fromUtf8(wait);
    a.CheckOutcome = MarkFail::Skip;
    a.DeclineOutcome = MarkFail::Skip;
    a.DateCancelOutcome = MarkFail::Skip;
    a.InvoiceColumn = "ID_IN_INVOICES";
    a.MarkColumn = "ID_IN_INVOICES_MARKS";
    a.ErrorAlert = true;
    a.LooksAtStop = false;
    return a;
}

std::vector<MarkSendAction> incoming()
{
    std::vector<MarkSendAction> v;
    // 416, or 431 for a transfer, row by row.
    MarkSendAction a = incomingBase("ActionAccept", MarkScope::Rows, "Идет отправка запросов в МДЛП");
    a.Checks = {
        kindCheck("Невозможно послать запрос документа этого типа", returned, [](const MarkRowView &) { return true; }),
        kindCheck("Невозможно послать запрос на переброс, поскольку не найден ID адреса для отправляющего склада в системе МДЛП", transfer,
                  empty("SENDER_STORAGE_ID")),
        kindCheck("Невозможно послать запрос на переброс, поскольку не найден ID отправляющей организации в системе МДЛП", transfer,
                  empty("SENDER_ID")),
        kindCheck("Невозможно послать запрос на переброс, поскольку не найден ID адреса для получающего склада в системе МДЛП", transfer,
                  empty("RECEIVER_STORAGE_ID")),
        kindCheck("Невозможно послать запрос на переброс, поскольку не найден ID получающей организации", transfer, empty("RECEIVER_ID")),
        kindCheck("Невозможно послать запрос на переброс, ID организации разные в МДЛП, а переросы возможны только внутри одного предприятия",
                  transfer, [](const MarkRowView &r) { return r.S("RECEIVER_ID") != r.S("SENDER_ID"); }),
        kindCheck("Невозможно послать запрос на переброс, поскольку не указан SGTIN товара или SSCC", transfer, noCode),
        kindCheck("Невозможно послать запрос на обратный акцепт, поскольку не найден ID адреса для нашего контрагента в системе МДЛП",
                  ordinary, empty("SENDER_STORAGE_ID")),
        kindCheck("Невозможно послать запрос на обратный акцепт, поскольку не найден ID НАШЕГО адреса", ordinary, empty("RECEIVER_STORAGE_ID")),
        kindCheck("Невозможно послать запрос на обратный акцепт, поскольку не указан SGTIN товара или SSCC", ordinary, noCode),
        kindCheck("Невозможно послать запрос на обратный акцепт, поскольку указан SGTIN, извлеченный нами из SSCC", ordinary, bothCodes),
    };
    a.Questions = {{[](const MarkRowView &r, int n) { return single(n) && (r.IOStatus() == 1 || r.IOStatus() == 2); }, Q1In},
                   {[](const MarkRowView &r, int n) { return single(n) && ordinary(r) && r.IOStatus() >= 3; }, QAnsweredRows},
                   {othersIn, Q4}};
    a.Branch = [](const MarkRowView &r) {
        if (transfer(r))
            return MarkBranch{MdlpRoutine::In431, {}, QStringLiteral("Отправка переброса на строку: "), "ID_IN_INVOICES_MARKS", true, true,
                              [](MdlpSendCall &c, const MarkRowView &, const MarkRunState &) { c.IncomingDoc = true; }};
        return MarkBranch{MdlpRoutine::In416, {}, QStringLiteral("Отправка обратного акцепта на строку: "), "ID_IN_INVOICES_MARKS"};
    };
    a.Routines = {MdlpRoutine::In416, MdlpRoutine::In431};
    v.push_back(a);

    // The same by invoice.
    MarkSendAction b = incomingBase("ActionAcceptInvoice", MarkScope::Invoice, "");
    b.Checks = {
        kindCheck("Невозможно послать запрос на документ этого типа", returned, [](const MarkRowView &) { return true; }),
        a.Checks[1], a.Checks[3], a.Checks[5], a.Checks[6], a.Checks[7], a.Checks[8], a.Checks[9], a.Checks[10],
    };
    b.Questions = {{[](const MarkRowView &r, int) { return transfer(r) ? r.IOStatus() > 0 : (r.IOStatus() == 1 || r.IOStatus() == 2); }, Q1In},
                   {[](const MarkRowView &r, int) { return ordinary(r) && r.IOStatus() >= 3; }, QAnsweredInvoice}};
    b.Branch = [](const MarkRowView &r) {
        if (transfer(r))
            return MarkBranch{MdlpRoutine::In431, QStringLiteral("Идет отправка запроса на переброс по выбранной накладной в МДЛП"),
                              QStringLiteral("Отправка запроса на переброс в накладной: "), "ID_IN_INVOICES", true, true,
                              [](MdlpSendCall &c, const MarkRowView &, const MarkRunState &) { c.IncomingDoc = true; }};
        return MarkBranch{MdlpRoutine::In416, QStringLiteral("Идет отправка запроса на обратный акцепт по выбранной накладной в МДЛП"),
                          QStringLiteral("Отправка обратного акцепта в МДЛП на накладную: "), "ID_IN_INVOICES"};
    };
    b.Routines = a.Routines;
    v.push_back(b);

    // 701 by invoice and by rows.
    const std::vector<MarkCheck> confirm = {
        check("Невозможно послать подтверждение прямого акцепта, поскольку не найден ID адреса для нашего контрагента в системе МДЛП",
              empty("SENDER_STORAGE_ID")),
        check("Невозможно послать подтверждение прямого акцепта, поскольку не найден ID НАШЕГО адреса", empty("RECEIVER_STORAGE_ID")),
        check("Невозможно послать подтверждение прямого акцепта, поскольку не указан SGTIN товара или SSCC", noCode),
        check("Невозможно послать подтверждение прямого акцепта, поскольку указан SGTIN, извлеченный нами из SSCC", bothCodes),
    };
    MarkSendAction c = incomingBase("ActionConfirmInvoice", MarkScope::Invoice, "");
    c.Checks = {check("Невозможно послать подтверждение, поскольку это товар накладной переброса", transfer)};
    c.Checks.insert(c.Checks.end(), confirm.begin(), confirm.end());
    c.Questions = {{answered, Q3}};
    c.Branch = [](const MarkRowView &) {
        return MarkBranch{MdlpRoutine::In701, QStringLiteral("Идет отправка подтверждения прямого акцепта по выбранной накладной в МДЛП"),
                          QStringLiteral("Отправка подтверждения прямого акцепта в МДЛП на накладную: "), "ID_IN_INVOICES", false, false};
    };
    c.Routines = {MdlpRoutine::In701};
    v.push_back(c);
    MarkSendAction d = incomingBase("ActionConfirmSelected", MarkScope::Rows, "Идет отправка документов в МДЛП");
    d.Checks = {check("Невозможно послать подтверждение прямого акцепта, поскольку это товар накладной переброса", transfer)};
    d.Checks.insert(d.Checks.end(), confirm.begin(), confirm.end());
    d.Questions = {{[](const MarkRowView &r, int n) { return single(n) && r.IOStatus() >= 3; }, Q3}, {othersIn, Q4}};
    d.Branch = [](const MarkRowView &) {
        return MarkBranch{MdlpRoutine::In701, {}, QStringLiteral("Отправка подтверждения прямого акцепта на строку: "), "ID_IN_INVOICES_MARKS"};
    };
    d.Routines = {MdlpRoutine::In701};
    v.push_back(d);

    // 702 by invoice and by rows: the receive type and, in the dated variant, the date come
    // from the 702 dialog, shown until it is once confirmed.
    const QString notYet = QStringLiteral("Запрос еще не посылался для выбранного товара.\r\nРекомендуется сделать попытку послать обычный запрос.\r\nПродолжить?");
    const auto notSent = [](const MarkRowView &r, int) { return r.IOStatus() == 0; };
    const std::vector<MarkCheck> notice = {
        check("Невозможно послать уведомительный запрос схемы 702, поскольку не найден ID НАШЕГО адреса", empty("RECEIVER_STORAGE_ID")),
        check("Невозможно послать уведомительный запрос схемы 702, поскольку не найден ID НАШЕЙ организации", empty("RECEIVER_ID")),
        check("Невозможно послать уведомительный запрос схемы 702, поскольку не указан SGTIN или SSCC", noCode),
        check("Невозможно послать уведомительный запрос схемы 702, поскольку указан SGTIN, извлеченный нами из SSCC", bothCodes),
    };
    const auto fill702 = [](MdlpSendCall &c, const MarkRowView &, const MarkRunState &s) { c.ReceiveType = s.ReceiveType; };
    MarkSendAction n = incomingBase("Action702Invoice", MarkScope::Invoice,
                                    "Идет отправка запроса на уведомительный акцепт (702) по выбранной накладной в МДЛП");
    n.Checks = {check("Невозможно послать уведомительный запрос на документ этого типа", transfer)};
    n.Checks.insert(n.Checks.end(), notice.begin(), notice.end());
    n.Questions = {{notSent, notYet}, {answered, QAnsweredInvoice}};
    n.Date = MarkDateRule::None;
    n.DateStartsEmpty = true;
    n.Ask = ask702;
    n.Branch = [fill702](const MarkRowView &) {
        return MarkBranch{MdlpRoutine::In702, {}, QStringLiteral("Отправка уведомительного акцепта 702 в МДЛП на накладную: "), "ID_IN_INVOICES",
                          true, true, fill702};
    };
    n.Routines = {MdlpRoutine::In702};
    v.push_back(n);
    MarkSendAction ns = incomingBase("Action702Selected", MarkScope::Rows, "Идет отправка запросов в МДЛП");
    ns.Checks = {check("Невозможно послать уведомительный запрос для документа этого типа", [](const MarkRowView &r) { return !ordinary(r); })};
    ns.Checks.insert(ns.Checks.end(), notice.begin(), notice.end());
    ns.Questions = {{[](const MarkRowView &r, int k) { return single(k) && r.IOStatus() == 0; }, notYet},
                    {[](const MarkRowView &r, int k) { return single(k) && r.IOStatus() >= 3; }, QAnsweredRows},
                    {othersIn, Q4}};
    ns.Date = MarkDateRule::None;
    ns.DateStartsEmpty = true;
    ns.Ask = ask702;
    ns.Branch = [fill702](const MarkRowView &) {
        return MarkBranch{MdlpRoutine::In702, {}, QStringLiteral("Отправка уведомительного акцепта 702 на строку: "), "ID_IN_INVOICES_MARKS",
                          true, true, fill702};
    };
    ns.Routines = {MdlpRoutine::In702};
    v.push_back(ns);

    // 391 by invoice and by rows: the reason of a document that is not a return opens the row.
    const auto fill391 = [](MdlpSendCall &c, const MarkRowView &, const MarkRunState &s) { c.ReasonCode = s.ReasonCode; };
    MarkSendAction r = incomingBase("Action391Invoice", MarkScope::Invoice,
                                    "Идет отправка запроса повторный ввод (391) по выбранной накладной в МДЛП");
    r.AskBeforeChecks = true;
    r.Ask = ask391;
    r.Checks = {
        check("Невозможно послать запрос на повторный ввод, поскольку не найден ID НАШЕГО адреса", empty("RECEIVER_STORAGE_ID")),
        check("Невозможно послать запрос на повторный ввод, поскольку не найден ID НАШЕЙ организации", empty("RECEIVER_ID")),
        check("Невозможно послать запрос на повторный ввод, поскольку не указан SGTIN или SSCC", empty("SGTIN")),
    };
    r.Questions = {{notSent, notYet}, {answered, QAnsweredInvoice}};
    r.Branch = [fill391](const MarkRowView &) {
        return MarkBranch{MdlpRoutine::In391, {}, QStringLiteral("Отправка повторного ввода (391) в МДЛП на накладную: "), "ID_IN_INVOICES",
                          true, true, fill391};
    };
    r.Routines = {MdlpRoutine::In391};
    v.push_back(r);
    MarkSendAction rs = incomingBase("Action391Selected", MarkScope::Rows, "Идет отправка запросов в МДЛП");
    rs.AskBeforeChecks = true;
    rs.Ask = ask391;
    rs.Checks = {
        check("Невозможно послать запрос схемы 391, поскольку не найден ID НАШЕГО адреса", empty("RECEIVER_STORAGE_ID")),
        check("Невозможно послать запрос схемы 391, поскольку не найден ID НАШЕЙ организации", empty("RECEIVER_ID")),
        check("Невозможно послать запрос схемы 391, поскольку не указан SGTIN или SSCC", empty("SGTIN")),
    };
    rs.Questions = ns.Questions;
    rs.Branch = [fill391](const MarkRowView &) {
        return MarkBranch{MdlpRoutine::In391, {}, QStringLiteral("Отправка повторного ввода (391) на строку: "), "ID_IN_INVOICES_MARKS", true,
                          true, fill391};
    };
    rs.Routines = {MdlpRoutine::In391};
    v.push_back(rs);

    // 252 by rows: the refusal text once per run.
    MarkSendAction e = incomingBase("ActionRefusal", MarkScope::Rows, "Идет отправка запроса отмены в МДЛП");
    e.Checks = {
        check("Невозможно послать запрос отмены, поскольку это товар накладной возврата или переброса",
              [](const MarkRowView &r) { return !ordinary(r); }),
        check("Невозможно послать запрос отмены, поскольку не найден ID адреса для нашего контрагента в системе МДЛП", empty("SENDER_STORAGE_ID")),
        check("Невозможно послать запрос отмены, поскольку не найден ID нашего контрагента в системе МДЛП", empty("SENDER_ID")),
        check("Невозможно послать запрос отмены, поскольку не найден ID НАШЕГО адреса", empty("RECEIVER_STORAGE_ID")),
        check("Невозможно послать запрос отмены, поскольку не найден ID НАШЕЙ организации", empty("RECEIVER_ID")),
        check("Невозможно послать запрос отмены, поскольку не указан SGTIN товара или SSCC", noCode),
        check("Невозможно послать запрос отмены, поскольку указан SGTIN, извлеченный нами из SSCC", bothCodes),
    };
    e.Ask = askRefusal;
    e.Branch = [](const MarkRowView &) {
        return MarkBranch{MdlpRoutine::In252, {}, QStringLiteral("Отправка запроса отмены на строку: "), "ID_IN_INVOICES_MARKS", true, true,
                          [](MdlpSendCall &c, const MarkRowView &, const MarkRunState &s) { c.RefusalText = s.Text; }};
    };
    e.Routines = {MdlpRoutine::In252};
    v.push_back(e);

    // 912 by rows: the SSCC of the row and the organisation whose account is used.
    MarkSendAction f = incomingBase("ActionUNpackSSCC", MarkScope::Rows, "Идет разагрегация упаковки ");
    f.Checks = {
        check("В выбранной строке не указан SSCC", empty("BOXNUMBER")),
        check("Для запуска разагрегации необходимо выбрать строку с SSCC, а не с SGTIN (в строке должен быть SSCC, а SGTIN должен быть пуст)",
              [](const MarkRowView &r) { return !r.Empty("SGTIN"); }),
    };
    f.Questions = {{[](const MarkRowView &r, int) { return r.IOStatus() >= 7; }, QStringLiteral("Данный SSCC уже был разагрегирован!\r\nПродолжить?"),
                    QStringLiteral("Остановлено пользователем")}};
    f.Branch = [](const MarkRowView &) {
        return MarkBranch{MdlpRoutine::In912, {}, {}, nullptr, true, true, [](MdlpSendCall &c, const MarkRowView &r, const MarkRunState &) {
                              c.SSCC = r.S("BOXNUMBER");
                              c.IdOrg = r.N("ID_PARENT_ORG") != 0 ? r.N("ID_PARENT_ORG") : r.N("ID_STORAGE");
                          }};
    };
    f.WaitWithBox = true;
    f.Routines = {MdlpRoutine::In912};
    v.push_back(f);
    return v;
}

} // namespace

const std::vector<MarkSendAction> &IncomingMarkActions()
{
    static const std::vector<MarkSendAction> v = incoming();
    return v;
}

namespace {

// The texts of one list of moves, destruction or withdrawals.
struct MovesTexts
{
    MdlpRoutine Routine;
    const char *RowWait, *RowLine, *InvoiceWait, *InvoiceLine;
    bool StopOnDateCancel; // else the next row
    bool Q1AnyStatus;      // the whole invoice's Q1: status above 0, else 1 or 2
};

bool reasonValue(const MarkRowView &r, const char *sql)
{
    const Variant v = DM()->QueryValue(QString::fromLatin1(sql), {Variant(r.N("ID_DOC_REASONS"))});
    return !v.isNullOrEmpty() && v.toInt64() != 0;
}
bool noSenderPlace(const MarkRowView &r) { return r.Empty("SENDER_STORAGE_ID"); }
bool noSender(const MarkRowView &r) { return r.Empty("SENDER_ID"); }
bool noMarkCode(const MarkRowView &r) { return r.Empty("SGTIN") && r.Empty("BOXNUMBER"); }

std::vector<MarkSendAction> movesActions(const MovesTexts &t, std::vector<MarkCheck> rowChecks, std::vector<MarkCheck> invoiceChecks)
{
    MarkSendAction a;
    a.Name = QStringLiteral("ActionAccept");
    a.WaitText = QString::fromUtf8(t.RowWait);
    a.Checks = std::move(rowChecks);
    a.Questions = {{[](const MarkRowView &r, int n) { return n == 1 && r.IOStatus() > 0; }, Q1},
                   {[](const MarkRowView &r, int n) { return n == 1 && othersOpen(r); }, Q4}};
    a.Date = MarkDateRule::EveryRowPrefilled;
    a.DateCancelOutcome = t.StopOnDateCancel ? MarkFail::Stop : MarkFail::Skip;
    const MdlpRoutine routine = t.Routine;
    const QString rowLine = QString::fromUtf8(t.RowLine);
    a.Branch = [routine, rowLine](const MarkRowView &) { return MarkBranch{routine, {}, rowLine, "ID"}; };
    a.Routines = {routine};

    MarkSendAction b;
    b.Name = QStringLiteral("ActionAcceptInvoice");
    b.Scope = MarkScope::Invoice;
    b.Checks = std::move(invoiceChecks);
    if (t.Q1AnyStatus)
        b.Questions = {{[](const MarkRowView &r, int) { return r.IOStatus() > 0; }, Q1}};
    else
        b.Questions = {{requested, Q1}};
    const QString invoiceWait = QString::fromUtf8(t.InvoiceWait), invoiceLine = QString::fromUtf8(t.InvoiceLine);
    b.Branch = [routine, invoiceWait, invoiceLine](const MarkRowView &) {
        return MarkBranch{routine, invoiceWait, invoiceLine, "ID_OUT_INVOICES"};
    };
    b.Routines = {routine};
    return {a, b};
}

std::vector<MarkSendAction> internalActions()
{
    const char *pre = "Невозможно послать запрос на переброс, поскольку ";
    auto c = [pre](const char *rest, std::function<bool(const MarkRowView &)> f) {
        return MarkCheck{std::move(f), QString::fromUtf8(pre) + QString::fromUtf8(rest)};
    };
    const std::vector<MarkCheck> v = {
        c("это товар не из накладной переброса", [](const MarkRowView &r) { return !r.IsTransfer(); }),
        c("не найден ID адреса для отправляющего склада в системе МДЛП", noSenderPlace),
        c("не найден ID отправляющей организации в системе МДЛП", noSender),
        c("не найден ID адреса для получающего склада в системе МДЛП", [](const MarkRowView &r) { return r.Empty("RECEIVER_STORAGE_ID"); }),
        c("не найден ID получающей организации", [](const MarkRowView &r) { return r.Empty("RECEIVER_ID"); }),
        check("Невозможно послать запрос на переброс, ID организации разные в МДЛП, а переросы возможны только внутри одного предприятия",
              [](const MarkRowView &r) { return r.S("RECEIVER_ID") != r.S("SENDER_ID"); }),
        c("не указан SGTIN товара или SSCC", noMarkCode),
    };
    const MarkCheck samePlace = c("оба склада имеют одинаковый ID в системе МДЛП",
                                  [](const MarkRowView &r) { return r.S("SENDER_STORAGE_ID") == r.S("RECEIVER_STORAGE_ID"); });
    return movesActions({MdlpRoutine::Out431, "Идет отправка запроса на переброс в МДЛП", "Отправка переброса на строку: ",
                         "Идет отправка запроса на переброс по выбранной накладной в МДЛП",
                         "Отправка запроса на переброс в накладной: ", true, false},
                        v, {v[0], v[1], v[2], v[3], samePlace, v[4], v[5], v[6]});
}

std::vector<MarkCheck> destructionChecks()
{
    return {
        check("Невозможно отправить на уничтожение, поскольку основание имеет не подходящий тип",
              [](const MarkRowView &r) { return !reasonValue(r, "select mdlp_destruction_type from doc_reasons where id = :id"); }),
        check("Невозможно отправить на уничтожение, поскольку не найден ID адреса для отправляющего склада в системе МДЛП", noSenderPlace),
        check("Невозможно отправить на уничтожение, поскольку не найден ID отправляющей организации в системе МДЛП", noSender),
        check("Невозможно отправить на уничтожение, поскольку не указан SGTIN товара или SSCC", noMarkCode),
    };
}

std::vector<MarkCheck> withdrawalChecks(const char *pre, const char *first, std::function<bool(const MarkRowView &)> firstFails)
{
    auto c = [pre](const char *rest, std::function<bool(const MarkRowView &)> f) {
        return MarkCheck{std::move(f), QString::fromUtf8(pre) + QString::fromUtf8(rest)};
    };
    return {c(first, std::move(firstFails)), c("не найден ID адреса для отправляющего склада в системе МДЛП", noSenderPlace),
            c("не найден ID отправляющей организации в системе МДЛП", noSender), c("не указан SGTIN товара или SSCC", noMarkCode)};
}

} // namespace

const std::vector<MarkSendAction> &InternalMarkActions()
{
    static const std::vector<MarkSendAction> v = internalActions();
    return v;
}

const std::vector<MarkSendAction> &DestructionMarkActions()
{
    static const std::vector<MarkSendAction> v = [] {
        std::vector<MarkCheck> invoice = destructionChecks();
        // The whole invoice first needs its reason to exist.
        invoice.insert(invoice.begin(), check("Невозможно отправить на уничтожение, поскольку основание имеет не подходящий тип",
                                              [](const MarkRowView &r) {
                                                  return DM()->QueryValue(QStringLiteral("select id from doc_reasons where id = :id"),
                                                                          {Variant(r.N("ID_DOC_REASONS"))})
                                                      .isNullOrEmpty();
                                              }));
        return movesActions({MdlpRoutine::Out541, "Идет отправка на уничтожение в МДЛП", "Отправка на уничтожение на строку: ",
                             "Идет отправка на уничтожение по выбранной накладной в МДЛП", "Отправка на уничтожение в накладной: ",
                             true, false},
                            destructionChecks(), invoice);
    }();
    return v;
}

const std::vector<MarkSendAction> &WithdrawalMarkActions()
{
    static const std::vector<MarkSendAction> v = [] {
        const auto checks = withdrawalChecks("Невозможно послать запрос на списание, поскольку ",
                                             "не указан тип списания в системе МДЛП",
                                             [](const MarkRowView &r) { return r.N("MDLP_WITHDRAWAL_TYPE") == 0; });
        return movesActions({MdlpRoutine::Out552, "Идет отправка списания в МДЛП", "Отправка списания на строку: ",
                             "Идет отправка запроса на списание по выбранной накладной в МДЛП",
                             "Отправка запроса на списание в накладной: ", false, true},
                            checks, checks);
    }();
    return v;
}

const std::vector<MarkSendAction> &WithdrawalWOKKTMarkActions()
{
    static const std::vector<MarkSendAction> v = [] {
        const auto notWOKKT = [](const MarkRowView &r) {
            return !reasonValue(r, "select mdlp_withdrawal_wo_kkt from doc_reasons where id = :id");
        };
        return movesActions({MdlpRoutine::Out512, "Идет отправка расходного документа в МДЛП", "Отправка запроса на строку: ",
                             "Идет отправка запроса по выбранной накладной в МДЛП", "Отправка запроса по накладной: ", false, true},
                            withdrawalChecks("Невозможно послать запрос отправки документа, поскольку ",
                                             "основание не помечено как \"продажи мимо ККТ\"", notWOKKT),
                            withdrawalChecks("Невозможно послать запрос на отпуск по документу, поскольку ",
                                             "основание не помечено как документ, отличный от кассового чека", notWOKKT));
    }();
    return v;
}
