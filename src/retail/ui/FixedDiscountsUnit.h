#pragma once
// "Фиксированные надбавки/скидки": the rules on the page "Данные", filtered by the checked
// storages and goods groups of the pages "Склады" and "Товарные группы", sorted on "Настройки".
// Rows are selected by ID (Ctrl+S or a double click toggles the current row); "Удалить запись"
// deletes the selected rules, or the current one when none is selected, in one transaction.
#include "DiscountBookForms.h"

class CheckTreeView;
class QStackedWidget;
class TSelectionRowsHelper;
class TTreeViewHelperGoodsGroups;
class TTreeViewHelperStorages;

class TFixedDiscountsForm : public TDiscountBookListForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TFixedDiscountsForm(QWidget *parent = nullptr);

    QStackedWidget *Pages = nullptr;
    CheckTreeView *ListStorages = nullptr, *ListGroups = nullptr;
    TTreeViewHelperStorages *StoragesFilter = nullptr;
    TTreeViewHelperGoodsGroups *GroupsFilter = nullptr;
    TSelectionRowsHelper *Selection = nullptr;
    QAction *ActionSelect = nullptr, *ActionSelectAll = nullptr, *ActionInvert = nullptr, *ActionUnselect = nullptr;

    // 0 or a closed list: the whole list; an ID: that one row.
    void Open(qint64 ID) override;
    void Edit(qint64 ID);
    void ActionDeleteExecute();
    bool IsOpened() const;
    void ShowForm();
    // The IDs the delete acts on.
    QList<qint64> SelectedIDs() const;
};
