// The marking service set up from "Установки → Автоматизация → Маркировка" as a pharmacy does it:
// an exchange run before anything is set says once what is missing; the page takes the service's
// address and the certificate folder of a GOST key made with "openssl req"; the organisation
// whose marking ID is on its card is the one a request without an organisation authenticates.
#include "MarkingFixture.h"
#include "TestTlsCertificates.h"

#include "InterfaceParamsSaveUnit.h"
#include "MDLPExchangeRun.h"
#include "MDLPTokens.h"
#include "MDLPUtilsUnit.h"
#include "ParamsFramesShell.h"
#include "p2ParamProgUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

#include <openssl/bio.h>
#include <openssl/pem.h>

class MarkingSettingsPage : public marking_client
{
protected:
    void SetUp() override
    {
        marking_client::SetUp();
        ClearParamsFrames();
        RegisterShellParamsFrames();
        FPreviousQuit = SetParamsQuitHook([] {});
    }
    void TearDown() override
    {
        delete ParamProgForm();
        SetParamsQuitHook(FPreviousQuit);
        ClearParamsFrames();
        marking_client::TearDown();
    }
    QStringList Alerts() const
    {
        QStringList out;
        for (const HintSpec &h : port->OpenHints())
            out << (h.Header.isEmpty() ? h.Msg : h.Header + QStringLiteral(" | ") + h.Msg);
        return out;
    }
    TParamsQuitHook FPreviousQuit;
};

TEST_F(MarkingSettingsPage, TheServiceSetUpFromThePageAuthenticatesTheOrganisationOfTheCard)
{
    // A fresh workstation: nothing of the service set.
    ini()->SetMDLPHost(QString());
    ini()->SetMDLPCertStore(QString());
    ini()->SetMDLPCAFile(QString());
    ini()->SetMDLPThumbprint(org, QString());
    uib::UIBExecSQL(QStringLiteral("update orgs set mdlp_sys_id = null"), {}, db());

    // The exchange run says once what is missing and where it is set.
    port->CloseHints();
    MDLPLoadAndParseDocs();
    ASSERT_EQ(Alerts().size(), 1) << Alerts().join(u'\n').toStdString();
    EXPECT_TRUE(Alerts()[0].contains(QStringLiteral("Установки → Автоматизация → Маркировка"))) << Alerts()[0].toStdString();
    EXPECT_TRUE(service->Requests().empty());

    // A GOST key and a request for its certificate, made as a pharmacy's administrator would with
    // the GOST engine; the certificate issued by the CA the test service trusts.
    QTemporaryDir store;
    ASSERT_TRUE(store.isValid());
    const QString key = store.filePath(QStringLiteral("key.pem")), cert = store.filePath(QStringLiteral("cert.pem"));
    const QString csr = store.filePath(QStringLiteral("req.csr")), caKey = store.filePath(QStringLiteral("ca-key.pem"));
    ASSERT_EQ(OpenSsl({QStringLiteral("req"), QStringLiteral("-new"), QStringLiteral("-engine"), QStringLiteral("gost"),
                       QStringLiteral("-newkey"), QStringLiteral("gost2012_256"), QStringLiteral("-pkeyopt"), QStringLiteral("paramset:A"),
                       QStringLiteral("-nodes"), QStringLiteral("-keyout"), key, QStringLiteral("-out"), csr, QStringLiteral("-subj"),
                       QStringLiteral("/CN=Apteka na Sadovoy")}),
              0);
    {
        BIO *out = BIO_new_file(QFile::encodeName(caKey).constData(), "w");
        ASSERT_NE(out, nullptr);
        PEM_write_bio_PrivateKey(out, GetTestTlsCertificates().CAKey, nullptr, nullptr, 0, nullptr, nullptr);
        BIO_free(out);
    }
    ASSERT_EQ(OpenSsl({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-engine"), QStringLiteral("gost"),
                       QStringLiteral("-in"), csr, QStringLiteral("-CA"), certs().CAFile, QStringLiteral("-CAkey"), caKey,
                       QStringLiteral("-set_serial"), QStringLiteral("4242"), QStringLiteral("-out"), cert, QStringLiteral("-days"), QStringLiteral("2")}),
              0);
    QFile::remove(caKey);
    QFile::remove(csr);
    QString fingerprint;
    ASSERT_EQ(OpenSsl({QStringLiteral("x509"), QStringLiteral("-in"), cert, QStringLiteral("-noout"), QStringLiteral("-fingerprint"),
                       QStringLiteral("-sha1")},
                      &fingerprint),
              0);
    const QString thumbprint = fingerprint.section(QLatin1Char('='), 1).remove(QLatin1Char(':')).trimmed().toUpper();
    ASSERT_EQ(thumbprint.size(), 40) << fingerprint.toStdString();
    {
        // One PEM file of the store: the certificate and its key.
        QFile c(cert), k(key), both(store.filePath(QStringLiteral("apteka.pem")));
        ASSERT_TRUE(c.open(QIODevice::ReadOnly) && k.open(QIODevice::ReadOnly) && both.open(QIODevice::WriteOnly));
        both.write(c.readAll() + k.readAll());
    }
    QFile::remove(key);
    QFile::remove(cert);

    // The page: the working contour's address, the certificate folder, the service's CA.
    auto *f = new Tp2ParamProgForm;
    ASSERT_TRUE(f->SelectPath(QStringLiteral("Автоматизация: Маркировка")));
    QWidget *page = f->CurrentPage();
    auto *help = page->findChild<QLabel *>(QStringLiteral("LabelMDLPHelp"));
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->text().contains(QStringLiteral("ID организации в МДЛП (SYS_ID)")));
    QStringList engines;
    auto *sign = page->findChild<QComboBox *>(QStringLiteral("EditSignDataEngine"));
    for (int i = 0; i < sign->count(); ++i)
        engines << sign->itemText(i);
    EXPECT_FALSE(engines.join(u' ').contains(QStringLiteral("Capicom"))) << engines.join(u'|').toStdString();
    EXPECT_FALSE(page->findChild<QComboBox *>(QStringLiteral("EditCHZEngine"))->currentText().contains(QStringLiteral("WinHttp")));
    page->findChild<QLineEdit *>(QStringLiteral("EditMDLPHost"))->setText(service->Host());
    page->findChild<QLineEdit *>(QStringLiteral("EditMDLPCertStore"))->setText(store.path());
    page->findChild<QLineEdit *>(QStringLiteral("EditMDLPCAFile"))->setText(certs().CAFile);
    EXPECT_FALSE(page->findChild<QCheckBox *>(QStringLiteral("CheckMDLPSandbox"))->isChecked());
    sign->setCurrentIndex(0);
    port->PushAnswer(1);
    EXPECT_TRUE(f->DoSave());
    delete f;
    EXPECT_EQ(ini()->MDLPHost(), service->Host());
    EXPECT_EQ(ini()->MDLPCertStore(), store.path());
    // The certificate's thumbprint for the organisation, as "Наши организации в МДЛП" stores it.
    ini()->SetMDLPThumbprint(org, thumbprint);

    // A request for no organisation before any card has a marking ID: the card's field is named.
    const auto [cls, msg] = Raised([&] {
        QString r;
        MDLPQuery(QStringLiteral("t"), QString(), QString(), r, false, false, 0, nullptr, 0);
    });
    EXPECT_EQ(cls, QStringLiteral("EMDLP"));
    EXPECT_TRUE(msg.contains(QStringLiteral("Не указана организация с идентификатором в МДЛП (Справочники → Организации"))) << msg.toStdString();
    EXPECT_TRUE(service->Requests().empty());

    // The marking ID on the pharmacy's card: the token request reaches the service for it.
    uib::UIBExecSQL(QStringLiteral("update orgs set mdlp_sys_id = :s where id = :id"), {Variant(sysId), Variant(org)}, db());
    service->Script(QStringLiteral("/api/v1/t"), Answer(200, "ok"));
    QString r;
    const auto [failClass, failure] = Raised([&] { MDLPQuery(QStringLiteral("t"), QString(), QString(), r, false, false, 0, nullptr, 0); });
    QStringList notes;
    for (const StandInRequest &q : service->Requests())
        notes << q.Path + QStringLiteral(": ") + q.Note;
    EXPECT_EQ(failure, QString()) << notes.join(u'\n').toStdString();
    EXPECT_EQ(r, QStringLiteral("ok"));
    const auto auth = service->Requests(QStringLiteral("/api/v1/auth"));
    ASSERT_EQ(auth.size(), 1u);
    const QJsonObject body = QJsonDocument::fromJson(auth[0].Body).object();
    EXPECT_EQ(body.value(QStringLiteral("client_id")).toString(), QStringLiteral("cid"));
    EXPECT_EQ(body.value(QStringLiteral("user_id")).toString(), thumbprint);
    const auto token = service->Requests(QStringLiteral("/api/v1/token"));
    ASSERT_EQ(token.size(), 1u);
    EXPECT_EQ(token[0].Note, QStringLiteral("verified"));
    QString cached;
    GetCachedMDLPToken(cached, org);
    EXPECT_FALSE(cached.isEmpty());
    EXPECT_EQ(service->Requests(QStringLiteral("/api/v1/t")).at(0).Header("authorization"), QStringLiteral("token ") + cached);
}
