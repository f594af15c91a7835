#include "Balances.h"

#include "DBThread.h"
#include "KeptReads.h"

#include "DocNumbering.h"
#include "FbOneCall.h"
#include "FibHelpers.h"
#include "UibHelpers.h"
#include "WorkScope.h"
#include "zvShowHintUnit.h"
#include "zvVariants.h"
#include "zvWaitUnit1.h"

#include <QElapsedTimer>
#include <QThread>
#include <memory>

const char *const GoodsBalancesLaterText = "Не все остатки удалось изменить в реестрах остатков. Они изменятся позже.";

namespace {

// How long a register row held by another save is waited for before the work is left queued.
constexpr int kRegisterWaitSeconds = 3;

// Another save changed or deleted the register or queue rows this run was waiting for, and
// committed: a run started afresh reads them as they are now.
bool changedMeanwhile(const Exception &e)
{
    return TDocNumbering::IsLockConflict(e) || e.message().contains(QStringLiteral("cannot update erased record"));
}

Variant nullIfZero(qint64 v) { return v == 0 ? Variant::null() : Variant(v); }
Variant nullIfZeroDate(DateTime v) { return v == 0 ? Variant::null() : Variant::fromDateTime(v); }
Variant nullIfEmpty(const QString &v) { return v.isEmpty() ? Variant::null() : Variant(v); }

} // namespace

bool TGoodsBalances::SetGoodsBalances(qint64 ID_INVOICE, bool CheckExists)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        bool retry = false;
        try {
            // A short write transaction of its own that waits for a register row held by
            // another save, up to the lock timeout.
            fb::Transaction tr(nullptr, FDB);
            tr.Params = fib::TransactionParamLines(true, false, true);
            tr.Params << QStringLiteral("lock_timeout=%1").arg(kRegisterWaitSeconds);
            fb::WorkScope work(&tr);
            bool ok = true;
            {
                fb::Statement q(nullptr, work.transaction());
                try {
                    q.SetSQL(QStringLiteral("select * from set_goods_balances(:ID,:CHECKEXISTS)"));
                    q.SetParam(0, nullIfZero(ID_INVOICE));
                    q.SetParam(1, Variant(CheckExists ? 1 : 0));
                    q.Execute();
                    while (!q.Eof())
                        q.Next();
                } catch (const Exception &e) {
                    ok = false;
                    // The holder ended after this run had read the row: the rest again.
                    retry = changedMeanwhile(e);
                } catch (...) {
                    ok = false;
                }
                q.closeCursor();
            }
            // A lot another transaction held is left queued by the procedure, which goes on
            // with the others: the work is whole only when none of it stays queued. Asked
            // before the commit, in the same transaction (read committed, so what others
            // committed counts too): the queue rows this run took are then its own deletions,
            // passed over, not versions for the first reader after the commit to clear away.
            // A document's own rows are found through its index.
            bool left = false, unknown = false;
            if (ok) {
                try {
                    left = !(ID_INVOICE == 0
                                 ? uib::UIBQueryValue(QStringLiteral("select first 1 1 from goods_balances_queue"), {},
                                                      work.transaction())
                                 : uib::UIBQueryValue(
                                       QStringLiteral("select first 1 1 from goods_balances_queue where id_doc = :id"),
                                       {Variant(ID_INVOICE)}, work.transaction()))
                                .isNullOrEmpty();
                } catch (...) {
                    // The work done is kept all the same; only whether it is whole is unknown.
                    unknown = true;
                }
            }
            // What the procedure did is consistent (a failure undoes its statement) and kept.
            work.Commit();
            if (unknown)
                return false;
            if (ok) {
                if (!left)
                    return true;
                retry = true;
            }
        } catch (...) {
            return false;
        }
        if (!retry || waited.elapsed() >= kRegisterWaitSeconds * 1000)
            return false;
        QThread::msleep(20);
    }
}

namespace {

std::function<void(const QString &)> &synchronousCatchUp()
{
    static std::function<void(const QString &)> log;
    return log;
}

qint64 queuedLots(fb::Database *db)
{
    return AsInt64(uib::UIBQueryValueDB(QStringLiteral("select count(distinct id_in_invoices_rows) from goods_balances_queue"), {}, db),
                   0);
}

} // namespace

void SetSynchronousBalanceCatchUp(std::function<void(const QString &)> log) { synchronousCatchUp() = std::move(log); }
const std::function<void(const QString &)> &SynchronousBalanceCatchUp() { return synchronousCatchUp(); }

QString CatchUpGoodsBalances(fb::Database *db)
{
    const QString head = QStringLiteral("Фиксация изменений в остатках после прерванных сохранений");
    qint64 before = 0;
    try {
        before = queuedLots(db);
    } catch (const Exception &e) {
        return head + QStringLiteral(" не выполнена: ") + e.message();
    }
    if (before == 0)
        return QString();
    TGoodsBalances(db).SetGoodsBalances(0, true);
    qint64 left = 0;
    try {
        left = queuedLots(db);
    } catch (const Exception &e) {
        return head + QStringLiteral(" не выполнена: ") + e.message();
    }
    if (left == 0)
        return head + QStringLiteral(": партий ") + QString::number(before);
    return head + QStringLiteral(" не завершена: осталось партий ") + QString::number(left);
}

TDBThread *TGoodsBalances::StartSetGoodsBalancesThread(std::function<void(TDBThread *)> onEnd)
{
    std::unique_ptr<TDBThread> t;
    try {
        t = std::make_unique<TDBThread>(true, enUIB);
        t->SetIsUpdate(true);
        t->SQLText = QStringLiteral("select * from set_goods_balances(null,1)");
        t->OnTerminate = [onEnd = std::move(onEnd)](TDBThread *s) {
            // The thread commits what it did when it is freed: a stopped run is undone first.
            if (s->Terminated() && s->Transaction() && s->Transaction()->Active()) {
                try {
                    s->Transaction()->Rollback();
                } catch (...) {
                    s->Transaction()->Abandon();
                }
            }
            if (onEnd)
                onEnd(s);
        };
        auto *wait = new TMyWait(QStringLiteral("Фиксация изменений в остатках"), nullptr, nullptr, true);
        t->FreeWaitForm = true;
        t->SetWaitForm(wait);
        wait->SHOW();
        t->start();
    } catch (...) {
        return nullptr;
    }
    return t.release();
}

void TGoodsBalances::SetGoodsBalancesVisual()
{
    try {
        TMyWait wait(QStringLiteral("Идет докачка измененных остатков в накладных"), nullptr, nullptr, true);
        wait.SHOW();
        fb::WorkScope work(FDB, true);
        // The procedure does a whole call's work before its first row: the queue is worked
        // off document by document, so that Stop keeps what is done and leaves the rest.
        std::vector<qint64> docs;
        {
            fb::Statement d(nullptr, work.transaction());
            d.SetSQL(QStringLiteral("select distinct id_doc from goods_balances_queue"));
            d.Execute();
            while (!d.Eof()) {
                docs.push_back(AsInt64(d.Value(0), 0));
                d.Next();
            }
            d.closeCursor();
        }
        fb::Statement q(nullptr, work.transaction());
        q.SetSQL(QStringLiteral("select * from set_goods_balances(:id)"));
        int count = 0;
        bool stopped = false;
        for (qint64 doc : docs) {
            q.SetParam(0, nullIfZero(doc));
            q.Execute();
            while (!q.Eof()) {
                ++count;
                q.Next();
            }
            q.closeCursor();
            if (wait.CheckStopHint()) {
                stopped = true;
                break;
            }
        }
        if (!stopped)
            CreateHint(QStringLiteral("Докачано позиций: ") + QString::number(count), QString(), -1, mtCustom);
        work.Commit();
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Докачка измененных остатков в накладных"));
    } catch (const std::exception &e) {
        CreateHintE(QString::fromLocal8Bit(e.what()), QStringLiteral("Докачка измененных остатков в накладных"));
    }
}

TRational TGoodsBalances::readBalance(const QString &SQL, const std::vector<Variant> &Params)
{
    fb::VarArr row;
    fb::ReadKept(FDB, SQL, Params, [&](fb::Statement &q) { row = fb::FirstRow(q); });
    if (row.size() < 2)
        return RationalInit(0);
    const qint64 n = AsInt64(row[0], 0);
    const qint64 d = AsInt64(row[1], 0);
    return MakeRational(n, d == 0 ? 1 : int32_t(d));
}

TRational TGoodsBalances::GetBalances(qint64 ID_IN_INVOICES_ROWS, DateTime DATE_REQUIRED)
{
    return readBalance(QStringLiteral("select * from get_balances(:id_in_invoices_rows,:date_required)"),
                       {Variant(ID_IN_INVOICES_ROWS), nullIfZeroDate(DATE_REQUIRED)});
}

TRational TGoodsBalances::GetBalances1(qint64 ID_GOODS, qint64 ID_STORAGE, DateTime DATE_REQUIRED)
{
    return readBalance(QStringLiteral("select * from get_balances1(:id_goods,:id_storage,:date_required)"),
                       {Variant(ID_GOODS), nullIfZero(ID_STORAGE), nullIfZeroDate(DATE_REQUIRED)});
}

TRational TGoodsBalances::GetBalances2(qint64 ID_GOODS, qint64 ID_STORAGE, DateTime DATE_REQUIRED, qint64 ID_CARDS,
                                       const QString &SERIA, const QString &BARCODE, const QString &CARDLIKE,
                                       const QString &SERIALIKE, const QString &BARCODELIKE)
{
    return readBalance(QStringLiteral("select * from get_balances2(:id_goods,:id_storage,:date_required,:card,:seria,"
                                      ":barcode,:cardlike,:serialike,:barcodelike)"),
                       {Variant(ID_GOODS), nullIfZero(ID_STORAGE), nullIfZeroDate(DATE_REQUIRED), nullIfZero(ID_CARDS),
                        nullIfEmpty(SERIA), nullIfEmpty(BARCODE), nullIfEmpty(CARDLIKE), nullIfEmpty(SERIALIKE),
                        nullIfEmpty(BARCODELIKE)});
}
