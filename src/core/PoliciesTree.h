#pragma once
// The tree of the access rules editor: every registered rights key (PolicyRegistry) under its
// nearest registered prefix, with the state a user group has for it, and the writing back of
// what was changed.
//
// Rules:
// - Keys are walked in key order; a key's parent is found from the node added last by going up
//   while that node's key is not the beginning of this key (none: a top node).
// - Siblings are sorted by order value, then by key without regard to case.
// - A key registered with checking has a check box, ticked by the group's rule for the key
//   (DB_POLICIES), else by the key's default; a group without a single rule (a new one) has
//   every box clear, as it has no right; other keys are headings only.
// - Ticking or clearing a box ticks or clears every box of its subtree; a box whose subtree
//   holds both states shows as mixed.
// - Save writes, through SavePolicy, only the boxes whose state differs from the state they
//   had when loaded, and takes the written states as the loaded ones; for a new group that has
//   a changed box it writes every box, so that its rights are its rules from then on.
#include "FBUserProgram.h"

#include <QHash>
#include <Qt>
#include <QString>
#include <functional>
#include <vector>

struct TPolicyNode
{
    QString Key;
    QString Caption;
    QString Description;
    int Order = 0;
    bool HasCheck = false;
    bool Loaded = false;  // the state when loaded (or last saved)
    bool Checked = false; // the state now
    int Parent = -1;
    std::vector<int> Children; // sorted
};

class TPoliciesTree
{
public:
    qint64 GroupID = 0;
    bool NewGroup = false; // the group had no rule when loaded
    std::vector<TPolicyNode> Nodes;
    std::vector<int> Roots; // sorted

    // The tree for the registry and a group's rules (key upper-cased → enabled).
    void Build(const std::vector<TPolicyRecord> &Registry, const QHash<QString, bool> &Rules);
    // Reads the group and its rules through the data module and builds the tree; with group 0
    // or a group that does not exist the tree stays empty (false). A switched-off group and an
    // administrators group are shown with an information alert. Without the data module:
    // "Не найден модуль с интерфейсом IDMInterface".
    bool Load(qint64 Group);
    void Clear();

    int Find(const QString &Key) const;
    // Sets the node's box and every box below it.
    void SetChecked(int Node, bool Checked);
    // The box as shown: checked, unchecked, or partially checked when the node's own box and the
    // boxes below it are not all alike (a heading: from the boxes below it alone).
    Qt::CheckState ShownState(int Node) const;
    std::vector<int> ChangedNodes() const;
    // Writes the changed boxes (SavePolicy) with a wait window and a progress bar over all
    // nodes; the number written. Group 0: the warning "Не указана группа пользователей", none.
    int Save();
    // Nodes in display order (depth first); for each its depth.
    std::vector<std::pair<int, int>> DisplayOrder() const;

private:
    void sortChildren(std::vector<int> &list);
};
