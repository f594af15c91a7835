#pragma once
// A row held by another workstation: a second attachment changes it in a write transaction
// that stays open until the holder goes (then it is rolled back).
#include "FibHelpers.h"

class RowLockedElsewhere
{
public:
    RowLockedElsewhere(const QString &databasePath, const QString &table, qint64 id)
    {
        fib::CheckIdentifier(table, QStringLiteral("таблицы"));
        FDb.DatabaseName = databasePath;
        FDb.Attach();
        FTr = std::make_unique<fb::Transaction>(nullptr, &FDb);
        fib::SetFibTransactionParams(FTr.get(), true, false);
        FTr->StartTransaction();
        fib::FibExecSQLTr(QStringLiteral("update ") + table + QStringLiteral(" set id = id where id = :id"), {id}, FTr.get());
    }
    ~RowLockedElsewhere()
    {
        FTr->Rollback();
        FTr.reset();
        FDb.Detach();
    }
    RowLockedElsewhere(const RowLockedElsewhere &) = delete;
    RowLockedElsewhere &operator=(const RowLockedElsewhere &) = delete;

private:
    fb::Database FDb;
    std::unique_ptr<fb::Transaction> FTr;
};
