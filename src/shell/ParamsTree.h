#pragma once
// The page tree of the settings dialog, headless: paths of names joined by ": " become nodes
// below one another; the first path that names a node fixes its place among its siblings.
#include <QString>

#include <memory>
#include <vector>

// Up to two blanks after each colon are removed and exactly one is put back; blanks before a
// colon stay ("a:b", "a: b", "a:  b" give "a: b"; "a :b" gives "a : b").
QString NormalizeParamsPath(const QString &Path);

struct TParamsTreeNode
{
    QString Text;
    TParamsTreeNode *Parent = nullptr;
    std::vector<std::unique_ptr<TParamsTreeNode>> Children;

    // The node's text preceded by its ancestors' texts, root first, joined by ": ".
    QString FullPath() const;
};

class TParamsTree
{
public:
    const std::vector<std::unique_ptr<TParamsTreeNode>> &Roots() const { return FRoots; }
    void Clear() { FRoots.clear(); }
    // The text is split at its first ":" (head and rest trimmed; without a colon the whole text
    // is the head); the head is found among the parent's children (exact match) or appended,
    // and the rest is added below it. Returns the deepest node of the path.
    TParamsTreeNode *AddParamsTreePath(const QString &Text, TParamsTreeNode *Parent = nullptr);
    // The node whose full path equals Path exactly, or null.
    TParamsTreeNode *FindPath(const QString &Path) const;
    // Every node, parents before children, siblings in order.
    std::vector<TParamsTreeNode *> AllNodes() const;
    // The tree as text: one line per node, two blanks of indent per level.
    QString Listing() const;

private:
    std::vector<std::unique_ptr<TParamsTreeNode>> FRoots;
};
