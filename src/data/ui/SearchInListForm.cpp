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
    while (running()) {
        QCoreApplication::processEvents();
        if (i >= list->count()) {
            if (!AskRestart())
                break;
            i = 0;
            continue;
        }
        if (list->item(i)->text().contains(text, Qt::CaseInsensitive)) {
            list->setCurrentRow(i);
            LastItemIndex = i;
            CreateHintI(list->item(i)->text());
            break;
        }
        ++i;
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
    while (running()) {
        QCoreApplication::processEvents();
        if (i >= nodes.size()) {
            if (!AskRestart())
                break;
            i = 0;
            continue;
        }
        TTreeNode *n = nodes.at(i);
        if (matches(n)) {
            tree->SetFocusedNode(n);
            LastNode = n;
            QString shown = model->data(model->IndexOf(n, 0), Qt::DisplayRole).toString();
            const QString st = model->data(model->IndexOf(n, 0), TCheckTreeModel::StaticTextRole).toString();
            if (!st.isEmpty())
                shown += QLatin1Char('\r') + st;
            CreateHintI(shown);
            break;
        }
        ++i;
    }
    if (tree->FocusedNode() != before && tree->OnClick)
        tree->OnClick();
}

TSearchInListForm *ShowSearchInListForm(QWidget *AOwner)
{
    auto *form = new TSearchInListForm(AOwner);
    form->show();
    return form;
}
