// The offer and bill windows offscreen: created by class name as the main window's catalogue
// does, driven through their actions and fields by object name, with pictures of the offer
// (fifteen lines) and of the bill list.
#include "../OfferFixture.h"

#include "CommercialOfferListUnit.h"
#include "CommercialOfferUnit.h"
#include "DBThread.h"
#include "OfferScreenshots.h"
#include "EventLoopWait.h"
#include "KnownForms.h"
#include "NewShetUnit.h"
#include "PrivateProgramFolder.h"
#include "RefCardForm.h"
#include "RegisterPurchasing.h"
#include "SpShetaUnit.h"
#include "AppIniFile.h"
#include "DMQueries.h"
#include "MyDBIniFile.h"
#include "DateEdit.h"
#include "FBUserProgram.h"
#include "MemDataSet.h"
#include "RepoManager.h"
#include "p2RefCountriesUnit.h"
#include "zvComboEdit.h"
#include "zvControls.h"
#include "zvVariants.h"
#include "zvDBGridControl.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QStandardItemModel>
#include <QToolBar>

namespace {

// What a print run handed to the print manager: its group, layout and variables.
struct SeenPrint
{
    // Counts ShowModal calls and is never set back, so a test that prints twice sees 1 and then 2.
    // A print refused before the dialog leaves it as it was.
    int Shown = 0;
    // Overwritten by each run, so they describe the latest one only.
    QString Group, Layout;
    // Keyed by variable name. A later run replaces equal names but leaves the others in place, so
    // the size is exact only after the first run.
    QHash<QString, Variant> Vars;
};

// Takes the place of the print manager's dialog: when it would be shown, it copies what the
// manager holds at that moment and closes at once, so no test waits for a user.
class RecordingPrintDialog : public IPrintManagerDialog
{
public:
    // Both arguments are kept as references and must outlive the dialog.
    RecordingPrintDialog(TRepoManager &m, SeenPrint &seen) : M(m), Seen(seen) {}
    int ShowModal(TPrintManagerState &) override
    {
        ++Seen.Shown;
        Seen.Group = M.GroupName;
        Seen.Layout = M.CurrentReportName;
        const StringList &vars = M.VarList();
        // Names and values sit side by side in the list: the name is the string at i, the value is
        // in the object at i. Entries whose object is not a TVarListObject are skipped.
        for (int i = 0; i < vars.Count(); ++i)
            if (auto v = std::dynamic_pointer_cast<TVarListObject>(vars.Objects(i)))
                Seen.Vars.insert(vars.Names(i), v->Value);
        // Answers as if the user had cancelled.
        return rmCancel;
    }
    TRepoManager &M;
    // Belongs to the fixture, so the record is still there once the dialog has been destroyed.
    SeenPrint &Seen;
};

class purchasing_OfferWindows : public OfferTest
{
protected:
    // The private program folder comes before the base set-up, so that everything after it already
    // runs with that folder. The windows must be registered before the first Create, which finds
    // them by class name.
    void SetUp() override
    {
        UsePrivateProgramFolder();
        OfferTest::SetUp();
        RegisterPurchasingWindows();
    }
    // Undoes the process-wide hooks before the base tears down. The print factory captures this
    // fixture, so it must not stay installed after the fixture is gone.
    void TearDown() override
    {
        SetPrintManagerDialogFactory(nullptr);
        SetControlBarsFolderForTests(QString());
        ClearKnownForms();
        OfferTest::TearDown();
    }
    // Print runs are recorded into Printed from now on.
    void RecordPrints()
    {
        // The manager asks for a dialog on each print run and gets a new one; all of them write
        // into the same Printed.
        SetPrintManagerDialogFactory(
            [this](TRepoManager &m) -> std::unique_ptr<IPrintManagerDialog> { return std::make_unique<RecordingPrintDialog>(m, Printed); });
    }
    SeenPrint Printed;
    // Makes a registered window by its class name and hands its ownership to the caller.
    // WA_DeleteOnClose is switched off because the unique_ptr deletes the window; with it on,
    // closing the window would delete it a first time.
    template <class T>
    std::unique_ptr<T> Create(const char *cls)
    {
        auto *w = qobject_cast<T *>(CreateKnownForm(QString::fromLatin1(cls)));
        EXPECT_NE(w, nullptr) << cls;
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        return std::unique_ptr<T>(w);
    }
};

} // namespace

// Follows one offer through its whole life: fifteen lines entered, one priced from the register,
// saved, marked and filtered, then found and deleted through the list window. The later steps need
// the saved offer from the earlier ones.
TEST_F(purchasing_OfferWindows, OfferFilledSavedAndPictured)
{
    auto form = Create<TCommercialOfferForm>("TCommercialOfferForm");
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Коммерческое предложение"));
    // The register windows are not registered here: their two commands stay hidden.
    EXPECT_FALSE(form->ActionGRLS->isVisible());
    EXPECT_FALSE(form->ActionOpen->isEnabled());
    EXPECT_FALSE(form->ActionExport->isEnabled());
    SetBoundID(form->EditORG, Client1);
    SetBoundID(form->EditStorage, Storage);
    const char *const goods[] = {"Аспирин", "Нурофен", "Анальгин", "Парацетамол", "Но-шпа", "Цитрамон", "Активированный уголь",
                                 "Смекта", "Лоратадин", "Мезим", "Ибупрофен", "Амоксициллин", "Валидол", "Корвалол", "Йод"};
    // Numbers the lines from 0 and makes their data differ: the first gets "таб. №10" and "ЛП-0",
    // the last (n = 14) "таб. №24" and "ЛП-14".
    int n = 0;
    for (const char *g : goods) {
        form->AddRowFromGRLS(QString::fromUtf8(g), QStringLiteral("таб. №%1").arg(10 + n), true, QStringLiteral("Фармстандарт"),
                             QStringLiteral("Россия"), QStringLiteral("Москва"), QString(), QStringLiteral("ЛП-%1").arg(n));
        // AddRowFromGRLS appends, so the back of Lines is the line just added. The reference is
        // taken anew on each pass and not kept over the next addition.
        TOfferLine &l = form->Offer().Lines.back();
        l.SetQuantityString(n % 3 == 0 ? QStringLiteral("1/2") : QString::number(n + 1));
        // Runs from 10.5 for the first line to 157.5 for the last.
        l.PRICE = Variant(Currency::fromDouble(10.5 * (n + 1)));
        ++n;
    }
    form->SetRowFromProducerReestr(false, QStringLiteral("4601")); // the current (last) line gets the register's price
    EXPECT_EQ(form->TaThis()->RecordCount(), 15);
    EXPECT_EQ(form->TaThis()->FieldByName(QStringLiteral("BARCODE"))->AsString(), QStringLiteral("4601"));
    EXPECT_EQ(form->TaThis()->FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("Йод"));
    // The register's price lands in PRICE_FIRST, apart from the PRICE of 157.5 typed for this line
    // above.
    EXPECT_EQ(form->TaThis()->FieldByName(QStringLiteral("PRICE_FIRST"))->AsString(), QStringLiteral("123,45"));
    form->ActionSave->trigger();
    EXPECT_NE(form->GetID(), 0);
    EXPECT_EQ(Value(QStringLiteral("select count(*) from commercial_offers_rows")).toInt(), 15);
    EXPECT_TRUE(form->LabelSummary->text().startsWith(QStringLiteral("Итого: ")));
    // Marking two lines and filtering shows only them.
    form->TaThis()->First();
    // Marking works on the current record, so the cursor is moved by First and Next between the
    // two triggers.
    form->ActionMark->trigger();
    form->TaThis()->Next();
    form->ActionMark->trigger();
    form->ActionFilter->setChecked(true);
    EXPECT_EQ(form->TaThis()->RecordCount(), 2);
    // The filter is taken off before the picture, which is meant to show all fifteen lines.
    form->ActionFilter->setChecked(false);
    form->resize(1300, 560);
    EXPECT_TRUE(form->grab().save(OfferScreenshotPath(QStringLiteral("purchasing_commercial_offer.png"))));

    // The register lists it, opens and deletes it (the list keeps it until reloaded).
    auto list = Create<TCommercialOfferListForm>("TCommercialOfferListForm");
    list->ActionOpen->trigger();
    // Opening loads in the background. The wait is an ASSERT because everything below reads the
    // loaded rows.
    ASSERT_TRUE(WaitUntil([&] { return !list->Loading(); }));
    ASSERT_EQ(list->CDS()->RecordCount(), 1);
    EXPECT_TRUE(list->LabelSummary->text().startsWith(QStringLiteral("Итого на сумму: ")));
    // Drops earlier messages, so that Shown() holds only what the deletion says.
    FPort->Clear();
    list->ActionDelete->trigger();
    EXPECT_EQ(Shown(), QStringList{QStringLiteral("Документ удален.\r\nОбновите набор данных, чтобы изменения отразились в отчете.")});
    EXPECT_EQ(list->CDS()->RecordCount(), 1);
    // The offer's lines leave the database with it, while the list above still counts the offer.
    EXPECT_EQ(Value(QStringLiteral("select count(*) from commercial_offers_rows")).toInt(), 0);
}

// Checks the empty end date in three places: the box shows nothing, the offer's header holds 0,
// and the saved column is null.
TEST_F(purchasing_OfferWindows, TheEndDateOfANewOfferIsAnEmptyBox)
{
    auto form = Create<TCommercialOfferForm>("TCommercialOfferForm");
    form->show();
    DateEdit *end = form->EditDateEnd;
    EXPECT_EQ(form->Offer().Header.DateEnd, 0);
    // Zero is the header's "no date". Read as a day number it would be 30.12.1899, which the box
    // must not show. The text is trimmed so that blanks in the box do not count.
    EXPECT_EQ(end->text().trimmed(), QString()) << "never 30.12.1899";
    EXPECT_EQ(end->Date(), 0);
    form->resize(1000, 360);
    EXPECT_TRUE(form->grab().save(OfferScreenshotPath(QStringLiteral("v1_empty_date_box.png"))));

    // A date typed into the box reaches the offer; wiping the text empties it again.
    auto key = [&](int k, const QString &text = QString()) {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
        QApplication::sendEvent(end, &press);
        QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier, text);
        QApplication::sendEvent(end, &release);
    };
    end->setFocus();
    // Only digits are typed and the box sets the dots itself. The key code is Key_0 plus the
    // digit's value, so '5' would give Key_5; this works for digits alone.
    for (const QChar ch : QStringLiteral("01012025"))
        key(Qt::Key_0 + ch.digitValue(), QString(ch));
    EXPECT_EQ(end->text(), QStringLiteral("01.01.2025"));
    EXPECT_EQ(form->Offer().Header.DateEnd, dt::FromQDate(QDate(2025, 1, 1)));
    // With the whole text selected, a single Delete wipes the date.
    end->selectAll();
    key(Qt::Key_Delete);
    EXPECT_EQ(end->text().trimmed(), QString());
    EXPECT_EQ(form->Offer().Header.DateEnd, 0);

    // Saved, the empty end date is no date.
    SetBoundID(form->EditORG, Client1);
    SetBoundID(form->EditStorage, Storage);
    form->AddRowFromGRLS(QStringLiteral("Аспирин"), QStringLiteral("таб."), true, QStringLiteral("Фармстандарт"),
                         QStringLiteral("Россия"), QStringLiteral("Москва"), QString(), QStringLiteral("ЛП-1"));
    form->ActionSave->trigger();
    ASSERT_NE(form->GetID(), 0);
    EXPECT_TRUE(Value(QStringLiteral("select date_end from commercial_offers where id = :id"), {form->GetID()}).isNull());
}

// Checks the list's totals against three bills with known sums, then opens the first of them in
// the bill window, where it can be read but not changed.
TEST_F(purchasing_OfferWindows, BillListTotalsAndReadOnlyBill)
{
    auto list = Create<TSpShetaForm>("TSpShetaForm");
    // Fixes the current day at 10 March 2024, past the bills' shelf life of 5 March. Otherwise the
    // overdue sum would hang on the day the test runs.
    list->Today = [] { return dt::EncodeDate(2024, 3, 10); };
    FPort->Clear();
    // Called before anything is loaded: the list answers with a message instead of paying.
    list->Pay();
    EXPECT_EQ(Shown(), QStringList{QStringLiteral("Таблица не открыта или пуста!")});
    for (QAction *a : {list->SpButtonInsert, list->SpButtonDelete, list->SpbuttonOplat, list->SpButtonOtgrus, list->SpButtonSetNaklad})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();

    const qint64 goods = Id(QStringLiteral("insert into goods (name, code, units) values ('Аспирин', 'A-1', 'уп') returning id"));
    // Three equal bills numbered 1 to 3; only the first has a payment date. Each has one row of
    // quantity 3 over 2 at a price of 100, which is 1.5 × 100 = 150.
    for (int i = 0; i < 3; ++i) {
        const qint64 bill = Id(QStringLiteral("insert into out_reserve (date_doc, number_doc, id_orgs, id_storage, shelf_life, date_pay) "
                                              "values ('2024-03-01', :n, :o, :s, '2024-03-05', :p) returning id"),
                               {i + 1, Client1, Storage, i == 0 ? Variant(QStringLiteral("2024-03-04")) : Variant::null()});
        Exec(QStringLiteral("insert into out_reserve_rows (id_out_reserve, id_goods, quantity, quantity_dnmr, price, nds) "
                            "values (:b, :g, 3, 2, 100, 10)"),
             {bill, goods});
    }
    list->SpButtonRefresh->trigger();
    ASSERT_TRUE(WaitUntil([&] { return !list->Loading(); }));
    EXPECT_EQ(list->Query()->RecordCount(), 3);
    // 3 × 150 = 450; the 10 in nds adds nothing. Without the paid bill 300 is unpaid, and those
    // same two are overdue on the fixed day. Nothing has been shipped, so that sum is the full
    // 450.
    EXPECT_EQ(list->LabSumma->text(), QStringLiteral("Всего: 450"));
    EXPECT_EQ(list->LabOplatSumma->text(), QStringLiteral("Не оплачено: 300"));
    EXPECT_EQ(list->LabProsroch->text(), QStringLiteral("Просрочено: 300"));
    EXPECT_EQ(list->LabOtgrusSumma->text(), QStringLiteral("Не отгружено: 450"));
    list->resize(1200, 420);
    EXPECT_TRUE(list->grab().save(OfferScreenshotPath(QStringLiteral("purchasing_bills.png"))));

    auto bill = Create<TNewShetForm>("TNewShetForm");
    bill->SetActiveID(list->Query()->FieldByName(QStringLiteral("ID"))->AsLargeInt());
    ASSERT_EQ(bill->TaThis()->RecordCount(), 1);
    EXPECT_EQ(bill->TaThis()->FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("Аспирин"));
    // The stored 3 over 2 is shown as a whole part and a remainder: 1 and 1/2.
    EXPECT_EQ(bill->TaThis()->FieldByName(QStringLiteral("QUANTITY_STRING"))->AsString(), QStringLiteral("1 (1/2)"));
    EXPECT_EQ(bill->NomEdit->text(), QStringLiteral("1"));
    for (QAction *a : {bill->ButtonNew, bill->SpButtonSave, bill->SpButtonSetNaklad, bill->SpButtonSpTovar})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
}

// Checks what outlives a window (band layout, last print layout, bounds) and what a window hands
// on: the search text for the register and the variables for the print manager.
TEST_F(purchasing_OfferWindows, OfferBarLayoutReestrSearchAndPrintVariables)
{
    // Must be set before the first window is created, so that both windows use the same test
    // folder for their bands.
    SetControlBarsFolderForTests(FilePath(QStringLiteral("bars")));
    QDir().mkpath(FilePath(QStringLiteral("bars")));
    // The control bar's band hidden in one window is hidden in the next.
    auto first = Create<TCommercialOfferForm>("TCommercialOfferForm");
    first->ToolBar->setVisible(false);
    // The first window is destroyed before the next is made, so the hidden band can come only from
    // the kept layout.
    first.reset();
    auto form = Create<TCommercialOfferForm>("TCommercialOfferForm");
    // Asks isHidden, not isVisible: the window itself is never shown, so isVisible would be false
    // for any band in it.
    EXPECT_TRUE(form->ToolBar->isHidden());
    form->ToolBar->setVisible(true);

    SetBoundID(form->EditORG, Client1);
    SetBoundID(form->EditStorage, Storage);
    form->AddRowFromGRLS(QStringLiteral("Аспирин"), QStringLiteral("таб."), true, QString(), QString(), QString(),
                         QStringLiteral("Ацетилсалициловая кислота"), QStringLiteral("П N0001"));
    form->Offer().Lines.back().SetQuantityString(QStringLiteral("2"));
    form->Offer().Lines.back().PRICE = Variant(Currency::fromDouble(10));

    // "Реестр" fills the register window's search lines from the current line by the ticked items.
    EXPECT_EQ(form->ShowReestr(), nullptr) << "the register window is not registered here";
    // FillReestrSearch needs just a Tp2RefForm, so the countries window serves as its target here.
    std::unique_ptr<Tp2RefForm> reestr(CreateRefForm<tp2RefCountriesForm>(nullptr));
    form->SearchByMNN->setChecked(true);
    form->SearchByRegNumber->setChecked(true);
    form->FillReestrSearch(reestr.get());
    // The search text has five places parted by line breaks. Name, substance and registration
    // number take the first, third and fifth; the two between stay as empty lines, so each value
    // keeps its place.
    EXPECT_EQ(reestr->GetFilterString(), QStringLiteral("Аспирин\r\n\r\nАцетилсалициловая кислота\r\n\r\nП N0001"));

    // Printing: refused while changed; after saving the eight variables reach the manager, and the
    // layout last used is the one of the "От Кого" text.
    RecordPrints();
    FPort->Clear();
    form->ActionPrint->trigger();
    EXPECT_EQ(Printed.Shown, 0);
    EXPECT_EQ(Shown(), QStringList{QStringLiteral("Необходимо сначала сохранить документ")});
    form->EditDaysEnd->setText(QStringLiteral("10"));
    // setText does not emit textEdited, so the signal is sent by hand to pass the text off as
    // typed. The 10 is expected later in VarDaysEnd.
    emit form->EditDaysEnd->textEdited(QStringLiteral("10"));
    ASSERT_TRUE(form->SaveDoc());
    // The last used layout is kept under a key ending in the "От Кого" text. It is written before
    // printing, so the manager finds it when it starts.
    GetAppIniFile()->WriteString(QStringLiteral("TCommercialOfferForm"), QStringLiteral("currentreport") + form->EditStorage->text(),
                                 QStringLiteral("Вариант аптеки"));
    form->ActionPrint->trigger();
    ASSERT_EQ(Printed.Shown, 1);
    EXPECT_EQ(Printed.Group, QStringLiteral("КоммерческоеПредложение"));
    EXPECT_EQ(Printed.Layout, QStringLiteral("Вариант аптеки"));
    // VarDateEnd is null because this offer was given no end date.
    const std::pair<const char *, Variant> expected[] = {
        {"VarID", Variant(form->GetID())},
        {"VarDateDoc", Variant::fromDateTime(form->EditDateDoc->Date())},
        {"VarDateEnd", Variant::null()},
        {"VarDaysEnd", Variant(10)},
        {"VarID_STORAGE", Variant(Storage)},
        {"VarNAME_STORAGE", Variant(QStringLiteral("Аптека Центр"))},
        {"VarID_ORG", Variant(Client1)},
        {"VarNAME_ORG", Variant(QStringLiteral("Клиника Здоровье"))},
    };
    // Together with the loop this makes the match exact: a variable too many fails here, one too
    // few fails in the loop.
    EXPECT_EQ(Printed.Vars.size(), int(std::size(expected)));
    for (const auto &[name, value] : expected) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(Printed.Vars.contains(QLatin1String(name)));
        EXPECT_TRUE(VarSameValue(Printed.Vars.value(QLatin1String(name)), value))
            << Printed.Vars.value(QLatin1String(name)).toString().toStdString();
    }
    // Another "От Кого" has its own (none yet).
    SetBoundID(form->EditStorage, 0);
    // The change of storage leaves the offer unsaved again, and printing would be refused as
    // above.
    form->SaveDoc();
    form->ActionPrint->trigger();
    EXPECT_EQ(Printed.Shown, 2);
    EXPECT_NE(Printed.Layout, QStringLiteral("Вариант аптеки"));

    // The register keeps its bounds between sessions and prints its filter as variables.
    auto list = Create<TCommercialOfferListForm>("TCommercialOfferListForm");
    list->show();
    list->resize(610, 370);
    // The old window must be gone before the new one is created. A plain assignment would build
    // the second first, before the first had closed.
    list.reset();
    list = Create<TCommercialOfferListForm>("TCommercialOfferListForm");
    list->show();
    EXPECT_EQ(list->size(), QSize(610, 370));
    SetBoundID(list->EditOrg, Client1);
    // The organisation is bound by id, the storage is only typed text. So the variables below
    // carry Client1 with its name, but 0 beside "Центр" for the storage.
    list->EditStorage->setText(QStringLiteral("Центр"));
    list->EditFilterActive->setCurrentIndex(1);
    list->EditMaxDate->SetDate(dt::EncodeDate(2024, 3, 31));
    list->ActionOpen->trigger();
    ASSERT_TRUE(WaitUntil([&] { return !list->Loading(); }));
    list->ActionPrint->trigger();
    // Group now comes from the list's run. Vars still holds the offer's names too, so the loop
    // below looks up its own names and no size is checked.
    EXPECT_EQ(Printed.Group, QStringLiteral("РеестрКоммерческихПредложений"));
    const std::pair<const char *, Variant> listed[] = {
        {"VARID_STORAGE", Variant(qint64(0))}, {"VARNAME_STORAGE", Variant(QStringLiteral("Центр"))},
        {"VARID_ORGS", Variant(Client1)},      {"VARNAME_ORGS", Variant(QStringLiteral("Клиника Здоровье"))},
        {"VARMIN_DATE", Variant::null()},      {"VARMAX_DATE", Variant::fromDateTime(dt::EncodeDate(2024, 3, 31))},
        {"VARFILTER_ACTIVE_INDEX", Variant(1)}, {"VARFILTER_ACTIVE_NAME", Variant(QStringLiteral("Все не истекшие и не отключенные"))},
        {"VARORDER_INDEX", Variant(0)},        {"VARORDER_NAME", Variant(QStringLiteral("Хронология ввода"))},
    };
    for (const auto &[name, value] : listed) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(VarSameValue(Printed.Vars.value(QLatin1String(name)), value))
            << Printed.Vars.value(QLatin1String(name)).toString().toStdString();
    }
}

// Takes one bill with two rows through the bill window: marks, sort orders, states and re-reading.
// Before that, the same bill shows that the list respects the earliest date a user may see.
TEST_F(purchasing_OfferWindows, BillWindowStatesMarksOrdersAndListStart)
{
    // "Нурофен" goes in before "Аспирин", so the order of entry differs from the order by name or
    // code and the sort checks below can tell them apart.
    const qint64 b2 = Id(QStringLiteral("insert into goods (name, code, units) values ('Нурофен', 'B-2', 'уп') returning id"));
    const qint64 a1 = Id(QStringLiteral("insert into goods (name, code, units) values ('Аспирин', 'A-1', 'уп') returning id"));
    const qint64 id = Id(QStringLiteral("insert into out_reserve (date_doc, number_doc, id_orgs, id_storage) "
                                        "values ('2024-03-02', 5, :o, :s) returning id"),
                         {Client1, Storage});
    for (qint64 g : {b2, a1})
        Exec(QStringLiteral("insert into out_reserve_rows (id_out_reserve, id_goods, quantity, quantity_dnmr, price, nds) "
                            "values (:b, :g, 1, 1, 10, 10)"),
             {id, g});
    // The bills list never starts before what the user may see.
    UserProgram()->SetUserLevel(2);
    DMIni()->SetMinDateSeeDoc(dt::EncodeDate(2024, 3, 5));
    auto list = Create<TSpShetaForm>("TSpShetaForm");
    list->SpButtonRefresh->trigger();
    ASSERT_TRUE(WaitUntil([&] { return !list->Loading(); }));
    // Both are put back to 0 before the bill of 2 March is opened below, which is earlier than the
    // limit.
    DMIni()->SetMinDateSeeDoc(0);
    UserProgram()->SetUserLevel(0);
    EXPECT_EQ(list->EditMinDate->Date(), dt::EncodeDate(2024, 3, 5));
    EXPECT_EQ(list->Query()->RecordCount(), 0) << "the bill of the 2nd is before it";

    SetControlBarsFolderForTests(FilePath(QStringLiteral("bars")));
    QDir().mkpath(FilePath(QStringLiteral("bars")));
    auto bill = Create<TNewShetForm>("TNewShetForm");
    bill->SetActiveID(id);
    ASSERT_TRUE(bill->IsOpened());
    EXPECT_EQ(bill->StatusNaklad->currentText(), QStringLiteral("Просмотр"));
    EXPECT_EQ(bill->StatusNaklad->palette().color(QPalette::Text), QColor(Qt::darkGreen));
    for (QAction *a : {bill->NDelete, bill->NUnselectAll, bill->SpButtonSave})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();

    // Marks and their filter; the double click marks too.
    bill->TaThis()->First();
    bill->NSelect->trigger();
    // Works as a switch: the first trigger leaves only marked rows, the second brings all of them
    // back.
    bill->NFilterSelected->trigger();
    ASSERT_EQ(bill->TaThis()->RecordCount(), 1);
    EXPECT_EQ(bill->TaThis()->FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("Нурофен"));
    bill->NFilterSelected->trigger();
    EXPECT_EQ(bill->TaThis()->RecordCount(), 2);

    // Orders of "Сортировка.." (the one chosen is kept for the next window).
    struct Order
    {
        int item;
        // The entry with item 0 puts the row entered first on top. It stands just before the last
        // one, so the final 3 has to sort anew, and 3 is also the order the next window is
        // expected to take over.
        const char *first;
    } orders[] = {{3, "Аспирин"}, {1, "Аспирин"}, {0, "Нурофен"}, {3, "Аспирин"}};
    for (const Order &o : orders) {
        SCOPED_TRACE(o.item);
        bill->MenuSort->actions().at(o.item)->trigger();
        bill->TaThis()->First();
        EXPECT_EQ(bill->TaThis()->FieldByName(QStringLiteral("NAME"))->AsString(), QString::fromUtf8(o.first));
    }

    // The states: "Закрыта" closes the bill, "Просмотр" opens it again; "Изменение" is not offered.
    auto *states = qobject_cast<QStandardItemModel *>(bill->StatusNaklad->model());
    ASSERT_NE(states, nullptr);
    EXPECT_FALSE(states->item(2)->isEnabled());
    // activated is emitted only when a user picks an item, not by setCurrentIndex, so the test
    // sends it itself.
    emit bill->StatusNaklad->activated(0);
    EXPECT_FALSE(bill->IsOpened());
    EXPECT_TRUE(bill->NomEdit->text().isEmpty());
    EXPECT_FALSE(bill->SpButtonCancel->isEnabled());
    bill->StatusNaklad->setCurrentIndex(1);
    emit bill->StatusNaklad->activated(1);
    EXPECT_TRUE(bill->IsOpened());
    EXPECT_EQ(bill->NomEdit->text(), QStringLiteral("5"));

    // "Отменить" asks; on OK the bill is read again.
    Exec(QStringLiteral("update out_reserve set number_doc = 7 where id = :id"), {id});
    FPort->Clear();
    // The answer is queued before the trigger, because the question is asked and answered while
    // the trigger runs.
    FPort->PushAnswer(mrCancel);
    bill->SpButtonCancel->trigger();
    EXPECT_EQ(Shown(), QStringList{QStringLiteral("Вы хотите отменить ввод данных (или изменения) в счете?")});
    EXPECT_EQ(bill->NomEdit->text(), QStringLiteral("5"));
    FPort->PushAnswer(mrOk);
    bill->SpButtonCancel->trigger();
    EXPECT_EQ(bill->NomEdit->text(), QStringLiteral("7"));

    // Marks a row so that the picture shows one.
    bill->TaThis()->First();
    bill->NSelect->trigger();
    bill->resize(1150, 420);
    EXPECT_TRUE(bill->grab().save(OfferScreenshotPath(QStringLiteral("purchasing_bill.png"))));

    // The next window takes the order and the bands' layout.
    bill->findChild<QToolBar *>(QStringLiteral("ToolBarContracts"))->setVisible(false);
    // Destroyed first, so that the new window is created only after the old one has left its order
    // and layout behind.
    bill.reset();
    bill = Create<TNewShetForm>("TNewShetForm");
    EXPECT_EQ(bill->SortedIndex(), 3);
    EXPECT_TRUE(bill->findChild<QToolBar *>(QStringLiteral("ToolBarContracts"))->isHidden());
    EXPECT_FALSE(bill->findChild<QToolBar *>(QStringLiteral("ToolBarKomu"))->isHidden());
}
