// The glossary window, the code search dialog "Поиск:" and the letters list on a real database,
// offscreen: the glossary window follows a list while it scrolls, the search dialog's modes,
// Enter, idle fetching, layouts and bounds, text dropped on the search field, creating a record
// pre-filled from the outside row, the letters' wait window, and screenshots of the dialog over
// an import row (build/screenshots).
#include "../RefTestSupport.h"

#include "AppIniFile.h"
#include "FindCodeUnit.h"
#include "MemDataSet.h"
#include "RefListDataSet.h"
#include "TestDirs.h"
#include "zvDBGridColumns.h"
#include "zvWaitUnit1.h"
#include "PrivateProgramFolder.h"
#include "RefListDataSet.h"
#include "p2ProdGlossaryUnit.h"
#include "p2RefLabLettersUnit.h"
#include "p2RefProducersUnit.h"
#include "p2RegisterUnit.h"
#include "zvDBGridControl.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QLabel>
#include <QMimeData>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include <algorithm>

// The goods element as this library's tests see it: the table and an edit form the scripted host
// makes.
class TestGoodsElement : public TzvRefElement
{
public:
    explicit TestGoodsElement(QObject *o = nullptr) : TzvRefElement(o) {}
    QString TableName() const override { return QStringLiteral("GOODS"); }
    QString GetEditFormClass() const override { return QStringLiteral("TTestEditGoodsForm"); }
};

// Lets the dialog's idle moments run until every row of its result is in.
void settle(TFindCodeForm *f)
{
    // The label is waited for as well as the query because the step that brings the last rows
    // still shows a count: with 2500 rows the label reads "2500" and only one further step empties
    // it. A closed query ends the wait at once. After 20 seconds the loop gives up without
    // reporting anything, so callers check the row count themselves.
    QElapsedTimer t;
    t.start();
    while (f->Query->Active() && (!f->Query->AllFetched() || !f->LabFetched->text().isEmpty()) && t.elapsed() < 20000)
        QApplication::processEvents();
}

QString screenshotPath(const QString &name)
{
    const QString dir = vex::test::BinaryDir(u"/screenshots");
    // Saving a picture does not create missing directories, so the directory is made here; mkpath
    // does no harm when it already exists.
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name;
}

// The fixture fills the database with a small set of records that the counts in the tests rely on.
// Байер has a country and two glossary entries, Акрихин has neither. Three goods start with
// "Аспирин", and two of them have exactly the same name, so only the producer tells those apart. A
// record added here changes the expected counts of several tests.
class references_glossary_ui : public RefFixture
{
protected:
    qint64 germany = 0, bayer = 0, akrikhin = 0, aspirin = 0;
    void SetUp() override
    {
        // Called before the base set-up, so that the base already runs with the private folder in
        // force.
        UsePrivateProgramFolder();
        RefFixture::SetUp();
        germany = insertId(QStringLiteral("insert into countries (name) values ('Германия') returning id"));
        bayer = insertId(QStringLiteral("insert into producers (name, id_countries) values ('Байер', :c) returning id"), {germany});
        akrikhin = insertId(QStringLiteral("insert into producers (name) values ('Акрихин') returning id"));
        // Same name as the next record but another producer. Its id is not kept, because the tests
        // look for the Байер one and this record is the wrong match they must not land on.
        insertId(QStringLiteral("insert into goods (name, id_producers) values ('Аспирин', :p) returning id"), {akrikhin});
        aspirin = insertId(QStringLiteral("insert into goods (name, id_producers) values ('Аспирин', :p) returning id"), {bayer});
        insertId(QStringLiteral("insert into goods (name, id_producers) values ('Аспирин Кардио', :p) returning id"), {bayer});
        // Two outside names lead to the same producer, and the second has no country. The glossary
        // window therefore shows two rows for Байер, and a search for 'Bayer AG' from 'Germany'
        // has an entry to find.
        exec(QStringLiteral("execute procedure save_glossary_producers('Bayer AG', 'Germany', :id)"), {bayer});
        exec(QStringLiteral("execute procedure save_glossary_producers('Bayer Pharma', null, :id)"), {bayer});
    }
    void TearDown() override
    {
        // The glossary window is reached through a global function and belongs to no test.
        // Deleting null is harmless, so tests that opened none need no special case. The window
        // carries a query of its own, so it goes before the base tears down the rest.
        delete GlossaryForm();
        RefFixture::TearDown();
    }
    // The registration's search dialog over an outside row, shown (the registration owns it).
    static TFindCodeForm *showOverRow(TxpRegister &reg, const QString &name, const QString &producer, const QString &country)
    {
        reg.NameValue = name;
        reg.NameProducerValue = producer;
        reg.NameCountryVAlue = country;
        // Since reg takes the dialog over, the returned pointer is good only as long as reg lives.
        // Callers keep reg as a local declared before the pointer and do not delete the dialog.
        auto *f = new TFindCodeForm(&reg);
        reg.SetFindForm(f);
        // SetFields derives the search text from the outside row, so the three values above have
        // to be in reg before this call.
        f->SetFields();
        f->show();
        return f;
    }
};

TEST_F(references_glossary_ui, GlossaryWindowFollowsTheProducersListAndDeletes)
{
    std::unique_ptr<tP2RefProducersForm> list(CreateRefForm<tP2RefProducersForm>(nullptr));
    list->show();
    ASSERT_TRUE(list->BtnGlossary->isEnabled());
    list->Table->First();
    const qint64 first = list->Table->FieldByName(QStringLiteral("ID"))->AsLargeInt();
    list->BtnGlossary->click();
    TGlossaryForm *g = GlossaryForm();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->GlossaryType(), gtProducer);
    EXPECT_EQ(g->ID(), QString::number(first));
    list->Table->Next();
    const qint64 second = list->Table->FieldByName(QStringLiteral("ID"))->AsLargeInt();
    ASSERT_NE(first, second);
    // No events are processed between the move and this check, so the window has to follow within
    // the move itself and not at some later moment.
    EXPECT_EQ(g->ID(), QString::number(second));
    list->Table->Locate(QStringLiteral("ID"), Variant(bayer));
    EXPECT_EQ(g->windowTitle(), QStringLiteral("Глоссарий: %1: Байер").arg(bayer));
    ASSERT_EQ(g->Query->RecordCount(), 2);
    // The first row is the entry saved with 'Germany', which comes back in upper case; the entry
    // without a country comes after it.
    g->Query->First();
    EXPECT_EQ(g->Query->FieldByName(QStringLiteral("name2"))->AsString(), "GERMANY");
    // Deletes the current row. The two checks below look at different places: the window's own
    // rows go from 2 to 1, and so does the table in the database.
    g->N1Click();
    EXPECT_EQ(g->Query->RecordCount(), 1);
    EXPECT_EQ(count(QStringLiteral("producers_glossary")), 1);
    // An empty id stands for no record. The title keeps its pattern with both parts blank, and the
    // rows of the last producer must not remain.
    g->SetID(QString());
    EXPECT_EQ(g->windowTitle(), "Глоссарий: : ");
    EXPECT_EQ(g->Query->RecordCount(), 0);
}

TEST_F(references_glossary_ui, SearchDialogOverAnImportRow)
{
    TxpRegister reg;
    reg.PriceValue = QStringLiteral("123,45");
    reg.PlaceCapValue = QStringLiteral("10");
    TFindCodeForm *f = showOverRow(reg, QStringLiteral("  Аспирин табл. 500мг №10 "), QStringLiteral("Байер"), QStringLiteral("Германия"));
    // The search text is the outside name cut down: the outer spaces, the form, the dose and the
    // pack number are gone, which leaves one word that can match the book's own names.
    EXPECT_EQ(f->EditName->text(), "Аспирин");
    // isVisible is true only when the parents are shown too, so these checks depend on showOverRow
    // having shown the dialog.
    EXPECT_TRUE(f->stNameProducer->isVisible());
    EXPECT_TRUE(f->stNameCountry->isVisible());
    // The click both chooses the mode and runs the search. All three goods start with "Аспирин",
    // hence the 3 below.
    f->BtnDoStarting->click();
    settle(f);
    ASSERT_EQ(f->Query->RecordCount(), 3);
    // Placed on the row of the outside producer and country.
    EXPECT_EQ(f->Query->FieldByName(QStringLiteral("ID"))->AsLargeInt(), aspirin);
    EXPECT_TRUE(f->LabSpeed->text().endsWith(QStringLiteral("c.")));
    QApplication::processEvents();
    EXPECT_TRUE(f->grab().save(screenshotPath(QStringLiteral("references_find_code_dialog.png"))));

    // Text dropped onto the search field brings the whole outside name, not what was dragged.
    QMimeData dragged;
    dragged.setText(QStringLiteral("кардио"));
    QDragEnterEvent enter(f->EditName->rect().center(), Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(f->EditName, &enter);
    // Qt delivers a real drop only to a widget that took the drag. The drop below is sent by hand
    // either way, so acceptance has to be checked separately.
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(f->EditName->rect().center()), Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(f->EditName, &drop);
    // Only the outer spaces are trimmed here; the dose and the pack number stay, unlike in the
    // shortened text that SetFields put into the field.
    EXPECT_EQ(f->EditName->text(), "Аспирин табл. 500мг №10");

    // Enter after editing the text searches instead of choosing the old row.
    f->EditName->setText(QStringLiteral("Аспирин Кард"));
    // The focus is put on the grid on purpose: Enter there would normally choose the current row,
    // and the edited text has to win over that.
    f->Grid1->setFocus();
    f->ActionEnterExecute();
    // A dialog that has not been finished has the result 0, so the old row was not accepted.
    EXPECT_EQ(f->result(), 0);
    settle(f);
    EXPECT_EQ(f->Query->RecordCount(), 1);
    // The rows now belong to the text in the field, so this time Enter accepts the current row and
    // closes with mrFindOk. Choosing an existing row here leaves SaveInGlossaryResult off, whereas
    // creating a record further down turns it on.
    f->ActionEnterExecute(true);
    EXPECT_EQ(f->result(), mrFindOk);
    EXPECT_FALSE(f->SaveInGlossaryResult);
    EXPECT_NE(f->ID(), QString());

    // An empty search text warns and searches nothing.
    f->EditName->setText(QStringLiteral(" % - "));
    // The text is not literally empty. It consists of blanks, a percent sign and a dash, which
    // leave no word to search for.
    f->BtnDoWords->click();
    // Every recorded hint is looked at, not just the last one, so other hints around the expected
    // one do not matter.
    bool warned = false;
    for (const UiRecord &r : ui->Records(UiRecord::PrepareHint))
        warned = warned || r.Text == QStringLiteral("Фильтр набора пуст! Введите искомое слово!");
    EXPECT_TRUE(warned);
}

TEST_F(references_glossary_ui, SearchRowsComeInStepsOfAThousandInIdleMoments)
{
    // Adds "Тест 0000" to "Тест 2499". The zero padding makes the order by name the same as the
    // order by number, and 2500 rows make two full steps of a thousand and one of 500.
    exec(QStringLiteral("execute block as declare i integer = 0; begin while (i < 2500) do begin "
                        "insert into goods (name, id_producers) values ('Тест ' || lpad(:i, 4, '0'), %1); i = i + 1; end end")
             .arg(bayer));
    TxpRegister reg;
    TFindCodeForm *f = showOverRow(reg, QStringLiteral("Тест-полоски №50"), QStringLiteral("Байер"), QStringLiteral("Германия"));
    f->BtnDoStarting->setChecked(true);
    // Replaces the text SetFields made from the outside name. It is in lower case while the
    // records start with a capital, so the search has to ignore case.
    f->EditName->setText(QStringLiteral("тест"));
    f->Find();
    // At open only what the grid shows; the rest waits for idle moments.
    EXPECT_LT(f->Query->RecordCount(), 1000);
    // The read transaction has to stay open while rows are still to be fetched; it is checked
    // again once the last one is in.
    EXPECT_TRUE(f->Query->trRead()->Active());
    EXPECT_TRUE(f->ApplicationEvents123->isActive());
    EXPECT_TRUE(f->LabFetched->text().isEmpty());
    // The idle moments one by one.
    f->ApplicationEvents123->stop();

    struct Step
    {
        // The expected return value of IdleFetch: true as long as another call is needed, even if
        // that call finds no more rows.
        bool more;
        const char *fetched;
        int rows;
    };
    // The row counts are running totals, so the few rows read at open are part of the first 1000.
    // The third call reads only the remaining 500 but still returns true and shows "2500". The
    // fourth finds nothing more, clears the label and returns false.
    const Step steps[] = {{true, "1000", 1000}, {true, "2000", 2000}, {true, "2500", 2500}, {false, "", 2500}};
    for (const Step &step : steps) {
        SCOPED_TRACE(step.rows);
        EXPECT_EQ(f->IdleFetch(), step.more);
        EXPECT_EQ(f->LabFetched->text(), QString::fromLatin1(step.fetched));
        EXPECT_EQ(f->Query->RecordCount(), step.rows);
        if (step.rows == 1000) {
            QApplication::processEvents();
            EXPECT_TRUE(f->grab().save(screenshotPath(QStringLiteral("references_find_code_fetching.png"))));
        }
    }
    EXPECT_EQ(f->LabStatus->text(), "2500");
    EXPECT_TRUE(f->LabSpeed->text().endsWith(QStringLiteral("c.")));
    // Everything read: the read transaction has ended.
    EXPECT_FALSE(f->Query->trRead()->Active());
    // Fetching to the end has not moved the current row, which is still the first one by name.
    EXPECT_EQ(f->Query->FieldByName(QStringLiteral("NAME"))->AsString(), "Тест 0000");

    // The same through the event loop: the idle timer runs until every row is in, then stops.
    f->Find();
    // Find opens the query anew and has to start the timer that was stopped by hand above;
    // otherwise settle would run into its 20 seconds with rows still missing.
    EXPECT_LT(f->Query->RecordCount(), 1000);
    settle(f);
    EXPECT_FALSE(f->ApplicationEvents123->isActive());
    EXPECT_EQ(f->Query->RecordCount(), 2500);
    EXPECT_EQ(f->LabStatus->text(), "2500");
}

TEST_F(references_glossary_ui, SearchGridKeepsItsLayoutPerBookAndTheWindowItsBounds)
{
    auto nameWidth = [](TFindCodeForm &f) { return f.Grid1->Columns()[0]->Width(); };
    TxpRegister goods, producers;
    producers.RegisterType = gtProducer;
    // The width is measured on the first dialog and not written as a number, since it may differ
    // with platform and font. The later blocks compare with it.
    int designed = 0;
    {
        // The dialogs live in blocks of their own because the layout is stored by the time a
        // dialog is destroyed, and the next one has to read it back.
        TFindCodeForm f(&goods);
        f.show();
        designed = nameWidth(f);
        f.Grid1->Columns()[0]->SetWidth(designed + 33);
        f.resize(710, 430);
    }
    {
        TFindCodeForm f(&goods);
        f.show();
        EXPECT_EQ(nameWidth(f), designed + 33);
        EXPECT_EQ(f.size(), QSize(710, 430));
    }
    // Each book its own layout; a dialog without registration keeps none.
    {
        TFindCodeForm f(&producers);
        f.show();
        // If the books shared one layout, this would be the goods' width, 33 more than the
        // designed one.
        EXPECT_EQ(nameWidth(f), designed);
    }
    // The first round leaves a width that is 50 larger; the second would open with it if a dialog
    // without a registration stored its layout.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        TFindCodeForm f(nullptr);
        f.show();
        EXPECT_EQ(nameWidth(f), designed);
        f.Grid1->Columns()[0]->SetWidth(designed + 50);
    }
}

TEST_F(references_glossary_ui, GlossaryFromTheSearchGridStandsBesideItAndFollowsItsRows)
{
    exec(QStringLiteral("execute procedure save_glossary_goods('Аспирин Байер 500', 'Bayer AG', 'Germany', :id)"), {aspirin});
    TxpRegister reg;
    reg.NameValue = QStringLiteral("Аспирин");
    // Here the dialog is a local and is not handed to the registration. Declared after reg, it is
    // destroyed before it.
    TFindCodeForm f(&reg);
    f.SetFields();
    f.show();
    f.BtnDoContaining->click();
    settle(&f);
    ASSERT_EQ(f.Query->RecordCount(), 3);
    // Moves to the Байер record, the only one of the three rows that has a goods glossary entry.
    ASSERT_TRUE(f.Query->Locate(QStringLiteral("ID"), Variant(aspirin)));
    f.NGlossary->trigger();
    TGlossaryForm *g = GlossaryForm();
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(g->isVisible());
    EXPECT_GT(g->x(), f.x());
    EXPECT_EQ(g->GlossaryType(), gtGoods);
    EXPECT_EQ(g->ID(), QString::number(aspirin));
    // The goods glossary shows the outside producer and country as they were stored.
    ASSERT_EQ(g->Query->RecordCount(), 1);
    // Compared with the table and not with the literals passed in, because the stored form can
    // differ: the producers' glossary turns 'Germany' into "GERMANY".
    EXPECT_EQ(g->Query->FieldByName(QStringLiteral("name2"))->AsString(),
              value(QStringLiteral("select name_producer from goods_glossary where id_goods = :id"), {aspirin}).toString());
    EXPECT_EQ(g->Query->FieldByName(QStringLiteral("name3"))->AsString(),
              value(QStringLiteral("select name_country from goods_glossary where id_goods = :id"), {aspirin}).toString());
    // Two empty strings would satisfy the comparisons above, so the name is also required to hold
    // something.
    EXPECT_FALSE(g->Query->FieldByName(QStringLiteral("name2"))->AsString().isEmpty());
    // Its own read transaction ends once the record's names are in.
    EXPECT_FALSE(g->Query->trRead()->Active());
    // A row change in the grid moves the glossary with it.
    f.Query->First();
    const QString first = f.Query->FieldByName(QStringLiteral("ID"))->AsString();
    EXPECT_EQ(g->ID(), first);
    f.Query->Next();
    EXPECT_EQ(g->ID(), f.Query->FieldByName(QStringLiteral("ID"))->AsString());
    // Makes sure the two rows really have different ids; otherwise a window that stood still would
    // pass the check above.
    EXPECT_NE(g->ID(), first);

    // Closing frees the window; the next one comes back with its bounds (on the screen).
    g->setGeometry(20, 30, 530, 260);
    g->close();
    // Closing only schedules the deletion, and no event loop runs here to carry it out. Sending
    // the deferred deletes by hand destroys the window, after which GlossaryForm returns null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(GlossaryForm(), nullptr);
    // Only the size is compared, not the position. The new window is left for TearDown to delete.
    EXPECT_EQ(CreateGlossaryForm()->size(), QSize(530, 260));
}

TEST_F(references_glossary_ui, ModeIsKeptPerBookAndF12SkipsWordsOutsideGoods)
{
    // With the keys gone the dialogs start from the default mode, whatever an earlier dialog
    // wrote. The digit at the end tells the books apart: 0 is the goods' key.
    for (const char *key : {"DoFindOption0", "DoFindOption1"})
        GetAppIniFile()->DeleteKey(QStringLiteral("TFindCodeForm"), QString::fromLatin1(key));
    {
        TxpRegister goods;
        TFindCodeForm f(&goods);
        EXPECT_TRUE(f.BtnDoContaining->isChecked());
        f.BtnDoStarting->setChecked(true);
    }
    // Read after the block, because the dialog has written its mode by the time it is destroyed; 1
    // is the "starting with" mode.
    EXPECT_EQ(GetAppIniFile()->ReadInteger(QStringLiteral("TFindCodeForm"), QStringLiteral("DoFindOption0"), 0), 1);
    TxpRegister producers;
    producers.RegisterType = gtProducer;
    producers.NameValue = QStringLiteral("Bayer");
    TFindCodeForm f(&producers);
    // The goods' stored 1 must not leak into the producers' dialog, which still opens in the
    // default "containing" mode.
    EXPECT_TRUE(f.BtnDoContaining->isChecked());
    EXPECT_FALSE(f.BtnDoWords->isEnabled());
    f.SetFields();
    // With the words mode disabled, the action goes back and forth between the other two:
    // containing, starting, containing.
    f.NotVisibleActionChangeSearchExecute();
    EXPECT_TRUE(f.BtnDoStarting->isChecked());
    f.NotVisibleActionChangeSearchExecute();
    EXPECT_TRUE(f.BtnDoContaining->isChecked());
}

TEST_F(references_glossary_ui, CreatingGoodsTakesTheProducerFoundThroughItsGlossary)
{
    // The dialog creates goods through the element registered under this name, so the test's
    // element, with a form the scripted host can make, is put there first.
    RegisterRefElementClass(TzvRefElementClass(QStringLiteral("Tp2RefElementGoods"), [](QObject *o) -> TzvRefElement * { return new TestGoodsElement(o); }));
    TxpRegister reg;
    reg.NameValue = QStringLiteral("Новое средство");
    reg.NameProducerValue = QStringLiteral("Bayer AG");
    reg.NameCountryVAlue = QStringLiteral("Germany");
    TFindCodeForm f(&reg);
    f.SetFields();
    // Queued before the action, because the scripted host needs its answer while
    // ActionInsertExecute is still running.
    host->Answers.push_back(true);
    f.ActionInsertExecute();
    // Nothing is expected to be asked or reported, so every recorded message becomes a failure
    // that shows its text.
    for (const UiRecord &r : ui->Records())
        ADD_FAILURE() << r.Text.toStdString();
    EXPECT_EQ(f.result(), mrFindOk);
    EXPECT_TRUE(f.SaveInGlossaryResult);
    ASSERT_NE(f.ID(), QString());
    // Read from the database and not from the form. The outside pair 'Bayer AG' and 'Germany'
    // matches no producer by name, so the id can only have come through the glossary entry of
    // SetUp.
    EXPECT_EQ(value(QStringLiteral("select id_producers from goods where id = :id"), {Variant(f.ID().toLongLong())}).toInt64(), bayer);
    EXPECT_EQ(value(QStringLiteral("select name from goods where id = :id"), {Variant(f.ID().toLongLong())}).toString(), "Новое средство");
}

TEST_F(references_glossary_ui, DeletingALetterAsksWithItsSeriesCount)
{
    const qint64 l = insertId(QStringLiteral("insert into bad_s_letters (name, organ_type) values ('15-3', 3) returning id"));
    for (int i = 0; i < 3; ++i)
        exec(QStringLiteral("insert into bad_series (id_bad_s_letters, name) values (:l, 'с')"), {l});
    std::unique_ptr<tP2RefLabLettersForm> list(CreateRefForm<tP2RefLabLettersForm>(nullptr));
    list->show();
    // Without multiple selection the command acts on the current letter and asks with the number
    // of its series; with selected letters it asks a different question, as the next test shows.
    list->Grid->SetOption(dgMultiSelect, false);
    // A widget gets the keyboard focus only in the active window, so the window is made active
    // before the grid is focused.
    QApplication::setActiveWindow(list.get());
    list->Grid->setFocus();
    list->Table->Locate(QStringLiteral("ID"), Variant(l));
    EXPECT_EQ(list->Table->FieldByName(QStringLiteral("organ_type_name"))->AsString().trimmed(), "Региональная лаборатория");
    // Answer 2 refuses and has to come first: both counts stay at 3 and 1. Answer 1 then deletes
    // the letter and its series, leaving nothing for another round.
    for (int answer : {2, 1}) {
        SCOPED_TRACE(answer);
        ui->PushAnswer(answer);
        list->LettersDeleteExecute();
        const QList<UiRecord> confirms = ui->Records(UiRecord::Confirm);
        ASSERT_FALSE(confirms.isEmpty());
        // The records add up over the rounds, so the question of this round is the last one.
        const QString asked = confirms.last().Text;
        EXPECT_TRUE(asked.contains(QStringLiteral("Удалить все содержимое этого письма?\rВсего 3 записей."))) << asked.toStdString();
        EXPECT_EQ(count(QStringLiteral("bad_series")), answer == 1 ? 0 : 3);
        EXPECT_EQ(count(QStringLiteral("bad_s_letters")), answer == 1 ? 0 : 1);
    }
}

TEST_F(references_glossary_ui, SelectedLettersAreDeletedAfterOneQuestionAndAllowingTwiceAsksOnce)
{
    for (int i = 0; i < 6; ++i) {
        const qint64 l = insertId(QStringLiteral("insert into bad_s_letters (name) values (:n) returning id"), {Variant(QString::number(i))});
        exec(QStringLiteral("insert into bad_series (id_bad_s_letters, name) values (:l, 'с')"), {l});
    }
    std::unique_ptr<tP2RefLabLettersForm> list(CreateRefForm<tP2RefLabLettersForm>(nullptr));
    list->show();
    // The record count covers only fetched rows, so everything is fetched before the 6 is checked.
    list->ActionFetchALLExecute();
    ASSERT_EQ(list->Table->RecordCount(), 6);
    // Allowing the current letter asks once; a second time nothing is asked.
    list->Grid->SetOption(dgMultiSelect, false);
    list->activateWindow();
    QApplication::setActiveWindow(list.get());
    list->Grid->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(list->Grid->hasFocus());
    list->Table->First();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // In the second round no question takes this answer. Being a 1 as well, it cannot turn the
        // later delete question into a refusal.
        ui->PushAnswer(1);
        list->ActionCheckCanUseLetterExecute();
        EXPECT_EQ(ui->Records(UiRecord::Confirm).size(), 1);
    }
    EXPECT_EQ(value(QStringLiteral("select count(*) from bad_s_letters where can_use = 1")).toInt(), 1);

    list->Grid->SetOption(dgMultiSelect, true);
    list->Table->First();
    // Selects the first five letters and leaves the cursor on the sixth, which is not selected.
    // One letter and one series therefore remain although the sixth is the current row.
    for (int i = 0; i < 5; ++i, list->Table->Next())
        list->Grid->SelectedRows().Select(list->Table->GetBookmark(), true);
    ui->PushAnswer(1);
    list->LettersDeleteExecute();
    const QList<UiRecord> confirms = ui->Records(UiRecord::Confirm);
    // One question from allowing the letter plus one for the deletion: five letters do not mean
    // five questions.
    ASSERT_EQ(confirms.size(), 2);
    EXPECT_EQ(confirms.last().Text, "Удалить письма с их содержимыми (5 писем)?");
    EXPECT_EQ(count(QStringLiteral("bad_s_letters")), 1);
    EXPECT_EQ(count(QStringLiteral("bad_series")), 1);
    // The wait window went over the five letters and is gone.
    const QList<UiRecord> waits = ui->Records(UiRecord::Wait);
    ASSERT_FALSE(waits.isEmpty());
    EXPECT_EQ(waits.first().Text, "Идет удаление писем и их содержимых в справочнике забракованных серий");
    EXPECT_TRUE(std::any_of(waits.begin(), waits.end(), [](const UiRecord &r) { return r.Visible; }));
    EXPECT_TRUE(waits.last().VisibleProgress);
    EXPECT_EQ(waits.last().ProgressMax, 5);
    EXPECT_EQ(waits.last().ProgressPos, 5);
    EXPECT_EQ(GetWaitFormCount(), 0);
}

TEST_F(references_glossary_ui, SelectedLettersAreAllowedUnderAWaitWindow)
{
    // Letter 0 is already allowed and the other three are not, so a refused question must leave
    // the count at 1 and an accepted one must bring it to 4.
    for (int i = 0; i < 4; ++i)
        exec(QStringLiteral("insert into bad_s_letters (name, can_use) values (:n, :c)"), {Variant(QString::number(i)), Variant(i == 0 ? 1 : 0)});
    std::unique_ptr<tP2RefLabLettersForm> list(CreateRefForm<tP2RefLabLettersForm>(nullptr));
    list->show();
    list->ActionFetchALLExecute();
    ASSERT_EQ(list->Table->RecordCount(), 4);
    list->Table->First();
    for (; !list->Table->Eof(); list->Table->Next())
        list->Grid->SelectedRows().Select(list->Table->GetBookmark(), true);
    for (int answer : {2, 1}) {
        SCOPED_TRACE(answer);
        // Clearing the records in each round lets the checks below expect exactly one question and
        // only the wait windows of this round.
        ui->Clear();
        ui->PushAnswer(answer);
        list->ActionCheckCanUseLetterExecute();
        ASSERT_EQ(ui->Records(UiRecord::Confirm).size(), 1);
        EXPECT_EQ(ui->Records(UiRecord::Confirm).first().Text,
                  "Пометить все выбранные письма с как разрешенные к распространению (4 писем)?");
        const QList<UiRecord> waits = ui->Records(UiRecord::Wait);
        // After a refusal no wait window may have appeared at all and no letter may have changed.
        if (answer != 1) {
            EXPECT_TRUE(waits.isEmpty());
            EXPECT_EQ(value(QStringLiteral("select count(*) from bad_s_letters where can_use = 1")).toInt(), 1);
            continue;
        }
        ASSERT_FALSE(waits.isEmpty());
        EXPECT_EQ(waits.first().Text, "Идет включение писем..");
        // The progress runs over all four selected letters, including the one that was allowed
        // before.
        EXPECT_EQ(waits.last().ProgressMax, 4);
        EXPECT_EQ(waits.last().ProgressPos, 4);
        EXPECT_EQ(value(QStringLiteral("select count(*) from bad_s_letters where can_use = 1")).toInt(), 4);
    }
    EXPECT_EQ(GetWaitFormCount(), 0);
}
