// The import settings page of the settings dialog against the import it configures: what the
// page saves in [TImportNakladForm] is what a new import model reads.
#include "../ExchangeFixture.h"
#include "DM.h"
#include "ImportInvoice.h"
#include "ParamsFrameDocsInvoicesInImportUnit.h"
#include "ParamsRefEditsUnit.h"

#include <QCheckBox>

#include <gtest/gtest.h>

namespace {

class exchange_settings : public ExchangeTest
{
protected:
    void SetUp() override
    {
        ExchangeTest::SetUp();
        RegisterParamsRefEdits();
    }
    // Opens the page, sets the boxes by object name and saves it.
    void savePage(std::initializer_list<std::pair<const char *, bool>> boxes)
    {
        TParamsFrameDocsInvoicesInImport page(nullptr);
        for (const auto &[name, on] : boxes) {
            auto *box = page.findChild<QCheckBox *>(QLatin1String(name));
            ASSERT_NE(box, nullptr) << name;
            box->setChecked(on);
        }
        page.Save();
    }
};

TEST_F(exchange_settings, ImportReadsWhatTheSettingsPageSaved)
{
    DM()->Ini()->WriteBool(QStringLiteral("TImportNakladForm"), QStringLiteral("ADDCODESAUTO"), true);
    {
        TParamsFrameDocsInvoicesInImport page(nullptr);
        auto *codes = page.findChild<QCheckBox *>(QStringLiteral("CheckAddCodesAuto"));
        ASSERT_NE(codes, nullptr);
        EXPECT_TRUE(codes->isChecked());
        EXPECT_TRUE(codes->isHidden());
        EXPECT_FALSE(codes->isEnabled());
        // The defaults of a database without the keys.
        EXPECT_TRUE(page.findChild<QCheckBox *>(QStringLiteral("CheckFirstCena"))->isChecked());
        EXPECT_TRUE(page.findChild<QCheckBox *>(QStringLiteral("CheckDublicateStr"))->isChecked());
        EXPECT_FALSE(page.findChild<QCheckBox *>(QStringLiteral("CheckEqualNDS"))->isChecked());
    }
    const struct
    {
        bool firstCena, dublicate, equalNds;
    } cases[] = {{false, false, true}, {true, false, false}, {true, true, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.firstCena << c.dublicate << c.equalNds);
        savePage({{"CheckFirstCena", c.firstCena}, {"CheckDublicateStr", c.dublicate}, {"CheckEqualNDS", c.equalNds}});
        TImportInvoice imp(DM());
        EXPECT_EQ(imp.CheckFirstCena, c.firstCena);
        EXPECT_EQ(imp.CheckDublicateStr, c.dublicate);
        EXPECT_EQ(imp.CheckEqualNDS, c.equalNds);
        // The hidden box keeps its stored value through every save.
        EXPECT_TRUE(DM()->Ini()->ReadBool(QStringLiteral("TImportNakladForm"), QStringLiteral("ADDCODESAUTO"), false));
    }
}

} // namespace
