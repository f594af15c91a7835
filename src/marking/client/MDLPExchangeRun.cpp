/*
 * Drives the exchange by handing one small lambda per stage to a single ExchangeRun object that
 * lives for the whole run. Journal wraps the loading stages and Process the handling stages; both
 * turn an exception into a hint and a log line and answer whether the run may go on. That answer
 * is false after a stop but stays true after an ordinary error, so one failed stage does not end
 * the chain. The stages share one wait window, one log and one set of kept connections. The setup
 * check comes before any of these is created.
 */
#include "MDLPExchangeRun.h"

#include "DMQueries.h"
#include "AppIniFile.h"
#include "DM.h"
#include "HttpRequest.h"
#include "MarkService.h"
#include "MDLPOrgData.h"
#include "MDLPUtilsUnit.h"
#include "MyDBIniFile.h"
#include "LogFileUnit.h"
#include "MDLPExchangeRunParts.h"
#include "MDLPIncomingNotices.h"
#include "MDLPJournalLoad.h"
#include "MDLPTickets.h"
#include "zvShowHintUnit.h"

#include <functional>

namespace {

const QString kStopped = QStringLiteral("Операция остановлена пользователем");

using Loader = std::function<void(int &, int &, int &, TMyWait *)>;
using Run = std::function<void(int &Total, int &Errors, int &Done, TMyWait *Wait)>;

class ExchangeRun
{
public:
    ExchangeRun()
        : FWait(QStringLiteral("Идет чтение и обработка документов в МДЛП"), nullptr, nullptr, true),
          FLog(QStringLiteral("MDLPLoadAndParseDocs"), false, 10000000)
    {
    }

    // A journal stage; false when the user stopped the run.
    bool Journal(const QString &name, const Loader &load, const QString &doneAlert)
    {
        begin(name);
        int total = 0, added = 0, updated = 0;
        bool stopped = false;
        // Captures the counters by reference, so a text built in a catch block shows what the
        // loader had stored in them before the exception.
        auto summary = [&] {
            return QStringLiteral("Прочитано: ") + QString::number(total) + QStringLiteral(", Добавлено: ") + QString::number(added)
                   + QStringLiteral(", Исправлено: ") + QString::number(updated);
        };
        try {
            load(total, added, updated, &FWait);
            // Polls once more after the loader returns, so a Stop pressed during its last steps is
            // reported like one that interrupted it.
            FWait.CheckStopAbort();
        } catch (EAbort &) {
            stopped = true;
            CreateHintW(summary(), kStopped);
            FLog.AddStr(kStopped + QStringLiteral(", ") + summary());
        } catch (ELockParam &e) {
            CreateHintW(e.message(), QStringLiteral("Операция уже проводится"));
            FLog.AddStr(e.message());
        } catch (Exception &e) {
            CreateHintE(e.message() + QStringLiteral("\r\n") + summary(), QStringLiteral("Ошибка"));
            FLog.AddStr(e.message());
        }
        // Reached after an error or a stop as well, so the total may be partial. An empty
        // doneAlert skips both the hint and the log line.
        if (!doneAlert.isEmpty()) {
            CreateHintI(doneAlert + QString::number(total));
            FLog.AddStr(QStringLiteral("Прочитано документов: ") + QString::number(total));
        }
        // An error or a held lock leaves stopped false, so the next stage still runs. Stopped()
        // also covers a stop that came after the last poll.
        return !stopped && !FWait.Stopped();
    }

    // A processing stage; false when the user stopped the run.
    bool Process(const QString &name, const QString &closing, const Run &run)
    {
        begin(name);
        int total = 0, errors = 0, done = 0;
        bool stopped = false;
        try {
            // The order here is total, errors, done. All three are int references, so the compiler
            // would not notice a swap in a lambda.
            run(total, errors, done, &FWait);
            FWait.CheckStopAbort();
        } catch (EAbort &) {
            stopped = true;
            CreateHintW(kStopped);
            FLog.AddStr(kStopped);
        } catch (ELockParam &e) {
            CreateHintW(e.message());
            FLog.AddStr(e.message());
        } catch (Exception &e) {
            CreateHintE(e.message());
            FLog.AddStr(e.message());
        }
        const QString t = QStringLiteral("Всего: ") + QString::number(total) + QStringLiteral(", обработано: ") + QString::number(done)
                          + QStringLiteral(", ошибок: ") + QString::number(errors);
        CreateHintI(closing + t);
        FLog.AddStr(QStringLiteral("Завершено: ") + t);
        return !stopped && !FWait.Stopped();
    }

private:
    void begin(const QString &name)
    {
        FLog.AddStr(name);
        FWait.SetAdvancedText(name);
    }

    // Every stage's requests to the service keep their connections for the next.
    THttpConnections FConnections;
    TMyWait FWait;
    TLogFile FLog;
};

} // namespace

QString MDLPExchangeSetupMissing()
{
    const bool sandbox = MDLPUsesSandbox();
    TAppIniFile *app = GetAppIniFile();
    if ((sandbox ? app->MDLPSandboxHost() : app->MDLPHost()).trimmed().isEmpty())
        return MDLPNoAddressText(sandbox);
    // Asked after the address, so one message names one missing thing. With no DM() the
    // organisation check is skipped.
    if (DM() && DM()->Marks().MDLPGetMainOrgs().empty())
        return QStringLiteral("Нет нашей организации для обмена с МДЛП: у организации-склада, которой подчинены склады "
                              "аптеки, укажите ID организации в МДЛП (")
            + QString::fromUtf8(kMDLPOrgCardField) + QLatin1Char(')');
    return QString();
}

void MDLPLoadAndParseDocs()
{
    // Nothing set up: one message instead of stages that each report nothing done.
    const QString missing = MDLPExchangeSetupMissing();
    if (!missing.isEmpty()) {
        CreateHintW(missing, QStringLiteral("Обмен с МДЛП не выполнен"));
        // A temporary log under the run's own log name, because returning here means no
        // ExchangeRun, and so no wait window, is ever made.
        TLogFile(QStringLiteral("MDLPLoadAndParseDocs"), false, 10000000).AddStr(missing);
        return;
    }
    ExchangeRun run;
    if (!run.Journal(QStringLiteral("Журналы входящих документов"),
                     [](int &t, int &a, int &u, TMyWait *w) { LoadIncomeJournal(t, a, u, 0, w); },
                     QStringLiteral("Импорт журнала входящих документов завершен\rВсего: ")))
        return;
    if (!run.Journal(QStringLiteral("Журналы исходящих документов (кроме ТЗ)"),
                     [](int &t, int &a, int &u, TMyWait *w) { LoadOutcomeJournal(t, a, u, odtAllExceptCash, 0, w); },
                     QString()))
        return;
    // With the setting off, the && skips the loading and the return together, and the run goes on
    // to the processing stages.
    if (DMIni()->MDLPLoadOutDocCashAuto()
        && !run.Journal(QStringLiteral("Журналы исходящих документов (чеки тз)"),
                        [](int &t, int &a, int &u, TMyWait *w) { LoadOutcomeJournal(t, a, u, odtCash, 0, w); },
                        QStringLiteral("Импорт журнала исходящих документов (чеки тз) завершен\rВсего: ")))
        return;
    if (!run.Process(QStringLiteral("Обработка входящих документов"),
                     QStringLiteral("Процедура обработки входящих документов завершена \r"),
                     [](int &t, int &e, int &d, TMyWait *w) { ParseIncomeDocs(false, w, 0, 0, t, e, d); }))
        return;
    if (!run.Process(QStringLiteral("Обработка исходящих документов"),
                     QStringLiteral("Процедура обработки исходящих документов  завершена \r"),
                     [](int &t, int &e, int &d, TMyWait *w) { ParseOutcomeDocs(false, w, 0, 0, t, e, d); }))
        return;
    // The answer is ignored because no stage follows. The start date is today moved back six
    // months: on 15 August it is 15 February.
    run.Process(QStringLiteral("Обработка исходящих тикетов"), QStringLiteral("Процедура обработки исходящих тикетов завершена \r"),
                [](int &t, int &e, int &d, TMyWait *w) { ParseOutcomeTickets(false, w, dt::IncMonth(dt::Date(), -6), 0, t, e, d); });
}
