#pragma once
// "Журнал отпуска товаров" (TOutJournalGoodsForm, the sales journal): the rows of outgoing
// invoices with the incoming row each was taken from, its lot and the lot's primary receipt,
// under the journal's filters (customer, consignee, VAT rates, marking, individual orders,
// customer contract), over the shared journal window (GoodsJournalTools).
//
// "Выбрать" (F2, Enter in the grid) hands the current row with a quantity to the first open
// window on the screen that takes sold rows (IInterfaceOutJournalGoodsRowDestination):
// "Таблица в журнале продаж не открыта или пуста" without rows, "Не найдена форма, в которую
// можно поместить данные из журнала продаж" without such a window; the quantity is asked with
// the row's quantity as start and maximum, and a quantity not above 0 adds nothing. "Вернуться"
// (F6) brings that window forward. Both are hidden while the incoming-invoice library has not
// installed its quantity dialog.
#include "GoodsJournalTools.h"

class IInterfaceOutJournalGoodsRowDestination;

class TOutJournalGoodsForm : public TGoodsJournalForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TOutJournalGoodsForm(QWidget *parent = nullptr);
    ~TOutJournalGoodsForm() override;

    TOutJournalGoodsFilter Filter();
    void ActionEnterExecute();
    void ActionReturnExecute();
    // The organisation filter by its element (callers preset it before Open).
    void SetOrgFilter(qint64 OrgID);

    QAction *ActionEnter = nullptr, *ActionReturn = nullptr;
    TzvComboEdit *EditConsignee = nullptr;
    QComboBox *EditInfoPreqIn = nullptr, *CheckIsMarking = nullptr, *CheckIndividualOrder = nullptr;
    QLineEdit *EditFiltNDS = nullptr, *EditFiltNDSOut = nullptr, *EditFiltNDSIn = nullptr, *EditOutContract = nullptr;
    QAction *EditOutContractButton = nullptr;

protected:
    TGoodsJournalStatement buildStatement() override;
    void addScriptVariables(QList<std::tuple<QString, QString, Variant>> &Vars) override;
    void addPrintVariables(TRepoManager &Repo) override;
    void contractButtonClick() override;
    void showContractText() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TzvRefElement *FConsignee = nullptr;
};

// The first window on the screen, front to back, that takes sold rows and is open.
IInterfaceOutJournalGoodsRowDestination *FindOutJournalGoodsRowDestination();

void RegisterOutJournalGoods();
