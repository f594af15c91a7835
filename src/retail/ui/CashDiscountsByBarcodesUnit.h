#pragma once
// "Розница: общие скидки в чеке, набираемые по штрихкоду": the codes, filtered by "- склад"
// and sorted "Штрихкод" or "Склад"; "Печать" hands the list to the report manager under the
// group "Общие скидки в чеках по штрихкодам".
#include "DiscountBookForms.h"

class TRepoManager;

class TCashDiscountsByBarcodesForm : public TDiscountBookListForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TCashDiscountsByBarcodesForm(QWidget *parent = nullptr);

    TzvComboEdit *EditStorage = nullptr;
    QAction *ActionPrint = nullptr;
    TRepoManager *RepoManager = nullptr;

    void Open(qint64 ID) override;
    void Edit(qint64 ID);
    void ActionDeleteExecute();
};
