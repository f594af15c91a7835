#pragma once
// The list "Справочник валют": the currencies, and beside them, behind a splitter, the rates
// of the current currency (GridDetail). With the rate grid focused, "Добавить" adds a rate of
// the current currency, "Изменить" changes the current rate (adds one when there is none) and
// "Удалить" deletes the current rate at once, without a question; otherwise they act on the
// currencies. The rate grid's width is kept in the settings ("splitter"), never below 20.
#include "p2RefElementValutesUnit.h"
#include "p2RefUnit.h"

class QSplitter;

class tP2RefValutesForm : public Tp2RefForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit tP2RefValutesForm(QObject *aOwner = nullptr);
    ~tP2RefValutesForm() override;
    TzvRefElementClass GetElementClass() const override { return RefElementClass<tp2RefElementValutes>(); }
    void TableAfterOpen() override;
    void TableAfterScroll() override;

    void AddExecute();
    void UpdateExecute();
    void DeleteExecute();

    TzvDBGrid *GridDetail = nullptr;
    QSplitter *Splitter = nullptr;

private:
    qint64 currentValuteID() const;
    qint64 currentRateID() const;
    void reloadRates();
};
