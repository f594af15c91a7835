/*
 * Lets the user choose which groups a helper uses and in what order. Load fills the list from the
 * helper, the arrow buttons reorder it through MoveSelected, and CheckedOrder reads the result
 * back. Execute runs these steps around the modal dialog and changes the helper only when it is
 * accepted.
 */
#include "EditGroupsOrderForm.h"

#include "DialogParts.h"
#include "TreeViewHelper.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

TEditGroupsOrderForm::TEditGroupsOrderForm(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Сортировка групп"));
    auto *main = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    EditGroups = new QListWidget(this);
    EditGroups->setObjectName(QStringLiteral("EditGroups"));
    row->addWidget(EditGroups);
    auto *moves = new QVBoxLayout;
    ButtonUp = new QToolButton(this);
    ButtonUp->setObjectName(QStringLiteral("ButtonUp"));
    ButtonUp->setArrowType(Qt::UpArrow);
    ButtonUp->setToolTip(QStringLiteral("Переместить сортировку на уровень выше"));
    ButtonDown = new QToolButton(this);
    ButtonDown->setObjectName(QStringLiteral("ButtonDown"));
    ButtonDown->setArrowType(Qt::DownArrow);
    ButtonDown->setToolTip(QStringLiteral("Переместить сортировку на уровень ниже"));
    moves->addWidget(ButtonUp);
    moves->addWidget(ButtonDown);
    moves->addStretch();
    row->addLayout(moves);
    main->addLayout(row);
    main->addLayout(dialogparts::AddAcceptCancelRow(this));
    // The buttons come from the shared row and are found by object name, so this must follow the
    // call that adds it.
    ButtonOk = findChild<QPushButton *>(QStringLiteral("BtnOk"));
    ButtonCancel = findChild<QPushButton *>(QStringLiteral("BtnCancel"));
    connect(ButtonUp, &QToolButton::clicked, this, [this] { MoveSelected(-1); });
    connect(ButtonDown, &QToolButton::clicked, this, [this] { MoveSelected(1); });
}

void TEditGroupsOrderForm::Load(const TTreeViewHelper *helper)
{
    EditGroups->clear();
    auto add = [&](int g, bool checked) {
        auto *item = new QListWidgetItem(helper->Groups.at(g).Name, EditGroups);
        // Rows move, so each item carries its group index for CheckedOrder.
        item->setData(Qt::UserRole, g);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    };
    // Groups in use come first, in their order, then the rest unchecked. With four groups and the
    // order 2, 0 the rows are 2, 0, 1, 3. Indexes outside the group list are dropped.
    for (int g : helper->GroupsOrder)
        if (g >= 0 && g < helper->Groups.size())
            add(g, true);
    for (int g = 0; g < helper->Groups.size(); ++g)
        if (!helper->GroupsOrder.contains(g))
            add(g, false);
    if (EditGroups->count() > 0)
        EditGroups->setCurrentRow(0);
}

QList<int> TEditGroupsOrderForm::CheckedOrder() const
{
    QList<int> order;
    for (int i = 0; i < EditGroups->count(); ++i)
        if (EditGroups->item(i)->checkState() == Qt::Checked)
            order << EditGroups->item(i)->data(Qt::UserRole).toInt();
    return order;
}

void TEditGroupsOrderForm::MoveSelected(int delta)
{
    const int row = EditGroups->currentRow();
    const int to = row + delta;
    // No selection, or a move beyond either end, changes nothing.
    if (row < 0 || to < 0 || to >= EditGroups->count())
        return;
    // takeItem removes the item without deleting it, and insertItem gives it back to the list. The
    // target row counts in the shortened list: moving B down in A, B, C leaves A, C, and inserting
    // at 2 gives A, C, B.
    QListWidgetItem *item = EditGroups->takeItem(row);
    EditGroups->insertItem(to, item);
    EditGroups->setCurrentRow(to);
}

bool TEditGroupsOrderForm::Execute(TTreeViewHelper *helper)
{
    TEditGroupsOrderForm form;
    form.Load(helper);
    form.adjustSize();
    if (QScreen *s = QGuiApplication::primaryScreen())
        form.move(s->availableGeometry().center() - form.rect().center());
    if (form.exec() != QDialog::Accepted)
        return false;
    // The new order is stored before saving and rebuilding, which are called on the helper without
    // passing it.
    helper->GroupsOrder = form.CheckedOrder();
    helper->SaveGroupsOrder();
    helper->GenerateList();
    return true;
}
