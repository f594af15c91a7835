// The summary price list's display offscreen: the search window "Поиск в мультипрайсе" against the
// same conditions run as a plain statement, its modes, history and the merged list following it;
// the keys F7 and N34 without their partners; the rejected-series scan from "Брак" turning the
// filter on; and pictures of the list with its colours and of the search window.
#include "../PriceFixture.h"

#include "AppIniFile.h"
#include "KnownForms.h"
#include "MultiPriceSearchUnit.h"
#include "MultiPriceUIUnit.h"
#include "OfferScreenshots.h"
#include "PrivateProgramFolder.h"
#include "RegisterPurchasing.h"
#include "RightsGate.h"
#include "ShortageList.h"
#include "zvDBGridControl.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QToolButton>

namespace {

class purchasing_MultiPriceDisplay : public PriceTest
{
protected:
    void SetUp() override
    {
        // This comes before the base set-up, so that the settings the windows write, such as the
        // search history, go to the test's own folder.
        UsePrivateProgramFolder();
        PriceTest::SetUp();
        const qint64 a = Supplier(QStringLiteral("ЗАО Протек"));
        const qint64 b = Supplier(QStringLiteral("ООО Катрен"));
        // Loads one supplier's price list from a text file. The series and the MNN are mapped by
        // column name before loading.
        auto load = [&](qint64 org, const QStringList &lines) {
            auto l = Loader(Header(org, QStringLiteral("ОСН")));
            l->Field_Seria = QStringLiteral("seria");
            l->Field_MNN = QStringLiteral("mnn");
            l->LoadFromTXT(File(QStringLiteral("p%1.csv").arg(org), lines), QStringLiteral(";"));
        };
        const QString head = QStringLiteral("code;name_goods;name_producer;price;price_first;nds;amount;seria;mnn");
        // The blanks are deliberate: "Нурофен" has no series here and "Баралгин" no MNN. Series S1
        // appears in both suppliers' "Анальгин".
        load(a, {head, QStringLiteral("П1;Анальгин таб. 500мг №10;Фармстандарт;18,40;15,00;10;120;S1;Метамизол натрия"),
                 QStringLiteral("П2;Нурофен таб. 200мг №10;Рекитт;96,10;80,00;20;45;;Ибупрофен"),
                 QStringLiteral("П3;Баралгин М таб. №20;Санофи;240,00;200,00;10;12;B7;")});
        load(b, {head, QStringLiteral("К1;Анальгин таб. 500мг №10;Фармстандарт;19,00;15,00;10;300;S1;Метамизол натрия"),
                 QStringLiteral("К2;Нурофен таб. 200мг №10;Рекитт;99,50;80,00;10;10;N5;Ибупрофен")});
        const qint64 g = Id(QStringLiteral("insert into goods (name) values ('Анальгин таб. 500мг №10') returning id"));
        // Both suppliers' "Анальгин" rows are linked to one goods record, so the search can also
        // match through the goods' name.
        Exec(QStringLiteral("update prices_rows set id_goods = :g where name_original starting 'Анальгин'"), {g});
        const qint64 l = Id(QStringLiteral("insert into bad_s_letters (name, date_doc) values ('02И-1234/24', '2024-02-10') returning id"));
        // The letter rejects series S1 of "Анальгин", which covers one row of each supplier.
        Exec(QStringLiteral("insert into bad_series (id_bad_s_letters, name, seria) values (:l, 'Анальгин', 'S1')"), {l});
        RegisterPurchasingWindows();
        Form = new TMultiPriceUIForm;
        Form->OpenMultiPrice(false, false);
        // The list is collected after the opening call returns, so the tests may only start once
        // this wait succeeds.
        ASSERT_TRUE(Form->WaitCollected());
    }
    void TearDown() override
    {
        // The search window was opened for the form and goes first; if a test never opened it or
        // already deleted it, deleting null does nothing.
        delete TMultiPriceSearchForm::Current();
        delete Form;
        UnregisterActionHandler(QStringLiteral("ActionMultiprice"));
        ClearKnownForms();
        PriceTest::TearDown();
    }
    TMultiPriceUIForm *Form = nullptr;
};

} // namespace

TEST_F(purchasing_MultiPriceDisplay, SearchWindowFindsWhatTheStatementFindsAndMovesTheList)
{
    Form->ActionAdvSearch->trigger();
    TMultiPriceSearchForm *s = TMultiPriceSearchForm::Current();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->windowTitle(), QStringLiteral("Поиск в мультипрайсе"));
    EXPECT_TRUE(s->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(s->Containing()) << "containing by default";
    // Asking again returns the window already open, not a second one.
    EXPECT_EQ(TMultiPriceSearchForm::Get(Form), s) << "one per program";

    // The expected ids come from plain statements with the window's conditions, so the test
    // compares two ways to the same rows instead of fixed ids.
    const QStringList contain = Columns(QStringLiteral("select pr.id from prices_rows pr left join goods g on pr.id_goods = g.id "
                                                       "left join goods_qt qt on pr.id_goods_qt = qt.id where pr.name_original "
                                                       "containing 'АНАЛЬГ' or qt.name containing 'АНАЛЬГ' or g.name containing "
                                                       "'АНАЛЬГ' order by pr.name_idx, pr.id"),
                                        {QStringLiteral("ID")});
    const QStringList start = Columns(QStringLiteral("select pr.id from prices_rows pr left join goods g on pr.id_goods = g.id "
                                                     "left join goods_qt qt on pr.id_goods_qt = qt.id where pr.name_norm "
                                                     "starting 'АНАЛЬГ' or qt.name_norm starting 'АНАЛЬГ' or g.name_norm starting "
                                                     "'АНАЛЬГ' order by pr.name_idx, pr.id"),
                                      {QStringLiteral("ID")});
    // Walks the result to its end and sorts the ids as text, as is done with the expected ones, so
    // order plays no part. It leaves the cursor past the last row.
    auto found = [&] {
        QStringList ids;
        for (s->Query.First(); !s->Query.Eof(); s->Query.Next())
            ids << s->Query.FieldByName(QStringLiteral("ID"))->AsString();
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    auto sorted = [](QStringList l) {
        std::sort(l.begin(), l.end());
        return l;
    };
    // The text is typed in small letters while the statements use capitals, so the search must not
    // depend on case.
    s->EditText->setEditText(QStringLiteral("анальг"));
    ASSERT_TRUE(s->Find());
    EXPECT_EQ(contain.size(), 2); // both suppliers' "Анальгин"
    EXPECT_EQ(found(), sorted(contain));
    // Switching the mode repeats the search by itself; Find() is not called again.
    s->ActionSwitchMode->trigger(); // F12: starting mode, searched again
    EXPECT_FALSE(s->Containing());
    EXPECT_EQ(found(), sorted(start));
    EXPECT_EQ(start.size(), 2);

    // Moving in the result moves the merged list.
    s->Query.Last();
    // The merged list must stand on the same row id as the search result after the cursor moved
    // there.
    EXPECT_EQ(Form->Model()->MainDS.FieldByName(QStringLiteral("ID"))->AsString(),
              s->Query.FieldByName(QStringLiteral("ID"))->AsString());
    s->show();
    s->resize(820, 260);
    QApplication::processEvents();
    EXPECT_TRUE(s->grab().save(OfferScreenshotPath(QStringLiteral("purchasing_multiprice_search.png"))));

    // An empty text warns; the history keeps 20 lines when the window closes.
    s->EditText->setEditText(QStringLiteral("  "));
    // Blanks alone count as an empty text.
    EXPECT_FALSE(s->Find());
    EXPECT_EQ(FPort->Records(UiRecord::PrepareHint).last().Text, QStringLiteral("Наберите текст для поиска"));
    for (int i = 0; i < 21; ++i)
        s->EditText->insertItem(0, QStringLiteral("строка %1").arg(i));
    // The history and the mode are written when the window is destroyed, so the settings can be
    // read only after this.
    delete s;
    EXPECT_EQ(TMultiPriceSearchForm::Current(), nullptr);
    EXPECT_EQ(GetAppIniFile()->ReadString(QStringLiteral("TMultiPriceSearchForm"), QStringLiteral("History19"), QString()),
              QStringLiteral("строка 1"));
    // The default passed is true, so a mode that was never saved would fail the check.
    EXPECT_FALSE(GetAppIniFile()->ReadBool(QStringLiteral("TMultiPriceSearchForm"), QStringLiteral("DoContaining"), true));
    // A new window has to load what the old one saved: twenty lines in the same order, and the
    // starting mode.
    s = TMultiPriceSearchForm::Get(Form);
    EXPECT_EQ(s->EditText->count(), 20);
    EXPECT_EQ(s->EditText->itemText(0), QStringLiteral("строка 20"));
    EXPECT_FALSE(s->Containing());
}

TEST_F(purchasing_MultiPriceDisplay, KeysWithoutTheirPartnersWarn)
{
    DataSet &ds = Form->Model()->MainDS;
    // This row was loaded with an empty MNN, which is what the first key needs.
    ASSERT_TRUE(ds.Locate(QStringLiteral("NAME"), Variant(QStringLiteral("Баралгин М таб. №20")), loPartialKey));
    EXPECT_TRUE(Form->LabMNN->text().isEmpty());
    EXPECT_FALSE(Form->ActionGRLSFindFormExecute());
    EXPECT_EQ(FPort->Records(UiRecord::PrepareHint).last().Text, QStringLiteral("Не указан МНН для поиска"));
    // The second key works with an open "Прайс-листы" window, and this test opens none.
    Form->N34->trigger();
    EXPECT_EQ(FPort->Records(UiRecord::PrepareHint).last().Text,
              QStringLiteral("Не найдено ни одного открытого окна \"Прайс-листы\"\rОткройте данную форму."));
}

TEST_F(purchasing_MultiPriceDisplay, RejectedSeriesScanFromTheToolButton)
{
    DataSet &ds = Form->Model()->MainDS;
    // Three rows from the first supplier and two from the second, before any filter.
    EXPECT_EQ(ds.RecordCount(), 5);
    // Ordered rows only: nothing ordered, nothing found.
    Form->NBadSEriesScanPreq->trigger();
    EXPECT_EQ(FPort->Records(UiRecord::PrepareHint).last().Text,
              QStringLiteral("Сканирование завершено, забракованных позиций не выявлено"));
    // Every shown row: both "Анальгин" rows; OK to the question filters them.
    FPort->PushAnswer(1);
    Form->NBadSEriesScanAll->trigger();
    // Both findings are the "Анальгин" rows with series S1; the rows with N5, B7 or no series are
    // not reported.
    EXPECT_EQ(Form->BadSeriesScan()->Findings(), 2);
    EXPECT_TRUE(Form->NFilterBadSeries->isChecked());
    // The confirmed question switched the filter on, so only the two findings remain in the list.
    EXPECT_EQ(ds.RecordCount(), 2);
    // The label names the letter that rejected the current row's series.
    EXPECT_TRUE(Form->LabBadSeries->text().contains(QStringLiteral("02И-1234/24"))) << Form->LabBadSeries->text().toStdString();

    // Triggering the checked item again switches the filter off and brings all five rows back.
    Form->NFilterBadSeries->trigger();
    EXPECT_EQ(ds.RecordCount(), 5);
    Form->show();
    Form->resize(1300, 360);
    ds.First();
    ds.Next();
    QApplication::processEvents();
    EXPECT_TRUE(Form->grab().save(OfferScreenshotPath(QStringLiteral("purchasing_multiprice_display.png"))));
}

TEST_F(purchasing_MultiPriceDisplay, ShortageImportMenuRoutes)
{
    // The actions are looked up by object name, so renaming one breaks this check even if the menu
    // still works.
    for (const char *name : {"NImportPeloria", "Peloria1", "NImportFile", "NImportScript", "ActionFilterExtDefectGoodsGroups"})
        EXPECT_NE(Form->findChild<QAction *>(QLatin1String(name)), nullptr) << name;
    // No watched folder at creation: nothing is watched.
    EXPECT_EQ(Form->ChangeNotifyListPeloriaDefect, nullptr);
    // The file dialog cancelled: nothing and no alert.
    FPort->Clear();
    // No file is chosen, and cancelling is a normal outcome, so it must pass without any message.
    Form->NImportPeloria->trigger();
    EXPECT_TRUE(FPort->Records(UiRecord::PrepareHint).isEmpty());
    // Without a script the import stops before it asks for anything else and says why.
    Form->NImportScript->trigger();
    EXPECT_EQ(FPort->Records(UiRecord::PrepareHint).last().Text, QStringLiteral("Не определен скрипт импорта, процедура остановлена"));
    // The list is closed on purpose, because the group filter needs it open.
    Form->Shortage()->Close();
    Form->ActionFilterExtDefectGoodsGroups->trigger();
    EXPECT_EQ(FPort->Records(UiRecord::PrepareHint).last().Text, QStringLiteral("Дефектура не открыта"));
    // Triggering a checkable action ticks it, so after the refusal the tick must be taken back, or
    // the menu would show a filter that is not applied.
    EXPECT_FALSE(Form->ActionFilterExtDefectGoodsGroups->isChecked());
}
