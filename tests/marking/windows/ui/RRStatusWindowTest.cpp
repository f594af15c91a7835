// The withdrawal registrar's status window against a registrar peer on 127.0.0.1: the registrar
// switched off, an answered and a failed request with the run going on, the styled log.
#include "MDLPRRStatusUnit.h"
#include "MarkingFixture.h"
#include "HttpStandIn.h"
#include "RRClient.h"
#include "TestTlsCertificates.h"

#include <QAction>
#include <QTextBlock>
#include <QTextEdit>
#include <atomic>

// TearDown puts back the client's seams, which are shared by all tests. One test points TickMs at
// a local variable of its own, so the hook must not outlive that test.
class RRStatusWindow : public marking_client
{
protected:
    void TearDown() override
    {
        ResetRRClientSeams();
        ini()->SetMDLPRRActive(false);
        marking_client::TearDown();
    }
    // Per block of the log: its text, and for a non-empty one its colour name and weight.
    static QStringList Blocks(const TMDLPRRStatusForm &w)
    {
        QStringList out;
        for (QTextBlock b = w.EditLog->document()->begin(); b.isValid(); b = b.next()) {
            if (b.text().isEmpty()) { // an empty block has no fragment to read
                out << QString();
                continue;
            }
            // The format is read from the first fragment only, which stands for the whole block. A
            // bold navy line "Старт" becomes "Старт|#000080|b", and a line of normal weight has no
            // last part.
            const QTextCharFormat f = b.begin().fragment().charFormat();
            out << b.text() + QLatin1Char('|') + f.foreground().color().name()
                       + (f.fontWeight() >= QFont::Bold ? QStringLiteral("|b") : QString());
        }
        return out;
    }
};

TEST_F(RRStatusWindow, SwitchedOffAsksNothing)
{
    ini()->SetMDLPRRActive(false);
    TMDLPRRStatusForm *w = ShowMDLPRRStatusForm();
    EXPECT_EQ(ShowMDLPRRStatusForm(), w); // one window
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Регистратор выбытия:"));
    w->findChild<QAction *>(QStringLiteral("BtnOpen"))->trigger();
    // The log ends with the message in red: no command is listed, so nothing was asked.
    EXPECT_EQ(Blocks(*w), (QStringList{"Старт|#000080|b", "", "Регистратор выбытия отключен на данном рабочем месте|#ff0000|b"}));
    EXPECT_TRUE(w->BtnOpen->isEnabled());
    delete w;
}

TEST_F(RRStatusWindow, AFailedRequestShowsItsStatusAndTheRunGoesOn)
{
    // The peer drops the first four characters of the target, so each answer names its command, as
    // in {"answer":"settings"}. Only the state request gets a 503 with a body that is not JSON,
    // and the log must show that body as it came.
    HttpStandIn peer([](const HttpStandInRequest &r) {
        HttpStandInAnswer a;
        a.Body = "{\"answer\":\"" + r.Target.mid(4) + "\"}";
        if (r.Target.endsWith("/state")) {
            a.Status = 503;
            a.Reason = "Service Unavailable";
            a.Body = "busy";
        }
        return a;
    }, GetTestTlsCertificates().ServerCert, GetTestTlsCertificates().ServerKey);
    ini()->SetMDLPRRActive(true);
    ini()->SetMDLPRRUser(QStringLiteral("u:p"));
    ini()->SetMDLPRRAddress(peer.Url(QStringLiteral("/")));
    std::atomic<qint64> now{0};
    // Each reading of the clock moves it on by one second: 1000, then 2000 and so on. Time limits
    // thus pass without real waiting. The window is declared after the counter and the peer, so it
    // is destroyed before them.
    RRClientSeams().TickMs = [&now] { return now.fetch_add(1000) + 1000; };
    RRClientSeams().SliceMs = 20;
    TMDLPRRStatusForm w;
    // Execute returns when the whole run is over, so the log can be read without waiting.
    w.Execute();
    const QString black = QStringLiteral("|#000000|b");
    EXPECT_EQ(Blocks(w), (QStringList{"Старт|#000080|b", "",
                                      "(1/3) Настройки интерфейсов обмена данными (GetSettings)|#008000|b", "",
                                      "Команда: settings" + black, "", "Статус ответа: 200" + black,
                                      "{\"answer\":\"settings\"}|#000000", "",
                                      "(2/3) Состояние РВ (RequestStatusRv)|#008000|b", "", "Команда: state" + black, "",
                                      "Статус ответа: 503" + black, "busy|#000000", "",
                                      "(3/3) Информация об устройстве (GetInformationRv)|#008000|b", "",
                                      "Команда: deviceInfo" + black, "", "Статус ответа: 200" + black,
                                      "{\"answer\":\"deviceInfo\"}|#000000", ""}));
    // Three requests for three commands: the failed one was neither repeated nor did it keep the
    // third from being sent.
    EXPECT_EQ(peer.Requests().size(), 3u);
}
