#include "StringCipher.h"

#include "Codepage.h"
#include "Exceptions.h"

#include <openssl/crypto.h>
#include <cstring>

// The low-level Blowfish block function is marked deprecated in OpenSSL 3; it is the
// plain block cipher this format needs, with our own feedback loop around it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <openssl/blowfish.h>

namespace {
constexpr int MaxKeyBytes = 56;

// The key: CP1251 bytes of the password up to its first zero byte.
QByteArray keyBytes(const QString &password)
{
    const qsizetype zeroChar = password.indexOf(QChar(0));
    if (!CipherKeepsText(zeroChar < 0 ? password : password.left(zeroChar)))
        throw Exception(QStringLiteral("Ключ шифрования содержит символы, которых нет в кодировке Windows-1251"));
    QByteArray k = Codepage::toAnsi(password);
    int zero = k.indexOf('\0');
    if (zero >= 0)
        k.truncate(zero);
    if (k.isEmpty() || k.size() > MaxKeyBytes) {
        OPENSSL_cleanse(k.data(), size_t(k.size()));
        throw Exception(QStringLiteral("Invalid key size"));
    }
    return k;
}

class Cfb8
{
public:
    explicit Cfb8(const QString &password)
    {
        QByteArray k = keyBytes(password);
        BF_set_key(&FKey, k.size(), reinterpret_cast<const unsigned char *>(k.constData()));
        OPENSSL_cleanse(k.data(), size_t(k.size()));
        std::memset(FRegister, 0, sizeof FRegister);
        BF_ecb_encrypt(FRegister, FRegister, &FKey, BF_ENCRYPT);
    }
    ~Cfb8()
    {
        OPENSSL_cleanse(&FKey, sizeof FKey);
        OPENSSL_cleanse(FRegister, sizeof FRegister);
    }

    // One byte through the feedback loop; the cipher byte enters the register.
    unsigned char step(unsigned char in, bool encrypt)
    {
        unsigned char block[BF_BLOCK];
        BF_ecb_encrypt(FRegister, block, &FKey, BF_ENCRYPT);
        unsigned char out = in ^ block[0];
        std::memmove(FRegister, FRegister + 1, BF_BLOCK - 1);
        FRegister[BF_BLOCK - 1] = encrypt ? out : in;
        OPENSSL_cleanse(block, sizeof block);
        return out;
    }

private:
    BF_KEY FKey;
    unsigned char FRegister[BF_BLOCK];
};

QByteArray run(const QByteArray &in, const QString &password, bool encrypt)
{
    Cfb8 cfb(password);
    QByteArray out(in.size(), Qt::Uninitialized);
    for (int i = 0; i < in.size(); ++i)
        out[i] = char(cfb.step((unsigned char)in[i], encrypt));
    return out;
}
} // namespace

#pragma GCC diagnostic pop

QString EncryptString(const QString &Text, const QString &Password)
{
    QByteArray plain = Codepage::toAnsi(Text);
    QByteArray cipher = run(plain, Password, true);
    OPENSSL_cleanse(plain.data(), size_t(plain.size()));
    return QString::fromLatin1(cipher.toBase64());
}

QString DecryptString(const QString &Text, const QString &Password)
{
    // Qt's lenient decoding skips what is not Base64, so any text deciphers to something.
    QByteArray cipher = QByteArray::fromBase64(Text.toLatin1());
    QByteArray plain = run(cipher, Password, false);
    QString result = Codepage::fromAnsi(plain);
    OPENSSL_cleanse(plain.data(), size_t(plain.size()));
    return result;
}

const char *const kPasswordCharsMessage =
    "Пароль содержит символы, которых нет в кодировке Windows-1251. Используйте русские и латинские буквы, цифры и знаки";

bool CipherKeepsText(const QString &text)
{
    for (QChar c : text)
        if (Codepage::charToByte(c) < 0)
            return false;
    return true;
}

void CheckProgramPassword(const QString &password)
{
    if (!CipherKeepsText(password))
        throw Exception(QString::fromUtf8(kPasswordCharsMessage));
}
