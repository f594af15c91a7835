// The script functions over the channels, run from scripts against stand-ins on 127.0.0.1: the
// multipart upload byte for byte, the HTTP one-call functions, mail, messengers, the URL download,
// the utilities and the refusals of what needs the FTP engine.
#include "ExecuteCommand.h"
#include "HttpStandIn.h"
#include "MessengerNotices.h"
#include "RecordingUiPort.h"
#include "ScriptRun.h"
#include "SmtpStandIn.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {
using scripting_Channels = ScriptModulesFixture;

HttpStandInAnswer okAnswer(const HttpStandInRequest &r)
{
    HttpStandInAnswer a;
    if (r.Target == "/missing") {
        a.Status = 404;
        a.Reason = "Not Found";
    } else {
        a.Body = QByteArray("answer line 1\r\nline 2");
    }
    return a;
}
} // namespace

TEST_F(scripting_Channels, FormUploadSendsTheFileThenTheFieldsInOrder)
{
    HttpStandIn server(okAnswer);
    TMyFastScript host;
    host.SetVariable(QStringLiteral("url"), QStringLiteral("String"), Variant(server.Url(QStringLiteral("/upload"))));
    RunScriptText(host, QStringLiteral(
        "var data: TMemoryStream; fields, res: TStringList; ok: Boolean;\n"
        "begin\n"
        "  data := TMemoryStream.Create; data.Write(#0#1'bin'#13#10'--x'#255, 10); data.Position := 3;\n"
        "  fields := TStringList.Create; fields.Add('a=1'); fields.Add('b=два'); fields.Add('c=');\n"
        "  res := TStringList.Create;\n"
        "  ok := SynHttpPostFileForm(url, 'file', 'счёт.bin', data, fields, res);\n"
        "  url := res.Text;\n"
        "end."));
    ASSERT_EQ(server.Requests().size(), 1u);
    const HttpStandInRequest r = server.Requests()[0];
    EXPECT_EQ(r.Method, QByteArray("POST"));
    const QByteArray type = r.Header("Content-Type");
    const QRegularExpression pattern(QStringLiteral("^multipart/form-data; boundary=([0-9A-F]{8}_Synapse_boundary)$"));
    const QRegularExpressionMatch m = pattern.match(QString::fromLatin1(type));
    ASSERT_TRUE(m.hasMatch()) << type.toStdString();
    const QByteArray b = m.captured(1).toLatin1();
    const QByteArray expected = "--" + b + "\r\ncontent-disposition: form-data; name=\"file\"; filename=\"\xF1\xF7\xB8\xF2.bin\"\r\n"
                                "Content-Type: Application/octet-string\r\n\r\n" + QByteArray("\x00\x01" "bin\r\n--x\xFF", 10)
                                + "\r\n--" + b + "\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1"
                                + "\r\n--" + b + "\r\nContent-Disposition: form-data; name=\"b\"\r\n\r\n\xE4\xE2\xE0"
                                + "\r\n--" + b + "\r\nContent-Disposition: form-data; name=\"c\"\r\n\r\n"
                                + "\r\n--" + b + "--\r\n";
    EXPECT_EQ(r.Body, expected);
    EXPECT_EQ(host.GetVariable(QStringLiteral("ok")).toBool(), true);
    EXPECT_EQ(host.GetVariable(QStringLiteral("url")).toString(), QStringLiteral("answer line 1\r\nline 2\r\n"));
}

TEST_F(scripting_Channels, HttpFunctionsAndClients)
{
    HttpStandIn server(okAnswer);
    TMyFastScript host;
    host.SetVariable(QStringLiteral("base"), QStringLiteral("String"), Variant(server.Url(QString())));
    RunScriptText(host, QStringLiteral(
        "var s: TMemoryStream; l: TStringList; h: TzvHTTPSend; t: THTTPSend; okText, okBin, okDown, okPost: Boolean;\n"
        "    text, bin, code, hv, doc: string;\n"
        "begin\n"
        "  l := TStringList.Create; okText := SynHttpGetText(base + '/t', l); text := l.Text;\n"
        "  s := TMemoryStream.Create; s.Write('data', 4); okBin := SynHttpPostBinary(base + '/b', s);\n"
        "  s.Position := 0; s.Read(bin, s.Size);\n"
        "  okDown := SynHttpPostBinary('http://127.0.0.1:1/none', s); code := IntToStr(s.Size);\n"
        "  h := TzvHTTPSend.Create; h.ShowWaitForm := False;\n"
        "  if h.HTTPMethod('GET', base + '/z') then hv := h.HeaderValue('content-length');\n"
        "  h.Free;\n"
        "  t := THTTPSend.Create; t.Document := 'q=1'; t.MimeType := 'text/plain'; t.Headers.Add('X-Test: 5');\n"
        "  okPost := t.HTTPMethod('PUT', base + '/p'); doc := t.Document + '|' + IntToStr(t.ResultCode) + '|' + t.ResultString;\n"
        "  t.Free;\n"
        "end."));
    EXPECT_TRUE(host.GetVariable(QStringLiteral("okText")).toBool());
    EXPECT_EQ(host.GetVariable(QStringLiteral("text")).toString(), QStringLiteral("answer line 1\r\nline 2\r\n"));
    EXPECT_TRUE(host.GetVariable(QStringLiteral("okBin")).toBool());
    EXPECT_EQ(host.GetVariable(QStringLiteral("bin")).toString(), QStringLiteral("answer line 1\r\nline 2"));
    // A server that is not there leaves Data empty.
    EXPECT_FALSE(host.GetVariable(QStringLiteral("okDown")).toBool());
    EXPECT_EQ(host.GetVariable(QStringLiteral("code")).toString(), QStringLiteral("0"));
    EXPECT_EQ(host.GetVariable(QStringLiteral("hv")).toString(), QStringLiteral("21"));
    EXPECT_TRUE(host.GetVariable(QStringLiteral("okPost")).toBool());
    EXPECT_EQ(host.GetVariable(QStringLiteral("doc")).toString(), QStringLiteral("answer line 1\r\nline 2|200|OK"));
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[1].Body, QByteArray("data"));
    EXPECT_EQ(requests[1].Header("Content-Type"), QByteArray("Application/octet-stream"));
    EXPECT_EQ(requests[3].Method, QByteArray("PUT"));
    EXPECT_EQ(requests[3].Body, QByteArray("q=1"));
    EXPECT_EQ(requests[3].Header("Content-Type"), QByteArray("text/plain"));
    EXPECT_EQ(requests[3].Header("X-Test"), QByteArray("5"));

    // The FTP functions wait for the FTP engine; the server-to-server transfer is refused by name.
    EXPECT_EQ(ScriptFailure(host, QStringLiteral("begin SynFtpFileSize('127.0.0.1', '21', 'a', '', ''); end.")),
              QStringLiteral("Exception: Функция недоступна в данном проекте."));
    EXPECT_EQ(ScriptFailure(host, QStringLiteral("begin SynFtpInterServerTransfer('a','21','f','','','b','21','g','',''); end.")),
              QStringLiteral("Exception: Не поддерживается в этой версии: SynFtpInterServerTransfer"));
}

TEST_F(scripting_Channels, MailAndMessengersFromScripts)
{
    SmtpStandIn smtp;
    QTemporaryDir dir;
    for (const char *name : {"a.txt", "b.txt"}) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        f.open(QIODevice::WriteOnly);
        f.write(name);
    }
    TAppIniFile *ini = GetAppIniFile();
    ini->WriteString(QStringLiteral("internet"), QStringLiteral("smtpserver"), QStringLiteral("127.0.0.1"));
    ini->WriteInteger(QStringLiteral("internet"), QStringLiteral("smtpport"), smtp.Port());
    ini->WriteString(QStringLiteral("internet"), QStringLiteral("mymailaddress"), QStringLiteral("shop@x.ru"));
    TMyFastScript host;
    host.SetVariable(QStringLiteral("files"), QStringLiteral("String"),
                     Variant(dir.filePath(QStringLiteral("a.txt")) + QLatin1Char(';') + dir.filePath(QStringLiteral("b.txt"))));
    RunScriptText(host, QStringLiteral(
        "var m: TEmailSender;\n"
        "begin\n"
        "  SendMail('a@x.ru', 'Тема', 'Текст', files);\n"
        "  SendMail('a@x.ru', 'Без вложений', 'Текст', '');\n"
        "  m := TEmailSender.Create; m.IniSetMain; m.Address := 'b@x.ru'; m.Subject := 'Класс';\n"
        "  m.AttachFileList.Add(''); m.SendMail; m.Free;\n"
        "end."));
    const auto messages = smtp.Messages();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0].Data.count("Content-Disposition: attachment"), 2);
    EXPECT_EQ(messages[1].Data.count("Content-Disposition: attachment"), 0);
    EXPECT_EQ(messages[2].Rcpts, QList<QByteArray>{"b@x.ru"});
    EXPECT_EQ(messages[0].From, QByteArray("shop@x.ru"));

    HttpStandIn bot([](const HttpStandInRequest &) {
        HttpStandInAnswer a;
        a.Body = "{\"ok\":true}";
        return a;
    });
    SetMessengerBaseUrls(bot.Url(QString()), bot.Url(QString()));
    RunScriptText(host, QStringLiteral(
        "var a, b: string; begin a := SendMessageToTelegram('a&b #1', 'TOKEN', '42'); b := SendMessageToICQ('x', 'T', '1'); end."));
    SetMessengerBaseUrls(QString(), QString());
    EXPECT_EQ(host.GetVariable(QStringLiteral("a")).toString(), QStringLiteral("{\"ok\":true}"));
    ASSERT_EQ(bot.Requests().size(), 2u);
    EXPECT_EQ(bot.Requests()[0].Target, QByteArray("/botTOKEN/sendMessage?chat_id=42&text=a%26b%20%231"));
}

TEST_F(scripting_Channels, UtilitiesAndInternetFunctions)
{
    HttpStandIn server(okAnswer);
    QTemporaryDir dir;
    TMyFastScript host;
    host.SetVariable(QStringLiteral("base"), QStringLiteral("String"), Variant(server.Url(QString())));
    host.SetVariable(QStringLiteral("dest"), QStringLiteral("String"), Variant(dir.filePath(QStringLiteral("d.txt"))));
    RunScriptText(host, QStringLiteral(
        "var ok, missing: Integer; m1, m2: string; lo, hi: Integer; o: TObject; c: Boolean; book: TStringList;\n"
        "begin\n"
        "  ok := URLDownloadToFileSimple(base + '/f', dest);\n"
        "  missing := URLDownloadToFileSimple(base + '/missing', dest + '.404');\n"
        "  m1 := ExceptMessage;\n"
        "  try raise Exception.Create('внутри'); except m2 := ExceptMessage; end;\n"
        "  lo := Low(VarArrayCreate([0, 2], 12)); hi := High(VarArrayCreate([0, 2], 12));\n"
        "  o := TObject.Create; FreeAndNil(o); c := o = nil;\n"
        "  book := TStringList.Create; book.Add('x'); RASRefreshPhonebook(book);\n"
        "  c := c and (book.Count = 0) and not RASCONNECTED and not DeleteUrlCacheEntry(base) and (RasGetConnection('x') = 0);\n"
        "  book.Free;\n"
        "end."));
    EXPECT_EQ(host.GetVariable(QStringLiteral("ok")).toInt(), 0);
    QFile f(dir.filePath(QStringLiteral("d.txt")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("answer line 1\r\nline 2"));
    EXPECT_EQ(host.GetVariable(QStringLiteral("missing")).toInt(), 404);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("d.txt.404"))));
    EXPECT_EQ(host.GetVariable(QStringLiteral("m1")).toString(), QString());
    EXPECT_EQ(host.GetVariable(QStringLiteral("m2")).toString(), QStringLiteral("внутри"));
    EXPECT_EQ(host.GetVariable(QStringLiteral("lo")).toInt(), 0);
    EXPECT_EQ(host.GetVariable(QStringLiteral("hi")).toInt(), 2);
    EXPECT_TRUE(host.GetVariable(QStringLiteral("c")).toBool());

    EXPECT_EQ(ScriptFailure(host, QStringLiteral("begin RaiseAbort('x'); end.")), QStringLiteral("EAbort: x"));
    {
        // A command-run script ends silently at RaiseAbort: nothing after it runs, nothing is shown.
        auto ui = std::make_shared<TRecordingUiPort>();
        auto previous = SetUiPort(ui);
        const QString script = dir.filePath(QStringLiteral("abort.pas"));
        const QString after = dir.filePath(QStringLiteral("after.txt"));
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("var l: TStringList; begin RaiseAbort('x'); l := TStringList.Create; l.SaveToFile('%1'); end.")
                    .arg(after)
                    .toUtf8());
        f.close();
        QString result;
        EXPECT_NO_THROW(ExecuteCommand(script, 3, true, result));
        EXPECT_FALSE(QFile::exists(after));
        EXPECT_TRUE(ui->Records().isEmpty());
        SetUiPort(previous);
    }
    EXPECT_EQ(ScriptFailure(host, QStringLiteral("begin RASConnect('Dial', 0); end.")),
              QStringLiteral("Exception: Коммутируемые соединения (RAS) недоступны в этой системе"));

    // The line settings of a pseudo-terminal.
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    host.SetVariable(QStringLiteral("fd"), QStringLiteral("Integer"), Variant(slave));
    RunScriptText(host, QStringLiteral("begin SetCommState(fd, 4800, 7, 2, 2); end."));
    termios t{};
    ASSERT_EQ(tcgetattr(slave, &t), 0);
    EXPECT_EQ(cfgetospeed(&t), speed_t(B4800));
    // (A pseudo-terminal keeps its data bits and parity whatever is asked; a real port takes them.)
    EXPECT_TRUE(t.c_cflag & CSTOPB);
    EXPECT_EQ(ScriptFailure(host, QStringLiteral("begin SetCommState(-1, 9600, 8, 0, 0); end.")),
              QStringLiteral("ERangeError: Ошибка проверки диапазона"));
    close(slave);
    close(master);
}
