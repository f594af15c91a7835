#pragma once
// E-mail address lists as they appear in mail headers and settings:
//   "Иванов, И." <ivanov@example.ru>, petrov@example.ru, Petr <p@x.ru>
// Items are separated by "," outside quotes, angle brackets and comments; an item is an
// address with an optional display name (plain words or a quoted string before the angle
// address, or a comment after a bare address). Items are written as the display name
// (quoted when it holds a special character) followed by the address in angle brackets.
#include <QString>

class StringList;

// Clears the given lists and fills them per address of Text in order. Throws Exception
// "Не указан параметр Addresses в функции DecodeEMailAddresses" without Addresses.
void EMailAddressesDecode(const QString &Text, StringList *Addresses, StringList *Names = nullptr,
                          StringList *Users = nullptr, StringList *Domains = nullptr);
// Name and address of item RecNumber (from 0); both empty when there is no such item.
void EMailAddressDecode(const QString &Text, QString &Name, QString &Address, int RecNumber = 0);
void EMailAddressDecode1(const QString &Text, QString &Name, QString &Address, QString &User, QString &Domain,
                         int RecNumber = 0);
QString EMailAddressGetName(const QString &Text, int RecNumber = 0);
QString EMailAddressGetAddress(const QString &Text, int RecNumber = 0);
QString EMailAddressGetUser(const QString &Text, int RecNumber = 0);
QString EMailAddressGetDomain(const QString &Text, int RecNumber = 0);
// The text of one item.
QString EMailAddressEncode(const QString &Name, const QString &Address);
QString EMailAddressEncode1(const QString &Name, const QString &Domain, const QString &User);
// One item text per line.
void EMailAddressesSplit(const QString &Text, StringList &AddressList);
// The lines read as items and written as one list text ("a, b").
QString EMailAddressesMerge(const StringList &AddressList);
