/*
 * Pins a text cipher to fixed results and checks which keys it refuses. Text and key are turned
 * into Windows-1251 bytes, Blowfish encrypts them in a feedback mode that yields one byte per
 * character, and the result is written as Base64. Fixed pairs are checked in both directions, so a
 * change of key handling, encoding or feedback shows up as a mismatch. The last test rebuilds the
 * same construction from single blocks produced by openssl and compares the two on random input.
 */
#include "Codepage.h"
#include "Exceptions.h"
#include "StringCipher.h"
#include "ThrowsWithText.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {
const QString Key16 = QStringLiteral("0123456789abcdef");
}

TEST(foundation, StringCipherReproducesStoredValues)
{
    // The ciphertext has as many bytes as the text has characters, with no padding to a block. The
    // result for "abc" is also the start of the one for "abcd", because a byte does not depend on
    // the text after it.
    struct Case
    {
        QString text, key, cipher;
    } cases[] = {
        {QStringLiteral("Привет, мир"), Key16, QStringLiteral("BAjTW4s9LBsQzKQ=")},
        {QStringLiteral("Пароль 123"), QStringLiteral("ключ"), QStringLiteral("7mlz5cXlpkUVEw==")},
        {QStringLiteral("abc"), Key16, QStringLiteral("qrzh")},
        {QStringLiteral("abcd"), Key16, QStringLiteral("qrzhvw==")},
        {QString(), Key16, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(EncryptString(c.text, c.key), c.cipher);
        EXPECT_EQ(DecryptString(c.cipher, c.key), c.text);
    }
    // A character outside Windows-1251 comes back as "?".
    EXPECT_EQ(DecryptString(EncryptString(QStringLiteral("a中b"), Key16), Key16), QStringLiteral("a?b"));
    // The key ends at its first zero character.
    EXPECT_EQ(EncryptString(QStringLiteral("abc"), Key16 + QChar(0) + QStringLiteral("zz")), QStringLiteral("qrzh"));
}

TEST(foundation, StringCipherRefusesBadKeysAndToleratesBadText)
{
    // The last key starts with a zero character, so nothing is left of it once it is cut there. 57
    // is one more than the 56 bytes accepted below, the longest Blowfish key.
    for (const QString &key : {QString(), QString(57, u'k'), QString(QChar(0)) + QStringLiteral("abc")}) {
        try {
            EncryptString(QStringLiteral("x"), key);
            // ADD_FAILURE does not end the test, so the remaining keys are still tried.
            ADD_FAILURE() << "no error for a key of " << key.size() << " characters";
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Invalid key size"));
        }
        EXPECT_TRUE(ThrowsWithText([&] { DecryptString(QStringLiteral("qrzh"), key); }, QStringLiteral("Invalid key size")));
    }
    EXPECT_NO_THROW(EncryptString(QStringLiteral("x"), QString(56, u'k')));
    // Malformed Base64 must not throw; what comes back is left open here.
    EXPECT_NO_THROW(DecryptString(QStringLiteral("not base64!!"), Key16));
}

// Keys differing only in characters Windows-1251 lacks would all become "?" and be one key.
TEST(foundation, StringCipherRefusesKeysOutsideWindows1251)
{
    // One foreign character is enough for a refusal: in the third key "ключ€" is representable and
    // just the last character is not. The fourth key has a character that takes two UTF-16 units.
    for (const QString &key : {QStringLiteral("日本"), QStringLiteral("密码"), QStringLiteral("ключ€日"), QStringLiteral("k\U0001F511")}) {
        SCOPED_TRACE(key.toStdString());
        for (bool encrypt : {true, false}) {
            try {
                // Both directions have to refuse with the same message, so a key cannot pass one
                // and fail the other.
                encrypt ? EncryptString(QStringLiteral("x"), key) : DecryptString(QStringLiteral("qrzh"), key);
                ADD_FAILURE() << "no error";
            } catch (const Exception &e) {
                EXPECT_EQ(e.message(), QStringLiteral("Ключ шифрования содержит символы, которых нет в кодировке Windows-1251"));
            }
        }
    }
    // Characters after the key's zero character are not part of it.
    EXPECT_EQ(EncryptString(QStringLiteral("abc"), Key16 + QChar(0) + QStringLiteral("日")), QStringLiteral("qrzh"));
    EXPECT_EQ(EncryptString(QStringLiteral("Пароль 123"), QStringLiteral("ключ")), QStringLiteral("7mlz5cXlpkUVEw=="));
    // Text, unlike a key, is not refused but loses characters to "?", so a caller can ask
    // beforehand whether it will survive. The signs №, «, » and € are all part of Windows-1251.
    EXPECT_TRUE(CipherKeepsText(QStringLiteral("Пароль №1 «€»")));
    EXPECT_FALSE(CipherKeepsText(QStringLiteral("密码")));
    EXPECT_NO_THROW(CheckProgramPassword(QStringLiteral("Пароль №1")));
    // Same rule as for keys, but with a message that speaks of a password.
    EXPECT_TRUE(ThrowsWithText([&] { CheckProgramPassword(QStringLiteral("日本")); }, QStringLiteral("Пароль содержит символы, которых нет в кодировке Windows-1251")));
}

TEST(foundation, StringCipherFeedbackKeepsThePrefix)
{
    // The texts differ in one character, the digit at index 11. The bytes before it match; from
    // there on the changed ciphertext byte is in the register and alters the bytes that follow.
    const QByteArray a = QByteArray::fromBase64(EncryptString(QStringLiteral("Поставщик №1 ООО"), Key16).toLatin1());
    const QByteArray b = QByteArray::fromBase64(EncryptString(QStringLiteral("Поставщик №2 ООО"), Key16).toLatin1());
    ASSERT_EQ(a.size(), 16);
    ASSERT_EQ(b.size(), 16);
    EXPECT_EQ(a.left(11), b.left(11));
    for (int i = 11; i < 16; ++i)
        EXPECT_NE(a[i], b[i]) << "byte " << i;
}

// The same construction driven through the openssl command line, one Blowfish block per byte.
TEST(foundation, StringCipherMatchesOpensslBlowfish)
{
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    ASSERT_FALSE(openssl.isEmpty()) << "openssl is installed by tools/deps.sh";

    const quint32 seed = QRandomGenerator::global()->generate();
    // The seed is printed with a failure, so a random case can be repeated.
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    QRandomGenerator rnd(seed);
    auto randomBytes = [&](int n) {
        QByteArray b(n, 0);
        // Draws 1 to 255. Zero is left out because a key ends at its first zero character.
        for (char &c : b)
            c = char(rnd.bounded(1, 256));
        return b;
    };
    const QByteArray key = randomBytes(16);
    const QByteArray plain = randomBytes(int(rnd.bounded(1, 24)));

    auto ecb = [&](const QByteArray &block) {
        QProcess p;
        // OpenSSL 3 keeps Blowfish in the legacy provider, and naming one provider stops the
        // default one from loading by itself, so both are given. With -nopad an 8-byte block stays
        // 8 bytes.
        p.start(openssl, {QStringLiteral("enc"), QStringLiteral("-provider"), QStringLiteral("legacy"),
                          QStringLiteral("-provider"), QStringLiteral("default"), QStringLiteral("-bf-ecb"),
                          QStringLiteral("-nopad"), QStringLiteral("-K"), QString::fromLatin1(key.toHex())});
        p.write(block);
        // openssl reads until end of input; without this the wait below would run into its
        // timeout.
        p.closeWriteChannel();
        p.waitForFinished(10000);
        QByteArray out = p.readAllStandardOutput();
        EXPECT_EQ(out.size(), 8) << p.readAllStandardError().toStdString();
        return out;
    };
    // The register starts as the encrypted zero block, not as zeros.
    QByteArray reg = ecb(QByteArray(8, 0));
    QByteArray expected;
    for (char p : plain) {
        char c = char(p ^ ecb(reg)[0]);
        expected += c;
        // The ciphertext byte is fed back, not the plain one, so that decryption can rebuild the
        // same register from what it receives.
        reg = reg.mid(1) + c;
    }

    // EncryptString takes text, so the random bytes are first read as ANSI characters; the
    // comparison relies on it turning them back into the same bytes.
    const QString keyText = Codepage::fromAnsi(key);
    const QString text = Codepage::fromAnsi(plain);
    const QString cipher = EncryptString(text, keyText);
    EXPECT_EQ(QByteArray::fromBase64(cipher.toLatin1()).toHex(), expected.toHex());
    EXPECT_EQ(DecryptString(cipher, keyText), text);
}
