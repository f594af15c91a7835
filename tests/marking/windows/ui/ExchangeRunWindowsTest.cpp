// The exchange commands of the "Маркировка" menu run from the main window against the stand-in:
// the exchange run with its stage alerts, the processing dialogs and their reports, the sending
// runs' summaries, the check of secondary receipts, and the journals' "Обработать".
#include "DateEdit.h"
#include "InterfaceUserProgram.h"
#include "EventLoopWait.h"
#include "MDLPExchangeRunDialogs.h"
#include "MDLPExchangeSeed.h"
#include "MDLPIncomeUnit.h"
#include "MainVexlagerUnit.h"
#include "MarkingFixture.h"
#include "ModalSteps.h"
#include "QtUiPort.h"
#include "RegisterMarkingWindows.h"
#include "zvDBGridControl.h"

#include <QAction>
#include <QApplication>
#include <QPainter>
#include <QRadioButton>
#include <QAbstractItemView>
#include <QScreen>
#include <QScrollBar>

// Triggers the exchange actions of a real main window and checks what the user gets: alerts,
// parameter dialogs and results stored in the database. SetUp seeds the database and sets the user
// as logged in before a test creates the form, and TearDown takes back the settings that outlast a
// test. Dialogs are answered by OnModal handlers, which must be set before trigger(), since a
// modal dialog holds that call until it is closed. The second test draws the alerts with the Qt
// port and saves pictures of the run and of the processed journal.
class ExchangeRunWindows : public marking_client
{
protected:
    // The seed has no database of its own: SetUp must assign Db before the first call that writes
    // through it.
    ExchangeSeed s{};
    void SetUp() override
    {
        marking_client::SetUp();
        RegisterMarkingWindows();
        s.Db = db();
        s.Places(org);
        s.InRow(s.InInvoice(), QStringLiteral("x"));
        // Logged in: the main window enables what needs the database only then.
        UserProgram()->SetLogged(true);
    }
    void TearDown() override
    {
        // The login state is reached through UserProgram() and not through the form, so it would
        // stay set for the next test.
        UserProgram()->SetLogged(false);
        marking_client::TearDown();
        // The main window sets the format from the local settings; the next tests expect the Russian one.
        SetProcessFormatSettings(RussianFormatSettings());
    }
    // Joins header and message as "header | message", or gives the message alone when there is no
    // header. The expected texts below are written in that form.
    QStringList Alerts() const
    {
        QStringList out;
        for (const HintSpec &h : port->OpenHints())
            out << (h.Header.isEmpty() ? h.Msg : h.Header + QStringLiteral(" | ") + h.Msg);
        return out;
    }
};

TEST_F(ExchangeRunWindows, TheMenuCommandsRunFromTheMainWindow)
{
    TMainVexlagerForm form;
    form.show();
    // Here the commands are only checked for being present and enabled. Seven are run by the cases
    // below, two open dialogs later in this test, and ActionMDLPCheckIncomeDocs is run by the
    // screenshot test.
    const char *const actions[] = {"ActionMDLPCheckIncomeDocs", "ActionMDLPParseIncomeDocs",  "ActionMDLPParseOutcomeDocs",
                                   "ActionMDLPParseOutcometickets", "ActionMDLPOutcomeAll", "ActionMDLPOutcome416",
                                   "ActionMDLPOutcome431",       "ActionMDLPOutcome701Out",    "ActionMDLPOutcome701Out1",
                                   "ActionMDLPOutcome701In",     "ActionCheckMarkStatusSecondary"};
    for (const char *name : actions) {
        SCOPED_TRACE(name);
        QAction *a = form.Action(QString::fromLatin1(name));
        ASSERT_NE(a, nullptr);
        EXPECT_TRUE(a->isEnabled());
    }
    struct Case
    {
        const char *action;
        QString alert; // the last alert afterwards
    };
    // Nothing waiting to be sent has been seeded, so the counts are all 0. The texts are compared
    // in full, down to the \r without \n in the last one.
    const Case cases[] = {
        {"ActionMDLPOutcome416", QStringLiteral("Отправлено запросов на обратный акцепт поставщикам: 0 из 0, ошибок: 0")},
        {"ActionMDLPOutcome431", QStringLiteral("Отправлено запросов на внутреннее перемещение): 0 из 0, ошибок: 0")},
        {"ActionMDLPOutcome701Out", QStringLiteral("Отправлено подтверждений на запросы обратного акцепта: 0 из 0, ошибок: 0")},
        {"ActionMDLPOutcome701Out1", QStringLiteral("Отправлено подтверждений на запросы обратного акцепта: 0 из 0, ошибок: 0")},
        {"ActionMDLPOutcome701In", QStringLiteral("Отправлено подтверждений на запросы прямого акцепта: 0 из 0, ошибок: 0")},
        {"ActionCheckMarkStatusSecondary", QStringLiteral("Проверка статусов марок во вторичных приходах | Проверено: 0, изменено: 0")},
        {"ActionMDLPOutcomeAll", QStringLiteral("Отправка подтверждений прямых акцептов завершена\rДокументов: 0 из всего: 0, ошибок: 0")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.action);
        // Without this the last alert could still be the one from the command before, and a
        // command that shows nothing would go unnoticed.
        port->CloseHints();
        form.Action(QString::fromLatin1(c.action))->trigger();
        // An ASSERT, because back() may not be called on an empty list.
        ASSERT_FALSE(Alerts().isEmpty());
        EXPECT_EQ(Alerts().back(), c.alert);
    }

    // The incoming processing asks its parameters; Cancel ends the command.
    const qint64 notice = s.Notice(QStringLiteral("601"), Notice601(PackUnion(NoticeSgtin(1))), org);
    port->CloseHints();
    // The handler serves one dialog, so the second trigger below gets a handler of its own.
    OnModal<TParseJournalDialogForm>([](TParseJournalDialogForm *d) { d->reject(); });
    form.Action(QStringLiteral("ActionMDLPParseIncomeDocs"))->trigger();
    EXPECT_TRUE(Alerts().isEmpty());
    OnModal<TParseJournalDialogForm>([](TParseJournalDialogForm *d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Запрос параметров обработки документов:"));
        EXPECT_TRUE(d->CheckOnlyNew->isChecked());
        d->accept();
    });
    form.Action(QStringLiteral("ActionMDLPParseIncomeDocs"))->trigger();
    // The one document is the notice seeded above. The list is compared as a whole, so a second
    // alert would fail the test too.
    EXPECT_EQ(Alerts(), QStringList{QStringLiteral("Обработка входящих документов завершена\r\nОбработано: 1 из 1, ошибок: 0")});
    EXPECT_EQ(s.Result(notice).first, 1);

    // Tickets: from today six calendar months back by default.
    port->CloseHints();
    OnModal<TParseJournalTicketsDialogForm>([](TParseJournalTicketsDialogForm *d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Запрос параметров обработки тикетов исходящих документов:"));
        EXPECT_EQ(d->EditDAteStart->Date(), dt::IncMonth(dt::Date(), -6));
        d->accept();
    });
    form.Action(QStringLiteral("ActionMDLPParseOutcometickets"))->trigger();
    EXPECT_EQ(Alerts(), QStringList{QStringLiteral("Обработка исходящих тикетов завершена | Тикетов: 0, обработано: 0, ошибки: 0, пропущено: 0")});
}

TEST_F(ExchangeRunWindows, ScreenshotsOfTheExchangeRunAndTheProcessedJournal)
{
    // Two notices with different document numbers, so that the run has more than one document to
    // process and the journal more than one row to show.
    s.Notice(QStringLiteral("601"), Notice601(PackUnion(NoticeSgtin(1))), org, QStringLiteral("DOC-OK"));
    s.Notice(QStringLiteral("601"), Notice601(PackUnion(NoticeSgtin(2)), "601", "move_order_notification", QStringLiteral("N-404")), org,
             QStringLiteral("DOC-MISS"));
    MarksSeed{db()}.Storage(QStringLiteral("11"), QString(), org);
    TMainVexlagerForm form;
    form.move(0, 0);
    form.resize(1000, 700);
    form.show();
    {
        // The alerts drawn as the program draws them.
        TQtUiScope qtAlerts;
        // The alerts go to the Qt port only inside this block; at its end the scope object is
        // destroyed, before the journal is opened.
        form.Action(QStringLiteral("ActionMDLPCheckIncomeDocs"))->trigger();
        // Gives the new windows a chance to be laid out and painted before they are grabbed.
        QApplication::processEvents();
        QPixmap shot;
        if (QGuiApplication::platformName() == QLatin1String("xcb")) {
            // Under Xvfb the whole screen: the window and the alerts beside it.
            WaitUntil([] { return false; }, 300);
            shot = QGuiApplication::primaryScreen()->grabWindow(0);
        } else {
            shot = form.grab();
            // The painter lives only in this branch, so it has finished with the pixmap by the
            // time the picture is saved.
            QPainter p(&shot);
            int y = 10;
            // Without a common screen the alerts are pasted in one by one at the right edge. The
            // size limit keeps larger windows out of the picture. The first alert goes to y = 10;
            // if it is 80 high, the next one goes to y = 94.
            for (QWidget *top : QApplication::topLevelWidgets())
                if (top != &form && top->isVisible() && top->width() < 700 && top->height() < 400) {
                    p.drawPixmap(QPoint(shot.width() - top->width() - 10, y), top->grab());
                    y += top->height() + 4;
                }
        }
        EXPECT_TRUE(shot.save(MarkingShotDir() + QStringLiteral("mdlp_exchange_run.png")));
    }
    // Both notices must carry a result, the one with number N-404 included; the query does not ask
    // whether it was a success.
    EXPECT_EQ(s.Count(QStringLiteral("select count(*) from mdlp_income_docs where result_processed is not null")), 2);

    auto *journal = new TMDLPIncomeForm;
    journal->resize(1100, 500);
    journal->show();
    // Date 0 lies far before the seeded notices, so the lower limit does not hide them.
    journal->EditMinDate->SetDate(0);
    journal->ActionOpen->trigger();
    // ActionOpen returns before the rows are there. A picture taken at once could show an empty
    // grid.
    ASSERT_TRUE(WaitUntil([&] { return !journal->Loading(); }));
    // The processing columns lie at the right end of the grid.
    for (QAbstractItemView *v : journal->findChildren<QAbstractItemView *>())
        v->horizontalScrollBar()->setValue(v->horizontalScrollBar()->maximum());
    QApplication::processEvents();
    EXPECT_TRUE(journal->grab().save(MarkingShotDir() + QStringLiteral("mdlp_income_processed.png")));
    delete journal;
}
