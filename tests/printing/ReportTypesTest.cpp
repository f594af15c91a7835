/*
 * Checks the plain conversions around report kinds: to and from file extensions, image indexes and
 * name prefixes, and the name inside square brackets. It also checks the registry that maps a
 * report kind to its back end. The conversions are called directly with tables of inputs and
 * expected results, so those tests share nothing. The registry outlives a single test, so the test
 * that changes it first takes the registered back end and puts it back at the end.
 */
#include "ReportBackend.h"
#include "ReportTypes.h"

#include <gtest/gtest.h>

TEST(printing, ReportKindsByExtensionImageAndPrefix)
{
    struct Case { const char *ext; TReportTypes type; };
    for (const Case &c : {Case{".qrsa", rtQR}, Case{".QRSA", rtQR}, Case{".FR3", rtFR}, Case{".fr3", rtFR},
                          Case{".XLS", rtXLS}, Case{".xls", rtXLS}, Case{".dfm", rtNone}, Case{"", rtNone},
                          Case{".xlsx", rtNone}})
        EXPECT_EQ(GetReportTypeByExt(QString::fromUtf8(c.ext)), c.type) << c.ext;

    EXPECT_EQ(GetReportTypeExt(rtQR), ".qrsa");
    EXPECT_EQ(GetReportTypeExt(rtFR), ".FR3");
    EXPECT_EQ(GetReportTypeExt(rtXLS), ".XLS");
    // This mapping goes one way: rtQRTMPL gives .dfm, while .dfm is read back as rtNone in the
    // table above.
    EXPECT_EQ(GetReportTypeExt(rtQRTMPL), ".dfm");
    EXPECT_EQ(GetReportTypeExt(rtNone), "");

    EXPECT_EQ(ReportTypeToImageIndex(rtQR), 0);
    EXPECT_EQ(ReportTypeToImageIndex(rtFR), 6);
    EXPECT_EQ(ReportTypeToImageIndex(rtXLS), 7);
    EXPECT_EQ(ReportTypeToImageIndex(rtNone), -1);
    EXPECT_EQ(ReportTypeToImageIndex(rtQRTMPL), -1);
    // Runs past both ends of the used indexes, so -1, the gap from 1 to 5, and 8 must all give
    // rtNone.
    for (int i = -1; i < 9; ++i) {
        TReportTypes t = ImageIndexToReportType(i);
        EXPECT_EQ(t, i == 0 ? rtQR : i == 6 ? rtFR : i == 7 ? rtXLS : rtNone) << i;
    }

    EXPECT_EQ(GetReportTypeByPrefix(QStringLiteral("XLS: Остатки")), rtXLS);
    EXPECT_EQ(GetReportTypeByPrefix(QStringLiteral("FR: Остатки")), rtFR);
    EXPECT_EQ(GetReportTypeByPrefix(QStringLiteral("QR: Остатки")), rtQR);
    EXPECT_EQ(GetReportTypeByPrefix(QStringLiteral("QR:Остатки")), rtNone);
    EXPECT_EQ(StripReportTypePrefix(QStringLiteral("XLS: Остатки")), QStringLiteral("Остатки"));
    EXPECT_EQ(StripReportTypePrefix(QStringLiteral("Остатки")), QStringLiteral("Остатки"));
}

TEST(printing, BracketedNames)
{
    struct Case { const char *text, *name; };
    // The name ends at the first closing bracket, so "a[bc]d]" gives "bc". A closing bracket ahead
    // of the opening one spoils the match: "a]b[c]" gives nothing.
    for (const Case &c : {Case{"a[]", ""}, Case{"a[b]", "b"}, Case{"Анкета[Вариант 2]", "Вариант 2"},
                          Case{"a[b", ""}, Case{"a]b[c]", ""}, Case{"a[bc]d]", "bc"}, Case{"abc", ""}})
        EXPECT_EQ(ExtractBracketedName(QString::fromUtf8(c.text)), QString::fromUtf8(c.name)) << c.text;
}

namespace {
struct CountingBackend : IReportBackend
{
    int Runs = 0;
    void Run(TReportRunRequest &) override { ++Runs; }
};
} // namespace

TEST(printing, BackendsRegisterByKind)
{
    const std::shared_ptr<IReportBackend> before = FindReportBackend(rtQR); // the process's own, given back
    auto qr = std::make_shared<CountingBackend>();
    RegisterReportBackend(rtQR, qr);
    EXPECT_EQ(FindReportBackend(rtQR), qr);
    EXPECT_EQ(FindReportBackend(rtFR), nullptr);
    RegisterReportBackend(rtQR, nullptr);
    EXPECT_EQ(FindReportBackend(rtQR), nullptr);
    RegisterReportBackend(rtQR, before);
}
