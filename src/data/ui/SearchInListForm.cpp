#include "SearchInListForm.h"

#include "CheckTreeView.h"
#include "zvConfirmUnit.h"
#include "zvFormSaver.h"
#include "zvShowHintUnit.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {
const QString SearchText = QStringLiteral("Поиск");
const QString StopText = QStringLiteral("СТОП");

bool AskRestart() { return GetConfirm(QStringLiteral("Поиск достиг конца списка.\rНачать заново?")) == 1; }

void CollectNodes(TTreeNode *parent, QList<TTreeNode *> &out)
{
    ForEachNode(parent, [&](TTreeNode *n) { out << n; });
}
} // namespace

TSearchInListForm::TSearchInListForm(QWidget *List) : QDialog(List), FList(List)
{
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Поиск в списке:"));
    auto *row = new QHBoxLayout(this);
    EditSearch = new QLineEdit(this);
    EditSearch->setObjectName(QStringLiteral("EditSearch"));
    ButtonSearch = new QPushButton(SearchText, this);
    ButtonSearch->setObjectName(QStringLiteral("ButtonSearch"));
    ButtonSearch->setAutoDefault(false);
    row->addWidget(EditSearch);
    row->addWidget(ButtonSearch);
    connect(ButtonSearch, &QPushButton::clicked, this, &TSearchInListForm::ButtonSearchClick);
    new TzvFormSaver(this);
}

void TSearchInListForm::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        ButtonSearch->click();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool TSearchInListForm::running() const
{
    return ButtonSearch->text() == StopText && !QCoreApplication::closingDown() && isVisible();
}

void TSearchInListForm::ButtonSearchClick()
{
    if (ButtonSearch->text() == StopText) {
        ButtonSearch->setText(SearchText);
        return;
    }
    ButtonSearch->setText(StopText);
    struct Reset
    {
        QPushButton *b;
        ~Reset() { b->setText(SearchText); }
    } reset{ButtonSearch};
    if (!FList) {
        CreateHintE(QStringLiteral("Не указан список, в котором будет произведен поиск"));
        return;
    }
    if (qobject_cast<QListWidget *>(FList.data()))
        searchList();
    else if (qobject_cast<CheckTreeView *>(FList.data()))
        searchTree();
    else if (qobject_cast<QTreeWidget *>(FList.data()))
        searchTreeWidget();
    else
        CreateHintE(QStringLiteral("Указанный список имеет неизвестный тип"));
}

void TSearchInListForm::searchList()
{
    auto *list = qobject_cast<QListWidget *>(FList.data());
    if (list->count() == 0) {
        CreateHintE(QStringLiteral("Указанный список пуст"));
        return;
    }
    const QString text = EditSearch->text();
    const int before = list->currentRow();
    int i = before < 0 ? 0 : before;
    if (before >= 0 && before == LastItemIndex)
        ++i;
    i = walk(list->count(), i, [&](int n) { return list->item(n)->text().contains(text, Qt::CaseInsensitive); });
    if (i >= 0) {
        list->setCurrentRow(i);
        LastItemIndex = i;
        CreateHintI(list->item(i)->text());
    }
    if (list->currentRow() != before && list->currentItem())
        emit list->itemClicked(list->currentItem());
}

void TSearchInListForm::searchTree()
{
    auto *tree = qobject_cast<CheckTreeView *>(FList.data());
    QList<TTreeNode *> nodes;
    CollectNodes(tree->TreeModel()->Root(), nodes);
    if (nodes.isEmpty()) {
        CreateHintE(QStringLiteral("Указанный список пуст"));
        return;
    }
    TCheckTreeModel *model = tree->TreeModel();
    const QString text = EditSearch->text();
    TTreeNode *before = tree->FocusedNode();
    int i = before ? int(nodes.indexOf(before)) : 0;
    if (i < 0)
        i = 0;
    if (before && before == LastNode)
        ++i;
    auto matches = [&](TTreeNode *n) {
        for (int c = 0; c < model->columnCount(); ++c) {
            const QModelIndex idx = model->IndexOf(n, c);
            if (model->data(idx, Qt::DisplayRole).toString().contains(text, Qt::CaseInsensitive)
                || model->data(idx, TCheckTreeModel::StaticTextRole).toString().contains(text, Qt::CaseInsensitive))
                return true;
        }
        return false;
    };
    i = walk(int(nodes.size()), i, [&](int n) { return matches(nodes.at(n)); });
    if (i >= 0) {
        TTreeNode *n = nodes.at(i);
        tree->SetFocusedNode(n);
        LastNode = n;
        QString shown = model->data(model->IndexOf(n, 0), Qt::DisplayRole).toString();
        const QString st = model->data(model->IndexOf(n, 0), TCheckTreeModel::StaticTextRole).toString();
        if (!st.isEmpty())
            shown += QLatin1Char('\r') + st;
        CreateHintI(shown);
    }
    if (tree->FocusedNode() != before && tree->OnClick)
        tree->OnClick();
}

// A tree widget (the script editor's trees): its second column stands for the static text.
void TSearchInListForm::searchTreeWidget()
{
    auto *tree = qobject_cast<QTreeWidget *>(FList.data());
    QList<QTreeWidgetItem *> items;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        items << *it;
    if (items.isEmpty()) {
        CreateHintE(QStringLiteral("Указанный список пуст"));
        return;
    }
    const QString text = EditSearch->text();
    QTreeWidgetItem *before = tree->currentItem();
    int i = before ? int(items.indexOf(before)) : 0;
    if (before && before == LastItem)
        ++i;
    i = walk(int(items.size()), i, [&](int n) {
        for (int c = 0; c < tree->columnCount(); ++c)
            if (items.at(n)->text(c).contains(text, Qt::CaseInsensitive))
                return true;
        return false;
    });
    if (i >= 0) {
        QTreeWidgetItem *item = items.at(i);
        tree->setCurrentItem(item);
        tree->scrollToItem(item);
        LastItem = item;
        QString shown = item->text(0);
        if (tree->columnCount() > 1 && !item->text(1).isEmpty())
            shown += QLatin1Char('\r') + item->text(1);
        CreateHintI(shown);
    }
}

int TSearchInListForm::walk(int count, int start, const std::function<bool(int)> &matches)
{
    int i = start;
    while (running()) {
        QCoreApplication::processEvents();
        if (i >= count) {
            if (!AskRestart())
                break;
            i = 0;
            continue;
        }
        if (matches(i))
            return i;
        ++i;
    }
    return -1;
}

TSearchInListForm *ShowSearchInListForm(QWidget *AOwner)
{
    auto *form = new TSearchInListForm(AOwner);
    form->show();
    return form;
}
