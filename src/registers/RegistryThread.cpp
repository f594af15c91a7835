/*
 * Walks a fixed list of row IDs and runs a register's registration statement for each, with the
 * old registrations deleted first when asked, then composes the closing summary. The static
 * functions supply SQL and texts for two registers. A caller hands the statements to the
 * constructor and, if rows left without registrations are to be counted, calls SetNotFoundCheck
 * before starting the thread. Execute shares one transaction among its three statements, and its
 * finish lambda serves both the normal and the error path.
 */
#include "RegistryThread.h"

#include "Exceptions.h"
#include "FbClient.h"
#include "FbStatement.h"

#include <QElapsedTimer>

TMyRegistryThread::TMyRegistryThread(const QList<qint64> &IDs, const QString &DeleteSQL, const QString &RegisterSQL,
                                     bool ReReg)
    : TDBThread(true, enFibPlus), FIDs(IDs), FDeleteSQL(DeleteSQL), FRegisterSQL(RegisterSQL), FReReg(ReReg)
{
    DirectRows = true;
    SetIsUpdate(true);
    IsQuery = false;
    ShowReturnStringOnTerminate = true;
    ShowReturnStringWaitSec = 120;
    ReturnCaptionOnTerminate = QStringLiteral("Автоматическая регистрации реестра");
}

QString TMyRegistryThread::BadSeriesDeleteSQL()
{
    return QStringLiteral("delete from bad_series_reg where id_bad_series = :id");
}

// Re-registration passes 0 as the second argument, a plain run 1. ReReg has to match the
// constructor's value: Execute takes this text as it is and uses its own flag just for the delete
// step.
QString TMyRegistryThread::BadSeriesRegisterSQL(bool ReReg)
{
    return QStringLiteral("select result_count from register_bad_series(:id,") + (ReReg ? QLatin1Char('0') : QLatin1Char('1')) +
           QLatin1Char(')');
}

QString TMyRegistryThread::BadSeriesRegisteredSQL()
{
    return QStringLiteral("select count(*) from bad_series_reg where id_bad_series = :id");
}

QString TMyRegistryThread::BadSeriesNotFoundText()
{
    return QStringLiteral("Не найдено товаров по наименованию и производителю");
}

QString TMyRegistryThread::BadSeriesNotFoundHint()
{
    return QStringLiteral("(наименование с формой выпуска, производитель и страна записи сравниваются со справочником "
                          "товаров и глоссарием целиком, без учета регистра и знаков препинания)");
}

// Execute reads these fields while it runs, so they are set before the start. An empty
// RegisteredSQL leaves the check off: no extra select is run and FNotFound stays 0.
void TMyRegistryThread::SetNotFoundCheck(const QString &RegisteredSQL, const QString &Text, const QString &Hint)
{
    FRegisteredSQL = RegisteredSQL;
    FNotFoundText = Text;
    FNotFoundHint = Hint;
}

QString TMyRegistryThread::ProducerReestrDeleteSQL()
{
    return QStringLiteral("delete from registry_prices_reg where id_registry_prices = :id");
}

QString TMyRegistryThread::ProducerReestrRegisterSQL(bool ReReg)
{
    return QStringLiteral("select result_count from register_registry_prices(:id,") + (ReReg ? QLatin1Char('0') : QLatin1Char('1')) +
           QLatin1Char(')');
}

void TMyRegistryThread::Execute()
{
    QElapsedTimer timer;
    timer.start();
    FTotal = 0;
    FNotFound = 0;
    ConnectDB();
    fb::Transaction *tr = Transaction();
    fb::Statement del(nullptr, tr);
    fb::Statement reg(nullptr, tr);
    fb::Statement registered(nullptr, tr);
    del.SetSQL(FDeleteSQL);
    reg.SetSQL(FRegisterSQL);
    if (!FRegisteredSQL.isEmpty())
        registered.SetSQL(FRegisteredSQL);
    SetProgressMax(int(FIDs.size()));
    SetProgressText(QStringLiteral("Регистрация"));
    bool stopped = false;
    auto finish = [&] {
        // If StartTransaction itself failed, there is no active transaction to commit.
        if (tr->Active())
            tr->Commit();
        // Integer division drops the fraction, so 2999 ms is reported as 2 seconds.
        const qint64 secs = ElapsedSeconds ? ElapsedSeconds() : timer.elapsed() / 1000;
        const QString head = stopped ? QStringLiteral("Операция остановлена")
                                     : QStringLiteral("Операция перерегистрации по открытому списку завершена за ") +
                                           QString::number(secs) + QStringLiteral("с.");
        ReturnStringValue = head + QStringLiteral("\r\nЗарегистрировано позиций: ") + QString::number(FTotal);
        if (FNotFound > 0)
            ReturnStringValue += QStringLiteral("\r\n") + FNotFoundText + QStringLiteral(": ") + QString::number(FNotFound) +
                                 QStringLiteral(" строк") + (FNotFoundHint.isEmpty() ? QString() : QStringLiteral("\r\n") + FNotFoundHint);
    };
    try {
        StartTransaction();
        int n = 0;
        for (qint64 id : FIDs) {
            if (FReReg) {
                del.SetParam(QStringLiteral("id"), Variant(id));
                del.Execute();
            }
            reg.SetParam(QStringLiteral("id"), Variant(id));
            reg.Execute();
            // A registration select that returns no row counts as 0 registrations.
            const qint64 count = reg.Eof() ? 0 : reg.Value(0).toInt64();
            reg.Close();
            FTotal += count;
            // A count of 0 may also mean that the row was registered earlier, so the existing
            // registrations are looked up. Example: three IDs return 2, 0 and 0, the second
            // already has 5 registrations and the third none; FTotal becomes 2 and FNotFound 1.
            if (count == 0 && !FRegisteredSQL.isEmpty()) {
                registered.SetParam(QStringLiteral("id"), Variant(id));
                registered.Execute();
                if (registered.Eof() || registered.Value(0).toInt64() == 0)
                    ++FNotFound;
                registered.Close();
            }
            SetProgressPosition(++n);
            if (count > 0)
                SetProgressText(QStringLiteral("Зарегистрировано: ") + QString::number(FTotal));
            // Asked after the row is complete, so a stop cannot fall between a row's delete and
            // its new registration.
            if (CheckProgressStopping()) {
                stopped = true;
                break;
            }
        }
    } catch (...) {
        // The IDs after the failing one are not tried; the rethrow passes the original error on to
        // the base thread.
        finish();
        throw;
    }
    finish();
}
