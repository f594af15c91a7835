#pragma once
// "Фильтры для автоматического генератора приходных накладных от поставщиков": the rules grid and
// the transfers grid with their add, change and delete commands (the rules and writes are in
// InvoicesAutoGen.h). The dialogs are shown through ExecRule / ExecTransfer, which tests replace.
#include "MemDataSet.h"

#include <QWidget>
#include <functional>

class DataSource;
class QAction;
class QComboBox;
class QSplitter;
class TEditInvoicesAutoGenAdvForm;
class TEditInvoicesAutoGenForm;
class TzvComboEdit;
class TzvDBGrid;

class TInvoicesAutoGenForm : public QWidget
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TInvoicesAutoGenForm(QWidget *parent = nullptr);
    ~TInvoicesAutoGenForm() override;

    void OpenData(qint64 LocateRule = 0, qint64 LocateTransfer = 0);
    void EditRule(bool Insert);
    void DeleteRule();
    void EditTransfer(bool Insert);
    void DeleteTransfer();

    std::function<bool(TEditInvoicesAutoGenForm &)> ExecRule;
    std::function<bool(TEditInvoicesAutoGenAdvForm &)> ExecTransfer;

    MemDataSet Rules, Transfers;
    TzvDBGrid *Grid = nullptr, *GridADV = nullptr;
    QComboBox *EditOrder = nullptr;
    TzvComboEdit *EditStorage = nullptr, *EditOrg = nullptr;
    QSplitter *Splitter = nullptr;
    QAction *ActionOpen = nullptr, *ActionInsert = nullptr, *ActionEdit = nullptr, *ActionDelete = nullptr,
            *ActionInsertAdv = nullptr, *ActionEditAdv = nullptr, *ActionDeleteAdv = nullptr;

private:
    DataSource *FRules = nullptr, *FTransfers = nullptr;
};

void RegisterInvoicesAutoGenWindows();
