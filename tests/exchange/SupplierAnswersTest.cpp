// Answers to suppliers from the register journal: the EGAIS act against the transport module's
// stand-in (checks, the question, success and refusal, the refreshed row), the EDO script for
// one entry and for a selection (a failing run leaves its entry unanswered), the missing
// setting, clearing the EDO link and the INN/KPP split.
#include "JournalSeed.h"

#include "EgaisAnswerAct.h"
#include "EgaisDocs.h"
#include "EgaisStandIn.h"
#include "EgaisTransport.h"
#include "MyDBIniFile.h"
#include "ScriptModules.h"
#include "SupplierAnswers.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Drives TSupplierAnswers over a loaded journal of import invoices, with its dialogs replaced by
// lambdas and the user's replies to confirmations queued beforehand on FPort. A test loads the
// journal, moves j.Table to an entry, calls an action, then compares the alert, the database row
// and the journal's row in memory. The actions take no id, so the Locate before a call decides
// which entry is answered. E holds the seeded ids from zero, so entry n is E[n - 1]. EDO runs also
// need UseScript(), which writes the script and stores its path in the settings.
class exchange_supplier_answers : public JournalTest
{
protected:
    void SetUp() override
    {
        // The base fixture comes up before scripting, and TearDown() undoes the two in reverse
        // order.
        JournalTest::SetUp();
        InitScripting();
    }
    void TearDown() override
    {
        DoneScripting();
        JournalTest::TearDown();
    }
    // The EDO script: fails for the entry with EDO_ID "EDO-12", naming the supplier's INN/KPP.
    void UseScript()
    {
        // The script puts the INN and KPP it was given into its error text, so the stored failure
        // comment shows which values reached it.
        const QString path = FDir.filePath(QStringLiteral("edo.pas"));
        QFile f(path);
        // A failing ASSERT leaves just this helper, not the calling test, which would then run on
        // without the setting.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("var VARID: int64; VARANSWERTYPE: integer;\n"
                "    VAREDO_ID, VARANSWERTEXT, VARINNORG, VARKPPORG, VARINNCONSIGNEE, VARKPPCONSIGNEE: string;\n"
                "begin\n"
                "  if VAREDO_ID = 'EDO-12' then raise Exception.Create('нет связи ' + VARINNORG + '/' + VARKPPORG);\n"
                "end.\n");
        // Closing flushes the text to disk before the path is handed out through the setting.
        f.close();
        FDM->Ini()->WriteString(QStringLiteral("edo"), QStringLiteral("ConfirmScript"), path);
    }
    // The directory is deleted together with the fixture object, so the script file stays
    // available for the whole test body.
    QTemporaryDir FDir;
};

TEST_F(exchange_supplier_answers, EgaisAnswerChecksSendsAndRefreshesTheRow)
{
    // Declared before the transport, which uses its address, and therefore destroyed after it.
    EgaisStandIn module;
    TEgaisTransport transport(module.BaseUrl());
    egaisdocs::Waybill w;
    // Entries 8 and 16 are the two whose acts are really sent below, as E[7] and E[15]; both get
    // the same packed waybill.
    for (int n : {8, 16})
        Exec("update import_invoices set packdata = :p where id = :id",
             {Variant(ZipBytesAsFile(egaisdocs::waybill(w), QStringLiteral("waybill_v4.xml"))), E[n - 1]});
    TImportInvoicesJournal j(FDM.get());
    ASSERT_TRUE(j.Load(ImportInvoicesJournalFilter()));
    TSupplierAnswers a(j);
    int asked = 0;
    // Stands in for the dialog: it counts its calls, checks the suggested comment, and returns
    // true to go on. Choice 0 ends up as answer_type 1 in the row checked below.
    a.AskEgaisAnswer = [&](int &choice, QString &comment) {
        ++asked;
        EXPECT_TRUE(comment.startsWith(QStringLiteral("Накладная № N-")));
        choice = 0;
        return true;
    };
    a.SendEgaisAct = [&](qint64 id, int type, const QString &comment, QString &result) {
        return ExportEGAISInvoiceConfirm(FDM.get(), transport, id, type, comment, result);
    };
    // No registration number: the warning, nothing sent.
    ASSERT_TRUE(j.Table.Locate("ID", Variant(E[0])));
    a.AnswerEgais();
    EXPECT_TRUE(Alerts(mtWarning).last().endsWith(
        "|На накладную не получен ее регистрационный номер, подтверждение невозможно. Дождитесь рег.номера"));
    // Answered before: the question, refused.
    ASSERT_TRUE(j.Table.Locate("ID", Variant(E[19])));
    // The reply has to be queued before the call, because the confirmation is asked inside
    // AnswerEgais().
    FPort->PushAnswer(mrConfirmNo);
    a.AnswerEgais();
    EXPECT_EQ(FPort->Records(UiRecord::Confirm).size(), 1u);
    // Still zero after two entries: neither the missing registration number nor the refused
    // question gets as far as the dialog.
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(module.Posted().empty());
    // Sent and accepted: the row shows the register's new answer.
    ASSERT_TRUE(j.Table.Locate("ID", Variant(E[7])));
    a.AnswerEgais();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(Alerts(mtCustom).last(), "|Акт отправлен, данные зафиксированы в системе, ожидается подтверждение");
    // The journal is not loaded again after the send, so these values prove that AnswerEgais()
    // refreshed the current row itself.
    EXPECT_EQ(j.Table.FieldByName("answer_type")->AsInteger(), 1);
    EXPECT_EQ(j.Table.FieldByName("answer_type_txt")->AsString(), QStringLiteral("Подтверждено"));
    EXPECT_FALSE(j.Table.FieldByName("egais_answer_transportid")->AsString().isEmpty());
    // The module refuses.
    StandInAnswer refusal;
    refusal.Body = "<A><error>Документ не принят</error></A>";
    // Scripted after entry 8 has been accepted, so the refusal meets the act of entry 16.
    module.Script(QStringLiteral("/opt/in/WayBillAct_v4"), refusal);
    ASSERT_TRUE(j.Table.Locate("ID", Variant(E[15])));
    a.AnswerEgais();
    EXPECT_TRUE(Alerts(mtWarning).last().endsWith("|Акт не отправлен, смотрите ответ от ЕГАИС"));
    EXPECT_TRUE(j.ResultData().contains(QStringLiteral("Документ не принят")));
    EXPECT_TRUE(j.Table.FieldByName("answer_dt")->IsNull());
}

TEST_F(exchange_supplier_answers, EdoSingleAndSelectedRuns)
{
    TImportInvoicesJournal j(FDM.get());
    ASSERT_TRUE(j.Load(ImportInvoicesJournalFilter()));
    TSupplierAnswers a(j);
    TEDOAnswerValues shown;
    a.AskEDOAnswer = [&](TEDOAnswerValues &v) {
        // Keeps a copy of what the dialog was offered; further down it also reveals whether the
        // dialog was opened at all.
        shown = v;
        // The spaces are deliberate: the failure text expected below has "7701/770101", so the INN
        // must be trimmed before it reaches the script.
        v.InnOrg = QStringLiteral(" 7701 ");
        v.KppOrg = QStringLiteral("770101");
        v.Comment = QStringLiteral("согласны");
        return true;
    };
    // E[11] is entry 12, the one whose EDO_ID makes the script raise. The first call runs before
    // UseScript() to meet the missing setting.
    ASSERT_TRUE(j.Table.Locate("ID", Variant(E[11])));
    a.ConfirmEDO();
    EXPECT_TRUE(Alerts(mtWarning).last().endsWith("|Не указан скрипт подписания документа в ЭДО.\r\nОперация невозможна"));
    UseScript();

    // One entry whose script fails: unanswered, the failure in the comment.
    a.ConfirmEDO();
    const QString failure = QStringLiteral("!!!Ошибка: нет связи 7701/770101");
    EXPECT_EQ(Value("select answer_comment from import_invoices where id = :id", {E[11]}).toString(), failure);
    EXPECT_TRUE(Value("select answer_dt from import_invoices where id = :id", {E[11]}).isNull());
    EXPECT_EQ(j.Table.FieldByName("answer_comment")->AsString(), failure);
    EXPECT_TRUE(Alerts(mtError).last().startsWith("Отправка не удалась|"));
    // One entry that succeeds: the moment, the type and the comment.
    ASSERT_TRUE(j.Table.Locate("ID", Variant(E[5])));
    a.ConfirmEDO();
    EXPECT_EQ(Value("select answer_type from import_invoices where id = :id", {E[5]}).toInt(), 1);
    EXPECT_EQ(Value("select answer_comment from import_invoices where id = :id", {E[5]}).toString(), QStringLiteral("согласны"));
    EXPECT_EQ(Alerts(mtCustom).last(), "Отправлено успешно.|Дождитесь смены статуса документа в реестре документов.");
    // An entry without an EDO ID stops before any dialog.
    ASSERT_TRUE(j.Table.Locate("ID", Variant(E[0])));
    shown = TEDOAnswerValues();
    // A marker: the lambda overwrites the whole of shown, so this text survives only if the dialog
    // was not called.
    shown.Comment = QStringLiteral("не спрашивали");
    a.ConfirmEDO();
    EXPECT_EQ(shown.Comment, QStringLiteral("не спрашивали"));
    EXPECT_TRUE(Alerts(mtError).last().startsWith("Ошибка подтверждения документа в ЭДО|Документу не выставлен"));

    // Three selected, the second fails: two answered with type 1 and no comment.
    Exec("update import_invoices set answer_dt = null, answer_type = null, answer_comment = null");
    // The update above went straight to the database, so the journal is loaded again to drop the
    // answers it still holds.
    ASSERT_TRUE(j.Load(ImportInvoicesJournalFilter()));
    // Entries 6, 12 and 18; the middle one fails, which shows that the run carries on to the
    // third. One queued confirmation covers the whole selection.
    j.Selected = {E[5], E[11], E[17]};
    FPort->PushAnswer(mrConfirmOk);
    a.ConfirmEDO();
    for (int n : {6, 18}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(Value("select answer_type from import_invoices where id = :id", {E[n - 1]}).toInt(), 1);
        // The dialog lambda would have supplied a comment, so null here means its values play no
        // part in a selected run.
        EXPECT_TRUE(Value("select answer_comment from import_invoices where id = :id", {E[n - 1]}).isNull());
    }
    // INN and KPP are empty in a selected run, so the script's text ends in a bare slash.
    EXPECT_EQ(Value("select answer_comment from import_invoices where id = :id", {E[11]}).toString(),
              QStringLiteral("!!!Ошибка: нет связи /"));
    EXPECT_EQ(Alerts(mtWarning).last(),
              "Отправлено с ошибками|Дождитесь смены статуса документа в реестре документов и обновите данные в таблице");
}

TEST_F(exchange_supplier_answers, ClearEdoLinkAndInnSplit)
{
    TImportInvoicesJournal j(FDM.get());
    ASSERT_TRUE(j.Load(ImportInvoicesJournalFilter()));
    TSupplierAnswers a(j);
    ASSERT_TRUE(j.Table.Locate("ID", Variant(E[0])));
    a.ClearEDOID();
    EXPECT_TRUE(Alerts(mtWarning).last().endsWith("|ID ЭДО документа чист, операция отменена"));
    // An entry with no EDO ID is turned away before the question, so no reply is queued for it.
    EXPECT_TRUE(FPort->Records(UiRecord::Confirm).empty());
    ASSERT_TRUE(j.Table.Locate("ID", Variant(E[5])));
    FPort->PushAnswer(mrConfirmOk);
    a.ClearEDOID();
    EXPECT_TRUE(Value("select edo_id from import_invoices where id = :id", {E[5]}).isNull());
    EXPECT_TRUE(Value("select edo_status from import_invoices where id = :id", {E[5]}).isNull());
    EXPECT_TRUE(j.Table.FieldByName("EDO_ID")->IsNull());

    struct Case
    {
        const char *inn, *kpp, *innAfter, *kppAfter;
    };
    // The split happens only while the KPP is empty: "7701/770101" with KPP "999" keeps both
    // values. Spaces around either part are dropped, and an INN without a slash stays as it is.
    const Case cases[] = {{"7701/770101", "", "7701", "770101"},
                          {" 7701 / 770101 ", "", "7701", "770101"},
                          {"7701/770101", "999", "7701/770101", "999"},
                          {"7701", "", "7701", ""}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.inn);
        QString inn = QString::fromUtf8(c.inn), kpp = QString::fromUtf8(c.kpp);
        // Both arguments are changed in place, hence the local copies made for each case.
        SplitInnKpp(inn, kpp);
        EXPECT_EQ(inn, QString::fromUtf8(c.innAfter));
        EXPECT_EQ(kpp, QString::fromUtf8(c.kppAfter));
    }
}

} // namespace
