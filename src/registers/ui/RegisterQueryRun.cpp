#include "RegisterQueryRun.h"

#include "DBThread.h"
#include "MemDataSet.h"
#include "MyWaitOpening.h"

#include <QWidget>
#include <memory>

QPointer<TDBThread> StartRegisterQuery(QWidget *Window, MemDataSet &Table, const TRegisterQuery &Query,
                                       std::function<void(TDBThread *)> OnEnd)
{
    auto th = std::make_unique<TDBThread>(true, enUIB);
    th->AddSQL(Query.SQL);
    for (const auto &p : Query.Params)
        th->SetParam(p.first, p.second);
    if (Query.IDArr)
        th->IDArr().Add(Query.IDArr);
    th->SetReturnData(&Table);
    th->SetWaitForm(new TMyWaitOpening(Query.WaitText, Window, Window, true));
    th->FreeWaitForm = true;
    QPointer<QWidget> self(Window);
    th->OnTerminate = [self, OnEnd](TDBThread *t) {
        if (self && OnEnd)
            OnEnd(t);
    };
    QPointer<TDBThread> result(th.get());
    th.release()->start();
    return result;
}

void StopRegisterQuery(QPointer<TDBThread> &Thread)
{
    if (!Thread)
        return;
    Thread->OnTerminate = nullptr;
    Thread->SetReturnData(nullptr);
    Thread->Terminate();
    Thread = nullptr;
}
