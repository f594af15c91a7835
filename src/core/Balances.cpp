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
            // What the procedure finished before a failure is consistent and kept.
            work.Commit();
            if (ok)
                return true;
        } catch (...) {
            return false;
        }
        if (!retry || waited.elapsed() >= kRegisterWaitSeconds * 1000)
            return false;
    }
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
        fb::Statement q(nullptr, work.transaction());
        q.SetSQL(QStringLiteral("select * from set_goods_balances"));
        q.Execute();
        int count = 0;
        bool stopped = false;
        while (!q.Eof()) {
            ++count;
            if (wait.CheckStopHint()) {
                stopped = true;
                break;
            }
            q.Next();
        }
        q.closeCursor();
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
