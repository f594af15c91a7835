// Typical client contracts with their service rows, and the list of services of a client
// contract, on a fresh database.
#include "ContractEditors.h"
#include "ContractPickers.h"
#include "OrgsSpecSJ.h"
#include "RefCardHost.h"
#include "SettlementsFixture.h"

#include "Exceptions.h"
#include "ThrowsWithText.h"

#include <gtest/gtest.h>

namespace {

// Saves typical contracts and their service rows through card dialogs that a scripted host
// answers, then reads the stored columns back by SQL. SetUp installs the shared host; a test loads
// it with Answers and Typing before it opens a card, and looks at Shown afterwards for what the
// card displayed. SaveType is the common way to a new type, and TypesCol fetches one column of one
// row as text. The last test leaves the host aside and works on TOrgsSpecSJ directly.
class TypicalContractsTest : public SettlementsTest
{
protected:
    std::shared_ptr<ClubCardHost> host;
    qint64 Service1 = 0, Service2 = 0;
    void SetUp() override
    {
        // The base fixture goes first, because the inserts below already use its database helpers.
        SettlementsTest::SetUp();
        host = std::make_shared<ClubCardHost>();
        SetRefDialogHost(host);
        Service1 = Id(QStringLiteral("insert into service_jobs (name) values ('Бассейн') returning id"));
        Service2 = Id(QStringLiteral("insert into service_jobs (name) values ('Аэробика') returning id"));
    }
    void TearDown() override
    {
        // The host is taken out before the base teardown, so no later test meets a host it did not
        // install.
        SetRefDialogHost(nullptr);
        SettlementsTest::TearDown();
    }
    QString TypesCol(const char *table, const char *col, qint64 id)
    {
        // Table and column names cannot be bound as parameters, so they are pasted into the text
        // while the id is bound. NULL comes back as the marker "<null>", which keeps it apart from
        // an empty string and from 0.
        const Variant v = Value(QStringLiteral("select %1 from %2 where id = :id").arg(QLatin1String(col), QLatin1String(table)), {id});
        return v.isNull() ? QStringLiteral("<null>") : v.toString();
    }
    // A typical contract saved through its card with the typing.
    qint64 SaveType(const std::function<void(TCardValues &)> &typing)
    {
        Tp2RefElementOutOrgsContractTypes e;
        host->Answers = {true};
        // The name is filled in before the caller's typing runs, so a caller may overwrite it. An
        // empty typing still saves a named type.
        host->Typing = [&](TCardValues &v) {
            v[QStringLiteral("EditName")] = Variant(QStringLiteral("Абонемент"));
            typing(v);
        };
        // An empty ID makes the card insert instead of update; after a successful insert IDInt
        // gives the key of the new row.
        e.SetID(QString());
        e.ClearValues();
        EXPECT_TRUE(e.InsertDialog());
        return e.IDInt();
    }
};

TEST_F(TypicalContractsTest, settlements_TypeCardStoresNullsAndReopens)
{
    const qint64 id = SaveType([](TCardValues &v) {
        v[QStringLiteral("CheckStartTime")] = Variant(false);
        // Times are fractions of a day, so 10.0 / 24 is 10:00. It is typed although its box is
        // unticked, to show that the box decides and the column stays NULL.
        v[QStringLiteral("EditStartTime")] = Variant::fromDateTime(10.0 / 24);
        v[QStringLiteral("CheckEndTime")] = Variant(true);
        // 21.0 / 24 is 0.875, which is 21:00; its box is ticked, so this one is stored.
        v[QStringLiteral("EditEndTime")] = Variant::fromDateTime(21.0 / 24);
        v[QStringLiteral("EditMaxSleepDays")] = Variant(QString());
        // A zero in the summary or in the days ends up as NULL. The sleep days differ: there only
        // an empty text gives NULL and 0 is a real value.
        v[QStringLiteral("EditSummary")] = Variant(QStringLiteral("0"));
        v[QStringLiteral("EditDaysEnd")] = Variant(QStringLiteral("0"));
        v[QStringLiteral("EditIsCommon")] = Variant(true);
        // The column holds the opposite of the box: an unticked EditEnabled is stored as
        // isdisabled = 1.
        v[QStringLiteral("EditEnabled")] = Variant(false);
    });
    EXPECT_EQ(TypesCol("out_orgs_contract_types", "time_start", id), QStringLiteral("<null>"));
    EXPECT_NE(TypesCol("out_orgs_contract_types", "time_end", id), QStringLiteral("<null>"));
    EXPECT_EQ(TypesCol("out_orgs_contract_types", "max_sleep_days", id), QStringLiteral("<null>"));
    EXPECT_EQ(TypesCol("out_orgs_contract_types", "summary", id), QStringLiteral("<null>"));
    EXPECT_EQ(TypesCol("out_orgs_contract_types", "days", id), QStringLiteral("<null>"));
    EXPECT_EQ(TypesCol("out_orgs_contract_types", "iscommon", id), QStringLiteral("1"));
    EXPECT_EQ(TypesCol("out_orgs_contract_types", "isdisabled", id), QStringLiteral("1"));
    // The typing never sets sid, so a value here must come from the save or from the database.
    EXPECT_NE(TypesCol("out_orgs_contract_types", "sid", id), QStringLiteral("<null>"));

    // Reopened: the start box unticked at 00:00, the end box ticked, the sleep days empty.
    Tp2RefElementOutOrgsContractTypes e;
    // The card is answered with a refusal and nothing is typed, so Shown holds the values as
    // loaded from the row.
    host->Answers = {false};
    host->Typing = {};
    e.SetIDInt(id);
    e.UpdateDialog();
    const TCardValues &shown = host->Shown.Values;
    EXPECT_FALSE(shown.value(QStringLiteral("CheckStartTime")).toBool());
    EXPECT_DOUBLE_EQ(shown.value(QStringLiteral("EditStartTime")).toDateTime(), 0.0);
    EXPECT_TRUE(shown.value(QStringLiteral("CheckEndTime")).toBool());
    EXPECT_EQ(shown.value(QStringLiteral("EditMaxSleepDays")).toString(), QString());

    // 0 sleep days stay 0 and reopen as 0.
    const qint64 zero = SaveType([](TCardValues &v) { v[QStringLiteral("EditMaxSleepDays")] = Variant(QStringLiteral("0")); });
    EXPECT_EQ(TypesCol("out_orgs_contract_types", "max_sleep_days", zero), QStringLiteral("0"));
    host->Answers = {false};
    e.SetIDInt(zero);
    e.UpdateDialog();
    EXPECT_EQ(host->Shown.Values.value(QStringLiteral("EditMaxSleepDays")).toString(), QStringLiteral("0"));
}

TEST_F(TypicalContractsTest, settlements_TypeRowsGoIntoANewContract)
{
    const qint64 type = SaveType([](TCardValues &) {});
    Tp2RefElementOutOrgsContractTypes e;
    e.SetIDInt(type);
    struct Row
    {
        qint64 service;
        const char *price, *quantity, *storedPrice, *storedQuantity;
    };
    // Each row pairs the typed text with the expected stored text. A quantity of 0 becomes NULL
    // while a price of 0 stays 0, and the decimal comma of "150,5" is understood as 150.5.
    const Row rows[] = {{Service1, "0", "0", "0", "<null>"}, {Service2, "150,5", "8", "150.5", "8"}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.price);
        host->Answers = {true};
        host->Typing = [&](TCardValues &v) {
            v[QStringLiteral("EditServiceJob")] = Variant(r.service);
            v[QStringLiteral("EditPrice")] = Variant(QString::fromUtf8(r.price));
            v[QStringLiteral("EditQuantity")] = Variant(QString::fromUtf8(r.quantity));
        };
        // Only the detail part is reset. The master ID set above stays, and the new row is linked
        // to that type through it.
        e.SetIDDetail(QString());
        e.ClearValuesDetail();
        ASSERT_TRUE(e.InsertDialogdetail());
        const qint64 row = e.IDIntDetail();
        EXPECT_EQ(TypesCol("out_orgs_ctypes_spec_sj", "id_out_orgs_contract_types", row), QString::number(type));
        // The price is compared as a number, so the count of decimals in the column's text form
        // does not matter.
        EXPECT_EQ(Value(QStringLiteral("select cast(price as double precision) from out_orgs_ctypes_spec_sj where id = :id"), {row}).toDouble(),
                  QString::fromUtf8(r.storedPrice).toDouble());
        EXPECT_EQ(TypesCol("out_orgs_ctypes_spec_sj", "quantity", row), QString::fromUtf8(r.storedQuantity));
    }
    // A client contract made from the type carries the rows.
    TContractOutEditor ed;
    ed.IdOrgs = A;
    ed.IdContractType = type;
    ed.DateDoc = dt::EncodeDate(2024, 3, 10);
    const qint64 contract = ed.Save();
    // Of the two copied rows, just the one typed with quantity 0 has NULL; the row with quantity 8
    // does not.
    EXPECT_EQ(Value(QStringLiteral("select count(*) from out_orgs_spec_sj where id_out_orgs_contracts = :c and quantity is null"), {contract})
                  .toInt64(),
              1);
    EXPECT_EQ(Value(QStringLiteral("select count(*) from out_orgs_spec_sj where id_out_orgs_contracts = :c"), {contract}).toInt64(), 2);
}

TEST_F(TypicalContractsTest, settlements_SpecificationCaptionSaveOrderAndDelete)
{
    TOrgsSpecSJ spec;
    EXPECT_EQ(spec.Caption(), QStringLiteral("Спецификация: "));
    spec.ID = C1;
    EXPECT_EQ(spec.Caption(), QStringLiteral("Спецификация: A (покупатель)"));
    // This contract has no counterparty, so the caption has nothing to add after its prefix, just
    // as with no contract at all.
    const qint64 noOrg = Id(QStringLiteral("insert into out_orgs_contracts (date_doc) values (date '2024-03-01') returning id"));
    TOrgsSpecSJ bare;
    bare.ID = noOrg;
    EXPECT_EQ(bare.Caption(), QStringLiteral("Спецификация: "));

    // The checks, then a save with quantity 0 and price 0.
    EXPECT_EQ(TOrgsSpecSJ::CheckText(spec.CheckRow({})), QStringLiteral("Необходимо указать услугу"));
    // The row reads as id, service, price, quantity. The service is given here, so the check gets
    // as far as the missing contract, and Save throws the same text that CheckText returns.
    TOrgsSpecSJ none;
    EXPECT_EQ(TOrgsSpecSJ::CheckText(none.CheckRow({0, Service1, Currency(), 1})), QStringLiteral("Не указан контракт, обратитесь в техподдержку"));
    EXPECT_TRUE(ThrowsWithText([&] { none.Save({0, Service1, Currency(), 1}); }, QStringLiteral("Не указан контракт, обратитесь в техподдержку")));
    const qint64 r1 = spec.Save({0, Service1, Currency(), 0});
    EXPECT_EQ(Value(QStringLiteral("select price from out_orgs_spec_sj where id = :id"), {r1}).toCurrency(), Currency());
    EXPECT_TRUE(Value(QStringLiteral("select quantity from out_orgs_spec_sj where id = :id"), {r1}).isNull());
    // Id 0 inserts a row; a non-zero id, as in the next call, updates that row and returns the
    // same id.
    const qint64 r2 = spec.Save({0, Service2, Money(100), 4});
    EXPECT_EQ(spec.Save({r2, Service2, Money(120), 5}), r2);

    // Entry order and name order.
    spec.EditOrder = 0;
    spec.Load();
    ASSERT_EQ(spec.List.RecordCount(), 2);
    EXPECT_EQ(spec.CurrentID(), r1);
    // By name "Аэробика" (r2) comes before "Бассейн" (r1). So r1 is current after the load because
    // it was passed to Load, not because it is the first row.
    spec.EditOrder = 1;
    spec.Load(qint64(0), r1);
    EXPECT_EQ(spec.CurrentID(), r1);
    spec.List.First();
    EXPECT_EQ(spec.List.FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("Аэробика"));
    EXPECT_TRUE(spec.FindRecord(QStringLiteral("NAME"), QStringLiteral("Бассейн")));
    EXPECT_EQ(spec.CurrentID(), r1);

    // A row that a participant uses stays; a free one goes.
    Exec(QStringLiteral("update service_job_journal_cl set id_out_orgs_spec_sj = :r where id = :s"), {r1, S});
    // The participant row now refers to r1, so the deletion throws, and both the loaded list and
    // the table must still have the row.
    EXPECT_THROW(spec.Delete(r1), std::exception);
    EXPECT_EQ(spec.List.RecordCount(), 2);
    EXPECT_EQ(Value(QStringLiteral("select count(*) from out_orgs_spec_sj where id = :id"), {r1}).toInt64(), 1);
    spec.Delete(r2);
    EXPECT_EQ(spec.List.RecordCount(), 1);
}

} // namespace
