// The data module, the grids' row selection, the tree helper and the dataset loaders in one unit
// (with the local settings' scanner types): their enumerations are scoped, so the enumerator
// names they share (stNone, ctNone) live together and keep their values.
#include "AppIniFile.h"
#include "DMQueries.h"
#include "DataSetLoading.h"
#include "SelectionRowsHelper.h"
#include "TreeViewHelper.h"

#include <gtest/gtest.h>

TEST(references, SharedEnumeratorNamesLiveTogether)
{
    EXPECT_EQ(int(TSTIDTypes::stNone), 0);
    EXPECT_EQ(int(TSelectionType::stNone), 1);
    EXPECT_EQ(int(TScanerType::stNone), 0);
    EXPECT_EQ(int(TCheckType::ctNone), 0);
    // The script's value of ConversionTypes' ctNone.
    EXPECT_EQ(int(ConversionTypes::ctNone), 1);

    TTreeNode node;
    EXPECT_EQ(node.CheckType, TCheckType::ctNone);
    EXPECT_FALSE(node.Checkable());
    EXPECT_EQ(ConversionString(QStringLiteral("Ёж"), ConversionTypes::ctNone), QStringLiteral("Ёж"));
}
