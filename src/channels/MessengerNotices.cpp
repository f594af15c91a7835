#include "MessengerNotices.h"

#include "Exceptions.h"
#include "HttpRequest.h"

#include <QUrl>

namespace {
const QString IcqBase = QStringLiteral("https://api.icq.net");
const QString TelegramBase = QStringLiteral("https://api.telegram.org");

QString &icqBase()
{
    static QString s = IcqBase;
    return s;
}
QString &telegramBase()
{
    static QString s = TelegramBase;
    return s;
}

QString enc(const QString &s)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(s));
}

QString send(const QString &messenger, const QString &url)
{
    THttpRequest r(QStringLiteral("GET"), url);
    r.SetHeader(QStringLiteral("Content-type"), QStringLiteral("application/json; charset=UTF-8"));
    r.SetHeader(QStringLiteral("Cache-Control"), QStringLiteral("no-cache"));
    r.SetHeader(QStringLiteral("Accept-Language"), QStringLiteral("ru"));
    if (!r.Perform())
        throw Exception(QStringLiteral("Ошибка отправки сообщения в %1: %2").arg(messenger, r.ErrorText()));
    return QString::fromUtf8(r.Body());
}
} // namespace

void SetMessengerBaseUrls(const QString &icq, const QString &telegram)
{
    icqBase() = icq.isEmpty() ? IcqBase : icq;
    telegramBase() = telegram.isEmpty() ? TelegramBase : telegram;
}

QString SendMessageToICQ(const QString &MSG, const QString &IDFrom, const QString &IDTo)
{
    return send(QStringLiteral("ICQ"), icqBase() + QStringLiteral("/bot/v1//messages/sendText?token=%1&chatId=%2&text=%3")
                                                       .arg(enc(IDFrom), enc(IDTo), enc(MSG)));
}

QString SendMessageToTelegram(const QString &MSG, const QString &IDFrom, const QString &IDTo)
{
    return send(QStringLiteral("Telegram"), telegramBase() + QStringLiteral("/bot%1/sendMessage?chat_id=%2&text=%3")
                                                                 .arg(enc(IDFrom), enc(IDTo), enc(MSG)));
}
