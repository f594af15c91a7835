// The current visitors and the visitor window offscreen: the menu item and its rights, a scanned
// card, F3 after the locker, the database event, and a picture of a visitor window.
#include "ServiceJobsFixture.h"

#include "AppIniFile.h"
#include "EditCurrVisitorUnit.h"
#include "PrivateProgramFolder.h"
#include "RefCardForm.h"
#include "RefFormRegistry.h"
#include "RegisterClientsUnit.h"
#include "RegisterSettlementsUnit.h"
#include "RightsGate.h"
#include "ScannerReceiver.h"
#include "TestDirs.h"
#include "VisitJournalUnit.h"
#include "Visitors.h"
#include "VisitorsCurrentUnit.h"
#include "zvDBGridColumns.h"
#include "zvDBGridControl.h"
#include "zvdbGridSaver.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

// Works the list of current visitors and the visitor windows it owns, through the same entry
// points a user has: the menu's action handler, a scanned code, the row buttons and the window's
// own actions. There is one list at a time, reached through Instance(), so TearDown has to delete
// it or the next test would meet its state. Visitor windows are looked up as the list's direct
// children, which is how the tests tell a reused window from a second one. Outcomes are read from
// the datasets, the database and the port's records.
class clients_ui_Visitors : public ServiceJobsTest
{
protected:
    void SetUp() override
    {
        UsePrivateProgramFolder();
        ServiceJobsTest::SetUp();
        RegisterSettlementsWindows();
        RegisterClients();
        // The host is set last and removed in TearDown only after the windows are gone, so no
        // window outlives it.
        SetRefDialogHost(std::make_shared<TRefDialogHostQt>());
    }
    void TearDown() override
    {
        // Deleting null does nothing, so tests that never open the list pass here too. The windows
        // go before the base fixture is taken down, as they work with its data.
        delete TVisitorsCurrentForm::Instance(); // with the visitor windows it owns
        SetRefDialogHost(nullptr);
        ServiceJobsTest::TearDown();
    }
    TVisitorsCurrentForm *OpenList()
    {
        // Goes through the registered handler and not a constructor, so a missing registration
        // fails the test. In that case the result may be null, which callers assert against.
        TActionHandler h = FindActionHandler(QStringLiteral("ActionVisitorsCurrent"));
        EXPECT_TRUE(bool(h));
        if (h)
            h();
        return TVisitorsCurrentForm::Instance();
    }
    QList<TEditCurrVisitorForm *> VisitorWindows(TVisitorsCurrentForm *l)
    {
        // Only direct children count; a form nested deeper is not a window the list opened.
        return l->findChildren<TEditCurrVisitorForm *>(QString(), Qt::FindDirectChildrenOnly);
    }
    // Waits for the condition but gives up silently after the limit. A condition that is never
    // true turns it into a plain delay during which events are handled.
    static void Pump(const std::function<bool()> &done, int ms = 5000)
    {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
};

TEST_F(clients_ui_Visitors, MenuItemRightsAndTimer)
{
    // Set before the list is opened, since the window takes the interval from the settings; zero
    // must leave the timer stopped.
    GetAppIniFile()->SetCurrentVisitorsAutoRefreshInterval(0);
    TVisitorsCurrentForm *l = OpenList();
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->windowTitle(), QStringLiteral("Текущие посетители"));
    EXPECT_TRUE(l->ActionRefresh->isEnabled());
    EXPECT_TRUE(l->ActionInsert->isEnabled());
    EXPECT_TRUE(l->ActionOut->isEnabled());
    EXPECT_FALSE(l->TimerAutoRefresh->isActive());
    // A second use of the menu item brings up the same window.
    EXPECT_EQ(OpenList(), l);
    // ActionOut on an empty list opens a window for a new visitor.
    l->ActionOut->trigger();
    ASSERT_EQ(VisitorWindows(l).size(), 1);
    // Zero stands for no client chosen yet.
    EXPECT_EQ(VisitorWindows(l).front()->ClientID(), 0);
}

TEST_F(clients_ui_Visitors, ScannedCardAndF3AfterTheLocker)
{
    // The card must belong to the client before the scan, because the code is looked up in the
    // database.
    Exec(QStringLiteral("update orgs set barcode = '2000000000017' where id = :id"), {A});
    TVisitorsCurrentForm *l = OpenList();
    ASSERT_NE(l, nullptr);
    ASSERT_TRUE(InjectScannedCode(QStringLiteral("2000000000017")));
    ASSERT_EQ(VisitorWindows(l).size(), 1);
    TEditCurrVisitorForm *w = VisitorWindows(l).front();
    EXPECT_EQ(w->ClientID(), A);
    // The client has no row in visitors_current yet, so the window treats the visit as a new one.
    EXPECT_TRUE(w->FIsNewVisitor);
    // The same card brings up the same window.
    ASSERT_TRUE(InjectScannedCode(QStringLiteral("2000000000017")));
    EXPECT_EQ(VisitorWindows(l).size(), 1);

    // The locker number is only in the control until the close action writes it to the database.
    w->EditBoxNumber->setText(QStringLiteral("7"));
    w->ActionClose->trigger(); // F3
    EXPECT_EQ(Value(QStringLiteral("select box_number from visitors_current where id_orgs = :o"), {A}).toString(), QStringLiteral("7"));
    // The list shows the arrival although the test never reloads it: closing the visitor window
    // brings it up to date.
    EXPECT_EQ(l->CDS.RecordCount(), 1);
}

TEST_F(clients_ui_Visitors, AnotherAttachmentsArrivalReloadsTheList)
{
    TVisitorsCurrentForm *l = OpenList();
    ASSERT_NE(l, nullptr);
    // The list must be visible, because a hidden one ignores the event, as the end of this test
    // shows.
    l->show();
    Pump([] { return false; }, 300); // the first delivery carries no event
    // Taken after the pause, so that loads caused by opening and showing the window are not
    // mistaken for the event's.
    const int before = l->LoadCount;
    Exec(QStringLiteral("insert into visitors_current (id_orgs, box_number) values (:o, '5')"), {B});
    // The insert goes past the form, so only the event can bring the row in; the pump gives it
    // time to arrive.
    Pump([&] { return l->CDS.RecordCount() == 1; });
    EXPECT_GT(l->LoadCount, before);
    EXPECT_EQ(l->CDS.RecordCount(), 1);
    // Hidden, the event leaves the list alone.
    l->hide();
    const int hidden = l->LoadCount;
    // Called directly, so the unchanged counter is known at once. Waiting for a real event could
    // not tell "ignored" from "not yet delivered".
    l->EventArrived(QStringLiteral("VISITORS_CURRENT"));
    EXPECT_EQ(l->LoadCount, hidden);
}

TEST_F(clients_ui_Visitors, RowButtonsOpenTheClientsWindows)
{
    TVisitors::Arrive(A, QStringLiteral("7"));
    TVisitorsCurrentForm *l = OpenList();
    ASSERT_NE(l, nullptr);
    // The list is reloaded explicitly and the single row becomes current; the row buttons take
    // their client from it.
    l->Open();
    ASSERT_EQ(l->CDS.RecordCount(), 1);
    // The visit journal: not registered as a right, so the group's rule of the name decides.
    l->BtnVisitJournal->setEnabled(true);
    // Triggering a disabled action does nothing, hence the enabling just before, whatever the
    // rights decided.
    l->BtnVisitJournal->trigger();
    TVisitJournalForm *vj = nullptr;
    // The button hands back no pointer, so the journal is searched for among the application's
    // top-level windows.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *f = qobject_cast<TVisitJournalForm *>(w))
            vj = f;
    ASSERT_NE(vj, nullptr);
    // The journal opens already filtered by the client of the row.
    EXPECT_EQ(vj->GetIDORG(), A);
    delete vj;

    // Without a row the buttons that need one only warn.
    TVisitors::Leave(A);
    // Leave changes the database only; without this load the list would still hold the old row and
    // the warning would not come.
    l->Open();
    port().Clear();
    l->BtnContracts->setEnabled(true);
    l->BtnContracts->trigger();
    ASSERT_FALSE(port().Records(UiRecord::PrepareHint).isEmpty());
    EXPECT_EQ(port().Records(UiRecord::PrepareHint).back().Text, QStringLiteral("Не выбран контрагент"));
}

TEST_F(clients_ui_Visitors, VisitorWindowPicture)
{
    const qint64 kate = Id(QStringLiteral("insert into orgs (name, birthday, comments, is_out_orgs) values "
                                          "('Иванова Екатерина Сергеевна', :b, 'Абонемент на утро, предпочитает тренера Орлова', 1) returning id"),
                           {Variant::fromDateTime(dt::EncodeDate(1990, 3, 12))});
    // The portrait is drawn here, so the test needs no picture file.
    QImage photo(120, 150, QImage::Format_RGB32);
    photo.fill(QColor(210, 225, 240));
    {
        QPainter p(&photo);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(90, 60, 40));
        p.drawEllipse(QPoint(60, 55), 30, 36);
        p.setBrush(QColor(240, 205, 180));
        p.drawEllipse(QPoint(60, 62), 24, 28);
        p.setBrush(QColor(60, 100, 160));
        p.drawRoundedRect(20, 100, 80, 60, 20, 20);
    }
    // The image is encoded to PNG in memory: the buffer writes into this array, which is then
    // bound as the parameter for the image column.
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    photo.save(&buf, "PNG");
    Exec(QStringLiteral("insert into orgs_images (id_orgs, filename, image, is_main, packed_type) values (:o, 'photo.png', :i, 1, 0)"),
         {kate, Variant(png)});
    const qint64 type = Id(QStringLiteral("insert into out_orgs_contract_types (name, iscommon) values ('Безлимит утро', 1) returning id"));
    // Dates are relative to the current day, so the contract is 20 days old whenever the test
    // runs.
    Exec(QStringLiteral("insert into out_orgs_contracts (id_orgs, date_doc, date_start, number_doc, summary, id_out_orgs_contract_types, comments)"
                        " values (:o, current_date - 20, current_date - 20, 'К-118', 12000, :t, 'Оплата двумя частями')"), {kate, type});
    const qint64 pool = Service(QStringLiteral("Бассейн, группа"), 0, 600);
    const qint64 yoga = Service(QStringLiteral("Йога"), 0, 450);
    // The time is cut off, because the jobs are stored by day and the window lists those of today.
    const DateTime today = dt::DateOf(dt::Now());
    const qint64 j1 = Id(QStringLiteral("insert into service_job_journal (id_service_jobs, date_doc, time_start, time_end) values (:s, :d, '09:00', '10:00') returning id"),
                         {pool, Variant::fromDateTime(today)});
    Id(QStringLiteral("insert into service_job_journal (id_service_jobs, date_doc, time_start, time_end) values (:s, :d, '18:30', '19:30') returning id"),
       {yoga, Variant::fromDateTime(today)});
    // The client takes part only in the first job; the window must nevertheless list both of
    // today's.
    JobClient(j1, kate, 600);
    // A DateTime counts in days, so 1.25 / 24 puts the arrival an hour and a quarter ago.
    Exec(QStringLiteral("insert into visitors_current (id_orgs, box_number, dt_start) values (:o, '14', :t)"),
         {kate, Variant::fromDateTime(dt::Now() - 1.25 / 24)});

    TVisitorsCurrentForm *l = OpenList();
    ASSERT_NE(l, nullptr);
    TEditCurrVisitorForm *w = l->EditVisitor(kate);
    w->resize(1000, 620);
    w->show();
    // Lets the pending layout and paint events run before the window is grabbed.
    QCoreApplication::processEvents();
    // The row in visitors_current makes this an ongoing visit, unlike the scanned card of a client
    // who had none.
    EXPECT_FALSE(w->FIsNewVisitor);
    EXPECT_TRUE(w->LabPhoto->text().isEmpty()); // the photo loaded
    EXPECT_TRUE(w->LabBirthday->text().contains(QStringLiteral("скоро")));
    EXPECT_EQ(w->Visitor.CDS.RecordCount(), 1);
    // Both jobs of today are in this dataset, with and without the client's participation, while
    // the one above holds the single contract.
    EXPECT_EQ(w->Visitor.CDSall.RecordCount(), 2);
    EXPECT_EQ(w->EditBoxNumber->text(), QStringLiteral("14"));
    EXPECT_TRUE(w->ActionSearch->isVisible()); // the cash desk's client search is there
    // The variable overrides the place of the picture; unset or empty, it goes under the test's
    // binary directory.
    QString dir = qEnvironmentVariable("VEX_SCREENSHOT_DIR");
    if (dir.isEmpty())
        dir = vex::test::BinaryDir(u"/screenshots");
    // Saving does not create missing folders, so the path is made first.
    QDir().mkpath(dir);
    ASSERT_TRUE(w->grab().save(dir + QStringLiteral("/clients_visitor_window.png")));
}

namespace {
// Gives each column as "FIELD#Caption" in grid order. The field name is upper-cased, so its
// spelling in the grid does not matter, while the caption must match exactly, including the bar
// between group and column.
QStringList titlesOf(TzvDBGrid *g)
{
    QStringList out;
    for (int i = 0; i < g->Columns().Count(); ++i)
        out << g->Columns()[i]->FieldName().toUpper() + QLatin1Char('#') + g->Columns()[i]->Title().Caption;
    return out;
}
} // namespace

TEST_F(clients_ui_Visitors, VisitorGridsShowTheirDesignedColumnsAndFormats)
{
    const qint64 ann = Id(QStringLiteral("insert into orgs (name, is_out_orgs) values ('Петрова Анна', 1) returning id"));
    Exec(QStringLiteral("insert into out_orgs_contracts (id_orgs, date_doc, date_start, number_doc, summary, time_start, time_end)"
                        " values (:o, current_date - 5, current_date - 5, 'К-1', 0, '07:30', '12:00')"),
         {ann});
    const qint64 pool = Service(QStringLiteral("Бассейн"), 0, 600);
    Id(QStringLiteral("insert into service_job_journal (id_service_jobs, date_doc, time_start, time_end) values (:s, :d, '09:05', '10:00') returning id"),
       {pool, Variant::fromDateTime(dt::DateOf(dt::Now()))});
    TVisitorsCurrentForm *l = OpenList();
    ASSERT_NE(l, nullptr);
    TEditCurrVisitorForm *w = l->EditVisitor(ann);
    ASSERT_NE(w, nullptr);
    // The lists are compared as a whole, so a column that is missing, added, moved or renamed
    // fails the test.
    const QStringList contracts{
        "LAST_DT#Активность|Срок до", "LAST_DT_DAYS#Активность|Дней до", "SLEEPING_TAG#Активность|В заморозке",
        "TIME_START#Время|с..", "TIME_END#Время|до..", "SUMMARY#Оплата|Сумма", "SUMMARY_BALANCE#Оплата|Остаток",
        "SUMMARY_PAY#Оплата|Оплачено", "PAY_DEADLINE#Оплата|Срок", "NAME_OUT_ORGS_CONTRACT_TYPES#Договор|Тип",
        "ISCOMMON#Договор|Общий тип", "COMMENTS#Договор|Комментарий", "DATE_DOC#Договор|Дата", "NAME_SERVICE_JOBS#Услуга|Наим.",
        "SPEC_CHECKED_CNT#Услуга|Отпущено", "SPEC_BALANCE#Услуга|Остаток", "PRICE_SPEC#Услуга|Стоимость",
        "QUANTITY_SPEC#Услуга|Всего", "VISITORS_COUNT#Макс. количество визитов|Ограничение",
        "VISITORS_COUNT_FIXED#Макс. количество визитов|По факту", "VISITORS_COUNT_BALANCE#Макс. количество визитов|Остаток"};
    const QStringList jobs{"CHECK_THIS#Участвует", "SUMMARY_BALANCE#Остаток по оплате", "PAY_DEADLINE#Срок оплаты",
                           "TIME_START#Старт", "TIME_END#Окончание", "INFO#Информация", "CLIENTS_COUNT#Клиентов (расч)",
                           "REAL_CLIENTS_COUNT#Клиентов (реал.)", "NAME_SJ#Наименование", "IS_PERSONAL_SJ#Персон.",
                           "SUMMARY_THIS#Сумма", "SUMMARY_PAY#Оплачено", "NAME_PERFORMER#Исполнитель",
                           "NAME_STORAGE#Организация", "NAME_TYPE#Тип", "REAL_SUMMARY_ALL#Сумма по всем кл.",
                           "PRICE_SJ#Цена услуги", "REGDT_SJ#Зарегистрировано", "DATE_DOC#Дата"};
    EXPECT_EQ(titlesOf(w->GridMaster), contracts);
    EXPECT_EQ(titlesOf(w->GridAll1), jobs);
    EXPECT_EQ(w->GridMaster->Saver()->DesignVersion(), 1);
    EXPECT_EQ(w->GridAll1->Saver()->DesignVersion(), 1);

    // zero sums blank, times to the minute
    ASSERT_EQ(w->Visitor.CDS.RecordCount(), 1);
    // The contract was stored with a sum of 0, which must show as blank; trimming accepts a format
    // that leaves spaces.
    EXPECT_EQ(w->Visitor.CDS.FieldByName(QStringLiteral("SUMMARY"))->DisplayText().trimmed(), QString());
    EXPECT_EQ(w->Visitor.CDS.FieldByName(QStringLiteral("TIME_START"))->DisplayText(), QStringLiteral("07:30"));
    ASSERT_EQ(w->Visitor.CDSall.RecordCount(), 1);
    // The leading zero is kept and no seconds follow, as in the contract's time.
    EXPECT_EQ(w->Visitor.CDSall.FieldByName(QStringLiteral("TIME_START"))->DisplayText(), QStringLiteral("09:05"));
    EXPECT_EQ(w->Visitor.CDSall.FieldByName(QStringLiteral("PRICE_SJ"))->DisplayText(), QStringLiteral("600,00"));
}

TEST_F(clients_ui_Visitors, VisitWithoutAClientWarns)
{
    // Created without a parent and without the list, so TearDown would not reach it and the test
    // deletes it itself.
    auto *w = new TEditCurrVisitorForm(nullptr);
    // Both buttons must refuse alike; member pointers let one body try them in turn.
    for (auto click : {&TEditCurrVisitorForm::ButtonEditClick, &TEditCurrVisitorForm::ButtonCloseClick}) {
        // Cleared for each button, so exactly one warning is counted per click.
        port().Clear();
        (w->*click)();
        EXPECT_EQ(Alerts(mtWarning).join(QLatin1Char('\n')).count(QStringLiteral("Необходимо указать посетителя")), 1);
    }
    // A refused visit must leave no row behind, not even one without a client.
    EXPECT_EQ(Value(QStringLiteral("select count(*) from visitors_current")).toInt64(), 0);
    delete w;
}
