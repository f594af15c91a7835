// Answers to registered waybills posted to the transport module's stand-in: the act's text for
// each answer type, escaping, the version of the stored waybill, the module's answers and what
// is written only for "url"; the two EGAIS script functions.
#include "EgaisAnswerAct.h"
#include "EgaisDocs.h"
#include "EgaisScripts.h"
#include "EgaisFixture.h"
#include "ImportRegister.h"
#include "MyFastScript.h"
#include "ScriptModules.h"
#include "ScriptRegistry.h"
#include "zvZIPUnit.h"

#include <QProcess>
#include <QTemporaryDir>

namespace {

struct ActRow
{
    double Quantity, Refused;
    QStringList RefusedMarks, OtherMarks;
};

class exchange_egais_act : public EgaisTest
{
protected:
    qint64 Entry(const QString &version, const QList<ActRow> &rows, const QString &consignee = QStringLiteral("030000000001"))
    {
        egaisdocs::Waybill w;
        w.Version = version;
        ImportRegisterEntry e;
        e.Header = {{"SYSTAG", QStringLiteral("ЕГАИС")},
                    {"NUMBER_DOC", "N-7"},
                    {"ID_CONSIGNEE_EXTERN", consignee},
                    {"EGAIS_WBREGID", "TTN-7"},
                    {"PACKDATA", ZipBytesAsFile(egaisdocs::waybill(w), QStringLiteral("waybill_v") + version + QStringLiteral(".xml"))}};
        int n = 0;
        for (const ActRow &r : rows) {
            ImportRegisterRow row;
            row.Values = {{"QUANTITY", r.Quantity}, {"QUANTITY_REFUSED", r.Refused}, {"EGAIS_INFORMBREGID", QStringLiteral("B-%1").arg(++n)}};
            for (const QString &m : r.OtherMarks)
                row.Marks.push_back({m, QString(), QString(), false});
            for (const QString &m : r.RefusedMarks)
                row.Marks.push_back({m, QString(), QString(), true});
            e.Rows.push_back(row);
        }
        return InsertImportInvoice(db(), e);
    }
    // Sends and answers the act as the module received it (the form's file).
    QString Send(qint64 id, int type, const QString &comment, bool expected = true, QString *result = nullptr)
    {
        QString r;
        EXPECT_EQ(ExportEGAISInvoiceConfirm(FDM.get(), *Transport, id, type, comment, r), expected) << r.toStdString();
        if (result)
            *result = r;
        const auto posted = Module->Posted();
        if (posted.empty())
            return QString();
        const EgaisStandIn::FormPart &part = posted.back();
        EXPECT_TRUE(part.RequestContentType.startsWith(QStringLiteral("multipart/form-data; boundary=")));
        EXPECT_EQ(part.Field, QStringLiteral("xml_file"));
        EXPECT_EQ(part.FileName, QStringLiteral("@TTNAct1.xml"));
        EXPECT_EQ(part.ContentType, QStringLiteral("Application/octet-string"));
        return QString::fromUtf8(part.Data);
    }
    static bool ParsesWithPython(const QString &xml)
    {
        QProcess p;
        p.start(QStringLiteral("python3"), {QStringLiteral("-c"),
                                            QStringLiteral("import sys,xml.etree.ElementTree as E;E.fromstring(sys.stdin.buffer.read())")});
        p.write(xml.toUtf8());
        p.closeWriteChannel();
        p.waitForFinished(20000);
        return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    QStringList ZipNames(qint64 id)
    {
        return egaisdocs::ZipNames(Value("select packdata from import_invoices where id = :id", {Variant(id)}).toBytes());
    }
};

TEST_F(exchange_egais_act, AcceptanceIsSentAndRecorded)
{
    const qint64 id = Entry(QStringLiteral("4"), {{6, 0, {}, {QStringLiteral("M1")}}});
    QString result;
    const QString act = Send(id, 1, QStringLiteral("Принято"), true, &result);
    EXPECT_EQ(result, QStringLiteral("Подтверждение отправлено"));
    ASSERT_EQ(Module->Requests(QStringLiteral("POST"), QStringLiteral("/opt/in/WayBillAct_v4")).size(), 1u);
    EXPECT_TRUE(act.contains(QStringLiteral("\r\n<wa:Content></wa:Content>\r\n")));
    EXPECT_TRUE(act.contains(QStringLiteral("<wa:IsAccept>Accepted</wa:IsAccept>\r\n<wa:ACTNUMBER>N-7</wa:ACTNUMBER>\r\n"
                                            "<wa:ActDate>2026-03-10</wa:ActDate>\r\n<wa:WBRegId>TTN-7</wa:WBRegId>\r\n"
                                            "<wa:Note>Принято</wa:Note>")));
    EXPECT_TRUE(act.contains(QStringLiteral("xmlns:wa=\"http://fsrar.ru/WEGAIS/ActTTNSingle_v4\"")));
    EXPECT_TRUE(act.contains(QStringLiteral("<ns:WayBillAct_v4>")));
    EXPECT_TRUE(ParsesWithPython(act));
    EXPECT_EQ(Value("select answer_type || '|' || egais_answer_transportid || '|' || answer_comment from import_invoices where id = :id",
                    {Variant(id)}).toString(),
              QStringLiteral("1|t1|Принято"));
    EXPECT_EQ(Value("select cast(answer_dt as varchar(30)) from import_invoices where id = :id", {Variant(id)}).toString().left(16),
              QStringLiteral("2026-03-10 12:00"));
    EXPECT_EQ(ZipNames(id), (QStringList{QStringLiteral("waybill_v4.xml"), QStringLiteral("WayBillAct_v4.xml"),
                                         QStringLiteral("WayBillAct_v4_Result.xml")}));
}

TEST_F(exchange_egais_act, DifferencesRepealVersionsAndEscaping)
{
    // Differences: real quantities, refused stamps in one block per row.
    const qint64 id = Entry(QStringLiteral("4"), {{6, 2, {}, {}}, {6, 8, {QStringLiteral("R1"), QStringLiteral("R2")}, {QStringLiteral("K1")}},
                                                  {2.5, 0, {}, {}}});
    const QString act = Send(id, 3, QString());
    EXPECT_TRUE(act.contains(
        QStringLiteral("<wa:Content><wa:Position>\r\n<wa:Identity>1</wa:Identity>\r\n<wa:InformBRegId>B-1</wa:InformBRegId>\r\n"
                       "<wa:RealQuantity>4</wa:RealQuantity>\r\n</wa:Position>\r\n"
                       "<wa:Position>\r\n<wa:Identity>2</wa:Identity>\r\n<wa:InformBRegId>B-2</wa:InformBRegId>\r\n"
                       "<wa:RealQuantity>0</wa:RealQuantity>\r\n<wa:MarkInfo>\r\n<ce:amc>R1</ce:amc>\r\n<ce:amc>R2</ce:amc>\r\n"
                       "</wa:MarkInfo></wa:Position>\r\n"
                       "<wa:Position>\r\n<wa:Identity>3</wa:Identity>\r\n<wa:InformBRegId>B-3</wa:InformBRegId>\r\n"
                       "<wa:RealQuantity>2.5</wa:RealQuantity>\r\n</wa:Position>\r\n</wa:Content>")))
        << act.toStdString();
    EXPECT_TRUE(act.contains(QStringLiteral("<wa:IsAccept>Differences</wa:IsAccept>")));
    EXPECT_TRUE(ParsesWithPython(act));

    // Repeal: its own document and path, the date with the time.
    Module->ClearRequests();
    const QString repeal = Send(id, 4, QString());
    ASSERT_EQ(Module->Requests(QStringLiteral("POST"), QStringLiteral("/opt/in/RequestRepealWB")).size(), 1u);
    EXPECT_TRUE(repeal.contains(QStringLiteral("<qp:ClientId>030000000001</qp:ClientId>\r\n<qp:RequestNumber>N-7</qp:RequestNumber>\r\n"
                                               "<qp:RequestDate>2026-03-10T12:00:00</qp:RequestDate>\r\n<qp:WBRegId>TTN-7</qp:WBRegId>")));
    EXPECT_TRUE(ParsesWithPython(repeal));
    EXPECT_EQ(Value("select answer_type from import_invoices where id = :id", {Variant(id)}).toInt(), 4);

    // A version-3 waybill; a comment and a consignee code that need escaping.
    const qint64 v3 = Entry(QStringLiteral("3"), {{1, 0, {}, {}}}, QStringLiteral("<x>"));
    Module->ClearRequests();
    const QString act3 = Send(v3, 2, QStringLiteral("A&B {NOTE}"));
    ASSERT_EQ(Module->Requests(QStringLiteral("POST"), QStringLiteral("/opt/in/WayBillAct_v3")).size(), 1u);
    EXPECT_TRUE(act3.contains(QStringLiteral("xmlns:wa=\"http://fsrar.ru/WEGAIS/ActTTNSingle_v3\"")));
    EXPECT_TRUE(act3.contains(QStringLiteral("<ns:FSRAR_ID>&lt;x&gt;</ns:FSRAR_ID>")));
    EXPECT_TRUE(act3.contains(QStringLiteral("<wa:Note>A&amp;B {NOTE}</wa:Note>")));
    EXPECT_TRUE(act3.contains(QStringLiteral("<wa:IsAccept>Rejected</wa:IsAccept>")));
    EXPECT_TRUE(ParsesWithPython(act3));
}

TEST_F(exchange_egais_act, AnswersOtherThanUrlChangeNothing)
{
    const qint64 id = Entry(QStringLiteral("4"), {{1, 0, {}, {}}});
    const QByteArray packBefore = Value("select packdata from import_invoices where id = :id", {Variant(id)}).toBytes();
    struct Case
    {
        QByteArray answer;
        QString result;
    };
    const Case cases[] = {
        {"<A><error>Документ уже есть</error></A>", QStringLiteral("Транспортный модуль вернул ошибку: Документ уже есть")},
        {"not xml", QStringLiteral("Ошибка: not xml")},
        {"<A><ver>2</ver></A>", QStringLiteral("Неожиданный ответ от транспортного модуля: <A><ver>2</ver></A>")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer.toStdString());
        StandInAnswer a;
        a.Body = c.answer;
        Module->Script(QStringLiteral("/opt/in/WayBillAct_v4"), a);
        QString result;
        Send(id, 1, QStringLiteral("x"), false, &result);
        EXPECT_EQ(result, c.result);
    }
    EXPECT_TRUE(Value("select answer_type from import_invoices where id = :id", {Variant(id)}).isNull());
    EXPECT_TRUE(Value("select egais_answer_transportid from import_invoices where id = :id", {Variant(id)}).isNull());
    EXPECT_EQ(Value("select packdata from import_invoices where id = :id", {Variant(id)}).toBytes(), packBefore);

    QString result;
    EXPECT_FALSE(ExportEGAISInvoiceConfirm(FDM.get(), *Transport, 999999, 1, QString(), result));
    EXPECT_EQ(result, QStringLiteral("Не найден документ с ID = 999999"));
    TEgaisTransport dead(QStringLiteral("http://127.0.0.1:1"));
    EXPECT_FALSE(ExportEGAISInvoiceConfirm(FDM.get(), dead, id, 1, QString(), result));
    EXPECT_EQ(result, QStringLiteral("Не могу отправить данные в транспортный модуль. Проверьте функциональность модуля"));
}

TEST(exchange_egais_answer, RootErrorUrlAndSign)
{
    struct Case
    {
        QByteArray bytes;
        bool root;
        QString error, url, sign;
    };
    const Case cases[] = {
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><A><url>id-1</url><sign>AB12</sign><ver>2</ver></A>", true, {}, "id-1", "AB12"},
        {QStringLiteral("<A><error>Документ не принят</error></A>").toUtf8(), true, QStringLiteral("Документ не принят"), {}, {}},
        {"", false, {}, {}, {}},
        {"<A><url>x</url>", false, {}, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bytes.toStdString());
        const TEgaisAnswer a = TEgaisTransport::ReadAnswer(c.bytes);
        EXPECT_EQ(a.HasRoot, c.root);
        EXPECT_EQ(a.HasError, !c.error.isEmpty());
        EXPECT_EQ(a.Error, c.error);
        EXPECT_EQ(a.Url, c.url);
        EXPECT_EQ(a.HasSign, !c.sign.isEmpty());
        EXPECT_EQ(a.Sign, c.sign);
    }
}

TEST_F(exchange_egais_act, ScriptFunctions)
{
    ScriptModuleList::instance().ResetForTests();
    RegisterScriptModules();
    RegisterEgaisScripts();
    RegisterEgaisScripts(); // a second start-up adds nothing
    GetAppIniFile()->SetEgaisUrl(Module->BaseUrl());
    const qint64 id = Entry(QStringLiteral("4"), {{1, 0, {}, {}}});
    {
        TMyFastScript host;
        auto *r = dynamic_cast<fs::fsRoutineItem *>(host.Find(QStringLiteral("ExportEGAISInvoiceConfirm")));
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->category, QStringLiteral("Peloria"));
        EXPECT_TRUE(r->description.contains(QStringLiteral("4 - запрос на отмену")));
        host.SetText(QStringLiteral("var s, s2: string; ok: boolean;\nbegin ImportEgaisDocuments(s); "
                                    "ok := ExportEGAISInvoiceConfirm(%1, 4, '', s2); end.")
                         .arg(id));
        ASSERT_TRUE(host.Compile()) << host.ErrorMsg.toStdString();
        host.Execute();
        EXPECT_EQ(host.Evaluate(QStringLiteral("s")).toString(),
                  QStringLiteral("Импорт данных из ЕГАИС:\r\nДокументов :0\r\nИмпорт данных из ЕГАИС завершен."));
        EXPECT_EQ(host.Evaluate(QStringLiteral("s2")).toString(), QStringLiteral("Подтверждение отправлено"));
        EXPECT_TRUE(host.Evaluate(QStringLiteral("ok")).toBool());
    }
    EXPECT_EQ(Module->Requests(QStringLiteral("GET"), QStringLiteral("/opt/out")).size(), 1u);
    EXPECT_EQ(Module->Requests(QStringLiteral("POST"), QStringLiteral("/opt/in/RequestRepealWB")).size(), 1u);
    EXPECT_EQ(Value("select answer_type from import_invoices where id = :id", {Variant(id)}).toInt(), 4);
    ScriptModuleList::instance().ResetForTests();
}

} // namespace
