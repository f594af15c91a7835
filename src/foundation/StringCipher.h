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

// Throws Exception "Invalid key size" when the password gives no byte or more than 56.
QString EncryptString(const QString &Text, const QString &Password);
// Text that is not Base64 deciphers to meaningless text; no error is raised for it.
QString DecryptString(const QString &Text, const QString &Password);
