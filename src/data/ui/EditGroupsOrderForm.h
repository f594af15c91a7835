#pragma once
// The grouping dialog of a filter tree: every grouping level by name in a check list, the
// levels in use checked and on top in their order; two buttons move the selected level.
#include <QDialog>

class QListWidget;
class QPushButton;
class QToolButton;
class TTreeViewHelper;

class TEditGroupsOrderForm : public QDialog
{
    Q_OBJECT
public:
    explicit TEditGroupsOrderForm(QWidget *parent = nullptr);

    // Fills the list from the helper's levels and order.
    void Load(const TTreeViewHelper *helper);
    // The indexes of the checked levels in list order.
    QList<int> CheckedOrder() const;
    void MoveSelected(int delta);

    // Shows the dialog for the helper; on "Принять" the order is taken, saved and the tree rebuilt.
    static bool Execute(TTreeViewHelper *helper);

    QListWidget *EditGroups = nullptr;
    QPushButton *ButtonOk = nullptr;
    QPushButton *ButtonCancel = nullptr;
    QToolButton *ButtonUp = nullptr;
    QToolButton *ButtonDown = nullptr;
};
