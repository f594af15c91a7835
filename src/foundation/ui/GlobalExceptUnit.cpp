/*
 * Turns an uncaught exception into an error file and, where windows are possible, a modal report.
 * Event delivery runs inside NotifyGuarded, which catches what a receiver throws and passes it to
 * MyExcClass; the terminate handler feeds the same two entry points, and both go on to report().
 * They share one process-wide flag, so an exception that arrives while another is being reported,
 * on whatever thread, is only printed to stderr.
 */
#include "GlobalExceptUnit.h"

#include "ExceptForm.h"

#include <QThread>
#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {
std::atomic<bool> gInHandler{false};

// Marks the handler busy for its duration; false when it already was.
class HandlerGuard
{
public:
    // exchange() sets the flag and returns its old value in one step, so two threads cannot both
    // enter.
    HandlerGuard() : FEntered(!gInHandler.exchange(true)) {}
    ~HandlerGuard()
    {
        // Only the guard that set the flag clears it; a refused inner guard would otherwise reopen
        // the handler while the outer report is still running.
        if (FEntered)
            gInHandler = false;
    }
    bool entered() const { return FEntered; }

private:
    bool FEntered;
};

void printToStderr(const TExceptionInfo &info)
{
    std::fprintf(stderr, "%s: %s\n", info.ClassName.toLocal8Bit().constData(), info.Message.toLocal8Bit().constData());
}

bool canShowWindows()
{
    // The cast gives null for a missing or windowless application object, and && then stops before
    // instance()->thread() is called.
    return qobject_cast<QApplication *>(QCoreApplication::instance())
        && QThread::currentThread() == QCoreApplication::instance()->thread();
}

void report(QObject *Sender, TExceptionInfo info, const std::exception *E)
{
    if (info.Stack.isEmpty())
        info.Stack = CurrentStack();
    // The file is written before any window is built, so the record exists even if the window or
    // the hook fails.
    SaveErrorReport(info.Message, info.ClassName, info.Stack);
    if (!canShowWindows()) {
        printToStderr(info);
        return;
    }
    TExceptForm form;
    // The form is filled before the hook runs and shown after it. E is null for values that are
    // not std::exception, and the hook is then skipped.
    form.SetException(info, Sender);
    if (E && ExceptionHook()) {
        try {
            ExceptionHook()(Sender, *E);
        } catch (...) {
            // The hook's own failure must not hide the report.
            std::fprintf(stderr, "exception hook failed\n");
        }
    }
    form.exec();
}

void terminateHandler()
{
    // A second entry, from another thread or from a failure during the report, goes straight to
    // abort().
    static std::atomic<bool> once{false};
    if (!once.exchange(true)) {
        // Null when terminate was called with no exception in flight; there is nothing to report
        // then.
        if (auto ep = std::current_exception()) {
            try {
                std::rethrow_exception(ep);
            } catch (const std::exception &e) {
                MyExcClass::MyGlobalExcept(nullptr, e);
            } catch (...) {
                MyExcClass::MyGlobalExceptUnknown(nullptr);
            }
        }
    }
    std::abort();
}
} // namespace

void MyExcClass::MyGlobalExcept(QObject *Sender, const std::exception &E)
{
    TExceptionInfo info = DescribeException(E);
    // Tested before the guard, so a silent exception neither takes the flag nor prints anything.
    if (info.Silent)
        return;
    HandlerGuard guard;
    if (!guard.entered()) {
        printToStderr(info);
        return;
    }
    report(Sender, std::move(info), &E);
}

void MyExcClass::MyGlobalExceptUnknown(QObject *Sender)
{
    TExceptionInfo info;
    info.Message = QStringLiteral("Неизвестная ошибка");
    info.ClassName = QStringLiteral("Exception");
    HandlerGuard guard;
    if (!guard.entered()) {
        printToStderr(info);
        return;
    }
    report(Sender, std::move(info), nullptr);
}

bool NotifyGuarded(QObject *receiver, const std::function<bool()> &deliver)
{
    try {
        return deliver();
    } catch (const std::exception &e) {
        MyExcClass::MyGlobalExcept(receiver, e);
    } catch (...) {
        MyExcClass::MyGlobalExceptUnknown(receiver);
    }
    return false;
}

TzvApplication::TzvApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool TzvApplication::notify(QObject *receiver, QEvent *event)
{
    // Caught here because exceptions must not travel through Qt's event loop.
    return NotifyGuarded(receiver, [&] { return QApplication::notify(receiver, event); });
}

void InstallGlobalExceptionHandler()
{
    std::set_terminate(terminateHandler);
}

void ShowScriptErrorReport(const TScriptErrorRec &rec)
{
    TExceptForm form;
    form.SetScriptError(rec);
    form.exec();
}
