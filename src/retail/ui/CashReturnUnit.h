#pragma once
// "Возврат товара в торговом зале" (TCashReturnForm): the window of a return at the cash desk over
// the return model (TCashReturn). Rows come from the sales journal through
// IInterfaceOutJournalGoodsRowDestination; a digit or Backspace on the quantity column opens the
// value dialog; "Сохранить" runs the cheque and stores the return, then starts the next one.
// Kept in "TCashReturnForm": "AutoQuery", "EditOrg", "CheckNotKassa" (unset: the register is
// off while no register script is named, so a return is saved without it, as a sale is).
#include "CashReturn.h"
#include "InterfaceOutJournalGoodsRowDestinationUnit.h"

#include <QWidget>

class DataSource;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QToolButton;
class TRepoManager;
class TzvComboEdit;
class TzvDBGrid;
class TzvRefElement;

class TCashReturnForm : public QWidget, public IInterfaceOutJournalGoodsRowDestination
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TCashReturnForm(QWidget *parent = nullptr);
    ~TCashReturnForm() override;

    TCashReturn &Model() { return FModel; }
    // ---- IInterfaceOutJournalGoodsRowDestination
    bool IsOpened() override { return FModel.IsOpened(); }
    void ShowForm() override;
    void SetRowFromOutJournalGoods(TRational Quantity, qint64 ID) override;

    void SetCaption();
    void ShowSummary();
    void ActionNewExecute();
    void ActionSaveExecute();
    void ActionOutJournalGoodsExecute();
    void SpButtonDoCashClick();
    void SpButtonDoCardsClick();
    void N2Click();
    void PrintClick();

    QAction *ActionSave = nullptr, *ActionNew = nullptr, *ActionOutJournalGoods = nullptr, *N2 = nullptr;
    QToolButton *SpButtonDoCash = nullptr, *SpButtonDoCards = nullptr, *ToolButton1 = nullptr;
    QComboBox *EditBN = nullptr;
    QLineEdit *EditOrgAdvInfo = nullptr, *EditAdvInfo = nullptr, *EditInfoPreq = nullptr;
    TzvComboEdit *EditOrg = nullptr;
    QCheckBox *CheckAutoQuery = nullptr, *CheckNotKassa = nullptr, *CheckNotCards = nullptr;
    QTabWidget *Pager = nullptr;
    TzvDBGrid *GridNaklad = nullptr;
    QLabel *PanelSumma = nullptr;
    QLabel *LabKassaState = nullptr;   // the register state, and "Возврат сохранен" after a save
    TRepoManager *RepoManager = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TCashReturn FModel;
    DataSource *FSource = nullptr;
    TzvRefElement *FOrg = nullptr;
    void toModel();
    void fromModel();
    bool cardScriptNamed() const;
};

// A new return window on the storage, shown, with a new return started (the cash window's
// "Возврат" and the main window's "Чек возврата товара").
TCashReturnForm *OpenCashReturn(qint64 Storage);
// The cash window's "Возврат", "Выручка" and "Из прихода".
class TCashForm;
void ConnectCashWindowLinks(TCashForm *Form);
// The window class, the right "OPER:CASH_INVOICES:CASH_RETURN" and the main window's handler.
void RegisterCashReturnUnit();
