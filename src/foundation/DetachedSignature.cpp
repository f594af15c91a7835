/*
 * Checks a signature through OpenSSL in steps that each end the function on failure: parse the PEM
 * key, refuse an empty signature, hash the data with SHA-256, compare. The smart pointers free the
 * OpenSSL objects on every return path.
 */
#include "DetachedSignature.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

bool VerifyDetachedSignature(const QByteArray &Data, const QByteArray &Signature, const QByteArray &PublicKeyPem, QString *Why)
{
    auto fail = [Why](const char *why) {
        if (Why)
            *Why = QString::fromUtf8(why);
        return false;
    };
    // The memory BIO reads the caller's bytes in place without copying them, so PublicKeyPem must
    // stay unchanged while bio is in use.
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(PublicKeyPem.constData(), int(PublicKeyPem.size())), &BIO_free);
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr) : nullptr, &EVP_PKEY_free);
    if (!key)
        return fail("открытый ключ для проверки подписи не читается");
    if (Signature.isEmpty())
        return fail("подпись пуста");
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1
        || EVP_DigestVerifyUpdate(ctx.get(), Data.constData(), size_t(Data.size())) != 1)
        return fail("подпись не удалось проверить");
    // Only 1 means a match. A mismatch gives 0 and other errors may give a negative number, so
    // testing for non-zero would accept an error as success.
    if (EVP_DigestVerifyFinal(ctx.get(), reinterpret_cast<const unsigned char *>(Signature.constData()), size_t(Signature.size()))
        != 1)
        return fail("подпись не совпадает с файлом");
    return true;
}
