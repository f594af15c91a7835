// The suspended and awaiting-withdrawal registers read page by page from the stand-in of the
// service: the bodies it received, the end of the loop, the alerts and the rows' texts.
#include "MarkingFixture.h"

#include "MDLPMarkCodes.h"
#include "MDLPOurMarks.h"
#include "MDLPSuspended.h"
#include "MemDataSet.h"
#include "zvWaitUnit1.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

QString suspPath(TMDLPSuspendedKind k) { return "/api/v1/" + QString::fromLatin1(MDLPSuspendedTexts(k).Path); }

// The total is a QJsonValue so that a case can send text where a number belongs. It is independent
// of count: a page may promise 300 entries and carry none.
QByteArray suspPage(const QJsonValue &total, int from, int count)
{
    QJsonArray entries;
    // Entry 61 becomes S0061 with the time 10:01. Minutes start again after 59, so dates repeat
    // and do not rise along the register, which gives the sorting check something to sort.
    for (int k = from; k < from + count; ++k)
        entries.append(QJsonObject{{"sgtin", QStringLiteral("S%1").arg(k, 4, 10, QLatin1Char('0'))},
                                   {"op_date", QStringLiteral("2024-03-01T10:%1:00Z").arg(k % 60, 2, 10, QLatin1Char('0'))},
                                   {"status", "1"}});
    return QJsonDocument(QJsonObject{{"total", total}, {"entries", entries}}).toJson(QJsonDocument::Compact);
}

} // namespace

class marking_suspended : public marking_client
{
protected:
    MemDataSet table;
    void SetUp() override
    {
        marking_client::SetUp();
        Authenticate();
    }
    // A missing or non-numeric start_from also turns into "0" here. The comparison of a whole body
    // in the paging test is what proves that the member is sent.
    QStringList StartFroms(TMDLPSuspendedKind k) const
    {
        QStringList out;
        for (const StandInRequest &r : service->Requests(suspPath(k)))
            out << QString::number(QJsonDocument::fromJson(r.Body).object().value("start_from").toInt());
        return out;
    }
    QList<UiRecord> Alerts() const { return port->Records(UiRecord::PrepareHint); }
};

TEST_F(marking_suspended, PagesAreReadUntilTheTotal)
{
    using K = TMDLPSuspendedKind;
    struct Case
    {
        const char *name;
        std::vector<QByteArray> pages;
        QStringList starts;
        int rows;
        TMDLPRegisterPages::TResult result;
    };
    // Each request starts at the number of entries received so far. With a total of 250 the starts
    // are 0, 100 and 200, and the last 50 entries reach the total. An unreadable total ends after
    // one page, and an empty page ends the loop even at 100 of 300. All of these count as Done,
    // without an alert.
    const Case cases[] = {
        {"250 entries in three requests", {suspPage(250, 0, 100), suspPage(250, 100, 100), suspPage(250, 200, 50)},
         {"0", "100", "200"}, 250, TMDLPRegisterPages::Done},
        {"an empty register", {suspPage(0, 0, 0)}, {"0"}, 0, TMDLPRegisterPages::Done},
        {"a total that is no number reads one page", {suspPage("x", 0, 100)}, {"0"}, 100,
         TMDLPRegisterPages::Done},
        {"a page without entries below the total ends", {suspPage(300, 0, 100), suspPage(300, 100, 0)}, {"0", "100"}, 100,
         TMDLPRegisterPages::Done},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one path, so the requests of the case before would otherwise be counted
        // in StartFroms.
        service->ClearRequests();
        port->Clear();
        for (const QByteArray &p : c.pages)
            service->Script(suspPath(K::KKM), Answer(200, p));
        TMDLPRegisterPages pages(K::KKM);
        EXPECT_EQ(pages.Run(QString(), org, table, nullptr), c.result);
        EXPECT_EQ(StartFroms(K::KKM), c.starts);
        // The table is shared by the cases: the empty register must give 0 rows right after a run
        // that left 250, so Run has to start from an emptied table.
        EXPECT_EQ(table.RecordCount(), c.rows);
        EXPECT_TRUE(Alerts().isEmpty());
    }
    // The whole body of the first page, filter as written.
    service->Script(suspPath(K::RR), Answer(200, suspPage(0, 0, 0)));
    TMDLPAwaitingFilter f;
    // The spaces around the ID are deliberate; the expected body has it trimmed.
    f.BranchID = QStringLiteral(" 00000000012345 ");
    f.StartDate = dt::EncodeDate(2024, 3, 1);
    TMDLPRegisterPages(K::RR).Run(MDLPAwaitingFilterMembers(f), org, table, nullptr);
    // Compared as text, so the order of the members and the absence of spaces count as well as the
    // values.
    EXPECT_EQ(QString::fromUtf8(service->Requests(suspPath(K::RR)).at(0).Body),
              "{\"filter\":{\"branch_id\":\"00000000012345\",\"op_start_date\":\"2024-03-01\"},\"start_from\":0,\"count\":100}");
}

TEST_F(marking_suspended, StopAfterTheSecondPageKeepsTheRowsSorted)
{
    // The third page is queued although it should not be fetched. A run that overlooks the stop
    // would then end with 250 rows and fail the checks below.
    for (int p = 0; p < 3; ++p)
        service->Script(suspPath(TMDLPSuspendedKind::KKM), Answer(200, suspPage(250, p * 100, p < 2 ? 100 : 50)));
    TMyWait wait(QStringLiteral("Идет поиск данных в МДЛП"), nullptr, nullptr, true);
    TMDLPRegisterPages pages(TMDLPSuspendedKind::KKM);
    // The callback receives the running number of entries, not the size of the page: 100 after the
    // first page and 200 after the second, when the stop is set.
    pages.AfterPage = [&](int received) {
        if (received == 200)
            wait.SetStopped(true);
    };
    EXPECT_EQ(pages.Run(QString(), org, table, &wait), TMDLPRegisterPages::Stopped);
    EXPECT_EQ(table.RecordCount(), 200);
    ASSERT_EQ(Alerts().size(), 1);
    EXPECT_EQ(Alerts()[0].HintType, mtWarning);
    // The first number is the rows kept, the second the total named by the service, so the user
    // sees that 50 are missing.
    EXPECT_EQ(Alerts()[0].Text, "Операция остановлена пользователем\r\nВыведено позиций: 200 из 250");
    EXPECT_EQ(Alerts()[0].Header, "Поиск КИЗ, ожидающих вывода по ОФД через ККМ");
    // The start value lies above the first date text, so the first row passes. After that the
    // dates may not rise; equal neighbours are allowed because suspPage repeats its minutes.
    QString previous = QStringLiteral("9999");
    for (table.First(); !table.Eof(); table.Next()) {
        const QString d = table.FieldByName("op_date")->AsString();
        EXPECT_LE(d, previous);
        previous = d;
    }
}

TEST_F(marking_suspended, RefusedAnswersNameTheirWindow)
{
    using K = TMDLPSuspendedKind;
    // In order: no object at the top, no total, no entries, entries that are no array, and an
    // array whose second element is a number. The labels only name the case in the trace.
    const std::pair<const char *, QByteArray> answers[] = {
        {"E1", "[1]"},
        {"E2", "{\"entries\":[]}"},
        {"E3", "{\"total\":1}"},
        {"E4", "{\"total\":1,\"entries\":{}}"},
        {"E6", "{\"total\":2,\"entries\":[{\"sgtin\":\"A\"},7]}"},
    };
    for (K kind : {K::OnHold, K::KKM, K::RR}) {
        const TMDLPSuspendedTexts &t = MDLPSuspendedTexts(kind);
        // Runs parallel to answers, so both arrays must keep the same order. The first four texts
        // belong to the register's own window; the fifth is the same for all three and counts
        // elements from 0, hence element 1.
        const char *expected[] = {t.E1, t.E2, t.E3, t.E4, "Неожиданный тип элемента 1 в массиве \"entries\": \r\n"};
        for (size_t k = 0; k < std::size(answers); ++k) {
            SCOPED_TRACE(std::string(t.Path) + " " + answers[k].first);
            port->Clear();
            service->Script(suspPath(kind), Answer(200, answers[k].second));
            TMDLPRegisterPages pages(kind);
            EXPECT_EQ(pages.Run(QString(), org, table, nullptr), TMDLPRegisterPages::Failed);
            ASSERT_EQ(Alerts().size(), 1);
            EXPECT_EQ(Alerts()[0].HintType, mtError);
            EXPECT_EQ(Alerts()[0].Header, QString::fromUtf8(t.ErrorHeader));
            // The alert quotes the answer and then the counts. The total is 0 while none could be
            // read (k 0 and 1), 1 for k 2 and 3, and 2 for k 4. The shown count stays 0 for k 4
            // too, although one row is already in the table.
            EXPECT_EQ(Alerts()[0].Text, QString::fromUtf8(expected[k]) + QString::fromUtf8(answers[k].second)
                                            + QStringLiteral("\r\nВыведено позиций: 0 из %1").arg(k < 2 ? 0 : k == 4 ? 2 : 1));
            // The row before the refused entry stays.
            EXPECT_EQ(table.RecordCount(), k == 4 ? 1 : 0);
        }
    }
}

TEST_F(marking_suspended, RowTextsOfTheAwaitingRegisters)
{
    using K = TMDLPSuspendedKind;
    // The reasons mix known codes, the unknown 12 and a text. In the expected cell 12 appears as
    // "12- ?", with no space after the comma that follows, and "x" is left out.
    const QJsonObject kkm{{"sgtin", "A"},
                          {"sold_type", "1"},
                          {"status", "3"},
                          {"price", 12345},
                          {"last_check_status", QJsonObject{{"date", "2024-03-01"}, {"violation_reasons", QJsonArray{1, 12, "x", 2}}}}};
    // Code 7 has no text for sold_type, and last_check_status is absent; both must give empty
    // cells and no error.
    const QJsonObject noCheck{{"sgtin", "B"}, {"sold_type", "7"}};
    // last_check_status is a string where an object is expected, and is treated like a missing
    // one.
    const QJsonObject textCheck{{"sgtin", "C"}, {"last_check_status", "2024"}};
    const QJsonObject rr{{"sgtin", "D"}, {"xml_document_type", "10531"}, {"doc_num", "N1"}};
    // The on-hold register takes its status text from MDLPSGTINStatusText, while the KKM case has
    // a text column of its own. The JSON boolean is expected as the word "true".
    const QJsonObject onHold{{"sgtin", "E"}, {"status", "marked"}, {"vzn_drug", true}};
    struct Case
    {
        K kind;
        QJsonObject entry;
        std::vector<std::pair<const char *, QString>> cells;
    };
    const Case cases[] = {
        {K::KKM, kkm,
         {{"sold_type_text", "Отпуск по льготному рецепту"},
          {"status_text", "Завершено с ошибкой"},
          {"price", "12345"},
          {"last_check_status_date", "2024-03-01"},
          {"last_check_status_violation_reasons", "1- нарушение лицензионных требований, 12- ?,2- повторный вывод из оборота"}}},
        {K::KKM, noCheck, {{"sold_type_text", ""}, {"last_check_status_date", ""}, {"last_check_status_violation_reasons", ""}}},
        {K::KKM, textCheck, {{"last_check_status_date", ""}, {"last_check_status_violation_reasons", ""}}},
        {K::RR, rr,
         {{"xml_document_type_text", "Выдача лекарственного препарата для оказания медицинской помощи (информация с СКЗКМ)"},
          {"doc_num", "N1"}}},
        {K::OnHold, onHold, {{"status", MDLPSGTINStatusText("marked")}, {"vzn_drug", "true"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.entry.value("sgtin").toString().toStdString());
        // The registers have different columns, so the table is defined anew for each case before
        // a row is appended.
        MDLPDefineSuspendedTable(c.kind, table);
        table.Append();
        MDLPFillSuspendedRow(c.kind, table, c.entry);
        table.Post();
        for (const auto &[name, value] : c.cells)
            EXPECT_EQ(table.FieldByName(QString::fromLatin1(name))->AsString(), value) << name;
    }
}

TEST_F(marking_suspended, FilterMembersAreEscapedJson)
{
    TMDLPOnHoldFilter f;
    // The quotes, the backslash and the outer spaces are the point of this value: the first two
    // must be escaped and the spaces cut.
    f.SellName = QStringLiteral(" Аспирин \"Байер\"\\ ");
    f.SysID = QStringLiteral("00000000012345");
    f.EmissionFrom = dt::EncodeDate(2024, 1, 31);
    const QString members = MDLPOnHoldFilterMembers(f);
    // The order follows the function, not the assignments above: sys_id comes before sell_name
    // although it was set later.
    EXPECT_EQ(members, "\"sys_id\":\"00000000012345\",\"sell_name\":\"Аспирин \\\"Байер\\\"\\\\\","
                       "\"emission_operation_date_from\":\"2024-01-31\"");
    QProcess py;
    py.start("python3", {"-c", "import json,sys; json.load(sys.stdin)"});
    // The filter body carries the mark <SF> where the start offset goes. It is no JSON until a
    // number replaces it, so 0 is put in before parsing.
    py.write(MDLPFilterBody(members).replace("<SF>", "0").toUtf8());
    // json.load reads its input to the end; without closing the channel Python would go on waiting
    // until the 30 seconds run out.
    py.closeWriteChannel();
    ASSERT_TRUE(py.waitForFinished(30000));
    // Python ends with a non-zero code on text it cannot parse and writes the reason to its error
    // output, which is added to the failure message.
    EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    // An unset filter gives an empty string, the same value that the paging tests pass to Run.
    EXPECT_EQ(MDLPOnHoldFilterMembers({}), "");
}
