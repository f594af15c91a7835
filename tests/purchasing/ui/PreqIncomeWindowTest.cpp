// The customer request windows offscreen: the register opened by its known class, loaded in its
// background query, its commands by object name, the request window it opens, the export from
// its menu, and a picture of thirty requests.
#include "../PreqIncomeFixture.h"

#include "AppIniFile.h"
#include "DBThread.h"
#include "OfferScreenshots.h"
#include "DateEdit.h"
#include "KnownForms.h"
#include "PreqIncomeListUnit.h"
#include "PreqIncomeUnit.h"
#include "RefCardForm.h"
#include "RegisterPurchasing.h"
#include "zvComboEdit.h"
#include "zvDBGridControl.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QSpinBox>
#include <QStandardItemModel>

// Drives the register of customer requests and the window of a single request through their own
// actions, then checks widgets, recorded messages and database rows. The base fixture supplies two
// requests, which the tests extend where they need more. Three tests start at Register(), which
// replaces the clock, sets the filters and waits for the background load; the fourth builds the
// request window directly. Windows left open by a test are deleted in TearDown() while the base
// fixture is still up.
class purchasing_PreqIncomeWindow : public PreqIncomeTest
{
protected:
    void SetUp() override
    {
        PreqIncomeTest::SetUp();
        // CreateKnownForm() in Register() looks the window up by class name, so the classes have
        // to be registered before a test body runs.
        RegisterPurchasingWindows();
    }
    void TearDown() override
    {
        // The windows are collected first and deleted afterwards, because deleting changes the
        // list of top-level widgets. Guarded pointers cover a window that goes away together with
        // an earlier one: its pointer turns null, and deleting null does nothing.
        QList<QPointer<QWidget>> windows;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<TPreqIncomeForm *>(w) || qobject_cast<TPreqIncomeListForm *>(w))
                windows << w;
        for (const QPointer<QWidget> &w : windows)
            delete w.data();
        // Taken down in the reverse order of SetUp(): windows, then the class registrations, then
        // the base fixture.
        ClearKnownForms();
        PreqIncomeTest::TearDown();
    }
    // Creates the register as the program would, by class name, and returns it already loaded. The
    // caller does not delete it; TearDown() finds it among the top-level widgets.
    TPreqIncomeListForm *Register()
    {
        auto *f = qobject_cast<TPreqIncomeListForm *>(CreateKnownForm(QStringLiteral("TPreqIncomeListForm")));
        EXPECT_NE(f, nullptr);
        // The window's idea of today comes from the fixture's Now(), which the checks take as 10
        // March 2024, so the results do not depend on the day of the run.
        f->Today = [] { return Now(); };
        // The date and order controls are set before Load(), so the rows a test sees were read
        // with these values in place.
        f->EditMinDate->SetDate(0);
        f->EditOrder->setCurrentIndex(3);
        Load(f);
        return f;
    }
    // Refreshes the list and returns only when the rows are there. The query runs in the
    // background, so the trigger comes back early; events are processed for as long as Loading()
    // holds, which lets the result reach the window. Reading the table before that would show the
    // old contents.
    static void Load(TPreqIncomeListForm *f)
    {
        f->findChild<QAction *>(QStringLiteral("SpButtonRefresh"))->trigger();
        WaitProcessingEvents([f] { return f->Loading(); });
    }
    // Gives the number of rows now in the table, not their identifiers; an active filter on the
    // marks lowers it.
    static qint64 Ids(TPreqIncomeListForm *f) { return f->Table.RecordCount(); }
};

TEST_F(purchasing_PreqIncomeWindow, LoadsMarksClosesAndToggles)
{
    TPreqIncomeListForm *f = Register();
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Реестр входящих заявок "));
    ASSERT_EQ(Ids(f), 2);
    EXPECT_EQ(f->Pager->currentWidget(), f->TabData);
    EXPECT_EQ(f->LabSumma->text(), QStringLiteral("255,00"));
    EXPECT_FALSE(f->SpButtonSetNaklad->isEnabled());

    // Filtering to the marks with none marked: empty list, zero totals.
    f->NFilterSelected->trigger();
    EXPECT_EQ(f->Table.RecordCount(), 0);
    EXPECT_EQ(f->LabSumma->text(), QStringLiteral("0,00"));
    // The command is a toggle: the second trigger lifts the filter and both rows return without a
    // new load.
    f->NFilterSelected->trigger();
    EXPECT_EQ(f->Table.RecordCount(), 2);

    // "Закрыть" on the current (P1) without marks: today.
    f->Table.Locate(QStringLiteral("ID"), Variant(P1));
    f->SpButtondateClose->trigger();
    // Read back from the database, so the check covers the stored value and not just what the grid
    // shows.
    EXPECT_EQ(Value(QStringLiteral("select date_close from in_preq where id = :id"), {P1}).toDateTime(), D(2024, 3, 10));
    // The sending mark on both marked requests, twice: empty again.
    f->NSelectAll->trigger();
    f->N4->trigger();
    // The first N4 fills date_export on both requests and the second clears it, so the counts go
    // 2, then 0.
    EXPECT_EQ(Value(QStringLiteral("select count(*) from in_preq where date_export is not null")).toInt64(), 2);
    f->N4->trigger();
    EXPECT_EQ(Value(QStringLiteral("select count(*) from in_preq where date_export is not null")).toInt64(), 0);
    bool alerted = false;
    // The port keeps what was shown during the whole test, so the text is searched among all hints
    // instead of being expected at a fixed place.
    for (const UiRecord &r : FPort->Records(UiRecord::PrepareHint))
        alerted |= r.Text == QStringLiteral("Cтатус отправки по выделенным позициям сменен");
    EXPECT_TRUE(alerted);

    // The typed customer: every name containing it.
    f->EditOrg->setText(QStringLiteral("Плюс"));
    // Loaded again so that the query runs with the typed text; one of the two requests remains.
    Load(f);
    EXPECT_EQ(Ids(f), 1);
}

TEST_F(purchasing_PreqIncomeWindow, RequestWindowShowsTheRequestReadOnly)
{
    TPreqIncomeListForm *f = Register();
    f->Table.Locate(QStringLiteral("ID"), Variant(P1));
    f->SpButtonDvig->trigger();
    // The command does not hand back the window it opens, so the window is looked up among the
    // top-level widgets.
    TPreqIncomeForm *doc = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<TPreqIncomeForm *>(w))
            doc = d;
    ASSERT_NE(doc, nullptr);
    const auto messages = FPort->Records(UiRecord::Message);
    // A fatal check, since first() on an empty list is not allowed.
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_EQ(messages.first().Text, QStringLiteral("В разработке!\r\nОбратитесь в техподдержку"));
    EXPECT_EQ(doc->ActiveID, P1);
    EXPECT_EQ(doc->KomuEdit->text(), QStringLiteral("ООО Ромашка"));
    EXPECT_EQ(doc->EditPHONE->text(), QStringLiteral("+7-900"));
    EXPECT_EQ(doc->StatusNaklad->currentText(), QStringLiteral("Просмотр"));
    ASSERT_EQ(doc->TaThis.RecordCount(), 2);
    doc->TaThis.First();
    EXPECT_EQ(doc->TaThis.FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("Аспирин"));
    EXPECT_EQ(doc->TaThis.FieldByName(QStringLiteral("KOL_INVOICES"))->AsFloat(), 2.0);
    EXPECT_FALSE(doc->TaThis.CanModify());
    // The commands that would change the request are off; the object name in the message tells
    // which one failed.
    for (QAction *a : {doc->SpButtonSave, doc->ButtonNew, doc->SpButtonSetNaklad, doc->spButtonSetCash, doc->BtnKart,
                       doc->SpButtonSpTovar, doc->EditContracts})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();

    // The term and its days follow each other; a future date becomes today.
    EXPECT_EQ(doc->SrokEditDays->value(), 4);
    // The days count from 1 March: 10 days give 11 March, and setting the term back to 3 March
    // gives 2 days. The initial 4 days stand for 5 March by the same count.
    doc->SrokEditDays->setValue(10);
    EXPECT_EQ(doc->SROKEdit->Date(), D(2024, 3, 11));
    doc->SROKEdit->SetDate(D(2024, 3, 3));
    EXPECT_EQ(doc->SrokEditDays->value(), 2);
    // Replaced before the date is set, so that 1 April lies after today and is pulled back to 10
    // March.
    doc->Today = [] { return Now(); };
    doc->findChild<DateEdit *>(QStringLiteral("DateEdit"))->SetDate(D(2024, 4, 1));
    EXPECT_EQ(doc->findChild<DateEdit *>(QStringLiteral("DateEdit"))->Date(), D(2024, 3, 10));
}

TEST_F(purchasing_PreqIncomeWindow, ExportFromTheMenuAndPicture)
{
    // Adds 28 requests to the fixture's two, which makes the thirty expected below. Customers
    // alternate, dates run from 1 to 9 March and start over. For i = 3 the customer is C1, the
    // date 4 March, the phone +7-903 and the price 42.
    for (int i = 0; i < 28; ++i) {
        const qint64 p = Request(i % 2 ? C1 : C2, D(2024, 3, 1 + i % 9), QStringLiteral("+7-9%1").arg(i, 2, 10, QLatin1Char('0')));
        Row(p, 1 + i % 4, 1, 10.5 * (i + 1), i % 3 ? 0 : 700 + i);
        // Marks i = 0, 5, 10, 15, 20 and 25 as sent already, so the list mixes 6 sent requests
        // with 22 unsent ones.
        if (i % 5 == 0)
            Exec(QStringLiteral("update in_preq set date_export = '2024-03-09' where id = :id"), {p});
    }
    GetAppIniFile()->SetExportPreqPath(FilePath(QStringLiteral("out")));
    TPreqIncomeListForm *f = Register();
    EXPECT_EQ(Ids(f), 30);
    f->EditAdvInfo->setText(QStringLiteral("900"));
    f->show();
    f->resize(1400, 700);
    // Lets the resize and the painting settle before the picture is grabbed.
    QApplication::processEvents();
    const QString shot = OfferScreenshotPath(QStringLiteral("purchasing_preq_income_list.png"));
    EXPECT_TRUE(f->grab().save(shot));

    // The answer is queued before the trigger, because the export asks its question while the
    // trigger is still running.
    FPort->PushAnswer(mrOk);
    f->NExportPreqToPeloria->trigger();
    // One file holds the whole export, and afterwards no request is left without a sending date.
    EXPECT_EQ(QDir(FilePath(QStringLiteral("out"))).entryList(QDir::Files).size(), 1);
    EXPECT_EQ(Value(QStringLiteral("select count(*) from in_preq where date_export is null")).toInt64(), 0);
    // The settings object is shared, so the path is put back for the tests that follow.
    GetAppIniFile()->SetExportPreqPath(QString());
}

TEST_F(purchasing_PreqIncomeWindow, RequestWindowMarksOrdersColoursAndBands)
{
    // This name sorts before "Аспирин", which lets the sort by name further down give a different
    // first row from the reading order.
    const qint64 other = Id(QStringLiteral("insert into goods (name, code) values ('Анальгин', 'Z-9') returning id"));
    Exec(QStringLiteral("insert into in_preq_rows (id_in_preq, id_goods, quantity, quantity_dnmr, price) values (:p, :g, 1, 1, 5)"),
         {P1, other});
    QPointer<TPreqIncomeForm> doc = new TPreqIncomeForm;
    // The number has to be set before SpButtonOpen, which opens the request named by ActiveID.
    doc->ActiveID = P1;
    doc->SpButtonOpen->trigger();
    ASSERT_EQ(doc->TaThis.RecordCount(), 3);
    for (QAction *a : {doc->NDelete, doc->NCopyRow, doc->NClearKart, doc->NSelectWeight})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    EXPECT_FALSE(doc->NSelectWeight->isVisible());

    // Marks: all, inverted, one, none; the filter shows the marked rows; the rows stay read-only.
    struct Step
    {
        QAction *act;
        // Rows expected while the filter on marks is active, after the action has run.
        int shown;
    } steps[] = {{doc->NSelectAll, 3}, {doc->NSelectRevert, 0}, {doc->NSelect, 1}, {doc->NUnselectAll, 0}};
    // The steps depend on their order, as each starts from the marks the previous one left: all 3,
    // inverted to 0, one marked, none.
    for (const Step &s : steps) {
        SCOPED_TRACE(s.act->objectName().toStdString());
        // NSelect works on the current row, so the cursor is put on a known one.
        doc->TaThis.First();
        s.act->trigger();
        doc->NFilterSelected->trigger();
        EXPECT_EQ(doc->TaThis.RecordCount(), s.shown);
        // Switches the filter off again; the next step has to start from all three rows.
        doc->NFilterSelected->trigger();
        EXPECT_EQ(doc->TaThis.RecordCount(), 3);
    }
    EXPECT_FALSE(doc->TaThis.CanModify());

    // "Сортировка..": by name, then as read (by row).
    doc->MenuSort->actions().at(2)->trigger();
    doc->TaThis.First();
    EXPECT_EQ(doc->TaThis.FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("Анальгин"));
    doc->MenuSort->actions().at(0)->trigger();
    doc->TaThis.First();
    EXPECT_EQ(doc->TaThis.FieldByName(QStringLiteral("ID"))->AsLargeInt(), R1);

    // Colours: a marked row on ColorSelected; the code and name of a row fixed to no lot in ColorNotKart.
    GetAppIniFile()->SetColorSelected(0x0080FFFFu);
    GetAppIniFile()->SetColorNotKart(0x00800000u);
    // Moves the table to the row and asks CellColors() for one cell. The background starts as
    // white each time, so white coming back means that no colour was applied. The font colour is
    // returned, the background goes out through bg.
    auto paint = [&](qint64 row, const char *field, TColor &bg) {
        doc->TaThis.Locate(QStringLiteral("ID"), Variant(row));
        CellFont font;
        bg = clWhite;
        doc->CellColors(doc->TaThis.FieldByName(QLatin1String(field)), font, bg);
        return font.Color;
    };
    TColor bg;
    EXPECT_EQ(paint(R1, "NAME", bg), clBlack) << "fixed to a lot";
    EXPECT_EQ(bg, clWhite);
    EXPECT_EQ(paint(R2, "NAME", bg), TColor(0x00800000u)) << "fixed to no lot";
    EXPECT_EQ(paint(R2, "KOL", bg), clBlack);
    doc->TaThis.Locate(QStringLiteral("ID"), Variant(R1));
    // Marks R1, the row located just before; its background changes while the font stays black.
    doc->NSelect->trigger();
    EXPECT_EQ(paint(R1, "KOL", bg), clBlack);
    EXPECT_EQ(bg, TColor(0x0080FFFFu));

    // The state list: "Закрыта" closes the request, "Просмотр" opens it again; "Изменение" is not offered.
    auto *states = qobject_cast<QStandardItemModel *>(doc->StatusNaklad->model());
    ASSERT_NE(states, nullptr);
    EXPECT_FALSE(states->item(2)->isEnabled());
    // Emitted by hand, because Qt sends activated() for a choice made by the user and not for
    // setCurrentIndex().
    emit doc->StatusNaklad->activated(0);
    EXPECT_FALSE(doc->IsOpened());
    EXPECT_EQ(doc->StatusNaklad->currentText(), QStringLiteral("Закрыта"));
    emit doc->StatusNaklad->activated(1);
    ASSERT_TRUE(doc->IsOpened());
    EXPECT_EQ(doc->TaThis.RecordCount(), 3);
    EXPECT_EQ(doc->StatusNaklad->currentText(), QStringLiteral("Просмотр"));

    // The control bar's menu lists the bands but the button bar and shows or hides them.
    auto *menu = doc->ControlBar->findChild<QMenu *>(QStringLiteral("PopupMenuBands"));
    ASSERT_NE(menu, nullptr);
    // The menu is filled when it is about to show; the signal stands in for opening it on screen.
    emit menu->aboutToShow();
    QStringList captions;
    for (QAction *a : menu->actions())
        captions << a->text();
    // Some captions occur twice, so the checks below address a band by its position and not by its
    // text.
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Выбор из карточек"), QStringLiteral("Срок действия накладной"), QStringLiteral("Номер накладной"),
                                     QStringLiteral("Дата накладной"), QStringLiteral("Статус накладной"),
                                     QStringLiteral("Срок действия накладной"), QStringLiteral("Кому"), QStringLiteral("Кому")}));
    EXPECT_TRUE(menu->actions().at(2)->isChecked());
    menu->actions().at(2)->trigger();
    // The band is the parent widget of its editor. isHidden() tells that the band itself was
    // hidden, whereas isVisible() would also be false under a window that is not shown.
    EXPECT_TRUE(doc->NomEdit->parentWidget()->isHidden());
    // Announced once more so that the check marks are brought up to date with the bands.
    emit menu->aboutToShow();
    EXPECT_FALSE(menu->actions().at(2)->isChecked());
    // Brings the band back so that it appears in the picture.
    menu->actions().at(2)->trigger();
    doc->resize(1200, 420);
    EXPECT_TRUE(doc->grab().save(OfferScreenshotPath(QStringLiteral("purchasing_preq_income.png"))));
    delete doc.data();

    // With the setting on, the storage the goods come from is the workstation's, fixed.
    const qint64 storage = Id(QStringLiteral("insert into orgs (name, is_storage) values ('Склад Северный', 1) returning id"));
    GetAppIniFile()->SetPreqUseDefaultStorage(true);
    GetAppIniFile()->SetCurrentStorage(storage);
    QPointer<TPreqIncomeForm> fixed = new TPreqIncomeForm;
    // Both settings are put back before the checks. The form must therefore have read them in its
    // constructor, and a failing check leaves nothing behind for later tests.
    GetAppIniFile()->SetPreqUseDefaultStorage(false);
    GetAppIniFile()->SetCurrentStorage(0);
    EXPECT_EQ(BoundID(fixed->EditStorageCards), storage);
    EXPECT_FALSE(fixed->EditStorageCards->isEnabled());
    delete fixed.data();
}
