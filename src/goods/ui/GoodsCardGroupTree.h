#pragma once
// The goods card's group tree: the shared goods-groups filter tree with one radio choice per
// category and its "[Не указано]" choice; the code groups follow the goods code and stay out.
// Kept in its own unit: the tree's check types share names with the text conversions.
#include <QSet>
#include <QStringList>

class QTreeView;
class QWidget;
class TTreeViewHelperGoodsGroups;

// The tree view (a check tree) named "ListGoodsGroups".
QTreeView *NewGoodsCardGroupView(QWidget *parent);
TTreeViewHelperGoodsGroups *FillGoodsCardGroupTree(QTreeView *view);
// Per category the first linked group is chosen, or "[Не указано]" when none is.
void ShowGoodsCardGroups(TTreeViewHelperGoodsGroups *tree, const QSet<qint64> &ids);
// The chosen groups' IDs as text.
QStringList GoodsCardChosenGroups(const TTreeViewHelperGoodsGroups *tree);
