// Write-off acts posted to the transport module's stand-in: the act's exact text, its optional
// sums and numbers, the rows kept with their Nulls, the module's refusals (after which the
// database, read by isql-fb once detached, holds no outgoing document) and what is kept on
// success.
#include "AppDataFolderUnit.h"
#include "EgaisDocs.h"
#include "EgaisOutFixture.h"
#include "EgaisOutRows.h"
#include "EgaisWriteOff.h"
#include "Exceptions.h"
#include "MemDataSet.h"
#include "TestDirs.h"
#include "zvZIPUnit.h"

#include <QFile>
#include <memory>

using namespace egaisout;

namespace {

// Sends write-off acts through SendEgaisWriteOffAct to the test module and then checks three
// places: the XML the module received, the outgoing document with its rows, and the message of a
// raised exception. Send fixes the act's type and reason, so a test varies just the rows, number,
// date and invoice, and Posted gives the last body received. The clock stands still during a test,
// which makes dates and the log name exact.
class exchange_egais_writeoff : public EgaisOutTest
{
protected:
    qint64 Send(DataSet *rows, const QString &actNumber = QString(), DateTime actDate = 0, qint64 outInvoice = 0)
    {
        // The reason holds an ampersand and double quotes, so an act sent through this helper also
        // exercises the XML escaping.
        return SendEgaisWriteOffAct(FDM.get(), *Transport, rows, QStringLiteral("Пересортица"),
                                    QStringLiteral("Бой & брак \"при\" разгрузке"), actDate, actNumber, outInvoice);
    }
    QString Posted()
    {
        const auto posted = Module->Posted();
        // back() on an empty container is undefined, so nothing posted gives an empty string and
        // the text checks fail instead of crashing.
        return posted.empty() ? QString() : QString::fromUtf8(posted.back().Data);
    }
};

TEST_F(exchange_egais_writeoff, TheActIsSentAsWrittenAndKeptWithItsRows)
{
    // One whole and one fractional quantity, and an ampersand in the second BREGID, which has to
    // be escaped in the XML but stored raw in the rows.
    const auto rows = WriteOffRows({{2, QStringLiteral("FB-1"), QStringLiteral("ALC-1")}, {1.5, QStringLiteral("FB-2&3"), QStringLiteral("ALC-2")}},
                                   false);
    const qint64 out = Ship({});
    const qint64 id = Send(rows.get(), QStringLiteral("A<1>"), dt::EncodeDate(2026, 3, 8), out);
    // The generator's first value times 3 plus 2.
    EXPECT_EQ(id, 5);
    QFile expected(vex::test::SourceDir(u"/tests/exchange/data/egais_writeoff_act.xml"));
    ASSERT_TRUE(expected.open(QIODevice::ReadOnly));
    EXPECT_EQ(Posted(), QString::fromUtf8(expected.readAll()));
    // Equality with the expected file would still hold if both texts were malformed XML, hence the
    // separate parse.
    EXPECT_TRUE(egaisout::ParsesWithPython(Posted().toUtf8()));
    const auto posted = Module->Posted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].Path, QStringLiteral("/opt/in/ActWriteOff_v3"));
    EXPECT_EQ(posted[0].FileName, QStringLiteral("@QueryParameters.xml"));
    EXPECT_EQ(posted[0].Field, QStringLiteral("xml_file"));

    // The stored header does not repeat the act's own number and date of 8 March: the document
    // takes its ID 5 as number and the fixed clock's 10 March, noon, as date and time. The t1 is
    // the url from the module's answer.
    EXPECT_EQ(Value("select doc_type || '|' || date_doc || '|' || time_doc || '|' || number_doc || '|' || transportid || '|' || "
                    "id_out_invoices from export_docs_egais where id = 5").toString(),
              QStringLiteral("Пересортица|2026-03-10|12:00:00.0000|5|t1|%1").arg(out));
    // In Firebird a Null operand makes the whole concatenation Null and list() skips Nulls, so a
    // row with a missing field would vanish from the text; coalesce shows it as -1 or a dash
    // instead.
    EXPECT_EQ(Value("select list(coalesce(cast(quantity as numeric(6, 1)), -1) || ':' || coalesce(code, '-') || ':' || coalesce(bregid, '-'), ';') "
                    "from (select * from export_docs_egais_rows where id_export_docs_egais = 5 order by id)").toString(),
              QStringLiteral("2.0:ALC-1:FB-1;1.5:ALC-2:FB-2&3"));
    const QByteArray pack = Value("select packdata from export_docs_egais where id = 5").toBytes();
    EXPECT_EQ(egaisdocs::ZipNames(pack), (QStringList{QStringLiteral("ActWriteOff.xml"), QStringLiteral("ActWriteOffAnswer.xml")}));
    QByteArray answer;
    EXPECT_TRUE(UnzipStreamToStream(pack, answer, QStringLiteral("ActWriteOffAnswer.xml")));
    EXPECT_TRUE(answer.contains("<url>t1</url><sign>SIGN1</sign>"));
    // The rows go with their document.
    Exec("delete from export_docs_egais where id = 5");
    EXPECT_EQ(Count("select count(*) from export_docs_egais_rows"), 0);
}

TEST_F(exchange_egais_writeoff, SumsNumbersAndEmptyValues)
{
    // SUMMARY above 0 gives the sale sum, 0 none; an empty number is the new ID; an act date of 0
    // is today; QUANTITY 0, an empty CODE and BREGID are stored as Null; the logs keep the act.
    FDM->Ini()->SetEgaisRTLLogs(true);
    const auto rows = WriteOffRows({{1, QStringLiteral("FB-1"), QStringLiteral("ALC-1"), 12.5},
                                    {0, QString(), QString(), 0}},
                                   true);
    const qint64 id = Send(rows.get());
    EXPECT_EQ(id, 5);
    const QString act = Posted();
    EXPECT_TRUE(act.contains(QStringLiteral("<awr:Quantity>1</awr:Quantity><awr:SumSale>12.50</awr:SumSale><awr:InformF1F2>")))
        << act.toStdString();
    EXPECT_TRUE(act.contains(QStringLiteral("<awr:Quantity>0</awr:Quantity><awr:InformF1F2>")));
    // Two matches are the opening and closing tag of one element, so the second row, whose sum is
    // 0, has none.
    EXPECT_EQ(act.count(QStringLiteral("SumSale>")), 2);
    EXPECT_TRUE(act.contains(QStringLiteral("<awr:ActNumber>5</awr:ActNumber><awr:ActDate>2026-03-10</awr:ActDate>")));
    EXPECT_EQ(Value("select number_doc from export_docs_egais where id = 5").toString(), QStringLiteral("5"));
    EXPECT_EQ(Value("select count(*) from export_docs_egais_rows where id_export_docs_egais = 5 and quantity is null "
                    "and code is null and bregid is null").toInt64(),
              1);
    EXPECT_TRUE(Value("select id_out_invoices from export_docs_egais where id = 5").isNull());
    QFile log(GetAppLocalDataFolder() + QStringLiteral("Logs/EgaisWriteOff/WriteOff2026_03_10_120000.xml"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(log.readAll()), act);
    FDM->Ini()->SetEgaisRTLLogs(false);

    // A Null site number and count read as 0 and 1: the next act is the generator's value itself.
    Exec("update db_vars set stid = null, cnt_storages = null");
    // The generator's second value is 2. With a count of 1 and a site number of 0 the ID is 2 * 1
    // + 0 = 2; the earlier settings would have given 2 * 3 + 2 = 8.
    EXPECT_EQ(Send(rows.get()), 2);
    EXPECT_EQ(Count("select count(*) from export_docs_egais"), 2);
}

TEST_F(exchange_egais_writeoff, RefusalsRaiseAndKeepNothing)
{
    const auto rows = WriteOffRows({{1, QStringLiteral("FB-1"), QStringLiteral("ALC-1")}}, false);
    const auto empty = WriteOffRows({}, false);
    MemDataSet closed;
    // The first three cases are refused for their rows before anything is posted. The other four
    // reach the module and fail on its answer, which needs both url and sign to count as accepted.
    struct Case
    {
        const char *Name;
        DataSet *Rows;
        QByteArray Answer; // empty: the module's own acceptance is not reached
        QString Text;
    } cases[] = {
        {"no dataset", nullptr, {}, QStringLiteral("Не указана таблица")},
        {"empty", empty.get(), {}, QStringLiteral("Таблица не открыта или пуста")},
        {"closed", &closed, {}, QStringLiteral("Таблица не открыта или пуста")},
        {"error", rows.get(), "<A><error>Нет такого FSRAR</error></A>", QStringLiteral("UTM вернул ошибку: Нет такого FSRAR")},
        {"no root", rows.get(), "сбой", QStringLiteral("Ошибка: сбой")},
        {"url without sign", rows.get(), "<A><url>t9</url></A>",
         QStringLiteral("Неожиданный ответ от транспортного модуля: <A><url>t9</url></A>")},
        {"sign without url", rows.get(), "<A><sign>S</sign></A>",
         QStringLiteral("Неожиданный ответ от транспортного модуля: <A><sign>S</sign></A>")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        if (!c.Answer.isEmpty())
            Module->Script(QStringLiteral("/opt/in/ActWriteOff_v3"), Answer(c.Answer));
        try {
            Send(c.Rows);
            ADD_FAILURE() << "no exception";
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), c.Text);
        }
    }
    // A module that does not answer at all.
    TEgaisTransport gone(QStringLiteral("http://127.0.0.1:1"));
    gone.ConnectTimeout = 2000;
    try {
        SendEgaisWriteOffAct(FDM.get(), gone, rows.get(), QStringLiteral("Порча"), QString(), 0, QString(), 0);
        ADD_FAILURE() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Ошибка: Не могу отправить данные в транспортный модуль. Проверьте функциональность модуля"));
    }
    // These are the four scripted answers: the rejected datasets posted nothing, and the last
    // attempt went to another address.
    EXPECT_EQ(Module->Requests(QStringLiteral("POST"), QString()).size(), 4u);

    // The data module goes before the connections are closed, so the separate isql process reads
    // the file on its own and sees just what was committed.
    FDM.reset();
    CloseAll();
    const QString isql = testdb::Isql(path(), QStringLiteral("set heading off;\nselect '#' || count(*) from export_docs_egais;\n"
                                                             "select '#' || count(*) from export_docs_egais_rows;\n"));
    // The # ties the digit to the start of each count, so 10 or 20 cannot pass as 0; two matches
    // mean that both tables are empty.
    EXPECT_EQ(isql.count(QStringLiteral("#0")), 2) << isql.toStdString();
}

} // namespace
