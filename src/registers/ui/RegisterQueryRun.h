#pragma once
// The background load the registers' windows share: a query thread over the window's in-memory
// table under a wait window with Stop placed over the window, its end handler called only while
// the window lives; and the stop of a load still running when the window goes.
#include "Variant.h"

#include <QPointer>
#include <QString>
#include <functional>
#include <utility>
#include <vector>

class MemDataSet;
class QWidget;
class TDBThread;
class TIDArray;

struct TRegisterQuery
{
    QString SQL;
    std::vector<std::pair<QString, Variant>> Params;
    const TIDArray *IDArr = nullptr;
    QString WaitText;
};

// Starts the load; on an error building it, the thread is freed and the error raised.
QPointer<TDBThread> StartRegisterQuery(QWidget *Window, MemDataSet &Table, const TRegisterQuery &Query,
                                       std::function<void(TDBThread *)> OnEnd);
// Detaches a running load from the window and asks it to stop.
void StopRegisterQuery(QPointer<TDBThread> &Thread);
