// A 200 MB download through TzvHTTPSend into a file against a bare libcurl transfer of the same
// address into a file, and a message with a 20 MB attachment through TEmailSender against a bare
// libcurl SMTP upload of a prebuilt message of the same size; best of three runs each, over the
// tests' stand-ins on 127.0.0.1. Targets: at most 1.15 and 1.3 times the bare transfer.
#include "BareTransfers.h"
#include "BenchSize.h"
#include "HttpRequest.h"
#include "HttpStandIn.h"
#include "MailSendUnit.h"
#include "SmtpStandIn.h"
#include "SynapseAdvUnit.h"
#include "SidesCheck.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <curl/curl.h>

namespace {
// A read cursor over bytes it only points to: the array must stay alive and unchanged for the
// whole transfer. pos is never rewound, so each transfer needs an Upload of its own.
struct Upload
{
    const QByteArray *data;
    qsizetype pos = 0;
};

// Read callback for libcurl: hands over at most s * n bytes and moves pos on by what was copied.
// With 100 bytes of data and a 64-byte buffer the calls return 64, 36 and then 0, and 0 is what
// tells libcurl that the upload has ended.
size_t fromMemory(char *d, size_t s, size_t n, void *p)
{
    auto *u = static_cast<Upload *>(p);
    const qsizetype len = qMin<qsizetype>(qsizetype(s * n), u->data->size() - u->pos);
    memcpy(d, u->data->constData() + u->pos, size_t(len));
    u->pos += len;
    return size_t(len);
}

void report(const char *what, qint64 ours, qint64 bare, double limit)
{
    // A bare time of 0 ms gives ratio 0 instead of a division by zero, and so prints "ok". With
    // ours 1200 ms and bare 1000 ms the ratio is 1.20, which is "OVER" at limit 1.15. The verdict
    // is only printed, not returned.
    const double ratio = bare > 0 ? double(ours) / double(bare) : 0;
    std::printf("%-28s ours %6lld ms  bare %6lld ms  ratio %.2f (limit %.2f) %s\n", what, (long long)ours,
                (long long)bare, ratio, limit, ratio <= limit ? "ok" : "OVER");
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Done once up front, so that libcurl's global setup does not fall inside the first timed
    // transfer.
    curl_global_init(CURL_GLOBAL_ALL);
    QTemporaryDir dir;
    // Widened to 64 bits before multiplying: as a 32-bit int the product would overflow from 2048
    // MB on.
    const qint64 size = qint64(BenchSize(200, 2)) * 1024 * 1024;
    HttpStandIn http([&](const HttpStandInRequest &) {
        HttpStandInAnswer a;
        a.GeneratedSize = size;
        return a;
    });
    const QString url = http.Url(QStringLiteral("/big"));
    const QString ourFile = dir.filePath(QStringLiteral("ours.bin"));
    const QString bareFile = dir.filePath(QStringLiteral("bare.bin"));
    const qint64 oursHttp = BestOfThree([&] {
        TzvHTTPSend h;
        h.ShowWaitForm = false;
        h.ResultFileName = ourFile;
        // A failure is only printed and the timing goes on; the file comparisons further down
        // judge what the last run left on disk.
        if (!h.HTTPMethod(QStringLiteral("GET"), url))
            std::printf("download failed\n");
    });
    const qint64 bareHttp = BestOfThree([&] { BareCurlDownload(url, bareFile); });
    report("200 MB download", oursHttp, bareHttp, 1.15);
    // Reads the file through the device instead of loading it whole, and puts size and hash in one
    // text so that a mismatch shows both.
    auto digest = [](const QString &file) {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        QCryptographicHash h(QCryptographicHash::Md5);
        h.addData(&f);
        return QStringLiteral("%1 bytes, md5 %2").arg(f.size()).arg(QString::fromLatin1(h.result().toHex()));
    };
    SameSides("downloaded file", digest(ourFile), digest(bareFile));
    SameSides("downloaded bytes", QFileInfo(ourFile).size(), size);
    // Comes after the comparisons because these runs overwrite ourFile.
    if (qEnvironmentVariableIsSet("BENCH_DETAIL")) {
        const qint64 req = BestOfThree([&] {
            QFile out(ourFile);
            out.open(QIODevice::WriteOnly);
            // Declared after the file it writes to, so the request is destroyed before the device
            // it points at.
            THttpRequest r(QStringLiteral("GET"), url);
            r.SetResponseDevice(&out);
            r.Perform();
        });
        report("  THttpRequest into QFile", req, bareHttp, 1.15);
        QElapsedTimer t;
        t.start();
        TMailMessage m;
        QFile f(dir.filePath(QStringLiteral("x")));
        m.Attachments << TMailMessage::Attachment{QStringLiteral("a"), QByteArray(BenchSize(20, 1) * 1024 * 1024, 'x')};
        const QByteArray built = BuildMailMessage(m);
        std::printf("  MIME of 20 MB: %lld ms (%lld bytes)\n", (long long)t.elapsed(), (long long)built.size());
    }

    SmtpStandIn smtp;
    const QString attachment = dir.filePath(QStringLiteral("attachment.bin"));
    {
        // The inner scope closes the file, which flushes it before any sender reads it.
        QFile f(attachment);
        f.open(QIODevice::WriteOnly);
        QByteArray chunk(1024 * 1024, 0);
        // Stores the low byte of i * 7, so i = 37 gives 259 and is stored as 3. The pattern
        // repeats every 256 bytes.
        for (int i = 0; i < chunk.size(); ++i)
            chunk[i] = char(i * 7);
        for (int i = 0; i < BenchSize(20, 1); ++i)
            f.write(chunk);
    }
    QByteArray prebuilt;
    const qint64 oursMail = BestOfThree([&] {
        TEmailSender s;
        s.SMTPHOST = QStringLiteral("127.0.0.1");
        s.SMTPPort = smtp.Port();
        s.SMTPAddress = QStringLiteral("bench@x.ru");
        s.Address = QStringLiteral("to@x.ru");
        s.Subject = QStringLiteral("Тест");
        s.AttachFile = attachment;
        s.SendMail();
    });
    {
        // The same message for the bare upload, built once outside the timing.
        TEmailSender s;
        s.SMTPAddress = QStringLiteral("bench@x.ru");
        s.Address = QStringLiteral("to@x.ru");
        s.Subject = QStringLiteral("Тест");
        s.AttachFile = attachment;
        s.SMTPHOST = QStringLiteral("127.0.0.1");
        s.SMTPPort = smtp.Port();
        s.SendMail();
        prebuilt = s.MailMessage();
    }
    const qint64 bareMail = BestOfThree([&] {
        // A new handle for each run means a new connection each time, so connecting is part of the
        // bare time.
        CURL *c = curl_easy_init();
        const QByteArray u = "smtp://127.0.0.1:" + QByteArray::number(smtp.Port());
        curl_easy_setopt(c, CURLOPT_URL, u.constData());
        curl_easy_setopt(c, CURLOPT_MAIL_FROM, "<bench@x.ru>");
        // libcurl keeps the pointer to this list and does not copy it, so it is freed only after
        // the transfer and the handle's cleanup.
        curl_slist *rcpt = curl_slist_append(nullptr, "<to@x.ru>");
        curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt);
        // Made inside the run so that pos starts at 0; a shared one would leave the second run
        // with nothing to send.
        Upload up{&prebuilt};
        curl_easy_setopt(c, CURLOPT_READFUNCTION, &fromMemory);
        curl_easy_setopt(c, CURLOPT_READDATA, &up);
        // The option is read as a long from variable arguments, hence 1L and not 1.
        curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
        curl_easy_perform(c);
        curl_easy_cleanup(c);
        curl_slist_free_all(rcpt);
    });
    report("20 MB attachment by mail", oursMail, bareMail, 1.3);
    // Three of ours, the reference message and three bare uploads, each with the whole attachment
    // (in base64, four bytes for three).
    const std::vector<SmtpStandInMessage> received = smtp.Messages();
    // A lower bound: the division drops a remainder of one or two bytes, and headers and line
    // breaks only add to the message. 20,971,520 bytes give 6,990,506 * 4 = 27,962,024.
    const qint64 base64 = QFileInfo(attachment).size() / 3 * 4;
    SameSides("messages received", static_cast<long long>(received.size()), 7);
    SameSides("messages carrying the whole attachment",
              std::count_if(received.begin(), received.end(), [&](const SmtpStandInMessage &m) { return m.Data.size() >= base64; }),
              static_cast<long long>(received.size()));
    return SidesExit();
}
