#pragma once
// The run of a sending action of the marks windows: the rows are checked in the action's
// order, its questions asked, the operation date taken by its rule, one routine of the sender
// port called per row or per invoice, every step written to the log, and the list reloaded.
// The actions are data (MarkSendAction); the engine is one for all of them.
#include "MdlpSenders.h"

#include <QStringList>
#include <functional>
#include <map>
#include <optional>
#include <vector>

class MemDataSet;
class QObject;

// The row of the run, read through a cursor of its own.
struct MarkRowView
{
    MemDataSet &Table;
    // The document kinds (the reasons' invoice type) read in this run, by reason; null: read every time.
    std::map<qint64, int> *Kinds = nullptr;
    QString S(const char *Column) const;
    qint64 N(const char *Column) const;
    bool Empty(const char *Column) const { return S(Column).isEmpty(); }
    int IOStatus() const { return static_cast<int>(N("IO_STATUS")); }
    // The invoice type of the row's reason (1 a transfer, 2 a return), read once per reason and run.
    int ReasonType() const;
    bool IsTransfer() const { return ReasonType() == 1; }
    bool IsReturn() const { return ReasonType() == 2; }
    bool IsReturnOrTransfer() const { return ReasonType() == 1 || ReasonType() == 2; }
};

enum class MarkScope { Rows, Invoice };
// What a failed check, a declined question or a cancelled date does: skip the row, stop the
// run (the list is reloaded), or end the action (no reload).
enum class MarkFail { Skip, Stop, End };
enum class MarkDateRule { None, OncePerRun, EveryRowPrefilled };

struct MarkCheck
{
    std::function<bool(const MarkRowView &)> Fails;
    QString Text;
    // The document kind the check belongs to (empty: every row).
    std::function<bool(const MarkRowView &)> Applies = {};
    // An outcome of its own instead of the action's.
    std::optional<MarkFail> Own = std::nullopt;
};

// The windows' own dialogs a run asks through: the parameters of the posting notice 702 and
// the reason of withdrawal from circulation.
class IMarkSendDialogs
{
public:
    virtual ~IMarkSendDialogs() = default;
    // The receive type (1 to 3) and, when DateEditable, the operation date; false: cancelled,
    // nothing changed.
    virtual bool Query702TypeAndODT(int &ReceiveType, DateTime &OperDT, bool DateEditable) = 0;
    // The reason's code ("1" to "10"); false: cancelled, Code empty.
    virtual bool QueryWithdrawalReason(QString &Code, const QString &Caption) = 0;
};

// What a run keeps between its rows: the operation date, a typed text, a chosen code or type,
// the variant it runs in and the dialogs it asks through.
struct MarkRunState
{
    DateTime OperDT = 0;
    QString Text;
    int ReceiveType = 0;
    QString ReasonCode;
    bool Asked = false;
    bool DT = false, Type = false;
    IMarkSendDialogs *Dialogs = nullptr;
};

struct MarkQuestion
{
    // Rows: the number of keys of the run is given too.
    std::function<bool(const MarkRowView &, int KeyCount)> When;
    QString Text;
    QString Declined = {}; // the log line of a declined question; empty: "Запрос остановлен пользователем"
};

// What is sent for a row: the routine, its wait text (empty: the run's), the log line before
// the call (followed by the value of LineColumn), "Документ создан: " after it and the alert
// "Дождитесь тикета".
struct MarkBranch
{
    MdlpRoutine Routine = MdlpRoutine::Out415;
    QString WaitText;
    QString Line;
    const char *LineColumn = "ID";
    bool DocumentLine = true;
    bool Ticket = true;
    // The routine's own arguments from the row and the run.
    std::function<void(MdlpSendCall &, const MarkRowView &, const MarkRunState &)> Fill = {};
};

struct MarkSendAction
{
    QString Name; // the plain action's object name
    MarkScope Scope = MarkScope::Rows;
    QString WaitText;
    std::vector<MarkCheck> Checks;
    MarkFail CheckOutcome = MarkFail::Stop;
    std::vector<MarkQuestion> Questions;
    MarkFail DeclineOutcome = MarkFail::Stop;
    MarkDateRule Date = MarkDateRule::OncePerRun; // the rule of the DT variant
    MarkFail DateCancelOutcome = MarkFail::Stop;
    std::function<MarkBranch(const MarkRowView &)> Branch;
    // A prompt of the action after the date (a reason, a text); false: cancelled, as the date.
    std::function<bool(const MarkRowView &, MarkRunState &)> Ask = {};
    bool AskBeforeDate = false;
    bool AskBeforeChecks = false; // the prompt opens the row, before its checks
    bool DateStartsEmpty = false; // the run's date starts as 0 (the date dialog opens without one)
    const char *InvoiceColumn = "ID_OUT_INVOICES";
    const char *MarkColumn = "ID";
    bool LooksAtStop = true;
    bool WaitWithBox = false; // the wait text ends with the current row's SSCC
    bool ErrorAlert = false; // a failure is shown as an error, else as a warning
    // The routines the action may call (its buttons are enabled when the port offers the first).
    std::vector<MdlpRoutine> Routines;
};

struct MarkSendContext
{
    MemDataSet *Table = nullptr;
    QStringList Keys;         // the selection, or the current row's ID
    QString Current;          // the current row's ID
    bool DT = false;          // the variant with the operation date
    bool Type = false;        // the variant asking the kind of the operation (702)
    IMarkSendDialogs *Dialogs = nullptr;
    IMdlpSenders *Port = nullptr;
    QObject *WaitOwner = nullptr;
    std::function<void(const QString &Text, bool Warning, bool Error)> Log;
    std::function<void()> Reload;
};

struct MarkSendSummary
{
    int Sent = 0, Skipped = 0;
    bool Stopped = false, Ended = false, Error = false;
};

MarkSendSummary RunMarkSend(const MarkSendAction &Action, MarkSendContext &Context);

// The sending actions of the incoming marks list (416/431, 701, 702, 391, 252, 912).
const std::vector<MarkSendAction> &IncomingMarkActions();
// The sending actions of the outgoing marks list.
const std::vector<MarkSendAction> &OutgoingMarkActions();
// The sending actions of the lists of moves (431), destruction (541), write-offs (552) and
// withdrawals outside the cash register (512): per row and for the whole invoice.
const std::vector<MarkSendAction> &InternalMarkActions();
const std::vector<MarkSendAction> &DestructionMarkActions();
const std::vector<MarkSendAction> &WithdrawalMarkActions();
const std::vector<MarkSendAction> &WithdrawalWOKKTMarkActions();
const MarkSendAction *FindMarkAction(const std::vector<MarkSendAction> &Actions, const QString &Name);
