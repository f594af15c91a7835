#pragma once
// A filter window's fields and the check trees under them kept in step: a field's new element
// is copied to its tree, ticking in the tree writes back to the field. One guard of the window
// stops the two from echoing each other (the window may set it around its own changes too).
#include <QObject>
#include <functional>
#include <utility>
#include <vector>

class TTreeViewHelper;

// Copies Field to Tree (when there is one) unless Guard is set.
void CopyFieldToTree(bool &Guard, TTreeViewHelper *Tree, QObject *Field);
// The handler of the field's element change: copies Field to *Tree (when the tree is made)
// unless Guard is set.
std::function<void(QObject *)> FollowFieldInTree(bool &Guard, TTreeViewHelper *const *Tree, QObject *Field);
// Ticking in each tree writes back to its field unless Guard is set; the connections live as
// long as Context.
void WriteTreesToFields(bool &Guard, QObject *Context, const std::vector<std::pair<TTreeViewHelper *, QObject *>> &Pairs);
