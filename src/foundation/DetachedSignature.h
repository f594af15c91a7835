#pragma once
// Detached signatures of files from outside: a SHA-256 signature of the file's bytes made with
// the private key of a pair ("openssl dgst -sha256 -sign key.pem -out file.sig file"), checked
// against the public key (PEM) through OpenSSL. RSA and EC keys are taken.
#include <QByteArray>
#include <QString>

// True when Signature is Data's signature under PublicKeyPem; false with the reason in Why
// (Russian) when the key cannot be read or the signature does not match.
bool VerifyDetachedSignature(const QByteArray &Data, const QByteArray &Signature, const QByteArray &PublicKeyPem,
                             QString *Why = nullptr);
