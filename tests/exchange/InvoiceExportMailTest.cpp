// The invoice export by e-mail: address checks, the SMTP stand-in on 127.0.0.1, the retry after a
// failed send, missing mail parameters and the refused mail processor.
#include "InvoiceExportFixture.h"

#include "AppIniFile.h"
#include "SmtpStandIn.h"

#include <gtest/gtest.h>

// Sends the fixture's invoice by e-mail to an SMTP server on the loopback address, then checks
// what arrived, what the user was asked and what is left on disk. Send builds a new exporter for
// each call and turns a thrown Exception into its text, so the tests compare plain strings. SetUp
// empties the mail settings, so a test that should reach the server has to call PointAt first.
class InvoiceExportMailTest : public InvoiceExportTest
{
protected:
    void SetUp() override
    {
        InvoiceExportTest::SetUp();
        // The test of missing mail parameters relies on this section being empty.
        GetAppIniFile()->EraseSection(QStringLiteral("internet"));
    }
    void TearDown() override
    {
        GetAppIniFile()->EraseSection(QStringLiteral("internet"));
        InvoiceExportTest::TearDown();
    }
    void PointAt(const SmtpStandIn &smtp)
    {
        TAppIniFile *ini = GetAppIniFile();
        ini->WriteString(QStringLiteral("internet"), QStringLiteral("smtpserver"), QStringLiteral("127.0.0.1"));
        ini->WriteInteger(QStringLiteral("internet"), QStringLiteral("smtpport"), smtp.Port());
        ini->WriteString(QStringLiteral("internet"), QStringLiteral("mymailaddress"), QStringLiteral("shop@x.ru"));
    }
    // Exports by the channel to the address; the error text, empty when none. The export folder
    // is recorded in Folder.
    QString Send(int channel, const QString &address)
    {
        TExportNaklToPel m(FDM.get());
        m.SetCurrentInvoice(false, Out);
        // Gives every export a fresh folder (export1, export2 and so on) and counts the requests,
        // so Made stays 0 when an export is refused before it asks for a folder.
        m.NewExportFolder = [this] {
            Folder = Tmp.filePath(QStringLiteral("export%1").arg(++Made));
            QDir().mkpath(Folder);
            return Folder;
        };
        m.OutputVariant = channel;
        m.Address = address;
        m.Body = QStringLiteral("Текст письма");
        try {
            m.DoExport();
            return QString();
        } catch (const Exception &e) {
            return e.message();
        }
    }
    QString Folder;
    int Made = 0;
};

TEST_F(InvoiceExportMailTest, exchange_MailAddressChecksAndDelivery)
{
    SmtpStandIn smtp;
    PointAt(smtp);
    // Blanks alone count as no address, and "@a.ru" fails for want of a name before the @. "a@b"
    // passes, so a dot in the domain is not required.
    struct Case { const char *address, *error; } cases[] = {
        {"", "Необходимо указать адрес получателя"},       {"  ", "Необходимо указать адрес получателя"},
        {"ab", "Адрес получателя имеет неверный формат"},   {"@a.ru", "Адрес получателя имеет неверный формат"},
        {"a@b", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(Send(eoMail, QString::fromUtf8(c.address)), QString::fromUtf8(c.error));
    }
    const auto messages = smtp.Messages();
    // Five calls but one message: the four refused addresses sent nothing.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].Rcpts, QList<QByteArray>{QByteArray("a@b")});
    const QByteArray data = messages[0].Data;
    EXPECT_TRUE(data.contains("12_05.03.2024.zip"));
    EXPECT_TRUE(data.contains("Subject: =?"));
    // The body travels as CP1251 in base64. These 12 characters make 12 bytes and so 16 base64
    // characters, with no padding.
    EXPECT_TRUE(data.contains(Codepage::toAnsi(QStringLiteral("Текст письма")).toBase64()));
    EXPECT_FALSE(QFileInfo::exists(Folder)) << "the packet files are removed after sending";
}

TEST_F(InvoiceExportMailTest, exchange_FailedSendRetriedOnceThenQuiet)
{
    SmtpStandIn smtp;
    smtp.Refuse("bad@x.ru");
    PointAt(smtp);
    // The answers are queued before the send, which takes them in this order.
    FPort->PushAnswer(1); // "Повторить"
    FPort->PushAnswer(2); // give up
    // Giving up is not an error for the caller: DoExport returns without throwing.
    EXPECT_EQ(Send(eoMail, QStringLiteral("bad@x.ru")), QString());
    const auto confirms = FPort->Records(UiRecord::Confirm);
    // One question after the first attempt and one after the retry.
    ASSERT_EQ(confirms.size(), 2);
    for (const UiRecord &r : confirms) {
        EXPECT_TRUE(r.Confirm_.Text.startsWith(QStringLiteral("Ошибка почты: "))) << r.Confirm_.Text.toStdString();
        EXPECT_EQ(r.Confirm_.OkText, QStringLiteral("Повторить"));
    }
    EXPECT_TRUE(smtp.Messages().empty());
    EXPECT_FALSE(QFileInfo::exists(Folder));
}

TEST_F(InvoiceExportMailTest, exchange_MissingMailParametersAndMailProcessorRefused)
{
    // No server configured and the parameters dialog cancelled.
    EXPECT_EQ(Send(eoMail, QStringLiteral("a@b.ru")), QStringLiteral("Необходимо сначала указать параметры почты"));
    for (const int channel : {int(eoMailProcessor), 7, int(eoNone)}) {
        SCOPED_TRACE(channel);
        EXPECT_EQ(Send(channel, QStringLiteral("a@b.ru")), QStringLiteral("Почта через MailProcessor недоступна на этой платформе"));
        // The same channels report the malformed address instead, so the address is checked before
        // the channel.
        EXPECT_EQ(Send(channel, QStringLiteral("@b.ru")), QStringLiteral("Адрес получателя имеет неверный формат"));
    }
    EXPECT_EQ(Made, 0) << "nothing was written";
}
