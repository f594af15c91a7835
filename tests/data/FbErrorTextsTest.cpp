// The engine's refusals in the user's words: each made by the engine itself on a database of the
// program's schema (a missing storage, a used storage deleted, a key twice, a sum too large for
// its column, a name too long, a row another attachment is changing), and read back as the
// Russian text the windows and answers show; with the error handler's options off, the kinds
// they govern keep the engine's text.
#include "FbClient.h"
#include "FbErrorOptions.h"
#include "FbErrorTexts.h"
#include "TestDatabase.h"
#include "UibHelpers.h"

#include "QStringPrinter.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// The engine error a call raises (empty message when it raises none).
EFbError engineError(const std::function<void()> &call)
{
    try {
        call();
    } catch (const EFbError &e) {
        return e;
    }
    ADD_FAILURE() << "no engine error";
    return EFbError(QString());
}

} // namespace

class data_FbErrorTexts : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        fb::SetErrorHandlerOptions(fb::AllErrorHandlerOptions);
    }
    void TearDown() override
    {
        fb::SetErrorHandlerOptions(0);
        DbTest::TearDown();
    }
    Variant exec(const char *sql, const fb::VarArr &params = {}) { return uib::UIBExecSQL(QString::fromUtf8(sql), params, db()); }
};

TEST_F(data_FbErrorTexts, TheEnginesRefusalsReadInRussian)
{
    const qint64 storage = exec("insert into orgs (name, is_storage) values ('Склад 1', 1) returning id").toInt64();
    const qint64 doc = exec("insert into out_invoices (date_doc, number_doc, id_storage) values (current_date, 1, :s) returning id",
                            {storage})
                           .toInt64();
    exec("insert into orgs (id, name) values (900001, 'Первая')");
    struct Case
    {
        const char *what;
        std::function<void()> call;
        QString text;
    };
    const Case cases[] = {
        {"a storage that is none", [&] { exec("insert into out_invoices (date_doc, number_doc, id_storage) values (current_date, 2, 999)"); },
         QStringLiteral("Расходная накладная (чек): указана запись, которой нет в базе данных («склад» (ID_STORAGE) = 999)")},
        {"a used storage deleted", [&] { exec("delete from orgs where id = :s", {storage}); },
         QStringLiteral("Запись нельзя удалить или изменить: на нее ссылается расходная накладная (чек)")},
        {"a key twice", [&] { exec("insert into orgs (id, name) values (900001, 'Вторая')"); },
         QStringLiteral("Такая запись уже есть: справочник организаций и складов, ID = 900001")},
        {"a row's sum beyond its column",
         [&] {
             exec("insert into out_invoices_rows (id_out_invoices, quantity, quantity_dnmr, price) values (:d, 4611686018427387904, 1, 65)",
                  {doc});
         },
         QStringLiteral("Число вне пределов, которые умещаются в поле базы данных (строка расходной накладной (чека))")},
        {"a name too long", [&] { exec("insert into orgs (name) select rpad('x', 400, 'x') from rdb$database"); },
         QStringLiteral("Текст длиннее, чем умещается в поле базы данных")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const EFbError e = engineError(c.call);
        EXPECT_EQ(fb::UserErrorText(e), c.text) << e.message().toStdString();
    }

    // A row another workstation is changing: every program transaction is no-wait.
    fb::Transaction holder(nullptr, Other());
    uib::SetUIBTransactionParams(&holder, true, false);
    holder.StartTransaction();
    uib::UIBExecSQLTr(QStringLiteral("update orgs set name = 'Склад 1*' where id = :s"), {storage}, &holder);
    const EFbError conflict = engineError([&] { exec("update orgs set name = 'Склад 1**' where id = :s", {storage}); });
    EXPECT_EQ(fb::UserErrorText(conflict), QStringLiteral("Запись изменяется на другом рабочем месте: повторите действие немного позже"))
        << conflict.message().toStdString();
    holder.Rollback();

    // Options off: a foreign key keeps the engine's own text.
    fb::SetErrorHandlerOptions(0);
    const EFbError raw = engineError([&] { exec("delete from orgs where id = :s", {storage}); });
    EXPECT_TRUE(fb::UserErrorText(raw).isEmpty());
    EXPECT_EQ(fb::UserErrorText(static_cast<const std::exception &>(raw)), raw.message());
}

// Failures a single test database cannot make: the engine's texts as users met them (a server
// gone in the middle of a write, a second program on the same embedded file).
TEST_F(data_FbErrorTexts, ALostConnectionAndAFileHeldByAnotherProgram)
{
    const EFbError lost(QString::fromUtf8(fb::LostConnectionText) + QStringLiteral("Error writing data to the connection.\n-send_packet/send"),
                        -902, fb::gds::net_write_err);
    EXPECT_TRUE(fb::UserErrorText(lost).startsWith(QStringLiteral("Нет подключения к базе данных")));
    const EFbError held(QStringLiteral("I/O error during \"lock\" operation for file \"/srv/db.fdb\"\n-Database already opened with engine "
                                       "instance, incompatible with current"),
                        -902, 335544344);
    EXPECT_EQ(fb::UserErrorText(held), QStringLiteral("База данных уже открыта другой программой на этом компьютере; для работы "
                                                      "нескольких рабочих мест нужен сервер (README)"));
}
