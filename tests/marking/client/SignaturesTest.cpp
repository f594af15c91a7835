// Detached signatures of the four engines over the certificates of the test store.
#include "MarkingFixture.h"

#include "zvFiles.h"
#include "zvSignDataUnit.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST_F(marking_client, EnginesFindCertificatesAndSignDetached)
{
    const QString hello = QStringLiteral("Привет, мир");
    // Nine Cyrillic letters of two bytes each plus a comma and a space: 9 * 2 + 2 = 20. It guards
    // against the source being read in another encoding, which would change the signed bytes.
    ASSERT_EQ(hello.toUtf8().size(), 20);
    struct Case
    {
        const char *name;
        int engine;
        QString value, thumbprint;
        bool removeLineBreaks;
        QString error; // empty: signs, and the signature verifies over the value's bytes
        // Passed on to the verifier. False is used for the expired certificate, with which engine
        // 2 still signs although engine 1 refuses it.
        bool validCertificate = true;
    };
    const QString expired = certs().ExpiredThumbprint;
    const QString rsa = certs().RsaThumbprint;
    // 3000 letters of two bytes each, so 6000 bytes are signed, far more than in the short cases.
    const QString longText = QString(3000, QChar(0x0436));
    // The table also shows that engine 1 accepts a thumbprint in lower case, and that the engines
    // word their errors differently, down to the function name at the end.
    const std::vector<Case> cases = {
        {"engine 1, expired", 1, hello, expired, true,
         QStringLiteral("Не найден сертификат с отпечатком ") + expired + QStringLiteral(" (SignDataCapicom)")},
        {"engine 2, expired", 2, hello, expired, true, {}, false},
        {"engine 1, empty value", 1, QString(), rsa, true, QStringLiteral("Параметр Value пуст (SignDataCapicom)")},
        {"engine 2, empty value", 2, QString(), rsa, true, QStringLiteral("Параметр Value пуст (SignDataCapicomOle)")},
        {"engine 2, unknown", 2, hello, QString(40, QLatin1Char('A')), true,
         QStringLiteral("Не найден сертификат с отпечатком ") + QString(40, QLatin1Char('A')) + QStringLiteral(" (SignDataCapicomOLE)")},
        {"engine 0", 0, hello, rsa, true, {}},
        {"engine 1", 1, hello, rsa.toLower(), true, {}},
        {"engine 2", 2, hello, rsa, true, {}},
        {"engine 0, lines kept", 0, longText, rsa, false, {}},
        {"engine 0, lines removed", 0, longText, rsa, true, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString sign;
        const auto [cls, msg] = Raised([&] { sign = SignDataByEngine(c.engine, c.value, c.thumbprint, c.removeLineBreaks); });
        EXPECT_EQ(msg, c.error);
        if (!c.error.isEmpty())
            continue;
        // Both directions are checked: breaks must be absent when removal was asked for and
        // present when it was not.
        EXPECT_EQ(sign.contains(QLatin1Char('\r')) || sign.contains(QLatin1Char('\n')), !c.removeLineBreaks);
        if (!c.removeLineBreaks) {
            const QStringList lines = sign.split(QStringLiteral("\r\n"));
            ASSERT_GT(lines.size(), 2);
            // The loop stops short of the last piece, which may be shorter than 76 characters or
            // empty after a final line break.
            for (int i = 0; i + 1 < lines.size(); ++i)
                EXPECT_EQ(lines[i].size(), 76);
        }
        QString why;
        // Qt's default base64 decoding skips line breaks, so the wrapped and the unwrapped form
        // both decode here.
        const QByteArray der = QByteArray::fromBase64(sign.toLatin1());
        EXPECT_TRUE(MdlpStandIn::VerifyDetached(der, c.value.toUtf8(), &why, c.validCertificate)) << why.toStdString();
        // One extra byte must break the match. This shows that the signature really covers the
        // value, even with the certificate check relaxed.
        EXPECT_FALSE(MdlpStandIn::VerifyDetached(der, c.value.toUtf8() + "x", nullptr, false));
    }

    // The default engine with no store folder at all.
    ini()->SetMDLPCertStore(certs().Folder + QStringLiteral("no-such-store"));
    const auto [cls, msg] = Raised([&] { SignDataByEngine(0, hello, rsa, true); });
    EXPECT_TRUE(msg.startsWith(QStringLiteral("Не могу открыть реестр сертификатов (SignDataApi): "))) << msg.toStdString();
    // The real store comes back first, so the next error is about the missing certificate and not
    // about the store.
    ini()->SetMDLPCertStore(certs().StoreFolder);
    const auto [cls2, msg2] = Raised([&] { SignDataByEngine(0, hello, QString(40, QLatin1Char('B')), true); });
    EXPECT_TRUE(msg2.startsWith(QStringLiteral("Не найден искомый сертификат (SignDataApi): "))) << msg2.toStdString();
}

TEST_F(marking_client, AGostCertificateSignsDocumentsAndTheAuthenticationCode)
{
    const QString hello = QStringLiteral("Привет, мир");
    const QString sign = SignDataByEngine(0, hello, certs().GostThumbprint, true);
    QString out;
    EXPECT_EQ(OpenSslVerify(sign, hello.toUtf8(), &out), 0) << out.toStdString();
    // The signer's digest is the GOST one of the key.
    OpenSsl({QStringLiteral("cms"), QStringLiteral("-cmsout"), QStringLiteral("-print"), QStringLiteral("-engine"),
             QStringLiteral("gost"), QStringLiteral("-inform"), QStringLiteral("DER"), QStringLiteral("-in"),
             certs().Folder + QStringLiteral("sig.der")},
            &out);
    // Either spelling will do: the algorithm's short name, or the OID of the same 256-bit GOST
    // digest where openssl prints the number.
    EXPECT_TRUE(out.contains(QStringLiteral("md_gost12_256")) || out.contains(QStringLiteral("1.2.643.7.1.1.2.2")))
        << out.toStdString();

    ini()->SetMDLPThumbprint(org, certs().GostThumbprint);
    Authenticate();
    service->ClearRequests();
    // Shutting the client down and deleting the token cache file forces a new authentication.
    // Otherwise a token kept from the call above could be reused, and there would be no request to
    // inspect.
    DoneMarkingClient();
    QFile::remove(MDLPTokenCacheFileName());
    QString token;
    MDLPCreateToken(nullptr, token, org);
    const auto r = service->Requests(QStringLiteral("/api/v1/token"));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].Note, QStringLiteral("verified"));
    const QJsonObject body = QJsonDocument::fromJson(r[0].Body).object();
    // The signature is made over the text of the code, so the same field of the request serves as
    // the signed content.
    EXPECT_EQ(OpenSslVerify(body.value(QStringLiteral("signature")).toString(),
                            body.value(QStringLiteral("code")).toString().toUtf8(), &out),
              0)
        << out.toStdString();
}

TEST_F(marking_client, TheProvidersToolSignsInATemporaryFolderItLeavesNothingOf)
{
    QTemporaryDir tmp;
    // Temporary folders are now created under this private directory, where the test can look for
    // leftovers.
    qputenv("TMPDIR", QFile::encodeName(tmp.path()));
    const QString tool = tmp.path() + QStringLiteral("/csptest.sh");
    const QString args = tmp.path() + QStringLiteral("/args.txt");
    // Each script starts by writing its argument count and then every argument on its own line to
    // args.txt, followed by the body of the case. The file is closed before it is run, because
    // Linux refuses to execute a file still open for writing.
    auto writeTool = [&](const QString &body) {
        QFile f(tool);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '%1'\n").arg(args).toUtf8() + body.toUtf8());
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    };
    ini()->SetMarksCSPTool(tool);
    const QString rsa = certs().RsaThumbprint;
    const QString failed = QStringLiteral("Функция подписания (SignDataCSPTest) завершилась ошибкой: ");
    struct Case
    {
        const char *name;
        QString script, thumbprint, result, error;
    };
    // In the scripts $4 is the input file and $6 the result. The first copies the text and appends
    // SIG, giving ПриветSIG. Exit code 0 without a result file still counts as failure, and so
    // does code 2 with one.
    const std::vector<Case> cases = {
        {"writes and exits 0", "cp \"$4\" \"$6\"\nprintf 'SIG' >> \"$6\"\nexit 0\n", rsa,
         QStringLiteral("ПриветSIG"), {}},
        {"exits 0 without a result", "exit 0\n", rsa, {}, failed + QStringLiteral("0")},
        {"exits 2", "printf 'x' > \"$6\"\nexit 2\n", rsa, {}, failed + QStringLiteral("2")},
        {"bad thumbprint", "exit 0\n", QStringLiteral("12; rm -rf /"), {},
         failed + QStringLiteral("неверный отпечаток сертификата")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the record of the previous case, so a file found later proves that the tool ran
        // in this one.
        QFile::remove(args);
        writeTool(c.script);
        QString sign;
        const auto [cls, msg] = Raised([&] { SignDataCSPTest(QStringLiteral("Привет"), c.thumbprint, true, sign); });
        EXPECT_EQ(msg, c.error);
        EXPECT_EQ(sign, c.result);
        // Checked after failures as well as after success, as the working folder must go either
        // way.
        EXPECT_TRUE(QDir(tmp.path()).entryList({QStringLiteral("SIGNCSPTEST*")}, QDir::Dirs).isEmpty());
        if (c.thumbprint != rsa) {
            EXPECT_FALSE(QFile::exists(args)); // refused before the tool ran
            continue;
        }
        QFile a(args);
        ASSERT_TRUE(a.open(QIODevice::ReadOnly));
        const QStringList got = QString::fromUtf8(a.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The count line plus 11 arguments make 12 lines.
        ASSERT_EQ(got.size(), 12);
        EXPECT_EQ(got[0], QStringLiteral("11"));
        // Index 4 is the input file, since index 0 holds the count. Its folder has a varying name,
        // so the expected paths are built from it.
        const QString folder = QFileInfo(got[4]).path();
        EXPECT_TRUE(QFileInfo(folder).fileName().startsWith(QStringLiteral("SIGNCSPTEST{")));
        EXPECT_EQ(got.mid(1), (QStringList{QStringLiteral("-sfsign"), QStringLiteral("-sign"), QStringLiteral("-in"),
                                           folder + QStringLiteral("/sign_file"), QStringLiteral("-out"),
                                           folder + QStringLiteral("/sign_result"), QStringLiteral("-my"), rsa,
                                           QStringLiteral("-detached"), QStringLiteral("-base64"), QStringLiteral("-add")}));
    }
    // The directory is deleted when the test ends, so later tests must not inherit a path to it.
    qunsetenv("TMPDIR");
}
