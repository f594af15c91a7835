#pragma once
// "Журнал регистрации приходов" (TInJournalGoodsForm): the rows of incoming invoices with their
// lots, primary receipts, registry prices, rejected-series findings and quarantine blocks under
// the journal's filters (organisations, suppliers, consignor, marking, contract), over the
// shared journal window (GoodsJournalTools).
//
// - The quarantine block switch runs in a unit of work and changes the shown row only after the
//   commit; an error leaves the row as it was. Without a result: "Таблица не открыта"; on an
//   empty one the custom alert "Таблица пуста".
// - The contract ellipsis is shown only while the incoming-invoice library offers its picker.
#include "GoodsJournalTools.h"

class TInJournalGoodsForm : public TGoodsJournalForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TInJournalGoodsForm(QWidget *parent = nullptr);
    ~TInJournalGoodsForm() override;

    TInJournalGoodsFilter Filter();
    void ActionInInvoicesRowsBlockExecute();

    QAction *ActionInInvoicesRowsBlock = nullptr;
    TzvComboEdit *EditSupplier = nullptr, *EditConsignor = nullptr;
    QComboBox *EditFilterIsMarking = nullptr;
    QLineEdit *EditInContract = nullptr;
    QAction *EditInContractButton = nullptr;
    CheckTreeView *ListOrgs = nullptr, *ListSuppliers = nullptr;

protected:
    TGoodsJournalStatement buildStatement() override;
    void addScriptVariables(QList<std::tuple<QString, QString, Variant>> &Vars) override;
    void addPrintVariables(TRepoManager &Repo) override;
    void contractButtonClick() override;
    void showContractText() override;
    void extraCellParams(Field *field, CellFont &font, TColor &background) override;

private:
    TzvRefElement *FSupplier = nullptr, *FConsignor = nullptr;
    TTreeViewHelper *FOrgs = nullptr, *FSuppliers = nullptr;
};

void RegisterInJournalGoods();
