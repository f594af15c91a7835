#include "FieldTreeSync.h"

#include "TreeViewHelper.h"

void CopyFieldToTree(bool &Guard, TTreeViewHelper *Tree, QObject *Field)
{
    if (Guard || !Tree)
        return;
    Guard = true;
    Tree->SynchronizeFrom(Field);
    Guard = false;
}

std::function<void(QObject *)> FollowFieldInTree(bool &Guard, TTreeViewHelper *const *Tree, QObject *Field)
{
    return [&Guard, Tree, Field](QObject *) { CopyFieldToTree(Guard, *Tree, Field); };
}

void WriteTreesToFields(bool &Guard, QObject *Context, const std::vector<std::pair<TTreeViewHelper *, QObject *>> &Pairs)
{
    for (const auto &[tree, field] : Pairs) {
        TTreeViewHelper *t = tree;
        QObject *f = field;
        QObject::connect(t->Model(), &TCheckTreeModel::checkChanged, Context, [&Guard, t, f](TTreeNode *) {
            if (Guard)
                return;
            Guard = true;
            t->SynchronizeTo(f);
            Guard = false;
        });
    }
}
