#pragma once
// The retail receipt window: the sale-mode tool bar, the client and order fields, the receipt
// grid over the model's table and the totals panel. Every decision is the model's (TCashDesk);
// the window routes keys and commands to it and shows what it leaves. Its parts are stacked
// below it (see TCashFormGrid); this class keeps the window's life, its wiring and its state
// kept per cashier.
#include "CashFormActions.h"
#include "InterfaceIDGoodsUnit.h"
#include "InterfacePerebrosTargetUnit.h"
#include "InterfaceRefGoodsDestinationUnit.h"
#include "InterfaceSetMNNUnit.h"

class TCashForm : public TCashFormActions,
                  public IInterfaceSetMNN,
                  public IInterfaceRefGoodsDestination,
                  public IInterfaceIDGoods,
                  public IInterfacePerebrosTarget
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TCashForm(QWidget *parent = nullptr);
    ~TCashForm() override;

    // Runs "ЧЕК" once and shows the result.
    bool NewOpen();
    // The window's state from the model: caption, modes, totals, status texts.
    void RefreshView();

    // capability interfaces
    void SetMNN(const QString &Value) override;
    void SetMNNLike(const QString &Value) override;
    bool IsOpened() override { return true; }
    void ShowForm() override;
    qint64 AddFromRefGoods(qint64 ID) override;
    void SetIDGoods(qint64 Value) override;
    qint64 GetIDGoods() override { return FDesk->Rows().GetIDGoods(); }
    // Goods passed on from an incoming invoice (CashPerebrosTarget.cpp): a new receipt, one row
    // per lot (per free mark for marked goods), the totals.
    bool PerebrosStart(bool NewDocument, const TPerebrosHeader &Header) override;
    void PerebrosAppendRow(const TPerebrosRow &Row) override;
    void PerebrosFinish() override;

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // RefreshView's work, which may read the database.
    void refreshFromModel();
    // Sizes, colours and splitters kept per cashier.
    void readWindowState();
    void writeWindowState();
};

inline TCashForm &TCashFormGrid::Form() { return static_cast<TCashForm &>(*this); }

// The known form, the rights keys and the main window's "Чек розницы" handler.
void RegisterCashUnit();
