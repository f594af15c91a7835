// The string cipher. The first byte gives the key length (1 to 56 bytes of Windows-1251 key
// text follow); the rest is a ciphertext deciphered with the key, and, read as Windows-1251
// text, a plaintext that must come back unchanged from enciphering and deciphering.
#include "Codepage.h"
#include "FuzzSupport.h"
#include "StringCipher.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Init();
    if (size == 0)
        return 0;
    const size_t keyLen = std::min<size_t>(size - 1, size_t(data[0] % 56) + 1);
    const QString key = Codepage::fromAnsi(fuzz::Bytes(data + 1, keyLen));
    const QByteArray rest = fuzz::Bytes(data + 1 + keyLen, size - 1 - keyLen);
    fuzz::OnlyOwnExceptions([&] { DecryptString(QString::fromLatin1(rest), key); });
    const QString plain = Codepage::fromAnsi(rest);
    if (!CipherKeepsText(plain))
        return 0;
    QString cipher;
    if (!fuzz::OnlyOwnExceptions([&] { cipher = EncryptString(plain, key); }))
        return 0; // a key the cipher refuses
    if (cipher.size() != (plain.size() + 2) / 3 * 4)
        fuzz::Fail("the ciphertext has the wrong length");
    if (DecryptString(cipher, key) != plain)
        fuzz::Fail("a text does not come back from the cipher");
    return 0;
}
