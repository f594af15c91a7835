// Document numbers and named counters on a real database, with a fixed "today" and a fake
// clock for the lock budget.
#include "DocNumbering.h"
#include "FibHelpers.h"
#include "FormatSettings.h"
#include "LogFileUnit.h"
#include "PrivateProgramFolder.h"
#include "RecordingUiPort.h"
#include "TestDatabase.h"
#include "UibHelpers.h"

#include <QFile>
#include <QSet>
#include <QThread>
#include <atomic>
#include <mutex>
#include <numeric>

// Runs TDocNumbering against a real test database and checks the numbers, the counter rows in
// db_generators and the texts of its errors. A drawn number comes from the counter named after
// document kind, period, storage or reason; when that counter is missing or empty, the documents
// of the same period decide, and the result is written back. The fixture fixes today and the date
// format, because both end up in counter names. Later tests let several attachments compete for
// one counter row, with transactions held open on purpose to show who waits, who gives up and what
// gets committed.
class core_Numbering : public DbTest
{
protected:
    // Stands in for today wherever a test passes 0 as the document date, so such names contain m:3
    // or y:2024.
    const DateTime march10 = dt::EncodeDate(2024, 3, 10);
    // The daily counter name contains the date as text (dt:10.03.2024), so the process-wide format
    // is pinned after the base set-up.
    void SetUp() override
    {
        DbTest::SetUp();
        FormatSettings fs = RussianFormatSettings();
        fs.ShortDateFormat = QStringLiteral("dd.mm.yyyy");
        fs.DateSeparator = QLatin1Char('.');
        SetProcessFormatSettings(fs);
    }
    // The format settings belong to the whole process, so they are put back for the tests that
    // follow.
    void TearDown() override
    {
        SetProcessFormatSettings(RussianFormatSettings());
        DbTest::TearDown();
    }
    // The Today hook captures the fixture, so the returned object must not outlive the test.
    // Without an ini the numbering runs with no settings object handed in.
    std::unique_ptr<TDocNumbering> numbering(TMyDBIniFile *ini = nullptr)
    {
        auto n = std::make_unique<TDocNumbering>(db(), ini);
        n->Today = [this] { return march10; };
        return n;
    }
    Variant value(const QString &sql, const fb::VarArr &params = {}) { return fib::FIBQueryValueDB(sql, params, db()); }
    void exec(const QString &sql, const fb::VarArr &params = {}) { fib::FibExecSQLDB(sql, params, db()); }
    // Ordered by name, so a test can compare the result with a fixed list.
    QStringList counters()
    {
        QStringList names;
        for (const Variant &v : fib::FIBQueryValuesRowsDB(QStringLiteral("select name from db_generators order by name"), {}, db()))
            names << v.toString();
        return names;
    }
    // Returns a marker text when nothing is thrown, so a missing exception shows up as a failed
    // comparison. Exceptions of other types pass through to the test framework.
    static QString messageOf(const std::function<void()> &f)
    {
        try {
            f();
        } catch (const Exception &e) {
            return e.message();
        }
        return QStringLiteral("<no exception>");
    }
};

TEST_F(core_Numbering, CounterNamesFollowTheSettings)
{
    struct Case
    {
        TDocumentType kind;
        DateTime date;
        qint64 storage, reason;
        // A non-empty field is passed to the draw and becomes a "Field:" part of the counter name.
        QString field;
        // May be empty; the case then runs on the default settings.
        std::function<void(TMyDBIniFile &)> settings;
        QString counter;
    };
    const auto month = [](TMyDBIniFile &ini) { ini.SetRefrNakladNomer(rnMonth); };
    const auto quarter = [](TMyDBIniFile &ini) { ini.SetRefrNakladNomer(rnKvart); };
    // The quarter is written as its first and last month: 10 March gives m1:1_m2:3, 1 April
    // already m1:4_m2:6, and 31 December still m1:10_m2:12. Contracts and waybills have neither
    // storage nor reason in the name. The numbering type 9 matches no period, so its name has no
    // period part at all.
    const std::vector<Case> cases = {
        {dtOutInvoice, 0, 5, 3, {}, month, QStringLiteral("GEN_DOCS_1_m:3_stor:5")},
        {dtOutInvoice, 0, 5, 3, {}, quarter, QStringLiteral("GEN_DOCS_1_m1:1_m2:3_stor:5")},
        {dtOutInvoice, dt::EncodeDate(2024, 4, 1), 5, 3, {}, quarter, QStringLiteral("GEN_DOCS_1_m1:4_m2:6_stor:5")},
        {dtOutInvoice, dt::EncodeDate(2024, 12, 31), 5, 3, {}, quarter, QStringLiteral("GEN_DOCS_1_m1:10_m2:12_stor:5")},
        {dtInInvoice, 0, 5, 7, {},
         [](TMyDBIniFile &ini) {
             // These flags turn the name round: the storage disappears and the reason appears,
             // where the other invoice cases show the storage and no reason.
             ini.SetRefrNakladNomer(rnYear);
             ini.SetSkvozNakladNomerSklad(true);
             ini.SetSkvozNakladNomerOsnov(false);
         },
         QStringLiteral("GEN_DOCS_0_y:2024_reason:7")},
        {dtInPayment, 0, 5, 7, {}, {}, QStringLiteral("GEN_DOCS_2_y:2024_stor:5")},
        {dtOutPayment, 0, 5, 7, QStringLiteral("NUMBER_DOC"), {}, QStringLiteral("GEN_DOCS_3_Field:NUMBER_DOC_y:2024_stor:5")},
        {dtContractIn, 0, 5, 7, {}, {}, QStringLiteral("GEN_DOCS_7_y:2024")},
        {dtContractOut, 0, 5, 7, {}, {}, QStringLiteral("GEN_DOCS_8_y:2024")},
        {dtWayBill, 0, 5, 7, {}, {}, QStringLiteral("GEN_DOCS_10_y:2024")},
        {dtOutInvoiceFactura, 0, 5, 7, {}, [](TMyDBIniFile &ini) { ini.SetRefrfacturaNomer(rnDay); },
         QStringLiteral("GEN_DOCS_9_dt:10.03.2024_stor:5")},
        {dtOutInvoice, 0, 5, 7, QStringLiteral("NUMBER_FACT"), month, QStringLiteral("GEN_DOCS_1_Field:NUMBER_FACT_m:3_stor:5")},
        {dtOutInvoice, 0, 5, 7, {}, [](TMyDBIniFile &ini) { ini.SetRefrNakladNomer(RefrNomerTypes(9)); },
         QStringLiteral("GEN_DOCS_1_stor:5")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.counter.toStdString());
        // Counters and settings of the previous case must go before the new ini is made; otherwise
        // the draw could continue an old counter or follow an old period.
        exec(QStringLiteral("delete from db_generators"));
        exec(QStringLiteral("delete from ini"));
        TMyDBIniFile ini(db());
        if (c.settings)
            c.settings(ini);
        auto n = numbering(&ini);
        // CounterName takes no field, so cases with a field are checked only through the row that
        // the draw creates.
        if (c.field.isEmpty())
            EXPECT_EQ(n->CounterName(c.kind, c.storage, c.date, c.reason), c.counter);
        // There are no documents and no counter, so numbering starts at 1.
        EXPECT_EQ(n->GetNewDocNumber(nullptr, c.kind, c.storage, c.date, c.reason, c.field), QStringLiteral("1"));
        // Exactly one row with this name shows that the draw itself uses the expected counter.
        EXPECT_EQ(counters(), QStringList{c.counter});
    }
}

// With no counter row, the next number is the highest one among matching saved and current
// documents plus one. Once the row exists, it alone decides, unless counters are switched off in
// the settings.
TEST_F(core_Numbering, NextNumberFromTheCounterOrTheDocumentsOfThePeriod)
{
    TMyDBIniFile ini(db());
    ini.SetRefrNakladNomer(rnMonth);
    // Documents name a real storage and reason.
    exec(QStringLiteral("insert into orgs (id, name, is_storage) values (5, 'Склад 5', 1)"));
    exec(QStringLiteral("insert into orgs (id, name, is_storage) values (6, 'Склад 6', 1)"));
    exec(QStringLiteral("insert into doc_reasons (id, name) values (1, 'Продажа')"));
    // The one saved invoice that counts: March 2024, storage 5. Each of the next three differs in
    // a single respect (storage, month, year) and has a higher number, so counting it by mistake
    // would change the result.
    exec(QStringLiteral("insert into out_invoices (number_doc, date_doc, id_storage, id_doc_reasons) values (7, '2024-03-02', 5, 1)"));
    exec(QStringLiteral("insert into out_invoices (number_doc, date_doc, id_storage, id_doc_reasons) values (50, '2024-03-02', 6, 1)"));
    exec(QStringLiteral("insert into out_invoices (number_doc, date_doc, id_storage, id_doc_reasons) values (60, '2024-02-02', 5, 1)"));
    exec(QStringLiteral("insert into out_invoices (number_doc, date_doc, id_storage, id_doc_reasons) values (70, '2023-03-02', 5, 1)"));
    // Current documents count too: type 1 is the outgoing invoice, and 12 beats the saved 7. The
    // row after it has type 0 and must not lift the result to 100.
    exec(QStringLiteral("insert into curr_docs (type_doc, number_doc, date_doc, id_storage) values (1, 12, '2024-03-20', 5)"));
    exec(QStringLiteral("insert into curr_docs (type_doc, number_doc, date_doc, id_storage) values (0, 99, '2024-03-20', 5)"));
    auto n = numbering(&ini);
    const QString name = QStringLiteral("GEN_DOCS_1_m:3_stor:5");
    // max(7, 12) + 1 = 13.
    EXPECT_EQ(n->GetNewDocNumber(nullptr, dtOutInvoice, 5, 0, 1), QStringLiteral("13"));
    // The draw has stored its own result, so the next one continues from 13 without looking at the
    // documents.
    EXPECT_EQ(n->GetDBGenerator(name, false), QStringLiteral("13"));
    EXPECT_EQ(n->GetNewDocNumber(nullptr, dtOutInvoice, 5, 0, 1), QStringLiteral("14"));
    // Storage 7 has a counter name of its own, so the 14 drawn for storage 5 has no effect here.
    EXPECT_EQ(n->GetNewDocNumber(nullptr, dtOutInvoice, 7, 0, 1), QStringLiteral("1")) << "no documents of storage 7";

    // An unreadable counter counts as zero and gives 1, while an empty one counts as missing and
    // sends the search back to the documents, which gives 13.
    for (auto [stored, next] : {std::pair{"abc", "1"}, {"41", "42"}, {"", "13"}}) {
        SCOPED_TRACE(stored);
        n->SetDBGenerator(name, QString::fromUtf8(stored));
        EXPECT_EQ(n->GetNewDocNumber(nullptr, dtOutInvoice, 5, 0, 1), QString::fromUtf8(next));
    }

    // Counters switched off: the documents decide, and the counter row is still written.
    ini.SetDisableGensInDocs(true);
    // A value far above the documents would show at once if the counter were still read: 501
    // instead of 13.
    n->SetDBGenerator(name, QStringLiteral("500"));
    EXPECT_EQ(n->GetNewDocNumber(nullptr, dtOutInvoice, 5, 0, 1), QStringLiteral("13"));
    // Without the current document 12 the highest match is the saved 7, so the number goes down to
    // 8.
    exec(QStringLiteral("delete from curr_docs where number_doc = 12"));
    EXPECT_EQ(n->GetNewDocNumber(nullptr, dtOutInvoice, 5, 0, 1), QStringLiteral("8"));
    // The stored 500 has been overwritten by the number just drawn.
    EXPECT_EQ(n->GetDBGenerator(name, false), QStringLiteral("8"));

    // Invoice-facturas count NUMBER_FACT of the outgoing invoices.
    exec(QStringLiteral("update out_invoices set number_fact = number_doc + 100"));
    EXPECT_EQ(n->GetNewDocNumber(nullptr, dtOutInvoiceFactura, 5, dt::EncodeDate(2024, 3, 2), 1), QStringLiteral("108"));
}

// Waybills have one counter per year and no storage, so all four threads fight for the same row.
// Each draws 50 numbers on its own attachment, and the 200 results together must be 1 to 200
// without a gap or a repeat.
TEST_F(core_Numbering, FourWorkstationsNeverShareANumber)
{
    // Guards drawn, which all the threads append to.
    std::mutex m;
    std::vector<int> drawn;
    std::atomic<int> failures{0};
    const QString file = path();
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < 4; ++t) {
        // The thread functions use the mutex, the vector and the failure count by reference, so
        // these locals must live until every thread has been waited for. The path is copied.
        threads.emplace_back(QThread::create([&, file] {
            try {
                auto own = testdb::Attach(file);
                TDocNumbering n(own.get());
                for (int i = 0; i < 50; ++i) {
                    const int v = n.GetNewDocNumber(nullptr, dtWayBill, 0, dt::EncodeDate(2024, 3, 10), 0).toInt();
                    // The lock is taken only after the number has been drawn; taking it earlier
                    // would line the threads up and hide any clash in the database.
                    std::lock_guard<std::mutex> g(m);
                    drawn.push_back(v);
                }
                own->Detach();
            } catch (const Exception &e) {
                // The exception must not leave the thread function, so it is logged and counted,
                // and the test thread checks the count.
                qWarning("%s", qPrintable(e.message()));
                ++failures;
            }
        }));
        threads.back()->start();
    }
    // After the waits nobody writes to drawn any more, so it can be read without the mutex.
    for (auto &t : threads)
        t->wait();
    EXPECT_EQ(failures.load(), 0);
    // The order of arrival depends on scheduling; only the set of numbers matters.
    std::sort(drawn.begin(), drawn.end());
    std::vector<int> expected(200);
    std::iota(expected.begin(), expected.end(), 1);
    EXPECT_EQ(drawn, expected);
}

// Bills, dtNoNSM and requests are refused with a message of their own. A field name that is not a
// plain column name must be refused before any of its text gets into a statement, and none of
// these calls may leave a counter behind.
TEST_F(core_Numbering, KindsWithoutNumberingAndBadFieldNames)
{
    auto n = numbering();
    EXPECT_EQ(messageOf([&] { n->GetNewDocNumber(nullptr, dtShet, 1, 0, 0); }),
              QStringLiteral("Функция GetNewDocNumber не реализована для счетов. Обратитесь в техподдержку"));
    EXPECT_EQ(messageOf([&] { n->GetNewDocNumber(nullptr, dtNoNSM, 1, 0, 0); }),
              QStringLiteral("Функция GetNewDocNumber не реализована для типа документов dtNoNSM. Обратитесь в техподдержку"));
    EXPECT_EQ(messageOf([&] { n->GetNewDocNumber(nullptr, dtPreq, 1, 0, 0); }),
              QStringLiteral("Функция GetNewDocNumber не реализована для заявок. Обратитесь в техподдержку"));

    // A witness row: it would be gone if the statement inside the field name had run.
    exec(QStringLiteral("insert into ini (fsection, ident, fvalue) values ('A', 'B', 'C')"));
    QStringList seen;
    // The hook records the SQL text and refers to the local list, so it is removed right after the
    // call.
    fb::SetTraceHook([&](const QString &sql, const std::vector<Variant> &) { seen << sql; });
    const QString msg = messageOf([&] { n->GetNewDocNumber(nullptr, dtOutInvoice, 1, 0, 0, QStringLiteral("NUMBER_DOC\"; delete from ini")); });
    fb::SetTraceHook({});
    EXPECT_TRUE(msg.startsWith(QStringLiteral("Не могу организовать запрос нового номера документа\r\nСообщение: "))) << msg.toStdString();
    for (const QString &sql : seen)
        EXPECT_FALSE(sql.contains(QStringLiteral("delete from ini"))) << sql.toStdString();
    // The row is still there, which confirms in the data what the recorded SQL shows.
    EXPECT_EQ(value(QStringLiteral("select count(*) from ini")).toInt64(), 1);
    EXPECT_EQ(counters(), QStringList());
}

// A draw that can't lock the counter row retries with pauses until its time is used up, then
// raises an error without touching the caller's transaction. A later draw that succeeds commits
// that transaction, so the caller can't roll back its work afterwards.
TEST_F(core_Numbering, ALockHeldElsewhereRunsOutTheBudgetAndLeavesTheCallersWork)
{
    auto n = numbering();
    n->SetDBGenerator(QStringLiteral("GEN_DOCS_10_y:2024"), QStringLiteral("4"));
    qint64 now = 0;
    QList<int> sleeps;
    // Time passes only through Sleep, so the whole wait is played through without real delay.
    n->ElapsedMs = [&] { return now; };
    n->Sleep = [&](int ms) {
        sleeps << ms;
        now += ms;
    };

    // Another workstation holds the counter row.
    fb::Database *other = Other();
    std::unique_ptr<fb::Transaction> holder(uib::NewUIBTransaction(nullptr, other, true, false));
    holder->StartTransaction();
    // "with lock" keeps the row locked until holder ends its transaction.
    uib::UIBQueryValue(QStringLiteral("select fvalue from db_generators where name = 'GEN_DOCS_10_y:2024' with lock"), {}, holder.get());

    std::unique_ptr<fb::Transaction> mine(uib::NewUIBTransaction(nullptr, db(), true, false));
    mine->StartTransaction();
    // Uncommitted work of the caller; whether another attachment can see it tells if the
    // transaction was committed.
    uib::UIBExecSQLTr(QStringLiteral("insert into waybills (number_doc, date_doc) values (99, '2024-03-10')"), {}, mine.get());
    // The log goes to a private folder and the old file is removed, so the lines read below come
    // from this call.
    UsePrivateProgramFolder();
    QFile::remove(GetLogFilesDir() + QStringLiteral("NumberLocks.log"));
    const QString msg = messageOf([&] { n->GetNewDocNumber(mine.get(), dtWayBill, 0, 0, 0); });
    // The user reads the held counter and its document kind; the engine's text is logged.
    EXPECT_EQ(msg, QStringLiteral("Не могу организовать запрос нового номера документа\r\nСообщение: Не могу заблокировать данные "
                                  "для проверки следующего номера. Попробуйте повторить позже.\rСообщение: Счетчик номеров "
                                  "\"GEN_DOCS_10_y:2024\" (путевой лист) занят другим рабочим местом."));
    QFile log(GetLogFilesDir() + QStringLiteral("NumberLocks.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray lines = log.readAll();
    EXPECT_TRUE(lines.contains("GEN_DOCS_10_y:2024: ")) << lines.toStdString();
    EXPECT_TRUE(lines.contains("concurrent transaction")) << lines.toStdString();
    // 199 pauses of 100 ms make 19,900 ms on the fake clock, so the budget is about 20 seconds.
    EXPECT_GE(sleeps.size(), 199);
    // The set keeps only distinct values, so a single pause of another length would fail here.
    EXPECT_EQ(QSet<int>(sleeps.begin(), sleeps.end()), QSet<int>{100});
    EXPECT_TRUE(mine->Active()) << "the caller's transaction stays as it was";
    // Read through the other attachment, the waybill is still invisible: the failed draw did not
    // commit it.
    EXPECT_EQ(uib::UIBQueryValueDB(QStringLiteral("select count(*) from waybills"), {}, other).toInt64(), 0);

    // Once the row is free the number comes, and the caller's transaction is committed.
    holder->Commit();
    // The counter stood at 4 and the failed attempt did not use up a number. The caller's waybill
    // 99 plays no part, because an existing counter outranks the documents.
    EXPECT_EQ(n->GetNewDocNumber(mine.get(), dtWayBill, 0, 0, 0), QStringLiteral("5"));
    EXPECT_FALSE(mine->Active());
    EXPECT_EQ(uib::UIBQueryValueDB(QStringLiteral("select count(*) from waybills"), {}, other).toInt64(), 1);
}

// A number given up goes back to its counter while it is the counter's last; once a later one
// was drawn, or while another workstation holds the row, the counter keeps its value.
TEST_F(core_Numbering, AGivenUpNumberGoesBackWhileItIsTheCountersLast)
{
    TMyDBIniFile ini(db());
    // Puts the reason into the counter name, so each reason counts separately.
    ini.SetSkvozNakladNomerOsnov(false);
    auto n = numbering(&ini);
    auto draw = [&](qint64 reason) { return n->GetNewDocNumber(nullptr, dtOutInvoice, 5, 0, reason); };
    // Reads the row that draw uses for the same reason. For a reason never drawn it returns an
    // empty string and creates nothing.
    auto counter = [&](qint64 reason) { return n->GetDBGenerator(n->CounterName(dtOutInvoice, 5, 0, reason), false); };
    EXPECT_EQ(draw(1), QStringLiteral("1"));
    EXPECT_EQ(draw(1), QStringLiteral("2"));
    EXPECT_EQ(draw(2), QStringLiteral("1"));
    // The rows run in this order on one state. Reason 1 starts at 2 and goes to 1, stays there
    // when 2 is returned again, and then drops to 0.
    const struct
    {
        qint64 Reason;
        const char *Number;
        bool Back;
        const char *Counter;
    } cases[] = {
        {1, "2", true, "1"},   // the last of reason 1
        {1, "2", false, "1"},  // already back
        {1, "1", true, "0"},   // and the one before it
        {2, "1", true, "0"},   // each reason's counter on its own
        {3, "1", false, ""},   // no counter: none is made
        {2, "x", false, "0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.Reason) + "/" + c.Number);
        EXPECT_EQ(n->ReturnDocNumber(dtOutInvoice, 5, 0, c.Reason, QString::fromLatin1(c.Number)), c.Back);
        EXPECT_EQ(counter(c.Reason).toStdString(), c.Counter);
    }
    // A counter taken back to 0 goes on from there, so the returned numbers 1 and 2 are given out
    // again.
    EXPECT_EQ(draw(1), QStringLiteral("1"));
    EXPECT_EQ(draw(1), QStringLiteral("2"));
    EXPECT_FALSE(n->ReturnDocNumber(dtOutInvoice, 5, 0, 1, QStringLiteral("1"))) << "2 was drawn after it";
    EXPECT_EQ(counter(1).toStdString(), "2");

    // Another workstation holds the row: no waiting, the counter stays.
    std::unique_ptr<fb::Transaction> holder(uib::NewUIBTransaction(nullptr, Other(), true, false));
    holder->StartTransaction();
    uib::UIBQueryValue(QStringLiteral("select fvalue from db_generators where name = :n with lock"),
                       {n->CounterName(dtOutInvoice, 5, 0, 1)}, holder.get());
    // 2 is the last number drawn, so only the foreign lock can be the reason for the refusal.
    EXPECT_FALSE(n->ReturnDocNumber(dtOutInvoice, 5, 0, 1, QStringLiteral("2")));
    holder->Commit();
    EXPECT_EQ(counter(1).toStdString(), "2");
}

// Counters can also be read, set and cleared directly by name. Names are trimmed, a blank name
// raises an error, and a missing counter reads as an empty string.
TEST_F(core_Numbering, NamedCounters)
{
    auto n = numbering();
    EXPECT_EQ(n->GetDBGenerator(QStringLiteral("nope"), false), QString());
    n->SetDBGenerator(QStringLiteral("X"), QStringLiteral("5"));
    EXPECT_EQ(n->GetDBGenerator(QStringLiteral(" X "), true), QStringLiteral("5"));
    // The trace shows whether a write statement was sent; the stored value alone could not tell,
    // since it is the same either way.
    QStringList seen;
    fb::SetTraceHook([&](const QString &sql, const std::vector<Variant> &) { seen << sql; });
    n->SetDBGenerator(QStringLiteral("X"), QStringLiteral("5"));
    fb::SetTraceHook({});
    EXPECT_FALSE(seen.join(QLatin1Char('\n')).contains(QStringLiteral("update or insert"))) << "an unchanged value is not written";
    n->SetDBGenerator(QStringLiteral("X"), QStringLiteral("6"));
    EXPECT_EQ(n->GetDBGenerator(QStringLiteral("X"), false), QStringLiteral("6"));
    EXPECT_EQ(messageOf([&] { n->GetDBGenerator(QStringLiteral("  "), false); }), QStringLiteral("Пустой параметр в функции GetDBGenerators"));
    EXPECT_EQ(messageOf([&] { n->SetDBGenerator(QString(), QStringLiteral("1")); }), QStringLiteral("Пустой параметр в функции SetDBGenerators"));
    EXPECT_EQ(messageOf([&] { n->ClearDBGenerator(QStringLiteral(" "), true); }), QStringLiteral("Пустой параметр в функции SetDBGenerators"));

    n->GetNewDocNumber(nullptr, dtWayBill, 0, 0, 0);
    n->GetNewDocNumber(nullptr, dtContractIn, 0, 0, 0);
    // With true the name is a pattern where % stands for any ending, so both document counters go
    // and X stays. With false it is an exact name.
    n->ClearDBGenerator(QStringLiteral("GEN_DOCS_%"), true);
    EXPECT_EQ(counters(), QStringList{QStringLiteral("X")});
    n->ClearDBGenerator(QStringLiteral("X"), false);
    EXPECT_EQ(counters(), QStringList());
}

// ClearGens takes the administrator flag from the caller. Without it, a hint is shown and nothing
// is deleted; with it, the document counters go and other named counters stay.
TEST_F(core_Numbering, ClearGensOnlyForAdministratorsAndTheWaitWindow)
{
    auto port = std::make_shared<TRecordingUiPort>();
    auto old = SetUiPort(port);
    auto n = numbering();
    n->SetDBGenerator(QStringLiteral("Y"), QStringLiteral("1"));
    n->GetNewDocNumber(nullptr, dtWayBill, 0, 0, 0);
    n->ClearGens(false);
    EXPECT_EQ(counters().size(), 2);
    n->ClearGens(true);
    EXPECT_EQ(counters(), QStringList{QStringLiteral("Y")});
    // The last argument asks for the wait window. The number is 1 again because the counter was
    // cleared and there are no waybills.
    EXPECT_EQ(n->GetNewDocNumber(nullptr, dtWayBill, 0, 0, 0, QString(), true), QStringLiteral("1"));
    // Restored before the first ASSERT, which could leave the test early with the recording port
    // still installed.
    SetUiPort(old);
    const auto waits = port->Records(UiRecord::Wait);
    ASSERT_FALSE(waits.isEmpty());
    EXPECT_EQ(waits.first().Text, QStringLiteral("Идет поиск следующего номера для документа"));
    QStringList texts;
    for (const UiRecord &r : port->Records(UiRecord::PrepareHint))
        texts << r.Text;
    // The first hint comes from the refused call, the second from the completed one.
    EXPECT_EQ(texts, QStringList({QStringLiteral("Функция доступна только администраторам."), QStringLiteral("Операция завершена")}));
}
