// Sending purchase requests through their export scripts: where address and script come from,
// the refusals, failures that leave the request unsent and the lock free, the second script, and the run
// over all unsent requests.
#include "PReqFixture.h"

#include "AppIniFile.h"
#include "MyFastScript.h"
#include "PReqFileExport.h"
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
    // Whether another workstation could take the sending lock now (tried and let go at once).
    bool LockFree()
    {
        fb::Transaction other(nullptr, db());
        other.Params = {QStringLiteral("write"), QStringLiteral("nowait"), QStringLiteral("read_committed"), QStringLiteral("rec_version")};
        other.StartTransaction();
        const QString refusal =
            Refusal([&] { fb::QueryValue(&other, QStringLiteral("select id from lockers where name = 'ExportOnePreq' with lock"), {}); });
        other.Rollback();
        return refusal.isEmpty();
    }
    // What another workstation sees of the request: "sent" or "unsent", and the sending lock.
    QString Seen(qint64 preq)
    {
        return QStringLiteral("%1, lock %2").arg(DateSent(preq).isNull() ? "unsent" : "sent", LockFree() ? "free" : "held");
    }
};

// The request list owning the element, as the request window does: its reload after a write
// notes what another workstation sees at that moment.
class ReloadingList : public QObject, public IzvRefControlInterface
{
public:
    std::function<void()> OnOpen;
    QString GetID() override { return {}; }
    void SetID(const QString &) override {}
    qint64 GetIDInt() override { return 0; }
    void SetIDInt(qint64) override {}
    void Open() override { OnOpen(); }
    bool FindRec(const QString &) override { return true; }
    void CheckSetIDEvent() override {}
    QString GetElementClassName() override { return QString::fromLatin1(tp2RefElementPReq::staticMetaObject.className()); }
    qint64 GetMultiSelectIDCount() override { return 0; }
    QString GetMultiSelectID(qint64) override { return {}; }
    QString GetFilterString() override { return {}; }
    void SetFilterString(const QString &) override {}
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
    // A supplier with a folder only: the built-in export's target, never a script's.
    const qint64 E = Supplier(QStringLiteral("Эпсилон"));
    const QString folder = FDir.filePath(QStringLiteral("epsilon"));
    Exec(QStringLiteral("update orgs set export_out_preq_dir = :d where id = :id"), {folder, E});
    const QString noAddress = QStringLiteral("Не прописан адрес для экспорта заявки. Укажите его: ");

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
        {"no script anywhere: the built-in export to the folder", Preq(E, 0, true), false, "", ""},
        {"a script needs an address, a folder is not one", Preq(E, 0, true), true, "address", ""},
        {"no address", Preq(D, 0, true), true, "address", ""},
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
        const QString got = Export(c.preq);
        // The address refusal goes on with where to fill it in (the window test reads the places).
        if (refusal == QLatin1String("address"))
            EXPECT_TRUE(got.startsWith(noAddress)) << got.toStdString();
        else
            EXPECT_EQ(got, refusal);
        EXPECT_EQ(OutLines(), *c.marker ? QStringList{QString::fromUtf8(c.marker)} : QStringList{});
        if (c.preq != 0 && c.preq != 987654)
            EXPECT_EQ(DateSent(c.preq).isNull(), !got.isEmpty());
    }
    EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath(PReqFileName(cases[4].preq))));
    EXPECT_FALSE(QFileInfo::exists(QDir(folder).filePath(PReqFileName(cases[5].preq))));
    // The refusal of a request in editing is its own class.
    tp2RefElementPReq e;
    e.SetIDInt(cases[7].preq);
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

// When the sent date becomes visible to other workstations: at the latest when the lock is free
// again, before the list reloads and, with a second script, before that script runs (it reads the
// date through another connection). Written once, and read back by the element.
TEST_F(purchasing_PReqExport, TheSentDateIsStoredOnceAndSeenByTheListAndOtherWorkstations)
{
    Target(QStringLiteral("orgs"), A, QStringLiteral("a@x.ru"), MarkerScript(QStringLiteral("first.pas"), QStringLiteral("first")));
    const QString second =
        Script(QStringLiteral("second.pas"),
               QStringLiteral("var sl: TStringList;\nbegin\n  sl := TStringList.Create; sl.LoadFromFile('%1');\n"
                              "  sl.Add('second;' + DBQueryValue('select trim(iif(date_sent is null, ''unsent'', ''sent'')) from out_preq "
                              "where id = :id', [VARID]));\n  sl.SaveToFile('%1'); sl.Free;\nend.")
                   .arg(Out()));
    const struct
    {
        const char *what;
        bool second;
        QString reload;
        QStringList out;
    } cases[] = {
        {"nothing after the sent date", false, QStringLiteral("sent, lock free"), {QStringLiteral("first;a@x.ru")}},
        {"a second script", true, QStringLiteral("sent, lock held"), {QStringLiteral("first;a@x.ru"), QStringLiteral("second;sent")}},
    };
    const QString logs = QStringLiteral("select count(*) from out_preq_logs where old_id = :id");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        FDM->Ini()->SetExportOutPreqAdvFilename(c.second ? second : QString());
        QFile::remove(Out());
        const qint64 preq = Preq(A, HA, true);
        const int before = Value(logs, {preq}).toInt();
        ReloadingList list;
        QStringList reloads;
        list.OnOpen = [&] { reloads << Seen(preq); };
        tp2RefElementPReq e(&list);
        e.SetIDInt(preq);
        EXPECT_EQ(Refusal([&] { e.ExportOnePreq(); }), QString());
        EXPECT_EQ(reloads, QStringList{c.reload});
        EXPECT_EQ(OutLines(), c.out);
        EXPECT_EQ(Seen(preq), QStringLiteral("sent, lock free"));
        EXPECT_EQ(DateSent(preq).toDateTime(), Now());
        EXPECT_EQ(e.DateSent(), Now()) << "the element reads the request back";
        EXPECT_EQ(Value(logs, {preq}).toInt(), before + 1) << "written once";
    }
}

// A sent date whose commit fails is reported, not lost silently: the request stays unsent in the
// database and in the element, nothing runs after it, the lock is free, and the next attempt
// goes through.
TEST_F(purchasing_PReqExport, ASentDateThatCannotBeCommittedLeavesTheRequestUnsent)
{
    Target(QStringLiteral("orgs"), A, QStringLiteral("a@x.ru"), MarkerScript(QStringLiteral("first.pas"), QStringLiteral("first")));
    for (const bool second : {false, true}) {
        SCOPED_TRACE(second ? "a second script" : "nothing after the sent date");
        FDM->Ini()->SetExportOutPreqAdvFilename(second ? MarkerScript(QStringLiteral("second.pas"), QStringLiteral("second")) : QString());
        const qint64 preq = Preq(A, HA, true);
        // Every commit that would store this request's sent date fails (the program connects again
        // to load the database's new trigger).
        Exec(QStringLiteral("create trigger out_preq_test_commit on transaction commit as declare z integer = 0; begin "
                            "if (exists(select 1 from out_preq where id = %1 and date_sent is not null)) then z = 1 / z; end")
                 .arg(preq));
        FDM->Connect(true);
        QFile::remove(Out());
        tp2RefElementPReq e;
        e.SetIDInt(preq);
        EXPECT_NE(Refusal([&] { e.ExportOnePreq(); }), QString());
        EXPECT_EQ(Seen(preq), QStringLiteral("unsent, lock free"));
        EXPECT_EQ(e.DateSent(), DateTime(0));
        EXPECT_EQ(OutLines(), QStringList{QStringLiteral("first;a@x.ru")});
        Exec(QStringLiteral("drop trigger out_preq_test_commit"));
        FDM->Connect(true);
        EXPECT_EQ(Refusal([&] { e.ExportOnePreq(); }), QString());
        EXPECT_EQ(Seen(preq), QStringLiteral("sent, lock free"));
    }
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

// Without a script the program delivers the request itself, to each target that is set: the
// run over unsent requests takes a request with an address only (mailed) and one with a folder
// only (a file); a mail the server refuses leaves the request unsent until it goes; without the
// program's mail settings the send names where they are set.
TEST_F(purchasing_PReqExport, TheBuiltInExportDeliversToEachTargetSet)
{
    SmtpStandIn smtp;
    MailTo(smtp.Port());
    Target(QStringLiteral("orgs"), A, QStringLiteral("a@x.ru"), QString());
    const QString folder = FDir.filePath(QStringLiteral("beta"));
    Exec(QStringLiteral("update orgs set export_out_preq_dir = :d where id = :id"), {folder, B});
    const qint64 mailed = Preq(A, 0, true), filed = Preq(B, 0, true);
    Line(mailed, 0, 2, 10);
    Line(filed, 0, 1, 3);
    EXPECT_EQ(ExportAllNotSentOutPreqs(false), 2);
    const auto messages = smtp.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].Rcpts, QList<QByteArray>{QByteArray("a@x.ru")});
    EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath(PReqFileName(filed))));
    EXPECT_FALSE(QFileInfo::exists(QDir(folder).filePath(PReqFileName(mailed))));
    EXPECT_FALSE(DateSent(mailed).isNull());
    EXPECT_FALSE(DateSent(filed).isNull());

    smtp.Refuse("bad@x.ru");
    Target(QStringLiteral("orgs"), A, QStringLiteral("bad@x.ru"), QString());
    const qint64 preq = Preq(A, 0, true);
    EXPECT_NE(Export(preq), QString());
    EXPECT_TRUE(DateSent(preq).isNull());
    Target(QStringLiteral("orgs"), A, QStringLiteral("a@x.ru"), QString());
    EXPECT_EQ(Export(preq), QString());
    EXPECT_FALSE(DateSent(preq).isNull());
    EXPECT_EQ(smtp.Messages().size(), 2u);

    GetAppIniFile()->EraseSection(QStringLiteral("internet"));
    const qint64 noMail = Preq(A, 0, true);
    const QString refusal = Export(noMail);
    EXPECT_TRUE(refusal.startsWith(QStringLiteral("Необходимо сначала указать параметры почты"))) << refusal.toStdString();
    EXPECT_TRUE(refusal.contains(QStringLiteral("«Укажите параметры эл.почты»"))) << refusal.toStdString();
    EXPECT_TRUE(DateSent(noMail).isNull());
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
