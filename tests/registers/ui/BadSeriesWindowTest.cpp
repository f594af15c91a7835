// The rejected-series window, the record editor and the search window, offscreen by object
// names on a small register; pictures of the three for a person when VEX_SCREENSHOT_DIR is set.
#include "../DetectedSeriesFixture.h"

#include "EditBadSeriesUnit.h"
#include "GoodsHooks.h"
#include "ModalSteps.h"
#include "RefFormRegistry.h"
#include "RegisterBadSeriesWindows.h"
#include "SearchInBadSeriesUnit.h"
#include "badseriesForm.h"
#include "p2RefGoodsUnit.h"
#include "p2RefUnit.h"
#include "zvDBGridControl.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTabWidget>

namespace {

// Pumps the event loop until Loading() turns false, at most 60 seconds. Running out of time fails
// nothing here: the caller's next check on the table does. The last processEvents lets work queued
// at the end of the load run before a test reads labels or rows.
void WaitWindowLoaded(TbadseriesForm *f)
{
    QElapsedTimer waited;
    waited.start();
    while (f->Loading() && waited.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QCoreApplication::processEvents();
}

// A window that lists goods, as the goods list does for the search window's hand-back.
class GoodsOwnerStandIn : public QWidget, public IzvRefControlInterface
{
public:
    // Zero means nothing has been handed back yet. The search test relies on this to tell filling
    // the result from moving between its rows.
    qint64 ID = 0;
    // The class name reported is that of the goods list, and the test expects a goods ID for this
    // owner where a TbadseriesForm owner gets a series ID.
    QString Cls = QStringLiteral("Tp2RefElementGoods");
    QString GetID() override { return QString::number(ID); }
    void SetID(const QString &v) override { ID = v.toLongLong(); }
    qint64 GetIDInt() override { return ID; }
    void SetIDInt(qint64 v) override { ID = v; }
    void Open() override {}
    bool FindRec(const QString &) override { return true; }
    void CheckSetIDEvent() override {}
    QString GetElementClassName() override { return Cls; }
    // The count is fixed at one, so GetMultiSelectID can ignore its index and answer with the
    // current ID.
    qint64 GetMultiSelectIDCount() override { return 1; }
    QString GetMultiSelectID(qint64) override { return GetID(); }
    QString GetFilterString() override { return {}; }
    void SetFilterString(const QString &) override {}
};

// Does nothing unless VEX_SCREENSHOT_DIR is set, so ordinary runs write no files. When it is set,
// the folder is created if needed and a failed save fails the test. The file name is read as
// Latin-1, so keep it to plain ASCII.
void Picture(QWidget *w, const char *file)
{
    const QString dir = qEnvironmentVariable("VEX_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    w->show();
    QCoreApplication::processEvents();
    QDir().mkpath(dir);
    EXPECT_TRUE(w->grab().save(QDir(dir).filePath(QString::fromLatin1(file))));
}

// Each test starts from the same 40 series under two letters, and the expected counts below follow
// from the remainders used in SetUp. Changing a remainder or the loop length means working out
// those counts again.
class registers_BadSeriesWindow : public registers_Detected
{
protected:
    qint64 L1 = 0, L2 = 0, Repeal = 0, Iod = 0, Aspirin = 0, Prod = 0;
    // The index is the loop counter of SetUp: Ids[5] is the series S105. Odd indexes belong to
    // letter L1, even ones to L2.
    QList<qint64> Ids;
    std::shared_ptr<IRefDialogHost> FOldHost;
    void SetUp() override
    {
        registers_Detected::SetUp();
        RegisterBadSeriesWindows();
        // SetRefDialogHost returns the host it replaces. It is kept so that TearDown can put it
        // back before the base fixture is torn down.
        FOldHost = SetRefDialogHost(std::make_shared<TRefDialogHostQt>());
        L1 = Letter(QStringLiteral("2024-01-10"), QStringLiteral("01И-100"));
        L2 = Letter(QStringLiteral("2024-03-10"), QStringLiteral("02И-200"));
        Repeal = Letter(QStringLiteral("2024-05-01"), QStringLiteral("Отмена-1"));
        Prod = Producer(QStringLiteral("Фарм"));
        Iod = Goods(QStringLiteral("Йодинол"), N(), V(Prod));
        Aspirin = Goods(QStringLiteral("Аспирин"), N(), V(Prod));
        // 40 series: registered, unregistered, repealed.
        for (int i = 0; i < 40; ++i) {
            // Odd i goes to L1 and even i to L2, 20 series each. The goods name is Aspirin's when
            // i divides by 3 and Iod's otherwise, so i = 3 gives S103 under L1 with the Aspirin
            // name.
            const qint64 s = Series(i % 2 ? L1 : L2, i % 3 ? QStringLiteral("Йодинол") : QStringLiteral("Аспирин"),
                                    QStringLiteral("S%1").arg(100 + i, 3));
            Ids << s;
            // Every fourth series is registered, 10 of the 40, and all of them have even i. The
            // letter L1 therefore has no registered series and lists one row for each of its
            // series.
            if (i % 4 == 0)
                Reg(s, i % 3 ? Iod : Aspirin, V(Prod));
            // Every fifth series is repealed: 0, 5, 10 and so on up to 35, 8 in all. Ids[5] is
            // thus repealed and under L1, which the repeal confirmation test needs.
            if (i % 5 == 0)
                Exec(QStringLiteral("update bad_series set id_bad_s_letters_repeal = :r where id = :id"), {V(Repeal), V(s)});
        }
        // The loop registered series 0 with Aspirin, as 0 divides by 3, so this second
        // registration differs in its goods. It turns 40 series into 41 listed rows.
        Reg(Ids[0], Iod, V(Prod)); // one series with two registrations
        // Gives the series the name of the producer Prod. Registration looks for goods by name and
        // producer, so both have to agree with the goods made above.
        Exec(QStringLiteral("update bad_series set name_producers = 'Фарм'"));
    }
    void TearDown() override
    {
        SetRefDialogHost(FOldHost);
        registers_Detected::TearDown();
    }
};

} // namespace

TEST_F(registers_BadSeriesWindow, ListCountersFiltersRepealAndLetterDeletion)
{
    auto *f = new TbadseriesForm;
    EXPECT_EQ(f->ComboSort->count(), 9);
    f->ActionOpen->trigger();
    WaitWindowLoaded(f);
    ASSERT_TRUE(f->Table.Active());
    EXPECT_EQ(f->Table.RecordCount(), 41) << "the series with two registrations shows twice";
    // The counters go by series and not by rows: 40 in total though 41 rows show. With 10
    // registered, 30 are left, and 30 / 40 gives 75,0%, written with a decimal comma.
    EXPECT_EQ(f->LabTotal->text(), QStringLiteral("40"));
    EXPECT_EQ(f->LabUnreg->text(), QStringLiteral("30"));
    EXPECT_EQ(f->LabPercent->text(), QStringLiteral("75,0%"));
    EXPECT_TRUE(f->LabUnreg->styleSheet().contains(QStringLiteral("red")));
    EXPECT_TRUE(f->ActionEdit->isEnabled());
    // The picture shows the repeal columns at the grid's right end beside the series.
    f->resize(1400, 620);
    f->show();
    QCoreApplication::processEvents();
    // The window has to be shown and its events handled first, because the scroll bar has its real
    // maximum only after the grid is laid out.
    f->Grid->horizontalScrollBar()->setValue(f->Grid->horizontalScrollBar()->maximum());
    Picture(f, "registers_bad_series_window.png");

    // The series filter, whole and similar.
    f->EditSeria->setText(QStringLiteral("s101"));
    f->ActionOpen->trigger();
    WaitWindowLoaded(f);
    EXPECT_EQ(f->Table.RecordCount(), 1);
    f->EditSeria->setText(QStringLiteral("s10"));
    f->CheckSeriaLike->setChecked(true);
    f->ActionOpen->trigger();
    WaitWindowLoaded(f);
    // The similar search finds S100 to S109, ten series, and S100 shows twice for its two
    // registrations, which makes 11 rows.
    EXPECT_EQ(f->Table.RecordCount(), 11);
    f->EditSeria->clear();

    // Our confirmation of a repeal: set, then cleared.
    f->SetLetter(L1);
    f->ActionOpen->trigger();
    WaitWindowLoaded(f);
    // Only the 20 series with odd i belong to L1. None of them is registered, so rows and the
    // total agree.
    EXPECT_EQ(f->Table.RecordCount(), 20);
    EXPECT_EQ(f->LabTotal->text(), QStringLiteral("20"));
    ASSERT_TRUE(f->FindRec(QString::number(Ids[5])));
    // The answer has to be queued before the action is triggered, since the action asks its
    // question while it runs. The same holds for the second pass and for the deletion of the
    // letter.
    port().PushAnswer(1);
    f->ActionCheckRepeal->trigger();
    WaitWindowLoaded(f);
    EXPECT_EQ(Value(QStringLiteral("select count(*) from bad_series_repeal_check where id = :id"), {V(Ids[5])}).toInt(), 1);
    // The list is loaded again after the action, so the row is looked up anew before the second
    // trigger. That trigger takes the confirmation away, and the table of confirmations ends up
    // empty.
    ASSERT_TRUE(f->FindRec(QString::number(Ids[5])));
    port().PushAnswer(1);
    f->ActionCheckRepeal->trigger();
    WaitWindowLoaded(f);
    EXPECT_EQ(Value(QStringLiteral("select count(*) from bad_series_repeal_check")).toInt(), 0);

    // Deleting the letter removes its series and only the current row of the list.
    ASSERT_TRUE(f->FindRec(QString::number(Ids[1])));
    port().PushAnswer(1);
    f->ActionDelLetter->trigger();
    // The list held 20 rows and loses just the current one, while the database no longer has any
    // series of L1. The other 19 rows stay on screen until the next load.
    EXPECT_EQ(f->Table.RecordCount(), 19);
    EXPECT_EQ(Value(QStringLiteral("select count(*) from bad_series where id_bad_s_letters = :l"), {V(L1)}).toInt(), 0);

    // The sort choice outlives the window.
    f->ComboSort->setCurrentIndex(2);
    WaitWindowLoaded(f);
    delete f;
    TbadseriesForm again;
    // The index is read from a second window made after the first was deleted, so the choice must
    // have been stored outside the window.
    EXPECT_EQ(again.ComboSort->currentIndex(), 2);
}

TEST_F(registers_BadSeriesWindow, RegistrationAddsMissingAndReRegistrationRebuilds)
{
    // A series whose name is written otherwise than in the goods book finds no goods: the alert
    // says so on every pass while it stays unregistered.
    Series(L2, QStringLiteral("Йодинол р-р 100 мл"), QStringLiteral("S900"));
    const QString notFound = QStringLiteral("\r\nНе найдено товаров по наименованию и производителю: 1 строк\r\n");
    auto *f = new TbadseriesForm;
    f->ActionOpen->trigger();
    WaitWindowLoaded(f);
    const int before = Value(QStringLiteral("select count(*) from bad_series_reg")).toInt();
    // Triggers the action and pumps events until the port holds the alert with the registration
    // header, then returns its text. After 60 seconds without one it returns an empty string. It
    // takes the first matching record, so the port has to be cleared between runs, or the alert of
    // the previous run would be returned at once.
    auto runReg = [&](QAction *a) {
        a->trigger();
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 60000 &&
               !std::any_of(port().Records().begin(), port().Records().end(), [](const UiRecord &r) {
                   return r.Call == UiRecord::PrepareHint && r.Header == QStringLiteral("Автоматическая регистрации реестра");
               }))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        for (const UiRecord &r : port().Records())
            if (r.Call == UiRecord::PrepareHint && r.Header == QStringLiteral("Автоматическая регистрации реестра"))
                return r.Text;
        return QString();
    };
    // Cuts the number out of the alert: the text after the label up to the next carriage return,
    // so a label followed by "12\r\n" gives 12. Without the label the result is 0, which is why
    // the first run is also checked for its opening words and for a total above zero.
    auto total = [](const QString &text) {
        return text.section(QStringLiteral("Зарегистрировано позиций: "), 1).section(QLatin1Char('\r'), 0, 0).toInt();
    };
    const QString first = runReg(f->ActionAutoReg);
    EXPECT_TRUE(first.startsWith(QStringLiteral("Операция перерегистрации по открытому списку завершена за "))) << first.toStdString();
    const int afterPlain = Value(QStringLiteral("select count(*) from bad_series_reg")).toInt();
    EXPECT_GT(total(first), 0);
    EXPECT_TRUE(first.contains(notFound)) << first.toStdString();
    EXPECT_EQ(afterPlain - before, total(first)) << "the alert counts the registrations written";
    port().Clear();
    const QString second = runReg(f->ActionAutoReg);
    // The first run registered everything it could match, so the second has nothing to add. The
    // S900 row still finds no goods and is reported again.
    EXPECT_EQ(total(second), 0);
    EXPECT_TRUE(second.contains(notFound)) << "registered rows are not counted: " << second.toStdString();
    EXPECT_EQ(Value(QStringLiteral("select count(*) from bad_series_reg")).toInt(), afterPlain) << "nothing missing any more";
    port().Clear();
    runReg(f->ActionReReg);
    // Re-registration: every listed series' registrations rebuilt by the procedure; the hand-made
    // duplicate of the first series goes.
    EXPECT_EQ(Value(QStringLiteral("select count(*) from (select id_bad_series, id_goods, id_producers, id_countries "
                                   "from bad_series_reg group by 1,2,3,4 having count(*) > 1)"))
                  .toInt(),
              0);
    f->close();
}

TEST_F(registers_BadSeriesWindow, EditorFromTheWindowStoresTheRecord)
{
    auto *f = new TbadseriesForm;
    f->ActionOpen->trigger();
    WaitWindowLoaded(f);
    ASSERT_TRUE(f->FindRec(QString::number(Ids[3])));
    // The handler is set up before the trigger because the editor is modal: the trigger returns
    // only after the dialog has closed, so the checks and input have to run from inside it.
    OnModal<TEditBadSeriesForm>([](TEditBadSeriesForm *d) {
        EXPECT_EQ(d->EditSeria->text(), QStringLiteral("S103"));
        EXPECT_EQ(d->EditSeria->maxLength(), 100);
        EXPECT_EQ(d->EditGoods->maxLength(), 250);
        d->EditSeria->setText(QStringLiteral(" A1"));
        d->EditGoods->setText(QStringLiteral("Бинт"));
        d->EditForm->setText(QStringLiteral("стер."));
        // Replaces the list of actions offered. It comes before the choice of one, so that the
        // chosen text is in the list, and it is what ends up in the ini value checked below,
        // joined with semicolons.
        d->EditActions({QStringLiteral("Изъять"), QStringLiteral("Вернуть поставщику")});
        d->EditAction->setCurrentText(QStringLiteral("Изъять"));
        d->EditCountry->setText(QStringLiteral("Индия"));
        Picture(d, "registers_bad_series_editor.png");
        d->accept();
    });
    f->ActionEdit->trigger();
    WaitWindowLoaded(f);
    // The leading blank of the series is stored as typed: only a series made up wholly of blanks
    // is refused, as the second half of the test shows.
    EXPECT_EQ(Rows(QStringLiteral("select seria, name, form, par_action, name_countries from bad_series where id = :id"),
                   {V(Ids[3])}),
              QStringList{" A1|Бинт|стер.|Изъять|Индия"});
    EXPECT_EQ(dm()->Ini()->ReadString(QStringLiteral("enums"), QStringLiteral("par_action"), QString()),
              QStringLiteral("Изъять;Вернуть поставщику"));

    // A series of blanks is refused and the dialog stays open until cancelled.
    OnModal<TEditBadSeriesForm>([](TEditBadSeriesForm *d) {
        d->EditSeria->setText(QStringLiteral("   "));
        d->accept();
        // Set up after the refused accept, so it meets the same dialog still open and cancels it.
        // Without it the modal dialog would wait for input and the trigger would not return.
        OnModal<TEditBadSeriesForm>([](TEditBadSeriesForm *again) { again->reject(); });
    });
    f->ActionEdit->trigger();
    // The value saved by the first edit is still there, so neither the refused accept nor the
    // cancel wrote the blanks.
    EXPECT_EQ(Value(QStringLiteral("select seria from bad_series where id = :id"), {V(Ids[3])}).toString(), QStringLiteral(" A1"));
    f->close();
}

TEST_F(registers_BadSeriesWindow, SearchFollowsTheGoodsListAndHandsRowsBack)
{
    ASSERT_TRUE(SearchInBadSeriesAvailable());
    GoodsOwnerStandIn goodsList;
    goodsList.show();
    goodsList.setFocus();
    QCoreApplication::processEvents();
    // The goods list's command: create and overwrite.
    SearchInBadSeries(true, true, QString(), 0, Iod);
    TSearchInBadSeriesForm *s = TSearchInBadSeriesForm::Instance();
    ASSERT_TRUE(s);
    s->SetProxyOwner(&goodsList);
    s->Find();
    const int forIod = s->Table.RecordCount();
    // More than one row is needed, since otherwise Next below would have no other row to move to
    // and nothing would be handed back.
    EXPECT_GT(forIod, 1);
    EXPECT_EQ(goodsList.ID, 0) << "filling the result hands nothing back";
    s->Table.Next();
    EXPECT_EQ(goodsList.ID, Iod) << "the goods list gets the registered goods";

    // Scrolling the goods list re-runs a goods-only search; the empty series stays empty.
    SearchInBadSeries(false, false, QStringLiteral("S100"), 0, Aspirin);
    EXPECT_TRUE(s->EditSeria->text().isEmpty());
    EXPECT_EQ(s->EditGoods->text(), QStringLiteral("Аспирин"));

    // Another owner gets the series ID.
    TbadseriesForm owner;
    s->SetProxyOwner(&owner);
    // The goods restriction and the goods name left by the earlier requests are both cleared, so
    // that only the series decides what is found.
    s->SetID_GoodsThis(0);
    s->EditGoods->clear();
    // The blank and the lower case are part of the check: even with the equality box ticked, this
    // has to find the stored S105.
    s->EditSeria->setText(QStringLiteral("s 105"));
    s->CheckSeriaEqual->setChecked(true);
    s->Find();
    ASSERT_EQ(s->Table.RecordCount(), 1);
    // Called directly because a single row leaves nothing to scroll to, and it is moving between
    // rows that hands back by itself.
    s->HandBack();
    EXPECT_EQ(owner.GetIDInt(), Ids[5]);
    s->CheckSeriaEqual->setChecked(false);
    s->EditSeria->setText(QStringLiteral("S10"));
    s->Find();
    Picture(s, "registers_bad_series_search.png");
    // Closed while goodsList and owner, both locals of this test, still exist, as the window has
    // been given each of them as its owner.
    s->close();
    QCoreApplication::processEvents();
}

TEST_F(registers_BadSeriesWindow, GoodsListOffersTheSearchWhileItIsInstalled)
{
    tP2RefGoodsForm *g = CreateRefForm<tP2RefGoodsForm>(nullptr);
    g->show();
    QCoreApplication::processEvents();
    // The action shows because SetUp registered the windows of this register, which makes the
    // search available to the goods list.
    ASSERT_TRUE(g->ActionFindInBadSEries->isVisible());
    EXPECT_TRUE(g->ActionFindInBadSEries->isEnabled());
    g->ActionFindInBadSEries->trigger();
    TSearchInBadSeriesForm *s = TSearchInBadSeriesForm::Instance();
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->isVisible());
    // Choosing a row moves the goods list, which follows with its own search request: that
    // request must not search again while the row is handed back.
    s->SetProxyOwner(g);
    s->SetID_GoodsThis(0);
    s->EditGoods->clear();
    // With goods and series both empty the search is unrestricted, which gives the several rows
    // that Last needs in order to move.
    s->Find();
    ASSERT_GT(s->Table.RecordCount(), 1);
    const int rows = s->Table.RecordCount();
    s->Table.Last();
    // If the request coming back from the goods list had searched again, the result would be
    // narrowed to the goods of the chosen row and the count would change.
    EXPECT_EQ(s->Table.RecordCount(), rows);
    s->close();
    g->close();
    QCoreApplication::processEvents();
}
