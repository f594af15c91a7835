#pragma once
// "Редактор правил доступа группы пользователей" (TPoliciesForm): the rights keys of the program
// as a tree (TPoliciesTree) with a check box per checked key in the state the group has, and a
// box on every node above boxes that ticks or clears its whole subtree (mixed when it differs);
// "Сохранить" writes the changed boxes, "Принять" writes them and closes. The group is chosen in
// EditGroup, a field bound to the user groups book that cannot be typed into.
#include "PoliciesTree.h"

#include <QDialog>
#include <QTreeWidget>

class QPushButton;
class TzvComboEdit;
class TzvRefElement;

// The tree: incremental search by key or caption (case ignored), "Список пуст" when empty.
class TPoliciesTreeWidget : public QTreeWidget
{
    Q_OBJECT
public:
    explicit TPoliciesTreeWidget(QWidget *parent = nullptr);
    void keyboardSearch(const QString &search) override;

protected:
    void paintEvent(QPaintEvent *e) override;
};

class TPoliciesForm : public QDialog
{
    Q_OBJECT
    Q_PROPERTY(qint64 ID_GROUP READ IdGroup WRITE SetIdGroup)
public:
    explicit TPoliciesForm(QWidget *parent = nullptr);

    qint64 IdGroup() const { return FTree.GroupID; }
    // Shows the group (refills the tree).
    void SetIdGroup(qint64 Value);
    TPoliciesTree &Model() { return FTree; }

    TzvComboEdit *EditGroup = nullptr;
    TPoliciesTreeWidget *Tree = nullptr;
    QPushButton *BtnOk = nullptr, *BtnCancel = nullptr, *BtnSave = nullptr;
    QAction *ActionSearch = nullptr;

    // "Сохранить" (information alert "Настройки сохранены"); the number of rules written.
    int BtnSaveClick();
    void BtnOkClick();

private:
    TPoliciesTree FTree;
    TzvRefElement *FGroupElement = nullptr;
    bool FFilling = false;
    void fill();
    // Every box in the state its node shows (mixed where its subtree differs).
    void showStates();
};

// Shows the rules editor of a group modally (the user groups list's "Доступ" and the users book).
void EditGroupPolicies(qint64 GroupID);
