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
//
// A register that says why rows stayed unregistered gives RegisteredSQL (a select with :id whose
// first column counts the row's registrations) and the line's text: a row that the procedure
// registered nothing for and that has no registration at all (a row registered earlier is not
// counted) is counted, and the closing alert adds the line, a colon and that count when it is
// not 0, then the hint line.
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
    static QString BadSeriesRegisteredSQL();
    // "Не найдено товаров по наименованию и производителю" and what the matching compares.
    static QString BadSeriesNotFoundText();
    static QString BadSeriesNotFoundHint();
    void SetNotFoundCheck(const QString &RegisteredSQL, const QString &Text, const QString &Hint);
    // The producer price register's two statements.
    static QString ProducerReestrDeleteSQL();
    static QString ProducerReestrRegisterSQL(bool ReReg);

    qint64 TotalRegistered() const { return FTotal; }
    qint64 NotFound() const { return FNotFound; }
    // Replaceable clock of the elapsed seconds (tests).
    std::function<qint64()> ElapsedSeconds;

protected:
    void Execute() override;

private:
    QList<qint64> FIDs;
    QString FDeleteSQL, FRegisterSQL;
    QString FRegisteredSQL, FNotFoundText, FNotFoundHint;
    bool FReReg;
    qint64 FTotal = 0;
    qint64 FNotFound = 0;
};
