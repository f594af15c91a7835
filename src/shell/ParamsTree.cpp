/*
 * Keeps a tree of named nodes built from colon-separated paths. AddParamsTreePath creates the
 * missing levels, while FindPath and Listing both walk the order that AllNodes gives. Parents own
 * their children; the Parent pointers only point back, so node pointers die with Clear.
 */
#include "ParamsTree.h"

#include <functional>

QString NormalizeParamsPath(const QString &Path)
{
    QString s = Path;
    // Each pass takes one blank after a colon: "a:  b" becomes "a: b", then "a:b", and the last
    // replace gives "a: b".
    s.replace(QStringLiteral(": "), QStringLiteral(":"));
    s.replace(QStringLiteral(": "), QStringLiteral(":"));
    s.replace(QStringLiteral(":"), QStringLiteral(": "));
    return s;
}

QString TParamsTreeNode::FullPath() const
{
    QString path = Text;
    for (const TParamsTreeNode *p = Parent; p; p = p->Parent)
        path = p->Text + QStringLiteral(": ") + path;
    return path;
}

TParamsTreeNode *TParamsTree::AddParamsTreePath(const QString &Text, TParamsTreeNode *Parent)
{
    const int colon = Text.indexOf(QLatin1Char(':'));
    const QString head = colon >= 0 ? Text.left(colon).trimmed() : Text;
    const QString rest = colon >= 0 ? Text.mid(colon + 1).trimmed() : QString();
    auto &siblings = Parent ? Parent->Children : FRoots;
    TParamsTreeNode *node = nullptr;
    for (const auto &c : siblings)
        if (c->Text == head) {
            node = c.get();
            break;
        }
    if (!node) {
        auto n = std::make_unique<TParamsTreeNode>();
        n->Text = head;
        n->Parent = Parent;
        node = n.get();
        // The vector holds pointers, so nodes handed out earlier stay valid when it grows.
        siblings.push_back(std::move(n));
    }
    // A trailing colon leaves an empty rest, so "a:" returns node a.
    return rest.isEmpty() ? node : AddParamsTreePath(rest, node);
}

std::vector<TParamsTreeNode *> TParamsTree::AllNodes() const
{
    std::vector<TParamsTreeNode *> out;
    // A std::function, because the lambda has to call itself by name.
    std::function<void(const std::vector<std::unique_ptr<TParamsTreeNode>> &)> walk =
        [&](const std::vector<std::unique_ptr<TParamsTreeNode>> &level) {
            for (const auto &n : level) {
                out.push_back(n.get());
                walk(n->Children);
            }
        };
    walk(FRoots);
    return out;
}

TParamsTreeNode *TParamsTree::FindPath(const QString &Path) const
{
    for (TParamsTreeNode *n : AllNodes())
        if (n->FullPath() == Path)
            return n;
    return nullptr;
}

QString TParamsTree::Listing() const
{
    QString out;
    for (TParamsTreeNode *n : AllNodes()) {
        int depth = 0;
        for (const TParamsTreeNode *p = n->Parent; p; p = p->Parent)
            ++depth;
        out += QString(depth * 2, QLatin1Char(' ')) + n->Text + QLatin1Char('\n');
    }
    return out;
}
