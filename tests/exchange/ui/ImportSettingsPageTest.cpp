// The import settings page of the settings dialog against the import it configures: what the
// page saves in [TImportNakladForm] is what a new import model reads.
#include "../ExchangeFixture.h"
#include "DMQueries.h"
#include "MyDBIniFile.h"
#include "ImportInvoice.h"
#include "ImportRegister.h"
#include "InInvoiceDocument.h"
#include "InvoiceGeneration.h"
#include "MyDBIniFile.h"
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
    // What a page made anew shows in a box.
    bool shown(const char *name)
    {
        TParamsFrameDocsInvoicesInImport page(nullptr);
        auto *box = page.findChild<QCheckBox *>(QLatin1String(name));
        EXPECT_NE(box, nullptr) << name;
        return box && box->isChecked();
    }
};

TEST_F(exchange_settings, ImportReadsWhatTheSettingsPageSaved)
{
    DMIni()->WriteBool(QStringLiteral("TImportNakladForm"), QStringLiteral("ADDCODESAUTO"), true);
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
        EXPECT_TRUE(DMIni()->ReadBool(QStringLiteral("TImportNakladForm"), QStringLiteral("ADDCODESAUTO"), false));
    }
}

// The box that makes a generated invoice's tax invoice follow the supplier's number and date,
// set in the page and saved: stored under [ImportInvoice] CheckFacturaNumber, shown again, and
// read by the generation of an import whose header gives no tax invoice.
TEST_F(exchange_settings, TaxInvoiceFollowsTheBoxOfThePage)
{
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on);
        savePage({{"CheckImportInvoiceCheckFacturaNumber", on}});
        EXPECT_EQ(TMyDBIniFile(Other()).ReadString(QStringLiteral("ImportInvoice"), QStringLiteral("CheckFacturaNumber"), QStringLiteral("<none>")),
                  on ? QStringLiteral("1") : QStringLiteral("0"));
        EXPECT_EQ(shown("CheckImportInvoiceCheckFacturaNumber"), on);

        ImportRegisterEntry e;
        e.Header = {{"ID_ORGS", Variant(P1)}, {"ID_CONSIGNEE", Variant(S1)}, {"NUMBER_DOC", "123"},
                    {"DATE_DOC", Variant::fromDateTime(dt::EncodeDate(2026, 3, 1))}};
        ImportRegisterRow row;
        row.Values = {{"NAME", "Аспирин"}, {"QUANTITY", 1.0}, {"PRICE", Variant(Currency::fromInt(5))}};
        e.Rows.push_back(row);
        TImportInvoice imp(DM());
        imp.FNoDialog = true;
        imp.ImportInvoiceFromJournal(InsertImportInvoice(db(), e));
        imp.FHeader.SetValue("СЧЕТ-ФАКТУРА", "");
        imp.Table.First();
        imp.Table.Edit();
        imp.Table.FieldByName("ID_GOODS")->SetAsLargeInt(G1);
        imp.Table.Post();
        InInvoiceDocument doc(DM());
        doc.NoDialog = true;
        ASSERT_TRUE(TInvoiceGeneration(imp).SpButtonImportRegisterClick(&doc));
        EXPECT_EQ(doc.NumberDocOrgs, "123");
        EXPECT_EQ(doc.NumberFactOrgs, on ? "123" : "");
        EXPECT_EQ(doc.DateFactOrgs, on ? dt::EncodeDate(2026, 3, 1) : 0);
    }
}

} // namespace
