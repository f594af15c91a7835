// Failed logins of the HTTP JSON service: an address with ten failures within a minute waits a
// minute (429, Russian text) even with the right password; a name no user has is never written
// to the service's log, as it may be a password typed into the wrong field.
#include "HttpServiceFixture.h"

#include "Codepage.h"
#include "LogFileUnit.h"
#include "LoginThrottle.h"

#include <QFile>

TEST(core_LoginThrottle, TenFailuresWithinAMinuteBlockTheAddressForAMinute)
{
    TLoginThrottle t;
    const QString a = QStringLiteral("10.0.0.1"), b = QStringLiteral("10.0.0.2");
    // nine failures spread so that the first drops out of the minute before the tenth
    for (int i = 0; i < 9; ++i)
        t.Failed(a, i * 5000);
    EXPECT_FALSE(t.Blocked(a, 45000));
    t.Failed(a, 61000); // the one at 0 is out of the window: still nine
    EXPECT_FALSE(t.Blocked(a, 61000));
    t.Failed(a, 62000); // ten within the minute
    EXPECT_TRUE(t.Blocked(a, 62000));
    EXPECT_TRUE(t.Blocked(a, 121999));
    EXPECT_FALSE(t.Blocked(b, 62000)) << "another address is not held";
    EXPECT_FALSE(t.Blocked(a, 122000)) << "a minute after the last failure";
}

TEST_F(core_HttpService, TenWrongPasswordsMakeTheAddressWaitAndUnknownNamesStayOutOfTheLog)
{
    HttpLoginThrottle().Clear();
    const QString log = GetLogFilesDir() + QStringLiteral("httpserver.log");
    QFile::remove(log);
    // a password typed as the user name
    EXPECT_EQ(Curl(QStringLiteral("/TEST"), QByteArray(), cashierPassword, cashierPassword).Status, 401);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(Curl(QStringLiteral("/TEST"), QByteArray(), QStringLiteral("Кассир"), QStringLiteral("wrong%1").arg(i)).Status, 401) << i;
    const CurlAnswer right = Curl(QStringLiteral("/TEST"), QByteArray(), QStringLiteral("Кассир"), cashierPassword);
    EXPECT_EQ(right.Status, 429);
    EXPECT_EQ(right.Body, QStringLiteral("Слишком много неудачных попыток входа с этого адреса. Повторите попытку через минуту"));

    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << log.toStdString();
    const QString text = Codepage::toUnicode(f.readAll());
    EXPECT_FALSE(text.contains(cashierPassword)) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Отказ во входе: пользователь <неизвестный>"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Отказ во входе: пользователь \"Кассир\""))) << text.toStdString();
    HttpLoginThrottle().Clear();
    EXPECT_EQ(Curl(QStringLiteral("/TEST"), QByteArray(), QStringLiteral("Кассир"), cashierPassword).Status, 200);
}
