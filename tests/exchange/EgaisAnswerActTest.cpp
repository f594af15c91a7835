// Answers to registered waybills posted to the transport module's stand-in: the act's text for
// each answer type, escaping, the version of the stored waybill, the module's answers and what
// is written only for "url"; the two EGAIS script functions.
#include "EgaisAnswerAct.h"
#include "EgaisDocs.h"
#include "EgaisScripts.h"
#include "EgaisTransport.h"
#include "EgaisXml.h"
#include "EgaisFixture.h"
#include "ImportRegister.h"
#include "MyFastScript.h"
#include "ScriptModules.h"
#include "ScriptRegistry.h"
#include "zvZIPUnit.h"

#include <QProcess>
#include <QTemporaryDir>

#include <random>

namespace {

struct ActRow
{
    // The act reports Quantity less Refused and does not go below zero: 6 and 2 give 4, while 6
    // and 8 give 0.
    double Quantity, Refused;
    // Both lists are stored with the row, but only the refused marks may appear in the act of
    // differences.
    QStringList RefusedMarks, OtherMarks;
};

class exchange_egais_act : public EgaisTest
{
protected:
    // The version picks the stored waybill's text and its file name, such as waybill_v4.xml, and
    // the act's version must follow it. The consignee is the code that the sent document carries
    // as the client's.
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
        // Raised for each row, so the rows get B-1, B-2 and so on, matching the positions numbered
        // from 1 in the act.
        int n = 0;
        for (const ActRow &r : rows) {
            ImportRegisterRow row;
            row.Values = {{"QUANTITY", r.Quantity}, {"QUANTITY_REFUSED", r.Refused}, {"EGAIS_INFORMBREGID", QStringLiteral("B-%1").arg(++n)}};
            for (const QString &m : r.OtherMarks)
                row.Marks.push_back({m, QString(), QString(), false});
            // The last member marks the stamp as refused; it is the only difference from the
            // stamps stored just above.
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
        // A refused or unreadable answer still leaves a posted document behind, so the text is
        // returned for those cases too. It is empty only when nothing has been posted.
        const auto posted = Module->Posted();
        if (posted.empty())
            return QString();
        // The last part is the one just sent, as earlier sends in the same test may still be
        // listed. The reference points into the local copy, which lives until the return.
        const EgaisStandIn::FormPart &part = posted.back();
        EXPECT_TRUE(part.RequestContentType.startsWith(QStringLiteral("multipart/form-data; boundary=")));
        EXPECT_EQ(part.Field, QStringLiteral("xml_file"));
        EXPECT_EQ(part.FileName, QStringLiteral("@TTNAct1.xml"));
        EXPECT_EQ(part.ContentType, QStringLiteral("Application/octet-string"));
        return QString::fromUtf8(part.Data);
    }
    // Checks the text with a parser independent of the program's own: ElementTree raises on text
    // that is not well formed, and python then ends with a nonzero code.
    static bool ParsesWithPython(const QString &xml)
    {
        QProcess p;
        p.start(QStringLiteral("python3"), {QStringLiteral("-c"),
                                            QStringLiteral("import sys,xml.etree.ElementTree as E;E.fromstring(sys.stdin.buffer.read())")});
        p.write(xml.toUtf8());
        // The script reads its input to the end, so without closing the channel it would go on
        // waiting and the call below would run into its 20 seconds.
        p.closeWriteChannel();
        p.waitForFinished(20000);
        return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    // Reads the zip back from the database, so the names are those really stored with the entry.
    QStringList ZipNames(qint64 id)
    {
        return egaisdocs::ZipNames(Value("select packdata from import_invoices where id = :id", {Variant(id)}).toBytes());
    }
};

TEST_F(exchange_egais_act, AcceptanceIsSentAndRecorded)
{
    // The row has a mark that is not refused, which lets the test show that an acceptance lists
    // neither positions nor marks.
    const qint64 id = Entry(QStringLiteral("4"), {{6, 0, {}, {QStringLiteral("M1")}}});
    QString result;
    const QString act = Send(id, 1, QStringLiteral("Принято"), true, &result);
    EXPECT_EQ(result, QStringLiteral("Подтверждение отправлено"));
    ASSERT_EQ(Module->Requests(QStringLiteral("POST"), QStringLiteral("/opt/in/WayBillAct_v4")).size(), 1u);
    // Type 1 leaves the content element in place but empty.
    EXPECT_TRUE(act.contains(QStringLiteral("\r\n<wa:Content></wa:Content>\r\n")));
    EXPECT_TRUE(act.contains(QStringLiteral("<wa:IsAccept>Accepted</wa:IsAccept>\r\n<wa:ACTNUMBER>N-7</wa:ACTNUMBER>\r\n"
                                            "<wa:ActDate>2026-03-10</wa:ActDate>\r\n<wa:WBRegId>TTN-7</wa:WBRegId>\r\n"
                                            "<wa:Note>Принято</wa:Note>")));
    EXPECT_TRUE(act.contains(QStringLiteral("xmlns:wa=\"http://fsrar.ru/WEGAIS/ActTTNSingle_v4\"")));
    EXPECT_TRUE(act.contains(QStringLiteral("<ns:WayBillAct_v4>")));
    EXPECT_TRUE(ParsesWithPython(act));
    // The three columns are joined into one value: the answer type, the url the module returned as
    // the transport id, and the comment as it was given.
    EXPECT_EQ(Value("select answer_type || '|' || egais_answer_transportid || '|' || answer_comment from import_invoices where id = :id",
                    {Variant(id)}).toString(),
              QStringLiteral("1|t1|Принято"));
    // The first 16 characters keep the date, hour and minute and drop seconds and fractions.
    EXPECT_EQ(Value("select cast(answer_dt as varchar(30)) from import_invoices where id = :id", {Variant(id)}).toString().left(16),
              QStringLiteral("2026-03-10 12:00"));
    // The original waybill stays first, and the act and the module's answer are added beside it
    // under names that carry the version.
    EXPECT_EQ(ZipNames(id), (QStringList{QStringLiteral("waybill_v4.xml"), QStringLiteral("WayBillAct_v4.xml"),
                                         QStringLiteral("WayBillAct_v4_Result.xml")}));
}

TEST_F(exchange_egais_act, DifferencesRepealVersionsAndEscaping)
{
    // Differences: real quantities, refused stamps in one block per row.
    const qint64 id = Entry(QStringLiteral("4"), {{6, 2, {}, {}}, {6, 8, {QStringLiteral("R1"), QStringLiteral("R2")}, {QStringLiteral("K1")}},
                                                  {2.5, 0, {}, {}}});
    const QString act = Send(id, 3, QString());
    // Three rows, three cases: 6 less 2 gives 4; 6 less 8 would be -2 and is written as 0; 2.5
    // keeps its fraction with a dot. The mark block appears only in the second row, with R1 and R2
    // but without K1, which was not refused.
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
    // The entry has already been answered with type 3; a repeal is accepted on top of it and
    // replaces the stored type with 4.
    const QString repeal = Send(id, 4, QString());
    ASSERT_EQ(Module->Requests(QStringLiteral("POST"), QStringLiteral("/opt/in/RequestRepealWB")).size(), 1u);
    // Unlike the act, whose date is the day alone, the request carries the time after a T.
    EXPECT_TRUE(repeal.contains(QStringLiteral("<qp:ClientId>030000000001</qp:ClientId>\r\n<qp:RequestNumber>N-7</qp:RequestNumber>\r\n"
                                               "<qp:RequestDate>2026-03-10T12:00:00</qp:RequestDate>\r\n<qp:WBRegId>TTN-7</qp:WBRegId>")));
    EXPECT_TRUE(ParsesWithPython(repeal));
    EXPECT_EQ(Value("select answer_type from import_invoices where id = :id", {Variant(id)}).toInt(), 4);

    // A version-3 waybill; a comment and a consignee code that need escaping.
    const qint64 v3 = Entry(QStringLiteral("3"), {{1, 0, {}, {}}}, QStringLiteral("<x>"));
    Module->ClearRequests();
    // The comment holds an ampersand and a word in braces. The first must be escaped once, and the
    // second must come out literally, not be taken for a place to fill in.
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
    // Kept to compare byte for byte at the end, since a failed answer must not add files to the
    // zip.
    const QByteArray packBefore = Value("select packdata from import_invoices where id = :id", {Variant(id)}).toBytes();
    struct Case
    {
        QByteArray answer;
        QString result;
    };
    // An error element gives the module's own message, text that is not XML is quoted as an error,
    // and a readable answer with neither error nor url is reported as unexpected.
    const Case cases[] = {
        {"<A><error>Документ уже есть</error></A>", QStringLiteral("Транспортный модуль вернул ошибку: Документ уже есть")},
        {"not xml", QStringLiteral("Ошибка: not xml")},
        {"<A><ver>2</ver></A>", QStringLiteral("Неожиданный ответ от транспортного модуля: <A><ver>2</ver></A>")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer.toStdString());
        StandInAnswer a;
        a.Body = c.answer;
        // The answer is set anew for each case, before the send that is to receive it.
        Module->Script(QStringLiteral("/opt/in/WayBillAct_v4"), a);
        QString result;
        Send(id, 1, QStringLiteral("x"), false, &result);
        EXPECT_EQ(result, c.result);
    }
    // One check after all the cases is enough: a write made by any of them would still show here.
    EXPECT_TRUE(Value("select answer_type from import_invoices where id = :id", {Variant(id)}).isNull());
    EXPECT_TRUE(Value("select egais_answer_transportid from import_invoices where id = :id", {Variant(id)}).isNull());
    EXPECT_EQ(Value("select packdata from import_invoices where id = :id", {Variant(id)}).toBytes(), packBefore);

    QString result;
    // An unknown id is reported in the result text with a false return, not by an exception.
    EXPECT_FALSE(ExportEGAISInvoiceConfirm(FDM.get(), *Transport, 999999, 1, QString(), result));
    EXPECT_EQ(result, QStringLiteral("Не найден документ с ID = 999999"));
    // Nothing is expected to listen on this local port, so the connection itself fails. The entry
    // exists, which makes the message the transport's and not that of a missing document.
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
    // The last case breaks off before its root is closed: it counts as having no root, and the url
    // that stood before the break is not reported.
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
        // The flags are expected from the texts: in these cases an element is either absent or has
        // text. Elements present but empty are covered by the comparison with the document further
        // down.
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
        // Both texts are returned through variables of the script, and type 4 is used because it
        // has a path of its own to count requests on.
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
    // One request of each kind shows that registering the functions twice did not make the
    // script's calls run twice.
    EXPECT_EQ(Module->Requests(QStringLiteral("GET"), QStringLiteral("/opt/out")).size(), 1u);
    EXPECT_EQ(Module->Requests(QStringLiteral("POST"), QStringLiteral("/opt/in/RequestRepealWB")).size(), 1u);
    EXPECT_EQ(Value("select answer_type from import_invoices where id = :id", {Variant(id)}).toInt(), 4);
    ScriptModuleList::instance().ResetForTests();
}

} // namespace

namespace {

// The module's answer as the document gives it: the root, then the first child of each name in
// any case.
TEgaisAnswer DocumentAnswer(const QByteArray &bytes)
{
    TEgaisAnswer a;
    // Set before parsing, so the text is kept even for an answer that cannot be read as a
    // document.
    a.Text = QString::fromUtf8(bytes);
    QDomDocument doc;
    // With no readable root the flags stay unset and the texts empty, which is what ReadAnswer
    // must also give.
    if (!egais::LoadDocument(doc, bytes) || doc.documentElement().isNull())
        return a;
    a.HasRoot = true;
    const QDomElement root = doc.documentElement();
    // The flag is filled apart from the text, because an empty element and a missing one give the
    // same empty text.
    a.Error = egais::Text(root, QStringLiteral("error"), &a.HasError);
    a.Url = egais::Text(root, QStringLiteral("url"), &a.HasUrl);
    a.Sign = egais::Text(root, QStringLiteral("sign"), &a.HasSign);
    return a;
}

void ExpectSameAnswer(const QByteArray &bytes)
{
    const TEgaisAnswer got = TEgaisTransport::ReadAnswer(bytes), want = DocumentAnswer(bytes);
    // Folds every compared member into one line, so a failure shows the whole difference at once.
    // Each arg call fills the lowest numbered place left, so the calls must keep the order of the
    // numbers.
    const auto text = [](const TEgaisAnswer &a) {
        return QStringLiteral("%1 %2:%3 %4:%5 %6:%7 |%8")
            .arg(a.HasRoot)
            .arg(a.HasError)
            .arg(a.Error)
            .arg(a.HasUrl)
            .arg(a.Url)
            .arg(a.HasSign)
            .arg(a.Sign)
            .arg(a.Text)
            .toStdString();
    };
    EXPECT_EQ(text(got), text(want)) << "answer: " << bytes.toStdString();
}

} // namespace

// Every answer, the module's usual ones and all that differ from them by a character or two,
// reads as its document gives it.
TEST(exchange_egais_answer, AnswersReadAsTheirDocumentGivesThem)
{
    // The long form of an answer, with a declaration, a line break before the root and a
    // full-length url and sign; it is also one of the two bases for the altered answers below.
    const QByteArray usual = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n<A><url>8d9b1c2e-55aa-4f7c-9c3e-"
                             "0123456789ab</url><sign>3F0A9B77C1D2E3F4A5B6C7D8E9F00112233445566778899AABBCCDDEEFF00</sign>"
                             "<ver>2</ver></A>";
    // The cases vary the declaration, letter case, repeated and empty elements, blanks, line ends,
    // nested markup, broken endings and bytes outside ASCII. The one with a zero byte is given its
    // length, 21, since construction from a plain literal would stop at that byte.
    const QByteArray cases[] = {
        usual,
        "<A><url>t1</url><sign>SIGN1</sign><ver>2</ver></A>",
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<A>\r\n <url>t1</url>\r\n <sign>S</sign>\r\n</A>\r\n",
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><A><error>bad &amp; wrong</error></A>",
        "<A><error>Document refused</error><url>x</url></A>",
        "<A><URL>u</URL><Sign>s</Sign><ERROR>e</ERROR></A>",
        "<A><url>first</url><url>second</url><sign></sign></A>",
        "<A><url>  spaced  </url><sign>\t</sign></A>",
        "<A><url>   </url><sign>a\nb</sign></A>",
        "<A><url>a\r\nb</url><sign>x\ry</sign></A>",
        "<A><url><![CDATA[c]]></url><sign>s<!-- note --></sign></A>",
        "<A><url>a>b</url><sign>]]></sign></A>",
        "<A><ns:url xmlns:ns=\"n\">q</ns:url><sign a=\"1\">s</sign></A>",
        "<A><url><b>in</b>side</url></A>",
        "<A><url/><sign/></A>",
        "<A x=\"1\"><url>t</url></A>",
        "<A><url>t</url></A><!-- after -->",
        "<A><url>t</url></A><B/>",
        "<A><url>t</url></B>",
        "<A><url>t</sign></A>",
        "<A>text<url>t</url></A>",
        "<A></A>",
        "<A/>",
        "<url>t</url>",
        "  <A><url>t</url></A>  ",
        " <?xml version=\"1.0\"?><A><url>t</url></A>",
        "<?xml version=\"1.1\" encoding=\"UTF-8\"?><A><url>t</url></A>",
        "<?xml version=\"1.0\" encoding=\"windows-1251\"?><A><url>t</url></A>",
        "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><A><url>t</url></A>",
        "\xEF\xBB\xBF<A><url>t</url></A>",
        "<A><url>\x01</url></A>",
        "<A><url>a\x7F</url></A>",
        QByteArray("<A><url>a\0b</url></A>", 21),
        "<A><url>Ok \xD0\x94\xD0\xB0</url></A>",
        "<A><url>\xD0</url></A>",
        "<A><xmlurl>t</xmlurl><url>1.2-3_4</url><_x.y-z>t</_x.y-z><sign>t</sign></A>",
        "<A><1url>t</1url></A>",
        "<A><url>t</url>",
        "<A><url>t</url></A",
        "",
        "not xml",
    };
    for (const QByteArray &c : cases)
        ExpectSameAnswer(c);
    // Answers one or two characters away from the usual and the others: replaced, inserted or
    // left out, from the characters the markup and the reading turn on.
    const QByteArray alphabet = QByteArrayLiteral("<>/?!&;\"'= \t\r\n-:_.xAuUrlLsignErRoO1\0\x7F\xD0\x94\xFF");
    // A fixed seed makes the same sequence on every run, so a failing answer can be met again.
    std::mt19937 random(135);
    // Two bases with 4000 rounds each give 8000 answers; the short one has all three elements, so
    // edits often fall on their names and brackets.
    for (const QByteArray &base : {usual, QByteArray("<A><error>e</error><url>u</url><sign>s</sign></A>")}) {
        for (int i = 0; i < 4000; ++i) {
            QByteArray b = base;
            // One or two edits: the remainder is 0 or 1, and the second edit works on the result
            // of the first.
            for (int edits = 1 + int(random() % 2); edits > 0; --edits) {
                // The position may equal the size: an insertion there appends, while a replacement
                // or removal has no character to act on and is skipped by the checks below.
                const int at = int(random() % uint(b.size() + 1));
                const char c = alphabet[int(random() % uint(alphabet.size()))];
                switch (random() % 3) {
                case 0: if (at < b.size()) b[at] = c; break;
                case 1: b.insert(at, c); break;
                default: if (at < b.size()) b.remove(at, 1); break;
                }
            }
            // The edit may have left the answer valid, broken or even unchanged. No outcome is
            // assumed: both readings only have to agree.
            ExpectSameAnswer(b);
        }
    }
}
