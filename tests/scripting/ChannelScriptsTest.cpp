// The script functions over the channels, run from scripts against stand-ins on 127.0.0.1: the
// multipart upload byte for byte, the HTTP one-call functions, mail, messengers, the URL download,
// the FTP functions and client class, the utilities and the refusals of what the FTP engine
// cannot do.
#include "ExecuteCommand.h"
#include "FTPSend.h"
#include "FtpStandIn.h"
#include "HttpStandIn.h"
#include "MessengerNotices.h"
#include "RecordingUiPort.h"
#include "ScriptRun.h"
#include "SmtpStandIn.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTimeZone>
#include <QTemporaryDir>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {
using scripting_Channels = ScriptModulesFixture;

// Serves every test that only needs some HTTP answer. The normal body is 21 bytes (13 + CRLF + 6)
// with no final line break, so a check can tell raw bytes from text that went through a
// TStringList, which ends its last line too.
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

// The script uploads a stream and three fields in one call. The test takes the boundary out of the
// received header and rebuilds the whole body around it, so a change in part order, header
// spelling or encoding fails here.
TEST_F(scripting_Channels, FormUploadSendsTheFileThenTheFieldsInOrder)
{
    HttpStandIn server(okAnswer);
    TMyFastScript host;
    // The variable carries the address in and the answer text out: the script overwrites it with
    // res.Text after the upload. The check on url at the end therefore sees the server's answer.
    host.SetVariable(QStringLiteral("url"), QStringLiteral("String"), Variant(server.Url(QStringLiteral("/upload"))));
    // The stream is left at Position 3 before the upload, yet the expected body starts with its
    // byte 0. The function must send the whole stream whatever its position is. The field 'c=' has
    // an empty value and still has to give a part.
    RunScriptText(host, QStringLiteral(
        "var data: TMemoryStream; fields, res: TStringList; ok: Boolean;\n"
        "begin\n"
        "  data := TMemoryStream.Create; data.Write(#0#1'bin'#13#10'--x'#255, 10); data.Position := 3;\n"
        "  fields := TStringList.Create; fields.Add('a=1'); fields.Add('b=два'); fields.Add('c=');\n"
        "  res := TStringList.Create;\n"
        "  ok := SynHttpPostFileForm(url, 'file', 'счёт.bin', data, fields, res);\n"
        "  url := res.Text;\n"
        "end."));
    // This has to be fatal, because the next line takes element 0 of the list.
    ASSERT_EQ(server.Requests().size(), 1u);
    const HttpStandInRequest r = server.Requests()[0];
    EXPECT_EQ(r.Method, QByteArray("POST"));
    const QByteArray type = r.Header("Content-Type");
    // The eight hex digits in front of the fixed suffix are not known beforehand, so they are
    // captured here and put into the expected body below.
    const QRegularExpression pattern(QStringLiteral("^multipart/form-data; boundary=([0-9A-F]{8}_Synapse_boundary)$"));
    const QRegularExpressionMatch m = pattern.match(QString::fromLatin1(type));
    ASSERT_TRUE(m.hasMatch()) << type.toStdString();
    const QByteArray b = m.captured(1).toLatin1();
    // The file part comes first, then the fields in list order. Cyrillic text is expected in
    // Windows-1251, one byte a letter: два is E4 E2 E0. The content needs an explicit length
    // because it starts with a zero byte, and its literal is split after \x01 because the b of bin
    // would otherwise be read as one more hex digit.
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

// One script runs five calls one after another, and the test compares both the values it got back
// and what the server received. The order of the calls matters, since the requests are looked up
// by index afterwards.
TEST_F(scripting_Channels, HttpFunctionsAndClients)
{
    HttpStandIn server(okAnswer);
    TMyFastScript host;
    host.SetVariable(QStringLiteral("base"), QStringLiteral("String"), Variant(server.Url(QString())));
    // The stream s is request and answer in one: it goes out as 'data' and comes back holding the
    // reply, so the script rewinds it before reading. The next call reuses it while it is full,
    // which lets its size of 0 show that a failed call clears it. Document of THTTPSend works in
    // the same two ways.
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
    // The binary function keeps the bytes as they came, so there is no CRLF at the end here,
    // unlike in the text result above.
    EXPECT_EQ(host.GetVariable(QStringLiteral("bin")).toString(), QStringLiteral("answer line 1\r\nline 2"));
    // A server that is not there leaves Data empty.
    EXPECT_FALSE(host.GetVariable(QStringLiteral("okDown")).toBool());
    EXPECT_EQ(host.GetVariable(QStringLiteral("code")).toString(), QStringLiteral("0"));
    // This is the length of the okAnswer body, 13 + 2 + 6 bytes. The script looks the header up in
    // lower case.
    EXPECT_EQ(host.GetVariable(QStringLiteral("hv")).toString(), QStringLiteral("21"));
    EXPECT_TRUE(host.GetVariable(QStringLiteral("okPost")).toBool());
    EXPECT_EQ(host.GetVariable(QStringLiteral("doc")).toString(), QStringLiteral("answer line 1\r\nline 2|200|OK"));
    const auto requests = server.Requests();
    // Five calls give four requests, because the one to port 1 never gets to this server. The
    // order is /t, /b, /z, /p, so index 1 is the binary post and index 3 the PUT.
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[1].Body, QByteArray("data"));
    EXPECT_EQ(requests[1].Header("Content-Type"), QByteArray("Application/octet-stream"));
    EXPECT_EQ(requests[3].Method, QByteArray("PUT"));
    EXPECT_EQ(requests[3].Body, QByteArray("q=1"));
    // The MIME type set by the script has to reach the server in place of a default one.
    EXPECT_EQ(requests[3].Header("Content-Type"), QByteArray("text/plain"));
    EXPECT_EQ(requests[3].Header("X-Test"), QByteArray("5"));

    // The server-to-server transfer is refused by name.
    EXPECT_EQ(ScriptFailure(host, QStringLiteral("begin SynFtpInterServerTransfer('a','21','f','','','b','21','g','',''); end.")),
              QStringLiteral("Exception: Не поддерживается в этой версии: SynFtpInterServerTransfer"));
}

TEST_F(scripting_Channels, MailAndMessengersFromScripts)
{
    SmtpStandIn smtp;
    QTemporaryDir dir;
    // Each file holds its own name as content. The files have to exist before the script starts,
    // since the first mail attaches both.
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
    // Attachments are passed as one string with semicolons between the paths, so this value must
    // give two attachments in the first mail.
    host.SetVariable(QStringLiteral("files"), QStringLiteral("String"),
                     Variant(dir.filePath(QStringLiteral("a.txt")) + QLatin1Char(';') + dir.filePath(QStringLiteral("b.txt"))));
    // The second mail passes an empty file list and the third adds an empty name to the list of
    // the class. Neither may keep the mail from being sent.
    RunScriptText(host, QStringLiteral(
        "var m: TEmailSender;\n"
        "begin\n"
        "  SendMail('a@x.ru', 'Тема', 'Текст', files);\n"
        "  SendMail('a@x.ru', 'Без вложений', 'Текст', '');\n"
        "  m := TEmailSender.Create; m.IniSetMain; m.Address := 'b@x.ru'; m.Subject := 'Класс';\n"
        "  m.AttachFileList.Add(''); m.SendMail; m.Free;\n"
        "end."));
    const auto messages = smtp.Messages();
    // The messages are kept in sending order: 0 has two files, 1 has none, 2 comes from the class.
    // The size is checked fatally because of the indexing below.
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0].Data.count("Content-Disposition: attachment"), 2);
    EXPECT_EQ(messages[1].Data.count("Content-Disposition: attachment"), 0);
    EXPECT_EQ(messages[2].Rcpts, QList<QByteArray>{"b@x.ru"});
    EXPECT_EQ(messages[0].From, QByteArray("shop@x.ru"));

    // The same answer serves both messengers. The script has to get this body back unchanged as
    // the function result.
    HttpStandIn bot([](const HttpStandInRequest &) {
        HttpStandInAnswer a;
        a.Body = "{\"ok\":true}";
        return a;
    });
    SetMessengerBaseUrls(bot.Url(QString()), bot.Url(QString()));
    RunScriptText(host, QStringLiteral(
        "var a, b: string; begin a := SendMessageToTelegram('a&b #1', 'TOKEN', '42'); b := SendMessageToICQ('x', 'T', '1'); end."));
    // The base addresses are set through a free function and outlive the script host, so they are
    // replaced as soon as the script is done. Doing it before the checks matters, because a
    // failing ASSERT leaves the test at once.
    SetMessengerBaseUrls(QString(), QString());
    EXPECT_EQ(host.GetVariable(QStringLiteral("a")).toString(), QStringLiteral("{\"ok\":true}"));
    ASSERT_EQ(bot.Requests().size(), 2u);
    // The message 'a&b #1' must be percent-encoded: a bare & would start a new parameter and a
    // bare # would cut the query off. The space becomes %20 and not a plus sign.
    EXPECT_EQ(bot.Requests()[0].Target, QByteArray("/botTOKEN/sendMessage?chat_id=42&text=a%26b%20%231"));
}

// Independent checks share one host here: the download, the exception text, array bounds, the
// dial-up functions, RaiseAbort and the serial line settings. Several of them are joined into the
// one Boolean c, so a failure of c does not tell which of them failed.
TEST_F(scripting_Channels, UtilitiesAndInternetFunctions)
{
    HttpStandIn server(okAnswer);
    QTemporaryDir dir;
    TMyFastScript host;
    host.SetVariable(QStringLiteral("base"), QStringLiteral("String"), Variant(server.Url(QString())));
    host.SetVariable(QStringLiteral("dest"), QStringLiteral("String"), Variant(dir.filePath(QStringLiteral("d.txt"))));
    // ExceptMessage is read twice on purpose: once after a download that failed, outside of any
    // handler, and once inside an except block. Only the second may give a text.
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
    // The result is 0 for success and here the HTTP status for a failure. The error page must not
    // be saved, so no file may appear under the second name.
    EXPECT_EQ(host.GetVariable(QStringLiteral("missing")).toInt(), 404);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("d.txt.404"))));
    // A failed download is reported by its return value and raises nothing, so there is no
    // exception text to read.
    EXPECT_EQ(host.GetVariable(QStringLiteral("m1")).toString(), QString());
    EXPECT_EQ(host.GetVariable(QStringLiteral("m2")).toString(), QStringLiteral("внутри"));
    EXPECT_EQ(host.GetVariable(QStringLiteral("lo")).toInt(), 0);
    // The array was created with bounds 0 to 2, so High gives the upper bound 2 and not the count
    // 3.
    EXPECT_EQ(host.GetVariable(QStringLiteral("hi")).toInt(), 2);
    EXPECT_TRUE(host.GetVariable(QStringLiteral("c")).toBool());

    // Run directly, the script lets EAbort out to its caller. The block below runs the same call
    // through ExecuteCommand, where it must not come out.
    EXPECT_EQ(ScriptFailure(host, QStringLiteral("begin RaiseAbort('x'); end.")), QStringLiteral("EAbort: x"));
    {
        // A command-run script ends silently at RaiseAbort: nothing after it runs, nothing is shown.
        auto ui = std::make_shared<TRecordingUiPort>();
        // The recording port takes the place of the current one so that a message would be
        // noticed. The old port is kept and has to be put back at the end of the block, or later
        // code would go on using the recorder.
        auto previous = SetUiPort(ui);
        const QString script = dir.filePath(QStringLiteral("abort.pas"));
        const QString after = dir.filePath(QStringLiteral("after.txt"));
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The script would save a file after the abort, so the absence of that file shows that the
        // statements after RaiseAbort did not run.
        f.write(QStringLiteral("var l: TStringList; begin RaiseAbort('x'); l := TStringList.Create; l.SaveToFile('%1'); end.")
                    .arg(after)
                    .toUtf8());
        // The script is read from disk by its path, so the buffered text has to be written out
        // before ExecuteCommand opens it.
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
    // The pair replaces a serial port: the script receives the slave's descriptor as a plain
    // integer, and the test reads the line settings back from the same descriptor.
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    host.SetVariable(QStringLiteral("fd"), QStringLiteral("Integer"), Variant(slave));
    RunScriptText(host, QStringLiteral("begin SetCommState(fd, 4800, 7, 2, 2); end."));
    // The settings are read from the system and not from the script, so the check covers what
    // really reached the terminal.
    termios t{};
    ASSERT_EQ(tcgetattr(slave, &t), 0);
    EXPECT_EQ(cfgetospeed(&t), speed_t(B4800));
    // (A pseudo-terminal keeps its data bits and parity whatever is asked; a real port takes them.)
    EXPECT_TRUE(t.c_cflag & CSTOPB);
    // A descriptor that is not valid must end the script with the range check error and may not be
    // passed over in silence.
    EXPECT_EQ(ScriptFailure(host, QStringLiteral("begin SetCommState(-1, 9600, 8, 0, 0); end.")),
              QStringLiteral("ERangeError: Ошибка проверки диапазона"));
    close(slave);
    close(master);
}

// The one-call FTP functions and TFTPSend against the stand-in: files go up and down byte for
// byte, sizes, times and listings come from the server, a refused login gives False or 0.
TEST_F(scripting_Channels, FtpFunctionsAndTheClientClass)
{
    QTemporaryDir dir;
    // The server's root is a folder of its own inside the temporary one. The uploaded and
    // downloaded files lie outside it, so the server's copy and the local copies cannot be the
    // same file.
    const QString root = dir.filePath(QStringLiteral("server"));
    QDir().mkpath(root + QStringLiteral("/dir"));
    // The length of 12 takes the bytes 0 and 1, a space, eight bytes of UTF-8 and the CR. Repeated
    // 5000 times this makes 60000 bytes, the size expected below. Zero bytes and bare CRs would
    // show a transfer that converts text.
    const QByteArray bytes = QByteArray("\x00\x01 счёт\r\n\xFF", 12).repeated(5000);
    {
        QFile f(dir.filePath(QStringLiteral("up.bin")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    ftptest::FtpStandIn server(root);
    const QString port = QString::number(server.Port());
    TMyFastScript host;
    // The script variable port is also where each script leaves its result. It must be set again
    // from the C++ string before the next script that connects through it.
    host.SetVariable(QStringLiteral("port"), QStringLiteral("String"), Variant(port));
    host.SetVariable(QStringLiteral("up"), QStringLiteral("String"), Variant(dir.filePath(QStringLiteral("up.bin"))));
    host.SetVariable(QStringLiteral("down"), QStringLiteral("String"), Variant(dir.filePath(QStringLiteral("down.bin"))));
    // The upload has to come first, as the download and the size query use the file it stores. The
    // last call uses a wrong password to get the result of a refused login.
    RunScriptText(host, QStringLiteral(
        "var putOk, getOk, missing: Boolean; size, noSize: Int64;\n"
        "begin\n"
        "  putOk := SynFtpPutFile('127.0.0.1', port, 'dir/up.bin', up, 'user', 'secret');\n"
        "  getOk := SynFtpGetFile('127.0.0.1', port, 'dir/up.bin', down, 'user', 'secret');\n"
        "  missing := SynFtpGetFile('127.0.0.1', port, 'dir/none.bin', down + '2', 'user', 'secret');\n"
        "  size := SynFtpFileSize('127.0.0.1', port, 'dir/up.bin', 'user', 'secret');\n"
        "  noSize := SynFtpFileSize('127.0.0.1', port, 'dir/up.bin', 'user', 'wrong');\n"
        "  port := IntToStr(Ord(putOk)) + IntToStr(Ord(getOk)) + IntToStr(Ord(missing)) + ' ' + IntToStr(size) + ' ' + IntToStr(noSize);\n"
        "end."));
    // Read as put 1, get 1, missing file 0, then the size 60000, then 0 for the refused login.
    EXPECT_EQ(host.GetVariable(QStringLiteral("port")).toString(), QStringLiteral("110 60000 0"));
    // The two copies are compared with the source separately, so a mistake made on the way up and
    // undone on the way down would still be seen.
    QFile stored(root + QStringLiteral("/dir/up.bin")), fetched(dir.filePath(QStringLiteral("down.bin")));
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    ASSERT_TRUE(fetched.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.readAll(), bytes);
    EXPECT_EQ(fetched.readAll(), bytes);
    host.SetVariable(QStringLiteral("port"), QStringLiteral("String"), Variant(port));

    // File times from the listing: a name in a folder lists that folder and finds the bare name,
    // a bare name lists the current folder. The listing gives minutes; the year is the nearest past.
    const QDateTime stamp(QDateTime::currentDateTimeUtc().date().addDays(-40), QTime(10, 20), QTimeZone::utc());
    for (const char *name : {"dir/up.bin", "top.txt"}) {
        const QString local = root + QLatin1Char('/') + QLatin1String(name);
        // The first name was already uploaded above and keeps its content; only top.txt is created
        // here.
        if (!QFile::exists(local))
            vex::test::WriteTestFile(local, "x");
        // Qt sets file times only through an open file, and writing after this point would change
        // the time again.
        QFile f(local);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(stamp, QFileDevice::FileModificationTime));
    }
    // The log is emptied so that the two LIST commands checked below can only come from the calls
    // that follow.
    server.ClearCommands();
    RunScriptText(host, QStringLiteral(
        "var a, b, c: TDateTime;\n"
        "begin\n"
        "  a := SynFtpGetFileDateTime('127.0.0.1', port, 'dir/up.bin', 'user', 'secret');\n"
        "  b := SynFtpGetFileDateTime('127.0.0.1', port, 'top.txt', 'user', 'secret');\n"
        "  c := SynFtpGetFileDateTime('127.0.0.1', port, 'dir/UP.BIN', 'user', 'secret');\n"
        "  port := FormatDateTime('dd.mm.yyyy hh:nn', a) + '|' + FormatDateTime('dd.mm.yyyy hh:nn', b) + '|' + FloatToStr(c);\n"
        "end."));
    const QString expected = stamp.toString(QStringLiteral("dd.MM.yyyy hh:mm"));
    // The third value is 0 because UP.BIN differs from up.bin in case: the name is compared
    // exactly, and a name not found gives a zero date.
    EXPECT_EQ(host.GetVariable(QStringLiteral("port")).toString(), expected + QLatin1Char('|') + expected + QStringLiteral("|0"));
    const QStringList commands = server.Commands();
    EXPECT_TRUE(commands.contains(QStringLiteral("LIST dir/"))) << commands.join(QLatin1Char(';')).toStdString();
    EXPECT_TRUE(commands.contains(QStringLiteral("LIST"))) << commands.join(QLatin1Char(';')).toStdString();
    host.SetVariable(QStringLiteral("port"), QStringLiteral("String"), Variant(port));

    // Delete: true once, then false.
    RunScriptText(host, QStringLiteral(
        "begin\n"
        "  port := IntToStr(Ord(SynFtpDeleteFile('127.0.0.1', port, 'top.txt', 'user', 'secret')))\n"
        "        + IntToStr(Ord(SynFtpDeleteFile('127.0.0.1', port, 'top.txt', 'user', 'secret')));\n"
        "end."));
    // The first call deletes the file and gives 1; the second finds nothing and gives 0.
    EXPECT_EQ(host.GetVariable(QStringLiteral("port")).toString(), QStringLiteral("10"));
    EXPECT_FALSE(QFile::exists(root + QStringLiteral("/top.txt")));

    // The client class: a script drives a session of its own.
    host.SetVariable(QStringLiteral("port"), QStringLiteral("String"), Variant(port));
    // DataStream is the source of an upload and the target of a download. It is emptied before
    // RetrieveFile so that 'abcde' can only have come from the server. Each step adds its result
    // to r, and later steps depend on earlier ones: the rename needs the stored file, and the
    // listing looks for the new name.
    RunScriptText(host, QStringLiteral(
        "var f: TFTPSend; r: string;\n"
        "begin\n"
        "  f := TFTPSend.Create;\n"
        "  f.TargetHost := '127.0.0.1'; f.TargetPort := port; f.UserName := 'user'; f.Password := 'secret';\n"
        "  r := IntToStr(Ord(f.Login));\n"
        "  r := r + IntToStr(Ord(f.CreateDir('new'))) + IntToStr(Ord(f.CreateDir('new')));\n"
        "  f.DataStream := 'abc';\n"
        "  r := r + IntToStr(Ord(f.StoreFile('new/x.txt', False)));\n"
        "  f.DataStream := 'de';\n"
        "  r := r + IntToStr(Ord(f.AppendFile('new/x.txt'))) + ' ' + IntToStr(f.FileSize('new/x.txt'));\n"
        "  r := r + ' ' + IntToStr(Ord(f.RenameFile('new/x.txt', 'new/y.txt')));\n"
        "  f.DataStream := '';\n"
        "  r := r + IntToStr(Ord(f.RetrieveFile('new/y.txt', False))) + ' ' + f.DataStream;\n"
        "  r := r + ' ' + IntToStr(f.FTPCommand('NOOP')) + ' ' + IntToStr(f.ReadResult) + ' ' + f.GetCurrentDir;\n"
        "  r := r + ' ' + IntToStr(f.FTPCommand('SITE NOTHING')) + ' ' + IntToStr(Ord(f.DeleteFile('new/none')));\n"
        "  r := r + ' ' + IntToStr(Ord(f.List('new', False))) + ' ' + IntToStr(Ord(Pos('y.txt', f.DataStream) > 0));\n"
        "  f.Logout;\n"
        "  f.Free;\n"
        "  port := r;\n"
        "end."));
    // In order: login 1, first CreateDir 1, the repeated one 0, store 1, append 1; size 3 + 2 = 5;
    // rename and retrieve 1 1; the text; NOOP and the last result 200; the folder /; 502 for an
    // unknown command; 0 for deleting a missing file; 1 and 1 for the listing.
    EXPECT_EQ(host.GetVariable(QStringLiteral("port")).toString(), QStringLiteral("11011 5 11 abcde 200 200 / 502 0 1 1"));
    // The object was never logged in, so the refusal has to come from DataRead itself and not from
    // a missing connection.
    EXPECT_EQ(ScriptFailure(host, QStringLiteral("var f: TFTPSend; s: TMemoryStream; begin f := TFTPSend.Create; "
                                                 "s := TMemoryStream.Create; f.DataRead(s); end.")),
              QStringLiteral("Exception: Не поддерживается в этой версии: DataRead"));

    // A local file that cannot be read stops the script after the login.
    const QString failure = ScriptFailure(host, QStringLiteral("begin SynFtpPutFile('127.0.0.1', '%1', 'a', '%2', 'user', 'secret'); end.")
                                                    .arg(port, dir.filePath(QStringLiteral("absent.bin"))));
    EXPECT_TRUE(failure.contains(QStringLiteral("Не удается открыть файл"))) << failure.toStdString();
}

// The listing with an empty user logs in with the client's default login and hands the entries
// as objects of the list's lines; a refused login gives False and an empty list.
TEST_F(scripting_Channels, FtpFileListWithTheDefaultLogin)
{
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath(QStringLiteral("pub/sub")));
    vex::test::WriteTestFile(dir.filePath(QStringLiteral("pub/a.txt")), "12345");
    ftptest::FtpStandIn server(dir.path(), TFTPSend::DefaultUserName(), TFTPSend::DefaultPassword());
    TMyFastScript host;
    host.SetVariable(QStringLiteral("port"), QStringLiteral("String"), Variant(QString::number(server.Port())));
    // The objects are read while the list still holds the first result. The refused call then gets
    // the same filled list, which makes the final count of 0 a proof that it was emptied.
    RunScriptText(host, QStringLiteral(
        "var l: TStringList; ok, bad: Boolean; r: TFTPListRec; s: string; i: Integer;\n"
        "begin\n"
        "  l := TStringList.Create;\n"
        "  ok := SynFtpGetFileList('127.0.0.1', port, '', '', 'pub', l);\n"
        "  s := IntToStr(Ord(ok));\n"
        "  for i := 0 to l.Count - 1 do begin\n"
        "    r := TFTPListRec(l.Objects[i]);\n"
        "    s := s + ' ' + l[i] + ':' + r.Filename + ':' + IntToStr(Ord(r.Directory)) + ':' + IntToStr(r.FileSize)\n"
        "         + ':' + r.Permission + ':' + IntToStr(Ord(r.Readable));\n"
        "  end;\n"
        "  bad := SynFtpGetFileList('127.0.0.1', port, 'someone', 'wrong', 'pub', l);\n"
        "  s := s + ' ' + IntToStr(Ord(bad)) + IntToStr(l.Count);\n"
        "  l.Free;\n"
        "  port := s;\n"
        "end."));
    // The leading 1 is the first call's result. Each entry is the line, name, folder flag, size,
    // permissions and readable flag; a.txt has 5 bytes, and the folder counts as not readable. The
    // closing 00 is the refused login and the empty list.
    EXPECT_EQ(host.GetVariable(QStringLiteral("port")).toString(),
              QStringLiteral("1 a.txt:a.txt:0:5:-rw-r--r--:1 sub:sub:1:4096:drwxr-xr-x:0 00"));
    EXPECT_TRUE(server.Commands().contains(QStringLiteral("USER anonymous")));
}

// Listing lines of the forms servers send, read as the client's entries.
TEST(scripting_FtpList, UnixDosAndNameLines)
{
    // A fixed present makes the guessed years independent of the clock. Mar 10 is past and stays
    // in 2026, while Dec 31 would lie ahead of 15 March and so belongs to 2025.
    const QDateTime now(QDate(2026, 3, 15), QTime(12, 0));
    // The flag names says that the line comes from a listing of bare names. An empty time means
    // that the line carries none, and the time is then not checked.
    struct Case { const char *line; bool names; const char *name; bool dir; qint64 size; const char *time; };
    // The lines cover a name with a space, a year in place of the time (midnight is taken), a
    // missing group column and a link whose target is dropped. In the DOS form 09:05PM becomes
    // 21:05 and 12:05AM becomes 00:05, and <DIR> stands where the size would be.
    const Case cases[] = {
        {"-rw-r--r--   1 owner group       1234 Mar 10 09:05 a b.txt", false, "a b.txt", false, 1234, "2026-03-10 09:05"},
        {"-rw-r--r--   1 owner group       1234 Dec 31 23:59 old.txt", false, "old.txt", false, 1234, "2025-12-31 23:59"},
        {"drwxr-xr-x   2 owner group       4096 Jan  2  2019 folder", false, "folder", true, 4096, "2019-01-02 00:00"},
        {"-rw-r--r--   1 owner     77 Mar 10 09:05 nogroup.txt", false, "nogroup.txt", false, 77, "2026-03-10 09:05"},
        {"lrwxrwxrwx   1 owner group          7 Mar 10 09:05 link -> target", false, "link", false, 7, "2026-03-10 09:05"},
        {"03-10-26  09:05PM                 1234 dos.txt", false, "dos.txt", false, 1234, "2026-03-10 21:05"},
        {"03-10-26  12:05AM       <DIR>          dosdir", false, "dosdir", true, 0, "2026-03-10 00:05"},
        {"plain-name.txt", true, "plain-name.txt", false, 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        // A new record for each line keeps values of the line before from hiding a field that was
        // not filled.
        TFTPListRec r;
        ASSERT_TRUE(ParseFTPListRec(QString::fromUtf8(c.line), c.names, now, r));
        EXPECT_EQ(r.FileName, QString::fromUtf8(c.name));
        EXPECT_EQ(r.Directory, c.dir);
        EXPECT_EQ(r.FileSize, c.size);
        EXPECT_EQ(r.OriginalLine, QString::fromUtf8(c.line));
        if (*c.time)
            EXPECT_EQ(dt::ToQDateTime(r.FileTime).toString(QStringLiteral("yyyy-MM-dd hh:mm")), QString::fromUtf8(c.time));
    }
    TFTPListRec r;
    // The total line that heads a Unix listing is no entry, and a blank line is none even when
    // bare names are expected.
    EXPECT_FALSE(ParseFTPListRec(QStringLiteral("total 12"), false, now, r));
    EXPECT_FALSE(ParseFTPListRec(QStringLiteral("   "), true, now, r));
}
