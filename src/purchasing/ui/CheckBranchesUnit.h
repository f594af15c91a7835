#pragma once
// "Список филиалов:": the branches whose order columns the summary price list shows.
// "Не указывается" (0) first, then every storage by name; the items of the current list start
// checked. The pop-up menu checks all, unchecks all, inverts and searches (F3).
#include <QDialog>
#include <vector>

class QAction;
class QListWidget;

class TCheckBranchesForm : public QDialog
{
    Q_OBJECT
public:
    TCheckBranchesForm(const std::vector<qint64> &current, QWidget *parent = nullptr);

    // The checked IDs in the order of the list; [0] when none is checked.
    std::vector<qint64> Checked() const;

    QListWidget *CheckList = nullptr;
    QAction *ActionCheckAll = nullptr;
    QAction *ActionUncheckAll = nullptr;
    QAction *ActionInvert = nullptr;
    QAction *ActionSearch = nullptr;

private:
    void setAll(int mode);
};

// Runs the dialog over list; true and the new list on "Принять".
bool EditBranchesList(std::vector<qint64> &list, QWidget *parent = nullptr);
