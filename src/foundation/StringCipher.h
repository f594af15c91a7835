#pragma once
// Enciphering of stored secrets (mail password, user passwords, client secrets of outside
// services). The format is fixed because values written by earlier versions stay in the
// database and settings files: Blowfish keyed with the CP1251 bytes of the password, an
// initial vector that is the Blowfish image of eight zero bytes, cipher feedback with
// 8-bit feedback over the CP1251 bytes of the text, Base64 without line breaks.
//
// The key always comes from the caller (its own setting); it is never kept here, and
// neither key, text nor ciphertext appears in any message.
#include <QString>

// Throws Exception "Invalid key size" when the password gives no byte or more than 56, and a
// Russian Exception when the password (up to its first zero character) holds a character that
// Windows-1251 lacks: such characters would all become "?" and different keys would be one.
// A Text character that Windows-1251 lacks is enciphered as "?".
QString EncryptString(const QString &Text, const QString &Password);
// Text that is not Base64 deciphers to meaningless text; no error is raised for it. The
// Password is checked as by EncryptString.
QString DecryptString(const QString &Text, const QString &Password);

// True when every character of the text exists in Windows-1251, so that the cipher keeps it.
bool CipherKeepsText(const QString &text);
// A password of a program user must be kept by the cipher: two passwords that differ only in
// characters Windows-1251 lacks would be stored alike and open each other's account. Throws
// Exception "Пароль содержит символы, которых нет в кодировке Windows-1251 ..." otherwise.
void CheckProgramPassword(const QString &password);
extern const char *const kPasswordCharsMessage;
