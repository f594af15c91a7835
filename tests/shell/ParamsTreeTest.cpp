// The settings dialog's page tree: path normalisation and the tree that the table of pages
// gives, headless.
#include "ParamsTablePaths.h"
#include "ParamsTree.h"

#include <gtest/gtest.h>

using namespace params_table;

TEST(shell, NormalizeParamsPathKeepsOneBlankAfterEachColon)
{
    const struct
    {
        // Only one surplus blank goes: two blanks after a colon become one, but three become two.
        // A blank before the colon stays, so "a :b" gives "a : b".
        const char *in, *out;
    } cases[] = {
        {"a:b", "a: b"},     {"a: b", "a: b"},       {"a:  b", "a: b"},   {"a :b", "a : b"},
        {"a:   b", "a:  b"}, {"a:b:c", "a: b: c"},   {"abc", "abc"},      {"Автоматизация:Маркировка:Группы",
                                                                           "Автоматизация: Маркировка: Группы"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(NormalizeParamsPath(QString::fromUtf8(c.in)), QString::fromUtf8(c.out));
    }
}

TEST(shell, ParamsTreeOfTheTableOfPages)
{
    TParamsTree tree;
    for (const char *p : kPagePaths)
        tree.AddParamsTreePath(NormalizeParamsPath(QString::fromUtf8(p)));
    EXPECT_EQ(tree.Listing(), QString::fromUtf8(kPageTree));

    // Full paths find their nodes exactly; the nodes that only occur inside longer paths exist.
    for (const char *p : {"Справочники", "Отчеты", "Отчеты: Кросс-отчеты", "Документы: Расценки",
                          "Автоматизация: Маркировка: Группы"}) {
        SCOPED_TRACE(p);
        TParamsTreeNode *n = tree.FindPath(QString::fromUtf8(p));
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->FullPath(), QString::fromUtf8(p));
    }
    // A path with no node gives null, so a lookup is not a way to create one.
    EXPECT_EQ(tree.FindPath(QStringLiteral("общие")), nullptr);
}

TEST(shell, ParamsTreeFirstPathFixesThePlaceAndHeadIsTrimmed)
{
    // B is listed before A because its first path came first. " B :x" lands under the same B since
    // the blanks around the head are cut, and z goes below the existing y although x was added in
    // between, so y and its child stay ahead of x.
    TParamsTree tree;
    tree.AddParamsTreePath(QStringLiteral("B: y"));
    tree.AddParamsTreePath(QStringLiteral("A"));
    tree.AddParamsTreePath(QStringLiteral(" B :x"));
    tree.AddParamsTreePath(QStringLiteral("B: y: z"));
    EXPECT_EQ(tree.Listing(), QStringLiteral("B\n  y\n    z\n  x\nA\n"));
}
