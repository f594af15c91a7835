// The unattended generation of incoming invoices from register entries: the journal in its
// three places, a refused item, the lock held by another attachment and released after an
// escaping error, unregistered codes, the rejected-series check, Stop under NoHints, and both
// script functions through the script host.
#include "AutoSaveInvoices.h"
#include "NamedLocks.h"
#include "Codepage.h"
#include "ExchangeFixture.h"
#include "Exceptions.h"
#include "ImportInvoicesScripts.h"
#include "ImportRegister.h"
#include "LogFileUnit.h"
#include "MyDBIniFile.h"
#include "MyFastScript.h"
#include "PacketFiles.h"
#include "ParamsImportInvoices.h"
#include "ScriptModules.h"
#include "ScriptRegistry.h"
#include "zvWaitUnit1.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Runs TAutoSaveInvoices over register entries in the database and judges a run by what it leaves
// behind. Entry writes a register entry and returns its id, the ids are joined into the list that
// Run takes, and Invoices, Journal and Alerts then show what was generated, recorded and
// announced. Runs are guarded by a named lock, so one test takes that lock through a second
// connection. The last test starts from a packet file and reaches the same code through the script
// host.
class exchange_autosave : public ExchangeTest
{
protected:
    qint64 R01 = 0;
    // Raised before use in Entry, so the first entry of a test is document 1 and no two entries of
    // one test share a number.
    int FNumber = 0;
    void SetUp() override
    {
        ExchangeTest::SetUp();
        R01 = Id("insert into doc_reasons (code, name, invoice_type) values ('01', 'Закупка', 0) returning id");
        // The id is known only after the insert above, and the setting holds it as text.
        FDM->Ini()->WriteString(QStringLiteral("common"), QStringLiteral("autogenindocreason"), QString::number(R01));
    }
    // An entry of one row of our aspirin under the supplier's names; producer: the outside name.
    qint64 Entry(const char *producer = "Байер", const char *seria = "")
    {
        ImportRegisterEntry e;
        e.Header = {{"ID_ORGS", Variant(P1)}, {"ID_CONSIGNEE", Variant(S1)}, {"NUMBER_DOC", QString::number(++FNumber)},
                    {"DATE_DOC", Variant::fromDateTime(dt::EncodeDate(2026, 3, 1))}};
        ImportRegisterRow row;
        // The names are the supplier's, not ids: a producer name that is not registered is what
        // makes an entry stop for unregistered codes.
        row.Values = {{"NAME", "Аспирин"}, {"NAME_PRODUCER", QString::fromUtf8(producer)}, {"NAME_COUNTRY", "Германия"},
                      {"QUANTITY", 2.0}, {"PRICE", Variant(Currency::fromInt(50))}, {"NDS", 10}, {"SERIA", QString::fromUtf8(seria)}};
        e.Rows.push_back(row);
        return InsertImportInvoice(db(), e);
    }
    // The journal table as "id|comment" lines.
    QStringList Journal()
    {
        QStringList r;
        fb::RunOnDatabase(db(), false, [&](fb::Transaction *tr) {
            // Joined in SQL, where a null on either side would make the whole line null. Ordering
            // by id lets a test compare the sequence of lines and not only their presence.
            for (const Variant &v : fb::QueryValuesRows(
                     tr, "select id_import_invoices || '|' || comments from import_invoices_save_journal order by id", {}))
                r << v.toString();
        });
        return r;
    }
    // Counts by the entry the invoice came from, so 1 also rules out an entry generated twice.
    int Invoices(qint64 entry) { return Value("select count(*) from in_invoices where id_import_invoices = :id", {entry}).toInt(); }
};

TEST_F(exchange_autosave, RunJournalsEachItemInThreePlaces)
{
    const qint64 a = Entry(), b = Entry();
    // The list mixes two good ids with a word and has stray spaces: three items, of which two can
    // succeed.
    const QString list = QStringLiteral("%1; x ;%2").arg(a).arg(b);
    TAutoSaveInvoices run(FDM.get());
    // Run returns the number of generated entries, here 2, while the closing line also counts the
    // refused item: 2 of 3.
    EXPECT_EQ(run.Run(list, true, "ночной запуск"), 2);
    EXPECT_EQ(Invoices(a), 1);
    EXPECT_EQ(Invoices(b), 1);
    // Lines about the run itself carry id 0, and so does the refused item, which has no entry. The
    // start line keeps the list as given, but x is reported without its spaces.
    const QStringList expected{"0|Старт: " + list,
                               "0|ночной запуск",
                               QString::number(a) + "|Завершено успешно.",
                               "0|x не является числом!",
                               QString::number(b) + "|Завершено успешно.",
                               "0|Завершение. Обработано накладных: 2 из 3"};
    EXPECT_EQ(Journal(), expected);
    // Compared whole, so the two successful entries must not have raised an error alert.
    EXPECT_EQ(Alerts(mtError), QStringList{"AutoSaveInvoices|x не является числом!"});
    EXPECT_TRUE(Alerts(mtCustom).contains("AutoSaveInvoices|Завершение. Обработано накладных: 2 из 3"));

    QFile log(TLogFile(QStringLiteral("AutoSaveInvoices")).Filename());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The log is read as bytes in the ANSI code page and must be converted before the Russian text
    // can be searched.
    const QString text = Codepage::fromAnsi(log.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("Документ %1: Завершено успешно.").arg(a))) << text.toStdString();
    EXPECT_TRUE(text.contains("  x не является числом!")) << text.toStdString();
}

TEST_F(exchange_autosave, LockHeldElsewhereAndReleasedAfterAnEscape)
{
    const qint64 a = Entry();
    {
        // A second TDM has a connection of its own, so the lock it takes belongs to another
        // attachment than the run's.
        TDM other;
        other.Connect(false);
        ASSERT_TRUE(other.Locks().LockParam("AutoSaveInvoices"));
        // A held lock is a normal outcome: the run returns 0 and raises nothing.
        EXPECT_EQ(TAutoSaveInvoices(FDM.get()).Run(QString::number(a), true, "второй"), 0);
        // Without this release the failing run below would be turned away before reaching its
        // AfterEntry.
        other.Locks().UnLockparam("AutoSaveInvoices", false);
    }
    // The exact list shows that a refused run ends with the cancellation and writes no closing
    // line.
    EXPECT_EQ(Journal(), (QStringList{"0|Старт: " + QString::number(a), "0|второй",
                                      "0|Отменено: процедура уже выполняется другим процессом!"}));
    EXPECT_EQ(Alerts(mtWarning), QStringList{"AutoSaveInvoices|Отменено: процедура уже выполняется другим процессом!"});
    EXPECT_EQ(Invoices(a), 0);

    TAutoSaveInvoices failing(FDM.get());
    // The hook throws a standard exception after an entry is handled, so the error leaves Run
    // while the lock is held.
    failing.AfterEntry = [](TMyWait &) { throw std::runtime_error("сбой"); };
    EXPECT_THROW(failing.Run(QString::number(a), true), std::runtime_error);
    TDM other;
    other.Connect(false);
    // Succeeds only if the failed run gave the lock back. The object failing is still alive here,
    // so the release must come from Run itself and not from its destructor.
    EXPECT_TRUE(other.Locks().LockParam("AutoSaveInvoices"));
    other.Locks().UnLockparam("AutoSaveInvoices", false);
}

TEST_F(exchange_autosave, EntriesStoppedByCodesSeriesAndStop)
{
    const qint64 unknown = Entry("Неизвестный завод");
    // A rejected series of type 3: a series containing the row's, of the same producer.
    const qint64 letter = Id("insert into bad_s_letters (name) values ('Письмо') returning id");
    // The rejected series 123456 contains the row's 12345, which is the match wanted; equal series
    // would not show that containment is enough.
    const qint64 bs = Id("insert into bad_series (id_bad_s_letters, name, seria, serianorm) values (:l, 'Аспирин', '123456', "
                         "'123456') returning id",
                         {letter});
    // Ties the series to the goods item and producer that the entry's names stand for.
    Exec("insert into bad_series_reg (id_bad_series, id_goods, id_producers) values (:b, :g, :p)", {bs, G1, PR1});
    const qint64 rejected = Entry("Байер", "12345");
    // The type's name is read from the database, so the expected messages follow its wording.
    const QString typeName = Value("select result_name from GET_TYPENAME_BS(3)").toString();

    // The last argument lists the rejection types to check, with 3 among them. The ids are
    // separated by a comma here and by semicolons in other runs, and both forms are split into two
    // items.
    EXPECT_EQ(TAutoSaveInvoices(FDM.get()).Run(QStringLiteral("%1,%2").arg(unknown).arg(rejected), true, "", false, "5;3"), 0);
    EXPECT_EQ(Invoices(unknown), 0);
    EXPECT_EQ(Invoices(rejected), 0);
    const QStringList journal = Journal();
    EXPECT_TRUE(journal.contains(QString::number(unknown) + "|Ошибка: не все позиции зарегистрированы, генерация остановлена"))
        << journal.join('\n').toStdString();
    EXPECT_TRUE(journal.contains(QString::number(rejected) + "|Проверка на брак: " + typeName + ", позиций: 1"))
        << journal.join('\n').toStdString();
    // Unregistered codes are no error; the rejected series is; the final alert comes all the same.
    EXPECT_EQ(Alerts(mtError), QStringList{QStringLiteral("AutoSaveInvoices|Документ %1: Проверка на брак: ").arg(rejected) + typeName +
                                           ", позиций: 1"});
    EXPECT_TRUE(Alerts(mtCustom).contains("AutoSaveInvoices|Завершение. Обработано накладных: 0 из 2"));

    // Stop after the first entry under NoHints: the abort is journalled without an alert.
    FPort->Clear();
    // The journal still holds the lines of the run above, so it is searched below by the new
    // entry's id and not compared whole.
    const qint64 a = Entry(), b = Entry();
    TAutoSaveInvoices stopped(FDM.get());
    // Stop is set once the first entry is done, so a is generated and counted, b is never
    // generated, and the result is 1.
    stopped.AfterEntry = [](TMyWait &w) { w.SetStopped(true); };
    EXPECT_EQ(stopped.Run(QStringLiteral("%1;%2").arg(a).arg(b), true, "", true), 1);
    EXPECT_EQ(Invoices(b), 0);
    EXPECT_TRUE(Journal().contains(QString::number(a) + "|Остановлено пользователем"));
    EXPECT_TRUE(Alerts(mtError).isEmpty()) << Alerts(mtError).join('\n').toStdString();
    EXPECT_TRUE(Alerts(mtCustom).contains("AutoSaveInvoices|Завершение. Обработано накладных: 1 из 2"));
}

TEST_F(exchange_autosave, ScriptFunctionsImportThenSave)
{
    // The module list is shared by the whole process; it is reset here and at the end so that
    // registrations do not pass between tests.
    ScriptModuleList::instance().ResetForTests();
    InitScripting();
    RegisterImportInvoicesScripts();
    Exec("insert into orgs (id, name) values (7, 'Поставщик 7')");
    TImportInvoicesParams p;
    p.PeloriaPeloria = true;
    // Stored for organisation 7, the same number the script passes to ImportInvoice.
    WriteImportInvoicesParams(FDM.get(), 7, p);
    // The packet's consignee number is the sibling's code of our storage.
    Exec("insert into orgs_codes (id_orgs_internal, id_orgs_external, code) values (:s, 7, :c)", {S1, QString::number(S1)});
    QTemporaryDir dir;
    const QString file = dir.filePath("f.zip");
    // Both files are in code page 1251. The header's consignee number is S1 as text, which the
    // orgs_codes row above maps back to S1; the rows are tab separated under a line of column
    // names.
    packets::WriteZip(file, {{"header.txt", packets::ToCp1251(QStringLiteral("№=9\nГРУЗОПОЛУЧАТЕЛЬ №=%1\n").arg(S1))},
                             {"naklad.txt", packets::ToCp1251("NAME\tNAME_PRODUCER\tNAME_COUNTRY\tQUANTITY\tPRICE\tNDS\r\n"
                                                              "Аспирин\tБайер\tГермания\t2\t50\t10\r\n")}});
    {
        TMyFastScript host;
        // The cast gives null both for an unknown name and for an item of another kind, so the
        // check must precede the use of r.
        auto *r = dynamic_cast<fs::fsRoutineItem *>(host.Find(QStringLiteral("AutoSaveInvoices")));
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->category, "Peloria");
        // The delimiters are copied into script variables because Evaluate reads those after the
        // script has ended.
        host.SetText(QStringLiteral("var d1, d2: string;\nbegin ImportInvoice(7, '%1'); d1 := MARKS_ARRAY_DELIMITER; "
                                    "d2 := MARKS_ARRAY_INTERNAL_DELIMITER; end.")
                         .arg(file));
        ASSERT_TRUE(host.Compile()) << host.ErrorMsg.toStdString();
        host.Execute();
        EXPECT_EQ(host.Evaluate("d1").toString(), "\r\n");
        EXPECT_EQ(host.Evaluate("d2").toString(), "<DELIM>");
    }
    // The script does not return the new entry's id, so the newest entry with the import's mark is
    // taken; 0 means that nothing was imported.
    const qint64 entry = Value("select max(id) from import_invoices where systag = 'AUTO_IMPORT'").toInt64();
    ASSERT_NE(entry, 0);
    {
        TMyFastScript host;
        // The entry's id is put into the script as a quoted list of one item, and n receives the
        // count that Run returns.
        host.SetText(QStringLiteral("var n: integer;\nbegin n := AutoSaveInvoices('%1', true); end.").arg(entry));
        ASSERT_TRUE(host.Compile()) << host.ErrorMsg.toStdString();
        host.Execute();
        EXPECT_EQ(host.Evaluate("n").toInt(), 1) << Journal().join('\n').toStdString();
    }
    EXPECT_EQ(Invoices(entry), 1);
    DoneScripting();
    ScriptModuleList::instance().ResetForTests();
}

} // namespace
