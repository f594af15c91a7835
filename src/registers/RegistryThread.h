#pragma once
// The automatic registration of a register's listed rows in a background thread: for every
// listed ID (a snapshot taken when the thread is made) it optionally deletes the row's old
// registrations (re-registration) and runs the register's registration procedure, summing its
// result count. One write transaction on the thread's own attachment; whatever was done is
// committed at the end, after Stop and after an error. The closing alert reads "Операция
// остановлена" or "Операция перерегистрации по открытому списку завершена за Nс.", a line
// break and "Зарегистрировано позиций: " with the total, headed "Автоматическая регистрации
// реестра", for 120 seconds.
//
// The statements are arguments, so every register with registrations uses this class:
// DeleteSQL with :id, RegisterSQL a select with :id whose first column is the count.
#include "DBThread.h"

#include <QList>

class TMyRegistryThread : public TDBThread
{
    Q_OBJECT
public:
    TMyRegistryThread(const QList<qint64> &IDs, const QString &DeleteSQL, const QString &RegisterSQL, bool ReReg);

    // The rejected-series register's two statements.
    static QString BadSeriesDeleteSQL();
    static QString BadSeriesRegisterSQL(bool ReReg);
    // The producer price register's two statements.
    static QString ProducerReestrDeleteSQL();
    static QString ProducerReestrRegisterSQL(bool ReReg);

    qint64 TotalRegistered() const { return FTotal; }
    // Replaceable clock of the elapsed seconds (tests).
    std::function<qint64()> ElapsedSeconds;

protected:
    void Execute() override;

private:
    QList<qint64> FIDs;
    QString FDeleteSQL, FRegisterSQL;
    bool FReReg;
    qint64 FTotal = 0;
};
