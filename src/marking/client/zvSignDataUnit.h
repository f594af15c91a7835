#pragma once
// Detached CMS signatures of texts (their UTF-8 bytes) with the organisation's certificate,
// found by its SHA-1 thumbprint in the personal store, handed over as base64 DER.
// The personal store is a folder (local setting [mdlp] certstore, default the data folder +
// "certs/") of PKCS#12 files with an empty password or PEM files holding a certificate and its
// key. Engines 1, 2 and the default sign through OpenSSL (GOST keys through its "gost" engine);
// engine 3 runs the crypto provider's command-line tool.
#include <QString>

class QIODevice;

// Engine 1: only certificates valid now.
void SignDataCapicom(const QString &Value, const QString &Thumbprint, bool RemoveLineBreaks, QString &Sign,
                     bool TryLocalMachine = false);
// Engine 2: any certificate with the thumbprint, valid or not.
void SignDataCapicomOle(const QString &Value, const QString &Thumbprint, bool RemoveLineBreaks, QString &Sign,
                        bool TryLocalMachine = false);
// The default engine: base64 in lines of 76 characters broken by CR LF.
void SignDataApi(const QString &Value, const QString &Thumbprint, bool RemoveLineBreaks, QString &Sign,
                 bool TryLocalMachine = false);
void SignDataApiStream(QIODevice &Stream, const QString &Thumbprint, bool RemoveLineBreaks, QString &Sign,
                       bool TryLocalMachine = false);
// Engine 3: the tool (CSPFolder, else the local setting [marks] csptool, else "csptest" on the
// PATH) signs a file in a temporary owner-only folder, removed afterwards.
void SignDataCSPTest(const QString &Value, const QString &Thumbprint, bool RemoveLineBreaks, QString &Sign,
                     const QString &CSPFolder = QString());

// The signature by the engine number of the local setting SignDataEngine.
QString SignDataByEngine(int Engine, const QString &Value, const QString &Thumbprint, bool RemoveLineBreaks);

// The personal certificate store folder, with a trailing "/".
QString MDLPCertStoreFolder();
// Upper-case hexadecimal SHA-1 of a DER certificate.
QString CertificateThumbprint(const QByteArray &der);
// Loads OpenSSL's "gost" engine once, so GOST keys sign like any other (no error without it).
void LoadSignEngines();
