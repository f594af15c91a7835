#pragma once
// Messenger notices: one GET request to the bot API of ICQ or Telegram with the bot's token
// (IDFrom), the chat (IDTo) and the text (MSG), percent-encoded as UTF-8 so that "&" or "#" in a
// text can neither cut it nor add parameters. The service's answer body is returned as it is,
// also when the service reports an error; failures of the request itself (no network, TLS, time-out)
// raise Exception, whose text never holds the token.
#include <QString>

QString SendMessageToICQ(const QString &MSG, const QString &IDFrom, const QString &IDTo);
QString SendMessageToTelegram(const QString &MSG, const QString &IDFrom, const QString &IDTo);

// The bot APIs' base addresses (scheme and host); tests point them at a stand-in. Empty texts put
// back the services' own.
void SetMessengerBaseUrls(const QString &icq, const QString &telegram);
