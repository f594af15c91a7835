#pragma once
// What logic code may ask of the goods windows without knowing them: the goods window library
// installs the hooks at start-up; until then (and in a program without it) they do nothing.
//   - RefreshRefGoodsBalances: the shown balances of every open goods list are read again;
//     documents post it as a deferred call after a save (PostRefreshRefGoodsBalances).
//   - ShowGoodsInfo(ID): the annotation window of a goods item, once the goods card's window
//     library installs it.
//   - SearchInBadSeries: the rejected-series search window follows the goods list, once the
//     rejected-series windows install it.
#include <QString>
#include <QtGlobal>
#include <functional>

// Installs the hook (empty: none); returns the previous one.
std::function<void()> SetRefreshRefGoodsBalancesHook(std::function<void()> hook);
// Runs the hook now; nothing without one.
void RefreshRefGoodsBalances();
// Posts RefreshRefGoodsBalances on the deferred-call queue (main thread only).
void PostRefreshRefGoodsBalances();

std::function<void(qint64)> SetShowGoodsInfoHook(std::function<void(qint64)> hook);
// Whether a window shows goods annotations.
bool ShowGoodsInfoAvailable();
// Shows the annotation of the goods item; nothing without a hook.
void ShowGoodsInfo(qint64 ID);

// The rejected-series search window, when it exists (or CreateIfMissing), gets the goods,
// series and producer (overwriting its own only with Overwrite) and searches; nothing without
// a hook.
using TSearchInBadSeriesHook =
    std::function<void(bool CreateIfMissing, bool Overwrite, const QString &Series, qint64 IDProducer, qint64 IDGoods)>;
TSearchInBadSeriesHook SetSearchInBadSeriesHook(TSearchInBadSeriesHook hook);
void SearchInBadSeries(bool CreateIfMissing, bool Overwrite, const QString &Series, qint64 IDProducer, qint64 IDGoods);
