// Sending purchase requests through their export scripts: where address and script come from,
// the refusals, failures that leave the request unsent and the lock free, the second script, and the run
// over all unsent requests.
#include "PReqFixture.h"

#include "AppIniFile.h"
#include "MyFastScript.h"
#include "SmtpStandIn.h"


namespace {

class purchasing_PReqExport : public PReqTest
{
protected:
    void SetUp() override
    {
        PReqTest::SetUp();
        GetAppIniFile()->EraseSection(QStringLiteral("internet"));
    }
    void TearDown() override
    {
        GetAppIniFile()->EraseSection(QStringLiteral("internet"));
        PReqTest::TearDown();
    }
};

} // namespace

TEST_F(purchasing_PReqExport, TargetsAndRefusals)
{
    const QString listScript = MarkerScript(QStringLiteral("list.pas"), QStringLiteral("list"));
    const QString orgScript = MarkerScript(QStringLiteral("org.pas"), QStringLiteral("org"));
    const QString setting = MarkerScript(QStringLiteral("setting.pas"), QStringLiteral("setting"));
    Target(QStringLiteral("orgs"), A, QStringLiteral("a@org.ru"), orgScript);
    Target(QStringLiteral("prices_headers"), HA, QStringLiteral("a@list.ru"), listScript);
    const qint64 noTargetList = Header(A, QStringLiteral("HA2"));
    const qint64 C = Supplier(QStringLiteral("Гамма")), D = Supplier(QStringLiteral("Дельта"));
    Target(QStringLiteral("orgs"), C, QStringLiteral("c@org.ru"), QString());
    Target(QStringLiteral("orgs"), D, QString(), orgScript);

    struct Case
    {
        const char *what;
        qint64 preq;
        bool withSetting;
        const char *refusal, *marker;
    } cases[] = {
        {"price list wins", Preq(A, HA, true), false, "", "list;a@list.ru"},
        {"list without target falls back", Preq(A, noTargetList, true), false, "", "org;a@org.ru"},
        {"hand request uses the supplier", Preq(A, 0, true), false, "", "org;a@org.ru"},
        {"only the setting's script", Preq(C, 0, true), true, "", "setting;c@org.ru"},
        {"no script anywhere", Preq(C, 0, true), false, "Не прописан скрипт для экспорта заявки", ""},
        {"no address", Preq(D, 0, true), true, "Не прописан адрес для экспорта заявки", ""},
        {"in editing", Preq(A, HA, false), false, "", ""},
        {"none current", 0, false, "Заявка не указана", ""},
        {"unknown request", 987654, false, "Заявка с кодом 987654не найдена", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(Out());
        FDM->Ini()->SetExportOutPreqFilename(c.withSetting ? setting : QString());
        QString refusal = QString::fromUtf8(c.refusal);
        if (QLatin1String(c.what) == QLatin1String("in editing"))
            refusal = QStringLiteral("Заявка %1 отмечена как неоформленная").arg(c.preq);
        EXPECT_EQ(Export(c.preq), refusal);
        EXPECT_EQ(OutLines(), *c.marker ? QStringList{QString::fromUtf8(c.marker)} : QStringList{});
        if (c.preq != 0 && c.preq != 987654)
            EXPECT_EQ(DateSent(c.preq).isNull(), refusal.isEmpty() ? false : true);
    }
    // The refusal of a request in editing is its own class.
    tp2RefElementPReq e;
    e.SetIDInt(cases[6].preq);
    EXPECT_THROW(e.ExportOnePreq(), ExceptionCantUse);
}

TEST_F(purchasing_PReqExport, FailuresLeaveTheRequestUnsentAndTheLockFree)
{
    const qint64 preq = Preq(A, HA, true);
    const QString raising = Script(QStringLiteral("raise.pas"), QStringLiteral("begin raise Exception.Create('нет связи'); end."));
    const QString broken = Script(QStringLiteral("broken.pas"), QStringLiteral("begin x := ; end."));
    const QString good = MarkerScript(QStringLiteral("good.pas"), QStringLiteral("ok"));
    const std::pair<QString, QString> failing[] = {{raising, QStringLiteral("нет связи")}, {broken, QStringLiteral("Ошибка : ")}};
    for (const auto &[script, text] : failing) {
        SCOPED_TRACE(script.toStdString());
        Target(QStringLiteral("orgs"), A, QStringLiteral("a@x.ru"), script);
        const QString refusal = Export(preq);
        EXPECT_TRUE(refusal.contains(text)) << refusal.toStdString();
        EXPECT_TRUE(DateSent(preq).isNull());
    }

    // Another workstation sending: refused at once, nothing run.
    Target(QStringLiteral("orgs"), A, QStringLiteral("a@x.ru"), good);
    Exec(QStringLiteral("update or insert into lockers (name) values ('ExportOnePreq') matching (name)"));
    {
        fb::Transaction other(nullptr, db());
        other.Params = {QStringLiteral("write"), QStringLiteral("nowait"), QStringLiteral("read_committed"), QStringLiteral("rec_version")};
        other.StartTransaction();
        fb::QueryValue(&other, QStringLiteral("select id from lockers where name = 'ExportOnePreq' with lock"), {});
        EXPECT_EQ(Export(preq), QStringLiteral("В данный момент уже идет отправка заявок"));
        other.Rollback();
    }
    EXPECT_TRUE(OutLines().isEmpty());
    EXPECT_EQ(Export(preq), QString());
    EXPECT_EQ(OutLines(), QStringList{QStringLiteral("ok;a@x.ru")});
    EXPECT_EQ(DateSent(preq).toDateTime(), Now());
}

TEST_F(purchasing_PReqExport, SecondScriptRunsAfterTheSentDate)
{
    const qint64 preq = Preq(A, HA, true);
    Target(QStringLiteral("orgs"), A, QStringLiteral("a@x.ru"), MarkerScript(QStringLiteral("first.pas"), QStringLiteral("first")));
    // The second script notes the sent date it finds in the database.
    FDM->Ini()->SetExportOutPreqAdvFilename(Script(
        QStringLiteral("second.pas"),
        QStringLiteral("var sl: TStringList;\nbegin\n  sl := TStringList.Create; sl.LoadFromFile('%1');\n"
                       "  sl.Add('second;' + VarExportEMail);\n  sl.SaveToFile('%1'); sl.Free;\nend.")
            .arg(Out())));
    const QString logs = QStringLiteral("select count(*) from out_preq_logs where old_id = :id");
    const int before = Value(logs, {preq}).toInt();
    EXPECT_EQ(Export(preq), QString());
    EXPECT_EQ(OutLines(), (QStringList{QStringLiteral("first;a@x.ru"), QStringLiteral("second;a@x.ru")}));
    EXPECT_EQ(Value(logs, {preq}).toInt(), before + 1) << "DATE_SENT written once";

    // A failing second script: the request stays sent.
    const qint64 other = Preq(A, HA, true);
    FDM->Ini()->SetExportOutPreqAdvFilename(Script(QStringLiteral("bad.pas"), QStringLiteral("begin raise Exception.Create('x'); end.")));
    EXPECT_NE(Export(other), QString());
    EXPECT_FALSE(DateSent(other).isNull());
}

TEST_F(purchasing_PReqExport, AllUnsentRequests)
{
    SmtpStandIn smtp;
    MailTo(smtp.Port());
    const QString mail = Script(QStringLiteral("m.pas"), QStringLiteral("begin SendMail(VarExportEMail, 'Заявка', 'Текст', ''); end."));
    Target(QStringLiteral("orgs"), A, QStringLiteral("a@x.ru"), mail);
    Target(QStringLiteral("orgs"), B, QString(), mail);
    auto sent = [this](int expected) {
        const auto hints = FPort->Records(UiRecord::PrepareHint);
        ASSERT_FALSE(hints.isEmpty());
        EXPECT_EQ(hints.last().Text, QStringLiteral("Отправлено %1 заявок").arg(expected));
    };

    EXPECT_EQ(ExportAllNotSentOutPreqs(false), 0);
    sent(0);

    const qint64 r1 = Preq(A, 0, true), r2 = Preq(A, 0, true);
    Preq(B, 0, true);                     // no address: skipped
    Preq(A, 0, false);                    // in editing: skipped
    const qint64 done = Preq(A, 0, true); // sent before: skipped
    Exec(QStringLiteral("update out_preq set date_sent = '2024-01-01' where id = :id"), {done});
    EXPECT_EQ(ExportAllNotSentOutPreqs(true), 2);
    sent(2);
    EXPECT_EQ(smtp.Messages().size(), 2u);
    EXPECT_FALSE(DateSent(r1).isNull());
    EXPECT_FALSE(DateSent(r2).isNull());
    const auto waits = FPort->Records(UiRecord::Wait);
    ASSERT_FALSE(waits.isEmpty());
    EXPECT_EQ(waits.last().AdvancedText, QStringLiteral("Запрос списка ( 2 записей )"));

    // The setting's script with an apostrophe in its name; a failure on the second request ends
    // the run with the first one sent.
    const QString quoted = MarkerScript(QStringLiteral("a'b.pas"), QStringLiteral("q"));
    FDM->Ini()->SetExportOutPreqFilename(quoted);
    Target(QStringLiteral("orgs"), A, QStringLiteral("a@x.ru"), QString());
    const qint64 s1 = Preq(A, 0, true);
    const qint64 s2 = Preq(B, HB, true);
    Target(QStringLiteral("prices_headers"), HB, QStringLiteral("b@x.ru"),
           Script(QStringLiteral("fail.pas"), QStringLiteral("begin raise Exception.Create('сбой'); end.")));
    EXPECT_NE(Refusal([] { ExportAllNotSentOutPreqs(false); }), QString());
    EXPECT_EQ(OutLines(), QStringList{QStringLiteral("q;a@x.ru")});
    EXPECT_FALSE(DateSent(s1).isNull());
    EXPECT_TRUE(DateSent(s2).isNull());
}

TEST_F(purchasing_PReqExport, ScriptProcedure)
{
    Target(QStringLiteral("orgs"), A, QStringLiteral("a@x.ru"), MarkerScript(QStringLiteral("p.pas"), QStringLiteral("p")));
    const qint64 preq = Preq(A, 0, true);
    TMyFastScript host;
    host.SetText(QStringLiteral("begin ExportAllNotSentOutPreqs(False); ExportAllNotSentOutPreqs; end."));
    ASSERT_TRUE(host.Compile()) << host.ErrorMsg.toStdString();
    host.Execute();
    EXPECT_EQ(OutLines(), QStringList{QStringLiteral("p;a@x.ru")});
    EXPECT_FALSE(DateSent(preq).isNull());
    EXPECT_FALSE(FPort->Records(UiRecord::Wait).isEmpty()) << "the default shows the wait window";
}

TEST_F(purchasing_PReqExport, PdfFolderIsTheUsersOwn)
{
    const QString folder = PReqPdfFolder();
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(QFileInfo(folder).permissions() & (QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ReadGroup), 0);
    // A folder others may enter is not used.
    ASSERT_TRUE(QFile::setPermissions(folder, ownerOnly | QFileDevice::ReadOther | QFileDevice::ExeOther));
    EXPECT_TRUE(Refusal([] { PReqPdfFolder(); }).contains(QStringLiteral("не принадлежит текущему пользователю")));
    ASSERT_TRUE(QFile::setPermissions(folder, ownerOnly));
    EXPECT_EQ(PReqPdfFolder(), folder);
}
