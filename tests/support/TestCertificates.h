#pragma once
// Certificates made with OpenSSL at test run time in a temporary folder of the test binary
// (no key is kept in the repository): a test CA, a server certificate for 127.0.0.1 signed by
// it, the same from a second CA that clients do not trust, and organisation certificates
// (CN "Vexlager test org", valid one day) with an RSA-2048 key, a GOST R 34.10-2012 256-bit
// key and an expired RSA one, each as a PKCS#12 file with an empty password in a store folder.
#include <QString>

struct TestCertificates
{
    QString Folder;           // the folder of every file below
    QString CAFile;           // ca.pem: the test CA
    QString ServerCert, ServerKey;           // 127.0.0.1, signed by the test CA
    QString OtherServerCert, OtherServerKey; // 127.0.0.1, signed by another CA
    QString StoreFolder;      // PKCS#12 files of the organisation certificates
    QString RsaThumbprint, GostThumbprint, ExpiredThumbprint;
    QString RsaCertFile, GostCertFile, ExpiredCertFile; // the same certificates as PEM
};

// Made once per test process (loads OpenSSL's GOST engine first).
const TestCertificates &GetTestCertificates();
