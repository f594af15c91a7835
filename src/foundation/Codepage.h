#pragma once
// The one helper for the single-byte code pages the program reads and writes:
// Windows-1251 (ANSI), 866 (OEM) and KOI8-R. A character the target page lacks becomes "?".
#include <QByteArray>
#include <QString>

namespace Codepage {
enum Page { Cp1251 = 1251, Cp866 = 866, Koi8r = 20866 };

QByteArray fromUnicode(const QString &s, Page page = Cp1251);
QString toUnicode(const QByteArray &bytes, Page page = Cp1251);
// The Unicode character of one byte, and the byte of one character (-1 when the page lacks it).
QChar byteToChar(unsigned char b, Page page = Cp1251);
int charToByte(QChar c, Page page = Cp1251);

// Text of a file or stream: decoded by its byte-order mark (UTF-8, UTF-16 LE/BE, the mark
// dropped), otherwise in the given page.
QString decodeWithBom(const QByteArray &bytes, Page fallback = Cp1251);

// UTF-7 (RFC 2152), as iconv writes and reads it; bytes that are no UTF-7 raise EConvertError.
QByteArray toUtf7(const QString &s);
QString fromUtf7(const QByteArray &bytes);

inline QByteArray toAnsi(const QString &s) { return fromUnicode(s, Cp1251); }
inline QString fromAnsi(const QByteArray &b) { return toUnicode(b, Cp1251); }
} // namespace Codepage
