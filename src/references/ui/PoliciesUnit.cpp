#include "PoliciesUnit.h"

#include "ComboeditClassHelper.h"
#include "Exceptions.h"
#include "SearchInListForm.h"
#include "p2RefElementUserGroupsUnit.h"
#include "zvControls.h"
#include "zvMessageUnit.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int KeyRole = Qt::UserRole;
constexpr int NodeRole = Qt::UserRole + 1;
} // namespace

TPoliciesTreeWidget::TPoliciesTreeWidget(QWidget *parent) : QTreeWidget(parent)
{
    setColumnCount(2);
    setHeaderLabels({QStringLiteral("Параметр"), QStringLiteral("Описание")});
    header()->setSectionResizeMode(0, QHeaderView::Interactive);
    header()->resizeSection(0, 320);
    header()->setStretchLastSection(true);
}

void TPoliciesTreeWidget::keyboardSearch(const QString &search)
{
    if (search.isEmpty())
        return;
    QTreeWidgetItemIterator it(this);
    for (; *it; ++it) {
        QTreeWidgetItem *item = *it;
        if (item->data(0, KeyRole).toString().contains(search, Qt::CaseInsensitive)
            || item->text(0).contains(search, Qt::CaseInsensitive)) {
            setCurrentItem(item);
            scrollToItem(item);
            return;
        }
    }
}

void TPoliciesTreeWidget::paintEvent(QPaintEvent *e)
{
    QTreeWidget::paintEvent(e);
    if (topLevelItemCount() > 0)
        return;
    QPainter p(viewport());
    p.drawText(viewport()->rect().adjusted(0, 8, 0, 0), Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("Список пуст"));
}

TPoliciesForm::TPoliciesForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PoliciesForm"));
    setWindowTitle(QStringLiteral("Редактор правил доступа группы пользователей"));
    resize(760, 560);
    auto *lay = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Группа:"), this));
    EditGroup = new TzvComboEdit(this);
    EditGroup->setObjectName(QStringLiteral("EditGroup"));
    top->addWidget(EditGroup, 1);
    lay->addLayout(top);
    FGroupElement = BindComboEditToElement(EditGroup, RefElementClass<tp2RefElementUserGroups>(), QString(), [this](QObject *) {
        if (!FFilling)
            SetIdGroup(FGroupElement->IDInt());
    });
    EditGroup->SetDirectInput(false);

    Tree = new TPoliciesTreeWidget(this);
    Tree->setObjectName(QStringLiteral("Tree"));
    lay->addWidget(Tree, 1);
    ActionSearch = new QAction(QStringLiteral("Поиск"), this);
    ActionSearch->setObjectName(QStringLiteral("ActionSearch"));
    ActionSearch->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    ActionSearch->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    Tree->addAction(ActionSearch);
    Tree->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(ActionSearch, &QAction::triggered, this, [this] { ShowSearchInListForm(Tree); });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    BtnSave = new QPushButton(QStringLiteral("Сохранить"), this);
    BtnSave->setObjectName(QStringLiteral("BtnSave"));
    BtnOk = new QPushButton(QStringLiteral("Принять"), this);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    BtnCancel = new QPushButton(QStringLiteral("Отмена"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    for (QPushButton *b : {BtnSave, BtnOk, BtnCancel})
        buttons->addWidget(b);
    lay->addLayout(buttons);
    connect(BtnSave, &QPushButton::clicked, this, [this] { BtnSaveClick(); });
    connect(BtnOk, &QPushButton::clicked, this, &TPoliciesForm::BtnOkClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(Tree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item, int column) {
        if (FFilling || column != 0 || !(item->flags() & Qt::ItemIsUserCheckable))
            return;
        // A click on a mixed box ticks it; the whole subtree follows the box.
        FTree.SetChecked(item->data(0, NodeRole).toInt(), item->checkState(0) != Qt::Unchecked);
        showStates();
    });
}

void TPoliciesForm::SetIdGroup(qint64 Value)
{
    FFilling = true;
    try {
        if (FGroupElement->IDInt() != Value)
            FGroupElement->SetID(Value == 0 ? QString() : QString::number(Value));
        Tree->clear();
        FTree.Load(Value);
        fill();
    } catch (const Exception &e) {
        FFilling = false;
        zvMessageError(e.message());
        return;
    }
    FFilling = false;
}

void TPoliciesForm::fill()
{
    Tree->clear();
    std::vector<QTreeWidgetItem *> items(FTree.Nodes.size(), nullptr);
    for (const auto &[index, depth] : FTree.DisplayOrder()) {
        const TPolicyNode &n = FTree.Nodes[size_t(index)];
        QTreeWidgetItem *item = n.Parent >= 0 ? new QTreeWidgetItem(items[size_t(n.Parent)]) : new QTreeWidgetItem(Tree);
        item->setText(0, n.Caption);
        item->setText(1, n.Description);
        item->setToolTip(0, n.Key);
        item->setData(0, KeyRole, n.Key);
        item->setData(0, NodeRole, index);
        // A heading gets a box when boxes stand below it: it ticks or clears them all.
        bool boxes = false;
        std::function<void(int)> anyBox = [&](int i) {
            boxes = boxes || FTree.Nodes[size_t(i)].HasCheck;
            for (int child : FTree.Nodes[size_t(i)].Children)
                anyBox(child);
        };
        anyBox(index);
        if (boxes)
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        else
            item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
        items[size_t(index)] = item;
    }
    showStates();
    Tree->expandAll();
}

void TPoliciesForm::showStates()
{
    const bool filling = FFilling;
    FFilling = true;
    for (QTreeWidgetItemIterator it(Tree); *it; ++it)
        if ((*it)->flags() & Qt::ItemIsUserCheckable)
            (*it)->setCheckState(0, FTree.ShownState((*it)->data(0, NodeRole).toInt()));
    FFilling = filling;
}

int TPoliciesForm::BtnSaveClick()
{
    int written = 0;
    try {
        written = FTree.Save();
    } catch (const Exception &e) {
        zvMessageError(e.message());
        return written;
    }
    CreateHintI(QStringLiteral("Настройки сохранены"));
    return written;
}

void TPoliciesForm::BtnOkClick()
{
    try {
        FTree.Save();
    } catch (const Exception &e) {
        zvMessageError(e.message());
        return;
    }
    accept();
}

void EditGroupPolicies(qint64 GroupID)
{
    TPoliciesForm form(MainForm());
    form.SetIdGroup(GroupID);
    form.exec();
}
