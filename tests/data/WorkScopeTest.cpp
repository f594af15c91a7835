// The unit-of-work scope and the end actions of transactions, on embedded databases made by
// the fixture; what is stored is read through a second attachment.
#include "FibHelpers.h"
#include "TestDatabase.h"
#include "UibHelpers.h"
#include "WorkScope.h"

using namespace fb;

namespace {

// The statement runs in the given transaction, so the row shares its fate and is stored only if it
// commits. The parameters are set by position: 0 is :s and 1 is :i.
void insertRow(Transaction *tr, const QString &section, const QString &ident = QStringLiteral("k"))
{
    Statement q(nullptr, tr);
    q.SetSQL(QStringLiteral("insert into ini (fsection, ident) values (:s, :i)"));
    q.SetParam(0, section);
    q.SetParam(1, ident);
    q.Execute();
}

} // namespace

class data_WorkScope : public DbTest
{
protected:
    // Other() is a second attachment, so it sees committed rows only: a row still pending in a
    // test's transaction counts as 0 here.
    int stored(const QString &section)
    {
        return fib::FIBQueryValueDB(QStringLiteral("select count(*) from ini where fsection = ?"), {section}, Other()).toInt();
    }
};

TEST_F(data_WorkScope, CommitsOnlyWhatItBeganAndRollsBackWhenLeftByAnError)
{
    enum Over { OwnTransaction, InactiveTransaction, CallersTransaction };
    enum Inner { NoInner, InnerCommits, InnerLeftByError };
    struct Case
    {
        const char *name;
        Over over;
        Inner inner;
        bool outerThrows;
        bool activeAfterScope; // the caller's transaction after the scope
        bool callerCommits;    // what the caller then does with it
        int rows;              // rows stored in the end
    };
    // Cases without an inner scope insert one row and store 1 or 0; with one, two inserts run and
    // the count is 2 or 0. When the caller began the transaction, the scope's Commit stores
    // nothing by itself and the count follows callerCommits.
    const Case cases[] = {
        {"own transaction committed", OwnTransaction, NoInner, false, false, false, 1},
        {"own transaction left by an error", OwnTransaction, NoInner, true, false, false, 0},
        {"started by the scope, committed", InactiveTransaction, NoInner, false, false, false, 1},
        {"started by the scope, left by an error", InactiveTransaction, NoInner, true, false, false, 0},
        {"caller's transaction, scope commits, caller commits", CallersTransaction, NoInner, false, true, true, 1},
        {"caller's transaction, scope commits, caller rolls back", CallersTransaction, NoInner, false, true, false, 0},
        {"caller's transaction left by an error, caller rolls back", CallersTransaction, NoInner, true, true, false, 0},
        {"nested: only the outer commit ends it", InactiveTransaction, InnerCommits, false, false, false, 2},
        {"nested: an inner error does not roll back the outer work", InactiveTransaction, InnerLeftByError, false, false, false, 2},
        {"nested: the outer error rolls back the inner's commit", InactiveTransaction, InnerCommits, true, false, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The case name serves as the section, so each case counts its own rows in the table they
        // share.
        const QString section = QString::fromUtf8(c.name);
        // This object exists in every case but is started by hand only for CallersTransaction.
        // With OwnTransaction it stays idle, so its Active() is false at the end.
        Transaction callers(nullptr, db());
        fib::SetFibTransactionParams(&callers, true, false);
        if (c.over == CallersTransaction)
            callers.StartTransaction();
        Transaction *tr = nullptr;
        try {
            WorkScope outer = c.over == OwnTransaction ? WorkScope(db(), true) : WorkScope(&callers);
            tr = outer.transaction();
            EXPECT_TRUE(tr->Active());
            EXPECT_EQ(outer.StartedHere(), c.over != CallersTransaction);
            insertRow(tr, section);
            if (c.inner != NoInner) {
                // The inner error is caught here, so the outer scope goes on to its Commit. The
                // inner scope is destroyed before the handler runs and must leave tr active; both
                // rows are then stored, which gives the 2 in the table.
                try {
                    WorkScope inner(tr);
                    EXPECT_FALSE(inner.StartedHere());
                    insertRow(tr, section, QStringLiteral("inner"));
                    if (c.inner == InnerLeftByError)
                        throw Exception(QStringLiteral("сбой внутри"));
                    inner.Commit();
                } catch (const Exception &) {
                }
                EXPECT_TRUE(tr->Active()) << "an inner scope never ends the transaction";
            }
            // Throwing here destroys outer without a Commit before the handler is entered, so the
            // checks after the try block see what its destructor left.
            if (c.outerThrows)
                throw Exception(QStringLiteral("сбой"));
            outer.Commit();
        } catch (const Exception &) {
        }
        EXPECT_EQ(callers.Active(), c.activeAfterScope);
        // The transaction has to be ended before the count below, which sees committed rows only.
        if (callers.Active()) {
            if (c.callerCommits)
                callers.Commit();
            else
                callers.Rollback();
        }
        EXPECT_EQ(stored(section), c.rows);
    }
}

TEST_F(data_WorkScope, AMovedScopeCarriesTheWorkAndTheMovedFromOneDoesNothing)
{
    Transaction tr(nullptr, db());
    WorkScope first(&tr);
    insertRow(&tr, QStringLiteral("moved"));
    WorkScope second(std::move(first));
    first.Commit(); // nothing: the work went to second
    EXPECT_TRUE(tr.Active());
    EXPECT_EQ(second.transaction(), &tr);
    EXPECT_TRUE(second.StartedHere());
    // The right side opens a transaction of its own. The assignment drops the unit over tr and its
    // pending row with it, so of the two rows named "moved" just the second is stored and the
    // count is 1.
    second = WorkScope(db(), true); // leaving the first unit rolls it back
    EXPECT_FALSE(tr.Active());
    insertRow(second.transaction(), QStringLiteral("moved"));
    second.Commit();
    EXPECT_EQ(stored(QStringLiteral("moved")), 1);
}

TEST_F(data_WorkScope, ATransactionDestroyedByAnErrorStoresNothingWhileThePacksKeepTheirEndActions)
{
    // Our own transaction with a pending insert, destroyed while an exception unwinds.
    try {
        Transaction tr(nullptr, db());
        insertRow(&tr, QStringLiteral("unwound"));
        throw Exception(QStringLiteral("сбой"));
    } catch (const Exception &) {
    }
    EXPECT_EQ(stored(QStringLiteral("unwound")), 0);

    // A detach with the transaction still active ends it the same way.
    {
        // side is declared before tr, so tr is destroyed first, while the database object it was
        // made with still exists.
        auto side = testdb::Attach(path());
        Transaction tr(nullptr, side.get());
        insertRow(&tr, QStringLiteral("detached"));
        side->Detach();
        EXPECT_FALSE(tr.Active());
    }
    EXPECT_EQ(stored(QStringLiteral("detached")), 0);

    // The UIB pack: a write transaction rolls back, a read one keeps the pack's commit.
    {
        // Neither transaction is ended by hand: leaving the block destroys them and DefaultAction
        // takes effect. The write one is set to Rollback, so its row is gone when the count is
        // read.
        std::unique_ptr<Transaction> write(uib::NewUIBTransaction(nullptr, db(), true, false));
        EXPECT_EQ(write->DefaultAction, EndAction::Rollback);
        insertRow(write.get(), QStringLiteral("uib"));
        std::unique_ptr<Transaction> read(uib::NewUIBTransaction(nullptr, db(), false, false));
        EXPECT_EQ(read->DefaultAction, EndAction::Commit);
    }
    EXPECT_EQ(stored(QStringLiteral("uib")), 0);
}
