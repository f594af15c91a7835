// Messenger notices against a stand-in bot API: the path, the decoded values, the headers, the
// answer as it is, and the token kept out of errors and logs.
#include "Exceptions.h"
#include "HttpStandIn.h"
#include "MessengerNotices.h"
#include "PrivateProgramFolder.h"

#include <QDirIterator>
#include <QUrlQuery>
#include <gtest/gtest.h>

TEST(channels, MessengerNoticesSendTheTextIntactAndReturnTheAnswer)
{
    // Called before anything is sent, so that files written during the run land in the folder
    // searched at the end.
    UsePrivateProgramFolder();
    // An error status with a JSON body: the functions must return that body unchanged and not
    // throw, because the service explains the refusal there.
    HttpStandIn server([](const HttpStandInRequest &) {
        HttpStandInAnswer a;
        a.Status = 401;
        a.Reason = "Unauthorized";
        a.Body = "{\"ok\":false,\"description\":\"Не тот токен\"}";
        return a;
    });
    SetMessengerBaseUrls(server.Url(QString()), server.Url(QString()));
    // The colon must arrive as %3A in the Telegram path.
    const QString token = QStringLiteral("123456:SECRET-token");
    // Each sign here can break a query that is not escaped: & starts a new value, # ends the
    // query, + may be read as a space and % begins an escape.
    const QString text = QStringLiteral("a&b #1 Привет+?=%");
    // An empty tokenKey means that the token is not a query value, since Telegram takes it in the
    // path.
    struct Case
    {
        const char *name;
        std::function<QString(const QString &, const QString &, const QString &)> send;
        QString token;
        QString path, tokenKey, chatKey;
    } cases[] = {
        {"Telegram", SendMessageToTelegram, token, QStringLiteral("/bot123456%3ASECRET-token/sendMessage"), QString(),
         QStringLiteral("chat_id")},
        {"Telegram, empty token", SendMessageToTelegram, QString(), QStringLiteral("/bot/sendMessage"), QString(),
         QStringLiteral("chat_id")},
        {"ICQ", SendMessageToICQ, token, QStringLiteral("/bot/v1//messages/sendText"), QStringLiteral("token"),
         QStringLiteral("chatId")},
    };
    size_t n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.send(text, c.token, QStringLiteral("-100 42")), QStringLiteral("{\"ok\":false,\"description\":\"Не тот токен\"}"));
        ASSERT_EQ(server.Requests().size(), ++n);
        const HttpStandInRequest r = server.Requests().back();
        EXPECT_EQ(r.Method, QByteArray("GET"));
        const QString target = QString::fromLatin1(r.Target);
        EXPECT_EQ(target.section(QLatin1Char('?'), 0, 0), c.path);
        const QUrlQuery q(target.section(QLatin1Char('?'), 1));
        // The chat and the text, plus the token where it has a key. An unescaped & in the text
        // would add a further item.
        EXPECT_EQ(q.queryItems().size(), c.tokenKey.isEmpty() ? 2 : 3);
        EXPECT_EQ(q.queryItemValue(c.chatKey, QUrl::FullyDecoded), QStringLiteral("-100 42"));
        EXPECT_EQ(q.queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded), text);
        if (!c.tokenKey.isEmpty())
            EXPECT_EQ(q.queryItemValue(c.tokenKey, QUrl::FullyDecoded), c.token);
        EXPECT_EQ(r.Header("Content-type"), QByteArray("application/json; charset=UTF-8"));
        EXPECT_EQ(r.Header("Cache-Control"), QByteArray("no-cache"));
        EXPECT_EQ(r.Header("Accept-Language"), QByteArray("ru"));
    }
    // A service that is not there: an exception without the token.
    SetMessengerBaseUrls(QStringLiteral("http://127.0.0.1:1"), QStringLiteral("http://127.0.0.1:1"));
    // A failed connection is where the full address, token included, could easily slip into the
    // error text.
    try {
        SendMessageToTelegram(text, token, QStringLiteral("1"));
        ADD_FAILURE() << "no exception";
    } catch (const Exception &e) {
        EXPECT_FALSE(e.message().contains(QStringLiteral("SECRET")));
    }
    // Both addresses are static settings, so the dead one must not stay for later tests.
    SetMessengerBaseUrls(QString(), QString());
    // No file the run wrote holds the token.
    QDirIterator it(UsePrivateProgramFolder(), QDir::Files, QDirIterator::Subdirectories);
    // Covers the whole run, the answered requests as well as the failed one, in all subfolders.
    while (it.hasNext()) {
        QFile f(it.next());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_FALSE(f.readAll().contains("SECRET")) << f.fileName().toStdString();
    }
}
