// "МДЛП - реестр наших КИЗ" and the awaiting-withdrawal windows against the stand-in: a query
// joined with our marks, the selection by rule, the entry from another window, a picture.
#include "MDLPOurOrgsEditHelper.h"
#include "MDLPSGTINSAwaitingWithdrawalKKMUnit.h"
#include "MDLPSGTINSUnit.h"
#include "MarkingFixture.h"
#include "MarkingWindowEntries.h"
#include "MarksSeed.h"
#include "RegisterMarkingWindows.h"
#include "SelectionRowsHelper.h"
#include "zvControls.h"
#include "zvDBGridControl.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QScrollBar>
#include <QTabWidget>

namespace {
const QString kOwFilter = QStringLiteral("/api/v1/reestr/sgtin/filter");
const QString kOwKKM = QStringLiteral("/api/v1/reestr/sgtin/kkt/awaiting-withdrawal/filter");

// Builds entry k of the register. The number is padded to six digits, so k = 2 gives
// 04601234567890SER000002, the same form SetUp uses for our own marks. Only entry 2 has an expiry
// date in January 2024; the others run to May 2026. An empty sscc stands for a mark outside any
// box, and the same value fills pack3_id.
QJsonObject owEntry(int k, const QString &sscc)
{
    return QJsonObject{{"sgtin", QStringLiteral("04601234567890SER%1").arg(k, 6, 10, QLatin1Char('0'))},
                       {"gtin", "04601234567890"},
                       {"sell_name", QStringLiteral("Аспирин Кардио %1").arg(k)},
                       {"prod_name", "Аспирин"},
                       {"batch", "B-17"},
                       {"status", "in_circulation"},
                       {"sys_id", "P-1"},
                       {"sscc", sscc},
                       {"pack3_id", sscc},
                       {"expiration_date", k == 2 ? "2024-01-31T00:00:00Z" : "2026-05-31T00:00:00Z"}};
}
} // namespace

// Seeds three marks of our own and registers the marking windows, so that one window can open
// another. The registered entries are shared by the whole process, hence the copy taken in SetUp
// and put back in TearDown.
class OurMarksWindow : public marking_client
{
protected:
    std::unique_ptr<MarksSeed> seed;
    MarkingWindowEntries saved;
    void SetUp() override
    {
        marking_client::SetUp();
        // The seed works on the fixture's database, so it can be made only after the base SetUp,
        // and TearDown drops it before the base one runs.
        seed = std::make_unique<MarksSeed>(MarksSeed{db()});
        const qint64 place = seed->Storage("P-1", QString(), org);
        const qint64 lot = seed->Lot(place, seed->Goods());
        // Marks 1 to 3 carry the same SGTINs as the first three register entries. Entries 4 and 5
        // have no counterpart among our marks.
        for (int k = 1; k <= 3; ++k)
            seed->InMark(lot, 0, 0, QStringLiteral("04601234567890SER%1").arg(k, 6, 10, QLatin1Char('0')));
        // Settings kept by an earlier run under this section would otherwise reach the new window.
        ini()->EraseSection("TMDLPSGTINSForm");
        Authenticate();
        // The copy must be taken before the registration on the next step, or TearDown would
        // restore the changed entries.
        saved = MarkingEntries();
        RegisterMarkingWindows();
    }
    void TearDown() override
    {
        MarkingEntries() = saved;
        seed.reset();
        marking_client::TearDown();
    }
    // Five entries: 1 to 3 share one box, 4 and 5 have none. The selection checks rely on exactly
    // this layout.
    void ScriptRegister()
    {
        QJsonArray entries;
        for (int k = 1; k <= 5; ++k)
            entries.append(owEntry(k, k <= 3 ? QStringLiteral("046000000000000017") : QString()));
        service->Script(kOwFilter, Answer(200, QJsonDocument(QJsonObject{{"total", 5}, {"entries", entries}}).toJson()));
    }
};

TEST_F(OurMarksWindow, QueryJoinedWithOurMarksAndSelectedByRule)
{
    ScriptRegister();
    auto *w = new TMDLPSGTINSForm;
    // With today set to 1 March 2024, entry 2 (31 January 2024) has expired and the others have
    // not.
    w->Today = [] { return dt::EncodeDate(2024, 3, 1); };
    w->resize(1300, 520);
    w->show();
    EXPECT_EQ(w->Pager->currentWidget(), w->TabGeneral);
    EXPECT_EQ(w->EditWithdrawalType->count(), 6);
    EXPECT_EQ(w->EditStatus->count(), 55);
    EXPECT_FALSE(w->ActionEnter->isVisible());
    ASSERT_EQ(w->OrgID(), org);
    w->CheckAddOurInfo->setChecked(true);
    // The outer spaces must be gone from the request while the inner quotes survive the JSON
    // encoding, as the check of "sell_name" below shows.
    w->EditSell_Name->setText(QStringLiteral(" Аспирин \"Кардио\" "));
    w->findChild<QAction *>("ActionOpen")->trigger();
    // Nothing is awaited here: the query has finished by the time trigger returns.
    const auto sent = service->Requests(kOwFilter);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(QJsonDocument::fromJson(sent[0].Body).isObject());
    EXPECT_EQ(QJsonDocument::fromJson(sent[0].Body).object()["filter"].toObject()["sell_name"].toString(), "Аспирин \"Кардио\"");
    EXPECT_EQ(w->Pager->currentWidget(), w->TabData);
    ASSERT_EQ(w->CDS.RecordCount(), 5);
    const auto alerts = port->Records(UiRecord::PrepareHint);
    ASSERT_FALSE(alerts.isEmpty());
    EXPECT_EQ(alerts.back().Header, "Поиск в реестре наших КИЗ");
    EXPECT_TRUE(alerts.back().Text.startsWith("Выведено позиций: 5 из 5, время: ")) << alerts.back().Text.toStdString();
    w->CDS.First();
    EXPECT_FALSE(w->CDS.FieldByName("IN_INVOICES_TEXT")->AsString().isEmpty());

    // The first row of the box and the expired row are selected by their rules.
    w->NSelectSSCCFirst->trigger();
    // Rows 1, 2 and 3 lie in the same box, so only row 1 is its first. Rows 4 and 5 have no box
    // and are not taken as firsts.
    EXPECT_EQ(w->SelectedRows(), std::vector<int>({1}));
    w->NSelectExpiredDate->trigger();
    // The second rule adds to the selection instead of replacing it: row 2 joins row 1. The hint
    // still says 1, as it counts the rows this rule found and not the whole selection.
    EXPECT_EQ(w->SelectedRows(), std::vector<int>({1, 2}));
    EXPECT_EQ(port->Records(UiRecord::PrepareHint).back().Text, "Найдено позиций: 1");
    // Record numbers start at 1, so this is the fourth entry, which neither rule picked.
    w->CDS.SetRecNo(4);
    w->NSelectOne->trigger();
    EXPECT_EQ(w->SelectedRows(), std::vector<int>({1, 2, 4}));
    QApplication::processEvents();
    EXPECT_TRUE(w->grab().save(MarkingShotDir() + QStringLiteral("mdlp_our_marks_register.png")));
    // The columns of our own marks, at the right end.
    w->Grid3->horizontalScrollBar()->setValue(w->Grid3->horizontalScrollBar()->maximum());
    QApplication::processEvents();
    EXPECT_TRUE(w->grab().save(MarkingShotDir() + QStringLiteral("mdlp_our_marks_register_ours.png")));

    // Look-ups on a row without a box warn.
    w->CDS.SetRecNo(5);
    // Clearing the records makes the warning of the next command the one at index 0.
    port->Clear();
    w->ActionMDLPSSCC->trigger();
    EXPECT_EQ(port->Records(UiRecord::PrepareHint).at(0).Text, "SSCC пуст в этой таблице");
    delete w;
}

TEST_F(OurMarksWindow, AwaitingWithdrawalRowOpensTheRegisterOnItsSGTIN)
{
    // The page comes in ascending order of date, so the check of the first row proves that the
    // window sorts it itself.
    const QByteArray page = QJsonDocument(QJsonObject{
                                              {"total", 2},
                                              {"entries", QJsonArray{QJsonObject{{"sgtin", "04601234567890SER000001"}, {"op_date", "2024-02-01"}},
                                                                     QJsonObject{{"sgtin", "04601234567890SER000002"}, {"op_date", "2024-02-03"}}}}})
                                .toJson();
    service->Script(kOwKKM, Answer(200, page));
    auto *w = new TMDLPSGTINSAwaitingWithdrawalKKMForm;
    w->show();
    w->ActionOpen->trigger();
    ASSERT_EQ(w->CDS.RecordCount(), 2);
    w->CDS.First();
    EXPECT_EQ(w->CDS.FieldByName("sgtin")->AsString(), "04601234567890SER000002"); // newest first
    // The register's answer has to be ready before the command runs, because the window it opens
    // sends its query at once. Clearing the requests next makes the count of 1 below belong to
    // that command alone.
    ScriptRegister();
    service->ClearRequests();
    w->NSGTIN->trigger();
    auto *r = qobject_cast<TMDLPSGTINSForm *>(FindFormByClass(&TMDLPSGTINSForm::staticMetaObject, nullptr, true));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->OrgID(), org);
    EXPECT_EQ(r->EditSGTIN->text(), "04601234567890SER000002");
    ASSERT_EQ(service->Requests(kOwFilter).size(), 1u);
    EXPECT_EQ(QJsonDocument::fromJson(service->Requests(kOwFilter)[0].Body).object()["filter"].toObject()["sgtin"].toString(),
              "04601234567890SER000002");
    delete r;
    delete w;
}
