// The monitoring report window driven by object names: opening, filter, marks, totals, and a
// picture of coloured rows with both totals saved to /tmp/registers_mols_report.png.
#include "../MOLSFixture.h"

#include "Field.h"
#include "MOLS_RoszdravnadzorUnit.h"
#include "RegisterBadSeriesWindows.h"
#include "RightsGate.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>

#include "DateEdit.h"
#include "zvDBGridControl.h"

class registers_MOLSWindow : public registers_MOLS
{
protected:
    // Six report rows with one supplier. The quantity is 3 in each, so a total is three times the
    // sum of the prices.
    void Seed()
    {
        const qint64 sup = Id(QStringLiteral("insert into orgs (name, inn) values ('ООО Поставщик', '7701') returning id"));
        Exec(QStringLiteral("insert into stat_orgs (id_stat, name, inn) values (9001, 'Поставщик на сайте', '7701')"));
        const qint64 book = Book(1001, QStringLiteral("АНАЛЬГИН таб. 500мг"));
        // First, Price, Out and MaxOut are prices. Reg decides whether the row gets the book entry
        // or a null link, and Sel is the starting mark.
        struct R
        {
            const char *Name;
            double First, Price, Out, MaxOut;
            bool Reg;
            int Sel;
        } rows[] = {
            {"Анальгин таб. 500мг №10", 20, 25, 31, 35, true, 1},   {"Аспирин 100мг №20", 40, 50, 70, 60, true, 1},
            {"Бинт стерильный 7х14", 10, 12, 15, 0, false, 1},     {"Валидол таб. №10", 30, 35, 40, 45, true, 0},
            {"Глицин 100мг №50", 45, 52, 60, 58, false, 1},         {"Дротаверин 40мг №20", 15, 18, 22, 25, true, 1},
        };
        for (const R &r : rows) {
            const qint64 id = CurrRow(QString::fromUtf8(r.Name), r.Price, r.Out, r.Reg ? V(book) : N(), r.Sel, 3);
            // These columns are not among the arguments of CurrRow, so they are filled by a second
            // statement on the id it returned.
            Exec(QStringLiteral("update stat_curr set price_first = :f, max_price_out = :m, id_orgs = :o, price_registry = 38 "
                                "where id = :id"),
                 {Variant(r.First), Variant(r.MaxOut), V(sup), V(id)});
        }
    }
    // The name must be the action's exact object name: findChild gives null otherwise, and the
    // callers use the result at once.
    static QAction *Act(QWidget *w, const char *name) { return w->findChild<QAction *>(QLatin1String(name)); }
};

TEST_F(registers_MOLSWindow, OpensFiltersMarksAndShowsColouredRows)
{
    Seed();
    RegisterBadSeriesWindows();
    FindActionHandler(QStringLiteral("ActionMOLS_Roszdravnadzor"))();
    TMOLS_RoszdravnadzorForm *f = TMOLS_RoszdravnadzorForm::Instance();
    ASSERT_NE(f, nullptr);
    // Running the handler again must bring back the same window, not build a second one.
    FindActionHandler(QStringLiteral("ActionMOLS_Roszdravnadzor"))();
    EXPECT_EQ(TMOLS_RoszdravnadzorForm::Instance(), f);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Отчет в мониторинг ассортимента и цен на ЖНВЛП в Росздравнадзор (mols.roszdravnadzor.ru)"));
    EXPECT_EQ(f->Report.RecordCount(), 6);
    auto *sum = f->findChild<QLabel *>(QStringLiteral("LabSumma"));
    auto *sumOut = f->findChild<QLabel *>(QStringLiteral("LabSummaOut"));
    // All six out prices: (31 + 70 + 15 + 40 + 60 + 22) * 3 = 714.
    EXPECT_EQ(sumOut->text(), QStringLiteral("714,00"));
    // The filter with its start items: unregistered and marked.
    Act(f, "ActionHide")->trigger();
    // Бинт and Глицин are the rows with no book link and Sel 1. Валидол is unmarked but
    // registered, so it drops out as well.
    EXPECT_EQ(f->Report.RecordCount(), 2);
    // The sum follows the filter: (12 + 52) * 3 = 192.
    EXPECT_EQ(sum->text(), QStringLiteral("192,00"));
    // The price item filters rows, the totals stay.
    Act(f, "NFilterMax")->trigger();
    EXPECT_EQ(f->Report.RecordCount(), 1);
    // One row is listed now, yet the sum is still that of both Бинт and Глицин.
    EXPECT_EQ(sum->text(), QStringLiteral("192,00"));
    // Both actions are toggles, so a second trigger of each brings the six rows back.
    Act(f, "NFilterMax")->trigger();
    Act(f, "ActionHide")->trigger();
    EXPECT_EQ(f->Report.RecordCount(), 6);
    Act(f, "NSelAll")->trigger();
    // The marks are counted in the table itself, which shows that they are stored and not just
    // drawn.
    EXPECT_EQ(Value(QStringLiteral("select count(*) from stat_curr where isselected = 1")).toInt64(), 6);
    Act(f, "NSelInvert")->trigger();
    EXPECT_EQ(Value(QStringLiteral("select count(*) from stat_curr where isselected = 1")).toInt64(), 0);
    // Inverting from none marked gives all marked again. Валидол is then unmarked by SQL behind
    // the window's back, hence the refresh that follows.
    Act(f, "NSelInvert")->trigger();
    Exec(QStringLiteral("update stat_curr set isselected = 0 where name starting 'Валидол'"));
    Act(f, "SpButtonRefresh")->trigger();

    // Typing in the name column moves to the first name starting with the typed text.
    f->SearchKey(QChar(0x0413)); // "Г"
    // Глицин is the one seeded name that begins with this letter.
    EXPECT_TRUE(f->Report.FieldByName(QStringLiteral("NAME"))->AsString().startsWith(QStringLiteral("Глицин")));
    // No seeded name starts with "#" or with "Г#", so the typed text must not be kept.
    f->SearchKey(QLatin1Char('#'));
    EXPECT_TRUE(f->ThSearchBuffer->text().isEmpty());
    // A fixed date keeps the picture the same whatever day the test runs.
    f->EditDate->SetDate(dt::EncodeDate(2024, 3, 31));
    f->resize(1250, 420);
    f->show();
    // Pending layout and paint events are handled before the window is grabbed.
    QApplication::processEvents();
    EXPECT_TRUE(f->grab().save(QStringLiteral("/tmp/registers_mols_report.png")));
    f->close();
    QApplication::processEvents();
}

TEST_F(registers_MOLSWindow, NewReportAsksForTheDateThenGathersAndReopens)
{
    Seed();
    TMOLS_RoszdravnadzorForm f;
    // Zero stands for no date, which makes the action ask before it starts.
    f.EditDate->SetDate(0);
    // An empty date and Cancel: nothing changes.
    Ui->PushAnswer(2);
    Act(&f, "BtnNew")->trigger();
    EXPECT_FALSE(f.Gathering());
    EXPECT_EQ(Value(QStringLiteral("select count(*) from stat_curr")).toInt64(), 6);
    // OK to today, OK to every storage: the old rows give way to the gathered ones (none here).
    Ui->PushAnswer(1);
    // Answers are queued before the trigger, since the questions come up while it runs: the first
    // is for the date, this one for the storages.
    Ui->PushAnswer(1);
    Act(&f, "BtnNew")->trigger();
    EXPECT_EQ(f.EditDate->Date(), dt::Date());
    QElapsedTimer w;
    w.start();
    // Gathering goes on after the trigger returns and needs the event loop to finish. The 30
    // second limit keeps a stuck run from hanging the test, and the check after the loop tells a
    // timeout from a normal end.
    while (f.Gathering() && w.elapsed() < 30000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(f.Gathering());
    EXPECT_EQ(Value(QStringLiteral("select count(*) from stat_curr")).toInt64(), 0);
    // The report has to be open again though it has no rows.
    EXPECT_TRUE(f.Report.Active());
    EXPECT_EQ(f.Report.RecordCount(), 0);
}

TEST_F(registers_MOLSWindow, PointsTabLoadsTogglesAndDeletes)
{
    QFile file(Work.filePath(QStringLiteral("points.csv")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("org_id;orgnm;orgaddress;orginn\r\n77;Аптека;Адрес;7701\r\n78;Киоск;Адрес 2;7702\r\n");
    // Closing flushes the text to disk before LoadBook reads the file by name.
    file.close();
    TMOLS_RoszdravnadzorForm f;
    f.PageControl->setCurrentWidget(f.TabBooks);
    f.BooksControl->setCurrentIndex(0);
    f.LoadBook(0, file.fileName());
    EXPECT_EQ(f.Books[0].RecordCount(), 2);
    EXPECT_EQ(AlertTexts(mtInformation).last(), QStringLiteral("Процедура импорта завершена"));
    // The double click and the deletion below carry no id, so point 77 has to be made current
    // first.
    ASSERT_TRUE(f.Books[0].Locate(QStringLiteral("ID_STAT"), V(77)));
    // A freshly loaded point is unchecked: the first double click sets ischecked to 1 and the
    // second returns it to 0.
    f.BookGrids[0]->OnDblClick();
    EXPECT_EQ(Value(QStringLiteral("select ischecked from stat_storages where id_stat = 77")).toInt64(), 1);
    f.BookGrids[0]->OnDblClick();
    EXPECT_EQ(Value(QStringLiteral("select ischecked from stat_storages where id_stat = 77")).toInt64(), 0);
    // The confirmation of the deletion, queued ahead of the trigger.
    Ui->PushAnswer(1);
    Act(&f, "ActionDelete")->trigger();
    EXPECT_EQ(Value(QStringLiteral("select count(*) from stat_storages where id_stat = 77")).toInt64(), 0);
    // Point 78 is left, and the open list shows it without a refresh by the test.
    EXPECT_EQ(f.Books[0].RecordCount(), 1);
}
