#pragma once
// Registration helpers of the shortage list: lines without our codes registered through the
// name-to-code registrar, the count of unregistered price rows whose names start with a line's
// first word, and the registration of those price rows. Each works line by line under a wait
// window; closing the window during a run is refused once ("Остановка процедуры") and stops the
// run after its current line ("Операция остановлена."). A stop keeps what was registered.
// Words and codes reach SQL as parameters.
#include <QString>
#include <functional>

namespace fb {
class Database;
}
class TShortageList;
class TxpRegister;

class TShortageRegistration
{
public:
    TShortageRegistration(TShortageList &list, fb::Database *db, TxpRegister &registrar);

    enum TLineItem { riGoods, riProducers, riGoodsAndProducers };
    // The run in progress (the window's Infunction).
    bool Infunction = false;
    // The window asks to close: refused (false) while a run is in progress, which then stops.
    bool RequestClose();
    // Called before each line or row of a run (the window lets events through here).
    std::function<void()> OnStep;
    // The caption of the grid column of not_reg_count (empty: the grid has none).
    QString NotRegCountCaption;

    // "Регистрация товаров" / "производителей" / "пары товар/производитель": lines without the
    // code registered; returns how many lines got a code.
    int RegisterLines(TLineItem item);
    // "Анализ незарегистированных строк с похожими наименованиями": the total.
    qint64 AnalyzeSimilar();
    // "Регистрация строк прайс-листов с похожими наименованиями товаров" (withProducers: the
    // pair goods-producer), from the current line to the last; returns the rows changed.
    int RegisterPriceRows(bool withProducers);

    // The first word of a name as the price rows' name index holds it.
    static QString SearchWord(const QString &name);

private:
    TShortageList &FList;
    fb::Database *FDB;
    TxpRegister &FReg;
    bool stopped();
    void finish();
};
